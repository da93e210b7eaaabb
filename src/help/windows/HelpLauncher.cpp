/*
 * Keeps the launcher's own copies of the profile and icon paths and rebuilds the help browser
 * through startHelpBrowser. It carries the old window's visibility and geometry over, so the new
 * window is placed where the old one was. centredClientRect sizes a window placed for the first
 * time from its frame margins.
 */
#include "HelpLauncher.h"

#include "HelpLocations.h"
#include "HelpWindowSteps.h"

#include <QFile>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cstring>

namespace {

char *copyOf(const char *text)
{
    // The copy includes the terminating zero and is freed with delete[] in the destructor or when
    // it is replaced.
    const std::size_t length = std::strlen(text);
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length + 1);
    return copy;
}

} // namespace

HelpLauncher::HelpLauncher(QWidget *ownerWindow, int language, const char *path)
    : owner(ownerWindow)
{
    iconPath = copyOf(":/imagens/ajudaIcon.png");
    loadProfile(path, language);
}

HelpLauncher::~HelpLauncher()
{
    delete geometry;
    delete[] profilePath;
    delete[] iconPath;
}

void HelpLauncher::loadProfile(const char *path, int language)
{
    if (path) {
        delete[] profilePath;
        profilePath = copyOf(path);
    }
    if (!profilePath)
        return;

    bool visible = false;
    // Visibility and geometry are read before closeHelpBrowser destroys the window, so
    // placeHelpWindow can restore them.
    const bool firstCreation = !assistantLib::helpWindow;
    if (!firstCreation) {
        visible = assistantLib::helpWindowVisible();
        if (!geometry)
            geometry = new QRect;
        *geometry = assistantLib::helpWindowGeometry();
        assistantLib::closeHelpBrowser();
    }

    const QByteArray profile =
        QFile::encodeName(assistantLib::HelpLocations::fromApplicationFolder(QFile::decodeName(profilePath)));
    char program[] = "assistant.exe";
    char option[] = "-profile";
    QByteArray value = profile;
    // argv points into program, option and value, which all outlive the call; its result is not
    // used, only whether helpWindow exists afterwards.
    char *argv[] = {program, option, value.data()};
    assistantLib::startHelpBrowser(language, argv);

    if (!assistantLib::helpWindow)
        return;
    assistantLib::placeHelpWindow(*this, firstCreation, visible);
}

void HelpLauncher::closeWindows()
{
    assistantLib::closeHelpWindows();
}

QRect HelpLauncher::centredClientRect(const QSize &available, const QSize &frameSize, const QPoint &position,
                                      const QRect &clientRect)
{
    // With available 1920x1080, frame 1116x839 at (100,50) and client (108,81,1100,800), the
    // margins are 8, 31, 8 and 8, the outer size is 1116x839 and the result is (410,151,1100,800).
    // With 1024x768 available, the outer size is clipped to it and the client shrinks to 1008x729.
    const int left = clientRect.x() - position.x();
    const int top = clientRect.y() - position.y();
    const int right = frameSize.width() - clientRect.width() - left;
    const int bottom = frameSize.height() - clientRect.height() - top;
    const int outerWidth = std::min(left + right + 1100, available.width());
    const int outerHeight = std::min(top + bottom + 800, available.height());
    return QRect((available.width() - outerWidth) / 2 + left, (available.height() - outerHeight) / 2 + top,
                 outerWidth - left - right, outerHeight - top - bottom);
}

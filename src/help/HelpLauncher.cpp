#include "HelpLauncher.h"

#include <QRect>

#include <cstring>

namespace assistantLib {

QMainWindow *helpWindow = nullptr;

} // namespace assistantLib

namespace {

char *copyOf(const char *text)
{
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
    // The browser itself is not part of this build yet: there is no help window, and the main
    // window's help button says so.
    (void)language;
}

/*
 * Checks the settings file before any QSettings object opens it. A missing file passes. A regular
 * file is read up to the size cap and each serialised value is checked. A damaged file, or a path
 * that is not a regular file, is moved aside with a note on standard error. Only when moving fails
 * does prepare() return false, and it reports this once for each path.
 */
#include "HelpSettingsFile.h"

#include "IniSerialisedValues.h"
#include "RegularFile.h"
#include "SettingsLocation.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaType>
#include <QSettings>

#include <cstdio>

namespace assistantLib {

namespace {

// The help's QSettings is left to Qt's own reading of the text: Latin-1, or UTF-8 after a
// byte-order mark.
bool holdsOnlyHarmlessValues(const QByteArray &bytes)
{
    // Each value Qt would parse as a serialised object is found in the raw bytes, decoded as
    // Latin-1.
    for (const IniSerialisedValues::Value &value : IniSerialisedValues::find(bytes, IniSerialisedValues::Codec::Latin1)) {
        // Fonts are allowed only as a Variant whose leading type word is QFont.
        const bool font = value.tag == IniSerialisedValues::Tag::Variant && value.leadingWord == QMetaType::QFont;
        if (!font && !IniSerialisedValues::isHarmless(value))
            return false;
    }
    return true;
}

} // namespace

QString HelpSettingsFile::path()
{
    // What the default QSettings constructor uses; Qt's own name for a missing organisation.
    QString organisation = QCoreApplication::organizationName();
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    return SettingsLocation::userFile(QSettings::defaultFormat(), organisation, QCoreApplication::applicationName());
}

bool HelpSettingsFile::prepare()
{
    const QString file = path();
    const char *fault = nullptr;
    // Each of the three kinds either returns or sets fault before the code after the switch runs.
    switch (RegularFile::kindOf(file)) {
    case RegularFile::Kind::Missing:
        return true;
    case RegularFile::Kind::Regular: {
        QByteArray bytes;
        // readAll() fails both for a file over maxFileBytes and for one that cannot be read whole;
        // either way the file counts as damaged.
        if (RegularFile::readAll(file, &bytes, maxFileBytes) && holdsOnlyHarmlessValues(bytes))
            return true;
        fault = "is damaged";
        break;
    }
    case RegularFile::Kind::Other:
        fault = "is not a regular file";
        break;
    }

    const QByteArray name = QFile::encodeName(file);
    // An empty result means the file could not be moved aside.
    const QString aside = RegularFile::moveAside(file, QStringLiteral(".damaged"));
    if (!aside.isEmpty()) {
        std::fprintf(stderr, "Help settings file %s %s: moved to %s; the help starts with its default settings.\n",
                     name.constData(), fault, QFile::encodeName(aside).constData());
        std::fflush(stderr);
        return true;
    }
    // Said once: every opening of the settings asks again.
    static QString reported;
    // Only the last reported path is remembered, so a different path, or the same one after
    // another, is reported again.
    if (reported != file) {
        reported = file;
        std::fprintf(stderr, "Help settings file %s %s and cannot be moved aside; the help settings are neither read nor saved.\n",
                     name.constData(), fault);
        std::fflush(stderr);
    }
    return false;
}

} // namespace assistantLib

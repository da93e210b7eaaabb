/*
 * Derives the user settings file's name from a throwaway QSettings whose own files lie one folder
 * deeper, so the real file is never opened.
 */
#include "SettingsLocation.h"

#include <QFileInfo>

namespace SettingsLocation {

QString userFile(QSettings::Format format, const QString &organisation, const QString &application)
{
    // The probe's file is <folder>/<organisation>/<application>/probe/probe.<suffix>; its
    // organisation-wide fallback lies below <application> too.
    const QSettings probe(format, QSettings::UserScope, organisation + QLatin1Char('/') + application
                                                            + QStringLiteral("/probe"),
                          QStringLiteral("probe"));
    const QFileInfo file(probe.fileName());
    // Goes two folders up from the probe's folder, so <folder>/<organisation>/<application>/probe
    // becomes <folder>/<organisation>.
    const QString organisationFolder = QFileInfo(QFileInfo(file.path()).path()).path();
    // Reuses the probe's suffix, giving <folder>/<organisation>/<application>.<suffix>.
    return organisationFolder + QLatin1Char('/') + application + QLatin1Char('.') + file.suffix();
}

} // namespace SettingsLocation

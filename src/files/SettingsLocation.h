#pragma once
// Where QSettings keeps a user's settings file, asked without opening it.
//
// A QSettings object reads its files when it is made, and so does asking one for its file
// name. Whatever stands at that name (a pipe that would block the reader, a damaged file that
// would end the program) must be looked at before that, so the name is asked of an object whose
// own files all lie below a folder of that name, where nothing is found and nothing is opened.

#include <QSettings>
#include <QString>

namespace SettingsLocation {

// The file QSettings(format, QSettings::UserScope, organisation, application) writes.
QString userFile(QSettings::Format format, const QString &organisation, const QString &application);

} // namespace SettingsLocation

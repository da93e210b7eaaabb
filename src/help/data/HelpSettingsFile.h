#pragma once
// The help browser's settings file: the one a default QSettings object reads and writes. The
// program names no organisation, so Qt keeps it at
//   <user's config folder>/Unknown Organization/<program name>.conf
//
// QSettings would wait for ever on a pipe put in its place, and a value that it reads as a
// serialised object can make it allocate until the program ends (see IniSerialisedValues), so
// the help opens its settings only after prepare(). The help writes numbers, booleans, strings,
// byte arrays and fonts; a font is the one value Qt stores serialised, and reading one allocates
// nothing it is told to. Values Qt reads into a number or into nothing (a note added by hand,
// see IniSerialisedValues::isHarmless) are let by too. A file holding any other serialised
// value, or a name that is not a regular file, counts as damaged: it is set aside as
// <name>.damaged (or .damaged.2, ...), never deleted, one line on the standard error stream
// says so, every setting reads as absent, and the next save writes a fresh file.

#include <QString>

namespace assistantLib {

class HelpSettingsFile
{
public:
    // QSettings reads the whole file at once; the help's keys take a few kilobytes. A larger
    // file, or one that cannot be read whole, counts as damaged.
    static constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

    static QString path();

    // True when the settings may be opened: the file is missing or sound, or a damaged one was
    // set aside. False when a damaged one could not be set aside: then the settings must be
    // neither read nor written.
    static bool prepare();
};

} // namespace assistantLib

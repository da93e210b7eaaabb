/*
 * Parses a profile file into a HelpProfile created with the parser: property elements fill its
 * property map, each dcf set adds its icon, index page and file under its title, and sections and
 * keywords fill the shared records. Elements of unknown names are counted in skipDepth, so their
 * contents and end tags never touch the state. The caller takes the profile with takeProfile or
 * copies its sets with mergeInto; an untaken one is deleted with the parser.
 */
#include "DocuParser320.h"

#include "HelpProfile.h"

#include <QFile>

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace assistantLib {

namespace {

enum State {
    Outside = 0,
    InConfig = 1,
    InProfile = 2,
    InProperty = 3,
    InDcf = 4,
    InSection = 5,
    InKeyword = 6
};

bool isKnownElement(const QString &name)
{
    return name == QLatin1String("assistantconfig") || name == QLatin1String("profile")
           || name == QLatin1String("property") || name == QLatin1String("dcf") || name == QLatin1String("section")
           || name == QLatin1String("keyword");
}

// Properties that name files: made absolute with "file:" in front.
bool isPathProperty(const QString &name)
{
    return name == QLatin1String("startpage") || name == QLatin1String("abouturl")
           || name == QLatin1String("applicationicon") || name == QLatin1String("assistantdocs");
}

} // namespace

DocuParser320::DocuParser320()
    : profileRead(new HelpProfile)
{
}

DocuParser320::~DocuParser320()
{
    if (ownsProfile)
        delete profileRead;
}

HelpProfile *DocuParser320::takeProfile()
{
    // From here on the destructor leaves the profile alone; a second call returns the same
    // pointer.
    ownsProfile = false;
    return profileRead;
}

void DocuParser320::setDocumentLocator(QXmlLocator *documentLocator)
{
    // Used only for the unknown-element warning; until the reader sets it, both line and column
    // print as 0.
    locator = documentLocator;
}

bool DocuParser320::startDocument()
{
    resetForDocument();
    skipDepth = 0;
    return true;
}

bool DocuParser320::startElement(const QString &, const QString &, const QString &qName,
                                 const QXmlAttributes &attributes)
{
    // Inside a skipped element each nested start deepens the count: <extra><x/></extra> goes to 1,
    // then 2, back to 1 at </x> and to 0 at </extra>.
    if (skipDepth > 0) {
        ++skipDepth;
        return true;
    }
    const QString name = qName.toLower();
    if (!isKnownElement(name)) {
        // Skipped with all it holds: its end tag must not close the element around it, and
        // its text is none of the profile's.
        qWarning("Profile %s: unknown element <%s> skipped (line %d, column %d)", QFile::encodeName(fileName).constData(),
                 qName.toUtf8().constData(), locator ? locator->lineNumber() : 0, locator ? locator->columnNumber() : 0);
        skipDepth = 1;
        return true;
    }
    if (name == QLatin1String("assistantconfig") && state == Outside) {
        state = InConfig;
    } else if (name == QLatin1String("dcf") && state == InConfig) {
        state = InDcf;
        // Unlike the content-file reader, index page and icon are stored with "file:" in front.
        currentRef = resolvePath(attributes.value(QStringLiteral("ref")), true);
        docIndexPage = currentRef;
        docTitle = attributes.value(QStringLiteral("title"));
        docIcon = resolvePath(attributes.value(QStringLiteral("icon")), true);
        contents.append(ContentsEntry{docTitle, currentRef, depth});
    } else if (name == QLatin1String("profile") && state == InConfig) {
        state = InProfile;
    } else if (name == QLatin1String("property") && state == InProfile) {
        state = InProperty;
        propertyName = attributes.value(QStringLiteral("name"));
    } else if (name == QLatin1String("section") && (state == InDcf || state == InSection)) {
        state = InSection;
        beginSection(attributes);
    } else if (name == QLatin1String("keyword") && state == InSection) {
        state = InKeyword;
        beginKeyword(attributes);
    }
    // Anything else is skipped and leaves the state as it is.
    return true;
}

bool DocuParser320::endElement(const QString &, const QString &, const QString &)
{
    if (skipDepth > 0) {
        --skipDepth;
        return true;
    }
    switch (state) {
    case InConfig:
        state = Outside;
        break;
    case InProfile:
        state = InConfig;
        break;
    case InProperty:
        state = InProfile;
        if (propertyName.isEmpty() || propertyValue.isEmpty())
            return false;
        if (isPathProperty(propertyName))
            propertyValue = resolvePath(propertyValue, true);
        // A later property of the same name replaces the earlier one.
        profileRead->properties[propertyName] = propertyValue;
        break;
    case InDcf:
        state = InConfig;
        // The icon is recorded before the reference is checked, so it stays in the profile even
        // when this set ends the parse.
        if (!docIcon.isEmpty())
            profileRead->addDocIcon(docTitle, docIcon);
        // currentRef holds the last reference set by the dcf or one of its sections (keywords keep
        // their own), so an empty ref on the last section is enough to fail.
        if (currentRef.isEmpty())
            return false;
        profileRead->addDocIndexPage(docTitle, docIndexPage);
        profileRead->addDocFile(fileName, docTitle);
        break;
    case InSection:
        --depth;
        // Closing a top section (depth 1 to 0) returns to the set; deeper ones stay in a section.
        state = depth > 0 ? InSection : InDcf;
        break;
    case InKeyword:
        state = InSection;
        break;
    default:
        break;
    }
    return true;
}

bool DocuParser320::characters(const QString &text)
{
    const QString simplified = text.simplified();
    if (simplified.isEmpty() || skipDepth > 0)
        return true;
    if (state == InProperty) {
        // Property values keep the text as written, surrounding whitespace included; keyword text
        // is collapsed.
        propertyValue = text;
        return true;
    }
    if (state == InKeyword) {
        keywords.append(KeywordEntry{simplified, keywordRef});
        return true;
    }
    return false;
}

void DocuParser320::mergeInto(HelpProfile *target)
{
    // Only the three title-keyed maps are copied, entry by entry, a title already in the target
    // taking the parsed value; properties are not merged.
    for (auto it = profileRead->titleToFile.cbegin(); it != profileRead->titleToFile.cend(); ++it)
        target->titleToFile[it.key()] = it.value();
    for (auto it = profileRead->docIcons.cbegin(); it != profileRead->docIcons.cend(); ++it)
        target->docIcons[it.key()] = it.value();
    for (auto it = profileRead->indexPages.cbegin(); it != profileRead->indexPages.cend(); ++it)
        target->indexPages[it.key()] = it.value();
}

} // namespace assistantLib

QT_WARNING_POP

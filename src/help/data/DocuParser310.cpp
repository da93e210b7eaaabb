/*
 * Reads a content file through four states: startElement checks each element against the state and
 * records the set's contents entry and one per section, endElement steps back, characters collects
 * keyword text, and mergeInto passes the set's file, icon and index page to a profile.
 */
#include "DocuParser310.h"

#include "HelpProfile.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace assistantLib {

namespace {

enum State { Outside = 0, InDcf = 1, InSection = 2, InKeyword = 3 };

} // namespace

bool DocuParser310::startDocument()
{
    resetForDocument();
    return true;
}

bool DocuParser310::startElement(const QString &, const QString &, const QString &qName,
                                 const QXmlAttributes &attributes)
{
    if (qName == QLatin1String("DCF") && state == Outside) {
        state = InDcf;
        // Index page and icon are kept as plain paths, without "file:"; only the set's contents
        // entry gets a URL.
        currentRef = resolvePath(attributes.value(QStringLiteral("ref")), false);
        docIndexPage = currentRef;
        docTitle = attributes.value(QStringLiteral("title"));
        docIcon = resolvePath(attributes.value(QStringLiteral("icon")), false);
        // From the reference as written: the folder of the resolved path is no URL.
        contents.append(ContentsEntry{docTitle, resolvePath(attributes.value(QStringLiteral("ref")), true), 0});
        return true;
    }
    if (qName == QLatin1String("section") && (state == InDcf || state == InSection)) {
        state = InSection;
        beginSection(attributes);
        return true;
    }
    if (qName == QLatin1String("keyword") && state == InSection) {
        state = InKeyword;
        beginKeyword(attributes);
        return true;
    }
    return false;
}

bool DocuParser310::endElement(const QString &, const QString &, const QString &)
{
    switch (state) {
    case InDcf:
        state = Outside;
        break;
    case InSection:
        // After DCF, section, section the depths are 1 and 2; closing the inner one leaves depth 1
        // and stays in a section, closing the outer one reaches 0 and returns to InDcf.
        --depth;
        if (depth == 0)
            state = InDcf;
        break;
    case InKeyword:
        state = InSection;
        break;
    default:
        break;
    }
    return true;
}

bool DocuParser310::characters(const QString &text)
{
    const QString simplified = text.simplified();
    if (simplified.isEmpty())
        return true;
    if (state != InKeyword)
        return false;
    // Keyword text is stored with its whitespace collapsed, under the reference of its keyword
    // element.
    keywords.append(KeywordEntry{simplified, keywordRef});
    return true;
}

void DocuParser310::mergeInto(HelpProfile *profile)
{
    // The documentation file is the parsed content file itself, keyed by the set's title.
    profile->addDocFile(fileName, docTitle);
    profile->addDocIcon(docTitle, docIcon);
    profile->addDocIndexPage(docTitle, docIndexPage);
}

} // namespace assistantLib

QT_WARNING_POP

#pragma once
// Reader of profile files: a whole documentation collection.
//
// Format (element names compared in small letters, so any case is accepted):
//   <assistantconfig version="3.2.0">        version read only by DocuParser::forFile
//     <profile>
//       <property name="name">profile name</property>   ends every cache file name
//       <property name="title">...</property> ...       startpage, abouturl, applicationicon and
//     </profile>                                        assistantdocs are made absolute ("file:")
//     <dcf ref="index page" title="set title" icon="icon">   directly under the root
//       <section ref="page" title="..."> <keyword ref="page">text</keyword> ... </section>
//     </dcf>
//   </assistantconfig>
// States: 0 outside, 1 in assistantconfig, 2 in profile, 3 in a property, 4 in a dcf, 5 in a
// section, 6 in a keyword. An element of another name is skipped with all it holds, and a
// warning gives its line and column, so that a profile written for a newer reader keeps its
// properties and sets. A known element in the wrong place is ignored and leaves the state as it
// is (its non-blank text then ends the parse with an error); a property without name or value,
// or a set whose last reference is empty, ends the parse with an error. The documentation file of every set is the profile
// file itself.

#include "DocuParser.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace assistantLib {

class DocuParser320 : public DocuParser
{
public:
    // Makes the new empty profile that the parse fills.
    DocuParser320();
    // Deletes the profile unless it was taken.
    ~DocuParser320() override;

    void setDocumentLocator(QXmlLocator *locator) override;
    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) override;

    DocuFormat format() const override { return ProfileFormat; }
    void mergeInto(HelpProfile *profile) override;

    // The profile being filled; still owned by the parser.
    HelpProfile *profile() const { return profileRead; }
    // Hands the profile over to the caller, who then owns it (the configuration does).
    HelpProfile *takeProfile();

private:
    QString propertyValue;
    QString propertyName;
    QXmlLocator *locator = nullptr;
    // Inside an element of an unknown name: how deep; 0 outside any.
    int skipDepth = 0;
    HelpProfile *profileRead = nullptr;
    bool ownsProfile = true;
};

} // namespace assistantLib

QT_WARNING_POP

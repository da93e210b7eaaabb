#pragma once
// Reader of content files (DCF files): one documentation set.
//
// Format (element names compared exactly):
//   <DCF ref="index page" title="set title" icon="icon">
//     <section ref="page" title="section title">
//       <section ...> ... </section>           nested to any depth
//       <keyword ref="page">keyword text</keyword>
//     </section>
//   </DCF>
// States: 0 outside, 1 in DCF, 2 in a section, 3 in a keyword. An element not allowed in the
// current state, or non-blank text outside a keyword, ends the parse with an error. The set
// gives a contents entry of depth 0, each section one of its nesting depth (1 for top sections).

#include "DocuParser.h"

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED

namespace assistantLib {

class DocuParser310 : public DocuParser
{
public:
    DocuParser310() = default;

    bool startDocument() override;
    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) override;

    DocuFormat format() const override { return DcfFormat; }
    void mergeInto(HelpProfile *profile) override;
};

} // namespace assistantLib

QT_WARNING_POP

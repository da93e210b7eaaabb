#pragma once
// A help page's bytes made into the text the page shows, with the cost of laying it out bounded
// before the text browser ever sees it.
//
// The text browser lays a paragraph out line by line, and for each line it looks ahead for the
// next place it may break: in a paragraph with no such place (a megabyte of one word, or of NUL
// characters), every line looks to the paragraph's end, so the time grows with the square of its
// length: minutes for a megabyte, with the whole program frozen. Hence:
// - A page that is not text is refused: one holding a NUL character once decoded (what a
//   damaged or sparse file, or a picture given a page's name, holds), and one named as HTML
//   (.htm, .html, .xhtml) holding no markup at all. The window shows it as it shows a page over
//   the size cap.
// - In what the browser lays out as text (outside tags, entities, style sheets and scripts),
//   a run of more than maxUnbrokenRun characters without a blank gets an invisible break
//   opportunity (U+200B, the zero-width space) after every maxUnbrokenRun characters, so that
//   every line looks ahead that far at most. Real text has no such runs; nothing else changes.
//
// The text is decoded as the text browser decodes a page: by its byte-order mark or the charset
// of its <meta> tag (Qt::codecForHtml), else as Latin-1.

#include <QByteArray>
#include <QString>

namespace assistantLib {

class PageText
{
public:
    static constexpr int maxUnbrokenRun = 1000;

    // The text to show for the page fileName whose bytes are given; false when the page is
    // refused (text is then empty).
    static bool prepare(const QByteArray &bytes, const QString &fileName, QString *text);

    static bool isHtmlName(const QString &fileName);
};

} // namespace assistantLib

#pragma once
// The one place where the help browser hands something to the desktop's own programs (web
// browser, mail client, PDF viewer).
//
// Which program opens a link is the platform's choice; the help browser only needs to know
// whether the hand-over worked. Tests register URL handlers (QDesktopServices::setUrlHandler)
// for the schemes they use, so nothing is launched.

class QUrl;

namespace assistantLib {

// True when the desktop took the URL.
bool openOnDesktop(const QUrl &url);

// Whether a page link belongs to the desktop rather than to the help page: web, FTP and mail
// links, and existing local files named *.pdf (in any letter case). Anything else, a missing
// PDF file included, is the page's to show or to report.
bool isDesktopLink(const QUrl &url);

} // namespace assistantLib

#pragma once
// Whether the program has been told to quit, for the help's long builds (the keyword and the
// full-text index), which run inside an event handler and process pending events between steps.
//
// QCoreApplication::quit() and exit() only ask the event loops to end: the main loop returns,
// and aboutToQuit() is emitted, once control is back in it, that is after a build running in one
// of its handlers has done (and saved) the whole work. QCoreApplication::processEvents() says
// nothing of the quit either. What Qt does at once is refuse every new event loop until the
// main one has returned; so the pending events are processed here in an event loop of its own,
// and a loop that ends without having run says that the program is ending.
//
// GUI thread only.

namespace assistantLib {

class QuitCheck
{
public:
    // Processes the events pending now, as QCoreApplication::processEvents() does. False when the
    // program has been told to quit: before this pass (nothing is then processed), or during it
    // (then said by this pass or, at the latest, by the next). True without an application.
    static bool processEvents();
};

} // namespace assistantLib

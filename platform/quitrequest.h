#pragma once

class QCoreApplication;

// A request from outside to end the program (SIGTERM, which a stop by name
// sends first; SIGINT; SIGHUP) taken as a quit of the application's event
// loop, with status 0, so that the program ends the way its own controls end
// it instead of at once.
namespace QuitRequest {

// From now on such a request quits app's event loop. False when that cannot
// be arranged; the signals then end the program at once, as by default.
bool quitOnRequest(QCoreApplication& app);

// The signals end the program at once again (once nothing is left that a
// quit would finish); one that came since the event loop ended does so now.
void endAtOnce();

} // namespace QuitRequest

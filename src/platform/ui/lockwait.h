#pragma once
// A wait of the window thread for another program's lock, as the user sees
// it: the busy cursor, the windows drawn and answering the desktop (its
// ping, an uncovered window's repaint), no input from the user taken (what
// the user does meanwhile is dropped, not acted on afterwards) and none of
// the program's own work started until the wait is over.

namespace qolva::ui {

// Lets sliceMs go by in a wait for another program's lock that has lasted
// elapsedMs (the database layer's lock-wait hook). On the window thread,
// once the wait has lasted a moment, the busy cursor shows and the events
// that keep the windows drawn and answering are handled as they come, the
// thread asleep in between; the user's clicks, keys and close requests are
// dropped, and timers and socket notifiers are held back (they go off once
// the wait is over). The cursor goes as soon as anything happens outside
// the wait, or the program has nothing left to do. Elsewhere the thread
// just sleeps.
void passLockWait(int elapsedMs, int sliceMs);

} // namespace qolva::ui

#pragma once
// What a job leaves, once its outcome is told, to the time no other program
// holds the file: the job waits no more and tells nothing more.

#include <QString>

#include <functional>

class QObject;

namespace qolva {
namespace db {
class DbError;
}

// Runs step (reads or writes of a file) at once when no other program's
// lock stands in its way, else once the file is free, as the first list of
// a run is read: it never waits for a lock (a step that meets one is tried
// again a quarter second later, and nothing of the hold is told), and it
// does not run while a box or dialog of a job is open. A failure of another
// kind goes to failed. The tries end with context (the application when
// none); a later step of the same context and key takes the place of one
// still waiting. With tellHeld, what the start reads: a hold that lasts as
// long as a statement waits for one is told once, naming that file. True
// when the step ran at once.
bool runOnceFree(QObject *context, const QString &key, const std::function<void()> &step,
                 const std::function<void(const db::DbError &)> &failed = {}, const QString &tellHeld = {});

} // namespace qolva

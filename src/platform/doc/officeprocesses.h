#pragma once
// The user's processes as the word processor's code sees them: which run
// LibreOffice with a profile of ours, which hold a file open, whether one
// still runs, and who holds a document by LibreOffice's lock file. Shared by
// the word processor's source files; not for callers.

#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace qolva::doc::office {

QList<pid_t> officeProcesses(const QString &profileArg);
bool holdsFile(pid_t pid, dev_t dev, ino_t ino);
bool processRuns(pid_t pid);
bool lockHeld(const QString &document);
// The fields of the document's lock ("<author>,<user>,<host>,<date>,<profile
// URL>") when it is another user's or another computer's; empty when there
// is none, it is the user's own, or it cannot be read whole.
QStringList othersLock(const QString &document);

} // namespace qolva::doc::office

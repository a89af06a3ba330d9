#pragma once
// The user's processes as the word processor's code sees them: which run
// LibreOffice with a profile of ours, which hold a file open, whether one
// still runs, and who holds a document by LibreOffice's lock file. Shared by
// the word processor's source files; not for callers.

#include <QList>
#include <QString>

#include <sys/types.h>

namespace qolva::doc::office {

QList<pid_t> officeProcesses(const QString &profileArg);
bool holdsFile(pid_t pid, dev_t dev, ino_t ino);
bool processRuns(pid_t pid);
bool lockHeld(const QString &document);

} // namespace qolva::doc::office

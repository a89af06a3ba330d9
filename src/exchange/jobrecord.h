#pragma once
// A record, in the program folder, of what a job is writing outside the
// program's own files, so that the start after a kill can settle it.

#include <QByteArray>
#include <QString>

namespace qolva::exchange {

class JobRecord {
public:
    // Writes the record name (a file name in the program folder) holding
    // content, flushed to disk. The job does not depend on it: a record
    // that cannot be written is left out.
    JobRecord(const QString &name, const QByteArray &content);
    // The record goes when the job ends, however it ends.
    ~JobRecord();
    JobRecord(const JobRecord &) = delete;
    JobRecord &operator=(const JobRecord &) = delete;

    // For the start: whether a killed job left the record, and its content,
    // empty when it was cut short (the job had written nothing yet). The
    // record stays until the start removes it (remove), once everything it
    // names is settled, so that a start killed on the way settles it again.
    static bool leftover(const QString &name, QByteArray *content);
    static void remove(const QString &name);

private:
    QString m_path;
};

} // namespace qolva::exchange

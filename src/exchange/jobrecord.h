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

    // For the start: the content of the record that a killed job left, or
    // nothing when there is none or it was cut short; the record goes.
    static QByteArray takeLeftover(const QString &name);

private:
    QString m_path;
};

} // namespace qolva::exchange

#include "exchange/jobrecord.h"

#include "platform/db/database.h"
#include "platform/paths/programfolder.h"

#include <QFile>

#include <unistd.h>

namespace qolva::exchange {

namespace {
// A line end closes the content, which tells a whole record from one cut
// short.
QString recordPath(const QString &name) { return paths::root() + QLatin1Char('/') + name; }
} // namespace

JobRecord::JobRecord(const QString &name, const QByteArray &content) : m_path(recordPath(name))
{
    const QByteArray whole = content + '\n';
    QFile f(m_path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    if (f.write(whole) != whole.size() || !f.flush() || ::fsync(f.handle()) != 0) {
        f.close();
        QFile::remove(m_path);
    }
}

JobRecord::~JobRecord() { QFile::remove(m_path); }

bool JobRecord::leftover(const QString &name, QByteArray *content)
{
    QFile f(recordPath(name));
    if (!f.exists())
        return false;
    QByteArray whole;
    if (f.open(QIODevice::ReadOnly))
        whole = f.readAll();
    *content = whole.endsWith('\n') ? whole.chopped(1) : QByteArray();
    return true;
}

void JobRecord::remove(const QString &name)
{
    db::passPoint("settle");
    QFile::remove(recordPath(name));
}

} // namespace qolva::exchange

#include "platform/paths/programfolder.h"

#include "platform/db/companions.h"
#include "platform/db/database.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace qolva::paths {

namespace {
QString g_root;

QString shareDir()
{
    const QString env = qEnvironmentVariable("QOLVA_SHARE_DIR");
    if (!env.isEmpty())
        return env;
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/qolva");
        if (QFileInfo::exists(beside + QStringLiteral("/blank")))
            return QDir::cleanPath(beside);
    }
    return QStringLiteral(QOLVA_BUILD_SHARE_DIR);
}

// The databases of the program folder: a missing one is never replaced.
bool isDatabase(const QString &rel)
{
    return rel.endsWith(QLatin1String(".mdb"), Qt::CaseInsensitive)
        || rel.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}
} // namespace

QString defaultRoot()
{
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/qolva");
}

void setRoot(const QString &folder)
{
    QDir().mkpath(folder);
    g_root = QDir(folder).absolutePath();
    // Only the program's own database files carry its marks.
    db::setMarkedFolder(g_root + QStringLiteral("/qolvadata"));
}

QString root()
{
    if (g_root.isEmpty())
        setRoot(defaultRoot());
    return g_root;
}

QString blankDir() { return shareDir() + QStringLiteral("/blank"); }
QString siblingBlankDir() { return shareDir() + QStringLiteral("/sibling"); }

QString resolveUnder(const QString &base, const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = base;
    bool exists = QFileInfo(cur).isDir();
    for (const QString &part : parts) {
        if (part == QLatin1String("."))
            continue;
        QString next = cur + QLatin1Char('/') + part;
        if (exists && part != QLatin1String("..") && !QFileInfo::exists(next)) {
            const QStringList entries = QDir(cur).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString &e : entries) {
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    next = cur + QLatin1Char('/') + e;
                    break;
                }
            }
        }
        cur = next;
        exists = exists && QFileInfo(cur).isDir();
    }
    return cur;
}

QString resolve(const QString &relative) { return resolveUnder(root(), relative); }

PopulateReport populate()
{
    PopulateReport report;
    const QString blank = blankDir();
    report.newFolder = !QFileInfo(resolve(QStringLiteral("qolvadata"))).isDir();
    QDirIterator it(blank, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(blank).relativeFilePath(src);
        const QString dst = resolve(rel);
        if (QFileInfo::exists(dst))
            continue;
        // The initial password file goes to a new folder only: a folder that
        // lost its key.dat must ask the distributor for it.
        if (!report.newFolder && rel.compare(QLatin1String("key.dat"), Qt::CaseInsensitive) == 0)
            continue;
        if (!report.newFolder && isDatabase(rel)) {
            report.missingDatabases << rel;
            continue;
        }
        QDir().mkpath(QFileInfo(dst).absolutePath());
        if (QFile::copy(src, dst)) {
            QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
            // Each database gets marks of its own, so that no journal of
            // another file made from the same blank is ever taken for its.
            // One left unmarked gets them at its first write.
            if (isDatabase(rel) && db::carriesMarks(dst) && db::testing::earlierWrites() != db::testing::EarlierWrites::WithoutMarks) {
                try {
                    db::markNewFile(dst);
                } catch (const db::DbError &) {
                }
            }
            if (!report.newFolder)
                report.restored << rel;
        }
    }
    for (const char *dir : {"temp", "templete/tempqolva"})
        QDir().mkpath(resolve(QString::fromLatin1(dir)));
    return report;
}

} // namespace qolva::paths

#include "app/datafiles.h"

#include "app/globals.h"
#include "platform/paths/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace qolva {

QString currentYearDbPath() { return paths::resolve(QStringLiteral("qolvadata\\QOLVA1.mdb")); }
QString historyDbPath() { return paths::resolve(QStringLiteral("qolvadata\\lssj.mdb")); }
QString stagingDbPath() { return paths::resolve(QStringLiteral("qolvadata\\temp1.mdb")); }
QString blankExchangeDbPath() { return paths::resolve(QStringLiteral("qolvadata\\temp.mdb")); }
QString blankCurrentDbPath() { return paths::resolve(QStringLiteral("qolvadata\\bak.mdb")); }

QString siblingCodeDbPath(bool noldri)
{
    return paths::resolve(noldri ? QStringLiteral("PEXU\\NonceData\\CODEdata.mdb") : QStringLiteral("NonceData\\CODEdata.mdb"));
}

QString siblingProjectDbPath(bool noldri)
{
    return paths::resolve(noldri ? QStringLiteral("PEXU\\NonceData\\plomvexdb.mdb") : QStringLiteral("NonceData\\plomvexdb.mdb"));
}

QStringList ownDatabasePaths()
{
    return {currentYearDbPath(),       historyDbPath(),           stagingDbPath(),
            blankExchangeDbPath(),     blankCurrentDbPath(),      siblingCodeDbPath(false),
            siblingCodeDbPath(true),   siblingProjectDbPath(false), siblingProjectDbPath(true)};
}

namespace {

// The path as the file system reaches it: every symbolic link and "." or ".."
// resolved component by component, the part that does not exist yet kept
// as given.
QString resolvedPath(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QString current = QStringLiteral("/");
    for (const QString &part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = QFileInfo(current).absolutePath();
            continue;
        }
        QString next = current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part;
        const QString canonical = QFileInfo(next).canonicalFilePath();
        current = canonical.isEmpty() ? next : canonical;
    }
    return current;
}

// Relative path of inner under outer, compared without regard to case, or
// a null string when inner does not lie inside outer.
QString insideOf(const QString &inner, const QString &outer)
{
    if (outer.isEmpty())
        return {};
    const QString base = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    if (inner.compare(outer, Qt::CaseInsensitive) == 0)
        return QStringLiteral("");
    if (!inner.startsWith(base, Qt::CaseInsensitive))
        return {};
    return inner.mid(base.size());
}

} // namespace

bool isProgramOwnFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString target = resolvedPath(path);
    QStringList owns = ownDatabasePaths();
    owns << GetConnString();
    for (const QString &own : std::as_const(owns)) {
        if (!own.isEmpty() && resolvedPath(own).compare(target, Qt::CaseInsensitive) == 0)
            return true;
    }
    const QString rel = insideOf(target, resolvedPath(paths::root()));
    if (rel.isNull())
        return false;
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return true; // the program folder itself
    const auto is = [](const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; };
    if (is(parts[0], "qolvadata") || is(parts[0], "templete") || is(parts[0], "NonceData"))
        return true;
    if (parts.size() == 1 && is(parts[0], "key.dat"))
        return true;
    if (parts.size() >= 2 && is(parts[0], "PEXU") && is(parts[1], "NonceData"))
        return true;
    return false;
}

QString ownFileRefusalText(const QString &path)
{
    return QStringLiteral("“") + QDir::toNativeSeparators(path)
           + QStringLiteral("”是本程序的数据文件，不能作为导出文件，请另选文件。");
}

QString GetConnString() { return gConnString; }
QString GetTempConnString() { return stagingDbPath(); }

} // namespace qolva

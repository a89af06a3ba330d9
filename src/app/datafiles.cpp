#include "app/datafiles.h"

#include "app/globals.h"
#include "platform/paths/programfolder.h"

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

bool isProgramDataFile(const QString &path)
{
    const QFileInfo info(path);
    // Nothing in the folder of the program's databases may be replaced.
    const QString dataFolder = QFileInfo(QFileInfo(currentYearDbPath()).absolutePath()).canonicalFilePath();
    if (!dataFolder.isEmpty() && QFileInfo(info.absolutePath()).canonicalFilePath() == dataFolder)
        return true;
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        return false; // not there yet, so none of ours
    for (const QString &own : {currentYearDbPath(), historyDbPath(), stagingDbPath(), blankExchangeDbPath(),
                               blankCurrentDbPath(), GetConnString()}) {
        if (QFileInfo(own).canonicalFilePath() == target)
            return true;
    }
    return false;
}

QString GetConnString() { return gConnString; }
QString GetTempConnString() { return stagingDbPath(); }

} // namespace qolva

#include "reports/natstatcommands.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "reports/statdbf.h"

#include <QDir>
#include <QFileInfo>

namespace qolva::reports {

namespace {

QString canonicalTarget(const QString &path)
{
    const QFileInfo fi(path);
    const QString folder = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? fi.absoluteFilePath() : QDir(folder).filePath(fi.fileName());
}

} // namespace

bool isProgramDataFile(const QString &path)
{
    const QString target = canonicalTarget(path);
    const QString dataFolder = QFileInfo(currentYearDbPath()).absolutePath();
    const QString canonicalData = QFileInfo(dataFolder).canonicalFilePath();
    if (!canonicalData.isEmpty() && QFileInfo(target).absolutePath() == canonicalData)
        return true;
    return target == canonicalTarget(GetConnString());
}

void nationalDataFileCommand(QWidget *parent)
{
    std::vector<StatRow> rows;
    try {
        db::Connection conn(GetConnString());
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM JCSJB LIMIT 1")).isValid()) {
            ui::info(QStringLiteral("数据库中没有相应数据"));
            return;
        }
        rows = nationalStatisticsRows(conn);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }

    gFileName.clear();
    const QString target = ui::saveFileName(QString(), QString(), QStringLiteral("data files (*.dbf)"), parent);
    if (target.isEmpty())
        return;
    if (isProgramDataFile(target)) {
        ui::warn(QStringLiteral("不能用本系统的数据文件保存上报数据，请另选文件。"));
        return;
    }
    try {
        writeStatisticsDbf(target, rows);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    gFileName = target;
    ui::info(QStringLiteral("上报国家统计数据文件生成成功！"));
}

} // namespace qolva::reports

void qolva::frm_zhu::dj_sbgj_Click()
{
    qolva::reports::nationalDataFileCommand(this);
}

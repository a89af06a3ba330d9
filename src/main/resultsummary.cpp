#include "main/resultsummary.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/projectlist.h"
#include "main/resultlists.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/messagebox.h"
#include "reports/customreportwindow.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace qolva {

namespace {

const int kHeadingRows = 3;
const int kColumns = 8;

struct SummaryRow {
    QString regNo;      // XH_CGDJH
    QString name;       // MC_XMZ
    QString unit;       // MC_DW
    QString units;      // DWS
    QString persons;    // RYS
    QString secrecy;    // CG_MJ
    bool again = false; // LNCZ_BJ
};

QString templatePath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\DJ_XMHZB2.dotx")); }

// Every project of the list query, ordered by registration number, competent
// department, unit and file number, whatever order the list shows.
QVector<SummaryRow> readRows(const QString &dbPath, const ProjectListQuery &query)
{
    db::Connection conn(dbPath, db::OpenFlags::ReadOnly);
    QString sql = QStringLiteral("SELECT XH_CGDJH,MC_XMZ,MC_DW,DWS,RYS,CG_MJ,LNCZ_BJ FROM JCSJB");
    if (!query.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + query.where;
    sql += QStringLiteral(" ORDER BY XH_CGDJH,ZG_BM,MC_DW,JC_DAH ASC");
    QVector<SummaryRow> rows;
    QSqlQuery q = conn.exec(sql, query.binds);
    while (q.next()) {
        SummaryRow r;
        r.regNo = q.value(0).toString();
        r.name = q.value(1).toString();
        r.unit = q.value(2).toString();
        r.units = q.value(3).toString();
        r.persons = q.value(4).toString();
        r.secrecy = q.value(5).toString();
        r.again = q.value(6).toInt() != 0;
        rows.append(std::move(r));
    }
    return rows;
}

// Writes one table row per project below the headings of table 1; the
// template's empty row takes the first project, so no empty row is left.
void fillTable(doc::Document &d, const QVector<SummaryRow> &rows)
{
    doc::Table &t = d.table(1);
    const int wanted = kHeadingRows + int(rows.size());
    if (t.rowCount() <= kHeadingRows)
        throw doc::DocError(QStringLiteral("汇总表模板“%1”的表格缺少数据行。").arg(templatePath()));
    while (t.rowCount() < wanted)
        t.addRow();
    while (t.rowCount() > wanted)
        t.deleteRow(t.rowCount());
    for (int i = 0; i < rows.size(); ++i) {
        const SummaryRow &r = rows[i];
        const int row = kHeadingRows + 1 + i;
        const QString texts[kColumns] = {QString::number(i + 1), r.regNo,   r.name,    r.unit,
                                         r.units,                r.persons, r.secrecy, r.again ? QStringLiteral("*") : QString()};
        for (int c = 0; c < kColumns; ++c)
            t.cell(row, c + 1).setText(texts[c]);
    }
}

} // namespace

namespace {

void restoreListWindow(QWidget *listWindow)
{
    if (!listWindow)
        return;
    listWindow->setEnabled(true);
    if (auto *w = qobject_cast<ResultListWindow *>(listWindow); w && w->ListView1)
        w->ListView1->setFocus();
}

} // namespace

QString resultSummaryDocumentPath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\0.docx")); }

void showResultSummaryTable(bool earlierYears, QWidget *listWindow)
{
    if (!earlierYears && !reports::deleteCustomReportDocument())
        return;

    const QString out = resultSummaryDocumentPath();
    if (doc::wordProcessor().isOpen(out)) {
        ui::info(doc::heldOpenText(out, QStringLiteral("文件“%1”处于打开中，请先关闭该文件再生成查询结果汇总表！").arg(out)));
        return;
    }

    QVector<SummaryRow> rows;
    try {
        doc::Document d = doc::Document::fromTemplate(templatePath(), out);
        rows = readRows(GetConnString(), gListSql);
        if (!rows.isEmpty())
            fillTable(d, rows);
        d.save();
        if (rows.isEmpty()) {
            ui::info(earlierYears ? QStringLiteral("数据库中没有相应的数据") : QStringLiteral("数据库中没有相应的数据！"));
            return;
        }
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }

    // The list may be closed while the table is shown.
    const QPointer<QWidget> list(listWindow);
    QString error;
    if (!doc::wordProcessor().preview(out, listWindow, &error, [list] { restoreListWindow(list); }))
        ui::warn(error);
}

} // namespace qolva

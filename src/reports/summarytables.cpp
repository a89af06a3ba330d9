#include "reports/summarytables.h"

#include "app/datafiles.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"

#include <QDir>
#include <QPointer>
#include <QSqlQuery>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

namespace qolva::reports {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

} // namespace

bool reportDocumentIsFree(const QString &out)
{
    if (!doc::wordProcessor().isOpen(out))
        return true;
    ui::info(doc::heldOpenText(out, S("文件“%1”处于打开中，请先关闭该文件再生成报表！").arg(QDir::toNativeSeparators(out))));
    return false;
}

namespace {

QString templatePath(const char *name)
{
    return paths::resolve(QStringLiteral("templete\\tempqolva\\") + QString::fromLatin1(name));
}

using Filler = std::function<void(doc::Table &)>;

// Makes the working file from the template and fills table 1. False, with
// the message shown, when the file is held open or a step fails.
bool writeTable(const char *templateName, const QString &out, const Filler &fill)
{
    if (!reportDocumentIsFree(out))
        return false;
    try {
        doc::Document d = doc::Document::fromTemplate(templatePath(templateName), out);
        fill(d.table(1));
        d.save();
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return false;
    }
    return true;
}

// The window (or button) held disabled may be closed while the document is
// shown: the preview enables it again only when it still exists.
void showPreview(const QString &path, QWidget *disabled, doc::WhenOver &over)
{
    QString error;
    if (!doc::wordProcessor().preview(path, disabled, &error, over.release()))
        ui::warn(error.isEmpty() ? doc::wordProcessorMissingText() : error);
}

struct SummaryRow {
    QString regNo, name, units, secrecy;
    bool again = false;
};

// Projects of the department (all when empty), in registration-number order.
// Throws db::DbError.
QList<SummaryRow> summaryRows(const std::optional<QString> &department)
{
    db::Connection conn(GetConnString(), db::OpenFlags::ReadOnly);
    QString sql = QStringLiteral("SELECT XH_CGDJH,MC_XMZ,DWS,CG_MJ,LNCZ_BJ FROM JCSJB ");
    QVariantList binds;
    if (department) {
        sql += QStringLiteral("WHERE ZG_BM = ? ");
        binds << *department;
    }
    sql += QStringLiteral("ORDER BY XH_CGDJH,ZG_BM,MC_DW,JC_DAH ASC");
    QSqlQuery q = conn.exec(sql, binds);
    QList<SummaryRow> rows;
    while (q.next())
        rows.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                     !q.value(4).isNull() && q.value(4).toInt() != 0});
    return rows;
}

const int kSummaryHeadingRows = 3;

void fillSummary(doc::Table &t, const QList<SummaryRow> &rows)
{
    const QDate day = today();
    t.cell(2, 4).setText(QString::number(day.year()));
    t.cell(2, 6).setText(QString::number(day.month()));
    t.cell(2, 8).setText(QString::number(day.day()));
    if (t.rowCount() <= kSummaryHeadingRows)
        throw doc::DocError(S("汇总表模板的表格缺少数据行。"));
    while (t.rowCount() < kSummaryHeadingRows + rows.size())
        t.addRow();
    while (t.rowCount() > kSummaryHeadingRows + rows.size())
        t.deleteRow(t.rowCount());
    for (int k = 1; k <= rows.size(); ++k) {
        const SummaryRow &r = rows[k - 1];
        const int row = kSummaryHeadingRows + k;
        t.cell(row, 1).setText(QString::number(k));
        t.cell(row, 2).setText(r.regNo);
        t.cell(row, 3).setText(r.name);
        t.cell(row, 4).setText(r.units);
        t.cell(row, 5).setText(r.secrecy);
        if (r.again)
            t.cell(row, 6).setText(QStringLiteral("*"));
    }
}

// Both summary tables; false when nothing was shown.
bool summaryTable(const char *templateName, const std::optional<QString> &department, const QString &emptyText,
                  QWidget *disabled, std::function<void()> done)
{
    doc::WhenOver over(std::move(done));
    QList<SummaryRow> rows;
    try {
        rows = summaryRows(department);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return false;
    }
    if (rows.isEmpty()) {
        ui::info(emptyText);
        return false;
    }
    const QString out = projectSummaryDocumentPath();
    if (!writeTable(templateName, out, [&rows](doc::Table &t) { fillSummary(t, rows); }))
        return false;
    showPreview(out, disabled, over);
    return true;
}

} // namespace

QString projectSummaryDocumentPath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\0.docx")); }

QString departmentStatisticsDocumentPath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\3.docx")); }

void PrintProjectSummary(QWidget *window, std::function<void()> done)
{
    summaryTable("DJ_XMHZBbs.dotx", std::nullopt, S("数据库中没有相应的数据"), window, std::move(done));
}

void PrintDepartmentSummary(const QString &department, QWidget *okButton, std::function<void()> done)
{
    summaryTable("DJ_XMHZBsl.dotx", department.isEmpty() ? std::nullopt : std::optional<QString>(department),
                 S("数据库中没有相应的数据！"), okButton, std::move(done));
}

void PrintDepartmentStatistics(QWidget *window, std::function<void()> done)
{
    doc::WhenOver over(std::move(done));
    // Projects without a department (Null) count with those of the empty text.
    QList<std::pair<QString, qint64>> departments;
    try {
        db::Connection conn(GetConnString(), db::OpenFlags::ReadOnly);
        QSqlQuery q = conn.exec(
            QStringLiteral("SELECT COALESCE(ZG_BM,'') AS d, COUNT(*) FROM JCSJB GROUP BY d ORDER BY d"));
        while (q.next())
            departments.append({q.value(0).toString(), q.value(1).toLongLong()});
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (departments.isEmpty()) {
        ui::info(S("数据库中没有相应的数据"));
        return;
    }
    const QString out = departmentStatisticsDocumentPath();
    const bool written = writeTable("DJ_ZGXMB.dotx", out, [&departments](doc::Table &t) {
        const int first = 3;
        if (t.rowCount() < first)
            throw doc::DocError(S("统计表模板的表格缺少数据行。"));
        while (t.rowCount() > first)
            t.deleteRow(t.rowCount());
        qint64 total = 0;
        for (int k = 0; k < departments.size(); ++k) {
            t.addRow();
            t.cell(first + k, 1).setText(departments[k].first);
            t.cell(first + k, 2).setText(QString::number(departments[k].second));
            total += departments[k].second;
        }
        const int last = first + int(departments.size());
        t.cell(last, 1).setText(S("合计"));
        t.cell(last, 2).setText(QString::number(total));
    });
    if (written)
        showPreview(out, window, over);
}

} // namespace qolva::reports

/*
 * Supplies the custom report's field catalogue, turns the user's captions into JCSJB columns,
 * reads the chosen columns of the matching records as text rows, and fills the first table of the
 * report template with them. The window calls chosenFields, then readReportRows and
 * writeReportDocument with the same field list, so value k of every row lines up with caption k.
 * keepReportCopy runs on its own, when the window is left.
 */
#include "reports/customreport.h"

#include "app/text.h"
#include "exchange/targetloop.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/systemtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <cerrno>
#include <cstdio>

namespace qolva::reports {

const QList<ReportField> &reportFieldCatalog()
{
    // A function-local static, built on the first call and then shared by every caller. Its order
    // is the order the source list shows. Its column names are the only text spliced into the
    // select.
    static const QList<ReportField> fields = {
        {QStringLiteral("成果登记号"), QStringLiteral("XH_CGDJH")},
        {QStringLiteral("项目名称"), QStringLiteral("MC_XMZ")},
        {QStringLiteral("申请登记单位"), QStringLiteral("MC_DW")},
        {QStringLiteral("主管单位（部门）"), QStringLiteral("ZG_BM")},
        {QStringLiteral("年度"), QStringLiteral("DJ_RQ")},
        {QStringLiteral("成果类型"), QStringLiteral("CG_LX")},
        {QStringLiteral("单位性质"), QStringLiteral("XZ_DW")},
        {QStringLiteral("主要完成单位"), QStringLiteral("DWS")},
        {QStringLiteral("主要完成人"), QStringLiteral("RYS")},
        {QStringLiteral("成果密级"), QStringLiteral("CG_MJ")},
        {QStringLiteral("任务来源"), QStringLiteral("RW_LY")},
        {QStringLiteral("应用范围"), QStringLiteral("YY_FW")},
        {QStringLiteral("成果水平"), QStringLiteral("CG_SP")},
        {QStringLiteral("应用情况"), QStringLiteral("YY_QK")},
        {QStringLiteral("所属高新技术类别"), QStringLiteral("JS_LB")},
        {QStringLiteral("未用或停用原因"), QStringLiteral("WTY_YY")},
        {QStringLiteral("项目总投资"), QStringLiteral("XM_ZTZ")},
        {QStringLiteral("年新增产值"), QStringLiteral("XM_NZZ")},
        {QStringLiteral("年节约资金"), QStringLiteral("XM_NJY")},
        {QStringLiteral("新增利税"), QStringLiteral("XM_ZLS")},
        {QStringLiteral("出口创汇"), QStringLiteral("XM_CK")},
        {QStringLiteral("转让范围"), QStringLiteral("ZR_FW")},
        {QStringLiteral("技术评价方式"), QStringLiteral("JS_PJ")},
    };
    return fields;
}

QString GetFieldName(const QString &caption)
{
    // Only the searched caption is trimmed. Both sides are upper-cased, and the first catalogue
    // entry that matches wins.
    const QString wanted = trimBlanks(caption).toUpper();
    for (const ReportField &f : reportFieldCatalog())
        if (f.caption.toUpper() == wanted)
            return f.column;
    return {};
}

QList<ReportField> chosenFields(const QStringList &captions)
{
    QList<ReportField> out;
    // Unknown captions are dropped rather than failing, so the result can be shorter than the
    // input. The caption kept is the trimmed one.
    for (const QString &c : captions) {
        const QString column = GetFieldName(c);
        if (!column.isEmpty())
            out.append({trimBlanks(c), column});
    }
    return out;
}

std::vector<QStringList> readReportRows(const QString &dbPath, const QList<ReportField> &fields, const QString &where,
                                        const QVariantList &binds)
{
    // Column names come from the catalogue only; the condition carries
    // placeholders and its values are bound.
    QStringList columns;
    for (const ReportField &f : fields)
        columns << f.column;
    db::Connection conn(dbPath, db::OpenFlags::ReadOnly);
    QSqlQuery q = conn.exec(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from JCSJB ") + where,
                            binds);
    std::vector<QStringList> rows;
    const int n = int(columns.size());
    while (q.next()) {
        QStringList values;
        values.reserve(n);
        for (int i = 0; i < n; ++i) {
            const QVariant v = q.value(i);
            // Values are read by position, in the order of fields. Null becomes an empty text, so
            // a missing value prints as a blank cell.
            values << (v.isNull() ? QString() : v.toString());
        }
        rows.push_back(std::move(values));
    }
    return rows;
}

void writeReportDocument(const QString &templatePath, const QString &outPath, const QList<ReportField> &fields,
                         const std::vector<QStringList> &rows)
{
    doc::Document d = doc::Document::open(templatePath);
    d.convertToDocument();
    doc::Table &t = d.table(1);
    const int n = int(fields.size());
    t.cell(1, 1).setText(QString());
    // After both splits, rows 2 and 3 have n + 1 cells: cell 1 for the serial number and cell k +
    // 2 for field k. With 3 fields, row 2 holds the serial caption followed by the three captions.
    t.splitCell(2, 1, n + 1);
    t.splitCell(3, 1, n + 1);
    t.cell(2, 1).setText(QStringLiteral("序号"));
    for (int k = 0; k < n; ++k)
        t.cell(2, k + 2).setText(fields[k].caption);
    // Row 3 already exists for the first record, and each later record first adds a row. With two
    // records, the second goes to row 4 with serial 2. A short value list leaves its remaining
    // cells empty through QStringList::value.
    for (size_t r = 0; r < rows.size(); ++r) {
        const int row = int(r) + 3;
        if (r > 0)
            t.addRow();
        t.cell(row, 1).setText(QString::number(r + 1));
        const QStringList &values = rows[r];
        for (int k = 0; k < n; ++k)
            t.cell(row, k + 2).setText(values.value(k));
    }
    d.saveAs(outPath);
}

QString customReportTemplatePath() { return paths::resolve(QStringLiteral("Templete\\bbSAMPLE.docx")); }

QString customReportDocumentPath() { return paths::resolve(QStringLiteral("Templete\\djbb_print.docx")); }

QString customReportCopyPath() { return QDir::homePath() + QStringLiteral("/QOLVA查询信息自动报表输出.docx"); }

bool keepReportCopy(const QString &report, const QString &target, QString *error)
{
    // Recorded while it is written: the start after a kill removes the
    // temporary file.
    const exchange::TargetInWriting writing(target);
    const QFileInfo info(target);
    // For the target /home/u/report.docx, the temporary file is /home/u/.report.docx.tmp, in the
    // same folder. Any leftover from an earlier attempt is removed first.
    const QString tmp = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".tmp");
    QFile::remove(tmp);
    QFile in(report);
    QFile out(tmp);
    // Every failure goes through fail, which records the reason, closes the output and deletes the
    // temporary file. The target is untouched unless the rename is reached.
    const auto fail = [&](const QString &why) {
        *error = why;
        out.close();
        QFile::remove(tmp);
        return false;
    };
    if (!in.open(QIODevice::ReadOnly))
        return fail(paths::fileErrorText(in));
    if (!out.open(QIODevice::WriteOnly))
        return fail(paths::fileErrorText(out));
    while (!in.atEnd()) {
        // Copies in 1 MiB chunks. An empty read counts as a failure only when the input reports an
        // error.
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(paths::fileErrorText(in));
        if (out.write(chunk) != chunk.size())
            return fail(paths::fileErrorText(out));
    }
    // Flushed and closed before the rename, so the renamed file holds every byte written.
    if (!out.flush())
        return fail(paths::fileErrorText(out));
    out.close();
    db::passPoint("rename");
    // errno is taken right after std::rename fails, before any other call can change it.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        return fail(paths::systemErrorText(errno));
    return true;
}

} // namespace qolva::reports

#include "admin/regnumbers.h"

#include <QSqlQuery>

#include <cmath>

#include "app/globals.h"
#include "app/marks.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

namespace qolva::admin {

namespace {

const QString kUnnumbered = QStringLiteral("(XH_CGDJH IS NULL OR XH_CGDJH = '')");

bool allDigits(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

QString serialText(qint64 n) { return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')); }

QString serialAfter(const QString &tail)
{
    // The tail's value plus one, in whole numbers: a fraction is rounded half
    // away from zero after the one is added (9.5 + 1 gives 11). A tail of at
    // most three characters stays far below the range of 64 bits.
    return serialText(std::llround(numberOrZero(tail) + 1.0));
}

QString defaultRegYear(const QDate &today)
{
    const int y = today.month() == 1 ? today.year() - 1 : today.year();
    return QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
}

QStringList departmentChoices(const QString &dbPath)
{
    db::Connection c(dbPath);
    QSqlQuery q = c.exec(QStringLiteral("SELECT exp FROM DJCG_CODE_ZD_14 ORDER BY code"));
    QStringList out;
    while (q.next()) {
        const QString exp = q.value(0).toString();
        if (exp == QStringLiteral("中国航空工业第一集团公司") || exp == QStringLiteral("中国航空工业第二集团公司"))
            continue;
        out << exp;
    }
    return out;
}

bool confirmDepartment(const QString &dbPath, const QString &d)
{
    if (d.isEmpty()) {
        ui::info(QStringLiteral("登记号按主管部门自动分配，请选择主管部门！"));
        return false;
    }
    gSelName = d;
    gListSql = ProjectListQuery{QStringLiteral("ZG_BM = ?"), {d}, QStringLiteral("XH_CGDJH")};

    db::Connection c(dbPath);
    const QVariant comment =
        c.scalar(QStringLiteral("SELECT Code_Comment FROM DJCG_CODE_ZD_14 WHERE exp = ?"), {d});
    if (comment.isNull() || comment.toString().size() != 3) {
        ui::warn(QStringLiteral("主管部门“%1”的行业标识为空或者有误，不能自动生成登记号！").arg(d));
        return false;
    }
    QSqlQuery q = c.exec(QStringLiteral("SELECT XH_CGDJH FROM JCSJB WHERE ZG_BM = ? ORDER BY XH_CGDJH DESC"), {d});
    bool any = false;
    QString serial = QStringLiteral("000");
    while (q.next()) {
        any = true;
        const QVariant v = q.value(0);
        if (v.isNull())
            continue;
        const QString number = v.toString();
        const QString t = number.right(3);
        if (t.isEmpty())
            continue;
        // A tail counts when it reads as a number, blanks around it
        // allowed ("2026GWY 12" ends in " 12").
        if (!readsAsNumber(t)) {
            ui::info(QStringLiteral("存在非法登记号“%1”，请检查更正！").arg(number));
            return false;
        }
        if (serial < t)
            serial = t;
    }
    if (!any) {
        ui::info(QStringLiteral("库中没有主管部门为“%1”的记录！").arg(d));
        return false;
    }
    gRegSerial = serial;
    gIndustryCode = comment.toString();
    return true;
}

bool hasUnnumbered(const QString &dbPath, const QString &d)
{
    db::Connection c(dbPath);
    return c.scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB WHERE ZG_BM = ? AND ") + kUnnumbered, {d}).toLongLong()
           > 0;
}

void clearMarks(const QString &dbPath)
{
    db::Connection c(dbPath);
    clearMarksAtOnce(c, {QStringLiteral("JCSJB")});
}

bool parseSerial(const QString &text, qint64 *value)
{
    const QString t = text.trimmed();
    if (!allDigits(t) || t.size() > 12)
        return false;
    *value = t.toLongLong();
    return true;
}

QStringList issueNumbers(const QString &dbPath, IssueScope scope, const QString &department, qint64 start,
                         const QList<qint64> &chosen)
{
    const QString prefix = gRegNoPrefix.trimmed();
    db::Connection c(dbPath);
    db::Transaction t(c, {QStringLiteral("main")});
    if (scope == IssueScope::Marked) {
        // Marks left by a run that never finished are not this run's choice.
        c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ = 0 WHERE DC_BJ <> 0"));
        QList<QVariantList> rows;
        for (qint64 id : chosen)
            rows.append(QVariantList{id});
        c.execEach(QStringLiteral("UPDATE JCSJB SET DC_BJ = 1 WHERE rowid = ?"), rows);
    }
    QList<qint64> ids;
    {
        QSqlQuery q = scope == IssueScope::Marked
                          ? c.exec(QStringLiteral("SELECT rowid FROM JCSJB WHERE DC_BJ <> 0 ORDER BY rowid"))
                          : c.exec(QStringLiteral("SELECT rowid FROM JCSJB WHERE ZG_BM = ? AND ") + kUnnumbered
                                       + QStringLiteral(" ORDER BY MC_DW, rowid"),
                                   {department});
        while (q.next())
            ids << q.value(0).toLongLong();
    }
    QStringList issued;
    qint64 serial = start;
    for (qint64 id : ids) {
        QString candidate = prefix + serialText(serial);
        while (c.scalar(QStringLiteral("SELECT COUNT(*) FROM JCSJB WHERE XH_CGDJH = ?"), {candidate}).toLongLong() > 0)
            candidate = prefix + serialText(++serial);
        c.exec(QStringLiteral("UPDATE JCSJB SET XH_CGDJH = ? WHERE rowid = ?"), {candidate, id});
        issued << candidate;
        ++serial;
    }
    if (scope == IssueScope::Marked)
        c.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ = 0 WHERE DC_BJ <> 0"));
    t.commit();
    gRegSerial = serialText(serial);
    return issued;
}

} // namespace qolva::admin

#include "exchange/mustest.h"

#include "app/marks.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QSqlQuery>

namespace qolva::exchange {

namespace {

struct RequiredField {
    const char *column;
    const char16_t *caption;
};

// In the order the message names them; each caption ends with one blank.
constexpr RequiredField kRequired[] = {
    {"XZ_DW", u"“单位性质” "}, {"DZ_DW", u"“详细通信地址” "}, {"LXR_DW", u"“联系人” "},
    {"DH_DW", u"“电话” "},     {"RYS", u"“完成人” "},         {"DWS", u"“完成单位” "},
    {"CG_MJ", u"“成果密级” "}, {"RW_LY", u"“任务来源” "},     {"CG_SP", u"“成果水平” "},
    {"YY_QK", u"“应用情况” "}, {"YY_FW", u"“应用范围” "},     {"ZR_FW", u"“转让范围” "},
    {"ZG_BM", u"“主管部门” "},
};

} // namespace

std::optional<IncompleteProject> findIncompleteProject(db::Connection &conn, CheckScope scope)
{
    QStringList cols{QStringLiteral("MC_XMZ")};
    for (const RequiredField &f : kRequired)
        cols << QString::fromLatin1(f.column);
    QString sql = QStringLiteral("SELECT %1 FROM JCSJB").arg(cols.join(QLatin1Char(',')));
    if (scope == CheckScope::Marked)
        sql += QStringLiteral(" WHERE DC_BJ<>0");
    sql += QStringLiteral(" ORDER BY rowid");
    QSqlQuery q = conn.exec(sql);
    while (q.next()) {
        IncompleteProject p;
        for (int i = 0; i < int(std::size(kRequired)); ++i) {
            const QVariant v = q.value(i + 1);
            if (v.isNull() || v.toString().isEmpty())
                p.captions << QString::fromUtf16(kRequired[i].caption);
        }
        if (!p.captions.isEmpty()) {
            p.name = q.value(0).toString();
            return p;
        }
    }
    return std::nullopt;
}

QString incompleteProjectText(const IncompleteProject &p)
{
    return QStringLiteral("项目“") + p.name + QStringLiteral("”数据不完整,字段") + p.captions.join(QString())
           + QStringLiteral("数据未完成，不允许导出！");
}

bool mustest(db::Connection &conn, CheckScope scope)
{
    const std::optional<IncompleteProject> missing = findIncompleteProject(conn, scope);
    if (!missing)
        return false;
    // Told once the marks are gone (none: nothing written).
    clearMarksAtOnce(conn, {QStringLiteral("JCSJB"), QStringLiteral("zDetailInfo1"), QStringLiteral("zDetailInfo2")});
    ui::info(incompleteProjectText(*missing));
    return true;
}

} // namespace qolva::exchange

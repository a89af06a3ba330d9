/*
 * Copies chosen earlier-year projects from the history database into a fresh copy of the blank
 * exchange file. The chosen rows of JCSJB and XMJJ are marked with DC_BJ=1, and every marked row
 * is copied into the attached copy. The marks are then cleared, all in one transaction over both
 * databases. replaceWholeFile gives the work a temporary path to write into. clearExportMarks
 * clears marks left over by another run.
 */
#include "exchange/earlieryearsexport.h"

#include "app/datafiles.h"
#include "app/marks.h"
#include "platform/db/database.h"


namespace qolva {

const QStringList &exportedMainColumns()
{
    static const QStringList cols = [] {
        QStringList c{QStringLiteral("XH_CGDJH"), QStringLiteral("DJ_RQ"), QStringLiteral("JC_DAH"),
                      QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"), QStringLiteral("DZ_DW"),
                      QStringLiteral("LXR_DW"), QStringLiteral("DH_DW"), QStringLiteral("DWS"),
                      QStringLiteral("RYS"), QStringLiteral("ZG_BM"), QStringLiteral("XM_BMNX"),
                      QStringLiteral("XM_ZTZ"), QStringLiteral("XM_NZZ"), QStringLiteral("XM_NJY"),
                      QStringLiteral("XM_ZLS"), QStringLiteral("XM_CK"), QStringLiteral("JS_SM"),
                      QStringLiteral("XZ_DW"), QStringLiteral("CG_MJ"), QStringLiteral("RW_LY"),
                      QStringLiteral("CG_LX"), QStringLiteral("CG_SP"), QStringLiteral("JS_PJ"),
                      QStringLiteral("YY_QK"), QStringLiteral("ZR_FW"), QStringLiteral("YY_FW")};
        // This loop adds eleven names, CHECK1_0 to CHECK1_10, and the next adds five, CHECK2_0 to
        // CHECK2_4, so the list holds 27 + 11 + 5 + 1 = 44 columns.
        for (int i = 0; i <= 10; ++i)
            c << QStringLiteral("CHECK1_%1").arg(i);
        for (int i = 0; i <= 4; ++i)
            c << QStringLiteral("CHECK2_%1").arg(i);
        c << QStringLiteral("LNCZ_BJ");
        return c;
    }();
    return cols;
}

namespace {
void clearMarks(db::Connection &conn)
{
    // The condition keeps unmarked rows from being written.
    conn.exec(QStringLiteral("UPDATE JCSJB SET DC_BJ=0 WHERE DC_BJ<>0"));
    conn.exec(QStringLiteral("UPDATE XMJJ SET DC_BJ=0 WHERE DC_BJ<>0"));
}
} // namespace

void clearExportMarks(const QString &historyDb)
{
    db::Connection conn(historyDb);
    clearMarksAtOnce(conn, {QStringLiteral("JCSJB"), QStringLiteral("XMJJ")});
}

void exportEarlierYearProjects(const QString &historyDb, const QList<ProjectYearKey> &projects, const QString &target)
{
    const QString mainCols = exportedMainColumns().join(QLatin1Char(','));
    const QString summaryCols = QStringLiteral("MC_XMZ,MC_DW,DJ_RQ,JS_SM");
    db::replaceWholeFile(target, [&](const QString &tmp) {
        // A full disk is reported as such (diskFull()), naming the target.
        db::copyFileBytes(blankExchangeDbPath(), tmp);
        db::Connection conn(historyDb);
        conn.attach(tmp, QStringLiteral("dc"));
        {
            db::Transaction t(conn, {QStringLiteral("main"), QStringLiteral("dc")});
            for (const ProjectYearKey &p : projects) {
                // A missing date matches an empty year through IFNULL: a key whose year is ""
                // marks rows whose DJ_RQ is NULL.
                const QVariantList key{p.name, p.unit, p.year};
                conn.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ=1 WHERE MC_XMZ=? AND MC_DW=? AND IFNULL(DJ_RQ,'')=?"), key);
                conn.exec(QStringLiteral("UPDATE main.XMJJ SET DC_BJ=1 WHERE MC_XMZ=? AND MC_DW=? AND IFNULL(DJ_RQ,'')=?"), key);
            }
            // Any row with a nonzero DC_BJ is copied, including one marked before this call.
            conn.exec(QStringLiteral("INSERT INTO dc.JCSJB (%1) SELECT %1 FROM main.JCSJB WHERE DC_BJ<>0").arg(mainCols));
            conn.exec(QStringLiteral("INSERT INTO dc.XMJJ (%1) SELECT %1 FROM main.XMJJ WHERE DC_BJ<>0").arg(summaryCols));
            // The marks are cleared inside the same transaction, so the commit writes the copied
            // rows and the cleared marks together, and a failure before it undoes both.
            clearMarks(conn);
            t.commit();
        }
        conn.detach(QStringLiteral("dc"));
    });
}

} // namespace qolva

#include "exchange/exchangeexport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/marks.h"
#include "app/oncefree.h"
#include "app/schema.h"
#include "exchange/mustest.h"
#include "exchange/targetloop.h"
#include "exchange/earlieryearsexport.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QWidget>

namespace qolva::exchange {

namespace {
std::function<void(db::Connection &)> g_writeHook;

QString keyCondition(const QString &table)
{
    const auto [name, unit] = schema::keyColumns(table);
    return QStringLiteral("%1=? AND %2=?").arg(name, unit);
}
} // namespace

const QStringList &exchangeMainColumns()
{
    static const QStringList cols = exportedMainColumns() + QStringList{QStringLiteral("DJ_RQXX"), QStringLiteral("BZHU2")};
    return cols;
}

QStringList exchangeColumns(const QString &table)
{
    if (table == QLatin1String("JCSJB"))
        return exchangeMainColumns();
    if (table == QLatin1String("XMJJ"))
        return {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"), QStringLiteral("DJ_RQ"), QStringLiteral("JS_SM")};
    return schema::columnsOf(table);
}

void writeExchangeFile(const QString &sourceDb, const QString &condition, const QVariantList &binds,
                       const QString &target, const std::function<void()> &beforeReplace)
{
    db::replaceWholeFile(target, [&](const QString &tmp) {
        db::copyFileBytes(blankExchangeDbPath(), tmp);
        db::Connection conn(sourceDb);
        conn.attach(tmp, QStringLiteral("dc"));
        if (g_writeHook)
            g_writeHook(conn);
        {
            db::Transaction t(conn, {QStringLiteral("dc")});
            for (const QString &table : schema::projectTables()) {
                const QString cols = exchangeColumns(table).join(QLatin1Char(','));
                conn.exec(QStringLiteral("INSERT INTO dc.%1 (%2) SELECT %2 FROM main.%1 WHERE %3 ORDER BY rowid")
                              .arg(table, cols, condition),
                          binds);
            }
            t.commit();
        }
        conn.detach(QStringLiteral("dc"));
        if (beforeReplace)
            beforeReplace();
    });
}

void clearAllExportMarks(db::Connection &conn)
{
    for (const QString &table : schema::projectTables())
        conn.exec(QStringLiteral("UPDATE %1 SET DC_BJ=0 WHERE DC_BJ<>0").arg(table));
}

namespace {
// Every mark goes at once: a kill never leaves the detail tables marked
// while the main table is not (see clearLeftoverMarks).
void clearAllExportMarksAtOnce(db::Connection &conn) { clearMarksAtOnce(conn, schema::projectTables()); }
} // namespace

void clearLeftoverMarks(const QString &currentDb)
{
    db::Connection conn(currentDb);
    clearAllExportMarksAtOnce(conn);
}

int markForExport(db::Connection &conn, const QList<ProjectKey> &keys, bool all)
{
    db::Transaction t(conn, {QStringLiteral("main")});
    clearAllExportMarks(conn);
    int count = int(keys.size());
    if (all) {
        for (const QString &table : schema::projectTables())
            conn.exec(QStringLiteral("UPDATE %1 SET DC_BJ=1").arg(table));
        count = conn.scalar(QStringLiteral("SELECT count(*) FROM JCSJB")).toInt();
    } else {
        QList<QVariantList> rows;
        for (const ProjectKey &k : keys)
            rows.append({k.name, k.unit});
        for (const QString &table : schema::projectTables())
            conn.execEach(QStringLiteral("UPDATE %1 SET DC_BJ=1 WHERE %2").arg(table, keyCondition(table)), rows);
    }
    t.commit();
    return count;
}

void reportExportFailure(const std::exception &e, const QString &diskFullText)
{
    const auto *dbe = dynamic_cast<const db::DbError *>(&e);
    if (dbe && dbe->diskFull() && !diskFullText.isEmpty()) {
        ui::warn(diskFullText);
        return;
    }
    ui::error(QStringLiteral("导出失败：") + (dbe ? dbe->message() : QString::fromUtf8(e.what())));
}

namespace {

// How the writing of the target ended.
struct Written {
    bool marksCleared = false; // the marks went with it
    bool failureTold = false;  // its failure was shown
};

// Asks for the target and writes the marked rows into it. The marks go
// before the new file takes the target's place: the export is done, and
// told so, only when nothing of it is left; when they cannot go, the
// target stays as it was.
Written Desfile(const QString &currentDb, QWidget *parent)
{
    Written out;
    gFileName = chooseExportTarget(exchangeFileDialog(), parent);
    if (gFileName.isEmpty())
        return out;
    try {
        {
            const TargetInWriting writing(gFileName);
            writeExchangeFile(currentDb, QStringLiteral("DC_BJ<>0"), {}, gFileName, [&] {
                clearLeftoverMarks(currentDb);
                out.marksCleared = true;
            });
        }
        ui::info(QStringLiteral("导出完成！    "));
    } catch (const std::exception &e) {
        reportExportFailure(e, QStringLiteral("磁盘空间不足，请检查    "));
        out.failureTold = true;
    }
    gFileName.clear();
    return out;
}

} // namespace

namespace {
// The marks of an export whose failure was told: they go without a wait,
// or once no other program holds the file; a failure to clear them leaves
// them to the next start.
void clearMarksAfterOutcome(const QString &currentDb, QWidget *parent)
{
    runOnceFree(
        parent, QStringLiteral("export marks"), [currentDb] { clearLeftoverMarks(currentDb); },
        [](const db::DbError &) {});
}
} // namespace

void runExchangeExport(const QString &currentDb, ExportCommand command, const QList<ProjectKey> &highlighted,
                       bool selectAll, bool &incomplete, QWidget *parent)
{
    incomplete = false;
    // The export's one outcome is told once, and nothing after it is
    // waited for.
    bool told = false;
    try {
        db::Connection conn(currentDb);
        bool marked = false;
        Written written;
        try {
            // One transaction: when it fails, nothing is marked.
            const int count = markForExport(conn, highlighted, selectAll);
            marked = count > 0;
            if (count == 0) {
                ui::info(QStringLiteral("选中的项目数为零，请选中要导出的项目后再执行此操作"));
            } else {
                // The check clears no mark itself: every table's marks go
                // at once.
                const std::optional<IncompleteProject> missing = findIncompleteProject(conn, CheckScope::Marked);
                incomplete = missing.has_value();
                if (incomplete) {
                    // Told once the marks are gone (or their failure is).
                    marked = false;
                    clearAllExportMarksAtOnce(conn);
                    ui::info(incompleteProjectText(*missing));
                } else {
                    const bool popup = command == ExportCommand::Popup;
                    const QString text = QStringLiteral("确定要导出所选的") + QString::number(count)
                                         + (popup ? QStringLiteral("个项目吗？") : QStringLiteral("个项目吗"));
                    if (ui::msgBox(text, QStringLiteral("导出项目"), ui::Icon::None, ui::Buttons::YesNo,
                                   popup ? ui::Answer::Yes : ui::Answer::No, parent)
                        == ui::Answer::Yes)
                        written = Desfile(currentDb, parent);
                }
            }
        } catch (const db::DbError &e) {
            ui::error(e.message());
            told = true;
        }
        told = told || written.failureTold;
        if (marked && !written.marksCleared) {
            if (told)
                clearMarksAfterOutcome(currentDb, parent);
            else
                clearAllExportMarksAtOnce(conn);
        }
    } catch (const db::DbError &e) {
        if (!told)
            ui::error(e.message());
    }
}

namespace testing {
void setWriteHook(std::function<void(db::Connection &)> hook) { g_writeHook = std::move(hook); }
} // namespace testing

} // namespace qolva::exchange

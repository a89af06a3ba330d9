/*
 * Builds the national statistics outputs for the main window: a dBase data file from the rows of
 * `nationalStatisticsRows`, the two tallied achievement documents made from their templates, and
 * the blank form with this year filled in. Each command reads the database first, inside its own
 * try block, so the connection is closed before any dialog opens. Errors from the database or the
 * document layer end the command with a message box. Document commands check that their output is
 * not held open by an earlier run before rewriting it, then hand the result to the word processor
 * and return without waiting.
 */
#include "reports/natstatcommands.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "exchange/targetloop.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/clock.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "reports/statdbf.h"
#include "reports/summarytables.h"
#include "reports/stattables.h"
#include "reports/stattally.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

namespace qolva::reports {

namespace {

// A waiting text on the status label for as long as a command runs (its
// window may be gone by then).
class StatusText {
public:
    // The label must be non-null here; the destructor clears it only if the label still exists,
    // which the QPointer tracks.
    StatusText(QLabel *label, const QString &text) : m_label(label) { m_label->setText(text); }
    ~StatusText()
    {
        if (m_label)
            m_label->clear();
    }
    // Copying is refused so that one text is not cleared twice by two owners.
    StatusText(const StatusText &) = delete;
    StatusText &operator=(const StatusText &) = delete;

private:
    QPointer<QLabel> m_label;
};

} // namespace

void nationalDataFileCommand(QWidget *parent)
{
    std::vector<StatRow> rows;
    try {
        db::Connection conn(GetConnString());
        // An invalid scalar means JCSJB has no row at all, so no empty file is offered.
        if (!conn.scalar(QStringLiteral("SELECT 1 FROM JCSJB LIMIT 1")).isValid()) {
            ui::info(QStringLiteral("数据库中没有相应数据"));
            return;
        }
        // The rows are collected while the connection is open; the connection closes when this
        // block ends, before the file dialog is shown.
        rows = nationalStatisticsRows(conn);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }

    // Cleared first so that `gFileName` names a file only after a successful write.
    gFileName.clear();
    // The window may go during a box: that ends the command.
    const ui::WindowGuard window(parent);
    QString target;
    // Asks again until the user picks a file that is not one of the program's own files, or
    // cancels.
    for (;;) {
        target = ui::saveFileName(QString(), QString(), QStringLiteral("data files (*.dbf)"), window.get());
        if (target.isEmpty() || window.gone())
            return;
        if (!isProgramOwnFile(target))
            break;
        ui::error(ownFileRefusalText(target));
        if (window.gone())
            return;
    }
    try {
        // `writing` stays in scope for the whole write of the target.
        const exchange::TargetInWriting writing(target);
        writeStatisticsDbf(target, rows);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    gFileName = target;
    ui::info(QStringLiteral("上报国家统计数据文件生成成功！"));
}

void nationalTablesCommand(QLabel *status)
{
    const StatusText shown(status, QStringLiteral("正在生成上报国家统计表,由于数据量较大，请耐心等待........."));

    StatTable achievement;
    StatTable applied;
    const QString achievementDoc = paths::resolve(QStringLiteral("templete\\tempqolva\\chengguotongjibiao.docx"));
    const QString appliedDoc = paths::resolve(QStringLiteral("templete\\tempqolva\\yingyongchengguotongjibiao.docx"));
    // The documents of an earlier run still open in the word processor are
    // not rewritten under the user's eyes.
    if (!reportDocumentIsFree(achievementDoc) || !reportDocumentIsFree(appliedDoc))
        return;
    try {
        db::Connection conn(GetConnString());
        // Two tallies add to `achievement` and one fills `applied`; each table is complete before
        // its document is written.
        TallyBasicTheoryProjects(conn, achievement);
        TallyAppliedTechUse(conn, applied);
        TallyAppliedTechProjects(conn, achievement);

        // Makes the output from the template, lets `write` fill it and saves it; a failure is
        // thrown as DocError and caught below.
        const auto fill = [](const QString &templ, const QString &out, const StatTable &t,
                             void (*write)(doc::Document &, const StatTable &)) {
            doc::Document d = doc::Document::fromTemplate(paths::resolve(templ), out);
            write(d, t);
            d.save();
        };
        fill(QStringLiteral("templete\\tempqolva\\cgdjb_kjb3.dotx"), achievementDoc, achievement,
             &writeAchievementTables);
        fill(QStringLiteral("templete\\tempqolva\\yyjscgtjb_kjb4.dotx"), appliedDoc, applied, &writeAppliedTables);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }

    // Both documents are shown and the command returns: the main window
    // stays usable while the user reads, prints or keeps them, and is where
    // the user is back once both are closed.
    QWidget *window = status ? status->window() : nullptr;
    QString why;
    // If the first document fails to open, the second is not tried and `why` keeps the first
    // reason.
    if (!doc::wordProcessor().openForEditing(achievementDoc, &why, window) ||
        !doc::wordProcessor().openForEditing(appliedDoc, &why, window))
        ui::error(why.isEmpty() ? doc::wordProcessorMissingText() : why);
}

void blankNationalTablesCommand(QLabel *status, QWidget *window, std::function<void()> done)
{
    // `over` holds `done`; on an early return it is dropped here, and on success it passes to the
    // preview so `done` runs when the preview ends.
    doc::WhenOver over(std::move(done));
    const StatusText shown(status, QStringLiteral("正在生成上报国家统计表........."));

    const QString out = paths::resolve(QStringLiteral("templete\\tempqolva\\1.docx"));
    if (!reportDocumentIsFree(out))
        return;
    try {
        doc::Document d = doc::Document::fromTemplate(
            paths::resolve(QStringLiteral("templete\\tempqolva\\DJ_QGKJCGQKB1.dotx")), out);
        const QString year = QString::number(thisYear());
        // The year goes into row 7, column 2 of both tables of the form.
        d.table(1).cell(7, 2).setText(year);
        d.table(2).cell(7, 2).setText(year);
        d.save();
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }
    QString why;
    if (!doc::wordProcessor().preview(out, window, &why, over.release()))
        ui::error(why.isEmpty() ? doc::wordProcessorMissingText() : why);
}

} // namespace qolva::reports

#include "project_form/summary.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/systemtext.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace qolva::project_form {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

const char *const kSummaryHeading = "二、项目简介";

// Whether this window's summary session runs: the working copy was made or
// reopened by the summary button and has not been stored or discarded since.
bool g_session = false;
// The window whose summary button started the session: the working copy
// holds the summary of the project open in that window, and of no other.
QPointer<const QWidget> g_sessionWindow;

void startSession(const QWidget *window)
{
    g_session = true;
    g_sessionWindow = window;
}

// The working copy is the summary of the project printed: printed from the
// window of the session, or printed by its key while that window holds the
// project stored under that key.
bool workingCopyBelongsTo(const QString &name, const QString &unit, const QWidget *printing)
{
    if (!g_session || !g_sessionWindow)
        return false;
    if (printing)
        return printing == g_sessionWindow;
    const auto *w = qobject_cast<const ProjectWindow *>(g_sessionWindow.data());
    return w && !w->unloaded() && w->hasStoredKey() && trimBlanks(w->storedName()) == trimBlanks(name)
           && trimBlanks(w->storedUnit()) == trimBlanks(unit);
}

QString nonNull(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// The history database is the current one (the view of an earlier year).
bool historyIsCurrent()
{
    const QString current = QFileInfo(GetConnString()).canonicalFilePath();
    return !current.isEmpty() && current == QFileInfo(historyDbPath()).canonicalFilePath();
}

// The condition that finds a project's summary row, and its values.
QString keyCondition(bool byYear)
{
    return byYear ? QStringLiteral("MC_XMZ=? AND MC_DW=? AND DJ_RQ=?") : QStringLiteral("MC_XMZ=? AND MC_DW=?");
}
QVariantList keyValues(const QString &name, const QString &unit, bool byYear)
{
    QVariantList v{nonNull(trimBlanks(name)), nonNull(trimBlanks(unit))};
    if (byYear)
        v << nonNull(trimBlanks(gEditYear));
    return v;
}

bool summaryIsOpen() { return doc::wordProcessor().isOpen(summaryWorkingCopyPath()); }
// How refusals name the working copy.
const QString kSummaryDocument = QStringLiteral("项目简介文档");
// Whose the working copy is when another person holds it open (a shared
// program folder); empty when nobody else does.
QString summaryHeldByOther() { return doc::heldByOtherText(summaryWorkingCopyPath(), kSummaryDocument); }

// Makes the working copy afresh from the blank summary. False, reported,
// when it cannot be made.
bool makeBlankWorkingCopy()
{
    const QString copy = summaryWorkingCopyPath();
    try {
        QDir().mkpath(QFileInfo(copy).absolutePath());
        doc::Document::createFromTemplate(summaryTemplatePath(), copy);
        return true;
    } catch (const doc::DocError &e) {
        ui::error(S("无法建立项目简介的工作副本：%1").arg(e.message()));
        return false;
    }
}

// A stored summary typed as a template (a blank summary stored as the
// template's bytes) would open in the word processor as a new, unnamed
// document whose edits never reach the working copy: it is typed as a
// document. Content that does not read as a document is left as it is.
void typeAsDocument(const QString &path)
{
    try {
        doc::Document d = doc::Document::open(path);
        if (d.isTemplate()) {
            d.convertToDocument();
            d.save();
        }
    } catch (const doc::DocError &) {
    }
}

// A working copy that another person holds open stays as it is.
void removeWorkingCopy()
{
    const QString copy = summaryWorkingCopyPath();
    if (!summaryHeldByOther().isEmpty())
        return;
    if (QFile::exists(copy) && !QFile::remove(copy))
        ui::error(S("无法删除项目简介的工作副本“%1”。").arg(QDir::toNativeSeparators(copy)));
}

// Once the word processor has closed it, the user is back in the window.
void openWorkingCopy(QWidget *window)
{
    QString why;
    if (!doc::wordProcessor().openForEditing(summaryWorkingCopyPath(), &why, window))
        ui::error(why.isEmpty() ? doc::wordProcessorMissingText() : why);
}

// The summary button while the working copy is open: when it belongs to this
// session nothing happens; a document left open after its session ended is
// not taken over, and the summary does not count as edited. One that another
// person holds is told as theirs.
bool refuseWhileOpen()
{
    if (!summaryIsOpen())
        return false;
    const QString other = summaryHeldByOther();
    if (!other.isEmpty())
        ui::info(other);
    else if (!g_session)
        ui::info(S("上一个项目简介文档仍在文字处理程序中打开，请先将其关闭，再编辑项目简介。"));
    if (!g_session)
        gSummaryEdited = false;
    return true;
}

// The lock last told at a window's close as keeping the working copy: the
// message and the lock's time.
QString g_toldKept;

// Ends the session: the working copy is deleted and the summary no longer
// counts as edited. A document still shown by the word processor is not
// stored any more; the user is told so. A working copy that another person
// holds open is kept as it is, and they are named once for that lock (the
// close of one window, or 退出 closing them all, tells it once).
void endSession(bool stillOpen)
{
    const QString copy = summaryWorkingCopyPath();
    const QString other = summaryHeldByOther();
    const QString told = other.isEmpty()
                             ? QString()
                             : other + QFileInfo(doc::lockFilePath(copy)).lastModified().toString(Qt::ISODateWithMs);
    if (stillOpen && g_session) {
        ui::info(other.isEmpty()
                     ? S("项目简介文档仍在文字处理程序中打开，此后对它的修改不会保存到项目中，请关闭该文档。")
                     : other);
        g_toldKept = told;
    } else if (!other.isEmpty() && QFile::exists(copy) && told != g_toldKept) {
        ui::info(other);
        g_toldKept = told;
    }
    removeWorkingCopy();
    g_session = false;
    g_sessionWindow = nullptr;
    gSummaryEdited = false;
}

// Asks the user to save and close the summary in the word processor; true
// when it is still open afterwards. The user is not asked to close what
// another person holds (the end of the session tells whose it is).
bool askToSaveAndClose()
{
    if (!summaryHeldByOther().isEmpty())
        return true;
    ui::info(S("项目简介正在文字处理程序中编辑：请先在文字处理程序中保存并关闭项目简介文档，然后点击“确定”。"));
    return summaryIsOpen();
}

// Stores the working copy as it is on disk; a missing copy stores nothing.
// False, reported, when it could not be stored.
bool storeWorkingCopy(const QString &name, const QString &unit)
{
    const QString copy = summaryWorkingCopyPath();
    if (!QFile::exists(copy))
        return true;
    try {
        StoreSummaryFile(name, unit, copy);
        return true;
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return false;
    }
}

} // namespace

QString summaryTemplatePath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\sample.dotx")); }
QString summaryWorkingCopyPath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\sample.docx")); }
QString summaryPrintCopyPath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\sample_prn.docx")); }
QString summaryExportCopyPath(int k)
{
    return paths::resolve(QStringLiteral("templete\\tempqolva\\sample_prn%1.docx").arg(k));
}

void removeInterruptedCopies()
{
    // A copy's name is the one it was found under, in any letter case.
    static const QRegularExpression written(
        QStringLiteral("^\\.(?i:sample(_prn(0|[1-9][0-9]*)?)?\\.docx)\\.tmp$"));
    const QDir folder(QFileInfo(summaryWorkingCopyPath()).absolutePath());
    if (!folder.exists())
        return;
    for (const QString &f : folder.entryList({QStringLiteral(".*.tmp")}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (written.match(f).hasMatch())
            db::removeLeftover(folder.filePath(f));
    }
}

QByteArray readSummaryDocument(const QString &path)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw db::DbError(S("无法读取项目简介文档“%1”：%2。项目原有的项目简介保持不变。").arg(shown, paths::fileErrorText(f)));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw db::DbError(S("无法读取项目简介文档“%1”：%2。项目原有的项目简介保持不变。").arg(shown, paths::fileErrorText(f)));
    if (bytes.isEmpty())
        throw db::DbError(S("项目简介文档“%1”是空文件，未保存。项目原有的项目简介保持不变。").arg(shown));
    return bytes;
}

QByteArray blankSummaryDocument() { return blankSummaryDocument(summaryTemplatePath()); }

QByteArray blankSummaryDocument(const QString &templatePath)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        throw doc::DocError(S("无法建立临时文件夹：%1").arg(paths::tempDirErrorText(dir)));
    const QString path = dir.filePath(QStringLiteral("sample.docx"));
    doc::Document::createFromTemplate(templatePath, path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw doc::DocError(S("无法读取文件“%1”：%2").arg(QDir::toNativeSeparators(path), paths::fileErrorText(f)));
    return f.readAll();
}

bool StoreSummaryFile(const QString &name, const QString &unit, const QString &path)
{
    const QByteArray document = readSummaryDocument(path);
    const bool byYear = historyIsCurrent();
    db::Connection c(GetConnString());
    db::Transaction t(c, {QStringLiteral("main")});
    c.exec(QStringLiteral("DELETE FROM XMJJ WHERE ") + keyCondition(byYear), keyValues(name, unit, byYear));
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ,MC_DW,DJ_RQ,JS_SM) VALUES (?,?,?,?)"),
           {nonNull(trimBlanks(name)), nonNull(trimBlanks(unit)), nonNull(trimBlanks(gEditYear)), document});
    t.commit();
    return true;
}

bool LoadSummaryFile(const QString &name, const QString &unit, const QString &path)
{
    const bool byYear = historyIsCurrent();
    QByteArray document;
    {
        db::Connection c(GetConnString(), db::OpenFlags::ReadOnly);
        document = c.scalar(QStringLiteral("SELECT JS_SM FROM XMJJ WHERE ") + keyCondition(byYear) +
                                QStringLiteral(" ORDER BY rowid LIMIT 1"),
                            keyValues(name, unit, byYear))
                       .toByteArray();
    }
    if (document.isEmpty())
        return false;
    db::replaceFile(path, [&](const QString &tmp) {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(document) != document.size() || !f.flush())
            throw db::DbError(S("无法写入项目简介文档“%1”：%2").arg(QDir::toNativeSeparators(path), paths::fileErrorText(f)));
        f.close();
        typeAsDocument(tmp);
    });
    return true;
}

bool hasStoredSummary(const QString &name, const QString &unit)
{
    const bool byYear = historyIsCurrent();
    db::Connection c(GetConnString(), db::OpenFlags::ReadOnly);
    return c.scalar(QStringLiteral("SELECT count(*) FROM XMJJ WHERE ") + keyCondition(byYear),
                    keyValues(name, unit, byYear))
               .toInt() > 0;
}

// ---------------------------------------------------------------------------
// Editing in the word processor

void EditNewSummary(QWidget *window)
{
    if (refuseWhileOpen())
        return;
    // Within a running session the working copy holds the user's saved edits.
    if ((!g_session || !QFile::exists(summaryWorkingCopyPath())) && !makeBlankWorkingCopy())
        return;
    startSession(window);
    openWorkingCopy(window);
}

void EditStoredSummary(QWidget *window, const QString &name, const QString &unit)
{
    gDocPath = summaryWorkingCopyPath();
    if (refuseWhileOpen())
        return;
    if (!g_session || !QFile::exists(gDocPath)) {
        try {
            QDir().mkpath(QFileInfo(gDocPath).absolutePath());
            if (LoadSummaryFile(name, unit, gDocPath))
                typeAsDocument(gDocPath);
            else if (!makeBlankWorkingCopy())
                return;
        } catch (const db::DbError &e) {
            // Never offer a blank copy in place of a summary that could not be
            // read: a later save would store it over the real one.
            ui::error(e.message());
            removeWorkingCopy();
            return;
        }
    }
    startSession(window);
    openWorkingCopy(window);
}

void SaveSummary(const QString &name, const QString &unit)
{
    const bool stillOpen = summaryIsOpen() && askToSaveAndClose();
    // A summary that cannot be stored stays in its session (the exception
    // leaves before the session ends), so the next save or the window's
    // close tries again; the caller reports the failure.
    const QString copy = summaryWorkingCopyPath();
    if (QFile::exists(copy))
        StoreSummaryFile(name, unit, copy);
    endSession(stillOpen);
}

bool CloseSummaryOnUnload(const QString &name, const QString &unit)
{
    // The view of an earlier year stores nothing.
    if (historyIsCurrent()) {
        endSession(summaryIsOpen());
        return true;
    }
    if (!summaryIsOpen()) {
        if (!storeWorkingCopy(name, unit))
            return false;
        endSession(false);
        return true;
    }
    bool stillOpen = true;
    if (ui::msgBox(S("项目简介为编辑状态，是否保存？"), ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo,
                   ui::Answer::Yes) == ui::Answer::Yes) {
        stillOpen = askToSaveAndClose();
        if (!storeWorkingCopy(name, unit))
            return false;
    }
    endSession(stillOpen);
    return true;
}

void DiscardSummaryOnUnload() { endSession(summaryIsOpen()); }

// ---------------------------------------------------------------------------
// Printing

bool PrepareSummaryForPrint(const QString &name, const QString &unit, const QWidget *printing)
{
    const QString print = summaryPrintCopyPath();
    // The print copy that another person holds open is neither removed nor
    // written.
    if (const QString other = doc::heldByOtherText(print); !other.isEmpty()) {
        gSummaryBusy = false;
        ui::info(other);
        return false;
    }
    if (QFile::exists(print) && !QFile::remove(print))
        ui::error(S("无法删除项目简介的打印副本“%1”。").arg(QDir::toNativeSeparators(print)));
    if (summaryIsOpen()) {
        gSummaryBusy = true;
        ui::info(doc::heldOpenText(summaryWorkingCopyPath(), S("当前项目简介的正在编辑状态，请先保存并关闭项目简介的WORD文档！"),
                                   kSummaryDocument));
        return false;
    }
    gSummaryBusy = false;
    const QString copy = summaryWorkingCopyPath();
    try {
        QDir().mkpath(QFileInfo(print).absolutePath());
        if (QFile::exists(copy) && workingCopyBelongsTo(name, unit, printing)) {
            // The summary being edited is printed, not the stored one.
            db::copyFileOver(copy, print);
        } else {
            doc::Document::createFromTemplate(summaryTemplatePath(), print);
            gPrintDocPath = print;
            LoadSummaryFile(name, unit, print);
        }
    } catch (const db::DbError &e) {
        ui::error(e.message());
    } catch (const doc::DocError &e) {
        ui::error(S("无法准备打印的项目简介：%1").arg(e.message()));
    }
    return true;
}

void InsertSummaryIntoForm(doc::Document &form)
{
    const doc::Document summary = doc::Document::open(summaryPrintCopyPath());
    form.insertBody(summary, form.table(2).cell(2, 1), doc::CellInsert::Replace);
    form.deleteFirstWithNext(S(kSummaryHeading));
}

} // namespace qolva::project_form

/*
 * Fills the project registration form from the database or from the open edit window and shows it
 * in the word processor's preview. Both paths turn data into a list of row/column/text cells in
 * the order of kFormCells, plus a line of ticked field captions and one of ticked reasons, then
 * `writeFilledForm` fills a fresh copy of the template and saves it in one step. The output is a
 * file the user chose through frmDirSelect, a scratch folder that lives until the preview ends, or
 * the fixed edit-window path. A `doc::WhenOver` object passed to the preview runs the closing
 * step, re-enabling windows and calling `done`, once the preview is over or when the job stops
 * early.
 */
#include "reports/registrationform.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/systemtext.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"
#include "platform/ui/twips.h"
#include "project_form/projectwindow.h"
#include "project_form/record.h"
#include "project_form/services.h"
#include "project_form/summary.h"
#include "project_form/vocabularies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <optional>
#include <utility>
#include <vector>

namespace qolva::reports {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }

// Set only through `testing::setDirSelectScript`; when set, IniForm runs this script instead of
// the real modal loop.
std::function<void(frmDirSelect &)> g_dirSelectScript;

struct CellText {
    int row;
    int column;
    QString text;
};

// Table 1 of the form, in the order the cells are written.
struct FormCell {
    int row;
    int column;
    const char *source;   // JCSJB column
    bool amount;
};
// There are 26 entries, matched by position with the 26 names in kEditControls; a cell added here
// needs a control at the same place there. Rows 15 to 17 hold amounts, which are blanked when
// zero.
const FormCell kFormCells[] = {
    {1, 2, "XH_CGDJH", false}, {1, 4, "DJ_RQXX", false}, {1, 6, "BZHU2", false},  {2, 2, "MC_XMZ", false},
    {3, 2, "MC_DW", false},    {3, 4, "XZ_DW", false},   {4, 2, "DZ_DW", false},  {4, 4, "LXR_DW", false},
    {5, 4, "DH_DW", false},    {5, 2, "ZG_BM", false},   {6, 2, "DWS", false},    {7, 2, "RYS", false},
    {8, 2, "CG_MJ", false},    {8, 4, "XM_BMNX", false}, {9, 2, "RW_LY", false},  {10, 2, "CG_LX", false},
    {11, 2, "CG_SP", false},   {11, 4, "JS_PJ", false},  {12, 2, "YY_FW", false}, {13, 2, "YY_QK", false},
    {15, 3, "XM_ZTZ", true},   {16, 5, "XM_ZLS", true},  {16, 7, "XM_CK", true},  {16, 3, "XM_NZZ", true},
    {17, 3, "XM_NJY", true},   {18, 2, "ZR_FW", false},
};

const char *const kReasonLabels[] = {"资金问题", "技术问题", "市场问题", "政策因素", "其他原因"};
const QString kLabelGap = QStringLiteral("    ");

// The edit window's controls in the order of the form's cells.
const char *const kEditControls[] = {"Text1", "DTPicker1", "Combo10", "Text3",  "Text4",  "Combo1", "Text5",
                                     "Text6", "Text7",     "Combo11", "Text9",  "Text10", "Combo2", "Text11",
                                     "Combo3", "Combo4",   "Combo5",  "Combo6", "Combo9", "Combo7", "Text12",
                                     "Text15", "Text16",   "Text13",  "Text14", "Combo8"};

// A stored amount that reads as zero prints blank: "0.00" gives an empty text, "12.5" stays
// "12.5", and text that is not a number is kept as it is.
QString amountText(const QString &stored)
{
    bool ok = false;
    const double v = stored.toDouble(&ok);
    return ok && v == 0 ? QString() : stored;
}

// A null or zero value counts as not ticked.
bool ticked(const QVariant &v) { return !v.isNull() && v.toInt() != 0; }

// Fills table 1, inserts the summary, then writes the marks and reasons.
void fillForm(doc::Document &form, const std::vector<CellText> &cells, const QString &marks, const QString &reasons)
{
    doc::Table &t = form.table(1);
    for (const CellText &c : cells)
        t.cell(c.row, c.column).setText(c.text);
    // The summary goes in after the data cells and before the marks and reasons; table 1 is looked
    // up again for those last two cells.
    project_form::InsertSummaryIntoForm(form);
    form.table(1).cell(14, 2).setText(marks);
    form.table(1).cell(13, 4).setText(reasons);
}

// Fills the form in memory and writes it to out in one step: an existing
// file there stays as it was until the new form replaces it.
void writeFilledForm(const QString &out, const std::vector<CellText> &cells, const QString &marks,
                     const QString &reasons)
{
    doc::Document form = doc::Document::open(registrationTemplatePath());
    // The template file itself is never written: it is opened, turned into a document, and only
    // the `saveAs` target changes.
    form.convertToDocument();
    fillForm(form, cells, marks, reasons);
    form.saveAs(out);
}

// The refusal of a document the word processor holds open; true when the
// path is free to be written.
bool notOpenElsewhere(const QString &path)
{
    if (!doc::wordProcessor().isOpen(path))
        return true;
    ui::info(doc::heldOpenText(path, S("文件“%1”处于打开中，请先关闭该文件再打印！").arg(QDir::toNativeSeparators(path))));
    return false;
}

// Shows the form; the job is over when its preview has ended. `keep` (the
// form's scratch folder) lives until then.
void showPreview(const QString &path, QWidget *window, doc::WhenOver &over, std::shared_ptr<void> keep = {})
{
    QString error;
    // `keep` travels with the closing step, so the scratch folder is removed only once the preview
    // has ended.
    if (!doc::wordProcessor().preview(path, window, &error, over.release(std::move(keep))))
        ui::warn(error.isEmpty() ? doc::wordProcessorMissingText() : error);
}

struct StoredProject {
    std::vector<CellText> cells;
    QString marks, reasons, regNo, name, date;
};

std::optional<StoredProject> readStoredProject(const QString &name, const QString &unit)
{
    db::Connection conn(GetConnString(), db::OpenFlags::ReadOnly);
    // Only the first row that matches both the project name and the unit is used.
    QSqlQuery q = conn.exec(QStringLiteral("SELECT * FROM JCSJB WHERE MC_XMZ = ? AND MC_DW = ?"), {name, unit});
    if (!q.next())
        return std::nullopt;
    StoredProject p;
    const auto text = [&q](const char *col) { return q.value(QString::fromLatin1(col)).toString(); };
    p.regNo = text("XH_CGDJH");
    p.name = text("MC_XMZ");
    p.date = text("DJ_RQXX");
    for (const FormCell &c : kFormCells) {
        QString v = text(c.source);
        // The registration date, cell (1,4), prints as year and month, and row 7 prints as a name
        // list.
        if (c.amount)
            v = amountText(v);
        else if (c.row == 1 && c.column == 4)
            v = registrationMonthText(v);
        else if (c.row == 7)
            v = FormatNameList(v);
        p.cells.push_back({c.row, c.column, v});
    }
    // Each ticked technical field prints with the caption of its box.
    const QStringList fields = project_form::vocab::techFieldCaptions();
    // Box i reads column CHECK1_i, so the captions must be in column order; each mark is followed
    // by a four-blank gap, so the text ends with one.
    for (int i = 0; i < int(fields.size()); ++i)
        if (ticked(q.value(QStringLiteral("CHECK1_%1").arg(i))))
            p.marks += fields.at(i) + kLabelGap;
    // The five reasons match columns CHECK2_0 to CHECK2_4 in the order of kReasonLabels.
    for (int i = 0; i < 5; ++i)
        if (ticked(q.value(QStringLiteral("CHECK2_%1").arg(i))))
            p.reasons += S(kReasonLabels[i]) + kLabelGap;
    return p;
}

// Asks for the output file; empty when the user cancelled.
QString chooseOutputFile(const QString &regNo, QWidget *parent)
{
    // The proposal is the program's temp folder with the registration number in the file name.
    const QString proposed = paths::resolve(QStringLiteral("temp\\") + S("项目登记表") + regNo + QStringLiteral(".docx"));
    const ui::OwnedDialog<frmDirSelect> dialog(new frmDirSelect(parent));
    if (!dialog->IniForm(QDir::toNativeSeparators(proposed)))
        return QString();
    // `flag` is set only by the confirm button, so closing the dialog any other way gives an empty
    // path.
    return dialog->flag ? dialog->wdFilePath : QString();
}

} // namespace

QString registrationTemplatePath() { return paths::resolve(QStringLiteral("templete\\tempqolva\\djbmb.dotx")); }

QString editWindowFormPath() { return paths::resolve(QStringLiteral("TEMP\\djbmb999.docx")); }

QString FormatNameList(const QString &names)
{
    QString result;
    if (names.isEmpty())
        return result;
    // Each piece is cut before trimming, so the 30 count includes blanks. Example: "张三、李四四" gives
    // "张  三、李四四"; "A、、B" keeps the empty middle piece as "A、、B".
    for (QString piece : names.split(QStringLiteral("、"))) {
        piece = piece.left(30);
        piece = trimBlanks(piece);
        if (piece.size() == 2)
            piece = piece.left(1) + QStringLiteral("  ") + piece.mid(1);
        if (result.isEmpty())
            result = piece;
        else
            result += QStringLiteral("、") + piece;
    }
    return result;
}

QString registrationMonthText(const QString &s)
{
    // Character 6 decides the month width: in "2020.10.05" it is '0', code 48 above '/', so the
    // month is "10"; in "2020.9.5" it is '.', so only "9" is taken. A text shorter than 7 takes
    // one character, and "2020" gives "2020年月".
    const QString month = s.size() >= 7 && s.at(6).unicode() > 47 ? s.mid(5, 2) : s.mid(5, 1);
    return s.left(4) + S("年") + month + S("月");
}

void PrintRegistrationForm(int mode, QWidget *opener, std::function<void()> done)
{
    // The window may go while the form is shown.
    const QPointer<QWidget> window(opener);
    // The window stays disabled until the closing step in `over` runs, whether the job ends early
    // or after the preview.
    if (window)
        window->setEnabled(false);
    doc::WhenOver over([window, done = std::move(done)] {
        if (window)
            window->setEnabled(true);
        if (done)
            done();
    });

    std::optional<StoredProject> p;
    try {
        p = readStoredProject(gSelName, gSelUnit);
    } catch (const db::DbError &e) {
        ui::error(e.message());
        return;
    }
    if (!p) {
        ui::info(project_form::kProjectMissingText);
        return;
    }
    // A project with no registration date is refused, because the month cell is built from it.
    if (p->date.isEmpty()) {
        ui::info(S("项目“") + p->name + S("”数据不完整,日期字段没有输入，不允打印！"));
        return;
    }

    QString out;
    // Made in both modes but checked only in preview mode; in mode 1 the unused empty folder still
    // goes with the job.
    const auto scratch = std::make_shared<QTemporaryDir>();
    if (mode == 1) {
        out = chooseOutputFile(p->regNo, window);
        if (out.isEmpty()) {
            return;
        }
        // The chosen file may be open in the word processor from an earlier print; it is refused
        // rather than overwritten.
        if (!notOpenElsewhere(out)) {
            return;
        }
    } else {
        // Preview only: the form is filled in a scratch copy that goes with the job.
        if (!scratch->isValid()) {
            ui::error(S("无法建立临时文件夹：%1").arg(paths::tempDirErrorText(*scratch)));
            return;
        }
        out = scratch->filePath(S("项目登记表.docx"));
    }

    // Prepared only after the output is settled, so a cancelled file choice leaves the summary
    // untouched.
    if (!project_form::PrepareSummaryForPrint(gSelName, gSelUnit)) {
        return;
    }

    try {
        writeFilledForm(out, p->cells, p->marks, p->reasons);
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }

    // In mode 1 the chosen file is previewed as well as kept.
    showPreview(out, window, over, scratch);
}

void PrintBlankForm(QWidget *opener, std::function<void()> done)
{
    const QPointer<QWidget> window(opener);
    doc::WhenOver over(std::move(done));
    const auto scratch = std::make_shared<QTemporaryDir>();
    if (!scratch->isValid()) {
        ui::error(S("无法建立临时文件夹：%1").arg(paths::tempDirErrorText(*scratch)));
        return;
    }
    const QString out = scratch->filePath(S("空白登记表.docx"));
    try {
        // Nothing is filled; the template becomes a document in the scratch folder, which lives
        // until the preview ends.
        doc::Document::createFromTemplate(registrationTemplatePath(), out);
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }
    showPreview(out, window, over, scratch);
}

// ---- frmDirSelect ----

frmDirSelect::frmDirSelect(QWidget *parent) : QDialog(parent)
{
    // Each control gets an object name, so it can be found by name with findChild.
    setObjectName(QStringLiteral("frmDirSelect"));
    ui::openCentred(this, parent);
    setWindowTitle(S("选择文档路径"));
    setModal(true);
    Label1 = new QLabel(S("Word文档生成位置："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    filePathTxt = new QLineEdit(this);
    filePathTxt->setObjectName(QStringLiteral("filePathTxt"));
    cmdBrowse = new QPushButton(QStringLiteral("..."), this);
    cmdBrowse->setObjectName(QStringLiteral("cmdBrowse"));
    cmdBrowse->setToolTip(S("点击可以选择Word文档的位置"));
    Command1 = new QPushButton(S("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(S("取消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));

    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(filePathTxt, 1);
    pathRow->addWidget(cmdBrowse);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(pathRow);
    layout->addLayout(buttons);

    connect(cmdBrowse, &QPushButton::clicked, this, &frmDirSelect::cmdBrowse_Click);
    connect(Command1, &QPushButton::clicked, this, &frmDirSelect::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &frmDirSelect::Command2_Click);
}

bool frmDirSelect::IniForm(const QString &temp)
{
    wdFilePath = temp;
    filePathTxt->setText(temp);
    // The whole proposed path shows, up to most of the screen's width; the
    // box widens with the dialog.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // The width cap is four fifths of the screen, or 1000 without a screen. On a 1920-pixel screen
    // with a 40-pixel browse button, the box is at most 1536 − 40 = 1496 pixels, and narrower when
    // the path is shorter.
    const int most = screen ? screen->availableGeometry().width() * 4 / 5 : 1000;
    filePathTxt->setMinimumWidth(qMin(ui::textWidth(filePathTxt, {temp}), most - cmdBrowse->sizeHint().width()));
    adjustSize();
    // With a test script set, `hookedRun` runs that script in place of the user's interaction.
    if (!ui::runModal(this, ui::hookedRun(this, g_dirSelectScript)))
        return false;
    // Hidden, not closed, so the caller can still read `flag` and `wdFilePath` while it owns the
    // dialog.
    hide();
    return true;
}

namespace {
// Asks before an existing file is replaced; false when the user declined or
// the file is open in the word processor. The file itself stays until the
// finished form replaces it.
// A file the user has already agreed to replace is not asked about again.
bool replaceExisting(const QString &path, ui::Answer defaultAnswer, bool agreed = false)
{
    if (!QFileInfo::exists(path))
        return true;
    // The default button differs by caller: No when browsing, Yes when confirming with 确定.
    if (!agreed && ui::msgBox(S("文件『") + path + S("』已经存在，覆盖吗？"), ui::kInfoTitle, ui::Icon::Question,
                              ui::Buttons::YesNo, defaultAnswer) != ui::Answer::Yes)
        return false;
    // Even an agreed replacement is refused while the word processor holds the file open.
    if (doc::wordProcessor().isOpen(path)) {
        ui::info(doc::heldOpenText(path, S("文件“%1”处于打开中，请先关闭该文件！").arg(path)));
        return false;
    }
    return true;
}
} // namespace

void frmDirSelect::cmdBrowse_Click()
{
    // The dialog goes with its window, which may go while the file dialog or
    // a question is open: then nothing of it is touched.
    const QPointer<frmDirSelect> self(this);
    // The file dialog starts in the Temp folder with the current file name.
    const QString path = ui::saveFileName(S("Word文件的保存位置"),
                                          paths::resolve(QStringLiteral("Temp")) + QLatin1Char('/') +
                                              QFileInfo(wdFilePath).fileName(),
                                          QString(), this);
    // Modal dialogs can outlive this object, so `self` is checked before any member is touched.
    if (path.isEmpty() || !self)
        return;
    const QString shown = QDir::toNativeSeparators(path);
    if (isProgramOwnFile(path)) {
        ui::error(ownFileRefusalText(path));
        return;
    }
    if (!replaceExisting(shown, ui::Answer::No) || !self)
        return;
    // Remembered only for an existing file, so confirming that same path does not ask a second
    // time; editing the text to another path brings the question back.
    m_replaceAgreed = QFileInfo::exists(shown) ? shown : QString();
    filePathTxt->setText(shown);
    wdFilePath = shown;
}

void frmDirSelect::Command1_Click()
{
    const QString path = filePathTxt->text();
    // An empty text or an existing folder is not a file name.
    if (path.isEmpty() || QFileInfo(path).isDir()) {
        ui::error(S("设置的文件名非法：") + path);
        return;
    }
    if (isProgramOwnFile(path)) {
        ui::error(ownFileRefusalText(path));
        return;
    }
    const QPointer<frmDirSelect> self(this);
    // The question is skipped only when the path is exactly the one agreed to in the browse
    // dialog.
    if (!replaceExisting(path, ui::Answer::Yes, !m_replaceAgreed.isEmpty() && path == m_replaceAgreed) || !self)
        return;
    wdFilePath = path;
    flag = true;
    accept();
}

void frmDirSelect::Command2_Click() { reject(); }

namespace testing {
void setDirSelectScript(std::function<void(frmDirSelect &)> script) { g_dirSelectScript = std::move(script); }
} // namespace testing

} // namespace qolva::reports

// ---- the edit window's print ----

namespace qolva::project_form {

void previewEditWindow(ProjectWindow &w)
{
    using reports::kEditControls;
    // Both buttons stay disabled while the form is shown; the closing step enables them again, and
    // the window, if it still exists.
    w.Command2->setEnabled(false);
    w.Command3->setEnabled(false);
    // The window may be closed while its form is shown.
    const QPointer<ProjectWindow> window(&w);
    doc::WhenOver over([window] {
        if (!window)
            return;
        window->Command2->setEnabled(true);
        window->Command3->setEnabled(true);
        window->setEnabled(true);
    });
    // The date is stored in `gRegDate` before the form is built.
    gRegDate = w.DTPicker1->date();

    std::vector<reports::CellText> cells;
    int i = 0;
    // kEditControls is read by position, so the control and the cell at each index must belong
    // together.
    for (const reports::FormCell &c : reports::kFormCells) {
        const QString control = QString::fromLatin1(kEditControls[i++]);
        QString v;
        QWidget *widget = w.findChild<QWidget *>(control);
        if (auto *e = qobject_cast<QLineEdit *>(widget))
            v = e->text();
        else if (auto *b = qobject_cast<QComboBox *>(widget))
            v = b->currentText();
        // The date is formatted zero-padded, so 5 September 2020 gives "2020.09.05" and prints as
        // "2020年09月".
        if (control == QLatin1String("DTPicker1"))
            v = reports::registrationMonthText(w.DTPicker1->date().toString(QStringLiteral("yyyy.MM.dd")));
        else if (control == QLatin1String("Text1") || control == QLatin1String("Text3") || control == QLatin1String("Text4"))
            v = trimBlanks(v);
        else if (control == QLatin1String("Text10"))
            v = reports::FormatNameList(trimBlanks(v));
        cells.push_back({c.row, c.column, v});
    }
    QString marks, reasons;
    // Null entries in the check box lists are skipped; captions come from the boxes as shown.
    for (QCheckBox *b : w.Check1)
        if (b && b->checkState() == Qt::Checked)
            marks += b->text() + reports::kLabelGap;
    for (QCheckBox *b : w.Check2)
        if (b && b->checkState() == Qt::Checked)
            reasons += b->text() + reports::kLabelGap;

    // Text3 and Text4 hold the project name and unit, the cells at (2,2) and (3,2).
    if (!PrepareSummaryForPrint(w.Text3->text(), w.Text4->text(), &w)) {
        return;
    }
    // Every edit-window preview writes the same file, so a copy still open in the word processor
    // blocks the next preview.
    const QString out = reports::editWindowFormPath();
    if (!reports::notOpenElsewhere(out)) {
        return;
    }
    try {
        // The folder is created if missing; `mkpath` succeeds when it already exists.
        QDir().mkpath(QFileInfo(out).absolutePath());
        reports::writeFilledForm(out, cells, marks, reasons);
    } catch (const doc::DocError &e) {
        ui::error(e.message());
        return;
    }
    reports::showPreview(out, &w, over);
}

} // namespace qolva::project_form

#include "platform/ui/dialogs.h"

#include "platform/ui/dialogtexts.h"
#include "platform/ui/modal.h"
#include "platform/ui/placement.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <QQueue>

namespace qolva::ui {

namespace {
bool g_scripted = false;
QQueue<QString> g_files;
QQueue<QPair<QString, bool>> g_inputs;
QList<testing::DialogCall> g_calls;
std::function<void(const testing::DialogCall &)> g_whileInputShown;

// The window a dialog runs over; once the dialog has closed, a box that
// follows without a parent of its own opens over the same window.
class DialogOwner {
public:
    explicit DialogOwner(QWidget *parent) : m_owner(boxOwner(parent)) {}
    ~DialogOwner() { boxClosed(m_owner.data()); }
    DialogOwner(const DialogOwner &) = delete;
    DialogOwner &operator=(const DialogOwner &) = delete;
    QWidget *get() const { return m_owner.data(); }

private:
    QPointer<QWidget> m_owner;
};

QString scriptedFile(const QString &kind, const QString &title, const QString &filter, const QString &dir,
                     const QString &selectedFilter, QWidget *owner)
{
    g_calls.append({kind, title, filter, dir, selectedFilter, owner});
    return g_files.isEmpty() ? QString() : g_files.dequeue();
}

// Qt's own dialog, never the desktop's: it speaks Chinese whatever the
// system's language (dialogtexts.h). dir may name a proposed file. The
// dialog lives on the heap over owner: a window deleted while it is open
// takes it along, and that counts as a cancel.
QString runFileDialog(QWidget *owner, const QString &title, const QString &dir, const QString &filter,
                      const QString &selectedFilter, QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                      QFileDialog::Options options)
{
    const OwnedDialog<QFileDialog> dialog(new QFileDialog(owner, title, dir, filter));
    dialog->setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(mode);
    dialog->setAcceptMode(accept);
    showInChinese(*dialog.get());
    if (!selectedFilter.isEmpty())
        dialog->selectNameFilter(selectedFilter);
    if (dialog.run() != QDialog::Accepted)
        return QString();
    return dialog->selectedFiles().value(0);
}
} // namespace

QString openFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent,
                     const QString &selectedFilter)
{
    const DialogOwner owner(parent);
    if (g_scripted)
        return scriptedFile(QStringLiteral("open"), title, filter, dir, selectedFilter, owner.get());
    return runFileDialog(owner.get(), title, dir, filter, selectedFilter, QFileDialog::ExistingFile,
                         QFileDialog::AcceptOpen, {});
}

QString saveFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent,
                     const QString &selectedFilter)
{
    const DialogOwner owner(parent);
    if (g_scripted)
        return scriptedFile(QStringLiteral("save"), title, filter, dir, selectedFilter, owner.get());
    // The program asks its own question before it replaces a file.
    return runFileDialog(owner.get(), title, dir, filter, selectedFilter, QFileDialog::AnyFile,
                         QFileDialog::AcceptSave, QFileDialog::DontConfirmOverwrite);
}

QString existingFolder(const QString &title, const QString &dir, QWidget *parent)
{
    const DialogOwner owner(parent);
    if (g_scripted)
        return scriptedFile(QStringLiteral("folder"), title, QString(), QString(), QString(), owner.get());
    return runFileDialog(owner.get(), title, dir, QString(), QString(), QFileDialog::Directory,
                         QFileDialog::AcceptOpen, QFileDialog::ShowDirsOnly);
}

QString inputText(const QString &prompt, const QString &title, const QString &initial, bool *ok, bool password,
                  QWidget *parent)
{
    const DialogOwner owner(parent);
    // The box belongs to its window. It lives on the heap, so that a window
    // deleted while the box is open takes it along: the box then counts as
    // cancelled.
    OwnedDialog<QInputDialog> dlg;
    bool accepted = false;
    QString text;
    if (g_scripted) {
        g_calls.append({QStringLiteral("input"), title, prompt, QString(), QString(), owner.get()});
        const auto a = g_inputs.isEmpty() ? qMakePair(QString(), false) : g_inputs.dequeue();
        // A copy: the code may replace the hook while it runs.
        const auto run = g_whileInputShown;
        bool stayed = true;
        if (run) {
            dlg.reset(new QInputDialog(owner.get()));
            const testing::DialogCall call = g_calls.last();
            stayed = dlg.run([&] { run(call); }).has_value();
        }
        accepted = a.second && stayed;
        text = a.first;
    } else {
        dlg.reset(new QInputDialog(owner.get()));
        openCentred(dlg.get(), owner.get());
        dlg->setWindowTitle(title);
        dlg->setLabelText(prompt);
        dlg->setTextValue(initial);
        dlg->setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
        dlg->setOkButtonText(QStringLiteral("确定"));
        dlg->setCancelButtonText(QStringLiteral("取消"));
        accepted = dlg.run() == QDialog::Accepted;
        if (accepted)
            text = dlg->textValue();
    }
    if (ok)
        *ok = accepted;
    return accepted ? text : QString();
}

namespace testing {
void setDialogsScripted(bool on)
{
    g_scripted = on;
    g_files.clear();
    g_inputs.clear();
    g_calls.clear();
    g_whileInputShown = nullptr;
}
void queueFileName(const QString &path) { g_files.enqueue(path); }
void queueInput(const QString &text, bool ok) { g_inputs.enqueue({text, ok}); }
const QList<DialogCall> &dialogCalls() { return g_calls; }
void setWhileInputShown(std::function<void(const DialogCall &)> run) { g_whileInputShown = std::move(run); }
} // namespace testing

} // namespace qolva::ui

#include "platform/ui/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QQueue>

namespace qolva::ui {

namespace {
bool g_scripted = false;
QQueue<QString> g_files;
QQueue<QPair<QString, bool>> g_inputs;
QList<testing::DialogCall> g_calls;

QWidget *owner(QWidget *parent) { return parent ? parent : QApplication::activeWindow(); }

QString scriptedFile(const QString &kind, const QString &title, const QString &filter)
{
    g_calls.append({kind, title, filter});
    return g_files.isEmpty() ? QString() : g_files.dequeue();
}
} // namespace

QString openFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent,
                     const QString &selectedFilter)
{
    if (g_scripted) {
        g_calls.append({QStringLiteral("open"), title, filter, dir, selectedFilter});
        return g_files.isEmpty() ? QString() : g_files.dequeue();
    }
    QString chosen = selectedFilter;
    return QFileDialog::getOpenFileName(owner(parent), title, dir, filter, &chosen);
}

QString saveFileName(const QString &title, const QString &dir, const QString &filter, QWidget *parent,
                     const QString &selectedFilter)
{
    if (g_scripted) {
        g_calls.append({QStringLiteral("save"), title, filter, dir, selectedFilter});
        return g_files.isEmpty() ? QString() : g_files.dequeue();
    }
    // The program asks its own question before it replaces a file.
    QString chosen = selectedFilter;
    return QFileDialog::getSaveFileName(owner(parent), title, dir, filter, &chosen,
                                        QFileDialog::DontConfirmOverwrite);
}

QString existingFolder(const QString &title, const QString &dir, QWidget *parent)
{
    if (g_scripted)
        return scriptedFile(QStringLiteral("folder"), title, QString());
    return QFileDialog::getExistingDirectory(owner(parent), title, dir);
}

QString inputText(const QString &prompt, const QString &title, const QString &initial, bool *ok, bool password,
                  QWidget *parent)
{
    if (g_scripted) {
        g_calls.append({QStringLiteral("input"), title, prompt});
        const auto a = g_inputs.isEmpty() ? qMakePair(QString(), false) : g_inputs.dequeue();
        if (ok)
            *ok = a.second;
        return a.second ? a.first : QString();
    }
    QInputDialog dlg(owner(parent));
    dlg.setWindowTitle(title);
    dlg.setLabelText(prompt);
    dlg.setTextValue(initial);
    dlg.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dlg.setOkButtonText(QStringLiteral("确定"));
    dlg.setCancelButtonText(QStringLiteral("取消"));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dlg.textValue() : QString();
}

namespace testing {
void setDialogsScripted(bool on)
{
    g_scripted = on;
    g_files.clear();
    g_inputs.clear();
    g_calls.clear();
}
void queueFileName(const QString &path) { g_files.enqueue(path); }
void queueInput(const QString &text, bool ok) { g_inputs.enqueue({text, ok}); }
const QList<DialogCall> &dialogCalls() { return g_calls; }
} // namespace testing

} // namespace qolva::ui

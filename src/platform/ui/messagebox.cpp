#include "platform/ui/messagebox.h"

#include "platform/ui/modal.h"
#include "platform/ui/placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QQueue>

#include <QScopeGuard>

#include <cstdio>

namespace qolva::ui {

namespace {
bool g_scripted = false;
QQueue<Answer> g_answers;
QList<testing::Message> g_messages;
std::function<void(const testing::Message &)> g_whileShown;

// While a message box runs, a window closed meanwhile (deleted on close) is
// deleted only after the outermost box has returned: the box, a child of its
// window, is never freed with it, and the code that showed the message goes
// on with a window that still exists.
class WindowDeletionHold : public QObject {
public:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Close && o->isWidgetType()) {
            auto *w = static_cast<QWidget *>(o);
            if (w->isWindow() && w->testAttribute(Qt::WA_DeleteOnClose)) {
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                m_held.append(w);
            }
        }
        return false;
    }
    // Windows whose closing went through are deleted once control returns to
    // the event loop; a window that refused to close deletes on close again.
    void release()
    {
        for (const QPointer<QWidget> &w : std::as_const(m_held)) {
            if (!w)
                continue;
            if (w->isVisible())
                w->setAttribute(Qt::WA_DeleteOnClose);
            else
                w->deleteLater();
        }
        m_held.clear();
    }

private:
    QList<QPointer<QWidget>> m_held;
};

int g_boxesShown = 0;

class MessageScope {
public:
    MessageScope()
    {
        if (g_boxesShown++ == 0 && qApp)
            qApp->installEventFilter(&hold());
    }
    ~MessageScope()
    {
        if (--g_boxesShown == 0 && qApp) {
            qApp->removeEventFilter(&hold());
            hold().release();
        }
    }
    MessageScope(const MessageScope &) = delete;
    MessageScope &operator=(const MessageScope &) = delete;

private:
    static WindowDeletionHold &hold()
    {
        static WindowDeletionHold h;
        return h;
    }
};

// The user is back in the window the box belonged to, on top: a window
// manager may give the activation to another window (the box's parent that
// a newer window covers, or none) once the box has gone. A window that
// another modal window blocks, or that is disabled, is left alone.
void backToOwner(QWidget *owner) { returnTo(owner); }

QMessageBox::StandardButton toStd(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}
} // namespace

Answer msgBox(const QString &text, const QString &title, Icon icon, Buttons buttons, Answer defaultAnswer,
              QWidget *parent)
{
    // Process-level tests run the program with QOLVA_ECHO_MESSAGES set: each
    // message is written to standard error and answered with its default.
    static const bool echo = qEnvironmentVariableIsSet("QOLVA_ECHO_MESSAGES");
    if (echo && !g_scripted) {
        std::fprintf(stderr, "MESSAGE %d %s|%s\n", int(icon), title.toUtf8().constData(), text.toUtf8().constData());
        std::fflush(stderr);
        return defaultAnswer;
    }
    const MessageScope scope;
    // The box belongs to its window (placed over it, modal to it). It lives on
    // the heap, so that a window deleted under it can take it along.
    OwnedDialog<QMessageBox> box;
    // Held weakly: the window may go while the box is open.
    const QPointer<QWidget> owner = boxOwner(parent);
    const auto makeBox = [&] { box.reset(new QMessageBox(owner.data())); };
    if (g_scripted) {
        const Answer a = g_answers.isEmpty() ? defaultAnswer : g_answers.dequeue();
        g_messages.append({text, title, icon, buttons, defaultAnswer, a, owner});
        const auto closed = qScopeGuard([&owner] {
            boxClosed(owner.data());
            backToOwner(owner.data());
        });
        if (g_whileShown) {
            makeBox();
            // A copy: the code may replace the hook while it runs.
            const auto run = g_whileShown;
            run(g_messages.last());
        }
        return a;
    }
    makeBox();
    openCentred(box.get(), owner.data());
    box->setWindowTitle(title);
    box->setText(text);
    switch (icon) {
    case Icon::None: box->setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box->setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box->setIcon(QMessageBox::Critical); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    }
    QList<Answer> answers;
    switch (buttons) {
    case Buttons::Ok: answers = {Answer::Ok}; break;
    case Buttons::OkCancel: answers = {Answer::Ok, Answer::Cancel}; break;
    case Buttons::YesNo: answers = {Answer::Yes, Answer::No}; break;
    case Buttons::YesNoCancel: answers = {Answer::Yes, Answer::No, Answer::Cancel}; break;
    }
    for (Answer a : answers) {
        QAbstractButton *b = box->addButton(toStd(a));
        switch (a) {
        case Answer::Ok: b->setText(QStringLiteral("确定")); break;
        case Answer::Cancel: b->setText(QStringLiteral("取消")); break;
        case Answer::Yes: b->setText(QStringLiteral("是")); break;
        case Answer::No: b->setText(QStringLiteral("否")); break;
        }
    }
    if (answers.contains(defaultAnswer))
        box->setDefaultButton(toStd(defaultAnswer));
    if (answers.contains(Answer::Cancel))
        box->setEscapeButton(toStd(Answer::Cancel));
    else if (answers.contains(Answer::No))
        box->setEscapeButton(toStd(Answer::No));
    // A box that went with its window reads as closed by its close box.
    const int r = box.run().value_or(QMessageBox::NoButton);
    boxClosed(owner.data());
    backToOwner(owner.data());
    switch (r) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Ok: return Answer::Ok;
    default: return answers.contains(Answer::Cancel) ? Answer::Cancel : answers.last();
    }
}

namespace testing {
void setScripted(bool on)
{
    g_scripted = on;
    g_answers.clear();
    g_messages.clear();
    g_whileShown = nullptr;
}
void setNextAnswer(Answer a) { g_answers.enqueue(a); }
void setWhileShown(std::function<void(const Message &)> run) { g_whileShown = std::move(run); }
const QList<Message> &messages() { return g_messages; }
void clearMessages() { g_messages.clear(); }
} // namespace testing

} // namespace qolva::ui

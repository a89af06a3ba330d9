#include "platform/ui/messagebox.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QMessageBox>
#include <QQueue>

#include <cstdio>

namespace qolva::ui {

namespace {
bool g_scripted = false;
QQueue<Answer> g_answers;
QList<testing::Message> g_messages;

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
    if (g_scripted) {
        const Answer a = g_answers.isEmpty() ? defaultAnswer : g_answers.dequeue();
        g_messages.append({text, title, icon, buttons, defaultAnswer, a});
        return a;
    }
    QMessageBox box(parent ? parent : QApplication::activeWindow());
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
    case Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Icon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    QList<Answer> answers;
    switch (buttons) {
    case Buttons::Ok: answers = {Answer::Ok}; break;
    case Buttons::OkCancel: answers = {Answer::Ok, Answer::Cancel}; break;
    case Buttons::YesNo: answers = {Answer::Yes, Answer::No}; break;
    case Buttons::YesNoCancel: answers = {Answer::Yes, Answer::No, Answer::Cancel}; break;
    }
    for (Answer a : answers) {
        QAbstractButton *b = box.addButton(toStd(a));
        switch (a) {
        case Answer::Ok: b->setText(QStringLiteral("确定")); break;
        case Answer::Cancel: b->setText(QStringLiteral("取消")); break;
        case Answer::Yes: b->setText(QStringLiteral("是")); break;
        case Answer::No: b->setText(QStringLiteral("否")); break;
        }
    }
    if (answers.contains(defaultAnswer))
        box.setDefaultButton(toStd(defaultAnswer));
    if (answers.contains(Answer::Cancel))
        box.setEscapeButton(toStd(Answer::Cancel));
    else if (answers.contains(Answer::No))
        box.setEscapeButton(toStd(Answer::No));
    const int r = box.exec();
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
}
void setNextAnswer(Answer a) { g_answers.enqueue(a); }
const QList<Message> &messages() { return g_messages; }
void clearMessages() { g_messages.clear(); }
} // namespace testing

} // namespace qolva::ui

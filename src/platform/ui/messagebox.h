#pragma once
// Every message box of the program goes through msgBox(). Tests switch the
// seam to scripted mode: messages are recorded and answered from a queue.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace qolva::ui {

enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

inline const QString kInfoTitle = QStringLiteral("信息提示");

// The box opens over parent; without one, over the window boxOwner()
// (placement.h) names. When it closes, that window is active and on top
// again (while it is shown and usable), whichever window the window manager
// would give the activation to.
Answer msgBox(const QString &text, const QString &title = kInfoTitle, Icon icon = Icon::Information,
              Buttons buttons = Buttons::Ok, Answer defaultAnswer = Answer::Ok, QWidget *parent = nullptr);

// Shorthands for the common forms.
inline void info(const QString &text, const QString &title = kInfoTitle, QWidget *parent = nullptr)
{
    msgBox(text, title, Icon::Information, Buttons::Ok, Answer::Ok, parent);
}
inline void warn(const QString &text, const QString &title = kInfoTitle, QWidget *parent = nullptr)
{
    msgBox(text, title, Icon::Exclamation, Buttons::Ok, Answer::Ok, parent);
}
inline void error(const QString &text, const QString &title = kInfoTitle, QWidget *parent = nullptr)
{
    msgBox(text, title, Icon::Critical, Buttons::Ok, Answer::Ok, parent);
}
// Yes/No question with No as the default; true on Yes.
inline bool askYesNo(const QString &text, const QString &title = kInfoTitle, Icon icon = Icon::Question)
{
    return msgBox(text, title, icon, Buttons::YesNo, Answer::No) == Answer::Yes;
}

namespace testing {
struct Message {
    QString text;
    QString title;
    Icon icon;
    Buttons buttons;
    Answer defaultAnswer;
    Answer answer;
    QPointer<QWidget> owner = {}; // the window the box belongs to (null: none)
};
// Scripted mode: no box is shown. Each message takes the next queued answer,
// or its default answer when the queue is empty.
void setScripted(bool on);
void setNextAnswer(Answer a);
// Runs code while each scripted message is "open" (as a box's event loop
// would run a timer or a click meanwhile); empty stops it.
void setWhileShown(std::function<void(const Message &)> run);
const QList<Message> &messages();
void clearMessages();
} // namespace testing

} // namespace qolva::ui

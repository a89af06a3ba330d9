#include "platform/ui/focusrules.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

namespace qolva::ui {

bool isUserFocusMove(int reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

namespace {

// The box a user's focus move was heading for when a leave rule on the way
// showed a message: the box gets the focus only after the message has closed,
// with another reason (the window is activated again), and its enter rules
// run then, once.
QPointer<QWidget> g_enterPending;

// A window that has been closed (or hidden by the program) runs no rule of
// its fields: its closing is under way.
bool windowClosed(const QWidget *field)
{
    const QWidget *w = field->window();
    return w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

class FocusRule : public QObject {
public:
    FocusRule(QWidget *field, QEvent::Type type, std::function<void()> rule)
        : QObject(field), m_field(field), m_type(type), m_rule(std::move(rule))
    {
    }

    void run()
    {
        if (!windowClosed(m_field))
            m_rule();
    }
    bool isLeaveRule() const { return m_type == QEvent::FocusOut; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != m_type)
            return false;
        const bool byUser = isUserFocusMove(static_cast<QFocusEvent *>(event)->reason());
        if (m_type == QEvent::FocusIn) {
            const bool pending = g_enterPending == watched;
            if (byUser || pending) {
                g_enterPending = nullptr;
                run();
            }
            return false;
        }
        if (!byUser)
            return false;
        // The box the move is heading for: the window's focus child, which a
        // message box does not change.
        auto *field = static_cast<QWidget *>(watched);
        const QPointer<QWidget> target = field->window()->focusWidget();
        run();
        // Still heading for the target (no rule kept the focus back), but not
        // there yet: a message took the focus, and it comes back later.
        if (target && target != field && field->window()->focusWidget() == target
            && QApplication::focusWidget() != target)
            g_enterPending = target;
        return false;
    }

private:
    QWidget *m_field;
    QEvent::Type m_type;
    std::function<void()> m_rule;
};

} // namespace

void onLostFocus(QWidget *field, std::function<void()> rule)
{
    field->installEventFilter(new FocusRule(field, QEvent::FocusOut, std::move(rule)));
}

void onGotFocus(QWidget *field, std::function<void()> rule)
{
    field->installEventFilter(new FocusRule(field, QEvent::FocusIn, std::move(rule)));
}

void runLeaveRules(QWidget *field)
{
    if (!field)
        return;
    for (QObject *o : field->children()) {
        if (auto *r = dynamic_cast<FocusRule *>(o); r && r->isLeaveRule())
            r->run();
    }
}

} // namespace qolva::ui

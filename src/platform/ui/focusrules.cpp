#include "platform/ui/focusrules.h"

#include <QEvent>
#include <QFocusEvent>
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
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && isUserFocusMove(static_cast<QFocusEvent *>(event)->reason()))
            run();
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

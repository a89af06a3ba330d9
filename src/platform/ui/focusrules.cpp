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

class FocusRule : public QObject {
public:
    FocusRule(QObject *parent, QEvent::Type type, std::function<void()> rule)
        : QObject(parent), m_type(type), m_rule(std::move(rule))
    {
    }

    void run() { m_rule(); }
    bool isLeaveRule() const { return m_type == QEvent::FocusOut; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == m_type && isUserFocusMove(static_cast<QFocusEvent *>(event)->reason()))
            m_rule();
        return false;
    }

private:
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

#include "platform/ui/lockedcombo.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QVariant>

namespace qolva::ui {

namespace {

const char *const kLockedProperty = "qolvaLocked";

// Swallows every user input that could change the choice while the list is
// locked; focus moves (Tab, Shift+Tab) still pass.
class LockFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->property(kLockedProperty).toBool())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::InputMethod:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            return key != Qt::Key_Tab && key != Qt::Key_Backtab;
        }
        default:
            return false;
        }
    }
};

} // namespace

void setLocked(QComboBox *box, bool locked)
{
    if (!box)
        return;
    if (!box->property("qolvaLockFilter").toBool()) {
        box->installEventFilter(new LockFilter(box));
        box->setProperty("qolvaLockFilter", true);
    }
    box->setProperty(kLockedProperty, locked);
    if (locked)
        box->hidePopup();
}

bool isLocked(const QComboBox *box)
{
    return box && box->property(kLockedProperty).toBool();
}

} // namespace qolva::ui

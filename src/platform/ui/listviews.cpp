#include "platform/ui/listviews.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QListWidget>

namespace qolva::ui {

namespace {

class NoRowOnFocus : public QObject {
public:
    explicit NoRowOnFocus(QAbstractItemView *view) : QObject(view), m_view(view) {}

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Runs before the list handles the focus: a list that was told its
        // current row (none) leaves it alone. With the selection switched
        // off for that moment, telling it changes no highlight.
        if (e->type() == QEvent::FocusIn && m_view->selectionModel() && !m_view->currentIndex().isValid()) {
            const QAbstractItemView::SelectionMode mode = m_view->selectionMode();
            m_view->setSelectionMode(QAbstractItemView::NoSelection);
            m_view->setCurrentIndex(QModelIndex());
            m_view->setSelectionMode(mode);
        }
        return false;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

void pickNoRowOnFocus(QAbstractItemView *view)
{
    view->installEventFilter(new NoRowOnFocus(view));
}

int highlightedRow(const QListWidget *list)
{
    const int current = list->currentRow();
    if (current >= 0 && list->item(current)->isSelected())
        return current;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            return i;
    return -1;
}

} // namespace qolva::ui

#include "platform/ui/choicelist.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QSignalBlocker>
#include <QStyle>

namespace qolva::ui {

namespace {
// The drop-down shows every entry whole, however narrow the box is.
void fitPopup(QComboBox *box)
{
    int widest = 0;
    const QFontMetrics fm = box->view()->fontMetrics();
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, fm.horizontalAdvance(box->itemText(i)));
    const int chrome = 4 * fm.averageCharWidth() + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    box->view()->setMinimumWidth(widest + chrome);
}
} // namespace

void appendItems(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker block(box);
    const int idx = box->currentIndex();
    const QString editText = box->isEditable() ? box->currentText() : QString();
    box->addItems(items);
    fitPopup(box);
    box->setCurrentIndex(idx);
    if (box->isEditable() && idx < 0)
        box->setEditText(editText);
}

void setItems(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    fitPopup(box);
    box->setCurrentIndex(-1);
}

void clearItems(QComboBox *box)
{
    const QSignalBlocker block(box);
    box->clear();
    box->setCurrentIndex(-1);
}

void chooseText(QComboBox *box, const QString &text)
{
    box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

} // namespace qolva::ui

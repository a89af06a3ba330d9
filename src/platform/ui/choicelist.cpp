#include "platform/ui/choicelist.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace qolva::ui {

void appendItems(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker block(box);
    const int idx = box->currentIndex();
    const QString editText = box->isEditable() ? box->currentText() : QString();
    box->addItems(items);
    box->setCurrentIndex(idx);
    if (box->isEditable() && idx < 0)
        box->setEditText(editText);
}

void setItems(QComboBox *box, const QStringList &items)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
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

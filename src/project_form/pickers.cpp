#include "project_form/pickers.h"

#include "platform/ui/choicelist.h"
#include "project_form/projectwindow.h"
#include "project_form/vocabularies.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <utility>

namespace qolva::project_form {

namespace {

// Each high-tech field and the box whose caption means that field.
const std::pair<const char *, int> kHighTechMap[] = {
    {"电子信息", 0}, {"生物医药与医疗器械", 4}, {"航空航天", 2}, {"新材料", 5},
    {"高技术服务业", 3}, {"新能源", 6}, {"资源与环境", 7}, {"核应用技术", 9},
};

QString subjectList(int page, int level)
{
    return (page == 1 ? QStringLiteral("txtXuekefenlei%1") : QStringLiteral("txt2Xuekefenlei%1")).arg(level);
}

const char *const kCommittingTypedText = "qolvaCommittingTypedText";

// An editable subject list chooses the entry equal to the typed text itself
// when the typing is committed (Enter, or the focus leaving the list). That
// is typing, not a pick: the list is marked while it handles the commit, so
// the subject picker leaves the second level (and the text typed there) alone.
class TypedCommitMarker : public QObject {
public:
    TypedCommitMarker(QComboBox *list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_list->property(kCommittingTypedText).toBool() || !commitsTyping(event))
            return false;
        m_list->setProperty(kCommittingTypedText, true);
        const bool handled = watched->event(event);
        m_list->setProperty(kCommittingTypedText, false);
        return handled;
    }

private:
    static bool commitsTyping(const QEvent *event)
    {
        if (event->type() == QEvent::FocusOut)
            return true;
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<const QKeyEvent *>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

    QComboBox *m_list;
};

} // namespace

std::optional<int> highTechBox(const QString &field)
{
    for (const auto &[name, box] : kHighTechMap)
        if (field == QString::fromUtf8(name))
            return box;
    return std::nullopt;
}

QList<int> highTechMappedBoxes()
{
    QList<int> out;
    for (const auto &entry : kHighTechMap)
        out << entry.second;
    std::sort(out.begin(), out.end());
    return out;
}

void txtXuekefenlei1_Click(ProjectWindow &w, int page)
{
    QComboBox *first = w.combo(subjectList(page, 1));
    if (first->property(kCommittingTypedText).toBool())
        return;
    const QString subject = first->currentText();
    if (!vocab::subjects().contains(subject))
        return;
    QComboBox *fields = w.combo(subjectList(page, 2));
    ui::setItems(fields, vocab::subjectFields(subject));
    if (fields->isEditable())
        fields->clearEditText();
}

void cbo2suoshugaoxinjishulingyu_Click(ProjectWindow &w)
{
    const std::optional<int> chosen = highTechBox(w.cbo2suoshugaoxinjishulingyu->currentText());
    for (int box : highTechMappedBoxes())
        w.Check1[box]->setChecked(chosen == box);
}

void installPickers(ProjectWindow &w)
{
    for (int page : {1, 2}) {
        QComboBox *first = w.combo(subjectList(page, 1));
        if (first->isEditable()) {
            // The list takes the focus and passes keys on to its line edit.
            auto *marker = new TypedCommitMarker(first);
            first->installEventFilter(marker);
            first->lineEdit()->installEventFilter(marker);
        }
        QObject::connect(first, &QComboBox::currentIndexChanged, &w, [&w, page] { txtXuekefenlei1_Click(w, page); });
    }
    QObject::connect(w.cbo2suoshugaoxinjishulingyu, &QComboBox::currentIndexChanged, &w,
                     [&w] { cbo2suoshugaoxinjishulingyu_Click(w); });
}

} // namespace qolva::project_form

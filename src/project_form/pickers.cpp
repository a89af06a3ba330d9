#include "project_form/pickers.h"

#include "platform/ui/choicelist.h"
#include "project_form/projectwindow.h"
#include "project_form/vocabularies.h"

#include <QCheckBox>
#include <QComboBox>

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
    const QString subject = w.combo(subjectList(page, 1))->currentText();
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
    for (int page : {1, 2})
        QObject::connect(w.combo(subjectList(page, 1)), &QComboBox::currentIndexChanged, &w,
                         [&w, page] { txtXuekefenlei1_Click(w, page); });
    QObject::connect(w.cbo2suoshugaoxinjishulingyu, &QComboBox::currentIndexChanged, &w,
                     [&w] { cbo2suoshugaoxinjishulingyu_Click(w); });
}

} // namespace qolva::project_form

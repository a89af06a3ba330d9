#include "platform/ui/modal.h"

namespace qolva::ui {

std::optional<int> runModal(QDialog *dialog, const std::function<void()> &instead)
{
    const QPointer<QDialog> alive(dialog);
    if (!dialog)
        return std::nullopt;
    int result = QDialog::Rejected;
    if (instead) {
        instead();
        if (alive)
            result = alive->result();
    } else {
        result = dialog->exec();
    }
    if (!alive)
        return std::nullopt;
    return result;
}

} // namespace qolva::ui

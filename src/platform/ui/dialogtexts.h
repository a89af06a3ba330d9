#pragma once
// Qt's own file dialog in Chinese, whatever the system's language. Qt's
// catalogues are not always installed and leave gaps where they are, and the
// dialog's list takes its dates, sizes and file types from the system's
// locale and MIME database; so the program brings the texts of the dialog
// itself and shows each file's details in Chinese form.

#include <QString>

class QDateTime;
class QFileDialog;
class QFileInfo;

namespace qolva::ui {

// Installs, once per application, the program's catalogue for the texts of
// Qt's file dialog (labels, buttons, tool tips, column headers, menus, file
// types and the dialog's own messages). It comes before Qt's catalogue.
void installDialogTexts();

// Prepares a widget file dialog (not a native one) to show Chinese: the
// catalogue, and the type, size and date of each entry of its list.
void showInChinese(QFileDialog &dialog);

// The entry's details as the dialog's list shows them.
QString fileTypeText(const QFileInfo &info);    // "文件夹", "mdb 文件", ...
QString fileSizeText(qint64 bytes);             // "512 字节", "1.5 KB", ...
QString fileTimeText(const QDateTime &modified); // "2026/12/15 14:03"

} // namespace qolva::ui

#include "platform/ui/dialogtexts.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

#include <cstring>

namespace qolva::ui {

namespace {

struct Text {
    const char *context;
    const char *source; // Qt's text, exactly as Qt asks for it
    const char *chinese;
};

// Key names ("Alt+Left") stay as they are: Qt reads its shortcuts from them.
const Text kTexts[] = {
    // The dialog's labels, buttons, tool tips, titles, menus and messages.
    {"QFileDialog", "Look in:", "查找范围："},
    {"QFileDialog", "File &name:", "文件名(&N)："},
    {"QFileDialog", "Files of type:", "文件类型："},
    {"QFileDialog", "Directory:", "文件夹："},
    {"QFileDialog", "&Open", "打开(&O)"},
    {"QFileDialog", "&Save", "保存(&S)"},
    {"QFileDialog", "&Choose", "选择(&C)"},
    {"QFileDialog", "Open", "打开"},
    {"QFileDialog", "Save As", "另存为"},
    {"QFileDialog", "Find Directory", "浏览文件夹"},
    {"QFileDialog", "Back", "后退"},
    {"QFileDialog", "Go back", "后退"},
    {"QFileDialog", "Forward", "前进"},
    {"QFileDialog", "Go forward", "前进"},
    {"QFileDialog", "Parent Directory", "向上一级"},
    {"QFileDialog", "Go to the parent directory", "转到上一级文件夹"},
    {"QFileDialog", "Create New Folder", "新建文件夹"},
    {"QFileDialog", "Create a New Folder", "新建一个文件夹"},
    {"QFileDialog", "List View", "列表"},
    {"QFileDialog", "Change to list view mode", "以列表方式显示"},
    {"QFileDialog", "Detail View", "详细信息"},
    {"QFileDialog", "Change to detail view mode", "以详细信息方式显示"},
    {"QFileDialog", "Sidebar", "位置栏"},
    {"QFileDialog", "List of places and bookmarks", "常用位置和书签"},
    {"QFileDialog", "Files", "文件列表"},
    {"QFileDialog", "Show ", "显示"},
    {"QFileDialog", "&Rename", "重命名(&R)"},
    {"QFileDialog", "&Delete", "删除(&D)"},
    {"QFileDialog", "Show &hidden files", "显示隐藏的文件(&H)"},
    {"QFileDialog", "&New Folder", "新建文件夹(&N)"},
    {"QFileDialog", "New Folder", "新建文件夹"},
    {"QFileDialog", "Remove", "移除"},
    {"QFileDialog", "Recent Places", "最近访问的位置"},
    {"QFileDialog", "All Files (*)", "所有文件 (*)"},
    {"QFileDialog", "All files (*)", "所有文件 (*)"},
    {"QFileDialog", "Directories", "文件夹"},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\n找不到该文件夹。\n请检查文件夹名称是否正确。"},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\n找不到该文件。\n请检查文件名是否正确。"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 已经存在。\n要替换它吗？"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?", "“%1”受写保护。\n仍然要删除它吗？"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "确实要删除“%1”吗？"},
    {"QFileDialog", "Could not delete directory.", "无法删除该文件夹。"},
    // The list's column headers and its top.
    {"QFileSystemModel", "Name", "名称"},
    {"QFileSystemModel", "Size", "大小"},
    {"QFileSystemModel", "Type", "类型"},
    {"QFileSystemModel", "Kind", "类型"},
    {"QFileSystemModel", "Date Modified", "修改日期"},
    {"QFileSystemModel", "Computer", "计算机"},
    {"QFileSystemModel", "My Computer", "计算机"},
    // File types.
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
    {"QAbstractFileIconProvider", "Alias", "快捷方式"},
    {"QAbstractFileIconProvider", "File", "文件"},
    {"QAbstractFileIconProvider", "%1 File", "%1 文件"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
    // Standard buttons, also those of the dialog's questions.
    {"QPlatformTheme", "OK", "确定"},
    {"QPlatformTheme", "Cancel", "取消"},
    {"QPlatformTheme", "Open", "打开"},
    {"QPlatformTheme", "Save", "保存"},
    {"QPlatformTheme", "Close", "关闭"},
    {"QPlatformTheme", "&Yes", "是(&Y)"},
    {"QPlatformTheme", "&No", "否(&N)"},
    {"QGnomeTheme", "&OK", "确定(&O)"},
    {"QGnomeTheme", "&Save", "保存(&S)"},
    {"QGnomeTheme", "&Cancel", "取消(&C)"},
    {"QGnomeTheme", "&Close", "关闭(&C)"},
    // The file name box's menu.
    {"QLineEdit", "&Undo", "撤消(&U)"},
    {"QLineEdit", "&Redo", "重做(&R)"},
    {"QLineEdit", "Cu&t", "剪切(&T)"},
    {"QLineEdit", "&Copy", "复制(&C)"},
    {"QLineEdit", "&Paste", "粘贴(&P)"},
    {"QLineEdit", "Delete", "删除"},
    {"QLineEdit", "Select All", "全选"},
};

// Read from any thread: the dialog's list gathers file types in one of its own.
QString chinese(const char *context, const char *source)
{
    for (const Text &t : kTexts)
        if (std::strcmp(t.context, context) == 0 && std::strcmp(t.source, source) == 0)
            return QString::fromUtf8(t.chinese);
    return {};
}

const char *const kCatalogueName = "qolva_dialog_texts";

class Catalogue : public QTranslator {
public:
    using QTranslator::QTranslator;
    QString translate(const char *context, const char *source, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        return context && source ? chinese(context, source) : QString();
    }
    bool isEmpty() const override { return false; }
};

class ChineseTypes : public QFileIconProvider {
public:
    QString type(const QFileInfo &info) const override { return fileTypeText(info); }
};

// The list's sizes and dates, which Qt writes in the system's locale.
class ChineseDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int column = index.column();
        if (role != Qt::DisplayRole || (column != 1 && column != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        const QString shown = source.data(role).toString();
        // Empty while the details are still being gathered, and for folders.
        if (!files || shown.isEmpty())
            return shown;
        return column == 1 ? fileSizeText(files->size(source)) : fileTimeText(files->lastModified(source));
    }
};

} // namespace

QString fileTypeText(const QFileInfo &info)
{
    const char *const context = "QAbstractFileIconProvider";
    if (info.isRoot())
        return chinese(context, "Drive");
    if (info.isFile()) {
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? chinese(context, "File") : chinese(context, "%1 File").arg(suffix);
    }
    if (info.isDir())
        return chinese(context, "Folder");
    if (info.isSymLink())
        return chinese(context, "Shortcut");
    return chinese(context, "Unknown");
}

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char *const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QLocale::c().toString(value, 'f', 1), QLatin1String(units[unit]));
}

QString fileTimeText(const QDateTime &modified)
{
    return modified.toString(QStringLiteral("yyyy/M/d HH:mm"));
}

void installDialogTexts()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator *>(QLatin1String(kCatalogueName), Qt::FindDirectChildrenOnly))
        return;
    auto *catalogue = new Catalogue(app);
    catalogue->setObjectName(QLatin1String(kCatalogueName));
    QCoreApplication::installTranslator(catalogue);
}

void showInChinese(QFileDialog &dialog)
{
    installDialogTexts();
    static ChineseTypes types;
    dialog.setIconProvider(&types);
    dialog.setProxyModel(new ChineseDetails(&dialog));
    // Qt sizes the columns for a short English date, and the date, the last
    // column, takes what the others leave; a whole Chinese date is wider, so
    // the name gives up what the date lacks.
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView")))
        QTimer::singleShot(0, view, [view] {
            const QFontMetrics metrics(view->font());
            const int wide = metrics.horizontalAdvance(fileTimeText(QDateTime(QDate(2000, 12, 28), QTime(20, 8))))
                             + 2 * metrics.horizontalAdvance(QLatin1Char('W'));
            QHeaderView *header = view->header();
            const int missing = wide - header->sectionSize(3);
            const int name = header->sectionSize(0);
            if (missing > 0)
                header->resizeSection(0, qMax(name - missing, qMin(name, 12 * metrics.horizontalAdvance(QChar(0x6587)))));
            if (header->sectionSize(3) < wide)
                header->resizeSection(3, wide);
        });
}

} // namespace qolva::ui

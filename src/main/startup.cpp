#include "main/startup.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/ownfiles.h"
#include "exchange/awardexport.h"
#include "exchange/targetloop.h"
#include "main/frm_zhu.h"
#include "platform/db/database.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/singleinstance.h"
#include "platform/ui/dialogtexts.h"
#include "platform/ui/messagebox.h"
#include "project_form/summary.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qolva {

QString programFolderFromArgs(const QStringList &args)
{
    const int i = args.indexOf(QStringLiteral("--home"));
    if (i >= 0 && i + 1 < args.size())
        return args.at(i + 1);
    for (const QString &a : args) {
        if (a.startsWith(QStringLiteral("--home=")))
            return a.mid(7);
    }
    const QString env = qEnvironmentVariable("QOLVA_HOME");
    if (!env.isEmpty())
        return env;
    return paths::defaultRoot();
}

QString programFolderNotWritableText(const QString &folder)
{
    return QStringLiteral("程序文件夹“%1”无法写入（只读或磁盘已满），请检查后再运行本程序").arg(QDir::toNativeSeparators(folder));
}

void setUpApplication(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("qolva"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // The standard dialogs in Chinese, where Qt's translations are installed.
    auto *qtTranslator = new QTranslator(&app);
    if (qtTranslator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qtTranslator);
    // The program's own texts for Qt's file dialog come first: Qt's
    // catalogue leaves some of them in English or is not installed at all.
    ui::installDialogTexts();

    for (const char *family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Source Han Sans SC"}) {
        if (QFontDatabase::families().contains(QString::fromLatin1(family))) {
            QFont f(QString::fromLatin1(family));
            f.setPointSize(9);
            app.setFont(f);
            break;
        }
    }
}

void settleWhatKilledRunsLeft()
{
    // A file that a killed run was replacing is whole again, its copies are
    // gone, and what lay beside each file is taken in or kept aside. What a
    // killed export left beside the file it was writing goes first: a
    // journal of its new file names the super-journal of a write across
    // that file and one of ours, which would otherwise outlive the journal
    // it is rolled back with.
    exchange::settleInterruptedTarget();
    settleOwnFiles();
    // What a killed export left in the award programs' document folders and
    // among the summary's working copies; its marks go with the first list.
    exchange::removeLeftoverAwardDocuments();
    project_form::removeInterruptedCopies();
}

int Main(QApplication &app) { return Main(app, programFolderFromArgs(app.arguments())); }

int Main(QApplication &app, const QString &programFolder)
{
    paths::setRoot(programFolder);

    paths::SingleInstance instance;
    if (!instance.acquired()) {
        if (instance.heldByAnotherCopy())
            ui::msgBox(QStringLiteral("QOLVA的一个副本正在运行中，请从任务管理器中结束进程后再运行本程序"),
                       ui::kInfoTitle, ui::Icon::Critical);
        else
            ui::msgBox(programFolderNotWritableText(paths::root()), ui::kInfoTitle, ui::Icon::Critical);
        return 1;
    }
    // Before anything reads the folder.
    installOwnFileCheck();
    settleWhatKilledRunsLeft();

    const paths::PopulateReport report = paths::populate();

    gConnString = currentYearDbPath();
    gAppTitle = QStringLiteral("QOLVA2020版");

    frm_zhu *w = mainWindow();
    w->Form_Load();
    w->show();

    gEditMode = QStringLiteral("0");
    gSummaryEdited = false;
    gSkipWordNotice = false;
    gDocPath = paths::resolve(QStringLiteral("templete\\tempqolva\\sample.docx"));

    // A missing or unreadable current-year database is named once; nothing
    // is replaced, so the user's data are never overwritten by a blank file.
    // A foreign one likewise, by the check of this open; one damaged where
    // only the quick check beside the first list looks is named by that
    // check, once, when it has found the damage.
    const db::FileKind kind = db::fileKind(gConnString);
    if (kind != db::FileKind::Sqlite) {
        const QString name = QDir::toNativeSeparators(gConnString);
        ui::error(kind == db::FileKind::Missing
                      ? QStringLiteral("找不到当前年度数据库文件“%1”，请恢复该文件后再使用本程序。").arg(name)
                      : QStringLiteral("当前年度数据库文件“%1”无法读取，请恢复该文件后再使用本程序。").arg(name));
    } else if (!w->firstListAwaited()) {
        // Another program holding the file is told by the first list, once.
        try {
            // Part of the first list: it does not wait for the check beside it.
            db::Connection check(gConnString, db::OpenFlags::ReadOnly | db::OpenFlags::BesideCheck);
        } catch (const db::DbError &e) {
            ui::error(e.message());
        }
    }
    Q_UNUSED(report);

    return app.exec();
}

} // namespace qolva

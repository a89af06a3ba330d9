// The program's file dialogs speak Chinese on a system whose language is
// plain C: each kind of dialog, opened by its real command, is read while it
// lists a folder with a sub-folder, an .mdb file and other files.
#include "app/datafiles.h"
#include "main/frm_zhu.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qolva;

namespace {

// Runs `look` once the active modal widget is a T that `ready` accepts.
// A dialog that never gets there is closed after a while, and found false.
template <typename T>
void whenShown(const std::function<bool(T *)> &ready, const std::function<void(T *)> &look, bool *found)
{
    auto *timer = new QTimer(qApp);
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, qApp, [=] {
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        const bool timedOut = clock->elapsed() > 30000;
        if (!timedOut && !(w && ready(w)))
            return;
        timer->stop();
        timer->deleteLater();
        if (timedOut) {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                d->reject();
            return;
        }
        *found = true;
        look(w);
    });
    timer->start();
}

// Every text the dialog shows in its frame, with where it is.
QStringList frameTexts(QFileDialog *dlg)
{
    QStringList texts{QStringLiteral("title: ") + dlg->windowTitle()};
    for (QWidget *w : dlg->findChildren<QWidget *>()) {
        if (!w->toolTip().isEmpty())
            texts << w->objectName() + QStringLiteral(" tip: ") + w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->objectName() + QStringLiteral(": ") + l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty())
            texts << QStringLiteral("button: ") + b->text();
    }
    for (QAction *a : dlg->findChildren<QAction *>())
        if (!a->text().isEmpty())
            texts << QStringLiteral("menu: ") + a->text();
    const QAbstractItemModel *m = dlg->findChild<QTreeView *>(QStringLiteral("treeView"))->model();
    for (int c = 0; c < m->columnCount(); ++c)
        texts << QStringLiteral("header: ") + m->headerData(c, Qt::Horizontal).toString();
    // Its list of places names folders by their paths.
    auto *lookIn = dlg->findChild<QComboBox *>(QStringLiteral("lookInCombo"));
    for (int i = 0; i < lookIn->count(); ++i)
        if (!QFileInfo::exists(lookIn->itemText(i)))
            texts << QStringLiteral("look in: ") + lookIn->itemText(i);
    // The file types of the filter list are the program's own texts.
    return texts;
}

// The list's rows in the folder shown: name, size, type, date.
QList<QStringList> listRows(QFileDialog *dlg)
{
    auto *view = dlg->findChild<QTreeView *>(QStringLiteral("treeView"));
    const QAbstractItemModel *m = view->model();
    QList<QStringList> rows;
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r) {
        QStringList row;
        for (int c = 0; c < 4; ++c)
            row << m->index(r, c, view->rootIndex()).data().toString();
        rows << row;
    }
    return rows;
}

// The type of the top of the folder tree, the file system's root.
QString rootType(QFileDialog *dlg)
{
    const QAbstractItemModel *m = dlg->findChild<QTreeView *>(QStringLiteral("treeView"))->model();
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data(QFileSystemModel::FilePathRole).toString() == QLatin1String("/"))
            return m->index(r, 2).data().toString();
    return QStringLiteral("(no root)");
}

// Texts with a Latin word left once file names and size units are taken out.
QStringList english(const QStringList &texts, const QStringList &names)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
    static const QRegularExpression unit(QStringLiteral("\\b[KMGT]B\\b"));
    // A key of a button or menu item, as Chinese menus write it: "打开(&O)".
    static const QRegularExpression key(QStringLiteral("\\(&[A-Z]\\)"));
    QStringList found;
    for (const QString &t : texts) {
        QString rest = t.mid(t.indexOf(QLatin1Char(':')) + 1);
        for (const QString &n : names)
            rest.remove(n);
        rest.remove(unit);
        rest.remove(key);
        if (rest.contains(word))
            found << t;
    }
    return found;
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> folder;
    std::unique_ptr<QTemporaryDir> files;
    QString shown;      // the folder the dialogs list
    const QDateTime stamp{QDate(2026, 12, 15), QTime(14, 3)};

    void makeFiles()
    {
        QDir(shown).mkdir(QStringLiteral("sub"));
        const QList<QPair<QString, qint64>> made{{QStringLiteral("a.mdb"), 100},
                                                 {QStringLiteral("b.txt"), 2000},
                                                 {QStringLiteral("big.bin"), 3 * 1024 * 1024},
                                                 {QStringLiteral("noext"), 1}};
        for (const auto &[name, size] : made) {
            QFile f(shown + QLatin1Char('/') + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'x'));
            QVERIFY(f.flush());
            QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
        }
    }

private slots:
    void initTestCase() { QCOMPARE(QLocale::system().name(), QStringLiteral("C")); }

    void init()
    {
        folder = std::make_unique<test::WindowFolder>();
        files = std::make_unique<QTemporaryDir>();
        shown = files->path();
        makeFiles();
        ui::testing::setDialogsScripted(false);
        frm_zhu *w = mainWindow();
        w->Form_Load();
        w->show();
    }
    void cleanup()
    {
        folder.reset();
        files.reset();
    }

    void dialogSpeaksChinese_data()
    {
        QTest::addColumn<QString>("command");      // the main window's menu item, or "" for a folder chooser
        QTest::addColumn<QString>("fileTypes");    // the entry of the filter list the user picks
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("acceptButton");
        QTest::addColumn<QString>("nameLabel");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<QString>("typedName");    // a name that is not there, or "" when the dialog takes any
        QTest::addColumn<QString>("notFound");     // what the dialog then says

        const QString fileNotFound = QStringLiteral("无此文件\n找不到该文件。\n请检查文件名是否正确。");
        QTest::newRow("数据导入") << "dr_dnsjk" << QString() << "打开" << "打开(&O)" << "文件名(&N)："
                              << QStringList{"sub", "a.mdb"} << "无此文件" << fileNotFound;
        QTest::newRow("历年数据库恢复") << "dj_lnsjhf" << "All Files (*.*)" << "打开" << "打开(&O)" << "文件名(&N)："
                                 << QStringList{"sub", "a.mdb", "b.txt", "big.bin"} << "无此文件" << fileNotFound;
        QTest::newRow("历年数据库备份") << "dj_lnsjqb" << "All Files (*.*)" << "另存为" << "保存(&S)" << "文件名(&N)："
                                 << QStringList{"sub", "a.mdb", "b.txt", "big.bin"} << QString() << QString();
        QTest::newRow("folder") << QString() << QString() << "浏览文件夹" << "选择(&C)" << "文件夹："
                                << QStringList{"sub"} << "无此文件夹"
                                << QStringLiteral("无此文件夹\n找不到该文件夹。\n请检查文件夹名称是否正确。");
    }

    void dialogSpeaksChinese()
    {
        QFETCH(QString, command);
        QFETCH(QString, fileTypes);
        QFETCH(QString, title);
        QFETCH(QString, acceptButton);
        QFETCH(QString, nameLabel);
        QFETCH(QStringList, listed);
        QFETCH(QString, typedName);
        QFETCH(QString, notFound);
        test::insertProject(historyDbPath(), QStringLiteral("项目"), QStringLiteral("单位"));

        QStringList frame;
        QList<QStringList> rows;
        QString drive;
        QString proposed;
        QString said;
        QStringList saidTexts;
        bool found = false;
        bool answered = typedName.isEmpty();
        auto ready = [&](QFileDialog *dlg) {
            if (proposed.isNull())
                proposed = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            if (!fileTypes.isEmpty() && dlg->selectedNameFilter() != fileTypes) {
                dlg->selectNameFilter(fileTypes);
                return false;
            }
            if (QFileInfo(dlg->directory().path()).canonicalFilePath() != QFileInfo(shown).canonicalFilePath()) {
                dlg->setDirectory(shown);
                return false;
            }
            // Each entry's details are gathered apart from its name.
            const QList<QStringList> now = listRows(dlg);
            if (now.size() != listed.size())
                return false;
            for (const QStringList &row : now)
                if (row.at(2).isEmpty() || row.at(3).isEmpty())
                    return false;
            return true;
        };
        whenShown<QFileDialog>(ready, [&](QFileDialog *dlg) {
            frame = frameTexts(dlg);
            rows = listRows(dlg);
            drive = rootType(dlg);
            if (!typedName.isEmpty()) {
                // The dialog's own message on a name that is not there.
                whenShown<QMessageBox>([](QMessageBox *) { return true; }, [&](QMessageBox *box) {
                    said = box->text();
                    saidTexts << QStringLiteral("title: ") + box->windowTitle();
                    for (QAbstractButton *b : box->buttons())
                        saidTexts << QStringLiteral("button: ") + b->text();
                    box->reject();
                }, &answered);
                // As when the file goes between the user's choice and the
                // click (the dialog keeps its button disabled before).
                dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(typedName);
                QMetaObject::invokeMethod(dlg, "accept");
            }
            dlg->reject();
        }, &found);

        if (command.isEmpty()) {
            QCOMPARE(ui::existingFolder(QString(), QDir::homePath()), QString());
        } else {
            auto *a = mainWindow()->findChild<QAction *>(command);
            QVERIFY(a);
            a->trigger();
        }
        QVERIFY(found);
        QVERIFY(answered);
        QVERIFY(ui::testing::messages().isEmpty());

        QCOMPARE(frame.first(), QStringLiteral("title: ") + title);
        QVERIFY(frame.contains(QStringLiteral("lookInLabel: 查找范围：")));
        QVERIFY(frame.contains(QStringLiteral("fileNameLabel: ") + nameLabel));
        QVERIFY(frame.contains(QStringLiteral("fileTypeLabel: 文件类型：")));
        // The accept button's key comes and goes with the dialog's mode.
        const QStringList buttons = frame.filter(QRegularExpression(QStringLiteral("^button: ")));
        QVERIFY2(buttons.contains(QStringLiteral("button: ") + acceptButton)
                     || buttons.contains(QStringLiteral("button: ") + acceptButton.left(acceptButton.indexOf(QLatin1Char('(')))),
                 qPrintable(buttons.join(QLatin1Char('\n'))));
        QVERIFY(frame.contains(QStringLiteral("button: 取消")));
        QVERIFY(frame.contains(QStringLiteral("toParentButton tip: 向上一级")));
        for (const char *h : {"名称", "大小", "类型", "修改日期"})
            QVERIFY2(frame.contains(QStringLiteral("header: ") + QString::fromUtf8(h)), qPrintable(frame.join(QLatin1Char('\n'))));
        QStringList left = english(frame + saidTexts, {});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
        QCOMPARE(said, notFound);
        if (command == QLatin1String("dj_lnsjqb"))
            QCOMPARE(proposed, QStringLiteral("temp.mdb"));

        // The list: every cell Chinese but for names.
        const QString date = QStringLiteral("2026/12/15 14:03");
        const QMap<QString, QStringList> expected{
            {QStringLiteral("sub"), {QString(), QStringLiteral("文件夹")}},
            {QStringLiteral("a.mdb"), {QStringLiteral("100 字节"), QStringLiteral("mdb 文件"), date}},
            {QStringLiteral("b.txt"), {QStringLiteral("2.0 KB"), QStringLiteral("txt 文件"), date}},
            {QStringLiteral("big.bin"), {QStringLiteral("3.0 MB"), QStringLiteral("bin 文件"), date}},
        };
        QStringList names;
        QStringList cells;
        for (const QStringList &row : rows) {
            names << row.at(0);
            QVERIFY2(expected.contains(row.at(0)), qPrintable(row.join(QLatin1Char('|'))));
            const QStringList &want = expected[row.at(0)];
            QCOMPARE(row.at(1), want.at(0));
            QCOMPARE(row.at(2), want.at(1));
            if (want.size() > 2)
                QCOMPARE(row.at(3), want.at(2));
            QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}/\\d{1,2}/\\d{1,2} \\d{2}:\\d{2}$")).match(row.at(3)).hasMatch(),
                     qPrintable(row.at(3)));
            for (int c = 1; c < 4; ++c)
                cells << QStringLiteral("%1 column %2: %3").arg(row.at(0)).arg(c).arg(row.at(c));
        }
        names.sort();
        listed.sort();
        QCOMPARE(names, listed);
        QCOMPARE(drive, QStringLiteral("驱动器"));
        left = english(cells, {"sub", "a.mdb", "b.txt", "big.bin", "mdb", "txt", "bin"});
        QVERIFY2(left.isEmpty(), qPrintable(left.join(QLatin1Char('\n'))));
    }
};

int main(int argc, char **argv)
{
    // The system's language is plain C, as on a machine set up in English or
    // with no language chosen; nothing else speaks Chinese to Qt.
    qputenv("LANG", "C.UTF-8");
    qputenv("LC_ALL", "C.UTF-8");
    qunsetenv("LANGUAGE");
    // A home of its own: the backup proposes a file there, and Qt keeps the
    // dialog's state in the home's settings.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
    QApplication app(argc, argv);
    TestFileDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_filedialogs.moc"

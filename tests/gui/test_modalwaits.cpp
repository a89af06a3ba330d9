// Modal waits over a window that goes meanwhile: the dialog goes with its
// window, the wait reads as cancelled, and nothing touches either afterwards.
#include <QtTest>

#include "admin/codelibrary.h"
#include "app/globals.h"
#include "exchange/targetloop.h"
#include "platform/db/database.h"
#include "platform/doc/wordprocessor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/projectwindow.h"
#include "project_form/projectwindows.h"
#include "reports/registrationform.h"
#include "support/fakewordprocessor.h"
#include "support/testsupport.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <memory>

using namespace qolva;
using namespace qolva::project_form;
namespace msg = qolva::ui::testing;

namespace {

QString S(const char *s) { return QString::fromUtf8(s); }

const QString kName = S("项目");
const QString kUnit = S("单位");

} // namespace

class TestModalWaits : public QObject {
    Q_OBJECT

    std::unique_ptr<test::WindowFolder> m_folder;
    doc::testing::FakeWordProcessor m_word;

private slots:
    void init()
    {
        m_folder = std::make_unique<test::WindowFolder>();
        m_word = {};
        doc::testing::setWordProcessor(&m_word);
        test::insertProject(gConnString, kName, kUnit);
        // A registration date, so that its form can be made.
        db::Connection(gConnString)
            .exec(QStringLiteral("UPDATE JCSJB SET DJ_RQXX = ? WHERE MC_XMZ = ?"), {S("2020.06.15"), kName});
        gSelName = kName;
        gSelUnit = kUnit;
    }

    void cleanup()
    {
        frm_alarm::testHook = nullptr;
        reports::testing::setDirSelectScript({});
        msg::setScripted(true);
        msg::setDialogsScripted(true);
        m_folder.reset();
        doc::testing::setWordProcessor(nullptr);
    }

    // A project window deleted, or closed by code, while a modal dialog of
    // its own is open: the summary notice of its 项目简介 tab, the output file
    // chooser of the registration form, a message box, an input box, a file
    // dialog. The window is taken from inside the dialog's modal loop (a
    // timer, as any code the loop runs) or from the dialog's test seam. The
    // dialog goes with the window, the wait answers as a cancel (no preview,
    // no message), no modal dialog is left, and the program goes on: the
    // project opens again and its notice shows as usual.
    void windowGoesDuringItsModalWait_data()
    {
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("window"); // "edit", "entry" or "copy" (the edit window copying)
        QTest::addColumn<bool>("modalLoop");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("notice, edit window, modal loop, deleted") << S("notice") << S("edit") << true << true;
        QTest::newRow("notice, edit window, modal loop, closed") << S("notice") << S("edit") << true << false;
        QTest::newRow("notice, edit window, seam, deleted") << S("notice") << S("edit") << false << true;
        QTest::newRow("notice, entry window, modal loop, deleted") << S("notice") << S("entry") << true << true;
        QTest::newRow("notice, entry window, seam, closed") << S("notice") << S("entry") << false << false;
        QTest::newRow("notice, copying, modal loop, deleted") << S("notice") << S("copy") << true << true;
        QTest::newRow("output file, modal loop, deleted") << S("output") << S("edit") << true << true;
        QTest::newRow("output file, seam, closed") << S("output") << S("edit") << false << false;
        // The window goes during the question before an existing file is
        // replaced, asked by the chooser's browse button or by its OK.
        QTest::newRow("output file, browse, deleted") << S("browse") << S("edit") << false << true;
        QTest::newRow("output file, confirm, deleted") << S("confirm") << S("edit") << false << true;
        QTest::newRow("message box, modal loop, deleted") << S("message") << S("edit") << true << true;
        QTest::newRow("input box, modal loop, deleted") << S("input") << S("edit") << true << true;
        QTest::newRow("file dialog, modal loop, deleted") << S("file") << S("edit") << true << true;
    }
    void windowGoesDuringItsModalWait()
    {
        QFETCH(QString, wait);
        QFETCH(QString, window);
        QFETCH(bool, modalLoop);
        QFETCH(bool, deleted);

        if (window == QLatin1String("entry")) {
            showEntryWindow(S("应用技术"));
        } else {
            gEditMode = window == QLatin1String("copy") ? QStringLiteral("1") : QStringLiteral("0");
            showEditWindow(EditOpener::MainWindow);
        }
        QPointer<ProjectWindow> w = window == QLatin1String("entry") ? entryWindow() : editWindow();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w, test::kEventWaitMs));
        if (window != QLatin1String("edit")) {
            // A name of its own, so that the summary tab opens.
            w->Text3->setText(S("另一项目"));
            w->Text4->setText(kUnit);
        }
        msg::clearMessages();

        QPointer<QWidget> dialog;
        int takes = 0;
        // A step left waiting goes with the row.
        QObject row;
        // Takes the window away while the dialog is open.
        const auto takeWindow = [&](QWidget *open) {
            ++takes;
            dialog = open;
            QVERIFY(open);
            QCOMPARE(open->parentWidget(), w.data());
            if (deleted) {
                delete w.data();
            } else {
                // Should the window ask about its summary, the answer is No.
                msg::setNextAnswer(ui::Answer::No);
                QVERIFY(w->close());
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        if (modalLoop) {
            QTimer::singleShot(0, &row, [&] { takeWindow(QApplication::activeModalWidget()); });
        } else if (wait == QLatin1String("notice")) {
            frm_alarm::testHook = [&](frm_alarm &d) { takeWindow(&d); };
        } else if (wait == QLatin1String("output")) {
            reports::testing::setDirSelectScript([&](reports::frmDirSelect &d) { takeWindow(&d); });
        } else {
            const QString existing = m_folder->path(QStringLiteral("temp/existing.docx"));
            QFile f(existing);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            msg::queueFileName(existing);
            // Yes to the replacement: the chooser would go on with its answer.
            msg::setNextAnswer(ui::Answer::Yes);
            reports::testing::setDirSelectScript([&, existing](reports::frmDirSelect &d) {
                msg::setWhileShown([&, chooser = &d](const msg::Message &) {
                    msg::setWhileShown(nullptr);
                    takeWindow(chooser);
                });
                if (wait == QLatin1String("browse")) {
                    d.cmdBrowse->click();
                } else {
                    d.filePathTxt->setText(existing);
                    d.Command1->click();
                }
            });
        }

        if (wait == QLatin1String("notice")) {
            gSkipWordNotice = false;
            w->SSTab1->setCurrentIndex(3);
        } else if (wait == QLatin1String("output") || wait == QLatin1String("browse")
                   || wait == QLatin1String("confirm")) {
            reports::PrintRegistrationForm(1, w);
            QVERIFY(m_word.calls.isEmpty());
        } else if (wait == QLatin1String("message")) {
            msg::setScripted(false);
            QCOMPARE(ui::msgBox(S("确定吗？"), ui::kInfoTitle, ui::Icon::Question, ui::Buttons::YesNo,
                                ui::Answer::Yes, w),
                     ui::Answer::No);
            msg::setScripted(true);
        } else if (wait == QLatin1String("input")) {
            msg::setDialogsScripted(false);
            bool ok = true;
            QCOMPARE(ui::inputText(S("年份"), ui::kInfoTitle, S("2020"), &ok, false, w), QString());
            QVERIFY(!ok);
            msg::setDialogsScripted(true);
        } else {
            msg::setDialogsScripted(false);
            QCOMPARE(ui::saveFileName(S("保存"), m_folder->root(), S("Word文档 (*.docx)"), w), QString());
            msg::setDialogsScripted(true);
        }

        QCOMPARE(takes, 1);
        QVERIFY(w.isNull());
        QVERIFY(dialog.isNull());
        QVERIFY(!QApplication::activeModalWidget());
        // At most the question about the existing file, and the one before
        // the window closes.
        for (const QString &text : test::messageTexts()) {
            if (!text.endsWith(S("』已经存在，覆盖吗？")))
                QCOMPARE(text, S("未填写该项目的项目简介，退出前是否要填写项目简介？"));
        }

        // The program goes on: the project opens again, with its notice.
        frm_alarm::testHook = nullptr;
        reports::testing::setDirSelectScript({});
        gEditMode = QStringLiteral("0");
        showEditWindow(EditOpener::MainWindow);
        w = editWindow();
        QVERIFY(w);
        int notices = 0;
        frm_alarm::testHook = [&](frm_alarm &d) {
            ++notices;
            d.Command1->click();
        };
        gSkipWordNotice = false;
        w->SSTab1->setCurrentIndex(3);
        QCOMPARE(notices, 1);
        QVERIFY(w->dj_bjxmjj->isEnabled());
    }

    // A command that asks for a file again after refusing one (one of the
    // program's own files) ends when its window goes during the refusal: no
    // second file dialog over a deleted window, nothing written.
    void commandEndsWhenItsWindowGoesDuringARefusal_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("export target") << S("target");
        QTest::newRow("code library export") << S("codes");
    }
    void commandEndsWhenItsWindowGoesDuringARefusal()
    {
        QFETCH(QString, command);
        QPointer<QWidget> window = new QWidget;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window, test::kEventWaitMs));
        const QString own = m_folder->path(QStringLiteral("key.dat"));
        const QByteArray before = [&] {
            QFile f(own);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        msg::queueFileName(own);
        msg::queueFileName(m_folder->path(QStringLiteral("temp/out.mdb")));
        msg::setWhileShown([&](const msg::Message &) {
            msg::setWhileShown(nullptr);
            delete window.data();
        });

        if (command == QLatin1String("target")) {
            exchange::TargetDialog dialog = exchange::exchangeFileDialog();
            QCOMPARE(exchange::chooseExportTarget(dialog, window), QString());
        } else {
            admin::exportCodeLibraryCommand(window);
        }
        msg::setWhileShown(nullptr);

        QVERIFY(window.isNull());
        QCOMPARE(msg::dialogCalls().size(), 1);
        QVERIFY(!msg::messages().isEmpty());
        QCOMPARE(msg::messages().at(0).icon, ui::Icon::Critical);
        if (command == QLatin1String("codes"))
            QCOMPARE(msg::messages().last().text, S("代码库导出被取消或发生错误！"));
        QVERIFY(!QFileInfo::exists(m_folder->path(QStringLiteral("temp/out.mdb"))));
        QFile f(own);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
};

QTEST_MAIN(TestModalWaits)
#include "test_modalwaits.moc"

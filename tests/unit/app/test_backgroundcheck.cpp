// The quick check that runs beside the first list: its failure is told
// once, however the start's opens and the check interleave.
#include <gtest/gtest.h>

#include "support/checkwatch.h"
#include "support/testsupport.h"

#include "app/datafiles.h"
#include "app/projectlist.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>

using namespace qolva;

// The start's opens of a current-year file damaged where only the quick
// check reads, in the orders they can meet the check: the first list's
// opens ("list"), which swallow a refusal as the start does, and an open
// that waits for the check ("open"), whose refusal is its caller's to tell;
// "end N" waits until N checks have ended. Once the events run, the
// failure has been told once, naming the file.
TEST(BackgroundCheck, AFailureIsToldOnceHoweverTheOpensMeetTheCheck)
{
    test::ProgramFolder folder;
    const QString file = currentYearDbPath();
    test::insertProject(file, QStringLiteral("P"), QStringLiteral("U"));
    test::damageRootPage(file, QStringLiteral("zZhishichanquan_key"));
    const QString damaged = QStringLiteral("文件“%1”已损坏，无法使用。").arg(QDir::toNativeSeparators(file));
    const db::OpenFlags firstList = db::OpenFlags::ReadOnly | db::OpenFlags::BesideCheck;

    const std::pair<const char *, QStringList> orders[] = {
        {"the list's opens after its check ended", {"list", "end 1", "list", "list"}},
        {"the list's opens while its check runs", {"hold", "list", "list", "list", "release", "end 1"}},
        {"an open took the failure, then the list", {"list", "end 1", "open", "list", "end 2", "list"}},
        {"an open waits for the running check, then the list", {"hold", "list", "open", "list", "end 2", "list"}},
    };
    for (const auto &[what, steps] : orders) {
        test::CheckWatch checks;
        db::forgetCheckedFiles();
        QCoreApplication::processEvents();
        ui::testing::clearMessages();
        int listed = 0;
        for (const QString &step : steps) {
            try {
                if (step == QLatin1String("list"))
                    listed += int(readProjectRows(file, ProjectListQuery::all(), firstList).size());
                else if (step == QLatin1String("open"))
                    db::Connection c(file);
                else if (step.startsWith(QLatin1String("end ")))
                    checks.waitForTheEnd(step.mid(4).toInt());
                else
                    checks.hold(step == QLatin1String("hold"));
            } catch (const db::DbError &e) {
                EXPECT_EQ(step.toStdString(), "open") << what << ": " << e.message().toStdString();
                EXPECT_EQ(e.message(), damaged) << what;
            }
        }
        checks.waitForTheEnd(1);
        QCoreApplication::processEvents();
        QStringList told;
        for (const auto &m : ui::testing::messages())
            told << m.text;
        EXPECT_EQ(told, QStringList{damaged}) << what;
        // Every list read the file, beside the check.
        EXPECT_EQ(listed, int(steps.count(QStringLiteral("list")))) << what;
    }
}

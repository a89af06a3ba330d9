/*
 * Checks writeStatisticsDbf and nationalStatisticsRows. Rows made of a code and seven amounts are
 * written as a dBase III file marked with the GBK code page. The header is inspected as raw bytes,
 * and fields and records are read back through the shapelib DBF reader. The last test checks that
 * the built rows come from both national forms in order and leave no temp table.
 */
#include <gtest/gtest.h>

#include "support/testsupport.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "reports/statdbf.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <shapefil.h>

using namespace qolva;

TEST(StatisticsDbf, FieldsLanguageByteAndGbkText)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("上报数据"));   // no extension: used as typed
    // Fixes the date the writer stamps into the header, then clears it with a null date so later
    // tests use the real date.
    setFixedToday(QDate(2031, 2, 3));
    reports::writeStatisticsDbf(target, {{QStringLiteral("CJB01"), 3, 1, 1, 0, 0, 0, 0},
                                         {QStringLiteral("统计"), 6, 2, 4, 0, 0, 0, -1}});
    setFixedToday(QDate());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 32);
    EXPECT_EQ(quint8(bytes.at(0)), 0x03);   // dBase III
    // The header date (years since 1900, month, day) is the run's date.
    EXPECT_EQ(quint8(bytes.at(1)), 131);
    EXPECT_EQ(quint8(bytes.at(2)), 2);
    EXPECT_EQ(quint8(bytes.at(3)), 3);
    EXPECT_EQ(quint8(bytes.at(29)), 0x7A);  // code page 936
    // The writer keeps the path exactly as typed and adds no .dbf extension.
    EXPECT_FALSE(QFile::exists(target + QStringLiteral(".dbf")));

    // The library reads only files named .dbf.
    const QString copy = dir.filePath(QStringLiteral("copy.dbf"));
    ASSERT_TRUE(QFile::copy(target, copy));
    DBFHandle h = DBFOpen(QFile::encodeName(copy).constData(), "rb");
    ASSERT_NE(h, nullptr);
    QStringList names;
    for (int i = 0; i < DBFGetFieldCount(h); ++i) {
        // dBase field names hold at most 11 characters, so 12 zeroed bytes always leave room for
        // the terminator.
        char name[12] = {};
        DBFGetFieldInfo(h, i, name, nullptr, nullptr);
        names << QString::fromLatin1(name);
    }
    EXPECT_EQ(names, reports::statisticsDbfFields());
    ASSERT_EQ(DBFGetRecordCount(h), 2);
    EXPECT_STREQ(DBFReadStringAttribute(h, 0, 0), "CJB01");
    QStringDecoder gbk("GBK");
    ASSERT_TRUE(gbk.isValid());
    // The second record's code is stored as GBK bytes and decodes back to the original text.
    EXPECT_EQ(QString(gbk.decode(QByteArray(DBFReadStringAttribute(h, 1, 0)))), QStringLiteral("统计"));
    EXPECT_EQ(DBFReadIntegerAttribute(h, 1, 1), 6);
    // A negative amount is kept as written.
    EXPECT_EQ(DBFReadIntegerAttribute(h, 1, 7), -1);
    DBFClose(h);
}

TEST(StatisticsDbf, FailedWriteLeavesTargetUnchanged)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("old.dbf"));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
    f.close();
    // A character GBK cannot hold stops the write before the target is touched.
    EXPECT_THROW(reports::writeStatisticsDbf(target, {{QString::fromUtf8("\xF0\x9F\x98\x80"), 1, 0, 0, 0, 0, 0, 0}}),
                 db::DbError);
    // The file written earlier is reopened read-only to compare its bytes.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old contents"));
}

TEST(StatisticsDbf, BothFormsInOrderAndDatabaseUnchanged)
{
    test::ProgramFolder folder;
    db::Connection c(gConnString);
    // With the program folder's database, the rows are expected to be the template rows of
    // DJ_GFKJB1 followed by those of DJ_GFKJB2.
    const auto rows = reports::nationalStatisticsRows(c);
    const int form1 = c.scalar(QStringLiteral("SELECT COUNT(*) FROM DJ_GFKJB1")).toInt();
    const int form2 = c.scalar(QStringLiteral("SELECT COUNT(*) FROM DJ_GFKJB2")).toInt();
    ASSERT_EQ(int(rows.size()), form1 + form2);
    EXPECT_EQ(rows.front().at(0).toString(), QStringLiteral("CJB01"));
    // The first row after form one's count must be form two's first row in insertion order.
    EXPECT_EQ(rows.at(size_t(form1)).at(0).toString(),
              c.scalar(QStringLiteral("SELECT BH FROM DJ_GFKJB2 ORDER BY rowid")).toString());
    EXPECT_FALSE(c.tableExists(QStringLiteral("temp")));
}

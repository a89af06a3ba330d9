#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "admin/adminpassword.h"
#include "admin/regnumbers.h"

using namespace qolva::admin;

TEST(AdminPassword, Pbkdf2MatchesPublishedVectors)
{
    // PBKDF2-HMAC-SHA256 vectors of RFC 7914, section 11.
    EXPECT_EQ(pbkdf2Sha256("passwd", "salt", 1, 64).toHex(),
              QByteArray("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                         "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(pbkdf2Sha256("Password", "NaCl", 80000, 64).toHex(),
              QByteArray("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                         "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

TEST(AdminPassword, StoredHashIsSaltedAndChecksExactly)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.dat"));
    const QString b = dir.filePath(QStringLiteral("b.dat"));
    storePassword(a, QStringLiteral("密码Abc"));
    storePassword(b, QStringLiteral("密码Abc"));
    QFile fa(a), fb(b);
    ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly));
    const QByteArray ca = fa.readAll();
    EXPECT_NE(ca, fb.readAll());
    EXPECT_FALSE(ca.contains("Abc"));
    EXPECT_TRUE(checkPassword(a, QStringLiteral("密码Abc")));
    EXPECT_FALSE(checkPassword(a, QStringLiteral("密码abc")));
    EXPECT_FALSE(checkPassword(a, QString()));

    QFile bad(b);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("plain");
    bad.close();
    EXPECT_THROW(checkPassword(b, QStringLiteral("plain")), std::runtime_error);
}

TEST(RegNumbers, SerialsYearsAndStartBox)
{
    EXPECT_EQ(serialText(7), QStringLiteral("007"));
    EXPECT_EQ(serialText(12), QStringLiteral("012"));
    EXPECT_EQ(serialText(1000), QStringLiteral("1000"));
    EXPECT_EQ(defaultRegYear(QDate(2021, 1, 31)), QStringLiteral("2020"));
    EXPECT_EQ(defaultRegYear(QDate(2021, 2, 1)), QStringLiteral("2021"));
    qint64 v = -1;
    EXPECT_TRUE(parseSerial(QStringLiteral("0"), &v));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(parseSerial(QStringLiteral("011"), &v));
    EXPECT_EQ(v, 11);
    for (const char *bad : {"", " ", "a", "-1", "+2", "1.5"})
        EXPECT_FALSE(parseSerial(QString::fromLatin1(bad), &v)) << bad;
}

#include "reports/statdbf.h"

#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "reports/natforms.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <iconv.h>
#include <shapefil.h>

#include <memory>

namespace qolva::reports {

namespace {

constexpr int CodeWidth = 20;
constexpr int NumberWidth = 12;
// Language driver of the simplified Chinese code page 936.
constexpr const char *Gbk936 = "LDID/122";

// UTF-8 text as GBK bytes; throws when a character has no GBK form.
QByteArray toGbk(const QString &text)
{
    const QByteArray in = text.toUtf8();
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw db::DbError(QStringLiteral("无法转换文字编码（GBK）。"));
    QByteArray out(in.size() * 2 + 4, '\0');
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (rc == size_t(-1))
        throw db::DbError(QStringLiteral("文字“%1”无法以GBK编码写入数据文件。").arg(text));
    out.truncate(out.size() - int(dstLeft));
    return out;
}

struct DbfCloser {
    void operator()(DBFInfo *h) const { DBFClose(h); }
};

} // namespace

QStringList statisticsDbfFields()
{
    return {QStringLiteral("BH"), QStringLiteral("HJ"),   QStringLiteral("DLKYJG"), QStringLiteral("DZYX"),
            QStringLiteral("QY"), QStringLiteral("KYZZQY"), QStringLiteral("YLJG"), QStringLiteral("QT")};
}

std::vector<StatRow> readFormRows(db::Connection &conn)
{
    const QStringList fields = statisticsDbfFields();
    QSqlQuery q = conn.exec(QStringLiteral("SELECT %1 FROM main.\"temp\" ORDER BY rowid").arg(fields.join(QLatin1Char(','))));
    std::vector<StatRow> rows;
    while (q.next()) {
        StatRow r;
        for (int i = 0; i < fields.size(); ++i)
            r << q.value(i);
        rows.push_back(r);
    }
    return rows;
}

std::vector<StatRow> nationalStatisticsRows(db::Connection &conn)
{
    std::vector<StatRow> rows;
    for (auto build : {&BuildNationalTable1, &BuildNationalTable2}) {
        db::Transaction t(conn, {QStringLiteral("main")});   // never committed: the scratch table goes with the rollback
        build(conn);
        for (StatRow &r : readFormRows(conn))
            rows.push_back(std::move(r));
    }
    return rows;
}

namespace {
// A whole number in plain digits; one wider than the field is refused.
bool writeWholeNumber(DBFHandle h, int record, int field, long long value)
{
    if (QByteArray::number(value).size() > NumberWidth)
        throw db::DbError(kSumOutOfRangeText);
    // Whole numbers of up to 12 digits are exact as a double; the library
    // writes them without a fraction or an exponent.
    return DBFWriteDoubleAttribute(h, record, field, double(value));
}
} // namespace

void writeStatisticsDbf(const QString &target, const std::vector<StatRow> &rows)
{
    // The library names its file itself, so it writes into a private folder
    // and the finished file is then copied over the target in one step.
    QTemporaryDir work;
    if (!work.isValid())
        throw db::DbError(QStringLiteral("无法建立临时文件夹。"));
    const QString file = work.filePath(QStringLiteral("stat.dbf"));
    {
        std::unique_ptr<DBFInfo, DbfCloser> h(DBFCreateEx(QFile::encodeName(file).constData(), Gbk936));
        if (!h)
            throw db::DbError(QStringLiteral("无法建立数据文件。"));
        // The header carries the date of the run (the library's default is a fixed day).
        const QDate day = today();
        DBFSetLastModifiedDate(h.get(), day.year() - 1900, day.month(), day.day());
        const QStringList fields = statisticsDbfFields();
        for (int i = 0; i < fields.size(); ++i) {
            const QByteArray name = fields.at(i).toLatin1();
            const int added = i == 0 ? DBFAddField(h.get(), name.constData(), FTString, CodeWidth, 0)
                                     : DBFAddField(h.get(), name.constData(), FTInteger, NumberWidth, 0);
            if (added < 0)
                throw db::DbError(QStringLiteral("无法建立数据文件的字段%1。").arg(fields.at(i)));
        }
        int record = 0;
        for (const StatRow &r : rows) {
            for (int i = 0; i < fields.size() && i < r.size(); ++i) {
                const bool ok = i == 0 ? DBFWriteStringAttribute(h.get(), record, i, toGbk(r.at(i).toString()).constData())
                                       : writeWholeNumber(h.get(), record, i, r.at(i).toLongLong());
                if (!ok)
                    throw db::DbError(QStringLiteral("数据文件的第%1行写入失败。").arg(record + 1));
            }
            ++record;
        }
    }
    db::copyFileOver(file, target);
}

} // namespace qolva::reports

#include "admin/adminpassword.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <stdexcept>

#include "platform/db/database.h"
#include "platform/paths/programfolder.h"

namespace qolva::admin {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QOLVA-PBKDF2-SHA256");
constexpr int kSaltLength = 16;
constexpr int kHashLength = 32;

// Constant-time comparison of two byte strings of equal length.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

[[noreturn]] void badFile(const QString &file)
{
    throw std::runtime_error(QStringLiteral("密码文件“%1”已损坏，无法读取。").arg(file).toStdString());
}

} // namespace

QString AdminPasswordFile()
{
    QString root = paths::root();
    if (!root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');
    return root + QStringLiteral("key.dat");
}

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength)
{
    QByteArray out;
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    for (quint32 block = 1; out.size() < keyLength; ++block) {
        QByteArray counter(4, '\0');
        counter[0] = char(block >> 24);
        counter[1] = char(block >> 16);
        counter[2] = char(block >> 8);
        counter[3] = char(block);
        mac.reset();
        mac.addData(salt);
        mac.addData(counter);
        QByteArray u = mac.result();
        QByteArray t = u;
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (qsizetype k = 0; k < t.size(); ++k)
                t[k] = char(t[k] ^ u[k]);
        }
        out += t;
    }
    return out.left(keyLength);
}

bool checkPassword(const QString &file, const QString &password)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("无法读取密码文件“%1”。").arg(file).toStdString());
    const QList<QByteArray> parts = f.readAll().trimmed().split('$');
    if (parts.size() != 4 || parts[0] != kMagic)
        badFile(file);
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray hash = QByteArray::fromBase64(parts[3]);
    if (!ok || iterations < 1 || salt.isEmpty() || hash.size() != kHashLength)
        badFile(file);
    return sameBytes(pbkdf2Sha256(password.toUtf8(), salt, iterations, kHashLength), hash);
}

void storePassword(const QString &file, const QString &password)
{
    QByteArray salt(kSaltLength, '\0');
    for (char &c : salt)
        c = char(QRandomGenerator::system()->bounded(256));
    const QByteArray hash = pbkdf2Sha256(password.toUtf8(), salt, kPasswordIterations, kHashLength);
    const QByteArray content = kMagic + '$' + QByteArray::number(kPasswordIterations) + '$' + salt.toBase64() + '$'
                               + hash.toBase64() + '\n';
    db::replaceFile(file, [&](const QString &tmp) {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size() || !f.flush())
            throw db::DbError(QStringLiteral("无法写入密码文件“%1”。").arg(file));
    });
}

} // namespace qolva::admin

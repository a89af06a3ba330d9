#pragma once
// The administrator password file key.dat in the program folder. It holds a
// salted PBKDF2-HMAC-SHA256 hash of the password, never the password itself.

#include <QByteArray>
#include <QString>

namespace qolva::admin {

inline const QString kPasswordMissingText =
    QStringLiteral("密码文件丢失，请联系该软件程序的发行部门以获得初始密码文件！");

// Path of key.dat in the program folder.
QString AdminPasswordFile();

// PBKDF2 with HMAC-SHA256 (RFC 8018).
QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyLength);

// True when the file exists and holds the hash of this password (exact
// comparison). Throws std::runtime_error with a message fit to show when the
// file cannot be read or is not a password file.
bool checkPassword(const QString &file, const QString &password);

// Replaces the file with the hash of a new password under a fresh random
// salt; the file is written beside and renamed over. Throws db::DbError.
void storePassword(const QString &file, const QString &password);

// Number of PBKDF2 rounds of newly stored passwords.
inline constexpr int kPasswordIterations = 200000;

} // namespace qolva::admin

// Writes the initial administrator password file.
// Usage: mkkeyfile OUTPUT PASSWORD
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <exception>

#include "admin/adminpassword.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkkeyfile OUTPUT PASSWORD\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(out).absolutePath());
    try {
        qolva::admin::storePassword(out, QString::fromUtf8(argv[2]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "mkkeyfile: %s\n", e.what());
        return 1;
    }
    return 0;
}

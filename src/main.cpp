#include "main/startup.h"
#include "platform/heap.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    qolva::platform::growHeapInLargeSteps();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("qolva"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));

    // The standard dialogs in Chinese, where Qt's translations are installed.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTranslator);

    for (const char *family : {"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Source Han Sans SC"}) {
        if (QFontDatabase::families().contains(QString::fromLatin1(family))) {
            QFont f(QString::fromLatin1(family));
            f.setPointSize(9);
            app.setFont(f);
            break;
        }
    }
    return qolva::Main(app);
}

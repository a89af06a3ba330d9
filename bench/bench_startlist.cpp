// The program started as a user starts it, up to the first painting of its
// project list; then the process ends. Timed from outside, the whole process
// gives the start-to-list figure; the same start on a folder with the blank
// database is the empty start that figure is taken against.
//
//   bench_startlist [--no-heap-tuning] --home DIR
//       starts the program on the program folder DIR and ends once the main
//       list is painted; prints "peak_mib <n>", the process's peak memory.
//       --no-heap-tuning leaves the C library's heap as it is by default
//       (the program always sets it up), to show what that set-up gains.
//   bench_startlist --prepare small|full N DIR
//       makes DIR a new program folder whose current-year database holds N
//       generated projects: small rows (a name, a unit and a year each) or
//       full rows (every project table filled, as bench_projectlist makes
//       them). N = 0 leaves the blank database. A folder already prepared is
//       kept as it is.
//
// Beside it, the sqlite3 tool reads the list's columns from the same file:
//   sqlite3 -readonly DIR/qolvadata/QOLVA1.mdb "SELECT XH_CGDJH,BZHU2,MC_XMZ,MC_DW,
//     DJ_RQ,CG_LX,RYS,ZG_BM,DC_BJ,JCSJB.rowid FROM JCSJB" >/dev/null   (one line)
// bench_projectlist's BM_StartToList runs the three in turn.
#include "benchdata.h"

#include "app/datafiles.h"
#include "main/startup.h"
#include "platform/heap.h"
#include "platform/paths/programfolder.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace qolva;

namespace {

// Ends the event loop once the main window's list has painted itself.
class ListPainted : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && watched->parent()
            && watched->parent()->objectName() == QLatin1String("ListView1")) {
            m_seen = true;
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_seen = false;
};

int prepare(int argc, char **argv)
{
    if (argc != 5 || (std::strcmp(argv[2], "small") != 0 && std::strcmp(argv[2], "full") != 0)) {
        std::fprintf(stderr, "usage: %s --prepare small|full N DIR\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const bool full = std::strcmp(argv[2], "full") == 0;
    const int n = QByteArray(argv[3]).toInt();
    const QString dir = QFile::decodeName(argv[4]);
    const QString done = dir + QStringLiteral("/.prepared");
    if (QFileInfo::exists(done))
        return 0;
    paths::setRoot(dir);
    paths::populate();
    if (n > 0) {
        if (full)
            bench::generateProjects(currentYearDbPath(), n);
        else
            bench::generateSmallProjects(currentYearDbPath(), n);
    }
    QFile marker(done);
    return marker.open(QIODevice::WriteOnly) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--no-heap-tuning") == 0) {
        --argc;
        ++argv;
    } else {
        platform::growHeapInLargeSteps();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        setUpApplication(app);
        ListPainted painted;
        app.installEventFilter(&painted);
        rc = Main(app);
    }
    std::printf("peak_mib %.1f\n", bench::peakMemoryMb());
    return rc;
}

// The program started as a user starts it, up to the first painting of its
// project list; then the process ends. Timed from outside, the whole process
// gives the start-to-list figure; the same start on a folder with the blank
// database is the empty start that figure is taken against.
//
//   bench_startlist [--no-heap-tuning] [--first-pick] --home DIR
//       starts the program on the program folder DIR and ends once the main
//       list is painted; prints "peak_mib <n>", the process's peak memory.
//       --no-heap-tuning leaves the C library's heap as it is by default
//       (the program always sets it up), to show what that set-up gains.
//       --first-pick then makes the user's first action, a pick of 应用技术
//       in the main window's type filter, twice, and prints each pick's
//       time: "first_pick_ms <n>" (the first open of the current-year file
//       after the first list, which waits for the file's quick check begun
//       beside that list) and "again_ms <n>" (the same pick, nothing to wait
//       for). bench_firstaction runs it.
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
#include "main/frm_zhu.h"
#include "main/startup.h"
#include "platform/heap.h"
#include "platform/paths/programfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <cstring>

using namespace qolva;

namespace {

// The user's first action: a pick in the main window's type filter, twice,
// each timed.
void pickTypeTwice()
{
    frm_zhu *w = mainWindow();
    const int pick = w->Combo1->findText(QStringLiteral("应用技术"));
    double ms[2] = {-1, -1};
    for (double &m : ms) {
        QElapsedTimer t;
        t.start();
        w->Combo1->setCurrentIndex(pick);
        Q_EMIT w->Combo1->activated(pick);
        m = double(t.nsecsElapsed()) / 1e6;
    }
    std::printf("first_pick_ms %.1f\nagain_ms %.1f\n", ms[0], ms[1]);
}

// Ends the event loop once the main window's list has painted itself, after
// the first pick when asked for.
class ListPainted : public QObject {
public:
    explicit ListPainted(bool firstPick) : m_firstPick(firstPick) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (!m_seen && e->type() == QEvent::Paint && watched->parent()
            && watched->parent()->objectName() == QLatin1String("ListView1")) {
            m_seen = true;
            QMetaObject::invokeMethod(
                qApp,
                [firstPick = m_firstPick] {
                    if (firstPick)
                        pickTypeTwice();
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_firstPick;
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
    const bool firstPick = argc > 1 && std::strcmp(argv[1], "--first-pick") == 0;
    if (firstPick) {
        --argc;
        ++argv;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int rc = 0;
    {
        QApplication app(argc, argv);
        setUpApplication(app);
        ListPainted painted(firstPick);
        app.installEventFilter(&painted);
        rc = Main(app);
    }
    std::printf("peak_mib %.1f\n", bench::peakMemoryMb());
    return rc;
}

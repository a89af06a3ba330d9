#include "app/oncefree.h"

#include "platform/db/companions.h"
#include "platform/db/database.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace qolva {

namespace {

constexpr int kTryAgainMs = 250;

// Whether the step ran (or failed for another reason than a lock).
bool tryStep(const std::function<void()> &step, const std::function<void(const db::DbError &)> &failed)
{
    try {
        const db::NoLockWait atOnce;
        step();
    } catch (const db::DbError &e) {
        if (e.held())
            return false;
        if (failed)
            failed(e);
    }
    return true;
}

// A job is under way: one of its boxes or dialogs runs an event loop of
// its own (the application's own loop is the first).
bool jobUnderWay()
{
    return QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1;
}

QString timerName(const QString &key) { return QStringLiteral("onceFree:") + key; }

} // namespace

bool runOnceFree(QObject *context, const QString &key, const std::function<void()> &step,
                 const std::function<void(const db::DbError &)> &failed, const QString &tellHeld)
{
    if (!context)
        context = QCoreApplication::instance();
    const QString name = timerName(key);
    for (QTimer *earlier : context->findChildren<QTimer *>(name, Qt::FindDirectChildrenOnly)) {
        earlier->stop();
        earlier->deleteLater();
    }
    if (tryStep(step, failed))
        return true;
    auto *timer = new QTimer(context);
    timer->setObjectName(name);
    timer->setInterval(kTryAgainMs);
    QElapsedTimer since;
    since.start();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, step, failed, tellHeld, since, told = false]() mutable {
        if (jobUnderWay())
            return;
        if (tryStep(step, failed)) {
            timer->stop();
            timer->deleteLater();
        } else if (!tellHeld.isEmpty() && !told && since.hasExpired(db::kLockWaitMs)) {
            told = true;
            ui::error(db::heldText(tellHeld));
        }
    });
    timer->start();
    return false;
}

} // namespace qolva

#include "testsupport.h"

#include "app/globals.h"
#include "app/datafiles.h"
#include "main/frm_zhu.h"
#include "platform/ui/clock.h"
#include "project_form/projectwindows.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace qolva::test {

ProgramFolder::ProgramFolder() : m_dir(std::make_unique<QTemporaryDir>())
{
    if (!m_dir->isValid())
        throw std::runtime_error("cannot create a temporary folder");
    paths::setRoot(m_dir->path());
    paths::populate();
    gConnString = currentYearDbPath();
    gAppTitle = QStringLiteral("QOLVA2020版");
    gListSql = ProjectListQuery::all();
    ui::testing::setScripted(true);
    ui::testing::setDialogsScripted(true);
}

ProgramFolder::~ProgramFolder()
{
    ui::testing::setScripted(false);
    ui::testing::setDialogsScripted(false);
}

QString ProgramFolder::root() const { return m_dir->path(); }
QString ProgramFolder::path(const QString &relative) const { return paths::resolve(relative); }

void ProgramFolder::addSiblings()
{
    const QString src = paths::siblingBlankDir();
    QDirIterator it(src, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        const QString dst = m_dir->path() + QLatin1Char('/') + QDir(src).relativeFilePath(f);
        QDir().mkpath(QFileInfo(dst).absolutePath());
        QFile::remove(dst);
        QFile::copy(f, dst);
        QFile::setPermissions(dst, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void closeProjectWindows()
{
    ui::testing::setNextAnswer(ui::Answer::No);
    project_form::closeProjectWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

WindowFolder::WindowFolder()
{
    setFixedToday(QDate(2020, 6, 15));
    gSkipWordNotice = true;
    gSummaryEdited = false;
    gEditMode = QStringLiteral("0");
    ui::testing::clearMessages();
}

WindowFolder::~WindowFolder()
{
    closeProjectWindows();
    if (mainWindowExists())
        delete mainWindow();
    setFixedToday(QDate());
}

void insertProject(const QString &dbPath, const QString &name, const QString &unit, const QString &type,
                   const QString &year)
{
    db::Connection c(dbPath);
    c.exec(QStringLiteral("INSERT INTO JCSJB (MC_XMZ, MC_DW, CG_LX, DJ_RQ) VALUES (?,?,?,?)"), {name, unit, type, year});
    c.exec(QStringLiteral("INSERT INTO XMJJ (MC_XMZ, MC_DW, DJ_RQ) VALUES (?,?,?)"), {name, unit, year});
}

QList<QStringList> tableTexts(const QString &docPath, int n)
{
    doc::Document d = doc::Document::open(docPath);
    doc::Table &t = d.table(n);
    QList<QStringList> rows;
    for (int r = 1; r <= t.rowCount(); ++r) {
        QStringList row;
        for (int c = 1; c <= t.cellCount(r); ++c)
            row << t.cell(r, c).text();
        rows << row;
    }
    return rows;
}

int countRows(const QString &dbPath, const QString &sql, const QVariantList &binds)
{
    db::Connection c(dbPath);
    QSqlQuery q = c.exec(sql, binds);
    int n = 0;
    while (q.next())
        ++n;
    return n;
}

} // namespace qolva::test

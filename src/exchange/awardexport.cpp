#include "exchange/awardexport.h"

#include "app/datafiles.h"
#include "app/globals.h"
#include "app/marks.h"
#include "app/oncefree.h"
#include "app/projectlist.h"
#include "app/regnumber.h"
#include "app/text.h"
#include "exchange/jobrecord.h"
#include "platform/db/database.h"
#include "platform/doc/document.h"
#include "platform/doc/wordprocessor.h"
#include "platform/paths/programfolder.h"
#include "platform/paths/systemtext.h"
#include "platform/ui/clock.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/messagebox.h"
#include "project_form/summary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace qolva::exchange {

namespace {

QString S(const char *utf8) { return QString::fromUtf8(utf8); }
QString native(const QString &path) { return QDir::toNativeSeparators(path); }

const QString kNameSeparator = S("、");
const QString kInventionAward = S("发明奖");
const QString kProgressAward = S("进步奖");

// The two award programs; the aliases name their databases on the job's
// connection.
enum Target { Veskar = 0, Noldri = 1 };
constexpr Target kTargets[] = {Veskar, Noldri};

QString alias(Target t) { return t == Noldri ? QStringLiteral("noldri") : QStringLiteral("veskar"); }
QString programName(Target t) { return t == Noldri ? QStringLiteral("NOLDRI") : QStringLiteral("VESKAR"); }
QString documentFolder(Target t)
{
    return paths::resolve(t == Noldri ? QStringLiteral("PEXU\\NonceData\\xm_doc") : QStringLiteral("NonceData\\xm_doc"));
}
Target targetOf(const QString &awardText) { return awardText == kInventionAward ? Noldri : Veskar; }

void showError(const QString &text) { ui::msgBox(text, S("错误"), ui::Icon::Critical); }

// A project of the export as JCSJB holds it; Null reads as "".
struct Project {
    qint64 rowId = 0;
    QString number, name, unit, award;
    QString unitNature, secrecy, application, taskSource, scope, department, persons, units;

    // BZHU2, or the progress award when it is blank.
    QString awardText() const { return trimBlanks(award).isEmpty() ? kProgressAward : award; }
    Target target() const { return targetOf(awardText()); }
};

std::vector<Project> markedProjects(db::Connection &c)
{
    std::vector<Project> out;
    QSqlQuery q = c.exec(QStringLiteral(
        "SELECT rowid, XH_CGDJH, MC_XMZ, MC_DW, BZHU2, XZ_DW, CG_MJ, YY_QK, RW_LY, YY_FW, ZG_BM, RYS, DWS "
        "FROM main.JCSJB WHERE DC_BJ <> 0 ORDER BY rowid"));
    while (q.next()) {
        Project p;
        p.rowId = q.value(0).toLongLong();
        QString *fields[] = {&p.number, &p.name, &p.unit, &p.award, &p.unitNature, &p.secrecy, &p.application,
                             &p.taskSource, &p.scope, &p.department, &p.persons, &p.units};
        for (int i = 0; i < int(std::size(fields)); ++i)
            *fields[i] = q.value(i + 1).toString();
        out.push_back(std::move(p));
    }
    return out;
}

void unmarkByKey(db::Connection &c, const Project &p)
{
    c.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ = 0 WHERE MC_XMZ = ? AND MC_DW = ? AND DC_BJ <> 0"),
           {p.name, p.unit});
}

// ---------------------------------------------------------------------------
// Registration numbers

void refuseEmptyNumber(db::Connection &c, const Project &p)
{
    ui::info(S("项目“%1”登记号为空，不能导出到报奖励数据库").arg(p.name), S("错误"));
    unmarkByKey(c, p);
}

// Asks for the number of a project without one until a well-formed number
// is typed or the user gives up. A number stored here stays stored.
void promptForNumber(db::Connection &c, const Project &p)
{
    const QString prompt = S("登记号为空") + S("请输入登记号") + QString(23, QLatin1Char(' ')) +
                           S("登记号只能为大写字母和数字 ");
    for (;;) {
        const ui::Answer a = ui::msgBox(S("申请单位为“%1”的项目“%2”登记号为空，是否输入登记号").arg(p.unit, p.name),
                                        ui::kInfoTitle, ui::Icon::None, ui::Buttons::YesNo, ui::Answer::Yes);
        if (a != ui::Answer::Yes)
            return refuseEmptyNumber(c, p);
        bool ok = false;
        const QString number = trimBlanks(ui::inputText(prompt, gAppTitle, QString(), &ok)).toUpper();
        if (!ok || number.isEmpty())
            return refuseEmptyNumber(c, p);
        if (!CheckRegistrationNumber(number))
            continue;
        if (c.scalar(QStringLiteral("SELECT count(*) FROM main.JCSJB WHERE XH_CGDJH = ?"), {number}).toLongLong() > 0) {
            ui::info(S("登记号已存在,不能重复填入"), S("错误"));
            unmarkByKey(c, p);
            return;
        }
        c.exec(QStringLiteral("UPDATE main.JCSJB SET XH_CGDJH = ? WHERE MC_XMZ = ? AND MC_DW = ? AND DC_BJ <> 0"),
               {number, p.name, p.unit});
        return;
    }
}

void askForMissingNumbers(db::Connection &c)
{
    for (const Project &p : markedProjects(c)) {
        // A record that shares its key with one asked for before was numbered
        // or refused with it.
        const QString stillEmpty = QStringLiteral(
            "SELECT count(*) FROM main.JCSJB WHERE rowid = ? AND DC_BJ <> 0 AND trim(ifnull(XH_CGDJH, ''), ' ') = ''");
        if (c.scalar(stillEmpty, {p.rowId}).toLongLong() > 0)
            promptForNumber(c, p);
    }
}

void refuseUnusableNumbers(db::Connection &c)
{
    for (const Project &p : markedProjects(c)) {
        if (usableAsDocumentName(p.number))
            continue;
        ui::info(S("项目“%1”的登记号“%2”不能用作文件名，不能导出到报奖励数据库").arg(p.name, p.number), S("错误"));
        unmarkByKey(c, p);
    }
}

// ---------------------------------------------------------------------------
// Pre-flight: everything the export reads or writes is there before any
// document or row is written. Each check throws a text naming what is wrong.

struct Failure {
    QString text;
};

const QList<QPair<QString, QStringList>> &awardTables()
{
    static const QList<QPair<QString, QStringList>> tables = {
        {QStringLiteral("KJCG_DATA_XMJB"),
         {QStringLiteral("XH_CGDJH"), QStringLiteral("XH_XM"), QStringLiteral("MC_XMZ"), QStringLiteral("SB_DW"),
          QStringLiteral("CG_MJ"), QStringLiteral("XM_SFYY"), QStringLiteral("RW_LY"), QStringLiteral("YY_FW"),
          QStringLiteral("ZG_BM"), QStringLiteral("ZG_BMMC"), QStringLiteral("RYS"), QStringLiteral("DWS"),
          QStringLiteral("XM_SBND")}},
        {QStringLiteral("KJCG_DATA_WCR"),
         {QStringLiteral("XH_CGDJH"), QStringLiteral("NO_WCR"), QStringLiteral("XM"), QStringLiteral("XM_SBND")}},
        {QStringLiteral("RELATION_XM_WCDW"),
         {QStringLiteral("XH_CGDJH"), QStringLiteral("DW_MC"), QStringLiteral("NO_WCDW"), QStringLiteral("XM_SBND")}},
        {QStringLiteral("KJCG_DATA_WCDW"), {QStringLiteral("DW_MC"), QStringLiteral("ZG_BM"), QStringLiteral("DW_XZ")}},
    };
    return tables;
}

// Attaches an award database and checks the tables and columns the export
// uses. The sibling program's own triggers and other tables are its affair.
void attachAwardDatabase(db::Connection &c, Target t)
{
    const QString path = siblingProjectDbPath(t == Noldri);
    const QString file = native(path);
    try {
        c.attach(path, alias(t));
        if (c.scalar(QStringLiteral("PRAGMA %1.quick_check").arg(alias(t))).toString() != QLatin1String("ok"))
            throw Failure{S("文件“%1”已损坏，无法使用。").arg(file)};
    } catch (const db::DbError &e) {
        throw Failure{e.message()};
    }
    for (const auto &[table, columns] : awardTables()) {
        if (!c.tableExists(table, alias(t)))
            throw Failure{S("文件“%1”中缺少数据表 %2。").arg(file, table)};
        const QStringList have = c.columns(table, alias(t));
        for (const QString &col : columns) {
            if (!have.contains(col, Qt::CaseInsensitive))
                throw Failure{S("文件“%1”的数据表 %2 中缺少字段 %3。").arg(file, table, col)};
        }
    }
}

QString checkedTemplate()
{
    const QString path = awardSummaryTemplatePath();
    if (path.isEmpty())
        throw Failure{S("找不到项目简介模板“%1”。").arg(native(paths::resolve(S("NonceData\\template\\项目简介.dot"))))};
    try {
        doc::Document t = doc::Document::open(path);
        t.table(1).cell(3, 1);
    } catch (const doc::DocError &e) {
        throw Failure{S("项目简介模板“%1”不能使用：%2").arg(native(path), e.message())};
    }
    return path;
}

void checkDocumentFolders(const std::vector<Project> &projects)
{
    QSet<int> used;
    for (const Project &p : projects)
        used.insert(p.target());
    for (Target t : kTargets) {
        if (used.contains(t) && !QFileInfo(documentFolder(t)).isDir())
            throw Failure{S("找不到文件夹“%1”。").arg(native(documentFolder(t)))};
    }
}

// ---------------------------------------------------------------------------
// Duplicates in the award databases

void refuseProjectsAlreadyThere(db::Connection &c, const ProgressText &progress)
{
    for (const Project &p : markedProjects(c)) {
        for (Target t : kTargets) {
            const QString count = QStringLiteral("SELECT count(*) FROM %1.KJCG_DATA_XMJB WHERE XH_CGDJH = ?").arg(alias(t));
            if (c.scalar(count, {p.number}).toLongLong() == 0)
                continue;
            const QString program = programName(t);
            ui::info(S("项目“%1”在%2库中已经存在，如果需要修改请进入%2。如果要继续导入，请进入%2将该项目删除后再执行导入")
                         .arg(p.name, program),
                     S("项目已存在"));
            c.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ = 0 WHERE XH_CGDJH = ? AND DC_BJ <> 0"), {p.number});
        }
        progress(S("正在导出项目%1的基本信息").arg(p.number));
    }
}

// ---------------------------------------------------------------------------
// Persons and units of the exported projects

struct PersonRow {
    QString number, position, name, award;
};
struct UnitRow {
    QString number, name, position, award;
};

QStringList splitNames(const QString &list)
{
    return list.isEmpty() ? QStringList() : list.split(kNameSeparator);
}

QString personName(const QString &name)
{
    QString cut = name.left(30);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return trimBlanks(cut);
}

// Unit names are compared as SQLite's NOCASE does: ASCII letters folded.
QString unitKey(const QString &name)
{
    QString k = name;
    for (QChar &ch : k) {
        if (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
            ch = QChar(ch.unicode() + 32);
    }
    return k;
}

// ---------------------------------------------------------------------------
// Summary documents

struct StagedDocument {
    QString temporary, final;
};

void removeStaged(const std::vector<StagedDocument> &docs)
{
    for (const StagedDocument &d : docs)
        QFile::remove(d.temporary);
}

// Puts each document under its final name, replacing one that a killed
// export left without its row; the names placed are added to placed.
void placeDocuments(const std::vector<StagedDocument> &docs, std::vector<QString> &placed)
{
    for (const StagedDocument &d : docs) {
        if (std::rename(QFile::encodeName(d.temporary).constData(), QFile::encodeName(d.final).constData()) != 0) {
            const int err = errno;
            throw db::DbError(S("无法写入项目简介文档“%1”：%2").arg(native(d.final), paths::systemErrorText(err)));
        }
        placed.push_back(d.final);
        db::passPoint("document");
    }
}

void removePlaced(const std::vector<QString> &placed)
{
    for (const QString &f : placed)
        QFile::remove(f);
}

// The record of the documents that an export puts in place before its
// commit: for each, its program and its registration number, as JSON. The
// start after a kill takes away those whose rows did not come.
const QString kPlacedRecord = QStringLiteral(".qolva-award-placed");

QByteArray placedRecord(const std::vector<Project> &projects)
{
    QJsonArray entries;
    for (const Project &p : projects)
        entries.append(QJsonArray{p.target() == Noldri ? 1 : 0, p.number});
    return QJsonDocument(entries).toJson(QJsonDocument::Compact);
}

// The documents that a killed export put in place before its commit and
// whose rows are not in the award database go; a database that cannot be
// read keeps them, and the record with them, for the next start. The record
// goes once every document it names is decided on: a start killed on the
// way decides on them again.
void removeDocumentsWithoutRows()
{
    QByteArray recorded;
    if (!JobRecord::leftover(kPlacedRecord, &recorded))
        return;
    const QJsonArray entries = QJsonDocument::fromJson(recorded).array();
    bool decided = true;
    for (const QJsonValue &v : entries) {
        const Target t = v[0].toInt() == 1 ? Noldri : Veskar;
        const QString number = v[1].toString();
        if (!usableAsDocumentName(number))
            continue;
        try {
            db::Connection c(siblingProjectDbPath(t == Noldri));
            const QString rows = QStringLiteral("SELECT count(*) FROM KJCG_DATA_XMJB WHERE XH_CGDJH = ?");
            if (c.scalar(rows, {number}).toLongLong() == 0)
                db::removeLeftover(documentFolder(t) + QLatin1Char('/') + number + QStringLiteral("_02.doc"));
        } catch (const db::DbError &) {
            decided = false;
        }
    }
    if (decided)
        JobRecord::remove(kPlacedRecord);
}

// The name of the k-th temporary document.
QString temporaryName(int k) { return QStringLiteral(".qolva-award-%1.tmp").arg(k); }

QString documentPath(Target t, const QString &number)
{
    const QString folder = QDir::cleanPath(QFileInfo(documentFolder(t)).absoluteFilePath());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + number + QStringLiteral("_02.doc"));
    if (QFileInfo(path).absolutePath() != folder)
        throw Failure{S("登记号“%1”不能用作文件名。").arg(number)};
    return path;
}

// No document that another person holds open is written: neither a summary's
// working copy nor a document in an award program's folder.
void refuseDocumentsHeldByOthers(const std::vector<Project> &projects)
{
    for (int k = 0; k < int(projects.size()); ++k) {
        const Project &p = projects[size_t(k)];
        for (const QString &path : {project_form::summaryExportCopyPath(k), documentPath(p.target(), p.number)}) {
            if (const QString other = doc::heldByOtherText(path); !other.isEmpty())
                throw Failure{other};
        }
    }
}

class DocumentWriter {
public:
    explicit DocumentWriter(const QString &templatePath) : m_template(templatePath) {}

    // Writes the project's document under a temporary name beside its final one.
    StagedDocument write(const Project &p, int k)
    {
        const QString working = project_form::summaryExportCopyPath(k);
        try {
            QDir().mkpath(QFileInfo(working).absolutePath());
            if (!project_form::LoadSummaryFile(p.name, p.unit, working))
                writeBlank(working);
        } catch (const db::DbError &e) {
            throw Failure{S("项目“%1”的项目简介无法读取：%2").arg(p.name, e.message())};
        } catch (const doc::DocError &e) {
            throw Failure{S("无法准备空白的项目简介：%1").arg(e.message())};
        }
        std::optional<doc::Document> summary;
        try {
            summary.emplace(doc::Document::open(working));
        } catch (const doc::DocError &e) {
            throw Failure{S("项目“%1”的项目简介无法读取：%2").arg(p.name, e.message())};
        }
        summary->deleteFirstWithNext(S("二、项目简介"));

        StagedDocument staged;
        staged.final = documentPath(p.target(), p.number);
        staged.temporary = QFileInfo(staged.final).absolutePath() + QLatin1Char('/') + temporaryName(k);
        try {
            doc::Document target = doc::Document::open(m_template);
            target.convertToDocument();
            target.insertBody(*summary, target.table(1).cell(3, 1), doc::CellInsert::AtEndOfFirstLine);
            target.saveAs(staged.temporary);
        } catch (const doc::DocError &e) {
            QFile::remove(staged.temporary);
            throw Failure{S("无法写入项目“%1”的项目简介文档“%2”：%3").arg(p.name, native(staged.final), e.message())};
        }
        return staged;
    }

private:
    void writeBlank(const QString &working)
    {
        if (m_blank.isEmpty())
            m_blank = project_form::blankSummaryDocument();
        db::replaceFile(working, [&](const QString &tmp) {
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(m_blank) != m_blank.size() || !f.flush())
                throw db::DbError(S("无法写入文件“%1”：%2").arg(native(working), paths::fileErrorText(f)));
        });
    }

    QString m_template;
    QByteArray m_blank;
};

// ---------------------------------------------------------------------------
// Rows

class RowWriter {
public:
    RowWriter(db::Connection &c, const QString &year) : m_c(c), m_year(year) {}

    void insert(Target t, const QString &table, const QStringList &columns, const QVariantList &values)
    {
        const QString sql = QStringLiteral("INSERT INTO %1.%2 (%3) VALUES (%4)")
                                .arg(alias(t), table, columns.join(QLatin1Char(',')),
                                     QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        // Every value is text; a Null read from the project is written as "".
        QVariantList texts;
        for (const QVariant &v : values)
            texts << (v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
        try {
            m_c.exec(sql, texts);
        } catch (const db::DbError &e) {
            throw e.retold(S("写入“%1”的数据表 %2 失败：%3")
                               .arg(native(siblingProjectDbPath(t == Noldri)), table, e.message()));
        }
    }

    // The code of a text in a code table: the lowest ID's, "" when none.
    QString code(const QString &table, const QString &text)
    {
        const QString key = table + QLatin1Char('\n') + text;
        auto it = m_codes.constFind(key);
        if (it != m_codes.constEnd())
            return *it;
        const QString sql =
            QStringLiteral("SELECT code FROM main.%1 WHERE exp = ? ORDER BY ID IS NULL, ID, rowid LIMIT 1").arg(table);
        const QString found = m_c.scalar(sql, {text}).toString();
        m_codes.insert(key, found);
        return found;
    }

    bool unitKnown(Target t, const QString &name)
    {
        const QString sql = QStringLiteral("SELECT count(*) FROM %1.KJCG_DATA_WCDW WHERE DW_MC = ? COLLATE NOCASE").arg(alias(t));
        return m_c.scalar(sql, {name}).toLongLong() > 0;
    }

    db::Connection &connection() { return m_c; }
    const QString &year() const { return m_year; }

private:
    db::Connection &m_c;
    QString m_year;
    QHash<QString, QString> m_codes;
};

struct UnitCodes {
    QString department, nature;
};

void writeRows(RowWriter &w, const std::vector<Project> &projects, const std::vector<PersonRow> &persons,
               const std::vector<UnitRow> &units, AwardExportResult &result, const ProgressText &progress)
{
    QHash<QString, UnitCodes> unitCodes;
    for (const Project &p : projects) {
        const QString nature = w.code(QStringLiteral("DJCG_CODE_ZD_02"), p.unitNature);
        const QString secrecy = w.code(QStringLiteral("DJCG_CODE_ZD_07"), p.secrecy);
        const QString application = w.code(QStringLiteral("DJCG_CODE_ZD_06"), p.application);
        const QString task = w.code(QStringLiteral("DJCG_CODE_ZD_03"), p.taskSource);
        const QString scope = w.code(QStringLiteral("DJCG_CODE_ZD_04"), p.scope);
        const QString department = w.code(QStringLiteral("DJCG_CODE_ZD_14"), p.department);
        const Target t = p.target();
        w.insert(t, QStringLiteral("KJCG_DATA_XMJB"),
                 {QStringLiteral("XH_CGDJH"), QStringLiteral("XH_XM"), QStringLiteral("MC_XMZ"), QStringLiteral("SB_DW"),
                  QStringLiteral("CG_MJ"), QStringLiteral("XM_SFYY"), QStringLiteral("RW_LY"), QStringLiteral("YY_FW"),
                  QStringLiteral("ZG_BM"), QStringLiteral("ZG_BMMC"), QStringLiteral("RYS"), QStringLiteral("DWS"),
                  QStringLiteral("XM_SBND")},
                 {p.number, t == Noldri ? QStringLiteral("02") : QStringLiteral("01"), p.name, p.unit, secrecy,
                  application, task, scope, department, p.department, p.persons, p.units, w.year()});
        (t == Noldri ? result.noldri : result.veskar) += 1;
        unitCodes.insert(unitKey(p.unit), {department, nature});
        w.connection().exec(QStringLiteral("UPDATE main.JCSJB SET SB_BJ = 1 WHERE MC_XMZ = ? AND MC_DW = ?"),
                            {p.name, p.unit});
        progress(S("正在导出项目%1的基本信息").arg(p.name));
    }
    for (const PersonRow &r : persons) {
        w.insert(targetOf(r.award), QStringLiteral("KJCG_DATA_WCR"),
                 {QStringLiteral("XH_CGDJH"), QStringLiteral("NO_WCR"), QStringLiteral("XM"), QStringLiteral("XM_SBND")},
                 {r.number, r.position, r.name, w.year()});
        progress(S("正在导出项目%1的完成人信息").arg(r.number));
    }
    for (const UnitRow &r : units) {
        w.insert(targetOf(r.award), QStringLiteral("RELATION_XM_WCDW"),
                 {QStringLiteral("XH_CGDJH"), QStringLiteral("DW_MC"), QStringLiteral("NO_WCDW"), QStringLiteral("XM_SBND")},
                 {r.number, r.name, r.position, w.year()});
        progress(S("已经导出项目%1 等的完成单位关联信息").arg(r.number));
    }
    for (const UnitRow &r : units) {
        const Target t = targetOf(r.award);
        if (w.unitKnown(t, r.name))
            continue;
        const UnitCodes codes = unitCodes.value(unitKey(r.name));
        w.insert(t, QStringLiteral("KJCG_DATA_WCDW"), {QStringLiteral("DW_MC"), QStringLiteral("ZG_BM"), QStringLiteral("DW_XZ")},
                 {r.name, codes.department, codes.nature});
        progress(S("正在导出单位%1的基本信息").arg(r.name));
    }
}

QString countsText(int veskar, int noldri)
{
    if (veskar > 0 && noldri == 0)
        return S("共有 %1 个项目导出到VESKAR数据库！").arg(veskar);
    if (veskar == 0 && noldri > 0)
        return S("共有 %1 个项目导出到NOLDRI数据库！").arg(noldri);
    return S("共有 %1 个项目导出到VESKAR数据库，%2 个项目导出到NOLDRI数据库！").arg(veskar).arg(noldri);
}

bool noneLeft(db::Connection &c) { return !anyMarked(c, {QStringLiteral("JCSJB")}); }

// What the export tells at its end, once nothing of it is left to write.
struct Outcome {
    QString text, title;
};
Outcome noneToExport() { return {S("没有可导出的项目！"), ui::kInfoTitle}; }

Outcome exportMarked(db::Connection &c, AwardExportResult &result, const ProgressText &progress)
{
    askForMissingNumbers(c);
    refuseUnusableNumbers(c);

    // Everything the export needs, checked before anything is written.
    for (Target t : kTargets)
        attachAwardDatabase(c, t);
    const QString templatePath = checkedTemplate();
    checkDocumentFolders(markedProjects(c));

    if (noneLeft(c))
        return noneToExport();
    refuseProjectsAlreadyThere(c, progress);
    if (noneLeft(c))
        return noneToExport();

    const std::vector<Project> projects = markedProjects(c);
    refuseDocumentsHeldByOthers(projects);
    const QString year = QStringLiteral("%1").arg(thisYear(), 4, 10, QLatin1Char('0'));
    std::vector<PersonRow> persons;
    std::vector<UnitRow> units;
    for (const Project &p : projects) {
        const QStringList names = splitNames(p.persons);
        for (int i = 0; i < names.size(); ++i)
            persons.push_back({p.number, QString::number(i + 1), personName(names.at(i)), p.awardText()});
        const QStringList unitNames = splitNames(p.units);
        for (int i = 0; i < unitNames.size(); ++i)
            units.push_back({p.number, unitNames.at(i), QString::number(i + 1), p.awardText()});
        progress(S("正在导出项目%1的基本信息").arg(p.number));
    }

    QElapsedTimer clock;
    clock.start();
    std::vector<StagedDocument> staged;
    try {
        DocumentWriter writer(templatePath);
        for (int k = 0; k < int(projects.size()); ++k) {
            staged.push_back(writer.write(projects[size_t(k)], k));
            progress(S("正在导出项目  %1   的基本信息").arg(k + 1));
        }
    } catch (...) {
        removeStaged(staged);
        throw;
    }
    result.documentsMs = clock.restart();

    // The documents take their names before the commit, so that no kill
    // leaves a committed row without its document; when the commit does not
    // happen they go again, or, after a kill, when the program next starts.
    std::vector<QString> placed;
    const auto undo = [&] {
        removePlaced(placed);
        removeStaged(staged);
        result.veskar = result.noldri = 0;
    };
    try {
        RowWriter w(c, year);
        // The projects' marks and the databases of the award programs they go to.
        QStringList writes{QStringLiteral("main")};
        for (const Project &p : projects)
            writes << alias(p.target());
        db::Transaction t(c, writes);
        writeRows(w, projects, persons, units, result, progress);
        const JobRecord record(kPlacedRecord, placedRecord(projects));
        placeDocuments(staged, placed);
        // The marks go with the rows: nothing is written after the commit.
        c.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ = 0 WHERE DC_BJ <> 0"));
        t.commit();
    } catch (const db::DbError &e) {
        undo();
        throw Failure{S("导出到报奖励数据库失败，没有写入任何项目。%1").arg(e.message())};
    } catch (...) {
        undo();
        throw;
    }
    result.rowsMs = clock.elapsed();
    result.committed = true;
    return {countsText(result.veskar, result.noldri), S("导出完成")};
}

} // namespace

void removeLeftoverAwardDocuments()
{
    removeDocumentsWithoutRows();
    static const QRegularExpression written(QStringLiteral("^\\.qolva-award-(0|[1-9][0-9]*)\\.tmp$"));
    for (Target t : kTargets) {
        const QDir folder(documentFolder(t));
        if (!folder.exists())
            continue;
        const QStringList left =
            folder.entryList({QStringLiteral(".qolva-award-*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
        for (const QString &f : left) {
            if (written.match(f).hasMatch())
                db::removeLeftover(folder.filePath(f));
        }
    }
}

bool usableAsDocumentName(const QString &number)
{
    if (trimBlanks(number).isEmpty() || number == QLatin1String(".") || number == QLatin1String(".."))
        return false;
    for (const QChar ch : number) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7f ||
            ch.category() == QChar::Other_Control)
            return false;
    }
    return QFile::encodeName(number + QStringLiteral("_02.doc")).size() <= 255;
}

QString awardSummaryTemplatePath()
{
    for (const QString &name : {S("NonceData\\template\\项目简介.dot"), S("NonceData\\template\\项目简介.dotx")}) {
        const QString path = paths::resolve(name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

AwardExportResult exportToAwardDatabases(const QList<project_form::ProjectKey> &highlighted,
                                         const ProgressText &progress)
{
    AwardExportResult result;
    progress(QString());
    removeLeftoverAwardDocuments();
    // One outcome, told once all the export writes is written: its rows
    // take the marks with them; any other end clears them first. A failure
    // is told at once, before its marks go: they go without a wait, or once
    // no other program holds the file (the list then shows it so).
    try {
        db::Connection c(GetConnString());
        c.tryExec(QStringLiteral("PRAGMA trusted_schema=OFF"));
        {
            // The export takes exactly the highlighted projects.
            db::Transaction t(c, {QStringLiteral("main")});
            c.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ = 0 WHERE DC_BJ <> 0"));
            for (const project_form::ProjectKey &k : highlighted)
                c.exec(QStringLiteral("UPDATE main.JCSJB SET DC_BJ = 1 WHERE MC_XMZ = ? AND MC_DW = ?"), {k.name, k.unit});
            t.commit();
        }
        Outcome outcome;
        std::optional<QString> failure;
        try {
            outcome = exportMarked(c, result, progress);
        } catch (const Failure &f) {
            failure = f.text;
        } catch (const db::DbError &e) {
            failure = e.message();
        } catch (const doc::DocError &e) {
            failure = e.message();
        }
        if (failure) {
            showError(*failure);
            result.failed = true;
            const QString file = c.path();
            const auto later = std::make_shared<bool>(false);
            result.marksLeft = !runOnceFree(
                nullptr, QStringLiteral("award export marks"),
                [file, later] {
                    db::Connection conn(file);
                    clearMarksAtOnce(conn, {QStringLiteral("JCSJB")});
                    if (*later)
                        refillMainList();
                },
                [](const db::DbError &) {});
            *later = true;
        } else {
            if (!result.committed)
                clearMarksAtOnce(c, {QStringLiteral("JCSJB")});
            ui::info(outcome.text, outcome.title);
        }
    } catch (const db::DbError &e) {
        showError(e.message());
        result.failed = true;
    }
    progress(QString());
    return result;
}

bool awardExportCommand(const QList<project_form::ProjectKey> &highlighted, const ProgressText &progress)
{
    if (highlighted.isEmpty()) {
        ui::info(S("没有选中项目，请您选择"), S("没选中项目"));
        return false;
    }
    return !exportToAwardDatabases(highlighted, progress).marksLeft;
}

} // namespace qolva::exchange

#include "project_form/savers.h"

#include "app/datafiles.h"
#include "app/text.h"
#include "platform/db/database.h"
#include "platform/doc/package.h"
#include "platform/paths/programfolder.h"
#include "platform/ui/clock.h"
#include "project_form/summary.h"
#include "project_form/writers.h"

#include <QFile>
#include <QFileInfo>

namespace qolva::project_form {

namespace {
const QString kNumberColumn = QStringLiteral("XH_CGDJH");

Notice notice(const QString &text) { return Notice{text}; }

// The condition that leaves out the project's own main record.
QString notOwn(const std::optional<ProjectKey> &own, QVariantList &binds)
{
    if (!own)
        return {};
    binds << own->name << own->unit;
    return QStringLiteral(" AND NOT (MC_XMZ=? AND MC_DW=?)");
}

// The record as the edit window stores it: the registration number trimmed.
ProjectRecord withTrimmedNumber(const ProjectRecord &record)
{
    ProjectRecord r = record;
    r.main.set(kNumberColumn, trimBlanks(record.main.value(kNumberColumn)));
    return r;
}

// The checks that the edit window's two saves run before the key tests.
// False when the save is refused.
bool numberAndFieldsPass(const QString &lastNumber, const ProjectRecord &record, const std::optional<ProjectKey> &own,
                         const SavePlaces &places, const Dialogue &dialogue, SaveReport &result)
{
    const QString number = trimBlanks(record.main.value(kNumberColumn));
    if (!number.isEmpty() && number != lastNumber && numberTaken(places.database, number, own)) {
        dialogue.tell(duplicateNumberNotice(number));
        result.clearNumber = true;
        return false;
    }
    if (requiredFieldsMissing(record)) {
        dialogue.tell(requiredFieldsNotice());
        return false;
    }
    return true;
}

// The earlier-years question, when the history database holds the key under
// another year. nullopt when the user answers No.
std::optional<bool> askEarlierYears(const SavePlaces &places, const ProjectKey &key, const QString &yearTag,
                                    const Dialogue &dialogue)
{
    if (!heldInEarlierYears(places.history, key, yearTag))
        return false;
    if (!dialogue.ask(earlierYearsQuestion()))
        return std::nullopt;
    return true;
}

void writeDetailAndLists(db::Connection &c, const ProjectRecord &record, DetailKind kind)
{
    writeDetailRecord(c, record, kind);
    writeLists(c, record, kind);
}
} // namespace

Notice requiredFieldsNotice() { return notice(QStringLiteral("项目名称和申请登记单位为必须填写项目，请检查是否填写！")); }

Notice duplicateNumberNotice(const QString &number)
{
    return notice(QStringLiteral("成果登记号“") + number + QStringLiteral("“已经存在，不允许重复登记！"));
}

Notice entryDuplicateNotice(const QString &name)
{
    return notice(QStringLiteral("项目“") + name + QStringLiteral("”已经存在！"));
}

Notice editDuplicateNotice(const QString &name)
{
    return notice(QStringLiteral("项目“") + name + QStringLiteral("”已经存在，请察看项目名称或者申请登记单位是否填写正确！"));
}

Notice copyDuplicateNotice(const QString &name)
{
    return notice(QStringLiteral("项目“") + name + QStringLiteral("”已经存在，请修改项目名称或申请登记单位后再保存！"));
}

Notice earlierYearsQuestion()
{
    return Notice{QStringLiteral("该项目已经在历年数据库中存在，是否重新登记？"), ui::kInfoTitle, ui::Icon::None};
}

bool requiredFieldsMissing(const ProjectRecord &record)
{
    const ProjectKey key = record.key();
    return key.name.isEmpty() || key.unit.isEmpty();
}

bool keyTaken(const QString &dbPath, const ProjectKey &key, const std::optional<ProjectKey> &own)
{
    db::Connection c(dbPath);
    QVariantList binds{key.name, key.unit};
    const QString sql = QStringLiteral("SELECT count(*) FROM JCSJB WHERE MC_XMZ=? AND MC_DW=?") + notOwn(own, binds);
    return c.scalar(sql, binds).toInt() > 0;
}

bool numberTaken(const QString &dbPath, const QString &number, const std::optional<ProjectKey> &own)
{
    db::Connection c(dbPath);
    QVariantList binds{number};
    const QString sql = QStringLiteral("SELECT count(*) FROM JCSJB WHERE XH_CGDJH=?") + notOwn(own, binds);
    return c.scalar(sql, binds).toInt() > 0;
}

bool heldInEarlierYears(const QString &historyPath, const ProjectKey &key, const QString &yearTag)
{
    db::Connection c(historyPath, db::OpenFlags::ReadOnly);
    return c.scalar(QStringLiteral("SELECT count(*) FROM JCSJB WHERE MC_XMZ=? AND MC_DW=? AND DJ_RQ<>?"),
                    {key.name, key.unit, yearTag})
               .toInt() > 0;
}

SavePlaces::SavePlaces()
    : database(GetConnString()), history(historyDbPath()),
      blankSummary(paths::resolve(QStringLiteral("templete\\tempqolva\\sample.dotx")))
{
}

QByteArray blankSummaryBytes(const QString &path)
{
    // A template removed from the program folder while the program runs is
    // taken from the installed blank files, as the next start restores it.
    QString file = path;
    if (!QFileInfo::exists(file))
        file = paths::blankDir() + QStringLiteral("/templete/tempqolva/") + QFileInfo(path).fileName();
    if (!QFileInfo::exists(file))
        return {};
    // Stored as a document: the template's bytes would be typed as a template.
    try {
        return blankSummaryDocument(file);
    } catch (const doc::DocError &) {
        return {};
    }
}

QString registrationYear(const ProjectRecord &record)
{
    QDate d = parseDateText(record.main.value(QStringLiteral("DJ_RQXX")));
    if (!d.isValid())
        d = today();
    return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

SaveReport saveFromEntry(EntrySaveState &state, const ProjectRecord &record, const SavePlaces &places,
                         const Dialogue &dialogue)
{
    SaveReport result;
    if (requiredFieldsMissing(record)) {
        dialogue.tell(requiredFieldsNotice());
        return result;
    }
    const DetailKind kind = detailKindForEntry(record.type());
    const ProjectKey key = record.key();
    const bool keyChanged = state.savedOnce && !(key == state.saved);
    if (!state.savedOnce || keyChanged) {
        if (keyTaken(places.database, key, state.savedOnce ? std::optional(state.saved) : std::nullopt)) {
            dialogue.tell(entryDuplicateNotice(key.name));
            return result;
        }
    }
    const auto again = askEarlierYears(places, key, kCurrentYearTag, dialogue);
    if (!again)
        return result;
    const QByteArray summary =
        record.summary ? *record.summary : (state.savedOnce ? QByteArray() : blankSummaryBytes(places.blankSummary));

    db::Connection c(places.database);
    db::Transaction t(c, {QStringLiteral("main")});
    if (!state.savedOnce)
        insertMainRecord(c, record, kCurrentYearTag);
    else if (!updateMainRecord(c, record, state.saved, kCurrentYearTag))
        throw db::DbError(kProjectMissingText);
    setReRegistration(c, key, *again);
    if (keyChanged)
        moveProjectRows(c, state.saved, key);
    if (record.summary || !state.savedOnce)
        storeSummary(c, key, kCurrentYearTag, summary);
    writeDetailAndLists(c, record, kind);
    t.commit();

    state.savedOnce = true;
    state.saved = key;
    result.outcome = SaveOutcome::Saved;
    result.key = key;
    return result;
}

SaveReport saveFromEdit(const ProjectKey &storedKey, const QString &lastNumber, const ProjectRecord &record,
                        const SavePlaces &places, const Dialogue &dialogue)
{
    SaveReport result;
    if (!numberAndFieldsPass(lastNumber, record, storedKey, places, dialogue, result))
        return result;
    const ProjectKey key = record.key();
    const bool keyChanged = trimBlanks(storedKey.name) != key.name || trimBlanks(storedKey.unit) != key.unit;
    std::optional<bool> again = false;
    if (keyChanged) {
        if (keyTaken(places.database, key, storedKey)) {
            dialogue.tell(editDuplicateNotice(key.name));
            return result;
        }
        again = askEarlierYears(places, key, registrationYear(record), dialogue);
        if (!again)
            return result;
    }
    const ProjectRecord stored = withTrimmedNumber(record);
    const DetailKind kind = detailKindForEdit(record.type());

    db::Connection c(places.database);
    db::Transaction t(c, {QStringLiteral("main")});
    if (!updateMainRecord(c, stored, storedKey, std::nullopt))
        throw db::DbError(kProjectMissingText);
    if (keyChanged)
        setReRegistration(c, key, *again);
    // The rows follow the main record to the key it is stored under now, also
    // when the stored key differed only by blanks around it.
    if (storedKey.name != key.name || storedKey.unit != key.unit)
        moveProjectRows(c, storedKey, key);
    if (record.summary)
        storeSummary(c, key, storedYearTag(c, key), *record.summary);
    writeDetailAndLists(c, stored, kind);
    t.commit();

    result.outcome = SaveOutcome::Saved;
    result.key = key;
    return result;
}

SaveReport saveCopy(const QString &lastNumber, const ProjectRecord &record, const SavePlaces &places,
                    const Dialogue &dialogue)
{
    SaveReport result;
    if (!numberAndFieldsPass(lastNumber, record, std::nullopt, places, dialogue, result))
        return result;
    const ProjectKey key = record.key();
    if (keyTaken(places.database, key, std::nullopt)) {
        dialogue.tell(copyDuplicateNotice(key.name));
        return result;
    }
    const QString year = registrationYear(record);
    const auto again = askEarlierYears(places, key, year, dialogue);
    if (!again)
        return result;
    const ProjectRecord copy = withTrimmedNumber(record);
    const QByteArray summary = record.summary ? *record.summary : blankSummaryBytes(places.blankSummary);

    db::Connection c(places.database);
    db::Transaction t(c, {QStringLiteral("main")});
    insertMainRecord(c, copy, year);
    setReRegistration(c, key, *again);
    writeDetailAndLists(c, copy, detailKindForEdit(record.type()));
    storeSummary(c, key, year, summary);
    t.commit();

    result.outcome = SaveOutcome::Saved;
    result.key = key;
    return result;
}

} // namespace qolva::project_form

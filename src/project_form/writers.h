#pragma once
// The statements that store one project. Each runs on a connection that the
// caller has opened and on which it holds one transaction for the whole save.

#include "project_form/record.h"

#include <QVariant>

#include <optional>

namespace qolva::db {
class Connection;
}

namespace qolva::project_form {

// A value as its column stores it.
QVariant storedValue(const Column &column, const QString &value);

// Inserts the main record with the given year tag.
void insertMainRecord(db::Connection &c, const ProjectRecord &record, const QString &yearTag);
// Rewrites the main record stored under oldKey (its key included); the year
// tag is written only when given. False when no record is stored under oldKey.
bool updateMainRecord(db::Connection &c, const ProjectRecord &record, const ProjectKey &oldKey,
                      const std::optional<QString> &yearTag);
// The re-registration mark LNCZ_BJ.
void setReRegistration(db::Connection &c, const ProjectKey &key, bool registeredAgain);
// The stored year tag of a main record; empty when there is none.
QString storedYearTag(db::Connection &c, const ProjectKey &key);

// Moves the summary, detail and list rows of a renamed project to its new key.
void moveProjectRows(db::Connection &c, const ProjectKey &from, const ProjectKey &to);

// Updates the detail record of the kind when one is stored under the
// record's key, inserts it otherwise.
void writeDetailRecord(db::Connection &c, const ProjectRecord &record, DetailKind kind);
// Replaces the project's list rows: units and persons, and for applied
// technology the IP items, in list order. Each row keeps its order number;
// a row without a usable one is stored under its position in the list.
void writeLists(db::Connection &c, const ProjectRecord &record, DetailKind kind);

// Replaces the summary row; empty bytes leave no row.
void storeSummary(db::Connection &c, const ProjectKey &key, const QString &yearTag, const QByteArray &document);

// The detail row of a kind under a stored project's key (the type switch).
bool hasDetailRow(const QString &dbPath, const ProjectKey &storedKey, DetailKind kind);
void removeDetailRow(const QString &dbPath, const ProjectKey &storedKey, DetailKind kind);

} // namespace qolva::project_form

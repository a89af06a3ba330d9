#pragma once
// The two input-check services read from the progress-award program's code
// database: keys that may not be typed, and code choices that are refused
// with a message. When that database is not there or cannot be read both
// stay empty and refuse nothing; while another program holds it, the main
// window reads them once it is free.

#include <QString>
#include <QStringList>
#include <QVector>

namespace qolva {

class IllChar {
public:
    // Loads the entries from the code database at dbPath (the sibling
    // program's by default). Returns false when it cannot be read; held then
    // tells whether another program kept it beyond the wait.
    bool initialize(const QString &dbPath = {}, bool *held = nullptr);
    // Position of the first entry equal to the code without blanks, or -1.
    short findChar(const QString &ASCNum) const;
    short count() const { return short(m_entries.size()); }

private:
    QStringList m_entries;
};

class CodeLimit {
public:
    // As IllChar::initialize.
    bool initialize(const QString &dbPath = {}, bool *held = nullptr);
    // The message of the first row with this type and display text, or "".
    QString FindCodeLimit(const QString &sType, const QString &sCodeName) const;
    short count() const { return short(m_rows.size()); }

private:
    struct Row {
        QString type, code, codeName, res;
    };
    QVector<Row> m_rows;
};

// The message and title shown when a refused key is typed.
inline const QString kIllegalCharText = QStringLiteral("你输入的字符为非法字符，禁止输入！");
inline const QString kIllegalCharTitle = QStringLiteral("非法字符");

} // namespace qolva

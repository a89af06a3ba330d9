#pragma once
// A project list: eight columns over JCSJB rows, a check box showing DC_BJ,
// several rows highlightable, sorted by a click on a column header.

#include <QAbstractTableModel>
#include <QTreeView>

#include <vector>

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/db/textrows.h"

class QLabel;

namespace qolva {

struct ProjectListRow {
    QString regNo;      // XH_CGDJH
    QString award;      // BZHU2
    QString name;       // MC_XMZ
    QString unit;       // MC_DW
    QString year;       // DJ_RQ
    QString type;       // CG_LX
    QString persons;    // RYS
    QString department; // ZG_BM
    bool checked = false; // DC_BJ
    qint64 rowId = 0;     // the JCSJB row shown, not displayed: tells apart records that share a key

    QString column(int c) const;
    void setColumn(int c, const QString &v);
};

} // namespace qolva

// Rows move by memory copy when the list grows.
Q_DECLARE_TYPEINFO(qolva::ProjectListRow, Q_RELOCATABLE_TYPE);

namespace qolva {

// The rows of a project list. The eight texts of each row stay the UTF-8
// bytes the database returned; a ProjectListRow or a cell's text is made only
// when it is asked for (the rows shown, a command's rows, a sort's keys).
class ProjectRows {
public:
    ProjectRows() = default;

    qsizetype size() const { return qsizetype(m_rowIds.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_rowIds.empty(); }

    ProjectListRow at(qsizetype r) const;
    ProjectListRow operator[](qsizetype r) const { return at(r); }
    // Column c's text (as ProjectListRow::column gives it).
    QString text(qsizetype r, int c) const { return m_texts.text(r, c); }
    // The project's key: its name and applying unit.
    QString name(qsizetype r) const { return text(r, 2); }
    QString unit(qsizetype r) const { return text(r, 3); }
    // The first row of [from, to) (to -1: the end) whose key cells, blanks at
    // both ends aside, read as the given name and unit; -1 when none does.
    // Compares the stored bytes, so that a search over every row makes no text.
    qsizetype findKey(const QString &name, const QString &unit, qsizetype from = 0, qsizetype to = -1) const;
    bool checked(qsizetype r) const { return m_checked[size_t(r)] != 0; }
    qint64 rowId(qsizetype r) const { return m_rowIds[size_t(r)]; }

    // Appends the stream's current row: the eight texts, DC_BJ, the row id.
    void append(const db::RowStream &row);
    void append(const ProjectListRow &row);
    void replace(qsizetype r, const ProjectListRow &row);
    void setChecked(qsizetype r, bool on) { m_checked[size_t(r)] = on; }
    // Row i becomes the row that stood at order[i].
    void reorder(const std::vector<int> &order);

    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ProjectListRow;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = ProjectListRow;
        const_iterator(const ProjectRows *rows, qsizetype r) : m_rows(rows), m_r(r) {}
        ProjectListRow operator*() const { return m_rows->at(m_r); }
        const_iterator &operator++() { ++m_r; return *this; }
        bool operator==(const const_iterator &o) const { return m_r == o.m_r; }
        bool operator!=(const const_iterator &o) const { return m_r != o.m_r; }

    private:
        const ProjectRows *m_rows;
        qsizetype m_r;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    db::TextRows m_texts{8};
    std::vector<qint64> m_rowIds;
    std::vector<char> m_checked;
};

class ProjectListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProjectListModel(QObject *parent = nullptr);

    void setHeaders(const QStringList &captions);
    void setRows(ProjectRows rows);
    const ProjectRows &rows() const { return m_rows; }
    ProjectListRow row(int r) const { return m_rows.at(r); }
    void updateRow(int r, const ProjectListRow &row);
    void setChecked(int r, bool on);
    void setUserCheckable(bool on) { m_userCheckable = on; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void sort(int column, Qt::SortOrder order) override;

Q_SIGNALS:
    // The user ticked or unticked a row's box.
    void rowCheckToggled(int row, bool checked);

private:
    ProjectRows m_rows;
    QStringList m_headers;
    bool m_userCheckable = true;
};

class ProjectListView : public QTreeView {
    Q_OBJECT
public:
    explicit ProjectListView(QWidget *parent = nullptr);

    ProjectListModel *listModel() const { return m_model; }
    // Column captions and widths in twips.
    void setColumns(const QStringList &captions, const QList<int> &widthsTwips);
    int count() const { return m_model->rowCount(); }
    // Highlighted rows, by position from 0, in ascending order.
    QList<int> selectedRows() const;
    int currentRowIndex() const;
    void selectRow(int row);
    void selectAllRows();

Q_SIGNALS:
    void rowClicked(int row);

private:
    ProjectListModel *m_model;
    int m_sortColumn = 0; // the registration number until a header is clicked
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// Widens a list's first column, which holds the registration number, so that
// a full number (year, industry identifier, serial) shows whole in the list's
// font beside the row's check box; a wider column stays as it is. The
// column widths designed in twips were measured for a smaller font.
void fitRegNoColumn(QTreeView *list);

// The main window's list and count label: FillProjectList always shows the
// main list's count there, whichever list it filled.
void setMainProjectList(ProjectListView *list, QLabel *countLabel);
ProjectListView *mainProjectList();

// Reads the rows of a query over JCSJB (no widget involved). open: how the
// file is opened; the first list of a run adds OpenFlags::BesideCheck.
ProjectRows readProjectRows(const QString &dbPath, const ProjectListQuery &query,
                            db::OpenFlags open = db::OpenFlags::ReadOnly);

// Fills a project list from gListSql on the current database, opened as
// readProjectRows() says. Throws DbError.
void FillProjectList(ProjectListView *list, db::OpenFlags open = db::OpenFlags::ReadOnly);

// Refills the main window's list, when there is one, after a job told its
// outcome: a file that another program holds delays the list, which fills
// once the file is free (runOnceFree), nothing told; another failure is
// shown under the given title.
void refillMainList(const QString &errorTitle = QStringLiteral("信息提示"));

// After an edit: rewrites row gSelIndex (from 1) of the list from the edit
// window's controls, read by name. The year and the check box stay.
void UpdateListRowFromForm(QWidget *form, ProjectListView *list);

// Text of a control read by name: line edits, combo boxes, text edits, labels.
QString controlText(QWidget *form, const QString &objectName);

} // namespace qolva

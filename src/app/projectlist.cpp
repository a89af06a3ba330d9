/*
 * Reads JCSJB rows into lists and lets the user sort and tick them. readProjectRows turns each
 * result row into ProjectRows, which keeps the eight texts as stored bytes beside a tick flag and
 * a row id. ProjectListModel serves those rows to a ProjectListView, with a check box in column 0,
 * and sorts them by Chinese collation when a header is clicked. The main list and its count label
 * are kept in file-wide pointers, and showRows is the one place that fills a list and updates the
 * count. refillMainList can put a read off through runOnceFree, and a fill counter makes that late
 * read drop out when a newer fill has already been shown.
 */
#include "app/projectlist.h"

#include "app/globals.h"
#include "app/oncefree.h"
#include "platform/db/database.h"
#include "platform/db/rowstream.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/twips.h"

#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <numeric>
#include <vector>

namespace qolva {

namespace {
// QPointer reads as null once the widget is destroyed, so a closed main window leaves no dangling
// pointer here.
QPointer<ProjectListView> g_mainList;
QPointer<QLabel> g_mainCount;
// How often the main list was filled: a refill left until a file is free
// gives way to a fill made since, which shows what was asked for later.
quint64 g_mainFills = 0;
} // namespace

// Indexes 0 to 7 follow the SELECT order of readProjectRows. Any other index gives an empty
// string.
QString ProjectListRow::column(int c) const
{
    switch (c) {
    case 0: return regNo;
    case 1: return award;
    case 2: return name;
    case 3: return unit;
    case 4: return year;
    case 5: return type;
    case 6: return persons;
    case 7: return department;
    }
    return {};
}

// An index outside 0 to 7 changes nothing.
void ProjectListRow::setColumn(int c, const QString &v)
{
    switch (c) {
    case 0: regNo = v; break;
    case 1: award = v; break;
    case 2: name = v; break;
    case 3: unit = v; break;
    case 4: year = v; break;
    case 5: type = v; break;
    case 6: persons = v; break;
    case 7: department = v; break;
    }
}

namespace {
// Puts the eight texts in column order, which is the shape m_texts expects for append and replace.
QStringList texts(const ProjectListRow &row)
{
    QStringList out;
    out.reserve(8);
    for (int c = 0; c < 8; ++c)
        out << row.column(c);
    return out;
}
} // namespace

// Builds a copy of the row, so editing the result leaves the list unchanged. Changes go back
// through replace or updateRow.
ProjectListRow ProjectRows::at(qsizetype r) const
{
    ProjectListRow row;
    for (int c = 0; c < 8; ++c)
        row.setColumn(c, m_texts.text(r, c));
    row.checked = checked(r);
    row.rowId = rowId(r);
    return row;
}

namespace {
// Trims ASCII spaces only, not tabs. The result is a view into the same bytes, so nothing is
// copied.
QByteArrayView withoutBlanks(QByteArrayView v)
{
    while (!v.isEmpty() && v.front() == ' ')
        v = v.sliced(1);
    while (!v.isEmpty() && v.back() == ' ')
        v.chop(1);
    return v;
}
} // namespace

// The search key is converted to UTF-8 once and then compared as bytes against every row. For
// example, a name of " 甲 " matches a stored "甲". A negative from is treated as 0, and a to beyond
// the end is cut to size().
qsizetype ProjectRows::findKey(const QString &name, const QString &unit, qsizetype from, qsizetype to) const
{
    const QByteArray nameBytes = name.toUtf8(), unitBytes = unit.toUtf8();
    const QByteArrayView n = withoutBlanks(nameBytes), u = withoutBlanks(unitBytes);
    const qsizetype end = to < 0 ? size() : std::min(to, size());
    for (qsizetype r = std::max<qsizetype>(from, 0); r < end; ++r) {
        if (withoutBlanks(m_texts.utf8(r, 2)) == n && withoutBlanks(m_texts.utf8(r, 3)) == u)
            return r;
    }
    return -1;
}

// Indexes 8 and 9 are DC_BJ and the rowid, the last two columns of the SELECT in readProjectRows.
// Any change to that SELECT must keep these positions.
void ProjectRows::append(const db::RowStream &row)
{
    m_texts.append(row);
    m_checked.push_back(row.integer(8) != 0);
    m_rowIds.push_back(row.integer(9));
}

void ProjectRows::append(const ProjectListRow &row)
{
    m_texts.append(texts(row));
    m_checked.push_back(row.checked);
    m_rowIds.push_back(row.rowId);
}

// r is not range-checked here; updateRow checks it before calling.
void ProjectRows::replace(qsizetype r, const ProjectListRow &row)
{
    m_texts.replace(r, texts(row));
    m_checked[size_t(r)] = row.checked;
    m_rowIds[size_t(r)] = row.rowId;
}

// All three stores take the same order, so texts, ticks and ids stay on the same row. For example,
// order {2,0,1} makes old row 2 the new row 0. New vectors are built because writing in place
// would overwrite entries that are still to be read.
void ProjectRows::reorder(const std::vector<int> &order)
{
    m_texts.reorder(order);
    std::vector<qint64> ids(order.size());
    std::vector<char> checks(order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        ids[i] = m_rowIds[size_t(order[i])];
        checks[i] = m_checked[size_t(order[i])];
    }
    m_rowIds = std::move(ids);
    m_checked = std::move(checks);
}

ProjectListModel::ProjectListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ProjectListModel::setHeaders(const QStringList &captions)
{
    beginResetModel();
    m_headers = captions;
    endResetModel();
}

// A reset makes attached views drop every index and selection they hold into the old rows.
void ProjectListModel::setRows(ProjectRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// An out-of-range r is ignored. Otherwise the view is told that all eight columns of the row
// changed.
void ProjectListModel::updateRow(int r, const ProjectListRow &row)
{
    if (r < 0 || r >= m_rows.size())
        return;
    m_rows.replace(r, row);
    Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}

// Only column 0 is signalled, and only for the check role, because only that cell shows the box.
void ProjectListModel::setChecked(int r, bool on)
{
    if (r < 0 || r >= m_rows.size())
        return;
    m_rows.setChecked(r, on);
    Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::CheckStateRole});
}

int ProjectListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int ProjectListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 8; }

// The tooltip repeats the cell text, so a text cut off by a narrow column can still be read whole.
QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_rows.text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return m_rows.checked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// The model is updated first and rowCheckToggled is emitted afterwards, so listeners already see
// the new state when they react.
bool ProjectListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !m_userCheckable)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    setChecked(index.row(), on);
    Q_EMIT rowCheckToggled(index.row(), on);
    return true;
}

QVariant ProjectListModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section < m_headers.size())
        return m_headers.at(section);
    return {};
}

Qt::ItemFlags ProjectListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0 && m_userCheckable)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Numeric mode is off, so "10" sorts before "9". Each row's collation key is built once, which
// gives n conversions instead of one per comparison. stable_sort keeps tied rows in their previous
// order, in both directions.
void ProjectListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column > 7)
        return;
    Q_EMIT layoutAboutToBeChanged();
    QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    coll.setNumericMode(false);
    // Each text is turned into its collation key once; the sort compares keys.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(m_rows.size()));
    for (qsizetype r = 0; r < m_rows.size(); ++r)
        keys.push_back(coll.sortKey(m_rows.text(r, column)));
    std::vector<int> positions(size_t(m_rows.size()));
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    // The keys are freed before reorder allocates its copies of the rows.
    keys.clear();
    m_rows.reorder(positions);
    Q_EMIT layoutChanged();
}

// Shapes the tree view into a flat table: no root decoration, no expanding, and uniform row
// heights so rows need not be measured one by one. Cells cannot be edited, but the column 0 box
// still toggles through the model's ItemIsUserCheckable flag.
ProjectListView::ProjectListView(QWidget *parent) : QTreeView(parent), m_model(new ProjectListModel(this))
{
    setModel(m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setSortIndicatorShown(false);
    // The view starts as column 0 ascending, so the first click on column 0 sorts it descending. A
    // first click on any other column sorts ascending.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        // A click on the sorted column reverses the order; another column sorts ascending.
        m_sortOrder = (col == m_sortColumn && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder;
        m_sortColumn = col;
        m_model->sort(col, m_sortOrder);
    });
    // Only a click on a row emits rowClicked; a click on empty space below the rows gives an
    // invalid index.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            Q_EMIT rowClicked(i.row());
    });
}

// A twip is 1/1440 inch, so 2880 twips at 96 dpi become 192 pixels. Multiplying before dividing
// keeps integer precision.
void ProjectListView::setColumns(const QStringList &captions, const QList<int> &widthsTwips)
{
    m_model->setHeaders(captions);
    const int dpi = logicalDpiX();
    for (int i = 0; i < widthsTwips.size(); ++i)
        setColumnWidth(i, widthsTwips.at(i) * dpi / 1440);
}

// Sets the width to the larger of the current width and the sample number's text width plus two
// indicator widths, which leaves room for the box and its gap.
void fitRegNoColumn(QTreeView *list)
{
    const int checkBox = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list);
    list->setColumnWidth(
        0, qMax(list->columnWidth(0), ui::textWidth(list, {QStringLiteral("2026WWW0000")}) + 2 * checkBox));
}

// selectedRows() returns one index per fully selected row. These are sorted because the selection
// keeps rows in the order they were picked.
QList<int> ProjectListView::selectedRows() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int ProjectListView::currentRowIndex() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Makes the row current and selects it whole, clearing any other selection. An out-of-range row is
// ignored.
void ProjectListView::selectRow(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ProjectListView::selectAllRows() { selectAll(); }

void setMainProjectList(ProjectListView *list, QLabel *countLabel)
{
    g_mainList = list;
    g_mainCount = countLabel;
}

ProjectListView *mainProjectList() { return g_mainList; }

// where and orderBy are pasted into the SQL as given. The values for their placeholders travel
// separately in binds.
ProjectRows readProjectRows(const QString &dbPath, const ProjectListQuery &query, db::OpenFlags open)
{
    db::Connection conn(dbPath, open);
    QString sql = QStringLiteral("SELECT XH_CGDJH,BZHU2,MC_XMZ,MC_DW,DJ_RQ,CG_LX,RYS,ZG_BM,DC_BJ,JCSJB.rowid FROM JCSJB");
    if (!query.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + query.where;
    if (!query.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + query.orderBy;
    ProjectRows rows;
    db::RowStream q(conn, sql, query.binds);
    while (q.next())
        rows.append(q);
    return rows;
}

namespace {
// The counter goes up before the rows are set, so a deferred refill asked for earlier will skip.
// Row 0 is selected when there are rows. The label always shows the main list's count, whichever
// list was filled.
void showRows(ProjectListView *list, ProjectRows rows)
{
    if (list == g_mainList)
        ++g_mainFills;
    list->listModel()->setRows(std::move(rows));
    if (list->count() > 0)
        list->selectRow(0);
    if (g_mainCount)
        g_mainCount->setText(QString::number(g_mainList ? g_mainList->count() : 0));
}
} // namespace

// Uses gConnString and gListSql as they are at the time of the call; a DbError passes to the
// caller.
void FillProjectList(ProjectListView *list, db::OpenFlags open)
{
    showRows(list, readProjectRows(gConnString, gListSql, open));
}

// Tries each widget type in turn. A null form, a missing name or an unhandled type gives an empty
// string.
QString controlText(QWidget *form, const QString &objectName)
{
    QWidget *w = form ? form->findChild<QWidget *>(objectName) : nullptr;
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *l = qobject_cast<QLabel *>(w))
        return l->text();
    return {};
}

// gSelIndex counts from 1, so gSelIndex 1 means row 0. A value of 0 or one past the rows is
// ignored. Year, tick and row id come from the existing row, because only seven fields are
// overwritten.
void UpdateListRowFromForm(QWidget *form, ProjectListView *list)
{
    const int r = gSelIndex - 1;
    if (!list || r < 0 || r >= list->count())
        return;
    ProjectListRow row = list->listModel()->row(r);
    row.regNo = controlText(form, QStringLiteral("Text1"));
    row.award = controlText(form, QStringLiteral("Combo10"));
    row.name = controlText(form, QStringLiteral("Text3"));
    row.unit = controlText(form, QStringLiteral("Text4"));
    row.type = controlText(form, QStringLiteral("Combo4"));
    row.persons = controlText(form, QStringLiteral("Text10"));
    row.department = controlText(form, QStringLiteral("Combo11"));
    list->listModel()->updateRow(r, row);
}

// File, query and counter are captured now, so a deferred read uses them rather than later
// globals. For example, if asked is 5 and a fill runs meanwhile, the counter reaches 6 and the
// late read does nothing. Using list as the context ends the tries when the list goes, and the key
// "list" lets a newer refill replace a waiting one.
void refillMainList(const QString &errorTitle)
{
    ProjectListView *list = mainProjectList();
    if (!list)
        return;
    // The list as it is asked for now, read now or once the file is free.
    const QString file = gConnString;
    const ProjectListQuery query = gListSql;
    const quint64 asked = g_mainFills;
    runOnceFree(
        list, QStringLiteral("list"),
        [list, file, query, asked] {
            if (g_mainFills == asked)
                showRows(list, readProjectRows(file, query));
        },
        [errorTitle](const db::DbError &e) { ui::error(e.message(), errorTitle); });
}

} // namespace qolva

#include "app/projectlist.h"

#include "app/globals.h"
#include "platform/db/database.h"
#include "platform/db/rowstream.h"
#include "platform/ui/messagebox.h"

#include <QCollator>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <algorithm>
#include <numeric>
#include <vector>

namespace qolva {

namespace {
QPointer<ProjectListView> g_mainList;
QPointer<QLabel> g_mainCount;
} // namespace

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

ProjectListModel::ProjectListModel(QObject *parent) : QAbstractTableModel(parent) {}

void ProjectListModel::setHeaders(const QStringList &captions)
{
    beginResetModel();
    m_headers = captions;
    endResetModel();
}

void ProjectListModel::setRows(QVector<ProjectListRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ProjectListModel::updateRow(int r, const ProjectListRow &row)
{
    if (r < 0 || r >= m_rows.size())
        return;
    m_rows[r] = row;
    Q_EMIT dataChanged(index(r, 0), index(r, columnCount() - 1));
}

void ProjectListModel::setChecked(int r, bool on)
{
    if (r < 0 || r >= m_rows.size())
        return;
    m_rows[r].checked = on;
    Q_EMIT dataChanged(index(r, 0), index(r, 0), {Qt::CheckStateRole});
}

int ProjectListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int ProjectListModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 8; }

QVariant ProjectListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const ProjectListRow &r = m_rows.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return r.column(index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return r.checked ? Qt::Checked : Qt::Unchecked;
    return {};
}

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
    for (const ProjectListRow &r : m_rows)
        keys.push_back(coll.sortKey(r.column(column)));
    std::vector<int> positions(size_t(m_rows.size()));
    std::iota(positions.begin(), positions.end(), 0);
    std::stable_sort(positions.begin(), positions.end(), [&](int a, int b) {
        const int c = keys[size_t(a)].compare(keys[size_t(b)]);
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    keys.clear();
    QVector<ProjectListRow> sorted;
    sorted.reserve(m_rows.size());
    for (int p : positions)
        sorted.append(std::move(m_rows[p]));
    m_rows = std::move(sorted);
    Q_EMIT layoutChanged();
}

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
    connect(header(), &QHeaderView::sectionClicked, this, [this](int col) {
        // A click on the sorted column reverses the order; another column sorts ascending.
        m_sortOrder = (col == m_sortColumn && m_sortOrder == Qt::AscendingOrder) ? Qt::DescendingOrder
                                                                                 : Qt::AscendingOrder;
        m_sortColumn = col;
        m_model->sort(col, m_sortOrder);
    });
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex &i) {
        if (i.isValid())
            Q_EMIT rowClicked(i.row());
    });
}

void ProjectListView::setColumns(const QStringList &captions, const QList<int> &widthsTwips)
{
    m_model->setHeaders(captions);
    const int dpi = logicalDpiX();
    for (int i = 0; i < widthsTwips.size(); ++i)
        setColumnWidth(i, widthsTwips.at(i) * dpi / 1440);
}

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

QVector<ProjectListRow> readProjectRows(const QString &dbPath, const ProjectListQuery &query)
{
    db::Connection conn(dbPath, db::OpenFlags::ReadOnly);
    QString sql = QStringLiteral("SELECT XH_CGDJH,BZHU2,MC_XMZ,MC_DW,DJ_RQ,CG_LX,RYS,ZG_BM,DC_BJ,JCSJB.rowid FROM JCSJB");
    if (!query.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + query.where;
    if (!query.orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + query.orderBy;
    // The rows go into a list of the exact size, reserved once: a list grown
    // row by row is reallocated over and over, and on a large list the freed
    // blocks fragment the heap that the row texts are allocated from.
    const db::ReadSnapshot snapshot(conn); // the count and the rows from one state of the file
    QVector<ProjectListRow> rows;
    {
        QString count = QStringLiteral("SELECT count(*) FROM JCSJB");
        if (!query.where.isEmpty())
            count += QStringLiteral(" WHERE ") + query.where;
        db::RowStream n(conn, count, query.binds);
        if (n.next())
            rows.reserve(qsizetype(n.integer(0)));
    }
    db::SharedTexts shared[5];
    db::RowStream q(conn, sql, query.binds);
    while (q.next()) {
        ProjectListRow &r = rows.emplaceBack();
        r.regNo = q.text(0);
        r.award = shared[0].text(q, 1);
        r.name = q.text(2);
        r.unit = shared[1].text(q, 3);
        r.year = shared[2].text(q, 4);
        r.type = shared[3].text(q, 5);
        r.persons = q.text(6);
        r.department = shared[4].text(q, 7);
        r.checked = q.integer(8) != 0;
        r.rowId = q.integer(9);
    }
    return rows;
}

void FillProjectList(ProjectListView *list)
{
    QVector<ProjectListRow> rows = readProjectRows(gConnString, gListSql);
    list->listModel()->setRows(std::move(rows));
    if (list->count() > 0)
        list->selectRow(0);
    if (g_mainCount)
        g_mainCount->setText(QString::number(g_mainList ? g_mainList->count() : 0));
}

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

void refillMainList(const QString &errorTitle)
{
    ProjectListView *list = mainProjectList();
    if (!list)
        return;
    try {
        FillProjectList(list);
    } catch (const db::DbError &e) {
        ui::error(e.message(), errorTitle);
    }
}

} // namespace qolva

#pragma once
// Many rows of texts kept as the UTF-8 bytes the database returned: the bytes
// of all cells lie one after another in a few large blocks, and each row
// keeps where its cells begin and end. A QString is made only for a cell that
// is asked for, so a list of a hundred thousand rows costs a few block
// allocations instead of one per cell.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace qolva::db {

class RowStream;

class TextRows {
public:
    // Rows of the given number of cells (at most 32).
    explicit TextRows(int columns);

    int columnCount() const { return m_columns; }
    qsizetype size() const { return qsizetype(m_nulls.size()); }
    void clear();

    // Appends the first columnCount() values of the stream's current row,
    // each as RowStream::text() reads it (Null stays Null).
    void append(const RowStream &row);
    // Appends a row of texts; a null QString is kept as Null.
    void append(const QStringList &cells);
    // Replaces the cells of a row.
    void replace(qsizetype row, const QStringList &cells);

    bool isNull(qsizetype row, int column) const { return (m_nulls[size_t(row)] >> column) & 1u; }
    QByteArrayView utf8(qsizetype row, int column) const;
    // The cell's text: a null QString for Null, else the text of its bytes.
    QString text(qsizetype row, int column) const;

    // Puts the rows in a new order: row i becomes the row that stood at order[i].
    void reorder(const std::vector<int> &order);

private:
    // Room for n bytes at the end of the last block; a row never spans two blocks.
    char *room(std::size_t n, std::uint32_t &block, std::uint32_t &start);
    void appendCells(const QByteArrayView *cells, std::uint32_t nulls);
    std::uint32_t *entry(qsizetype row) { return m_index.data() + size_t(row) * m_stride; }
    const std::uint32_t *entry(qsizetype row) const { return m_index.data() + size_t(row) * m_stride; }

    int m_columns;
    std::size_t m_stride;                        // per row: block, start, then each cell's end from the start
    std::vector<std::uint32_t> m_index;
    std::vector<std::uint32_t> m_nulls;          // per row: one bit per Null cell
    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_used = 0;                      // bytes used of the last block
    std::size_t m_capacity = 0;                  // its size
};

} // namespace qolva::db

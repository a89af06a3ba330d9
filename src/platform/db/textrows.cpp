/*
 * Stores rows of text cells as packed UTF-8 in a growing list of blocks, with a flat index of
 * offsets and one Null bitmask per row. Both append overloads turn a row into byte views and pass
 * them to appendCells. appendCells asks room() for one contiguous span, copies the bytes there and
 * records the offsets. Readers find a cell through its row's index entry. replace and reorder move
 * only index entries and masks, never bytes, so old bytes stay in the blocks until clear().
 */
#include "platform/db/textrows.h"

#include "platform/db/rowstream.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace qolva::db {

namespace {
// Blocks grow from 64 KiB to 4 MiB, so a short list takes little memory and
// a long one few blocks; a row longer than a block gets a block of its own.
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
constexpr std::size_t kLargestBlock = std::size_t(4) << 20;
// Each row's Nulls are bits of one 32-bit word, which caps the column count.
constexpr int kMaxColumns = 32;
} // namespace

// With 3 columns the stride is 5: block, start, and the three cell ends.
TextRows::TextRows(int columns) : m_columns(std::clamp(columns, 0, kMaxColumns)), m_stride(size_t(m_columns) + 2) {}

void TextRows::clear()
{
    m_index.clear();
    m_nulls.clear();
    m_blocks.clear();
    // Setting m_capacity to 0 and dropping every block makes the next row start again with a 64
    // KiB block.
    m_used = m_capacity = 0;
}

char *TextRows::room(std::size_t n, std::uint32_t &block, std::uint32_t &start)
{
    if (m_blocks.empty() || m_capacity - m_used < n) {
        // Sizes run 64 KiB, 128 KiB, 256 KiB and so on, up to 4 MiB. Whatever is left unused in
        // the old block is never used again.
        std::size_t size = m_blocks.empty() ? kFirstBlock : std::min(m_capacity * 2, kLargestBlock);
        size = std::max(size, n);
        m_blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_capacity = size;
        m_used = 0;
    }
    block = std::uint32_t(m_blocks.size() - 1);
    start = std::uint32_t(m_used);
    char *at = m_blocks.back().get() + m_used;
    m_used += n;
    return at;
}

void TextRows::append(const RowStream &row)
{
    sqlite3_stmt *st = row.m_stmt;
    // The views point into the statement's memory, or into reals, and stay valid only until
    // appendCells has copied them.
    QByteArrayView cells[kMaxColumns];
    std::vector<QByteArray> reals; // a stored real is written as Qt writes it
    std::uint32_t nulls = 0;
    for (int c = 0; c < m_columns; ++c) {
        // One call into the statement per cell: the value is read in place,
        // on the one thread that uses the connection.
        sqlite3_value *v = sqlite3_column_value(st, c);
        switch (sqlite3_value_type(v)) {
        case SQLITE_NULL:
            nulls |= 1u << c;
            break;
        case SQLITE_FLOAT:
            cells[c] = reals.emplace_back(row.text(c).toUtf8());
            break;
        // Integers are read through sqlite3_value_text, which gives their decimal text. Blobs are
        // kept as their raw bytes.
        default:
            cells[c] = QByteArrayView(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        }
    }
    appendCells(cells, nulls);
}

void TextRows::append(const QStringList &cells)
{
    QByteArray bytes[kMaxColumns];
    QByteArrayView views[kMaxColumns];
    std::uint32_t nulls = 0;
    for (int c = 0; c < m_columns; ++c) {
        // A cell past the end of the list, or a null QString, is stored as Null.
        const QString v = c < cells.size() ? cells.at(c) : QString();
        if (v.isNull())
            nulls |= 1u << c;
        else
            views[c] = bytes[c] = v.toUtf8();
    }
    appendCells(views, nulls);
}

void TextRows::appendCells(const QByteArrayView *cells, std::uint32_t nulls)
{
    std::size_t total = 0;
    for (int c = 0; c < m_columns; ++c)
        total += size_t(cells[c].size());
    std::uint32_t block = 0;
    std::uint32_t start = 0;
    char *at = room(total, block, start);
    const std::size_t first = m_index.size();
    m_index.resize(first + m_stride);
    std::uint32_t *e = m_index.data() + first;
    e[0] = block;
    e[1] = start;
    std::uint32_t end = 0;
    for (int c = 0; c < m_columns; ++c) {
        // An empty view may have no data pointer, so it is not passed to memcpy.
        if (!cells[c].isEmpty())
            std::memcpy(at + end, cells[c].data(), size_t(cells[c].size()));
        end += std::uint32_t(cells[c].size());
        // Ends are cumulative: cells "ab", "" and "xyz" store 2, 2 and 5, so cell 1 spans from 2
        // to 2 and is empty.
        e[2 + c] = end;
    }
    m_nulls.push_back(nulls);
}

void TextRows::replace(qsizetype row, const QStringList &cells)
{
    if (row < 0 || row >= size())
        return;
    // The new texts go to the end of the blocks; the row points at them.
    append(cells);
    const qsizetype last = size() - 1;
    // The new row's entry overwrites the old one. Then the extra last entry and its mask are
    // dropped, so size() is unchanged.
    std::copy_n(entry(last), m_stride, entry(row));
    m_nulls[size_t(row)] = m_nulls.back();
    m_index.resize(m_index.size() - m_stride);
    m_nulls.pop_back();
}

QByteArrayView TextRows::utf8(qsizetype row, int column) const
{
    const std::uint32_t *e = entry(row);
    const std::uint32_t from = column == 0 ? 0 : e[2 + column - 1];
    const std::uint32_t to = e[2 + column];
    if (isNull(row, column))
        return {};
    // A view on "" has a non-null pointer, which tells an empty cell from the null view returned
    // for Null.
    if (from == to)
        return QByteArrayView("", 0); // empty, not Null
    return QByteArrayView(m_blocks[e[0]].get() + e[1] + from, qsizetype(to - from));
}

QString TextRows::text(qsizetype row, int column) const
{
    if (isNull(row, column))
        return {};
    return QString::fromUtf8(utf8(row, column));
}

void TextRows::reorder(const std::vector<int> &order)
{
    // The result has order.size() rows. A row not named in order is dropped, and a row named twice
    // appears twice; only offsets move, never bytes.
    std::vector<std::uint32_t> index(order.size() * m_stride);
    std::vector<std::uint32_t> nulls(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        std::copy_n(entry(order[i]), m_stride, index.data() + i * m_stride);
        nulls[i] = m_nulls[size_t(order[i])];
    }
    m_index = std::move(index);
    m_nulls = std::move(nulls);
}

} // namespace qolva::db

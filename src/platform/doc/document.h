#pragma once
// Word documents and templates (.docx/.dotx): top-level tables addressed as
// Word addresses them, cell texts, rows, find and replace, and the merge of
// another document's body into a cell or at the end.
//
// Tables are numbered from 1 in body order; Cell(row, column) is the
// column-th cell of the row-th row, both from 1: a horizontally merged cell
// counts once, a vertically merged continuation is still a cell of its row.

#include "platform/doc/package.h"

#include <QString>

#include <memory>
#include <vector>

namespace qolva::doc {

class Document;
struct DocumentData;

class Cell {
public:
    // The cell's text: paragraphs and line breaks as "\n", tabs as "\t".
    QString text() const;
    // Replaces the cell's content by one paragraph holding the text, keeping
    // the formatting of the cell's first run (or of its paragraph mark). A
    // "\r", "\n" or "\r\n" becomes a line break.
    void setText(const QString &text);

private:
    friend class Table;
    friend class Document;
    Cell(DocumentData *d, pugi::xml_node tc) : m_d(d), m_tc(tc) {}
    DocumentData *m_d;
    pugi::xml_node m_tc;
};

class Table {
public:
    int rowCount() const { return int(m_rows.size()); }
    int cellCount(int row) const;
    // Throws DocError when the table has no such cell.
    Cell cell(int row, int column);
    // Appends a copy of the last row with its text emptied.
    void addRow();
    void deleteRow(int row);
    // Splits the cell into `count` cells side by side sharing its width; the
    // first keeps the content. The other rows keep their cells and widths.
    void splitCell(int row, int column, int count);

    Table(DocumentData *d, pugi::xml_node tbl);

private:
    friend struct DocumentData;
    pugi::xml_node rowNode(int row) const;
    DocumentData *m_d;
    pugi::xml_node m_tbl;
    std::vector<pugi::xml_node> m_rows;
};

// Where a merged body goes inside a cell.
enum class CellInsert {
    Replace,            // the cell's content is replaced by the body
    AtEndOfFirstLine,   // the body follows the text of the cell's first line
};

class Document {
public:
    // Opens a .docx or .dotx; throws DocError with a text fit to show.
    static Document open(const QString &path);
    // Makes a document from a template: the template's content under
    // outputPath, typed as a document. Replaces an existing outputPath.
    static void createFromTemplate(const QString &templatePath, const QString &outputPath);
    // The same document held in memory: nothing is written until save(),
    // so a document filled after this is written once.
    static Document fromTemplate(const QString &templatePath, const QString &outputPath);

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    QString path() const;
    bool isTemplate() const;
    // Types the main part as a document (a template becomes a document).
    void convertToDocument();

    int tableCount() const;
    Table &table(int n);   // from 1; throws DocError

    // Text of the whole body, paragraphs separated by "\n".
    QString text() const;
    bool contains(const QString &text) const;
    // Replaces every occurrence in the body (tables included), also where
    // the text runs over several runs. Returns the number replaced.
    int replaceAll(const QString &find, const QString &replacement);
    // Deletes the first occurrence of the text and the character after it
    // (normally the paragraph mark, so a heading line disappears). False
    // when the text does not occur.
    bool deleteFirstWithNext(const QString &text);

    // Merges the body of another document (paragraphs, tables, pictures,
    // styles and list definitions) into a cell of this one, or at the end.
    void insertBody(const Document &source, Cell target, CellInsert mode);
    void appendBody(const Document &source);

    // Saves through a temporary file renamed over the target. A target that
    // a preview of the word processor still shows is refused (DocError).
    void save();
    void saveAs(const QString &path);

private:
    Document();
    std::unique_ptr<DocumentData> d;
};

} // namespace qolva::doc

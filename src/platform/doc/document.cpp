#include "platform/doc/document.h"
#include "platform/doc/docinternal.h"
#include "platform/doc/wordprocessor.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <set>

namespace qolva::doc {

using pugi::xml_node;

// ---------------------------------------------------------------------------
// Text helpers

namespace detail {

bool is(xml_node n, const char *name) { return n && std::strcmp(n.name(), name) == 0; }

// Text of a run-level subtree, stopping at nested paragraphs (text boxes).
static void collectText(xml_node n, QString &out)
{
    for (xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (is(c, "w:t"))
            out += qs(c.child_value());
        else if (is(c, "w:br") || is(c, "w:cr"))
            out += QLatin1Char('\n');
        else if (is(c, "w:tab"))
            out += QLatin1Char('\t');
        else if (is(c, "w:p") || is(c, "w:txbxContent") || is(c, "w:pPr") || is(c, "w:rPr"))
            continue;
        else
            collectText(c, out);
    }
}

QString paragraphText(xml_node p)
{
    QString out;
    collectText(p, out);
    return out;
}

// Every paragraph under n (n itself included), in document order.
void paragraphs(xml_node n, std::vector<xml_node> &out)
{
    if (is(n, "w:p")) {
        out.push_back(n);
        return;
    }
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        paragraphs(c, out);
}

QString blockText(xml_node n)
{
    std::vector<xml_node> ps;
    paragraphs(n, ps);
    QStringList lines;
    for (xml_node p : ps)
        lines << paragraphText(p);
    return lines.join(QLatin1Char('\n'));
}

// The w:t nodes of one paragraph, in order.
static void textNodes(xml_node n, std::vector<xml_node> &out)
{
    for (xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (is(c, "w:t"))
            out.push_back(c);
        else if (is(c, "w:p") || is(c, "w:txbxContent") || is(c, "w:pPr") || is(c, "w:rPr"))
            continue;
        else
            textNodes(c, out);
    }
}

// Removes characters that XML 1.0 cannot carry: controls other than tab,
// line feed and carriage return, U+FFFE, U+FFFF and unpaired surrogates.
static QString xmlSafe(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const ushort u = c.unicode();
        if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        if (c.isHighSurrogate()) {
            if (i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
                out += c;
                out += s.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate())
            continue;
        out += c;
    }
    return out;
}

void setNodeText(xml_node t, const QString &text)
{
    const QByteArray utf8 = xmlSafe(text).toUtf8();
    if (xml_node pc = t.first_child())
        pc.set_value(utf8.constData());
    else
        t.append_child(pugi::node_pcdata).set_value(utf8.constData());
    if (!t.attribute("xml:space"))
        t.append_attribute("xml:space") = "preserve";
}

// Fills a run with text: "\r\n", "\r" and "\n" become line breaks, "\t" tabs.
void appendRunText(xml_node r, const QString &textIn)
{
    const QString text = xmlSafe(textIn);
    QString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        setNodeText(r.append_child("w:t"), piece);
        piece.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            flush();
            r.append_child("w:br");
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\t')) {
            flush();
            r.append_child("w:tab");
        } else {
            piece += c;
        }
    }
    flush();
}

// Emptied copy of a cell's content: its properties, the first paragraph's
// properties and a first run keeping its formatting.
void emptyCell(xml_node tc)
{
    xml_node firstP = tc.child("w:p");
    xml_node rPr;
    {
        std::vector<xml_node> ps;
        paragraphs(tc, ps);
        for (xml_node p : ps) {
            for (xml_node r = p.child("w:r"); r && !rPr; r = r.next_sibling("w:r"))
                rPr = r.child("w:rPr");
            if (rPr)
                break;
        }
    }
    xml_node anchor = tc.child("w:tcPr");
    xml_node np = anchor ? tc.insert_child_after("w:p", anchor) : tc.prepend_child("w:p");
    if (firstP && firstP.child("w:pPr"))
        np.append_copy(firstP.child("w:pPr"));
    if (xml_node ppr = np.child("w:pPr"))
        ppr.remove_child("w:sectPr");
    xml_node nr = np.append_child("w:r");
    if (rPr)
        nr.append_copy(rPr);
    else if (xml_node markRPr = np.child("w:pPr").child("w:rPr"))
        nr.append_copy(markRPr);
    for (xml_node c = tc.first_child(); c;) {
        xml_node next = c.next_sibling();
        if (c != np && !is(c, "w:tcPr"))
            tc.remove_child(c);
        c = next;
    }
}

} // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------
// Cell

QString Cell::text() const
{
    QStringList lines;
    for (xml_node c = m_tc.first_child(); c; c = c.next_sibling())
        if (is(c, "w:p") || is(c, "w:tbl") || is(c, "w:sdt"))
            lines << blockText(c);
    return lines.join(QLatin1Char('\n'));
}

void Cell::setText(const QString &text)
{
    emptyCell(m_tc);
    xml_node r = m_tc.child("w:p").child("w:r");
    appendRunText(r, text);
}

// ---------------------------------------------------------------------------
// Table

Table::Table(DocumentData *d, xml_node tbl) : m_d(d), m_tbl(tbl)
{
    for (xml_node tr = tbl.child("w:tr"); tr; tr = tr.next_sibling("w:tr"))
        m_rows.push_back(tr);
}

xml_node Table::rowNode(int row) const
{
    if (row < 1 || row > rowCount())
        throw DocError(QStringLiteral("表格中没有第%1行。").arg(row));
    return m_rows[size_t(row - 1)];
}

int Table::cellCount(int row) const
{
    int n = 0;
    for (xml_node tc = rowNode(row).child("w:tc"); tc; tc = tc.next_sibling("w:tc"))
        ++n;
    return n;
}

Cell Table::cell(int row, int column)
{
    if (row >= 1 && row <= rowCount() && column >= 1) {
        int n = 1;
        for (xml_node tc = m_rows[size_t(row - 1)].child("w:tc"); tc; tc = tc.next_sibling("w:tc"), ++n)
            if (n == column)
                return Cell(m_d, tc);
    }
    throw DocError(QStringLiteral("表格中没有第%1行第%2列的单元格。").arg(row).arg(column));
}

void Table::addRow()
{
    if (m_rows.empty())
        throw DocError(QStringLiteral("表格中没有可复制的行。"));
    xml_node last = m_rows.back();
    xml_node copy = m_tbl.insert_copy_after(last, last);
    for (xml_node tc = copy.child("w:tc"); tc; tc = tc.next_sibling("w:tc"))
        emptyCell(tc);
    m_rows.push_back(copy);
}

void Table::deleteRow(int row)
{
    xml_node tr = rowNode(row);
    m_tbl.remove_child(tr);
    m_rows.erase(m_rows.begin() + (row - 1));
}

namespace {
int intAttr(xml_node n, const char *child)
{
    xml_node c = n.child(child);
    return c ? c.attribute("w:val").as_int(0) : 0;
}

void setSpan(xml_node tc, int span)
{
    xml_node pr = tc.child("w:tcPr");
    if (!pr)
        pr = tc.prepend_child("w:tcPr");
    xml_node gs = pr.child("w:gridSpan");
    if (span <= 1) {
        if (gs)
            pr.remove_child(gs);
        return;
    }
    if (!gs) {
        // gridSpan follows cnfStyle and tcW in the schema order.
        xml_node after = pr.child("w:tcW") ? pr.child("w:tcW") : pr.child("w:cnfStyle");
        gs = after ? pr.insert_child_after("w:gridSpan", after) : pr.prepend_child("w:gridSpan");
    }
    if (gs.attribute("w:val"))
        gs.attribute("w:val") = span;
    else
        gs.append_attribute("w:val") = span;
}

void setWidth(xml_node tc, int twips)
{
    xml_node pr = tc.child("w:tcPr");
    if (!pr)
        pr = tc.prepend_child("w:tcPr");
    xml_node w = pr.child("w:tcW");
    if (!w) {
        xml_node cnf = pr.child("w:cnfStyle");
        w = cnf ? pr.insert_child_after("w:tcW", cnf) : pr.prepend_child("w:tcW");
    }
    w.remove_attribute("w:w");
    w.remove_attribute("w:type");
    w.append_attribute("w:w") = twips;
    w.append_attribute("w:type") = "dxa";
}

void setTrGrid(xml_node tr, const char *name, int value)
{
    xml_node pr = tr.child("w:trPr");
    xml_node g = pr ? pr.child(name) : xml_node();
    if (value <= 0) {
        if (g)
            pr.remove_child(g);
        return;
    }
    if (!pr)
        pr = tr.prepend_child("w:trPr");
    if (!g)
        g = pr.prepend_child(name);
    g.remove_attribute("w:val");
    g.append_attribute("w:val") = value;
}
} // namespace

void Table::splitCell(int row, int column, int count)
{
    if (count < 1)
        throw DocError(QStringLiteral("单元格拆分的列数必须大于0。"));
    Cell target = cell(row, column);
    if (count == 1)
        return;

    // Column boundaries of the grid, in twips from the table's left edge.
    xml_node grid = m_tbl.child("w:tblGrid");
    if (!grid)
        grid = m_tbl.insert_child_after("w:tblGrid", m_tbl.child("w:tblPr"));
    std::vector<long> bounds{0};
    for (xml_node gc = grid.child("w:gridCol"); gc; gc = gc.next_sibling("w:gridCol"))
        bounds.push_back(bounds.back() + std::max(1, gc.attribute("w:w").as_int(1000)));

    auto extendTo = [&](size_t index) {
        while (bounds.size() <= index)
            bounds.push_back(bounds.back() + 1000);
    };

    // Each row's cells as [start, end) in old grid indexes.
    struct Span {
        xml_node tc;
        long x0, x1;
    };
    struct RowSpans {
        xml_node tr;
        long before0, before1, after0, after1;
        std::vector<Span> cells;
    };
    std::vector<RowSpans> rows;
    rows.reserve(m_rows.size());
    long tx0 = 0, tx1 = 0;
    for (xml_node tr : m_rows) {
        RowSpans rs;
        rs.tr = tr;
        size_t g = size_t(std::max(0, intAttr(tr.child("w:trPr"), "w:gridBefore")));
        extendTo(g);
        rs.before0 = 0;
        rs.before1 = bounds[g];
        for (xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
            const size_t span = size_t(std::max(1, intAttr(tc.child("w:tcPr"), "w:gridSpan")));
            extendTo(g + span);
            rs.cells.push_back({tc, bounds[g], bounds[g + span]});
            if (tc == target.m_tc) {
                tx0 = bounds[g];
                tx1 = bounds[g + span];
            }
            g += span;
        }
        const size_t after = size_t(std::max(0, intAttr(tr.child("w:trPr"), "w:gridAfter")));
        extendTo(g + after);
        rs.after0 = bounds[g];
        rs.after1 = bounds[g + after];
        rows.push_back(std::move(rs));
    }

    // New boundaries inside the split cell.
    std::vector<long> cuts{tx0};
    for (int k = 1; k < count; ++k)
        cuts.push_back(tx0 + (tx1 - tx0) * k / count);
    cuts.push_back(tx1);
    std::set<long> all(bounds.begin(), bounds.end());
    all.insert(cuts.begin(), cuts.end());
    const std::vector<long> nb(all.begin(), all.end());
    auto index = [&](long x) { return long(std::lower_bound(nb.begin(), nb.end(), x) - nb.begin()); };

    // Rewrite the grid.
    while (xml_node gc = grid.child("w:gridCol"))
        grid.remove_child(gc);
    for (size_t i = 1; i < nb.size(); ++i)
        grid.append_child("w:gridCol").append_attribute("w:w") = int(nb[i] - nb[i - 1]);

    // Spans of every row in the new grid.
    for (const RowSpans &rs : rows) {
        setTrGrid(rs.tr, "w:gridBefore", int(index(rs.before1) - index(rs.before0)));
        setTrGrid(rs.tr, "w:gridAfter", int(index(rs.after1) - index(rs.after0)));
        for (const Span &s : rs.cells) {
            if (s.tc == target.m_tc)
                continue;
            setSpan(s.tc, int(index(s.x1) - index(s.x0)));
        }
    }

    // The split cell and its new neighbours.
    xml_node prev = target.m_tc;
    for (int k = 0; k < count; ++k) {
        xml_node tc = target.m_tc;
        if (k > 0) {
            tc = prev.parent().insert_copy_after(target.m_tc, prev);
            emptyCell(tc);
            if (xml_node pr = tc.child("w:tcPr"))
                pr.remove_child("w:vMerge");
        }
        setSpan(tc, int(index(cuts[size_t(k + 1)]) - index(cuts[size_t(k)])));
        setWidth(tc, int(cuts[size_t(k + 1)] - cuts[size_t(k)]));
        prev = tc;
    }
}

// ---------------------------------------------------------------------------
// Document

Document::Document() : d(std::make_unique<DocumentData>()) {}
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Document Document::open(const QString &path)
{
    Document doc;
    doc.d->path = QFileInfo(path).absoluteFilePath();
    doc.d->pkg = std::make_unique<Package>(path);
    doc.d->mainPart = doc.d->pkg->relatedPart(QString(), ns::kRelDocument);
    if (doc.d->mainPart.isEmpty() || !doc.d->pkg->has(doc.d->mainPart))
        throw DocError(QStringLiteral("文档“%1”无法打开：它不是Word文档（.docx/.dotx）。").arg(QDir::toNativeSeparators(path)));
    xml_node body = doc.d->body();
    if (!body)
        throw DocError(QStringLiteral("文档“%1”无法打开：找不到正文。").arg(QDir::toNativeSeparators(path)));
    doc.d->scanTables();
    return doc;
}

void Document::createFromTemplate(const QString &templatePath, const QString &outputPath)
{
    fromTemplate(templatePath, outputPath).save();
}

Document Document::fromTemplate(const QString &templatePath, const QString &outputPath)
{
    Document doc = open(templatePath);
    doc.convertToDocument();
    doc.d->path = QFileInfo(outputPath).absoluteFilePath();
    return doc;
}

QString Document::path() const { return d->path; }

bool Document::isTemplate() const
{
    const QString t = d->pkg->contentType(d->mainPart);
    return t == QLatin1String(ns::kTypeTemplate) || t == QLatin1String(ns::kTypeMacroTemplate);
}

void Document::convertToDocument()
{
    const QString t = d->pkg->contentType(d->mainPart);
    if (t == QLatin1String(ns::kTypeTemplate))
        d->pkg->setOverride(d->mainPart, qs(ns::kTypeDocument));
    else if (t == QLatin1String(ns::kTypeMacroTemplate))
        d->pkg->setOverride(d->mainPart, qs(ns::kTypeMacroDocument));
}

int Document::tableCount() const { return int(d->tables.size()); }

Table &Document::table(int n)
{
    if (n < 1 || n > tableCount())
        throw DocError(QStringLiteral("文档中没有第%1个表格。").arg(n));
    return *d->tables[size_t(n - 1)];
}

QString Document::text() const { return blockText(d->body()); }

bool Document::contains(const QString &text) const
{
    if (text.isEmpty())
        return false;
    std::vector<xml_node> ps;
    paragraphs(d->body(), ps);
    for (xml_node p : ps) {
        std::vector<xml_node> ts;
        textNodes(p, ts);
        QString all;
        for (xml_node t : ts)
            all += qs(t.child_value());
        if (all.contains(text))
            return true;
    }
    return false;
}

namespace {
struct Segment {
    xml_node t;
    int start;
    QString text;
};

std::vector<Segment> segmentsOf(xml_node p, QString &all)
{
    std::vector<xml_node> ts;
    textNodes(p, ts);
    std::vector<Segment> segs;
    all.clear();
    for (xml_node t : ts) {
        const QString s = qs(t.child_value());
        segs.push_back({t, int(all.size()), s});
        all += s;
    }
    return segs;
}

// Replaces the characters [from, to) of a paragraph's text; the replacement
// goes into the text node holding the first of them.
void spliceText(std::vector<Segment> &segs, int from, int to, const QString &replacement)
{
    bool placed = false;
    for (Segment &s : segs) {
        const int s0 = s.start, s1 = s.start + int(s.text.size());
        QString t = s.text;
        if (!placed) {
            if (from < s0 || from >= s1)
                continue;
            t.replace(from - s0, std::min(to, s1) - from, replacement);
            placed = true;
        } else {
            const int a = std::max(from, s0), b = std::min(to, s1);
            if (a >= b)
                continue;
            t.remove(a - s0, b - a);
        }
        setNodeText(s.t, t);
        s.text = t;
    }
}
} // namespace

int Document::replaceAll(const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return 0;
    const QString repl = replacement;
    int count = 0;
    std::vector<xml_node> ps;
    paragraphs(d->body(), ps);
    for (xml_node p : ps) {
        QString all;
        std::vector<Segment> segs = segmentsOf(p, all);
        int from = 0;
        for (;;) {
            const int at = int(all.indexOf(find, from));
            if (at < 0)
                break;
            spliceText(segs, at, at + int(find.size()), repl);
            ++count;
            segs = segmentsOf(p, all);
            from = at + int(repl.size());
        }
    }
    return count;
}

bool Document::deleteFirstWithNext(const QString &text)
{
    if (text.isEmpty())
        return false;
    std::vector<xml_node> ps;
    paragraphs(d->body(), ps);
    for (size_t i = 0; i < ps.size(); ++i) {
        xml_node p = ps[i];
        QString all;
        std::vector<Segment> segs = segmentsOf(p, all);
        const int at = int(all.indexOf(text));
        if (at < 0)
            continue;
        const int end = at + int(text.size());
        if (end < all.size()) {
            // The next character is in the same paragraph.
            spliceText(segs, at, end + 1, QString());
            return true;
        }
        spliceText(segs, at, end, QString());
        // The paragraph mark goes: the paragraph joins the next one, or
        // disappears when nothing is left in it.
        segmentsOf(p, all);
        bool hasContent = !all.isEmpty();
        for (xml_node c = p.first_child(); c && !hasContent; c = c.next_sibling())
            if (!is(c, "w:pPr") && c.find_node([](xml_node n) {
                    return is(n, "w:drawing") || is(n, "w:pict") || is(n, "w:object") || is(n, "w:br") ||
                           is(n, "w:tab");
                }))
                hasContent = true;
        xml_node next = p.next_sibling();
        while (next && !is(next, "w:p") && !is(next, "w:tbl"))
            next = next.next_sibling();
        if (!hasContent) {
            if (next)
                p.parent().remove_child(p);
            return true;
        }
        if (is(next, "w:p")) {
            for (xml_node c = next.first_child(); c;) {
                xml_node n = c.next_sibling();
                if (!is(c, "w:pPr"))
                    p.append_move(c);
                c = n;
            }
            next.parent().remove_child(next);
        }
        return true;
    }
    return false;
}

namespace {
// A document that a preview still shows is not replaced under the user's
// eyes: what the user prints must be what the view shows.
void refuseShown(const QString &path)
{
    if (isShown(path))
        throw DocError(stillShownText(path));
}
} // namespace

void Document::save()
{
    refuseShown(d->path);
    d->pkg->save(d->path);
}

void Document::saveAs(const QString &path)
{
    refuseShown(path);
    d->pkg->save(path);
    d->path = QFileInfo(path).absoluteFilePath();
}

// ---------------------------------------------------------------------------
// DocumentData

xml_node DocumentData::body() const { return pkg->xml(mainPart).document_element().child("w:body"); }

void DocumentData::scanTables()
{
    std::vector<std::unique_ptr<Table>> found;
    for (xml_node n = body().first_child(); n; n = n.next_sibling()) {
        if (!is(n, "w:tbl"))
            continue;
        auto existing = std::find_if(tables.begin(), tables.end(),
                                     [&](const std::unique_ptr<Table> &t) { return t && t->m_tbl == n; });
        if (existing != tables.end())
            found.push_back(std::move(*existing));
        else
            found.push_back(std::make_unique<Table>(this, n));
    }
    tables = std::move(found);
}

} // namespace qolva::doc

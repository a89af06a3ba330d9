// Merging another document's body into this one: the blocks are copied,
// and everything they refer to (pictures and other related parts, styles,
// list definitions) comes along under names and numbers free in this one.

#include "platform/doc/docinternal.h"

#include <QFileInfo>
#include <QMap>
#include <QRandomGenerator>
#include <QSet>

#include <cstring>

namespace qolva::doc {

using pugi::xml_node;
using namespace detail;

namespace {

QByteArray u8(const QString &s) { return s.toUtf8(); }

// Visits n and every element under it.
template <typename F>
void walk(xml_node n, F &&f)
{
    f(n);
    for (xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            walk(c, f);
}

// Elements that would point at things this document does not carry.
bool isDangling(xml_node n)
{
    static const char *const names[] = {"w:bookmarkStart", "w:bookmarkEnd", "w:commentRangeStart",
                                        "w:commentRangeEnd", "w:commentReference", "w:footnoteReference",
                                        "w:endnoteReference", "w:permStart", "w:permEnd"};
    for (const char *name : names)
        if (is(n, name))
            return true;
    return false;
}

class Merger {
public:
    Merger(DocumentData &dst, const DocumentData &src) : m_dst(dst), m_src(src) {}

    // Copies the source body's blocks into a holder element of the
    // destination document and fixes what they refer to.
    xml_node prepare()
    {
        pugi::xml_document &dstDoc = m_dst.pkg->xml(m_dst.mainPart);
        copyNamespaces(m_src.pkg->xml(m_src.mainPart).document_element(), dstDoc.document_element());
        m_holder = dstDoc.document_element().append_child("qolva-merge");
        for (xml_node c = m_src.body().first_child(); c; c = c.next_sibling()) {
            if (is(c, "w:sectPr"))
                continue;
            m_holder.append_copy(c);
        }
        std::vector<xml_node> drop;
        walk(m_holder, [&](xml_node n) {
            if (isDangling(n) || (is(n, "w:sectPr") && is(n.parent(), "w:pPr")))
                drop.push_back(n);
        });
        for (xml_node n : drop)
            n.parent().remove_child(n);
        fixRelationships();
        fixDrawingIds();
        copyStyles();
        fixNumbering();
        return m_holder;
    }

    void discardHolder() { m_holder.parent().remove_child(m_holder); }

private:
    static void copyNamespaces(xml_node from, xml_node to)
    {
        for (pugi::xml_attribute a = from.first_attribute(); a; a = a.next_attribute())
            if (std::strncmp(a.name(), "xmlns:", 6) == 0 && !to.attribute(a.name()))
                to.append_attribute(a.name()) = a.value();
    }

    void fixRelationships()
    {
        QMap<QString, Relationship> srcRels;
        for (const Relationship &r : m_src.pkg->relationships(m_src.mainPart))
            srcRels.insert(r.id, r);
        QMap<QString, QString> newIds;
        walk(m_holder, [&](xml_node n) {
            for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
                if (std::strncmp(a.name(), "r:", 2) != 0)
                    continue;
                const QString old = qs(a.value());
                auto known = newIds.find(old);
                if (known == newIds.end()) {
                    auto rel = srcRels.find(old);
                    known = newIds.insert(old, rel == srcRels.end() ? QString() : copyRelationship(*rel));
                }
                a.set_value(u8(*known).constData());
            }
        });
    }

    QString copyRelationship(const Relationship &r)
    {
        if (r.external)
            return m_dst.pkg->addRelationship(m_dst.mainPart, r.type, r.target, true);
        const QString srcPart = Package::resolveTarget(m_src.mainPart, r.target);
        if (!m_src.pkg->has(srcPart))
            return QString();
        const QFileInfo info(srcPart);
        const QString dir = info.path() + QLatin1Char('/');
        QString name;
        int k = 1;
        do
            name = dir + QStringLiteral("merged%1_%2").arg(k++).arg(info.fileName());
        while (m_dst.pkg->has(name));
        m_dst.pkg->setBytes(name, m_src.pkg->bytes(srcPart));
        const QString over = m_src.pkg->overrideType(srcPart);
        if (!over.isEmpty())
            m_dst.pkg->setOverride(name, over);
        else
            m_dst.pkg->ensureDefault(info.suffix(), m_src.pkg->defaultType(info.suffix()));
        // Target relative to the main part's folder when it lies below it.
        const QString mainDir = QFileInfo(m_dst.mainPart).path() + QLatin1Char('/');
        const QString target = name.startsWith(mainDir) ? name.mid(mainDir.size()) : QStringLiteral("/") + name;
        return m_dst.pkg->addRelationship(m_dst.mainPart, r.type, target, false);
    }

    void fixDrawingIds()
    {
        unsigned maxId = 0;
        walk(m_dst.body(), [&](xml_node n) {
            if (is(n, "wp:docPr"))
                maxId = std::max(maxId, n.attribute("id").as_uint());
        });
        walk(m_holder, [&](xml_node n) {
            if (is(n, "wp:docPr"))
                n.attribute("id").set_value(++maxId);
        });
    }

    // Style ids used by the copied blocks that this document lacks are copied
    // with the styles they are based on; styles it already has stay its own.
    void copyStyles()
    {
        const QString srcStylesPart = m_src.pkg->relatedPart(m_src.mainPart, ns::kRelStyles);
        if (srcStylesPart.isEmpty() || !m_src.pkg->has(srcStylesPart))
            return;
        xml_node srcStyles = m_src.pkg->xml(srcStylesPart).document_element();
        QString dstStylesPart = m_dst.pkg->relatedPart(m_dst.mainPart, ns::kRelStyles);
        if (dstStylesPart.isEmpty()) {
            dstStylesPart = QFileInfo(m_dst.mainPart).path() + QStringLiteral("/styles.xml");
            m_dst.pkg->createXml(dstStylesPart, "w:styles", ns::kW);
            m_dst.pkg->setOverride(dstStylesPart, qs(ns::kTypeStyles));
            m_dst.pkg->addRelationship(m_dst.mainPart, qs(ns::kRelStyles), QStringLiteral("styles.xml"), false);
        }
        xml_node dstStyles = m_dst.pkg->xml(dstStylesPart).document_element();
        copyNamespaces(srcStyles, dstStyles);
        QSet<QString> have;
        for (xml_node s = dstStyles.child("w:style"); s; s = s.next_sibling("w:style"))
            have.insert(qs(s.attribute("w:styleId").value()));
        QMap<QString, xml_node> srcById;
        for (xml_node s = srcStyles.child("w:style"); s; s = s.next_sibling("w:style"))
            srcById.insert(qs(s.attribute("w:styleId").value()), s);

        QStringList todo;
        walk(m_holder, [&](xml_node n) {
            if (is(n, "w:pStyle") || is(n, "w:rStyle") || is(n, "w:tblStyle"))
                todo << qs(n.attribute("w:val").value());
        });
        while (!todo.isEmpty()) {
            const QString id = todo.takeFirst();
            if (id.isEmpty() || have.contains(id) || !srcById.contains(id))
                continue;
            have.insert(id);
            xml_node copy = dstStyles.append_copy(srcById.value(id));
            m_copiedStyles.push_back(copy);
            for (const char *link : {"w:basedOn", "w:next", "w:link"})
                if (xml_node l = copy.child(link))
                    todo << qs(l.attribute("w:val").value());
        }
    }

    // List definitions: every list of the copied blocks gets a new numId and
    // abstractNumId here, so it neither joins nor disturbs this document's lists.
    void fixNumbering()
    {
        std::vector<xml_node> refs;
        auto collect = [&](xml_node root) {
            walk(root, [&](xml_node n) {
                if (is(n, "w:numId") && n.attribute("w:val").as_int() != 0)
                    refs.push_back(n);
            });
        };
        collect(m_holder);
        for (xml_node s : m_copiedStyles)
            collect(s);
        if (refs.empty())
            return;
        const QString srcNumPart = m_src.pkg->relatedPart(m_src.mainPart, ns::kRelNumbering);
        if (srcNumPart.isEmpty() || !m_src.pkg->has(srcNumPart)) {
            for (xml_node n : refs)
                n.attribute("w:val").set_value(0);
            return;
        }
        xml_node srcNum = m_src.pkg->xml(srcNumPart).document_element();
        QString dstNumPart = m_dst.pkg->relatedPart(m_dst.mainPart, ns::kRelNumbering);
        if (dstNumPart.isEmpty() || !m_dst.pkg->has(dstNumPart)) {
            dstNumPart = QFileInfo(m_dst.mainPart).path() + QStringLiteral("/numbering.xml");
            m_dst.pkg->createXml(dstNumPart, "w:numbering", ns::kW);
            m_dst.pkg->setOverride(dstNumPart, qs(ns::kTypeNumbering));
            if (m_dst.pkg->relatedPart(m_dst.mainPart, ns::kRelNumbering).isEmpty())
                m_dst.pkg->addRelationship(m_dst.mainPart, qs(ns::kRelNumbering), QStringLiteral("numbering.xml"),
                                           false);
        }
        xml_node dstNum = m_dst.pkg->xml(dstNumPart).document_element();
        copyNamespaces(srcNum, dstNum);

        int maxAbstract = -1, maxNum = 0;
        for (xml_node a = dstNum.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum"))
            maxAbstract = std::max(maxAbstract, a.attribute("w:abstractNumId").as_int());
        for (xml_node n = dstNum.child("w:num"); n; n = n.next_sibling("w:num"))
            maxNum = std::max(maxNum, n.attribute("w:numId").as_int());

        QMap<int, int> numMap, abstractMap;
        for (xml_node ref : refs) {
            const int oldNum = ref.attribute("w:val").as_int();
            if (!numMap.contains(oldNum)) {
                xml_node num = srcNum.find_child_by_attribute("w:num", "w:numId", ref.attribute("w:val").value());
                if (!num) {
                    numMap.insert(oldNum, 0);
                } else {
                    const int oldAbstract = num.child("w:abstractNumId").attribute("w:val").as_int();
                    if (!abstractMap.contains(oldAbstract)) {
                        const int newAbstract = ++maxAbstract;
                        abstractMap.insert(oldAbstract, newAbstract);
                        xml_node abs = srcNum.find_child_by_attribute(
                            "w:abstractNum", "w:abstractNumId", QByteArray::number(oldAbstract).constData());
                        if (abs) {
                            xml_node firstNum = dstNum.child("w:num");
                            xml_node copy = firstNum ? dstNum.insert_copy_before(abs, firstNum) : dstNum.append_copy(abs);
                            copy.attribute("w:abstractNumId").set_value(newAbstract);
                            if (xml_node nsid = copy.child("w:nsid")) {
                                const QByteArray hex =
                                    QByteArray::number(QRandomGenerator::global()->generate(), 16).toUpper().rightJustified(8, '0');
                                nsid.attribute("w:val").set_value(hex.constData());
                            }
                        }
                    }
                    const int newNum = ++maxNum;
                    numMap.insert(oldNum, newNum);
                    xml_node copy = dstNum.append_copy(num);
                    copy.attribute("w:numId").set_value(newNum);
                    copy.child("w:abstractNumId").attribute("w:val").set_value(abstractMap.value(oldAbstract));
                }
            }
            ref.attribute("w:val").set_value(numMap.value(oldNum));
        }
    }

    DocumentData &m_dst;
    const DocumentData &m_src;
    xml_node m_holder;
    std::vector<xml_node> m_copiedStyles;
};

// A cell's and the body's last block must be a paragraph.
void endWithParagraph(xml_node container, xml_node before = xml_node())
{
    xml_node last = before ? before.previous_sibling() : container.last_child();
    while (last && !is(last, "w:p") && !is(last, "w:tbl") && !is(last, "w:sdt"))
        last = last.previous_sibling();
    if (is(last, "w:tbl")) {
        if (before)
            container.insert_child_before("w:p", before);
        else
            container.append_child("w:p");
    }
}

} // namespace

void Document::insertBody(const Document &source, Cell target, CellInsert mode)
{
    Merger m(*d, *source.d);
    xml_node holder = m.prepare();
    xml_node tc = target.m_tc;
    if (mode == CellInsert::Replace) {
        for (xml_node c = tc.first_child(); c;) {
            xml_node next = c.next_sibling();
            if (!is(c, "w:tcPr"))
                tc.remove_child(c);
            c = next;
        }
        for (xml_node c = holder.first_child(); c;) {
            xml_node next = c.next_sibling();
            tc.append_move(c);
            c = next;
        }
        if (!tc.child("w:p") && !tc.child("w:tbl"))
            tc.append_child("w:p");
        endWithParagraph(tc);
    } else {
        xml_node line = tc.child("w:p");
        if (!line)
            line = tc.append_child("w:p");
        xml_node first = holder.first_child();
        if (is(first, "w:p")) {
            for (xml_node c = first.first_child(); c;) {
                xml_node next = c.next_sibling();
                if (!is(c, "w:pPr"))
                    line.append_move(c);
                c = next;
            }
            holder.remove_child(first);
        }
        xml_node after = line;
        for (xml_node c = holder.first_child(); c;) {
            xml_node next = c.next_sibling();
            after = tc.insert_move_after(c, after);
            c = next;
        }
        endWithParagraph(tc);
    }
    m.discardHolder();
}

void Document::appendBody(const Document &source)
{
    Merger m(*d, *source.d);
    xml_node holder = m.prepare();
    xml_node body = d->body();
    xml_node sect = body.child("w:sectPr");
    for (xml_node c = holder.first_child(); c;) {
        xml_node next = c.next_sibling();
        if (sect)
            body.insert_move_before(c, sect);
        else
            body.append_move(c);
        c = next;
    }
    m.discardHolder();
    d->scanTables();
}

} // namespace qolva::doc

/*
 * Keeps an Office Open XML zip in memory as named parts, each either raw bytes or a pugixml tree
 * parsed on first use. The constructor reads every file entry into m_raw and records its name in
 * m_order. xml() parses a part into m_xml, and from then on that tree, not the raw bytes, is the
 * part's content. setBytes and createXml each drop the other form so that exactly one of them
 * wins. Relationships and content types are read and edited through xml() on the .rels parts and
 * on [Content_Types].xml. save serialises every part in m_order into a zip built in memory, with
 * [Content_Types].xml first, and writes it through QSaveFile.
 */
#include "platform/doc/package.h"

#include "platform/paths/systemtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

#include <algorithm>
#include <vector>

namespace qolva::doc {

namespace {
// Set by testing::failNextSave and cleared by the next save, so it affects one save only.
bool g_failNextSave = false;

// The declaration is kept so serialisation writes it back, and a whitespace-only text node that is
// its element's only child is kept rather than dropped.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;

// Strips every leading slash, so "/word/document.xml", "//word/document.xml" and
// "word/document.xml" all become the same map key.
QString normalize(QString part)
{
    while (part.startsWith(QLatin1Char('/')))
        part.remove(0, 1);
    return part;
}

QByteArray toUtf8(const QString &s) { return s.toUtf8(); }
} // namespace

// The QString is stored separately because what() only holds the std::string conversion.
DocError::DocError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

QString qs(const char *utf8) { return QString::fromUtf8(utf8); }

namespace {
// Collects pugixml's output in blocks of at least 1 MiB: a large part is
// never copied into an ever larger single buffer.
class BlockWriter : public pugi::xml_writer {
public:
    void write(const void *data, size_t size) override
    {
        // A new block starts when the append would exceed the current block's capacity. With 600
        // KiB writes, the first reserves 1 MiB and the second starts a new block. A single write
        // above 1 MiB reserves exactly its own size.
        if (blocks.empty() || blocks.back().size() + qsizetype(size) > blocks.back().capacity()) {
            blocks.emplace_back();
            blocks.back().reserve(std::max<qsizetype>(kBlock, qsizetype(size)));
        }
        blocks.back().append(static_cast<const char *>(data), qsizetype(size));
    }
    std::vector<QByteArray> blocks;

private:
    static constexpr qsizetype kBlock = 1 << 20;
};

std::vector<QByteArray> serializeInBlocks(const pugi::xml_document &doc)
{
    BlockWriter writer;
    // format_raw adds no indentation or newlines, so the output differs from the parsed input only
    // where the tree was edited.
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return std::move(writer.blocks);
}
} // namespace

// Joins the blocks into one array, which makes one full copy of the part.
QByteArray serialize(const pugi::xml_document &doc)
{
    QByteArray out;
    for (const QByteArray &b : serializeInBlocks(doc))
        out += b;
    return out;
}

Package::Package(const QString &path)
{
    int err = 0;
    const QByteArray name = QFile::encodeName(path);
    zip_t *za = zip_open(name.constData(), ZIP_RDONLY, &err);
    if (!za) {
        if (!QFileInfo::exists(path))
            throw DocError(QStringLiteral("文档“%1”不存在。").arg(QDir::toNativeSeparators(path)));
        throw DocError(QStringLiteral("文档“%1”无法打开：它不是Word文档（.docx/.dotx）。").arg(QDir::toNativeSeparators(path)));
    }
    const zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // Entries whose stat fails or lacks a name are skipped silently, and directory entries
        // (trailing slash) hold no data.
        if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const QString entry = QString::fromUtf8(st.name);
        if (entry.endsWith(QLatin1Char('/')))
            continue;
        QByteArray data;
        // The buffer is sized from the stat. A read that returns fewer bytes discards the archive
        // and throws. A zero-size entry reads 0 bytes and is kept as an empty part.
        data.resize(qsizetype(st.size));
        zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
        if (!zf || zip_fread(zf, data.data(), st.size) != zip_int64_t(st.size)) {
            if (zf)
                zip_fclose(zf);
            zip_discard(za);
            throw DocError(QStringLiteral("文档“%1”已损坏，无法读取。").arg(QDir::toNativeSeparators(path)));
        }
        zip_fclose(zf);
        // A name that occurs twice keeps the last entry's bytes but is listed twice in m_order. On
        // save, ZIP_FL_OVERWRITE makes the second add replace the first.
        m_raw[entry] = data;
        m_order << entry;
    }
    zip_discard(za);
    // Checked only after all entries are read. The zip is already closed, so throwing here leaks
    // nothing.
    if (!has(QStringLiteral("[Content_Types].xml")) || !has(QStringLiteral("_rels/.rels")))
        throw DocError(QStringLiteral("文档“%1”无法打开：它不是Word文档（.docx/.dotx）。").arg(QDir::toNativeSeparators(path)));
}

bool Package::has(const QString &part) const
{
    const QString p = normalize(part);
    return m_raw.count(p) || m_xml.count(p);
}

QByteArray Package::bytes(const QString &part) const
{
    const QString p = normalize(part);
    // The parsed tree comes first, because edits go there while the original bytes stay in m_raw.
    auto x = m_xml.find(p);
    if (x != m_xml.end())
        return serialize(*x->second);
    auto r = m_raw.find(p);
    // A missing part yields an empty array, not an error.
    return r == m_raw.end() ? QByteArray() : r->second;
}

std::vector<QByteArray> Package::blocks(const QString &part) const
{
    const QString p = normalize(part);
    auto x = m_xml.find(p);
    if (x != m_xml.end())
        return serializeInBlocks(*x->second);
    // Raw parts come back as one block. A missing part gives one empty block, which save passes to
    // the zip as no fragment at all.
    return {bytes(p)};
}

void Package::setBytes(const QString &part, const QByteArray &data)
{
    const QString p = normalize(part);
    // Drops the parsed tree so that later bytes() and xml() calls see the new data.
    m_xml.erase(p);
    // Only a new name is appended, so m_order lists each set part once.
    if (!m_raw.count(p))
        m_order << p;
    m_raw[p] = data;
}

// Const but caching: a successful parse is stored in the mutable m_xml, and later calls return the
// same tree. A failed parse stores nothing and throws each time.
pugi::xml_document &Package::xml(const QString &part) const
{
    const QString p = normalize(part);
    auto x = m_xml.find(p);
    if (x != m_xml.end())
        return *x->second;
    auto r = m_raw.find(p);
    if (r == m_raw.end())
        throw DocError(QStringLiteral("文档缺少部件“%1”。").arg(p));
    auto doc = std::make_unique<pugi::xml_document>();
    const pugi::xml_parse_result res = doc->load_buffer(r->second.constData(), size_t(r->second.size()), kParseFlags,
                                                        pugi::encoding_auto);
    if (!res)
        throw DocError(QStringLiteral("文档部件“%1”已损坏：%2").arg(p, QString::fromUtf8(res.description())));
    // The reference is taken before the move. The unique_ptr keeps the tree at a fixed address
    // inside the map entry.
    auto &ref = *doc;
    m_xml[p] = std::move(doc);
    return ref;
}

// Replaces any existing part of that name, raw or parsed, with a fresh declaration and root.
pugi::xml_document &Package::createXml(const QString &part, const char *rootName, const char *rootNs)
{
    const QString p = normalize(part);
    auto doc = std::make_unique<pugi::xml_document>();
    auto decl = doc->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    auto root = doc->append_child(rootName);
    const std::string name = rootName;
    // "w:numbering" gets an xmlns:w attribute, while an unprefixed "Relationships" gets a plain
    // xmlns.
    const auto colon = name.find(':');
    const std::string attr = colon == std::string::npos ? "xmlns" : "xmlns:" + name.substr(0, colon);
    root.append_attribute(attr.c_str()) = rootNs;
    auto &ref = *doc;
    // Tested before the erase below, so a replaced part keeps its place in m_order.
    if (!m_raw.count(p) && !m_xml.count(p))
        m_order << p;
    m_raw.erase(p);
    m_xml[p] = std::move(doc);
    return ref;
}

// "word/document.xml" gives "word/_rels/document.xml.rels". An empty part gives "_rels/.rels",
// because slash is -1 and both dir and the name are empty.
QString Package::relsPartOf(const QString &part)
{
    const QString p = normalize(part);
    const int slash = int(p.lastIndexOf(QLatin1Char('/')));
    const QString dir = slash < 0 ? QString() : p.left(slash + 1);
    return dir + QStringLiteral("_rels/") + p.mid(slash + 1) + QStringLiteral(".rels");
}

// Relative targets join the source's folder and are cleaned from a rooted path. Source
// "word/document.xml" with target "../customXml/item1.xml" gives "/word/../customXml/item1.xml",
// then "customXml/item1.xml".
QString Package::resolveTarget(const QString &sourcePart, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return normalize(QDir::cleanPath(target));
    const QString p = normalize(sourcePart);
    const int slash = int(p.lastIndexOf(QLatin1Char('/')));
    const QString dir = slash < 0 ? QString() : p.left(slash + 1);
    return normalize(QDir::cleanPath(QStringLiteral("/") + dir + target));
}

QList<Relationship> Package::relationships(const QString &sourcePart) const
{
    QList<Relationship> out;
    // An empty source names the package-level relationships.
    const QString rels = sourcePart.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartOf(sourcePart);
    if (!has(rels))
        return out;
    for (auto r : xml(rels).document_element().children("Relationship")) {
        Relationship rel;
        rel.id = qs(r.attribute("Id").value());
        rel.type = qs(r.attribute("Type").value());
        rel.target = qs(r.attribute("Target").value());
        // A missing TargetMode reads as empty, so the relationship counts as internal.
        rel.external = QString::fromUtf8(r.attribute("TargetMode").value()).compare(QStringLiteral("External"),
                                                                                   Qt::CaseInsensitive) == 0;
        out << rel;
    }
    return out;
}

QString Package::relatedPart(const QString &sourcePart, const char *type) const
{
    // The first internal relationship of the type wins, and external ones are never resolved.
    for (const Relationship &r : relationships(sourcePart))
        if (r.type == QLatin1String(type) && !r.external)
            return resolveTarget(sourcePart, r.target);
    return {};
}

QString Package::addRelationship(const QString &sourcePart, const QString &type, const QString &target, bool external)
{
    const QString rels = relsPartOf(sourcePart);
    if (!has(rels))
        createXml(rels, "Relationships", ns::kPackageRels);
    auto root = xml(rels).document_element();
    QSet<QString> used;
    for (auto r : root.children("Relationship"))
        used.insert(qs(r.attribute("Id").value()));
    // Starts at count + 1 and steps past any id in use. With rId1 and rId3 used, n starts at 3,
    // finds rId3 taken and returns rId4.
    int n = int(used.size()) + 1;
    QString id;
    do
        id = QStringLiteral("rId%1").arg(n++);
    while (used.contains(id));
    auto rel = root.append_child("Relationship");
    // The UTF-8 temporaries live until the end of the statement, and pugixml copies the value into
    // the tree.
    rel.append_attribute("Id") = toUtf8(id).constData();
    rel.append_attribute("Type") = toUtf8(type).constData();
    rel.append_attribute("Target") = toUtf8(target).constData();
    if (external)
        rel.append_attribute("TargetMode") = "External";
    return id;
}

QString Package::overrideType(const QString &part) const
{
    // PartName values in [Content_Types].xml carry a leading slash, and matching ignores case.
    const QString name = QStringLiteral("/") + normalize(part);
    for (auto o : xml(QStringLiteral("[Content_Types].xml")).document_element().children("Override"))
        if (qs(o.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0)
            return qs(o.attribute("ContentType").value());
    return {};
}

QString Package::defaultType(const QString &extension) const
{
    for (auto d : xml(QStringLiteral("[Content_Types].xml")).document_element().children("Default"))
        if (qs(d.attribute("Extension").value()).compare(extension, Qt::CaseInsensitive) == 0)
            return qs(d.attribute("ContentType").value());
    return {};
}

QString Package::contentType(const QString &part) const
{
    const QString o = overrideType(part);
    // Falls back to the Default for the suffix, so "word/media/a.PNG" looks up "PNG", which
    // matches a lower-case Default.
    return o.isEmpty() ? defaultType(QFileInfo(part).suffix()) : o;
}

void Package::setOverride(const QString &part, const QString &type)
{
    const QString name = QStringLiteral("/") + normalize(part);
    auto root = xml(QStringLiteral("[Content_Types].xml")).document_element();
    for (auto o : root.children("Override"))
        if (qs(o.attribute("PartName").value()).compare(name, Qt::CaseInsensitive) == 0) {
            // An existing Override is updated in place rather than added twice.
            o.attribute("ContentType").set_value(toUtf8(type).constData());
            return;
        }
    auto o = root.append_child("Override");
    o.append_attribute("PartName") = toUtf8(name).constData();
    o.append_attribute("ContentType") = toUtf8(type).constData();
}

void Package::ensureDefault(const QString &extension, const QString &type)
{
    if (!defaultType(extension).isEmpty())
        return;
    auto root = xml(QStringLiteral("[Content_Types].xml")).document_element();
    auto first = root.child("Override");
    // Inserted before the first Override, so all Defaults stay ahead of the Overrides. The
    // extension is stored lower-case, and lookups ignore case anyway.
    auto d = first ? root.insert_child_before("Default", first) : root.append_child("Default");
    d.append_attribute("Extension") = toUtf8(extension.toLower()).constData();
    d.append_attribute("ContentType") = toUtf8(type).constData();
}

void Package::save(const QString &path) const
{
    // The zip is built in memory, then written to a temporary file beside the
    // target and renamed over it.
    zip_error_t zerr;
    zip_error_init(&zerr);
    // An empty buffer source opened with ZIP_TRUNCATE starts a new archive in memory.
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &zerr);
    zip_t *za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &zerr) : nullptr;
    auto fail = [&](const QString &why) {
        zip_error_fini(&zerr);
        return DocError(QStringLiteral("文档“%1”保存失败：%2").arg(QDir::toNativeSeparators(path), why));
    };
    if (!za) {
        if (buffer)
            zip_source_free(buffer);
        throw fail(QStringLiteral("无法创建压缩包。"));
    }
    // Without this extra reference, zip_close would free the buffer along with the archive, and
    // the result could not be read back below.
    zip_source_keep(buffer);
    // The parts' bytes stay alive until the zip is closed.
    std::vector<std::vector<QByteArray>> keep;
    keep.reserve(size_t(m_order.size()));
    // [Content_Types].xml goes first, as Word writes it.
    QStringList order = m_order;
    order.removeAll(QStringLiteral("[Content_Types].xml"));
    order.prepend(QStringLiteral("[Content_Types].xml"));
    for (const QString &part : order) {
        keep.push_back(blocks(part));
        std::vector<zip_buffer_fragment_t> fragments;
        for (const QByteArray &b : keep.back())
            if (!b.isEmpty())
                fragments.push_back({reinterpret_cast<zip_uint8_t *>(const_cast<char *>(b.constData())),
                                 zip_uint64_t(b.size())});
        zip_source_t *src = zip_source_buffer_fragment(za, fragments.data(), fragments.size(), 0);
        // ZIP_FL_OVERWRITE lets a name listed twice replace its earlier entry instead of failing.
        if (!src || zip_file_add(za, part.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (src)
                zip_source_free(src);
            zip_discard(za);
            zip_source_free(buffer);
            throw fail(QStringLiteral("无法写入部件“%1”。").arg(part));
        }
    }
    // Compression happens here, reading the fragments that keep still holds.
    if (zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(buffer);
        throw fail(QStringLiteral("无法生成压缩包。"));
    }
    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // Reads the finished archive back whole. A short read clears out, which leads to the throw
    // below.
    if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(buffer, out.data(), st.size);
        zip_source_close(buffer);
        if (got != zip_int64_t(st.size))
            out.clear();
    }
    zip_source_free(buffer);
    zip_error_fini(&zerr);
    if (out.isEmpty())
        throw DocError(QStringLiteral("文档“%1”保存失败：无法生成压缩包。").arg(QDir::toNativeSeparators(path)));

    // QSaveFile writes to a temporary file and only replaces path on commit, so every failure
    // before commit leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw DocError(QStringLiteral("文档“%1”保存失败：%2").arg(QDir::toNativeSeparators(path), paths::fileErrorText(file)));
    // The test hook writes half the data, and cancelWriting makes commit discard the temporary
    // file, so the target stays unchanged before the error is thrown.
    if (g_failNextSave) {
        g_failNextSave = false;
        file.write(out.left(out.size() / 2));
        file.cancelWriting();
        file.commit();
        throw DocError(QStringLiteral("文档“%1”保存失败：写入中断。").arg(QDir::toNativeSeparators(path)));
    }
    // A short write or a failed rename both report the file's own error text.
    if (file.write(out) != out.size() || !file.commit())
        throw DocError(QStringLiteral("文档“%1”保存失败：%2").arg(QDir::toNativeSeparators(path), paths::fileErrorText(file)));
}

namespace testing {
// Arms a single failure, which save clears when it uses it.
void failNextSave() { g_failNextSave = true; }
} // namespace testing

} // namespace qolva::doc

#include "docfixtures.h"

#include "platform/paths/programfolder.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <zip.h>

#include <vector>

namespace qolva::test {

void writeZip(const QString &path, const QMap<QString, QByteArray> &parts)
{
    QFile::remove(path);
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    std::vector<QByteArray> keep;
    keep.reserve(size_t(parts.size()));
    for (auto it = parts.begin(); it != parts.end(); ++it) {
        keep.push_back(it.value());
        zip_source_t *src = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(za, it.key().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(za);
}

QByteArray readZipPart(const QString &path, const QString &part)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return {};
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(za, part.toUtf8().constData(), 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(za, part.toUtf8().constData(), 0);
        zip_fread(f, out.data(), st.size);
        zip_fclose(f);
    }
    zip_discard(za);
    return out;
}

bool zipHasPart(const QString &path, const QString &part)
{
    int err = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!za)
        return false;
    const bool found = zip_name_locate(za, part.toUtf8().constData(), 0) >= 0;
    zip_discard(za);
    return found;
}

void writeDocx(const QString &path, const QByteArray &bodyXml, const QMap<QString, QByteArray> &extraParts,
               const QByteArray &extraRels, const QByteArray &extraTypes)
{
    QMap<QString, QByteArray> parts = extraParts;
    parts.insert(QStringLiteral("[Content_Types].xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                 "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                 "<Default Extension=\"xml\" ContentType=\"application/xml\"/>" +
                     extraTypes +
                     "<Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                     "</Types>");
    parts.insert(QStringLiteral("_rels/.rels"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                 "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                 "officeDocument\" Target=\"word/document.xml\"/></Relationships>");
    parts.insert(QStringLiteral("word/_rels/document.xml.rels"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                     extraRels + "</Relationships>");
    parts.insert(QStringLiteral("word/document.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                 "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                 "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
                 "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
                 "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
                 "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><w:body>" +
                     bodyXml + "<w:sectPr/></w:body></w:document>");
    writeZip(path, parts);
}

QByteArray numberingXml(int numId, int abstractNumId)
{
    const QByteArray a = QByteArray::number(abstractNumId), n = QByteArray::number(numId);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
           "<w:abstractNum w:abstractNumId=\"" + a + "\"><w:nsid w:val=\"1234ABCD\"/><w:lvl w:ilvl=\"0\">"
           "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl></w:abstractNum>"
           "<w:num w:numId=\"" + n + "\"><w:abstractNumId w:val=\"" + a + "\"/></w:num></w:numbering>";
}

QString blankTemplate(const QString &relative) { return paths::blankDir() + QLatin1Char('/') + relative; }

QByteArray pngImage(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

QByteArray pictureRun(int cxEmu, int cyEmu)
{
    const QByteArray ext = "cx=\"" + QByteArray::number(cxEmu) + "\" cy=\"" + QByteArray::number(cyEmu) + "\"";
    return "<w:r><w:drawing><wp:inline><wp:extent " + ext + "/><wp:docPr id=\"1\" name=\"Picture 1\"/>"
           "<a:graphic><a:graphicData uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic>"
           "<pic:nvPicPr><pic:cNvPr id=\"0\" name=\"p.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
           "<a:blip r:embed=\"rIdPic\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm>"
           "<a:off x=\"0\" y=\"0\"/><a:ext " + ext + "/></a:xfrm><a:prstGeom prst=\"rect\"/></pic:spPr>"
           "</pic:pic></a:graphicData></a:graphic></wp:inline></w:drawing></w:r>";
}

QByteArray writeSummaryDocx(const QString &path, const QByteArray &bodyXml, const QByteArray &png)
{
    writeDocx(path, bodyXml,
              {{QStringLiteral("word/media/image1.png"), png}, {QStringLiteral("word/numbering.xml"), numberingXml(1, 0)}},
              "<Relationship Id=\"rIdPic\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/image\" Target=\"media/image1.png\"/>"
              "<Relationship Id=\"rIdNum\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
              "relationships/numbering\" Target=\"numbering.xml\"/>",
              "<Default Extension=\"png\" ContentType=\"image/png\"/>"
              "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-"
              "officedocument.wordprocessingml.numbering+xml\"/>");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace qolva::test

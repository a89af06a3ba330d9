#pragma once
// An Office Open XML package held in memory: the parts of the zip file by
// name, XML parts parsed on first use and written back on save.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace qolva::doc {

// A failed document step. message() is a text fit to show the user.
class DocError : public std::runtime_error {
public:
    explicit DocError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace ns {
inline constexpr const char *kRelDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char *kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char *kRelNumbering =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
inline constexpr const char *kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char *kPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr const char *kTypeDocument =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
inline constexpr const char *kTypeTemplate =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml";
inline constexpr const char *kTypeMacroDocument = "application/vnd.ms-word.document.macroEnabled.main+xml";
inline constexpr const char *kTypeMacroTemplate = "application/vnd.ms-word.template.macroEnabledTemplate.main+xml";
inline constexpr const char *kTypeNumbering =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
inline constexpr const char *kTypeStyles = "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
} // namespace ns

struct Relationship {
    QString id;
    QString type;
    QString target;   // as written in the relationship part
    bool external = false;
};

class Package {
public:
    // Reads every part of the zip file; throws DocError when the file cannot
    // be read or is not a zip package.
    explicit Package(const QString &path);
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    bool has(const QString &part) const;
    QByteArray bytes(const QString &part) const;   // current content (XML serialised)
    void setBytes(const QString &part, const QByteArray &data);
    // The parsed XML of a part; throws DocError when it is missing or broken.
    pugi::xml_document &xml(const QString &part) const;
    // A new XML part holding an empty root element.
    pugi::xml_document &createXml(const QString &part, const char *rootName, const char *rootNs);
    QStringList partNames() const { return m_order; }

    // The part that the package relationship of the given type names ("word/document.xml").
    QString relatedPart(const QString &sourcePart, const char *type) const;
    QList<Relationship> relationships(const QString &sourcePart) const;
    // Adds a relationship and returns its new id.
    QString addRelationship(const QString &sourcePart, const QString &type, const QString &target, bool external);

    // Content types.
    QString contentType(const QString &part) const;
    void setOverride(const QString &part, const QString &type);
    void ensureDefault(const QString &extension, const QString &type);
    QString defaultType(const QString &extension) const;
    QString overrideType(const QString &part) const;

    // Writes the package to path through a temporary file renamed over it;
    // the old file stays untouched when anything fails. Throws DocError.
    void save(const QString &path) const;

    static QString relsPartOf(const QString &part);
    // Resolves a relationship target against the folder of its source part.
    static QString resolveTarget(const QString &sourcePart, const QString &target);

private:
    // The current content as consecutive blocks (no single copy of a large part).
    std::vector<QByteArray> blocks(const QString &part) const;
    std::map<QString, QByteArray> m_raw;
    mutable std::map<QString, std::unique_ptr<pugi::xml_document>> m_xml;
    QStringList m_order;
};

// XML helpers shared by the document code.
QString qs(const char *utf8);
QByteArray serialize(const pugi::xml_document &doc);

namespace testing {
// Makes the next save fail after its temporary file was partly written.
void failNextSave();
} // namespace testing

} // namespace qolva::doc

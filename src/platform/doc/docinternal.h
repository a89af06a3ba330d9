#pragma once
// Shared between the document code's source files; not for callers.

#include "platform/doc/document.h"

namespace qolva::doc {

struct DocumentData {
    QString path;
    std::unique_ptr<Package> pkg;
    QString mainPart;
    std::vector<std::unique_ptr<Table>> tables;

    pugi::xml_node body() const;
    // Brings the list of top-level tables up to date; existing tables keep
    // their objects.
    void scanTables();
};

namespace detail {
bool is(pugi::xml_node n, const char *name);
QString paragraphText(pugi::xml_node p);
QString blockText(pugi::xml_node n);
void paragraphs(pugi::xml_node n, std::vector<pugi::xml_node> &out);
void setNodeText(pugi::xml_node t, const QString &text);
void appendRunText(pugi::xml_node r, const QString &text);
void emptyCell(pugi::xml_node tc);
} // namespace detail

} // namespace qolva::doc

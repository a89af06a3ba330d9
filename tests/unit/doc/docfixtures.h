#pragma once
// Small Word documents built part by part for the document tests.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace qolva::test {

// Writes a zip file holding the given parts.
void writeZip(const QString &path, const QMap<QString, QByteArray> &parts);
// One part of a zip file, or an empty array.
QByteArray readZipPart(const QString &path, const QString &part);
bool zipHasPart(const QString &path, const QString &part);

// A minimal .docx whose body is the given WordprocessingML; extra parts and
// relationships of the main part (XML <Relationship/> elements) may be added.
void writeDocx(const QString &path, const QByteArray &bodyXml, const QMap<QString, QByteArray> &extraParts = {},
               const QByteArray &extraRels = {}, const QByteArray &extraTypes = {});

// A one-level decimal list definition under numId/abstractNumId.
QByteArray numberingXml(int numId, int abstractNumId);

// A PNG picture of one colour.
QByteArray pngImage(int width, int height);

// A run holding an inline picture whose relationship id is rIdPic.
QByteArray pictureRun(int cxEmu = 9525, int cyEmu = 9525);

// A summary document: the body (which may use pictureRun() and list
// paragraphs under numId 1) with the picture part and the list definition.
// Answers the file's bytes.
QByteArray writeSummaryDocx(const QString &path, const QByteArray &bodyXml, const QByteArray &png);

// The installed blank template at a path relative to the blank program folder.
QString blankTemplate(const QString &relative);

} // namespace qolva::test

#pragma once
// The program's LibreOffice profiles: the folder of the user's own that holds
// them, each profile made ready to start without questions, and the
// environment LibreOffice starts with. Shared by the word processor's source
// files; not for callers.

#include <QProcessEnvironment>
#include <QString>

namespace qolva::doc::office {

// Puts the text into *error (when given) and answers false.
bool fail(QString *error, const QString &text);

QString profileRoot(QString *error);
QProcessEnvironment officeEnvironment();

// The profiles: one for every preview, one for every document opened for
// editing (a view and an edit never meet), and one for each conversion to
// PDF, removed after it.
inline const QString kPreviewProfile = QStringLiteral("preview");
inline const QString kEditProfile = QStringLiteral("edit");
inline const QString kConvertPrefix = QStringLiteral("convert-");

QString profileDir(const QString &key, QString *error);
QString profileArgument(const QString &dir);
QString prepareProfile(const QString &key, QString *error);

} // namespace qolva::doc::office

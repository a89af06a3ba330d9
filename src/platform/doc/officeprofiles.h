#pragma once
// The program's LibreOffice profiles: the folder of the user's own that holds
// them, each profile made ready to start without questions, and the
// environment LibreOffice starts with. Shared by the word processor's source
// files; not for callers.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
// Makes the profile ready to start: without questions, and with nothing
// left of the documents LibreOffice showed with it before.
QString prepareProfile(const QString &key, QString *error);
// The arguments every start of LibreOffice with the profile (its folder)
// begins with: the profile, no backup copies of its settings, no recovery
// of documents, no splash screen.
QStringList officeArguments(const QString &dir);

} // namespace qolva::doc::office

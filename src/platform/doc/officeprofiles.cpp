#include "platform/doc/officeprofiles.h"

#include "platform/doc/officeprocesses.h"
#include "platform/doc/wordprocessor.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QUrl>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace qolva::doc::office {

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

namespace {

// ---- the folder of the program's LibreOffice profiles ----

// Whether the folder is a real folder (not a link) of the user's own that
// nobody else can write; with privateOnly, that nobody else can even enter.
bool ownFolder(const QByteArray &path, bool privateOnly)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    return (st.st_mode & (privateOnly ? mode_t(S_IRWXG | S_IRWXO) : mode_t(S_IWGRP | S_IWOTH))) == 0;
}

// The first folder, from the deepest level up, under which others could
// replace what lies there: on the folder's real path each level belongs to
// the user or the administrator, and one that others may write is sticky (as
// /tmp), where nobody removes or renames what is not their own. Empty when
// there is none.
QByteArray unsafeLevel(const QByteArray &path)
{
    char real[PATH_MAX];
    if (!::realpath(path.constData(), real))
        return path;
    QList<QByteArray> levels{QByteArray("/")};
    for (const QByteArray &part : QByteArray(real).split('/'))
        if (!part.isEmpty())
            levels << (levels.last() == "/" ? QByteArray() : levels.last()) + '/' + part;
    for (auto it = levels.crbegin(); it != levels.crend(); ++it) {
        struct stat st;
        if (::stat(it->constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return *it;
        if (st.st_uid != 0 && st.st_uid != ::getuid())
            return *it;
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX))
            return *it;
    }
    return {};
}

// Makes the folder (only the user may enter it) unless it exists, and
// checks it either way. When it fails, *fault (when given) names the folder
// at fault: the folder itself, or the one it could not be made in.
bool makeOwnFolder(const QByteArray &path, QByteArray *fault = nullptr)
{
    const bool made = ::mkdir(path.constData(), 0700) == 0;
    if (made || errno == EEXIST) {
        if (ownFolder(path, false))
            return true;
        if (fault)
            *fault = path;
        return false;
    }
    if (fault)
        *fault = path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
    return false;
}

QString notOwnFolderText(const QByteArray &path)
{
    return QStringLiteral("存放其设置的文件夹“%1”不属于当前用户，或者其他用户可以修改它。")
        .arg(QDir::toNativeSeparators(QFile::decodeName(path)));
}

// Whether the user's runtime folder can hold the profiles: the user's own and
// private, on a path nobody else can change. One that cannot is never handed
// to LibreOffice either.
bool runtimeFolderUsable(const QByteArray &runtime)
{
    return runtime.startsWith('/') && ownFolder(runtime, true) && unsafeLevel(runtime).isEmpty();
}

// The settings every profile of ours carries. Besides the first-start
// questions, Writer saves a document in its own format (Office Open XML for
// our documents) without asking whether to keep it, so that what the user
// saves is always the working copy the program reads back.
const char *const kProfileItems[] = {
    R"(<item oor:path="/org.openoffice.Setup/Office"><prop oor:name="FirstStartWizardCompleted" oor:op="fuse"><value>true</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="CrashReport" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Recovery/AutoSave"><prop oor:name="Enabled" oor:op="fuse"><value>false</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/Save/Document"><prop oor:name="WarnAlienFormat" oor:op="fuse"><value>false</value></prop></item>)",
    // The interface speaks the program's language (with the language pack
    // installed): the user's choice of interface language, which LibreOffice
    // reads at every start (the setup locale it writes itself from that).
    R"(<item oor:path="/org.openoffice.Office.Linguistic/General"><prop oor:name="UILocale" oor:op="fuse"><value>zh-CN</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.text.TextDocument']"><prop oor:name="ooSetupFactoryDefaultFilter" oor:op="fuse"><value>MS Word 2007 XML</value></prop></item>)",
    // What was shown stays nowhere once closed: no list of recent documents
    // (the start screen's), and no picture of their first pages.
    R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="PickListSize" oor:op="fuse"><value>0</value></prop></item>)",
    R"(<item oor:path="/org.openoffice.Office.Common/History"><prop oor:name="RecentDocsThumbnail" oor:op="fuse"><value>false</value></prop></item>)",
};

// Where the settings record documents by name: the lists of recent documents
// (with a picture of each) of this and of earlier LibreOffice versions, and
// the documents to recover after a crash.
const char *const kDocumentRecords[] = {
    "/org.openoffice.Office.Histories/Histories",
    "/org.openoffice.Office.Common/History/",
    "/org.openoffice.Office.Recovery/RecoveryList",
};

// The settings without the items that record documents; every other byte
// stays as it was.
QByteArray withoutDocumentRecords(QByteArray text)
{
    const QByteArray pathAttr = "oor:path=\"";
    for (qsizetype at = text.indexOf("<item "); at >= 0; at = text.indexOf("<item ", at)) {
        const qsizetype close = text.indexOf("</item>", at);
        const qsizetype head = text.indexOf('>', at);
        if (close < 0 || head < 0)
            break;
        qsizetype stop = close + qsizetype(sizeof "</item>" - 1);
        const qsizetype path = text.indexOf(pathAttr, at);
        bool records = false;
        if (path >= 0 && path < head) {
            const QByteArray value = text.mid(path + pathAttr.size(), head - path - pathAttr.size());
            for (const char *record : kDocumentRecords)
                records = records || value.startsWith(record);
        }
        if (!records) {
            at = stop;
            continue;
        }
        if (stop < text.size() && text[stop] == '\n')
            ++stop;
        text.remove(at, stop - at);
    }
    return text;
}

// Writes the profile's settings file, or adds to an existing one (a profile
// left by an earlier version, or one LibreOffice has written to) the settings
// it lacks and takes from it what records documents.
void writeProfileSettings(const QString &xcu)
{
    QByteArray read;
    {
        QFile f(xcu);
        if (f.open(QIODevice::ReadOnly))
            read = f.readAll();
    }
    QByteArray text = withoutDocumentRecords(read);
    const QByteArray end = "</oor:items>";
    if (!text.contains(end))
        text = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
</oor:items>
)";
    QByteArray missing;
    for (const char *item : kProfileItems)
        if (!text.contains(item))
            missing += QByteArray(item) + '\n';
    text.insert(text.lastIndexOf(end), missing);
    if (text == read)
        return;
    QSaveFile f(xcu);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(text);
        f.commit();
    }
}

} // namespace

// The folder that holds the program's LibreOffice profiles: in the user's
// runtime folder when it is the user's own and private, else in the user's
// cache folder. Every folder from there down is the user's own, no link, and
// nobody else may write it; what is not is never used, and *error names the
// folder at fault. The cache folder's missing levels are made only once the
// deepest level that exists has passed, each checked in turn: nothing is
// made inside a folder that fails.
QString profileRoot(QString *error)
{
    const auto refuse = [error](const QByteArray &fault) {
        fail(error, notOwnFolderText(fault));
        return QString();
    };
    QByteArray fault;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtimeFolderUsable(runtime)) {
        const QByteArray root = runtime + "/qolva-office";
        return makeOwnFolder(root, &fault) ? QFile::decodeName(root) : refuse(fault);
    }
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/'))
        cache = QFile::encodeName(QDir::homePath()) + "/.cache";
    while (cache.size() > 1 && cache.endsWith('/'))
        cache.chop(1);
    QByteArray existing = cache;
    QList<QByteArray> missing;
    struct stat st;
    while (::stat(existing.constData(), &st) != 0 && errno == ENOENT && existing.size() > 1) {
        const qsizetype slash = existing.lastIndexOf('/');
        missing.prepend(existing.mid(slash + 1));
        existing = existing.left(std::max<qsizetype>(slash, 1));
    }
    if (const QByteArray bad = unsafeLevel(existing); !bad.isEmpty())
        return refuse(bad);
    if (missing.isEmpty() && !ownFolder(cache, false))
        return refuse(cache);
    QByteArray at = existing == "/" ? QByteArray() : existing;
    for (const QByteArray &part : std::as_const(missing)) {
        if (part.isEmpty())
            continue;
        at += '/' + part;
        if (!makeOwnFolder(at, &fault))
            return refuse(fault);
    }
    for (const QByteArray &dir : {cache + "/qolva", cache + "/qolva/office"})
        if (!makeOwnFolder(dir, &fault))
            return refuse(fault);
    return QFile::decodeName(cache + "/qolva/office");
}

// The environment LibreOffice starts with: the program's own, without a
// runtime folder the program refused (LibreOffice would keep its settings'
// flags there).
QProcessEnvironment officeEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("XDG_RUNTIME_DIR")) && !runtimeFolderUsable(qgetenv("XDG_RUNTIME_DIR")))
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    return env;
}

// A LibreOffice user profile that starts without a first-start dialog.
QString profileDir(const QString &key, QString *error)
{
    const QString root = profileRoot(error);
    if (root.isEmpty())
        return {};
    const QString dir = root + QLatin1Char('/') + key;
    QByteArray fault;
    if (!makeOwnFolder(QFile::encodeName(dir), &fault)) {
        fail(error, notOwnFolderText(fault));
        return {};
    }
    return dir;
}

// The argument that gives LibreOffice the profile.
QString profileArgument(const QString &dir)
{
    return QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir).toString(QUrl::FullyEncoded);
}

// Prepares the profile and returns its folder; empty, with the reason in
// *error, when there is no folder of the user's own for it.
QString prepareProfile(const QString &key, QString *error)
{
    const QString dir = profileDir(key, error);
    if (dir.isEmpty())
        return {};
    const QByteArray user = QFile::encodeName(dir + QStringLiteral("/user"));
    QByteArray fault;
    if (!makeOwnFolder(user, &fault)) {
        fail(error, notOwnFolderText(fault));
        return {};
    }
    // A LibreOffice that runs keeps its settings in memory and writes them
    // back when it ends: the profile is put in order only while none of the
    // profile runs. Its backup copies of the settings (for its safe mode)
    // would keep what the settings no longer hold; it makes none (see
    // officeArguments).
    if (officeProcesses(profileArgument(dir)).isEmpty()) {
        writeProfileSettings(QFile::decodeName(user) + QStringLiteral("/registrymodifications.xcu"));
        const QByteArray pack = user + "/pack";
        struct stat st;
        if (::lstat(pack.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            QDir(QFile::decodeName(pack)).removeRecursively();
    }
    return dir;
}

QStringList officeArguments(const QString &dir)
{
    return {profileArgument(dir), QStringLiteral("-env:SecureUserConfig=false"), QStringLiteral("--norestore"),
            QStringLiteral("--nologo")};
}

} // namespace qolva::doc::office

namespace qolva::doc {

void leaveUnusableRuntimeFolder()
{
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && !office::runtimeFolderUsable(qgetenv("XDG_RUNTIME_DIR")))
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace qolva::doc

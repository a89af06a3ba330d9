#include "benchdata.h"

#include "app/schema.h"
#include "platform/db/database.h"
#include "platform/heap.h"
#include "platform/paths/programfolder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>

#include <map>

#include <sys/resource.h>

namespace qolva::bench {

namespace {
const QStringList kSubjects = {QStringLiteral("高性能复合材料"), QStringLiteral("舰载雷达信号处理"),
                               QStringLiteral("精密惯性导航"), QStringLiteral("固体火箭发动机"),
                               QStringLiteral("航空发动机叶片"), QStringLiteral("核电站安全监测"),
                               QStringLiteral("卫星通信抗干扰"), QStringLiteral("数字化装配工艺")};
const QStringList kKinds = {QStringLiteral("关键技术研究"), QStringLiteral("工程化应用"),
                            QStringLiteral("系统研制"), QStringLiteral("试验验证")};
const QStringList kUnits = {QStringLiteral("中国航天科技集团有限公司第五研究院"), QStringLiteral("北京理工大学"),
                            QStringLiteral("中国电子科技集团公司第十四研究所"), QStringLiteral("哈尔滨工程大学"),
                            QStringLiteral("中国船舶集团第七一九研究所"), QStringLiteral("西北工业大学")};
const QStringList kSurnames = {QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("张"),
                               QStringLiteral("刘"), QStringLiteral("陈"), QStringLiteral("杨")};
const QStringList kGiven = {QStringLiteral("建国"), QStringLiteral("晓明"), QStringLiteral("海涛"),
                            QStringLiteral("丽华"), QStringLiteral("志强"), QStringLiteral("文静")};
const QStringList kTypes = {QStringLiteral("应用技术"), QStringLiteral("基础理论"), QStringLiteral("软科学")};
const QStringList kDepts = {QStringLiteral("中国航天科技集团有限公司"), QStringLiteral("中国电子科技集团有限公司"),
                            QStringLiteral("中国船舶集团有限公司"), QStringLiteral("国家国防科技工业局")};

QString pick(const QStringList &l, int i) { return l.at(i % l.size()); }

QString insertSql(const QString &table, const QStringList &cols)
{
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(table, cols.join(QLatin1Char(',')), QStringList(cols.size(), QStringLiteral("?")).join(QLatin1Char(',')));
}
} // namespace

void generateProjects(const QString &dbPath, int n, ProjectShape shape, int first)
{
    db::Connection c(dbPath);
    c.tryExec(QStringLiteral("PRAGMA synchronous=OFF"));
    db::Transaction t(c, {QStringLiteral("main")});
    const QString mainSql = insertSql(QStringLiteral("JCSJB"),
        {QStringLiteral("XH_CGDJH"), QStringLiteral("DJ_RQ"), QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"),
         QStringLiteral("DWS"), QStringLiteral("RYS"), QStringLiteral("ZG_BM"), QStringLiteral("CG_LX"),
         QStringLiteral("BZHU2"), QStringLiteral("DJ_RQXX"), QStringLiteral("XM_ZTZ")});
    const QString sumSql = insertSql(QStringLiteral("XMJJ"), {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"),
                                                             QStringLiteral("DJ_RQ"), QStringLiteral("JS_SM")});
    const QString det1 = insertSql(QStringLiteral("zDetailInfo1"), {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"),
                                                                    QStringLiteral("chengguoleixing")});
    const QString det2 = insertSql(QStringLiteral("zDetailInfo2"), {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"),
                                                                    QStringLiteral("chengguoleixing")});
    const QString personSql = insertSql(QStringLiteral("zGroupMember"),
        {QStringLiteral("name"), QStringLiteral("sex"), QStringLiteral("birthdate"), QStringLiteral("jishuzhicheng"),
         QStringLiteral("education"), QStringLiteral("companyname"), QStringLiteral("gongxian"),
         QStringLiteral("xiangmumingcheng"), QStringLiteral("shenqingdanweimingcheng"), QStringLiteral("xuhao")});
    const QString unitSql = insertSql(QStringLiteral("zCompany"),
        {QStringLiteral("name"), QStringLiteral("address"), QStringLiteral("zipcode"), QStringLiteral("contacts"),
         QStringLiteral("tel"), QStringLiteral("xiangmumingcheng"), QStringLiteral("shenqingdanweimingcheng"),
         QStringLiteral("xuhao")});
    const QString iprSql = insertSql(QStringLiteral("zZhishichanquan"),
        {QStringLiteral("zhuanlizhuangkuang"), QStringLiteral("zhuanlileixing"), QStringLiteral("SN"),
         QStringLiteral("name"), QStringLiteral("xiangmumingcheng"), QStringLiteral("shenqingdanweimingcheng"),
         QStringLiteral("xuhao")});
    const QByteArray summary(4096, 'x');
    for (int k = first; k < first + n; ++k) {
        const QString name = pick(kSubjects, k) + pick(kKinds, k / 8) + QStringLiteral("（第%1号）").arg(k);
        const QString unit = pick(kUnits, k / 3);
        const QString type = pick(kTypes, k);
        QStringList persons, units;
        for (int p = 0; p < shape.persons; ++p)
            persons << pick(kSurnames, k + p) + pick(kGiven, k * 7 + p);
        for (int u = 0; u < shape.units; ++u)
            units << pick(kUnits, k + u);
        c.exec(mainSql, {QStringLiteral("2020%1%2").arg(QStringLiteral("HTK")).arg(k % 1000, 3, 10, QLatin1Char('0')),
                         QStringLiteral("当年"), name, unit, units.join(QStringLiteral("、")),
                         persons.join(QStringLiteral("、")), pick(kDepts, k), type,
                         k % 2 ? QStringLiteral("进步奖") : QStringLiteral(" "), QStringLiteral("2020.10.29"),
                         QString::number(100 + k % 900)});
        c.exec(sumSql, {name, unit, QStringLiteral("当年"), summary});
        c.exec(type == kTypes.at(0) ? det2 : det1, {name, unit, type});
        for (int p = 0; p < shape.persons; ++p)
            c.exec(personSql, {persons.at(p), p % 3 ? QStringLiteral("男") : QStringLiteral("女"),
                               QString::number(1960 + (k + p) % 40), QStringLiteral("研究员"),
                               QStringLiteral("博士研究生"), unit, QStringLiteral("负责总体方案设计与关键技术攻关"),
                               name, unit, p + 1});
        for (int u = 0; u < shape.units; ++u)
            c.exec(unitSql, {units.at(u), QStringLiteral("北京市海淀区中关村南大街%1号").arg(u + 1),
                             QStringLiteral("100081"), pick(kSurnames, u) + QStringLiteral("主任"),
                             QStringLiteral("010-6891%1").arg(k % 10000, 4, 10, QLatin1Char('0')), name, unit, u + 1});
        if (type == kTypes.at(0)) {
            for (int i = 0; i < shape.iprItems; ++i)
                c.exec(iprSql, {QStringLiteral("已授权"), QStringLiteral("发明专利"),
                                QStringLiteral("ZL2019%1").arg(k * 10 + i, 7, 10, QLatin1Char('0')),
                                QStringLiteral("一种") + pick(kSubjects, k + i) + QStringLiteral("方法"), name, unit,
                                i + 1});
        }
    }
    t.commit();
}

void generateSmallProjects(const QString &dbPath, int n)
{
    db::Connection c(dbPath);
    c.tryExec(QStringLiteral("PRAGMA synchronous=OFF"));
    db::Transaction t(c, {QStringLiteral("main")});
    QList<QVariantList> rows;
    rows.reserve(n);
    for (int k = 0; k < n; ++k)
        rows.append({pick(kSubjects, k) + QStringLiteral("（第%1号）").arg(k), pick(kUnits, k / 3), QStringLiteral("当年")});
    c.execEach(insertSql(QStringLiteral("JCSJB"), {QStringLiteral("MC_XMZ"), QStringLiteral("MC_DW"), QStringLiteral("DJ_RQ")}),
               rows);
    t.commit();
}

QString databaseWith(const QString &folder, int n)
{
    return generatedDatabase(folder, n);
}

QString benchFolder()
{
    static QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("QOLVA_BENCH_DIR");
    if (!kept.isEmpty()) {
        QDir().mkpath(kept);
        return kept;
    }
    return temporary.path();
}

QString generatedDatabase(const QString &dir, int n, const QString &blank)
{
    static std::map<QString, QString> made;
    const QString path = dir + QStringLiteral("/%1-%2.mdb").arg(QFileInfo(blank).baseName()).arg(n);
    auto it = made.find(path);
    if (it != made.end())
        return it->second;
    // A database left in a kept folder by an earlier run is used again.
    made[path] = path;
    if (qEnvironmentVariableIsSet("QOLVA_BENCH_DIR") && QFileInfo::exists(path))
        return path;
    QFile::remove(path);
    QFile::copy(paths::blankDir() + QLatin1Char('/') + blank, path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    generateProjects(path, n);
    if (qEnvironmentVariableIsSet("QOLVA_BENCH_KEEP"))
        qInfo("database with %d projects: %s", n, qPrintable(path));
    return path;
}

double peakMemoryMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

int runBenchmarks(int argc, char **argv)
{
    platform::growHeapInLargeSteps();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

double runProcess(const QString &program, const QStringList &args, QByteArray *out)
{
    QProcess p;
    p.setStandardErrorFile(QProcess::nullDevice());
    if (!out)
        p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (out)
        *out = p.readAllStandardOutput();
    return s;
}

QString startListProgram() { return QCoreApplication::applicationDirPath() + QStringLiteral("/bench_startlist"); }

QString programFolder(const char *kind, int n)
{
    const QString dir = benchFolder() + QStringLiteral("/start-%1-%2").arg(QString::fromLatin1(kind)).arg(n);
    QProcess::execute(startListProgram(), {QStringLiteral("--prepare"), QString::fromLatin1(kind), QString::number(n), dir});
    return dir;
}

bool runSqliteTool(const QString &dbPath, const QString &sql)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), dbPath, sql});
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace qolva::bench

// The update: the check answer, the verification of the package, the refusals of unsafe
// or incomplete packages (the program folder stays byte for byte as it was) and the staged
// installation, against a loopback HTTP server of the test's own.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "support/Files.h"
#include "update/UpdateAnswer.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"
#include "update/Updater.h"
#include "support/LoopbackHttpServer.h"
#include "support/ZipFixture.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The application the test main makes for the whole run.
QCoreApplication &app()
{
    return *QCoreApplication::instance();
}

using ZipEntry = ZipFixtureEntry;

QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Every file and folder under the folder with the digest of each file's content.
QStringList listing(const QString &folder)
{
    QStringList rows;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString row = QDir(folder).relativeFilePath(path);
        if (it.fileInfo().isFile()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            row += u' ' + QString::fromLatin1(sha256(f.readAll()));
        }
        rows << row;
    }
    rows.sort();
    return rows;
}

using test::writeFile;

const QStringList OldList = {u"PluvenorVer2.17"_s, u"pluvenor-cli"_s, u"软件说明书.html"_s,
                             u"res\\北京.jpg"_s, u"update.ini"_s};

// A portable program folder of version 2.17 with one file of the user's own.
void makeProgramFolder(const QString &dir)
{
    writeFile(dir + u"/PluvenorVer2.17"_s, "old program");
    writeFile(dir + u"/pluvenor-cli"_s, "old cli");
    writeFile(dir + u"/软件说明书.html"_s, "old manual");
    writeFile(dir + u"/res/北京.jpg"_s, "old picture");
    writeFile(dir + u"/update.ini"_s, OldList.join(u"\r\n"_s).toUtf8());
    writeFile(dir + u"/自定义暴雨强度公式.txt"_s, "user formulas");
}

// File lists without a byte-order mark are GBK, as the Windows program writes them.
const QByteArray NewListText = toGbk(u"PluvenorVer2.18\r\npluvenor-cli\r\n\r\nres\\广东-广州.jpg\r\nupdate.ini\r\n"_s);

QList<ZipEntry> goodEntries()
{
    return {{u"PluvenorVer2.18"_s, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n", 0100755},
            {u"pluvenor-cli"_s, "new cli", 0100755},
            {u"res/广东-广州.jpg"_s, "new picture"},
            {u"update.ini"_s, NewListText}};
}

class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = tmp.path() + u"/program"_s;
        makeProgramFolder(program);
    }

    // Serves the check answer and the package; returns the answer the check gives.
    UpdateAnswer serve(const QByteArray &package, const QString &fragment)
    {
        server.answer("/update.zip", {200, package});
        const QString address = server.base() + u"/update.zip"_s + fragment;
        server.answer(UpdateCheckPath().toUtf8(), {200, "2.18|" + address.toUtf8() + "|新版本@@@@<html>"});
        return CheckForUpdate(http, server.base());
    }

    bool install(const UpdateAnswer &answer, QString *newProgram = nullptr)
    {
        return DownloadAndInstallUpdate(http, answer, {program, OldList, {u"PluvenorVer2.17"_s}}, {}, newProgram);
    }

    QCoreApplication &application = app(); // before the sockets and the network manager
    QTemporaryDir tmp;
    QString program;
    LoopbackHttpServer server;
    UpdateHttp http;
};

} // namespace

TEST(UpdateAnswerTest, FieldsVersionsAndEndMark)
{
    const UpdateAnswer a = ParseUpdateAnswer("2.2\r\nhttp://h/u.zip#sha256=AB|修复了一处错误|新增 a|b\r\n第三行@@@@<p>ignored|9.9</p>");
    EXPECT_EQ(a.version, u"2.2"_s);
    EXPECT_EQ(a.packageAddress, u"http://h/u.zip#sha256=AB"_s);
    EXPECT_EQ(a.notes, (QStringList{u"修复了一处错误"_s, u"新增 a"_s, u"b"_s, u"第三行"_s}));
    EXPECT_TRUE(IsNewerVersion(a.versionNumber, u"2.17"_s)); // decimal numbers: 2.2 > 2.17
    EXPECT_FALSE(IsNewerVersion(ParseUpdateAnswer(" 2.17 |x@@@@").versionNumber, u"2.17"_s));
    EXPECT_FALSE(IsNewerVersion(2.16, u"2.17"_s));

    for (const QByteArray &body : {QByteArray("2.18|x"), QByteArray("@@@@2.18|x"), QByteArray("版本|x@@@@")})
        EXPECT_THROW(ParseUpdateAnswer(body), Error) << body.constData();
}

TEST(UpdateAnswerTest, DigestFragment)
{
    const QString hex = QString(64, u'a');
    EXPECT_EQ(PackageDigest(u"https://h/u.zip#sha256="_s + hex.toUpper()), hex.toLatin1());
    EXPECT_EQ(PackageRequestAddress(u"https://h/u.zip#sha256="_s + hex), u"https://h/u.zip"_s);
    for (const QString &address : QStringList{u"https://h/u.zip"_s, u"https://h/u.zip#sha256="_s + hex.left(63),
                                              u"https://h/u.zip#md5="_s + hex, u"https://h/u.zip#sha256="_s + hex + u"0"_s})
        EXPECT_FALSE(PackageDigest(address)) << address.toStdString();
}

TEST(UpdatePathTest, UnsafePathsAreRefused)
{
    for (const QString &p : {u"a.txt"_s, u"res\\北京.jpg"_s, u"res/sub/x.png"_s, u"res/"_s})
        EXPECT_TRUE(IsSafeRelativePath(p)) << p.toStdString();
    for (const QString &p : {u"../x"_s, u"..\\x"_s, u"res/../../x"_s, u"/etc/passwd"_s, u"\\\\host\\share"_s,
                             u"C:\\Windows\\x.exe"_s, u"c:x"_s, u"res//x"_s, u""_s, u"./x"_s})
        EXPECT_FALSE(IsSafeRelativePath(p)) << p.toStdString();
    EXPECT_THROW(ParseFileList("a.txt\r\n..\\b.txt\r\n"), Error);
    EXPECT_EQ(ParseFileList("\xEF\xBB\xBF a.txt \r\n\r\nres\\b.jpg"), (QStringList{u"a.txt"_s, u"res\\b.jpg"_s}));
}

TEST_F(UpdateTest, GoodPackageInstallsInPlace)
{
    const QByteArray package = MakeZip(goodEntries());
    qint64 maximum = 0, position = 0;
    QString newProgram;
    const UpdateAnswer answer = serve(package, u"#sha256="_s + QString::fromLatin1(sha256(package)));
    ASSERT_TRUE(DownloadAndInstallUpdate(http, answer, {program, OldList, {u"PluvenorVer2.17"_s}},
                                         {[&](qint64 m) { maximum = m; }, [&](qint64 p) { position = p; }},
                                         &newProgram));
    EXPECT_EQ(newProgram, QDir(program).absoluteFilePath(u"PluvenorVer2.18"_s));
    EXPECT_EQ(maximum, package.size() + 1000000);
    EXPECT_EQ(position, maximum); // the bar ends full
    EXPECT_EQ(listing(program), listing([&] {
                  const QString expected = tmp.path() + u"/expected"_s;
                  writeFile(expected + u"/PluvenorVer2.18"_s, goodEntries()[0].data);
                  writeFile(expected + u"/pluvenor-cli"_s, "new cli");
                  writeFile(expected + u"/res/广东-广州.jpg"_s, "new picture");
                  writeFile(expected + u"/update.ini"_s, NewListText);
                  writeFile(expected + u"/自定义暴雨强度公式.txt"_s, "user formulas");
                  return expected;
              }()));
    EXPECT_TRUE(QFileInfo(newProgram).isExecutable());
    // The fragment is never sent; the requests name the program.
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_THAT(server.requests()[1].toStdString(), ::testing::StartsWith("GET /update.zip HTTP/1.1"));
    EXPECT_THAT(server.requests()[1].toStdString(), ::testing::HasSubstr("User-Agent: PluvenorUpdate"));
}

TEST_F(UpdateTest, RefusedPackagesLeaveTheProgramFolderAsItWas)
{
    const auto entriesWith = [](const std::function<void(QList<ZipEntry> &)> &change) {
        QList<ZipEntry> e = goodEntries();
        change(e);
        return e;
    };
    const struct {
        const char *what;
        QList<ZipEntry> entries;
        int digest; // 0 none, 1 right, 2 wrong
        const char *message;
    } cases[] = {
        {"no digest", goodEntries(), 0, "校验"},
        {"wrong digest", goodEntries(), 2, "校验"},
        {"entry ../x", entriesWith([](auto &e) { e << ZipEntry{u"../x"_s, "evil"}; }), 1, "不安全"},
        {"absolute entry", entriesWith([](auto &e) { e << ZipEntry{u"/tmp/pluvenor-evil"_s, "evil"}; }), 1, "不安全"},
        {"link entry", entriesWith([](auto &e) { e << ZipEntry{u"res/link"_s, "/etc/passwd", 0120777}; }), 1, "不安全"},
        {"list line ..\\", entriesWith([](auto &e) { e[3].data = NewListText + "..\\outside.txt\r\n"; }), 1, "不安全"},
        {"missing file", entriesWith([](auto &e) { e.removeAt(1); }), 1, "缺少文件"},
        {"program named like the running one",
         entriesWith([](auto &e) {
             e << ZipEntry{u"PluvenorVer2.17"_s, "same name"};
             e[3].data = "PluvenorVer2.17\r\nupdate.ini\r\n";
         }),
         1, "同名"},
    };
    const QStringList before = listing(tmp.path());
    for (const auto &c : cases) {
        const QByteArray package = MakeZip(c.entries);
        const QString fragment = c.digest == 0 ? QString()
            : u"#sha256="_s + QString::fromLatin1(c.digest == 1 ? sha256(package) : sha256("other"));
        try {
            install(serve(package, fragment));
            ADD_FAILURE() << c.what << ": installed";
        } catch (const Error &e) {
            EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr(c.message)) << c.what;
        }
        EXPECT_EQ(listing(tmp.path()), before) << c.what;
    }
}

TEST_F(UpdateTest, FailedInstallRollsBack)
{
    // A folder stands where the new picture goes: the move fails after the old files left.
    QDir().mkpath(program + u"/res/广东-广州.jpg"_s);
    const QStringList before = listing(program);
    const QByteArray package = MakeZip(goodEntries());
    try {
        install(serve(package, u"#sha256="_s + QString::fromLatin1(sha256(package))));
        ADD_FAILURE() << "installed over a folder";
    } catch (const Error &e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("原程序已恢复"));
    }
    EXPECT_EQ(listing(program), before);
}

TEST_F(UpdateTest, CheckErrorsAndCancel)
{
    server.answer(UpdateCheckPath().toUtf8(), {500, "boom"});
    EXPECT_THROW(CheckForUpdate(http, server.base()), Error);
    EXPECT_THROW(CheckForUpdate(http, QString()), Error);
    {
        // A refused connection: a port nobody listens on.
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        EXPECT_THROW(CheckForUpdate(http, u"http://127.0.0.1:%1"_s.arg(port)), Error);
    }

    // Cancel during the download: false, nothing installed, no work folder left.
    const QByteArray package = MakeZip(goodEntries());
    server.answer("/update.zip", {200, package, {}, 10});
    const QString address = server.base() + u"/update.zip#sha256="_s + QString::fromLatin1(sha256(package));
    server.answer(UpdateCheckPath().toUtf8(), {200, "2.18|" + address.toUtf8() + "@@@@"});
    const UpdateAnswer answer = CheckForUpdate(http, server.base());
    const QStringList before = listing(tmp.path());
    QTimer::singleShot(200, [&] { http.cancel(); });
    EXPECT_FALSE(install(answer));
    EXPECT_EQ(listing(tmp.path()), before);
}

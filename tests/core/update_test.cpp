// The update: the check answer, the verification of the package (digest and signature),
// the refusals of unsafe, incomplete, unsigned or oversized packages and of hostile servers
// (the program folder stays byte for byte as it was), the staged installation and its
// recovery after a kill at every step, against a loopback HTTP server of the test's own.
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/ZipFixture.h"
#include "update/PackageSignature.h"
#include "update/UpdateAnswer.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"
#include "update/Updater.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#ifdef Q_OS_WIN
#include <windows.h>
// windows.h first
#include <psapi.h>
#else
#include <sys/resource.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ends this process at once, as a kill from outside would: no destructor, no clean-up.
[[noreturn]] void killSelf()
{
#ifdef Q_OS_WIN
    // An NTSTATUS error code, which QProcess reports as a crash.
    ::TerminateProcess(::GetCurrentProcess(), 0xC000013A);
#else
    ::raise(SIGKILL);
#endif
    std::abort();
}

// The most memory this process has held so far, in KB.
long peakMemoryKb()
{
#ifdef Q_OS_WIN
    PROCESS_MEMORY_COUNTERS counters{};
    ::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return long(counters.PeakWorkingSetSize / 1024);
#else
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#endif
}

// The fragment of a package that the maker announces: its digest and its signature.
QString signedFragment(const QByteArray &package)
{
    return u"#sha256=%1&sig=%2"_s.arg(
        QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()),
        QString::fromLatin1(MakerTestKey().sign(package).toHex()));
}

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

// Whether a text still holds something a terminal acts on (ESC, BEL, CR …) or that reorders
// it on screen; a line break between lines of a message is allowed.
bool hasControl(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if ((c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E)
            || (c >= 0x2066 && c <= 0x2069))
            return true;
    return false;
}

// A server that answers any request with a body of no announced length that never ends:
// `piece` bytes every `intervalMs` (a slow drip), or as fast as the client takes them
// (intervalMs 0, a flood kept at most 4 MB ahead of the socket).
class StreamServer : public QObject {
public:
    StreamServer(qint64 piece, int intervalMs) : m_piece(piece), m_intervalMs(intervalMs)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { start(socket); });
        });
    }
    QString base() const { return u"http://127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    qint64 sent() const { return m_sent; }

private:
    void start(QTcpSocket *socket)
    {
        if (!socket->readAll().contains("\r\n\r\n") || socket->property("started").toBool())
            return;
        socket->setProperty("started", true);
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n");
        const QByteArray piece(m_piece, 'z');
        const auto more = [this, socket, piece] {
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            while (socket->bytesToWrite() < (4 << 20)) {
                socket->write(piece);
                m_sent += piece.size();
                if (m_intervalMs > 0)
                    break;
            }
        };
        if (m_intervalMs > 0) {
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, more);
            timer->start(m_intervalMs);
        } else {
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        }
        more();
    }

    QTcpServer m_server;
    qint64 m_piece;
    int m_intervalMs;
    qint64 m_sent = 0;
};

const QStringList OldList
    = {u"PluvenorVer2.17"_s, u"pluvenor-cli"_s, u"软件说明书.html"_s, u"res\\北京.jpg"_s, u"update.ini"_s};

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
    UpdateAnswer serve(const QByteArray &package, const QString &fragment, LoopbackHttpServer::Answer how = {})
    {
        how.body = package;
        server.answer("/update.zip", how);
        const QString address = server.base() + u"/update.zip"_s + fragment;
        server.answer(UpdateCheckPath().toUtf8(), {200, "2.18|" + address.toUtf8() + "|新版本@@@@<html>"});
        return CheckForUpdate(http, server.base());
    }

    bool install(const UpdateAnswer &answer, QString *newProgram = nullptr)
    {
        return DownloadAndInstallUpdate(
            http, answer, {program, OldList, {u"PluvenorVer2.17"_s}, MakerTestKey().publicKey}, {}, newProgram);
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
    const UpdateAnswer a
        = ParseUpdateAnswer("2.2\r\nhttp://h/u.zip#sha256=AB|修复了一处错误|新增 a|b\r\n第三行@@@@<p>ignored|9.9</p>");
    EXPECT_EQ(a.version, u"2.2"_s);
    EXPECT_EQ(a.packageAddress, u"http://h/u.zip#sha256=AB"_s);
    EXPECT_EQ(a.notes, (QStringList{u"修复了一处错误"_s, u"新增 a"_s, u"b"_s, u"第三行"_s}));
    // Control characters (a terminal's escape sequences, a bell) and marks that reorder the
    // text on screen never reach a terminal or the window.
    EXPECT_EQ(ParseUpdateAnswer("2.2|x|\x1b]0;title\x07\x1b[2J清屏\t\x7f|\xe2\x80\xae\xe5\x8f\x8d\xc2\x9b@@@@").notes,
              (QStringList{u"]0;title[2J清屏"_s, u"反"_s}));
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
    for (const QString &address :
         QStringList{u"https://h/u.zip"_s, u"https://h/u.zip#sha256="_s + hex.left(63), u"https://h/u.zip#md5="_s + hex,
                     u"https://h/u.zip#sha256="_s + hex + u"0"_s})
        EXPECT_FALSE(PackageDigest(address)) << address.toStdString();

    // Several fields joined by "&", in any order.
    const QByteArray signature(64, '\x5a');
    const QString both
        = u"http://h/u.zip#size=1234&sig="_s + QString::fromLatin1(signature.toHex()) + u"&sha256="_s + hex;
    EXPECT_EQ(PackageDigest(both), hex.toLatin1());
    EXPECT_EQ(PackageAnnouncedSize(both), 1234);
    EXPECT_EQ(PackageSignature(both), signature);
    EXPECT_EQ(PackageSignature(u"http://h/u.zip#sig="_s + QString::fromLatin1(signature.toBase64())), signature);
    EXPECT_FALSE(PackageSignature(u"http://h/u.zip#sha256="_s + hex));
    EXPECT_FALSE(PackageAnnouncedSize(u"http://h/u.zip"_s));
    EXPECT_THROW(PackageAnnouncedSize(u"http://h/u.zip#size=-5"_s), Error);
    EXPECT_THROW(PackageAnnouncedSize(u"http://h/u.zip#size=1e9"_s), Error);
    EXPECT_THROW(PackageSignature(u"http://h/u.zip#sig="_s + QString::fromLatin1(signature.left(63).toHex())), Error);
    // A detached file: raw bytes, hexadecimal or base64 text.
    EXPECT_EQ(ParseSignatureText(signature), signature);
    EXPECT_EQ(ParseSignatureText(signature.toHex() + "\r\n"), signature);
    EXPECT_FALSE(ParseSignatureText("<html>not found</html>"));
}

TEST(UpdatePathTest, UnsafePathsAreRefused)
{
    for (const QString &p : {u"a.txt"_s, u"res\\北京.jpg"_s, u"res/sub/x.png"_s, u"res/"_s})
        EXPECT_TRUE(IsSafeRelativePath(p)) << p.toStdString();
    for (const QString &p : {u"../x"_s, u"..\\x"_s, u"res/../../x"_s, u"/etc/passwd"_s, u"\\\\host\\share"_s,
                             u"C:\\Windows\\x.exe"_s, u"c:x"_s, u"res//x"_s, u""_s, u"./x"_s})
        EXPECT_FALSE(IsSafeRelativePath(p)) << p.toStdString();
    // As Windows reads a step: trailing dots and blanks dropped; and what it refuses in names.
    for (const QString &p : {u".. /x"_s, u"res/. ./x"_s, u"res/.../x"_s, u"a*.txt"_s, u"a?.txt"_s, u"a<b"_s,
                             u"a\x1b[2J.txt"_s, u"a\u202e.txt"_s})
        EXPECT_FALSE(IsSafeRelativePath(p)) << p.toStdString();
    // The user-file guard: Windows' names of the user's files are refused, names that only
    // look alike are not (update.ini is every package's own list).
    for (const QString &p : {u"Options.INI"_s, u"options.ini. . "_s, u"res\\自定义管道.ini."_s, u"UPDATE.\\x"_s,
                             u"update-backup \\x"_s, u"OPTION~1.INI"_s, u"自定义~1.TXT"_s})
        EXPECT_TRUE(IsProtectedProgramFolderPath(p)) << p.toStdString();
    for (const QString &p : {u"update.ini"_s, u"options.ini.bak"_s, u"options.inix"_s, u"updates\\x"_s,
                             u"res\\北京.jpg"_s, u"PluvenorVer2.18"_s})
        EXPECT_FALSE(IsProtectedProgramFolderPath(p)) << p.toStdString();
    EXPECT_THROW(ParseFileList("a.txt\r\n..\\b.txt\r\n"), Error);
    EXPECT_EQ(ParseFileList("\xEF\xBB\xBF a.txt \r\n\r\nres\\b.jpg"), (QStringList{u"a.txt"_s, u"res\\b.jpg"_s}));
}

TEST_F(UpdateTest, GoodPackageInstallsInPlace)
{
    const QByteArray package = MakeZip(goodEntries());
    qint64 maximum = 0, position = 0;
    QString newProgram;
    const UpdateAnswer answer = serve(package, signedFragment(package));
    ASSERT_TRUE(
        DownloadAndInstallUpdate(http, answer, {program, OldList, {u"PluvenorVer2.17"_s}, MakerTestKey().publicKey},
                                 {[&](qint64 m) { maximum = m; }, [&](qint64 p) { position = p; }}, &newProgram));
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
#ifndef Q_OS_WIN // Windows has no mark of a program: a file is one by its name's .exe
    EXPECT_TRUE(QFileInfo(newProgram).isExecutable());
#endif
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
    // A list that also names `line`, with a file for it in the package.
    const auto naming = [&](const QString &line) {
        return entriesWith([line](auto &e) {
            e << ZipEntry{QString(line).replace(u'\\', u'/'), "replaced"};
            e[3].data = NewListText + toGbk(line) + "\r\n";
        });
    };
    const QString hex64 = QString(64, u'0');
    using Fragment = std::function<QString(const QByteArray &)>;
    const Fragment signedOnly = [](const QByteArray &p) -> QString {
        return u"#sig="_s
            + QString::fromLatin1(
                   MakerTestKey().sign(p).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    const struct {
        const char *what;
        QList<ZipEntry> entries;
        Fragment fragment;
        const char *message;
    } cases[] = {
        {"nothing to verify with", goodEntries(), [](const QByteArray &) -> QString { return QString(); }, "签名"},
        {"wrong digest, right signature", goodEntries(),
         [](const QByteArray &p) -> QString {
             return signedFragment(p).replace(0, 8 + 64, u"#sha256="_s + QString(64, u'a'));
         },
         "校验"},
        {"digest but no signature over http", goodEntries(),
         [&](const QByteArray &p) -> QString { return u"#sha256="_s + QString::fromLatin1(sha256(p)); }, "签名"},
        {"signature of another key", goodEntries(),
         [](const QByteArray &p) -> QString {
             return u"#sig="_s + QString::fromLatin1(StrangerTestKey().sign(p).toHex());
         },
         "签名无效"},
        {"signature of other bytes", goodEntries(),
         [](const QByteArray &p) -> QString {
             return u"#sig="_s + QString::fromLatin1(MakerTestKey().sign(p + "x").toHex());
         },
         "签名无效"},
        {"malformed signature", goodEntries(), [&](const QByteArray &) -> QString { return u"#sig="_s + hex64; },
         "签名"},
        {"entry ../x", entriesWith([](auto &e) {
             e << ZipEntry{u"../x"_s, "evil"};
         }),
         signedFragment, "不安全"},
        {"absolute entry", entriesWith([](auto &e) {
             e << ZipEntry{u"/tmp/pluvenor-evil"_s, "evil"};
         }),
         signedFragment, "不安全"},
        {"link entry", entriesWith([](auto &e) {
             e << ZipEntry{u"res/link"_s, "/etc/passwd", 0120777};
         }),
         signedFragment, "不安全"},
        {"list line ..\\", entriesWith([](auto &e) { e[3].data = NewListText + "..\\outside.txt\r\n"; }),
         signedFragment, "不安全"},
        {"missing file", entriesWith([](auto &e) { e.removeAt(1); }), signedFragment, "缺少文件"},
        {"program named like the running one", entriesWith([](auto &e) {
             e << ZipEntry{u"PluvenorVer2.17"_s, "same name"};
             e[3].data = "PluvenorVer2.17\r\nupdate.ini\r\n";
         }),
         signedFragment, "同名"},
        // The user's files and the update's own never come from a package.
        {"user formula file", naming(u"自定义暴雨强度公式.txt"_s), signedFragment, "用户的文件"},
        {"user pipe file in a folder", naming(u"res\\自定义管道.INI"_s), signedFragment, "用户的文件"},
        {"options.ini", naming(u"options.ini"_s), signedFragment, "用户的文件"},
        {"under update/", naming(u"update\\x.txt"_s), signedFragment, "用户的文件"},
        {"under update-backup/", naming(u"Update-Backup\\PluvenorVer2.17"_s), signedFragment, "用户的文件"},
        {"the journal", naming(u"update-journal.txt"_s), signedFragment, "用户的文件"},
        // … also as Windows finds them: trailing dots and blanks of a step dropped, any case,
        // an 8.3 alias.
        {"user formula file with a trailing dot", naming(u"自定义暴雨强度公式.txt."_s), signedFragment, "用户的文件"},
        {"options.ini with dots and blanks", naming(u"res\\Options.INI. ."_s), signedFragment, "用户的文件"},
        {"under update. /", naming(u"update. \\x.txt"_s), signedFragment, "用户的文件"},
        {"an 8.3 alias", naming(u"OPTION~1.INI"_s), signedFragment, "用户的文件"},
        {"a step Windows reads as ..",
         entriesWith([](auto &e) { e[3].data = NewListText + "res\\.. \\..\\x.txt\r\n"; }), signedFragment, "不安全"},
        {"an escape sequence in a name", naming(u"res\\\x1b]0;x\x07\x1b[2J.txt"_s), signedFragment, "不安全"},
        {"the user formula file as a folder", entriesWith([](auto &e) {
             e << ZipEntry{u"自定义暴雨强度公式.txt/x"_s, "x"};
             e[3].data = NewListText + toGbk(u"自定义暴雨强度公式.txt\\x\r\n"_s);
         }),
         signedOnly, "用户的文件"},
    };
    const QStringList before = listing(tmp.path());
    for (const auto &c : cases) {
        const QByteArray package = MakeZip(c.entries);
        try {
            install(serve(package, c.fragment(package)));
            ADD_FAILURE() << c.what << ": installed";
        } catch (const Error &e) {
            EXPECT_THAT(e.message().toStdString(), ::testing::ContainsRegex(c.message)) << c.what;
            EXPECT_FALSE(hasControl(e.message())) << c.what;
        }
        EXPECT_EQ(listing(tmp.path()), before) << c.what;
    }
}

// Every text the server sends reaches a terminal or a window plain: the package address
// in an error, names in the package, Qt's texts that quote the server, the notes.
TEST_F(UpdateTest, ServerTextsArePlainInEveryMessage)
{
    const QByteArray package = MakeZip(goodEntries());
    const QByteArray escapes = "\x1b]0;owned\x07\x1b[2J\xe2\x80\xae";
    const QByteArray answers[] = {
        // An address that is none, and one whose fragment is bad: both are quoted back.
        "2.18|" + escapes + "ftp://h/u.zip|note@@@@",
        "2.18|" + server.base().toUtf8() + "/u.zip#size=" + escapes + "|note@@@@",
    };
    for (const QByteArray &body : answers) {
        server.answer(UpdateCheckPath().toUtf8(), {200, body});
        const UpdateAnswer answer = CheckForUpdate(http, server.base());
        try {
            install(answer);
            ADD_FAILURE() << body.constData() << ": installed";
        } catch (const Error &e) {
            EXPECT_FALSE(hasControl(e.message())) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(u"owned"_s)) << e.message().toStdString(); // quoted, cleaned
        }
    }
    // A version that is no number is quoted back cleaned too.
    server.answer(UpdateCheckPath().toUtf8(), {200, "2.\x1b[2J18|x@@@@"});
    try {
        CheckForUpdate(http, server.base());
        ADD_FAILURE() << "a version with an escape sequence was taken";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"服务器回答的版本号“2.[2J18”不是有效的数值"_s);
    }
}

TEST_F(UpdateTest, SignatureAloneOrDetachedIsEnoughOverHttp)
{
    // A base64url signature in the fragment, no digest.
    QByteArray package = MakeZip(goodEntries());
    QString newProgram;
    ASSERT_TRUE(install(serve(package,
                              u"#sig="_s
                                  + QString::fromLatin1(MakerTestKey().sign(package).toBase64(
                                      QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))),
                        &newProgram));
    EXPECT_EQ(QFileInfo(newProgram).fileName(), u"PluvenorVer2.18"_s);

    // A detached update.zip.sig beside the package (here in base64 text).
    makeProgramFolder(program = tmp.path() + u"/program2"_s);
    package = MakeZip(goodEntries());
    server.answer("/update.zip.sig", {200, MakerTestKey().sign(package).toBase64() + "\n"});
    ASSERT_TRUE(install(serve(package, u"#sha256="_s + QString::fromLatin1(sha256(package)))));
    EXPECT_TRUE(QFileInfo::exists(program + u"/PluvenorVer2.18"_s));
    ASSERT_EQ(server.requests().size(), 5); // check, package; check, signature, package
    EXPECT_THAT(server.requests()[3].toStdString(), ::testing::StartsWith("GET /update.zip.sig HTTP/1.1"));

    // Without a key in the program nothing over http is trusted: refused before any download.
    makeProgramFolder(program = tmp.path() + u"/program3"_s);
    const QStringList before = listing(tmp.path());
    const qsizetype requests = server.requests().size();
    EXPECT_THROW(DownloadAndInstallUpdate(http, serve(package, signedFragment(package)), {program, OldList, {}, {}}, {},
                                          nullptr),
                 Error);
    EXPECT_EQ(server.requests().size(), requests + 1); // the check only
    EXPECT_EQ(listing(tmp.path()), before);
}

TEST(UpdateTrustTest, PublicKeyTexts)
{
    const QByteArray key = MakerTestKey().publicKey;
    EXPECT_EQ(DecodeUpdatePublicKey(QString::fromLatin1(key.toHex())), key);
    EXPECT_EQ(DecodeUpdatePublicKey(u" "_s + QString::fromLatin1(key.toBase64()) + u"\n"_s), key);
    for (const QString &bad : {QString(), QString::fromLatin1(key.toHex().left(62)), u"不是密钥"_s,
                               QString::fromLatin1(key.left(31).toBase64())})
        EXPECT_TRUE(DecodeUpdatePublicKey(bad).isEmpty()) << bad.toStdString();
}

TEST_F(UpdateTest, HostileServersAreCutOff)
{
    http.limits().silenceMs = 20000; // what ends these requests is never the silence
    const QByteArray package = MakeZip(goodEntries());
    const QStringList before = listing(tmp.path());
    const auto refused = [&](const char *what, const UpdateAnswer &answer, const char *message) {
        QElapsedTimer clock;
        clock.start();
        try {
            install(answer);
            ADD_FAILURE() << what << ": installed";
        } catch (const Error &e) {
            EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr(message)) << what;
        }
        EXPECT_LT(clock.elapsed(), 10000) << what;
        EXPECT_EQ(listing(tmp.path()), before) << what;
    };

    // The check answer: larger than its cap, with and without a length; too slow.
    http.limits().answerBytes = 1000;
    const QByteArray longAnswer = "2.18|" + server.base().toUtf8() + "/update.zip|" + QByteArray(5000, 'x') + "@@@@";
    for (const bool sendLength : {true, false}) {
        server.answer(UpdateCheckPath().toUtf8(), {200, longAnswer, {}, -1, sendLength});
        EXPECT_THROW(CheckForUpdate(http, server.base()), Error);
    }
    http.limits().answerDeadlineMs = 300;
    server.answer(UpdateCheckPath().toUtf8(), {200, longAnswer.left(900), {}, 10});
    try {
        CheckForUpdate(http, server.base());
        ADD_FAILURE() << "a stalled check answered";
    } catch (const Error &e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("秒内"));
    }
    http.limits().answerDeadlineMs = 30000;

    // The package: over the announced size (stopped as the bytes arrive, no length sent),
    // over the cap of a package that announces none, and slower than its deadline.
    LoopbackHttpServer::Answer noLength;
    noLength.sendLength = false;
    refused("over the announced size",
            serve(package, signedFragment(package) + u"&size=%1"_s.arg(package.size() - 1), noLength), "超过");
    http.limits().packageBytes = package.size() - 1;
    LoopbackHttpServer::Answer stallingWithoutLength;
    stallingWithoutLength.sendLength = false;
    stallingWithoutLength.stallAfter = package.size(); // the whole package, then nothing: only the cap can end it early
    refused("over the cap", serve(package + "trailing", signedFragment(package)), "超过");
    refused("over the cap, no length", serve(package + "trailing", signedFragment(package), stallingWithoutLength),
            "超过");
    refused("a size announced over the cap", serve(package, signedFragment(package) + u"&size=999999999999"_s), "超过");
    http.limits().packageBytes = qint64(200) * 1024 * 1024;
    http.limits().packageDeadlineBaseMs = 300;
    http.limits().slowestBytesPerSecond = 1 << 30;
    LoopbackHttpServer::Answer stalling;
    stalling.stallAfter = 100;
    refused("slower than the deadline", serve(package, signedFragment(package), stalling), "秒内");
    http.limits().packageDeadlineBaseMs = 60000;

    // A zip bomb: 8 MB of zeros packed into a few kB, beyond 100 times the package.
    QList<ZipEntry> bomb = goodEntries();
    bomb[2].data = QByteArray(8 << 20, '\0');
    const QByteArray bombPackage = MakeZip(bomb);
    ASSERT_LT(bombPackage.size() * 100, 8 << 20);
    refused("zip bomb", serve(bombPackage, signedFragment(bombPackage)), "解压后超过");
    // … and a package whose files together exceed the unpacked total.
    http.limits().unpackedBytes = 100;
    refused("over the unpacked total", serve(package, signedFragment(package)), "解压后超过");
}

// A package address without "size=" leaves only the cap (200 MB) to bound the download; at
// the slowest rate worth waiting for that would be 3.6 hours. Every download ends at its
// overall deadline (30 minutes; here the test's 1.5 s) while the server still drips bytes
// (so the silence time-out never ends it).
TEST_F(UpdateTest, ASlowServerWithoutSizeMeetsTheOverallDeadline)
{
    EXPECT_EQ(UpdateHttp().downloadDeadlineMs(qint64(200) * 1024 * 1024), 30 * 60 * 1000);
    EXPECT_EQ(UpdateHttp().downloadDeadlineMs(16 * 1024 * 10), 60000 + 10000); // 60 s + 160 KB at 16 KB/s

    StreamServer drip(1, 50); // 20 bytes a second, never silent
    const QByteArray package = MakeZip(goodEntries());
    server.answer(UpdateCheckPath().toUtf8(),
                  {200, "2.18|" + drip.base().toUtf8() + "/update.zip" + signedFragment(package).toUtf8() + "@@@@"});
    const UpdateAnswer answer = CheckForUpdate(http, server.base());
    http.limits().packageDeadlineMaxMs = 1500;
    http.limits().silenceMs = 1000; // longer than the drip's pause: only the deadline can end it
    const QStringList before = listing(tmp.path());
    QTimer guard; // a download that the deadline does not end is cancelled here, and fails
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { http.cancel(); });
    guard.start(8000);
    QElapsedTimer clock;
    clock.start();
    try {
        EXPECT_TRUE(install(answer)) << "neither stopped nor installed";
        ADD_FAILURE() << "a download of bytes that never end was installed";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u"服务器没有在2秒内完成传输，已停止"_s);
    }
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GT(drip.sent(), 0);
    EXPECT_EQ(listing(tmp.path()), before);
}

// The process of the test below: downloads from the address it is given with the cap it is
// given, taking each piece slower than the server sends them (as a slow disk would), and
// prints how far its peak memory grew and how the download ended.
TEST(UpdateDownloadChild, DownloadEndlessStream)
{
    const QString url = qEnvironmentVariable("PLUVENOR_STREAM_URL");
    if (url.isEmpty())
        GTEST_SKIP() << "started by UpdateTest.AnEndlessStreamStopsAtTheCapWithoutFillingTheMemory";
    app();
    const qint64 cap = qEnvironmentVariable("PLUVENOR_STREAM_CAP").toLongLong();
    QTemporaryDir folder;
    UpdateHttp http;
    http.limits().silenceMs = 20000;
    const long before = peakMemoryKb();
    QString outcome = u"finished"_s;
    try {
        http.download(QUrl(url), folder.filePath(u"update.zip"_s), cap, [](qint64, qint64) { QThread::usleep(300); });
    } catch (const Error &e) {
        outcome = e.message();
    }
    std::cout << "grown-kb " << (peakMemoryKb() - before) << "\noutcome " << outcome.toStdString() << std::endl;
}

// An endless stream is stopped as soon as it passes the cap, and what is in memory at any
// time stays far below the cap: the bytes go to the file, and those not yet written wait
// in the socket, not in a buffer that grows with the server's speed.
TEST_F(UpdateTest, AnEndlessStreamStopsAtTheCapWithoutFillingTheMemory)
{
    constexpr qint64 cap = qint64(96) << 20;
    StreamServer flood(256 * 1024, 0);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PLUVENOR_STREAM_URL"_s, flood.base() + u"/update.zip"_s);
    env.insert(u"PLUVENOR_STREAM_CAP"_s, QString::number(cap));
    // AddressSanitizer keeps freed blocks in a quarantine (256 MB by default): in that build
    // the peak would count pieces long freed. Other builds ignore the variable.
    const QString asan = env.value(u"ASAN_OPTIONS"_s);
    env.insert(u"ASAN_OPTIONS"_s, (asan.isEmpty() ? QString() : asan + u':') + u"quarantine_size_mb=0"_s);
    child.setProcessEnvironment(env);
    QEventLoop loop; // the server lives on this process's loop
    QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=UpdateDownloadChild.*"_s});
    loop.exec();
    ASSERT_EQ(child.state(), QProcess::NotRunning) << "the download never ended";
    // (Windows ends the child's lines with CR LF.)
    const QString out = QString::fromUtf8(child.readAllStandardOutput()).remove(u'\r');
    const QString outcome = out.section(u"outcome "_s, 1).section(u'\n', 0, 0);
    const qint64 grownKb = out.section(u"grown-kb "_s, 1).section(u'\n', 0, 0).toLongLong();
    EXPECT_EQ(outcome, u"服务器发来的数据超过%1字节，已停止接收"_s.arg(cap)) << out.toStdString();
    EXPECT_GT(flood.sent(), cap);
    // A quarter of the cap: a buffer that followed the server would hold most of it.
    EXPECT_LT(grownKb * 1024, cap / 4) << out.toStdString();
    std::cout << "peak memory grew by " << grownKb / 1024 << " MB for a cap of " << (cap >> 20) << " MB\n";
}

TEST_F(UpdateTest, LinkedWorkFoldersAreRefusedAndTheirTargetsKept)
{
    const QString victim = tmp.path() + u"/victim"_s;
    writeFile(victim + u"/keep.txt"_s, "the user's");
    const QByteArray package = MakeZip(goodEntries());
    for (const QString &name : {u"update"_s, u"update-backup"_s}) {
        ASSERT_TRUE(QFile::link(victim, program + u'/' + name));
        const QStringList before = listing(tmp.path());
        try {
            install(serve(package, signedFragment(package)));
            ADD_FAILURE() << name.toStdString() << " as a link: installed";
        } catch (const Error &e) {
            EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("链接")) << name.toStdString();
        }
        EXPECT_EQ(RecoverInterruptedUpdate(program).outcome, UpdateRecovery::Failed) << name.toStdString();
        EXPECT_EQ(listing(tmp.path()), before) << name.toStdString();
        ASSERT_TRUE(QFile::remove(program + u'/' + name));
    }
    // The picture hand-over at the start neither copies through nor empties a link.
    QDir(program + u"/res"_s).removeRecursively();
    writeFile(victim + u"/res/x.jpg"_s, "picture");
    ASSERT_TRUE(QFile::link(victim, program + u"/update"_s));
    HandOverPictureFolder(program);
    EXPECT_TRUE(QFileInfo::exists(victim + u"/keep.txt"_s));
    EXPECT_TRUE(QFileInfo::exists(victim + u"/res/x.jpg"_s));
    EXPECT_FALSE(QFileInfo::exists(program + u"/res/x.jpg"_s));
}

TEST_F(UpdateTest, FailedInstallRollsBack)
{
    // A file stands where the new version needs a folder: moving the new file fails after
    // the old files went into the backup, and everything moves back.
    writeFile(program + u"/doc"_s, "a file of the user named doc");
    const QStringList before = listing(program);
    QList<ZipEntry> entries = goodEntries();
    entries << ZipEntry{u"doc/说明.txt"_s, "new doc"};
    entries[3].data = NewListText + toGbk(u"doc\\说明.txt\r\n"_s);
    const QByteArray package = MakeZip(entries);
    try {
        install(serve(package, signedFragment(package)));
        ADD_FAILURE() << "installed over a file";
    } catch (const Error &e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("原程序已恢复"));
    }
    EXPECT_EQ(listing(program), before);

    // A folder where a file of the lists stands is refused before anything moves.
    QFile::remove(program + u"/doc"_s);
    QDir().mkpath(program + u"/res/广东-广州.jpg"_s);
    const QStringList withFolder = listing(program);
    const QByteArray good = MakeZip(goodEntries());
    EXPECT_THROW(install(serve(good, signedFragment(good))), Error);
    EXPECT_EQ(listing(program), withFolder);
}

// The installation the kill tests cut off: the new version has a program, the cli
// replaced, a picture in the old folder and a file in a new folder; the old program and
// manual go. The old and the new folder are written out by hand for comparison.
struct KillScenario {
    QStringList oldListing, newListing;
    QString zip;
    explicit KillScenario(const QString &base)
    {
        const QString oldVersion = base + u"/old"_s, newVersion = base + u"/new"_s;
        makeProgramFolder(oldVersion);
        QList<ZipEntry> entries = goodEntries();
        entries << ZipEntry{u"doc/说明.txt"_s, "new doc"};
        entries[3].data = NewListText + toGbk(u"doc\\说明.txt\r\n"_s);
        makeProgramFolder(newVersion);
        for (const QString &gone : {u"PluvenorVer2.17"_s, u"软件说明书.html"_s, u"res/北京.jpg"_s})
            QFile::remove(newVersion + u'/' + gone);
        for (const ZipEntry &e : entries)
            writeFile(newVersion + u'/' + e.name, e.data);
        oldListing = listing(oldVersion);
        newListing = listing(newVersion);
        zip = base + u"/p.zip"_s;
        writeFile(zip, MakeZip(entries));
    }
    // A fresh program folder of the old version with the package unpacked into update/.
    QString prepare(const QString &program) const
    {
        QDir(program).removeRecursively();
        makeProgramFolder(program);
        UnpackUpdatePackage(zip, program + u"/update"_s, qint64(1) << 30, 100);
        return program;
    }
};

// A kill at any step of an installation, and again at any step of the recovery that
// follows: once a recovery runs to its end, the program folder holds exactly the old or
// exactly the new version.
TEST(UpdateKillTest, EveryStepRecoversToTheOldOrTheNewVersion)
{
    struct Killed { };
    QTemporaryDir tmp;
    const KillScenario scenario(tmp.path());
    const QStringList &oldListing = scenario.oldListing, &newListing = scenario.newListing;
    ASSERT_NE(oldListing, newListing);

    int cases = 0, rolledBack = 0, finished = 0;
    for (int k = 0;; ++k) {
        bool installKilled = false;
        for (int j = 0;; ++j) {
            const QString program = scenario.prepare(tmp.path() + u"/run"_s);
            const QStringList unpacked = listing(program);
            try {
                InstallUnpackedUpdate(program, OldList, {u"PluvenorVer2.17"_s}, [k](int step) {
                    if (step == k)
                        throw Killed{};
                });
            } catch (const Killed &) {
                installKilled = true;
            }
            if (!installKilled)
                break;
            bool recoveryKilled = false;
            try {
                RecoverInterruptedUpdate(program, [j](int step) {
                    if (step == j)
                        throw Killed{};
                });
            } catch (const Killed &) {
                recoveryKilled = true;
            }
            const UpdateRecovery last = RecoverInterruptedUpdate(program);
            ++cases;
            const QStringList after = listing(program);
            // Steps 0 and 1 come before the journal is in place (before writing it, before
            // committing it): nothing moved, the unpacked work folder stays.
            if (k <= 1)
                EXPECT_EQ(after, unpacked) << "kill before the journal";
            else
                EXPECT_TRUE(after == oldListing || after == newListing)
                    << "install killed at step " << k << ", recovery at " << j << ": "
                    << after.join(u", "_s).toStdString();
            rolledBack += after == oldListing;
            finished += after == newListing;
            EXPECT_NE(last.outcome, UpdateRecovery::Failed);
            if (!recoveryKilled)
                break;
        }
        if (!installKilled)
            break;
        ASSERT_LT(k, 100) << "the installation never ends";
    }
    EXPECT_GT(rolledBack, 0);
    EXPECT_GT(finished, 0);
    std::cout << "kill cases: " << cases << " (rolled back " << rolledBack << ", finished " << finished << ")\n";
}

// The process of the test below: installs into the folder it is given and kills itself
// with SIGKILL at the step it is given, leaving what a real kill leaves (the lock file of a
// dead process; a half-written copy of the journal where the system names one).
TEST(UpdateKillChild, InstallAndDie)
{
    const QString program = qEnvironmentVariable("PLUVENOR_KILL_CHILD_DIR");
    if (program.isEmpty())
        GTEST_SKIP() << "started by UpdateKillTest.SignalKillAtEveryStepRecovers";
    const int at = qEnvironmentVariableIntValue("PLUVENOR_KILL_CHILD_AT");
    InstallUnpackedUpdate(program, OldList, {u"PluvenorVer2.17"_s}, [at](int step) {
        if (step == at)
            killSelf();
    });
}

TEST(UpdateKillTest, SignalKillAtEveryStepRecovers)
{
    app();
    QTemporaryDir tmp;
    const KillScenario scenario(tmp.path());
    int kills = 0;
    for (int k = 0; k < 100; ++k) {
        const QString program = scenario.prepare(tmp.path() + u"/run"_s);
        const QStringList unpacked = listing(program);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PLUVENOR_KILL_CHILD_DIR"_s, program);
        env.insert(u"PLUVENOR_KILL_CHILD_AT"_s, QString::number(k));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter=UpdateKillChild.*"_s});
        ASSERT_TRUE(child.waitForFinished(60000));
        if (child.exitStatus() == QProcess::NormalExit) {
            EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
            EXPECT_EQ(listing(program), scenario.newListing) << "not killed";
            break;
        }
        ++kills;
        const UpdateRecovery recovery = RecoverInterruptedUpdate(program);
        EXPECT_NE(recovery.outcome, UpdateRecovery::Failed) << "killed at " << k;
        const QStringList after = listing(program);
        if (k <= 1) // before the journal is in place: the journal's half-written copy is gone
            EXPECT_EQ(after, unpacked);
        else
            EXPECT_TRUE(after == scenario.oldListing || after == scenario.newListing)
                << "killed at step " << k << ": " << after.join(u", "_s).toStdString();
    }
    EXPECT_GT(kills, 10);
    std::cout << "processes killed: " << kills << "\n";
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
    const QString address = server.base() + u"/update.zip"_s + signedFragment(package);
    server.answer(UpdateCheckPath().toUtf8(), {200, "2.18|" + address.toUtf8() + "@@@@"});
    const UpdateAnswer answer = CheckForUpdate(http, server.base());
    const QStringList before = listing(tmp.path());
    QTimer::singleShot(200, [&] { http.cancel(); });
    EXPECT_FALSE(install(answer));
    EXPECT_EQ(listing(tmp.path()), before);
}

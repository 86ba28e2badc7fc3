// Sharing a formula: the information file, the package and the upload, against an HTTP
// server of the test's own on 127.0.0.1.
#include "common/Error.h"
#include "common/TextCodec.h"
#include "common/UserInterface.h"
#include "support/Files.h"
#include "support/Recorders.h"
#include "userdata/FormulaShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::writeFile;

using Recorder = test::RecordingUi;

// Builds the text a RecordingUi records for an information message: kind 2, then the caption, then
// the text, joined by bars.
QString info(const QString &caption, const QString &text)
{
    return u"2|"_s + caption + u'|' + text;
}
// Builds an error message as recorded: kind 0, the fixed error caption, then the fixed error
// prefix, so callers pass only the text that follows the prefix.
QString error(const QString &text)
{
    return u"0|错误|出错："_s + text;
}

// A small HTTP/1.1 server: one answer per request path, the requests kept for checking.
class LoopbackServer : public QObject {
public:
    // One parsed request: the head up to the blank line but not including it, and exactly
    // Content-Length bytes of body.
    struct Request {
        QByteArray head, body;
    };
    std::map<QByteArray, QByteArray> answers; // path → whole response; missing: no answer at all
    // path → an answer without end: the head, then `chunk` every `everyMs` until the client
    // goes away (or `limit` bytes, so that a client that never stops cannot hang the test).
    struct Stream {
        QByteArray head, chunk;
        int everyMs = 1;
        qint64 limit = 0;
    };
    std::map<QByteArray, Stream> streams;
    qint64 streamed = 0; // body bytes sent by the streams
    // Requests in arrival order, including those on paths with no answer, so a test can count them
    // after a redirect or a silence.
    QList<Request> requests;

    // Listens on a port the system picks on loopback; each accepted socket gets its own receive
    // buffer, which lives until that socket disconnects.
    LoopbackServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // Takes every queued connection in one signal, since several may be pending when it is
            // delivered.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Allocated on the heap so both lambdas share one buffer; the disconnected handler
                // frees it and schedules the socket's deletion.
                auto *buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] { serve(socket, *buffer); });
            }
        });
    }
    // Appends path as it stands to the base, so path must begin with a slash, as "/moved.php"
    // does.
    QUrl url(const QByteArray &path) const
    {
        return QUrl(u"http://127.0.0.1:%1"_s.arg(server.serverPort()) + QString::fromLatin1(path));
    }
    // The base address with no trailing slash, in the form the tests hand to ShareUploadUrl.
    QString address() const { return u"http://127.0.0.1:%1"_s.arg(server.serverPort()); }

private:
    // Appends what arrived and handles as many complete requests as the buffer holds; a partial
    // head or body returns and waits for the next readyRead.
    void serve(QTcpSocket *socket, QByteArray &buffer)
    {
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            // Content-Length is matched case-insensitively anywhere in the head; without it the
            // body is taken as empty.
            const auto m = QRegularExpression(u"(?i)content-length: *(\\d+)"_s).match(QString::fromLatin1(head));
            const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // For example, a head whose blank line starts at offset 100 with a length of 50 needs
            // 154 bytes buffered before the request is taken.
            if (buffer.size() < end + 4 + length)
                return;
            requests.append({head, buffer.mid(end + 4, length)});
            // Dropping the consumed request leaves a pipelined next request at the front for the
            // next round of the loop.
            buffer.remove(0, end + 4 + length);
            // The request target is the second space-separated word of the request line, and it
            // must equal a map key exactly.
            const QByteArray path = head.split(' ').value(1);
            const auto it = answers.find(path);
            // A path found in neither map gets nothing written, which is how the time-out tests
            // get a silent server.
            if (it != answers.end())
                socket->write(it->second);
            const auto st = streams.find(path);
            if (st != streams.end())
                stream(socket, st->second);
        }
    }
    // Sends the head at once, then one chunk per tick; the timer is a child of the socket, so it
    // goes away with it.
    void stream(QTcpSocket *socket, const Stream &s)
    {
        socket->write(s.head);
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, s] {
            // Ends on a lost connection or once the shared streamed count reaches limit; streamed
            // is never reset here, so a test that reuses the server resets it itself, as the
            // trickle case does.
            if (socket->state() != QAbstractSocket::ConnectedState || streamed >= s.limit) {
                timer->stop();
                socket->disconnectFromHost();
                return;
            }
            // Queues a chunk only while less than 1 MiB waits unsent, so a client that stops
            // reading does not make the server buffer without bound; streamed counts only what was
            // queued.
            if (socket->bytesToWrite() < 1024 * 1024) {
                socket->write(s.chunk);
                streamed += s.chunk.size();
            }
        });
        timer->start(s.everyMs);
    }
    QTcpServer server;
};

// Builds a whole response whose Content-Length matches body; any extra headers must each end in
// CRLF, since only the blank line is added after them.
QByteArray response(const QByteArray &statusLine, const QByteArray &body, const QByteArray &headers = {})
{
    return "HTTP/1.1 " + statusLine + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n" + headers + "\r\n" + body;
}

// The path ShareUploadUrl appends to a server address, as the ShareAddress test checks.
const QByteArray UploadPath = "/zb_users/upload/pluvenor/upload.php";

struct ZipEntry {
    QString name;
    QByteArray data;
};

// Reads each entry into memory by index, with its raw stored name; an archive that cannot be
// opened gives an empty list, which the callers' size checks then catch.
QList<ZipEntry> readZip(const QString &path)
{
    QList<ZipEntry> entries;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z)
        return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // Sized from the entry's stat so that one read fetches the whole uncompressed content.
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        entries.append({QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), ZIP_FL_ENC_RAW)), data});
    }
    zip_close(z);
    return entries;
}

// Every local header of the archive: its general-purpose flags and its method.
QList<std::pair<int, int>> localHeaderFlags(const QByteArray &zip)
{
    QList<std::pair<int, int>> r;
    // Scans the raw bytes for the local-header signature and reads two little-endian 16-bit
    // fields: offset 6 holds the general-purpose flags, offset 8 the compression method.
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 4)) {
        const auto u16 = [&](qsizetype o) { return int(uchar(zip[at + o])) | int(uchar(zip[at + o + 1])) << 8; };
        r.append({u16(6), u16(8)});
    }
    return r;
}

// With no memo or source the three header lines stay empty and the bytes are GBK with CRLF line
// ends; one character GBK cannot hold switches the expected bytes to UTF-8 behind a byte order
// mark.
TEST(ShareInfoFile, HeaderLinesThenTheWholeUserFile)
{
    ShareContent c;
    c.userFormulaLines = {u"50001|天津|天津|4369|2011|0.811||8|0.711"_s};
    EXPECT_EQ(ShareInfoFileBytes(c),
              toGbk(u"手机=\r\n留言=\r\n出处=\r\n50001|天津|天津|4369|2011|0.811||8|0.711\r\n"_s));
    c.memo = u"13800000000 新公式"_s;
    c.source = u"《𠀾市暴雨强度公式》"_s; // a character GBK cannot hold: UTF-8 with a mark
    c.userFormulaLines.prepend(u"// 注释"_s);
    EXPECT_EQ(ShareInfoFileBytes(c),
              "\xEF\xBB\xBF"
                  + u"手机=\r\n留言=13800000000 新公式\r\n出处=《𠀾市暴雨强度公式》\r\n// 注释\r\n"
                    u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n"_s.toUtf8());
}

// Two attachments share a file name in different folders, and the later one in the list is
// expected in the archive; a listed file deleted before packaging is left out rather than failing
// the build.
TEST(SharePackage, LaterAttachmentOfANameWinsAndAVanishedOneIsLeftOut)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(u"a"_s));
    QDir().mkpath(dir.filePath(u"b"_s));
    writeFile(dir.filePath(u"a/图.jpg"_s), "first");
    writeFile(dir.filePath(u"b/图.jpg"_s), "second");
    writeFile(dir.filePath(u"gone.pdf"_s), "x");
    ShareContent c;
    c.attachments = {dir.filePath(u"a/图.jpg"_s), dir.filePath(u"gone.pdf"_s), dir.filePath(u"b/图.jpg"_s)};
    c.userFormulaLines = {u"50001|天津|天津|4369|2011|0.811||8|0.711"_s};
    QFile::remove(dir.filePath(u"gone.pdf"_s));

    const QString folder = dir.filePath(u"share"_s);
    QDir().mkpath(folder);
    const QString package = BuildSharePackage(folder, c);
    // The package is expected to be named by a four-digit number from 1000 to 9998, followed by
    // .zip.
    EXPECT_TRUE(QRegularExpression(u"^[1-9]\\d{3}\\.zip$"_s).match(QFileInfo(package).fileName()).hasMatch());
    const int number = QFileInfo(package).baseName().toInt();
    EXPECT_TRUE(number >= 1000 && number <= 9998);

    const QList<ZipEntry> entries = readZip(package);
    // Two entries are expected: the surviving image and the information file, with no entry for
    // gone.pdf.
    ASSERT_EQ(entries.size(), 2);
    std::map<QString, QByteArray> byName;
    for (const ZipEntry &e : entries)
        byName[e.name] = e.data;
    EXPECT_EQ(byName[u"图.jpg"_s], "second");
    EXPECT_EQ(byName[u"信息.txt"_s], ShareInfoFileBytes(c));

    QFile f(package);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each local header must set the UTF-8 name flag, bit 0x0800, and use method 8, Deflate.
    const auto headers = localHeaderFlags(f.readAll());
    ASSERT_EQ(headers.size(), 2);
    for (const auto &[flags, method] : headers) {
        EXPECT_TRUE(flags & 0x0800) << "UTF-8 name flag";
        EXPECT_EQ(method, 8) << "Deflate";
    }
}

// Each test gets a fresh temporary folder, recording UI and server; SetUp fills content with a
// memo and one formula line.
class UploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        content.memo = u"留言"_s;
        content.userFormulaLines = {u"50001|天津|天津|4369|2011|0.811||8|0.711"_s};
    }
    // The share folder is made in the test's own temporary folder.
    void share(const QUrl &url, FormulaUpload &upload) { ShareFormulaPackage(content, url, ui, upload, dir.path()); }
    // Uses a default-built FormulaUpload, so whatever time-outs it starts with apply.
    void share(const QUrl &url)
    {
        FormulaUpload upload;
        share(url, upload);
    }
    // What is left in that folder afterwards.
    QStringList left() const
    {
        // Hidden and system entries are listed too, so a leftover dot-file would also fail the
        // emptiness checks.
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir;
    ShareContent content;
    Recorder ui;
    LoopbackServer server;
};

// The server's UTF-8 answer is expected word for word as an information message; the request must
// be a multipart POST with a single part named file carrying a four-digit zip, and the share
// folder must be gone afterwards.
TEST_F(UploadTest, PostsOnePartNamedFileAndShowsAChineseAnswer)
{
    server.answers[UploadPath] = response("200 OK", u"已收到，谢谢您的分享！"_s.toUtf8());
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{info(u"信息"_s, u"已收到，谢谢您的分享！"_s)});
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith(QByteArray("POST " + UploadPath + " HTTP/1.1"))) << head.constData();
    EXPECT_TRUE(head.contains("multipart/form-data; boundary=")) << head.constData();
    const QByteArray body = server.requests[0].body;
    const auto part
        = QRegularExpression(u"Content-Disposition: form-data; name=\"file\"; filename=\"(\\d{4})\\.zip\""_s)
              .match(QString::fromLatin1(body));
    EXPECT_TRUE(part.hasMatch()) << body.left(300).constData();
    EXPECT_TRUE(body.contains("Content-Type: application/zip"));
    // A single Content-Disposition in the whole body means no form field is sent besides the file.
    EXPECT_EQ(body.count("Content-Disposition:"), 1);
    EXPECT_TRUE(body.contains("PK\x03\x04"));
    EXPECT_EQ(left(), QStringList());
}

// The answer and the reason of an error status reach the message box as plain lines:
// escape sequences, a bell and reordering marks removed, its line breaks kept.
TEST_F(UploadTest, TheServersTextsArePlain)
{
    // Judged by the expected text, only the control bytes themselves go: the printable rest of
    // each escape sequence, such as "[31m", stays, and the CRLF arrives as a single line feed.
    server.answers[UploadPath] = response("200 OK",
                                          "\x1b]0;owned\x07\xe2\x80\xae\xe5\xb7\xb2\xe6\x94\xb6\xe5\x88\xb0\r\n\x1b["
                                          "31m\xe8\xb0\xa2\xe8\xb0\xa2\x1b[0m\x07");
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{info(u"信息"_s, u"]0;owned已收到\n[31m谢谢[0m"_s)});

    ui.clear();
    // The reason phrase of an error status is cleaned the same way before it appears after "HTTP
    // 503".
    server.answers[UploadPath] = response("503 \x1b[2JBusy\x07", "");
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{error(u"HTTP 503 [2JBusy"_s)});
}

// A 302 that sets a cookie must lead to a second request on the Location path carrying that
// cookie, and the final body becomes the message.
TEST_F(UploadTest, FollowsARedirectWithTheCookieItSet)
{
    server.answers[UploadPath]
        = response("302 Found", "", "Location: /moved.php\r\nSet-Cookie: session=abc; Path=/\r\n");
    server.answers["/moved.php"] = response("200 OK", "ok");
    // An address with a trailing slash must still reach UploadPath, since only that path and
    // /moved.php have answers.
    share(ShareUploadUrl(server.address() + u"/"_s));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{info(u"信息"_s, u"ok"_s)});
    ASSERT_EQ(server.requests.size(), 2);
    EXPECT_TRUE(server.requests[1].head.contains("Cookie: session=abc")) << server.requests[1].head.constData();
}

// An error status shows "HTTP", the code and the reason, not the body, and the temporary folder is
// left empty.
TEST_F(UploadTest, FailuresShowTheErrorBoxAndLeaveNoShareFolder)
{
    server.answers[UploadPath] = response("500 Internal Server Error", "boom");
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{error(u"HTTP 500 Internal Server Error"_s)});
    EXPECT_EQ(left(), QStringList());

    // A port nobody listens on.
    ui.clear();
    // The scoped server closes at the end of the block, leaving a port that was free a moment ago
    // and that nothing in the test listens on.
    quint16 closedPort = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        closedPort = s.serverPort();
    }
    share(QUrl(u"http://127.0.0.1:%1/x"_s.arg(closedPort)));
    ASSERT_EQ(ui.messagesWithKinds().size(), 1);
    // Only the error kind and the prefix are checked; the rest of the text is not fixed by this
    // test.
    EXPECT_TRUE(ui.messagesWithKinds()[0].startsWith(u"0|错误|出错："_s)) << ui.messagesWithKinds()[0].toStdString();
    EXPECT_EQ(left(), QStringList());
}

TEST_F(UploadTest, GivesUpAfterTheTimeOutAndACancelSaysNothing)
{
    // No answer for this path: the server stays silent.
    FormulaUpload upload;
    // 300 ms without an answer; the expected message states the time in seconds, so 300 becomes
    // 0.3.
    upload.timeoutMs = 300;
    share(ShareUploadUrl(server.address()), upload);
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{error(u"服务器在0.3秒内没有响应，已停止上传"_s)});
    EXPECT_EQ(left(), QStringList());

    ui.clear();
    FormulaUpload cancelled;
    // The cancel fires at 100 ms while the server is still silent; a cancelled upload must show
    // nothing and still leave the folder empty.
    QTimer::singleShot(100, &cancelled, [&] { cancelled.cancel(); });
    share(ShareUploadUrl(server.address()), cancelled);
    EXPECT_TRUE(cancelled.cancelled());
    EXPECT_TRUE(ui.messagesWithKinds().isEmpty());
    EXPECT_EQ(left(), QStringList());
}

// Another local user planted the old fixed name "formula_share" as a link to a folder of
// ours: sharing neither follows nor removes it, and empties nothing.
TEST_F(UploadTest, APlantedLinkIsNeverFollowed)
{
    // A separate folder holding a file, standing in for the user's own data that the planted link
    // points to.
    QTemporaryDir mine;
    writeFile(mine.filePath(u"报告.docx"_s), "mine");
    ASSERT_TRUE(QFile::link(mine.path(), dir.filePath(u"formula_share"_s)));
    server.answers[UploadPath] = response("200 OK", "ok");
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{info(u"信息"_s, u"ok"_s)});
    EXPECT_EQ(QDir(mine.path()).entryList(QDir::Files), QStringList{u"报告.docx"_s});
    // The link itself remains as the only entry, so the share folder was made under another name
    // and removed again.
    EXPECT_EQ(left(), QStringList{u"formula_share"_s});
}

// The answer is a short message: one without end is cut off at 64 KB and refused, and one
// that trickles in is stopped at the overall deadline although it is never silent.
TEST_F(UploadTest, AnEndlessAnswerIsCutAndATrickleStoppedAtTheDeadline)
{
    // A 32 MiB cap on what the server sends, far above the 64 KB the client accepts.
    constexpr qint64 Limit = 32 * 1024 * 1024;
    server.streams[UploadPath]
        = {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", QByteArray(16 * 1024, 'x'), 1, Limit};
    // At 16 KB a millisecond the answer passes 64 KB within a few ticks, and the client must then
    // stop and report it.
    share(ShareUploadUrl(server.address()));
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{error(u"服务器的回答超过64 KB，已停止接收"_s)});
    EXPECT_LT(server.streamed, Limit); // the client went away: the server stopped sending
    EXPECT_EQ(left(), QStringList());

    ui.clear();
    // One byte every 20 ms, 5 s in all: never silent for the 300 ms of the transfer time-out.
    server.streams[UploadPath] = {"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n", "x", 20, 250};
    // Resets the shared byte count so the 250-byte cap of the new stream counts from zero.
    server.streamed = 0;
    FormulaUpload upload;
    upload.timeoutMs = 300;
    // timeoutMs bounds a silence and deadlineMs the whole upload; with one byte every 20 ms the
    // 300 ms silence never happens, so only the 800 ms deadline can end it, shown as 0.8 seconds.
    upload.deadlineMs = 800;
    share(ShareUploadUrl(server.address()), upload);
    EXPECT_EQ(ui.messagesWithKinds(), QStringList{error(u"上传未能在0.8秒内完成，已停止上传"_s)});
    EXPECT_EQ(left(), QStringList());
}

// An address gets UploadPath appended, an empty one yields an invalid URL, and a file URL must end
// the share with a server-address error.
TEST(ShareAddress, UploadPathOnTheServerAndNoneWithoutOne)
{
    EXPECT_EQ(ShareUploadUrl(u"https://example.org/"_s).toString(),
              u"https://example.org/zb_users/upload/pluvenor/upload.php"_s);
    EXPECT_FALSE(ShareUploadUrl(QString()).isValid());
    // An address of another scheme is never posted to.
    Recorder ui;
    FormulaUpload upload;
    QTemporaryDir dir;
    // An empty ShareContent is enough here, since the only message expected is the server-address
    // error.
    ShareFormulaPackage(ShareContent(), ShareUploadUrl(u"file:///etc"_s), ui, upload, dir.path());
    ASSERT_EQ(ui.messagesWithKinds().size(), 1);
    EXPECT_TRUE(ui.messagesWithKinds()[0].startsWith(u"0|错误|出错：服务器地址"_s))
        << ui.messagesWithKinds()[0].toStdString();
}

} // namespace

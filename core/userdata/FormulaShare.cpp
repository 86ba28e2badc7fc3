/*
 * Builds a share package and posts it. ShareInfoFileBytes makes the information file.
 * BuildSharePackage writes that file and the copied attachments into a fresh folder, then packs
 * the folder's files into a randomly numbered zip with ZipFolderFiles. FormulaUpload::post sends
 * the zip as multipart form data inside its own event loop and returns the server's answer as
 * plain lines. ShareFormulaPackage runs these steps in a temporary folder and reports the outcome
 * through UserInterface. The FormulaUpload object carries the cancel state from cancel() to the
 * caller's error handling.
 */
#include "userdata/FormulaShare.h"

#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/NumberText.h"
#include "common/ServerAddress.h"
#include "common/TextCodec.h"
#include "common/UserInterface.h"
#include "common/Zip.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

const QString InfoFileName = u"信息.txt"_s;
const QString UploadPath = u"/zb_users/upload/pluvenor/upload.php"_s;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QByteArray ShareInfoFileBytes(const ShareContent &content)
{
    QString text = u"手机="_s + content.phone + u"\r\n"_s + u"留言="_s + content.memo + u"\r\n"_s + u"出处="_s
        + content.source + u"\r\n"_s;
    for (const QString &line : content.userFormulaLines)
        text += line + u"\r\n"_s;
    bool ok = true;
    QByteArray bytes = encodeText(text, TextEncoding::Gbk, &ok);
    // When GBK cannot represent some character the whole file is written as UTF-8 with a
    // byte-order mark. The encodings are never mixed within one file.
    if (!ok)
        bytes = encodeText(text, TextEncoding::Utf8Bom);
    return bytes;
}

void ZipFolderFiles(const QString &folder, const QString &zipPath)
{
    const QString zipName = QFileInfo(zipPath).fileName();
    std::vector<ZipEntry> entries;
    // Only regular files are packed, hidden ones included, in name order; each file is read whole
    // into memory first.
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        // Skipped by name so a rerun or a leftover archive of the same name does not pack itself.
        if (file.fileName() == zipName)
            continue;
        QFile in(file.filePath());
        if (!in.open(QIODevice::ReadOnly))
            throw Error(u"无法创建压缩文件“%1”：无法读取“%2”：%3"_s.arg(native(zipPath), native(file.filePath()),
                                                                        in.errorString()));
        entries.push_back({file.fileName(), in.readAll()});
    }
    QByteArray packed;
    try {
        packed = PackZip(entries, 0);
    } catch (const ZipError &e) {
        throw Error(u"无法创建压缩文件“%1”：%2"_s.arg(native(zipPath), e.message()));
    }
    // The archive is written only after every file was read and packed, so a read or pack error
    // leaves nothing new on disk.
    if (const QString reason = WriteWholeFile(zipPath, packed); !reason.isEmpty())
        throw Error(u"无法创建压缩文件“%1”：%2"_s.arg(native(zipPath), reason));
}

QString BuildSharePackage(const QString &folder, const ShareContent &content)
{
    const QDir dir(folder);
    const QString infoPath = dir.filePath(InfoFileName);
    // The information file is written before the archive is made, so it is packed along with the
    // attachments.
    const QString reason = WriteWholeFile(infoPath, ShareInfoFileBytes(content));
    if (!reason.isEmpty())
        throw Error(u"无法保存文件“%1”：%2"_s.arg(native(infoPath), reason));

    // Later attachments of the same name replace earlier ones; a file that has gone or
    // cannot be copied is left out without a word.
    for (const QString &path : content.attachments) {
        const QFileInfo source(path);
        if (!source.isFile())
            continue;
        const QString target = dir.filePath(source.fileName());
        // QFile::copy does not overwrite an existing target, so the earlier copy is removed first;
        // that is how a later same-named attachment wins.
        QFile::remove(target);
        QFile::copy(path, target);
    }

    QString zipPath;
    do {
        const int number = int(QRandomGenerator::global()->bounded(1000, 9999)); // 1000 … 9998
        zipPath = dir.filePath(QString::number(number) + u".zip"_s);
    } while (QFileInfo::exists(zipPath)); // never an attachment of that name
    ZipFolderFiles(folder, zipPath);
    return zipPath;
}

QUrl ShareUploadUrl(const QString &serverAddress)
{
    QString base = serverAddress.trimmed();
    if (base.isEmpty())
        return QUrl();
    // Trailing slashes are cut so that joining with UploadPath, which starts with "/", gives a
    // single slash; "host//" becomes "host" + UploadPath.
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + UploadPath);
}

FormulaUpload::FormulaUpload(QObject *parent) : QObject(parent) { }

FormulaUpload::~FormulaUpload() = default;

void FormulaUpload::cancel()
{
    // The flag is set before aborting, so post() sees it after the loop returns and reports a
    // cancel rather than a network error.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

QString FormulaUpload::post(const QString &packagePath, const QUrl &url)
{
    m_cancelled = false;
    // An empty path sends nothing and returns an empty answer.
    if (packagePath.isEmpty())
        return QString();
    if (!url.isValid() || (url.scheme() != u"https"_s && url.scheme() != u"http"_s))
        throw Error(u"服务器地址“%1”无效"_s.arg(PlainServerText(url.toString())));

    auto *file = new QFile(packagePath);
    if (!file->open(QIODevice::ReadOnly)) {
        const QString message = file->errorString();
        delete file;
        throw Error(u"无法读取文件“%1”：%2"_s.arg(native(packagePath), message));
    }
    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   u"form-data; name=\"file\"; filename=\"%1\""_s.arg(QFileInfo(packagePath).fileName()));
    part.setHeader(QNetworkRequest::ContentTypeHeader, u"application/zip"_s);
    part.setBodyDevice(file);
    // The file belongs to the multipart, and the multipart becomes the reply's child below, so all
    // three are freed by the reply's deleteLater.
    file->setParent(multiPart);
    multiPart->append(part);

    QNetworkAccessManager manager;
    // Cookies the server sets go with the redirected requests.
    manager.setCookieJar(new QNetworkCookieJar(&manager));
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply *reply = manager.post(request, multiPart);
    multiPart->setParent(reply);
    // The answer is read as it comes and never held beyond the cap.
    reply->setReadBufferSize(AnswerCap + 1);
    m_reply = reply;
    if (m_cancelled)
        reply->abort();

    QByteArray answer;
    bool overCap = false;
    bool overDeadline = false;
    QEventLoop loop;
    const auto take = [&] {
        // Reads at most the bytes still missing to reach cap + 1. With a 64 KB cap and 60 000
        // bytes held, at most 5537 more are taken.
        answer += reply->read(AnswerCap + 1 - answer.size());
        // Reaching cap + 1 is the proof of an oversized answer; the flag keeps abort from being
        // called twice.
        if (answer.size() > AnswerCap && !overCap) {
            overCap = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    connect(reply, &QNetworkReply::readyRead, &loop, take);
    connect(reply, &QNetworkReply::uploadProgress, this, &FormulaUpload::progress);
    // The transfer time-out only notices silence; a server that trickles is stopped here.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] {
        overDeadline = true;
        reply->abort();
    });
    deadline.start(deadlineMs);
    // A reply that has already finished would never emit finished again, and exec would then wait
    // for ever.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    // Cleared before any throw, so a later cancel() does not touch a reply that is about to be
    // deleted.
    m_reply = nullptr;
    const auto done = qScopeGuard([reply] { reply->deleteLater(); });

    // Checked first because a cancel, like the cap and the deadline, ends the reply through abort;
    // each flag names its own cause.
    if (m_cancelled)
        throw Error(u"上传已取消"_s);
    // Collects any data that arrived together with finished and was not yet read.
    if (!overCap && !overDeadline)
        take();
    if (overCap)
        throw Error(u"服务器的回答超过%1 KB，已停止接收"_s.arg(AnswerCap / 1024));
    if (overDeadline)
        throw Error(u"上传未能在%1秒内完成，已停止上传"_s.arg(GeneralNumberText(deadlineMs / 1000.0)));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An invalid status means no HTTP answer came at all (for example a refused connection), and
    // that case falls through to the network error below.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299))
        throw Error(u"HTTP %1 %2"_s.arg(
            status.toString(),
            PlainServerText(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())));
    // The transfer time-out ends the reply as cancelled.
    if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
        throw Error(u"服务器在%1秒内没有响应，已停止上传"_s.arg(GeneralNumberText(timeoutMs / 1000.0)));
    if (reply->error() != QNetworkReply::NoError)
        throw Error(PlainServerText(reply->errorString())); // Qt's text quotes the server's
    // The answer is shown in a message box: its lines, and nothing a window would act on.
    return PlainServerLines(QString::fromUtf8(answer));
}

void ShareFormulaPackage(const ShareContent &content, const QUrl &url, UserInterface &ui, FormulaUpload &upload,
                         const QString &tempFolder)
{
    // Made by mkdtemp (mode 0700, a name nobody could have planted) and removed with
    // everything in it when this ends, however it ends.
    const QString parent = tempFolder.isEmpty() ? QDir::tempPath() : tempFolder;
    // The XXXXXX part is replaced with a unique suffix when the folder is created.
    const QTemporaryDir shareFolder(QDir(parent).filePath(u"pluvenor-share-XXXXXX"_s));
    try {
        if (!shareFolder.isValid())
            throw Error(u"无法在“%1”中创建文件夹：%2"_s.arg(native(parent), shareFolder.errorString()));
        const QString package = BuildSharePackage(shareFolder.path(), content);
        const QString answer = upload.post(package, url);
        ui.showMessage(MessageKind::Information, u"信息"_s, answer);
    } catch (const Error &e) {
        // Any error that reaches here after a cancel is dropped, whatever step raised it.
        if (upload.cancelled())
            return; // the user stopped it: nothing to report
        ui.showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
    }
}

} // namespace pluvenor

/*
 * Performs the update's blocking HTTP GETs: get() collects a small answer body in memory, and
 * download() streams a package into a file. Both go through start(), which resets the per-request
 * members, sends the request, and arms the deadline timer and the Content-Length check. Then
 * wait() runs a local event loop until the reply finishes. Then check() turns the recorded stop
 * reason, the HTTP status and the network error into an Error. Each abort the code makes records
 * its reason in m_stop or m_cancelled first, so the finished reply can be told apart.
 */
#include "update/UpdateHttp.h"

#include "common/Error.h"
#include "update/UpdateAnswer.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>
#include <climits>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// A finished reply is deleted later: nothing it might still signal may reach the handlers,
// which refer to the request's local state.
void release(QNetworkReply *reply)
{
    // Serves as the unique_ptr deleter in get() and download(), so it runs on every return and on
    // every thrown Error.
    QObject::disconnect(reply, nullptr, nullptr, nullptr);
    reply->deleteLater();
}

QUrl httpUrl(const QString &address)
{
    // Tolerant parsing percent-encodes blanks and Chinese characters of a typed address.
    QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        throw Error(u"地址“%1”无效"_s.arg(PlainServerText(address)));
    return url;
}

} // namespace

QUrl UpdateCheckUrl(const QString &serverAddress)
{
    if (serverAddress.trimmed().isEmpty())
        throw Error(u"没有设置升级服务器的地址"_s);
    QString base = serverAddress.trimmed();
    while (base.endsWith(u'/'))
        base.chop(1);
    return httpUrl(base + UpdateCheckPath());
}

QUrl PackageUrl(const QString &packageAddress)
{
    QUrl url = httpUrl(PackageRequestAddress(packageAddress));
    url.setFragment(QString()); // never sent
    return url;
}

UpdateHttp::UpdateHttp()
{
    m_manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

UpdateHttp::~UpdateHttp()
{
    if (m_reply)
        m_reply->abort();
}

qint64 UpdateHttp::downloadDeadlineMs(qint64 maxBytes) const
{
    const qint64 rate = std::max<qint64>(m_limits.slowestBytesPerSecond, 1);
    // Dividing before multiplying keeps maxBytes * 1000 from overflowing, and the remainder term
    // keeps the milliseconds the division drops. With the defaults and 200 MiB: 209715200 / 16384
    // = 12800 s, plus 60 s, gives 12860000 ms, which is capped to 1800000.
    const qint64 byRate = m_limits.packageDeadlineBaseMs + maxBytes / rate * 1000 + (maxBytes % rate) * 1000 / rate;
    return std::min(byRate, m_limits.packageDeadlineMaxMs);
}

QNetworkReply *UpdateHttp::start(const QUrl &url, qint64 maxBytes, qint64 deadlineMs)
{
    // Each request starts from a clean state; a stop reason or cancel left by the previous request
    // would otherwise end or misreport this one.
    m_cancelled = false;
    m_stop = Stop::None;
    m_maxBytes = maxBytes;
    m_deadlineMs = deadlineMs;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UpdateUserAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // When no data arrives for this long, Qt aborts the reply with OperationCanceledError while
    // m_stop and m_cancelled stay unset. check() reports that case as a time-out.
    request.setTransferTimeout(m_limits.silenceMs);
    QNetworkReply *reply = m_manager.get(request);
    // Unread bytes wait in the network thread's socket, not in our memory: at most one
    // buffer beyond the cap is ever held.
    reply->setReadBufferSize(std::clamp<qint64>(m_limits.readBufferBytes, 1, maxBytes + 1));
    m_reply = reply;
    // A server that trickles bytes never falls silent: the whole request has a deadline.
    auto *deadline = new QTimer(reply);
    deadline->setObjectName(u"deadline"_s);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, reply, [this, reply] {
        m_stop = Stop::Deadline;
        reply->abort();
    });
    deadline->start(int(std::min<qint64>(deadlineMs, INT_MAX)));
    // An announced length over the cap is refused before its first byte.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        // Only the first stop reason is kept. Without a Content-Length, the byte count in take()
        // enforces the cap.
        if (known && length > m_maxBytes && m_stop == Stop::None) {
            m_stop = Stop::TooLarge;
            reply->abort();
        }
    });
    return reply;
}

void UpdateHttp::wait(QNetworkReply *reply)
{
    // A reply that has already finished will not emit finished again, so the loop would never
    // quit.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (auto *deadline = reply->findChild<QTimer *>(u"deadline"_s, Qt::FindDirectChildrenOnly))
        deadline->stop();
    m_reply = nullptr;
}

void UpdateHttp::check(QNetworkReply *reply)
{
    // The code's own aborts also leave an error on the reply, so the stop reason is reported first
    // and the message names the limit that was hit. download() reports WriteFailed itself.
    switch (m_stop) {
    case Stop::TooLarge:
        throw Error(u"服务器发来的数据超过%1字节，已停止接收"_s.arg(m_maxBytes));
    case Stop::Deadline:
        throw Error(u"服务器没有在%1秒内完成传输，已停止"_s.arg((m_deadlineMs + 999) / 1000));
    case Stop::WriteFailed:
    case Stop::None:
        break;
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason
            = PlainServerText(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString().left(80));
        throw Error(u"服务器返回错误：HTTP %1 %2"_s.arg(status).arg(reason).trimmed());
    }
    // This abort was not a user cancel: it came from the silence time-out.
    if (reply->error() == QNetworkReply::OperationCanceledError && !m_cancelled)
        throw Error(u"连接服务器超时"_s);
    if (reply->error() != QNetworkReply::NoError)
        throw Error(u"无法连接服务器：%1"_s.arg(PlainServerText(reply->errorString()))); // may quote the server
}

QByteArray UpdateHttp::get(const QUrl &url)
{
    QNetworkReply *reply = start(url, m_limits.answerBytes, m_limits.answerDeadlineMs);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, release);
    QByteArray body;
    const auto take = [&] {
        if (m_stop != Stop::None)
            return;
        body += reply->readAll();
        // The cap applies to the running total. With answerBytes 65536, a body reaching 65537
        // bytes is cleared and the reply aborted.
        if (body.size() > m_maxBytes) {
            m_stop = Stop::TooLarge;
            body.clear();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    wait(reply);
    if (m_cancelled)
        throw Error(u"已取消"_s);
    // Bytes that arrived together with the finish may raise no readyRead. An aborted reply is
    // closed, so nothing is read in that case.
    if (reply->isOpen())
        take();
    check(reply);
    return body;
}

bool UpdateHttp::download(const QUrl &url, const QString &path, qint64 maxBytes,
                          const std::function<void(qint64, qint64)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(u"无法写入文件“%1”：%2"_s.arg(path, file.errorString()));
    QNetworkReply *reply = start(url, maxBytes, downloadDeadlineMs(maxBytes));
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, release);
    qint64 written = 0;
    const auto take = [&] {
        if (m_stop != Stop::None)
            return;
        const QByteArray chunk = reply->readAll();
        written += chunk.size();
        // The chunk that crosses the cap is not written. With maxBytes 100 and chunks of 60, the
        // file keeps 60 bytes and is then removed below.
        if (written > m_maxBytes) {
            m_stop = Stop::TooLarge;
            reply->abort();
        } else if (file.write(chunk) != chunk.size()) {
            m_stop = Stop::WriteFailed;
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    wait(reply);
    if (reply->isOpen())
        take();
    const bool flushed = file.flush();
    file.close();
    // A cancelled download returns false. Any Error, whether from writing or from check(), removes
    // the partial file before it propagates.
    try {
        if (m_cancelled) {
            QFile::remove(path);
            return false;
        }
        if (m_stop == Stop::WriteFailed || !flushed)
            throw Error(u"无法写入文件“%1”：%2"_s.arg(path, file.errorString()));
        check(reply);
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    return true;
}

void UpdateHttp::cancel()
{
    // The flag is set before the abort so that get() and download() see the finished reply as
    // cancelled. With no request running only the flag changes, and the next start() clears it.
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

} // namespace pluvenor

#include "update/UpdateHttp.h"

#include "common/Error.h"
#include "update/UpdateAnswer.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

QUrl httpUrl(const QString &address)
{
    // Tolerant parsing percent-encodes blanks and Chinese characters of a typed address.
    QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s))
        throw Error(u"地址“%1”无效"_s.arg(address));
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

QNetworkReply *UpdateHttp::start(const QUrl &url)
{
    m_cancelled = false;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, UpdateUserAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_timeout);
    m_reply = m_manager.get(request);
    return m_reply;
}

void UpdateHttp::wait(QNetworkReply *reply)
{
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    m_reply = nullptr;
}

void UpdateHttp::check(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
        throw Error(u"服务器返回错误：HTTP %1 %2"_s.arg(status).arg(reason).trimmed());
    }
    if (reply->error() == QNetworkReply::OperationCanceledError && !m_cancelled)
        throw Error(u"连接服务器超时"_s);
    if (reply->error() != QNetworkReply::NoError)
        throw Error(u"无法连接服务器：%1"_s.arg(reply->errorString()));
}

QByteArray UpdateHttp::get(const QUrl &url)
{
    QNetworkReply *reply = start(url);
    wait(reply);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    if (m_cancelled)
        throw Error(u"已取消"_s);
    check(reply);
    return reply->readAll();
}

bool UpdateHttp::download(const QUrl &url, const QString &path,
                          const std::function<void(qint64, qint64)> &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Error(u"无法写入文件“%1”：%2"_s.arg(path, file.errorString()));
    QNetworkReply *reply = start(url);
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owner(reply, [](QNetworkReply *r) { r->deleteLater(); });
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray chunk = reply->readAll();
        if (file.write(chunk) != chunk.size() && !writeFailed) {
            writeFailed = true;
            reply->abort();
        }
    });
    if (progress)
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    wait(reply);
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    if (!writeFailed && file.write(rest) != rest.size())
        writeFailed = true;
    const bool flushed = file.flush();
    file.close();
    try {
        if (m_cancelled) {
            QFile::remove(path);
            return false;
        }
        if (writeFailed || !flushed)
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
    m_cancelled = true;
    if (m_reply)
        m_reply->abort();
}

} // namespace pluvenor

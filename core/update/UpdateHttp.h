#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkReply;
class QNetworkRequest;

namespace pluvenor {

// The HTTP client of the update: GET with the User-Agent "PluvenorUpdate", redirects
// followed but never from https to http, 30 s without data ends a transfer. Each request
// runs its own event loop, so a window stays responsive and its cancel button reaches
// cancel() while a request runs.
class UpdateHttp {
public:
    UpdateHttp();
    ~UpdateHttp();
    UpdateHttp(const UpdateHttp &) = delete;
    UpdateHttp &operator=(const UpdateHttp &) = delete;

    // The body of a successful answer; throws pluvenor::Error (also when cancelled).
    QByteArray get(const QUrl &url);
    // Writes the body into `path` (created or emptied) as it arrives, reporting
    // (received, expected; expected -1 when unknown). False when cancelled; throws
    // pluvenor::Error on any other failure. The file is removed unless it succeeded.
    bool download(const QUrl &url, const QString &path,
                  const std::function<void(qint64, qint64)> &progress = {});
    // Ends the running request; the request then returns as cancelled.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    // Time without data after which a transfer fails (ms).
    void setTimeout(int milliseconds) { m_timeout = milliseconds; }

private:
    QNetworkReply *start(const QUrl &url);
    void wait(QNetworkReply *reply);
    void check(QNetworkReply *reply);

    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_cancelled = false;
    int m_timeout = 30000;
};

// The address of the update check on a server ("https://host"); throws pluvenor::Error
// when the server address is empty or not an http(s) address.
QUrl UpdateCheckUrl(const QString &serverAddress);
// A package address made into a request (its fragment dropped, URL-encoded); throws
// pluvenor::Error when it is not an http(s) address.
QUrl PackageUrl(const QString &packageAddress);

} // namespace pluvenor

#pragma once
#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkReply;
class QNetworkRequest;

namespace pluvenor {

// Everything that comes from the update server is bounded: in bytes, in time, and once
// unpacked. Tests set small values to stay fast.
struct UpdateLimits {
    qint64 answerBytes = 64 * 1024;                  // the check answer, a detached signature
    int answerDeadlineMs = 30000;                    // the whole check request
    qint64 packageBytes = qint64(200) * 1024 * 1024; // a package that announces no size
    // A download may last this long plus the time its bytes take at the slowest rate
    // still worth waiting for, and never longer than packageDeadlineMaxMs: without a size
    // the cap alone would give a slow server 3.6 hours.
    int packageDeadlineBaseMs = 60000;
    qint64 slowestBytesPerSecond = 16 * 1024;
    qint64 packageDeadlineMaxMs = 30 * 60 * 1000;
    // What a reply may hold that has not been read yet (each request also at most its cap):
    // the network thread stops reading from the socket there, so that a server streaming
    // faster than the file is written never fills the memory.
    qint64 readBufferBytes = 1024 * 1024;
    int silenceMs = 30000;                             // no data for this long ends a transfer
    qint64 unpackedBytes = qint64(1024) * 1024 * 1024; // all files of a package, unpacked
    qint64 unpackRatio = 100;                          // unpacked bytes per package byte
};

// The HTTP client of the update: GET with the User-Agent "PluvenorUpdate", redirects
// followed but never from https to http, each request with a byte cap, an overall deadline
// and a silence time-out (UpdateLimits). Each request runs its own event loop, so a window
// stays responsive and its cancel button reaches cancel() while a request runs.
class UpdateHttp {
public:
    UpdateHttp();
    ~UpdateHttp();
    UpdateHttp(const UpdateHttp &) = delete;
    UpdateHttp &operator=(const UpdateHttp &) = delete;

    // The body of a successful answer of at most limits().answerBytes, within
    // limits().answerDeadlineMs; throws pluvenor::Error (also when cancelled).
    QByteArray get(const QUrl &url);
    // Writes the body into `path` (created or emptied) as it arrives, reporting
    // (received, expected; expected -1 when unknown), holding at most
    // limits().readBufferBytes of it in memory. The transfer stops as soon as it exceeds
    // maxBytes, and when it outlasts the deadline that maxBytes gives. False when
    // cancelled; throws pluvenor::Error on any other failure. The file is removed unless it
    // succeeded.
    bool download(const QUrl &url, const QString &path, qint64 maxBytes,
                  const std::function<void(qint64, qint64)> &progress = {});
    // Ends the running request; the request then returns as cancelled.
    void cancel();
    bool cancelled() const { return m_cancelled; }

    UpdateLimits &limits() { return m_limits; }
    const UpdateLimits &limits() const { return m_limits; }
    // The overall deadline of a download of at most maxBytes (ms): packageDeadlineBaseMs
    // plus maxBytes at slowestBytesPerSecond, at most packageDeadlineMaxMs.
    qint64 downloadDeadlineMs(qint64 maxBytes) const;

private:
    enum class Stop { None, TooLarge, Deadline, WriteFailed };
    QNetworkReply *start(const QUrl &url, qint64 maxBytes, qint64 deadlineMs);
    void wait(QNetworkReply *reply);
    void check(QNetworkReply *reply);

    QNetworkAccessManager m_manager;
    QNetworkReply *m_reply = nullptr;
    bool m_cancelled = false;
    Stop m_stop = Stop::None;
    qint64 m_maxBytes = 0, m_deadlineMs = 0;
    UpdateLimits m_limits;
};

// The address of the update check on a server ("https://host"); throws pluvenor::Error
// when the server address is empty or not an http(s) address.
QUrl UpdateCheckUrl(const QString &serverAddress);
// A package address made into a request (its fragment dropped, URL-encoded); throws
// pluvenor::Error when it is not an http(s) address.
QUrl PackageUrl(const QString &packageAddress);

} // namespace pluvenor

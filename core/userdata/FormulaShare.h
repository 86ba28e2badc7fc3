#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class QNetworkReply;

namespace pluvenor {

class UserInterface;

// Sharing a new formula with the maker: an information file, the whole user formula file
// and the attachments packed into a zip archive and posted to the maker's web server.

// What goes into the package.
struct ShareContent {
    QString phone;                // the contact phone number the program holds; may be empty
    QString memo;                 // EditMemo as typed
    QString source;               // EditFormulaSourth as typed
    QStringList attachments;      // full paths
    QStringList userFormulaLines; // the whole user formula file after the change
};

// The information file "信息.txt": "手机=", "留言=", "出处=" and the user formula lines,
// CR LF after each line; GBK, or UTF-8 with a byte-order mark when a line holds a
// character GBK cannot represent.
QByteArray ShareInfoFileBytes(const ShareContent &content);

// Fills `folder`, an empty folder of this share alone, with the information file and the
// attachments that still exist, then zips its files into "<number>.zip" inside it and
// returns the archive's path. Nothing already there is removed. Throws Error.
QString BuildSharePackage(const QString &folder, const ShareContent &content);

// Every regular file of `folder` (not the archive itself) into a zip archive at zipPath:
// Deflate, names in UTF-8 with the zip format's UTF-8 flag, written whole (a failed write leaves
// an archive of that name as it was). Throws Error.
void ZipFolderFiles(const QString &folder, const QString &zipPath);

// The upload address on the maker's server (MakerServerAddress); an invalid URL when
// there is no server, and sharing is then off.
QUrl ShareUploadUrl(const QString &serverAddress);

// One upload of a package: multipart form data (field "file", type "application/zip"),
// redirects followed but never from https down to http, cookies kept across them, given
// up after 30 s without progress or 60 s in all, and an answer longer than 64 KB is cut
// off and refused (the answer is a short message for the user). post() runs its own
// event loop, so the window stays responsive and cancel() (from a progress dialog) works.
class FormulaUpload : public QObject {
    Q_OBJECT
public:
    static constexpr int TimeoutMs = 30000;
    static constexpr int DeadlineMs = 60000;
    static constexpr qint64 AnswerCap = 64 * 1024; // bytes
    explicit FormulaUpload(QObject *parent = nullptr);
    ~FormulaUpload() override;

    // The body of the answer, decoded as UTF-8, as plain lines (PlainServerLines). Throws Error for a refused connection,
    // an HTTP error status, the time-outs, an answer over the cap; cancelled() is true
    // after a cancel.
    QString post(const QString &packagePath, const QUrl &url);
    void cancel();
    bool cancelled() const { return m_cancelled; }
    // Milliseconds without progress before the upload is given up, and for the whole
    // upload with its answer (tests shorten them).
    int timeoutMs = TimeoutMs;
    int deadlineMs = DeadlineMs;

signals:
    void progress(qint64 sent, qint64 total);

private:
    QPointer<QNetworkReply> m_reply;
    bool m_cancelled = false;
};

// ShareFormulaPackage: builds, sends and cleans up; the answer in an information box
// "信息", an error as "出错：" + message in the error box "错误", a cancel silently. The
// package is built in a share folder of its own, newly made under `tempFolder` with a
// unique name that only this user can enter (never a fixed name, which another user could
// have planted as a link to a folder of ours), and removed afterwards in every case.
void ShareFormulaPackage(const ShareContent &content, const QUrl &url, UserInterface &ui, FormulaUpload &upload,
                         const QString &tempFolder = QString());

} // namespace pluvenor

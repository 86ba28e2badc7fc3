#pragma once
#include "common/ServerAddress.h" // PlainServerText for every text of the answer

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace pluvenor {

// Path of the update check on the maker's web server.
inline QString UpdateCheckPath()
{
    return QStringLiteral("/zb_users/upload/pluvenor/update.php");
}
// User-Agent of both update requests.
inline QByteArray UpdateUserAgent()
{
    return QByteArrayLiteral("PluvenorUpdate");
}

// The answer of the update check. The body (UTF-8) counts up to the first "@@@@" (the
// server may append page markup); CR LF and "|" separate fields: the latest version, the
// package address, then one release-note line per field.
//
// The package address carries the data for verifying the package as a URL fragment,
// fields joined by "&": "…/update.zip#sha256=<64 hex digits>&size=<bytes>&sig=<signature>".
// A fragment is never sent to the server, and clients that know nothing of it download the
// same address.
struct UpdateAnswer {
    QString version; // field 1, trimmed
    double versionNumber = 0;
    QString packageAddress; // field 2, trimmed, fragment included
    QStringList notes;      // fields 3 onward, control characters removed
    bool overHttps = false; // the answer came over https (set by the check, not the parser)
};

// Throws pluvenor::Error when the answer is empty or its version is not a decimal number.
UpdateAnswer ParseUpdateAnswer(const QByteArray &body);

// Versions are compared as decimal numbers: 2.2 is newer than 2.17.
bool IsNewerVersion(double latest, const QString &own);

// The digest announced by the package address ("#sha256=" and 64 hexadecimal digits, any
// case), lower case; nullopt when the address carries none or a malformed one.
std::optional<QByteArray> PackageDigest(const QString &packageAddress);

// The size announced by the package address ("size=<bytes>"); nullopt when there is none.
// Throws pluvenor::Error when the field is there but not a whole number of bytes.
std::optional<qint64> PackageAnnouncedSize(const QString &packageAddress);

// The Ed25519 signature announced by the package address ("sig=" and 128 hexadecimal
// digits, or the 64 bytes in base64 or base64url); nullopt when there is none. Throws
// pluvenor::Error when the field is there but malformed.
std::optional<QByteArray> PackageSignature(const QString &packageAddress);
// A detached signature file (".sig" beside the package): the 64 raw bytes, or the same
// texts as the fragment; nullopt when it is none of these.
std::optional<QByteArray> ParseSignatureText(const QByteArray &text);

// The package address without its fragment: what is requested from the server.
QString PackageRequestAddress(const QString &packageAddress);

// The SHA-256 of a file in lower-case hexadecimal; throws pluvenor::Error when it cannot
// be read.
QByteArray FileSha256(const QString &path);

} // namespace pluvenor

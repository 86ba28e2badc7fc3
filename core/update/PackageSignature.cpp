/*
 * Turns a public key text into its 32 bytes and checks an Ed25519 detached signature over a whole
 * package file with libsodium. UpdatePublicKey decodes the build's key through
 * DecodeUpdatePublicKey, or the options file's key when the build has none. A text that cannot be
 * decoded becomes an empty array, which VerifyPackageSignature's size check then refuses.
 */
#include "update/PackageSignature.h"

#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/IniFile.h"
#include "common/ServerAddress.h"

#include <QFile>
#include <QRegularExpression>
#include <sodium.h>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QByteArray DecodeUpdatePublicKey(const QString &text)
{
    const QString t = text.trimmed();
    static const QRegularExpression hex(u"^[0-9A-Fa-f]{64}$"_s);
    if (hex.match(t).hasMatch())
        return QByteArray::fromHex(t.toLatin1());
    for (const auto encoding : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        const auto decoded
            = QByteArray::fromBase64Encoding(t.toLatin1(), encoding | QByteArray::AbortOnBase64DecodingErrors);
        // AbortOnBase64DecodingErrors makes a text with foreign characters fail instead of
        // skipping them. The size check refuses any text that decodes to other than 32 bytes.
        if (decoded && decoded.decoded.size() == crypto_sign_PUBLICKEYBYTES)
            return decoded.decoded;
    }
    return QByteArray();
}

QByteArray UpdatePublicKey(const QString &optionsIniPath)
{
    const QString built = BuildSettings::UpdatePublicKey().trimmed();
    // A non-empty build key that fails to decode still wins: the result is empty and options.ini
    // is not read.
    if (!built.isEmpty())
        return DecodeUpdatePublicKey(built);
    if (optionsIniPath.isEmpty())
        return QByteArray();
    try {
        return DecodeUpdatePublicKey(
            IniFile::read(optionsIniPath).readString(ServerAddressSection(), UpdatePublicKeyKey()));
    } catch (const Error &) {
        // An Error from reading the file gives the empty key, the same as no key at all.
        return QByteArray();
    }
}

bool VerifyPackageSignature(const QString &path, const QByteArray &signature, const QByteArray &publicKey)
{
    // sodium_init returns 1 when libsodium is already initialised, so only a negative value is a
    // failure.
    if (signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES || sodium_init() < 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // Mapped, not read: a package of 200 MB is not copied into memory.
    const uchar *bytes = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && !bytes)
        return false;
    // An empty file is not mapped, so libsodium gets this byte's address with length 0 rather than
    // a null pointer.
    static const unsigned char empty = 0;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       bytes ? bytes : &empty, static_cast<unsigned long long>(size),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData()))
        == 0;
}

} // namespace pluvenor

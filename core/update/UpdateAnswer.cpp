/*
 * Parses the update server's answer and reads the package checks out of the package address.
 * ParseUpdateAnswer splits the body into version, address and notes, and the Package… functions
 * look up "name=value" fields after the address's '#'. PackageRequestAddress cuts the fragment off
 * for the request. FileSha256 hashes the downloaded file in the same lower-case hexadecimal that
 * PackageDigest returns, so the two compare directly. Server text that goes into notes or error
 * messages passes through PlainServerText.
 */
#include "update/UpdateAnswer.h"

#include "common/Error.h"
#include "common/NumberText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// The fields "name=value" of the package address's fragment.
QString fragmentField(const QString &packageAddress, const QString &name)
{
    // Only the first '#' starts the fragment; a later '#' stays part of a field's value.
    const qsizetype hash = packageAddress.indexOf(u'#');
    if (hash < 0)
        return QString();
    const QString prefix = name + u'=';
    // The first field whose name matches wins, so "#size=1&size=2" gives "1". The '=' in the
    // prefix keeps a field "sha256x=…" from matching "sha256".
    for (const QString &field : packageAddress.mid(hash + 1).trimmed().split(u'&'))
        if (field.startsWith(prefix))
            return field.mid(prefix.size());
    return QString();
}

// Tells a field that is absent from one that is present but empty; fragmentField returns an empty
// string both for "#sig=" and for no sig.
bool hasFragmentField(const QString &packageAddress, const QString &name)
{
    const qsizetype hash = packageAddress.indexOf(u'#');
    if (hash < 0)
        return false;
    for (const QString &field : packageAddress.mid(hash + 1).trimmed().split(u'&'))
        if (field.startsWith(name + u'='))
            return true;
    return false;
}

} // namespace

UpdateAnswer ParseUpdateAnswer(const QByteArray &body)
{
    const QString text = QString::fromUtf8(body);
    const qsizetype end = text.indexOf(u"@@@@"_s);
    // An answer without the end mark counts as empty.
    const QString counted = end < 0 ? QString() : text.left(end);
    QStringList fields = QString(counted).replace(u"\r\n"_s, u"|"_s).split(u'|');
    if (counted.trimmed().isEmpty())
        throw Error(u"服务器的回答是空的"_s);
    UpdateAnswer answer;
    answer.version = fields.value(0).trimmed(); // printed only once it reads as a number
    const std::optional<double> number = ParseDecimal(answer.version);
    if (!number)
        throw Error(u"服务器回答的版本号“%1”不是有效的数值"_s.arg(PlainServerText(answer.version.left(40))));
    answer.versionNumber = *number;
    answer.packageAddress = fields.value(1).trimmed();
    // QStringList::value gives an empty string for a missing field, so an answer holding only a
    // version yields an empty package address and no notes.
    for (const QString &note : fields.mid(2))
        answer.notes << PlainServerText(note);
    // A line end before the end mark leaves an empty last field, not a note.
    while (!answer.notes.isEmpty() && answer.notes.last().trimmed().isEmpty())
        answer.notes.removeLast();
    return answer;
}

bool IsNewerVersion(double latest, const QString &own)
{
    const std::optional<double> ownNumber = ParseDecimal(own);
    // An own version that is not a decimal number never counts as older, so no update is reported.
    return ownNumber && latest > *ownNumber;
}

std::optional<QByteArray> PackageDigest(const QString &packageAddress)
{
    static const QRegularExpression form(u"^[0-9A-Fa-f]{64}$"_s);
    const QString digest = fragmentField(packageAddress, u"sha256"_s);
    // A missing field gives an empty string, which fails the pattern. Absent and malformed digests
    // therefore both give nullopt, unlike size and sig, which throw when malformed.
    if (!form.match(digest).hasMatch())
        return std::nullopt;
    return digest.toLower().toLatin1();
}

std::optional<qint64> PackageAnnouncedSize(const QString &packageAddress)
{
    if (!hasFragmentField(packageAddress, u"size"_s))
        return std::nullopt;
    // At most 15 digits keep toLongLong within qint64, so the conversion cannot overflow. A
    // "size=" field with no digits throws.
    static const QRegularExpression form(u"^[0-9]{1,15}$"_s);
    const QString size = fragmentField(packageAddress, u"size"_s);
    if (!form.match(size).hasMatch())
        throw Error(u"服务器回答的升级包大小“%1”无效"_s.arg(PlainServerText(size.left(40))));
    return size.toLongLong();
}

std::optional<QByteArray> ParseSignatureText(const QByteArray &text)
{
    constexpr qsizetype signatureBytes = 64;
    // The raw form is checked before trimming, since a raw signature may begin or end with bytes
    // that trimmed() would remove.
    if (text.size() == signatureBytes)
        return text; // the raw signature
    const QByteArray t = text.trimmed();
    static const QRegularExpression hex(u"^[0-9A-Fa-f]{128}$"_s);
    if (hex.match(QString::fromLatin1(t)).hasMatch())
        return QByteArray::fromHex(t);
    for (const auto encoding : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
        const auto decoded = QByteArray::fromBase64Encoding(t, encoding | QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() == signatureBytes)
            return decoded.decoded;
    }
    return std::nullopt;
}

std::optional<QByteArray> PackageSignature(const QString &packageAddress)
{
    if (!hasFragmentField(packageAddress, u"sig"_s))
        return std::nullopt;
    const QString text = fragmentField(packageAddress, u"sig"_s);
    // A raw 64-byte text would never survive the answer; only the written forms count here.
    const std::optional<QByteArray> signature = text.size() == 64 ? std::nullopt : ParseSignatureText(text.toLatin1());
    if (!signature)
        throw Error(u"服务器回答的升级包签名格式无效"_s);
    return signature;
}

QString PackageRequestAddress(const QString &packageAddress)
{
    const qsizetype hash = packageAddress.indexOf(u'#');
    return hash < 0 ? packageAddress : packageAddress.left(hash);
}

QByteArray FileSha256(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(u"无法读取文件“%1”：%2"_s.arg(path, file.errorString()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        throw Error(u"无法读取文件“%1”：%2"_s.arg(path, file.errorString()));
    return hash.result().toHex();
}

} // namespace pluvenor

#include "update/UpdateAnswer.h"

#include "common/Error.h"
#include "common/NumberText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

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
    answer.version = fields.value(0).trimmed();
    const std::optional<double> number = ParseDecimal(answer.version);
    if (!number)
        throw Error(u"服务器回答的版本号“%1”不是有效的数值"_s.arg(answer.version));
    answer.versionNumber = *number;
    answer.packageAddress = fields.value(1).trimmed();
    answer.notes = fields.mid(2);
    // A line end before the end mark leaves an empty last field, not a note.
    while (!answer.notes.isEmpty() && answer.notes.last().trimmed().isEmpty())
        answer.notes.removeLast();
    return answer;
}

bool IsNewerVersion(double latest, const QString &own)
{
    const std::optional<double> ownNumber = ParseDecimal(own);
    return ownNumber && latest > *ownNumber;
}

std::optional<QByteArray> PackageDigest(const QString &packageAddress)
{
    const qsizetype hash = packageAddress.indexOf(u'#');
    if (hash < 0)
        return std::nullopt;
    static const QRegularExpression form(u"^sha256=([0-9A-Fa-f]{64})$"_s);
    const QRegularExpressionMatch m = form.match(packageAddress.mid(hash + 1).trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1).toLower().toLatin1();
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

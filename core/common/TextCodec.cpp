/*
 * Converts between QString and the bytes of the program's text files. GBK goes through one cached
 * QTextCodec, and UTF-8 and UTF-16 go through QStringDecoder and QStringEncoder. decodeText
 * reports which encoding it found, so a caller can pass that value to encodeText and write the
 * file back the way it came.
 */
#include "common/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextCodec>

namespace pluvenor {

namespace {
QTextCodec *gbkCodec()
{
    // Looked up once, on the first call, because it is a function-local static.
    static QTextCodec *codec = QTextCodec::codecForName("GBK");
    return codec;
}
} // namespace

QByteArray toGbk(const QString &text, bool *ok)
{
    // With DefaultConversion, characters GBK lacks are replaced and counted in invalidChars, so
    // any count above zero makes *ok false.
    QTextCodec::ConverterState state(QTextCodec::DefaultConversion);
    QByteArray bytes = gbkCodec()->fromUnicode(text.constData(), int(text.size()), &state);
    if (ok)
        *ok = state.invalidChars == 0;
    return bytes;
}

QString fromGbk(const QByteArray &bytes)
{
    return gbkCodec()->toUnicode(bytes);
}

DecodedText decodeText(const QByteArray &bytes)
{
    // The mark is matched and stripped before decoding. For example, FF FE 41 00 gives "A" with
    // Utf16LeBom. Bytes without a mark fall through to GBK.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {QString::fromUtf8(bytes.mid(3)), TextEncoding::Utf8Bom};
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return {d(bytes.mid(2)), TextEncoding::Utf16LeBom};
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return {d(bytes.mid(2)), TextEncoding::Utf16BeBom};
    }
    return {fromGbk(bytes), TextEncoding::Gbk};
}

QByteArray encodeText(const QString &text, TextEncoding encoding, bool *ok)
{
    // The UTF encodings can hold any text, so only the GBK branch can turn this back to false.
    if (ok)
        *ok = true;
    switch (encoding) {
    case TextEncoding::Gbk:
        return toGbk(text, ok);
    case TextEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LeBom: {
        QStringEncoder e(QStringConverter::Utf16LE);
        return QByteArray("\xFF\xFE") + QByteArray(e(text));
    }
    case TextEncoding::Utf16BeBom: {
        QStringEncoder e(QStringConverter::Utf16BE);
        return QByteArray("\xFE\xFF") + QByteArray(e(text));
    }
    }
    return {};
}

} // namespace pluvenor

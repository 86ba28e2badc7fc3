#pragma once
#include <QByteArray>
#include <QString>

namespace pluvenor {

// The encodings the program reads and writes its text files in. Files without a
// byte-order mark are GBK (code page 936), the ANSI code page of Chinese Windows.
enum class TextEncoding { Gbk, Utf8Bom, Utf16LeBom, Utf16BeBom };

// GBK bytes of a text. Characters GBK cannot hold make *ok false (they are never
// silently replaced by "?" in a file the user keeps); the bytes then hold '?' there.
QByteArray toGbk(const QString &text, bool *ok = nullptr);
QString fromGbk(const QByteArray &bytes);

struct DecodedText {
    QString text;
    TextEncoding encoding = TextEncoding::Gbk;
};

// Decodes file contents, honouring a UTF-8 or UTF-16 byte-order mark; GBK otherwise.
DecodedText decodeText(const QByteArray &bytes);
// Encodes text for a file in the given encoding, with its byte-order mark.
QByteArray encodeText(const QString &text, TextEncoding encoding, bool *ok = nullptr);

} // namespace pluvenor

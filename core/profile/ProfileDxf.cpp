#include "profile/ProfileDxf.h"

#include "common/Error.h"
#include "common/TextCodec.h"

#include <charconv>
#include <cmath>
#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

class DxfWriter {
public:
    // A group: its code right-aligned in three columns, then its value, each on a line.
    void bytes(int code, QByteArrayView value)
    {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
        for (qsizetype pad = 3 - (end - digits); pad > 0; --pad)
            m_out += ' ';
        m_out.append(digits, end - digits);
        m_out += "\r\n";
        m_out += value;
        m_out += "\r\n";
    }
    void text(int code, const QString &text) { bytes(code, encode(text)); }
    void integer(int code, int value) { bytes(code, QByteArray::number(value)); }
    // Coordinates to a tenth of a micrometre of paper, no exponent, no trailing zeros.
    void real(int code, double value)
    {
        char buffer[32];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 4);
        std::string_view s = error == std::errc() ? std::string_view(buffer, end - buffer) : std::string_view("0");
        if (s.find('.') != std::string_view::npos) {
            while (s.ends_with('0'))
                s.remove_suffix(1);
            if (s.ends_with('.'))
                s.remove_suffix(1);
        }
        if (s == "-0")
            s = "0";
        bytes(code, QByteArrayView(s.data(), qsizetype(s.size())));
    }
    void point(int code, QPointF p)
    {
        real(code, p.x());
        real(code + 10, p.y());
        real(code + 20, 0);
    }
    QByteArray take() { return std::move(m_out); }
    void reserve(qsizetype bytes) { m_out.reserve(bytes); }

    // GBK bytes; a character outside GBK as AutoCAD's \\U+XXXX, a line break as a blank
    // (a group value is one line). \\U+ takes four hex digits: a character beyond the basic
    // plane (or half of a surrogate pair, or U+FFFE/U+FFFF, which are no characters) cannot
    // be written, and is refused rather than cut in two.
    static QByteArray encode(const QString &text)
    {
        QString clean = text;
        for (QChar &c : clean)
            if (c.unicode() < 0x20)
                c = u' ';
        bool ok = true;
        QByteArray whole = toGbk(clean, &ok);
        if (ok)
            return whole;
        QByteArray out;
        for (qsizetype k = 0; k < clean.size(); ++k) {
            const QChar c = clean[k];
            if (c.isSurrogate() || c.unicode() >= 0xFFFE) {
                const char32_t code = c.isHighSurrogate() && k + 1 < clean.size() && clean[k + 1].isLowSurrogate()
                    ? QChar::surrogateToUcs4(c, clean[k + 1])
                    : c.unicode();
                throw Error(
                    u"文字“%1”中的字符U+%2不能写入DXF文件（AutoCAD R12只能表示基本多文种平面的字符），请修改"_s.arg(
                        text, QString::number(code, 16).toUpper().rightJustified(4, u'0')));
            }
            const QByteArray bytes = toGbk(QString(c), &ok);
            if (ok)
                out += bytes;
            else
                out += "\\U+" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        }
        return out;
    }

private:
    QByteArray m_out;
};

} // namespace

QByteArray ProfileDxf(const ProfileDrawing &drawing)
{
    DxfWriter w;
    w.reserve(drawing.lines.size() * 400 + drawing.texts.size() * 250 + 4096);
    QByteArray layerBytes[ProfileLayerCount];
    for (int l = 0; l < ProfileLayerCount; ++l)
        layerBytes[l] = DxfWriter::encode(ProfileLayerName(ProfileLayer(l)));
    const QByteArray styleBytes = DxfWriter::encode(QString::fromUtf16(ProfileDxfTextStyle));
    const QRectF b = drawing.bounds;

    w.bytes(0, "SECTION");
    w.bytes(2, "HEADER");
    w.bytes(9, "$ACADVER");
    w.bytes(1, "AC1009");
    w.bytes(9, "$DWGCODEPAGE");
    w.bytes(3, "ANSI_936");
    w.bytes(9, "$INSBASE");
    w.point(10, {0, 0});
    w.bytes(9, "$EXTMIN");
    w.point(10, b.topLeft());
    w.bytes(9, "$EXTMAX");
    w.point(10, b.bottomRight());
    w.bytes(9, "$LIMMIN");
    w.real(10, b.left());
    w.real(20, b.top());
    w.bytes(9, "$LIMMAX");
    w.real(10, b.right());
    w.real(20, b.bottom());
    w.bytes(9, "$TEXTSTYLE");
    w.text(7, QString::fromUtf16(ProfileDxfTextStyle));
    // Millimetres (INSUNITS does not exist before release 2000; MEASUREMENT 1 is metric).
    w.bytes(9, "$MEASUREMENT");
    w.integer(70, 1);
    w.bytes(0, "ENDSEC");

    w.bytes(0, "SECTION");
    w.bytes(2, "TABLES");
    w.bytes(0, "TABLE");
    w.bytes(2, "LTYPE");
    w.integer(70, 1);
    w.bytes(0, "LTYPE");
    w.bytes(2, "CONTINUOUS");
    w.integer(70, 0);
    w.bytes(3, "Solid line");
    w.integer(72, 65);
    w.integer(73, 0);
    w.real(40, 0);
    w.bytes(0, "ENDTAB");

    w.bytes(0, "TABLE");
    w.bytes(2, "LAYER");
    w.integer(70, ProfileLayerCount + 1);
    auto layer = [&](const QString &name, int colour) {
        w.bytes(0, "LAYER");
        w.text(2, name);
        w.integer(70, 0);
        w.integer(62, colour);
        w.bytes(6, "CONTINUOUS");
    };
    layer(u"0"_s, 7);
    for (int l = 0; l < ProfileLayerCount; ++l)
        layer(ProfileLayerName(ProfileLayer(l)), ProfileLayerColour(ProfileLayer(l)));
    w.bytes(0, "ENDTAB");

    w.bytes(0, "TABLE");
    w.bytes(2, "STYLE");
    w.integer(70, 1);
    w.bytes(0, "STYLE");
    w.text(2, QString::fromUtf16(ProfileDxfTextStyle));
    w.integer(70, 0);
    w.real(40, 0); // the height is each text's own
    w.real(41, 0.7);
    w.real(50, 0);
    w.integer(71, 0);
    w.real(42, 2.5);
    w.bytes(3, ProfileDxfShxFont);
    w.bytes(4, ProfileDxfBigFont);
    w.bytes(0, "ENDTAB");
    w.bytes(0, "ENDSEC");

    w.bytes(0, "SECTION");
    w.bytes(2, "ENTITIES");
    for (const ProfilePolyline &p : drawing.lines) {
        const QByteArray &name = layerBytes[int(p.layer)];
        w.bytes(0, "POLYLINE");
        w.bytes(8, name);
        w.integer(66, 1);
        w.point(10, {0, 0});
        w.integer(70, p.closed ? 1 : 0);
        for (const QPointF &v : p.points) {
            w.bytes(0, "VERTEX");
            w.bytes(8, name);
            w.point(10, v);
        }
        w.bytes(0, "SEQEND");
        w.bytes(8, name);
    }
    for (const ProfileText &t : drawing.texts) {
        w.bytes(0, "TEXT");
        w.bytes(8, layerBytes[int(t.layer)]);
        // A justified text is placed by its second point (11/21); the first is required
        // all the same and CAD recomputes it.
        w.point(10, t.at);
        w.real(40, t.height);
        w.text(1, t.text);
        if (t.angle != 0)
            w.real(50, t.angle);
        w.real(41, 0.7);
        w.bytes(7, styleBytes);
        w.integer(72, t.align == ProfileTextAlign::Left ? 0 : t.align == ProfileTextAlign::Center ? 1 : 2);
        w.point(11, t.at);
        w.integer(73, 2); // middle of the height
    }
    w.bytes(0, "ENDSEC");
    w.bytes(0, "EOF");
    return w.take();
}

} // namespace pluvenor

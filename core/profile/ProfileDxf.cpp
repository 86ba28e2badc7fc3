#include "profile/ProfileDxf.h"

#include "common/TextCodec.h"

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

class DxfWriter {
public:
    void pair(int code, const QByteArray &value)
    {
        m_out += QByteArray::number(code).rightJustified(3, ' ');
        m_out += "\r\n";
        m_out += value;
        m_out += "\r\n";
    }
    void pair(int code, const char *value) { pair(code, QByteArray(value)); }
    void pair(int code, const QString &text) { pair(code, encode(text)); }
    void integer(int code, int value) { pair(code, QByteArray::number(value)); }
    // Coordinates to a tenth of a micrometre of paper, no exponent, no trailing zeros.
    void real(int code, double value)
    {
        QByteArray s = QByteArray::number(value, 'f', 4);
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith('.'))
            s.chop(1);
        if (s == "-0")
            s = "0";
        pair(code, s);
    }
    void point(int code, QPointF p)
    {
        real(code, p.x());
        real(code + 10, p.y());
        real(code + 20, 0);
    }
    QByteArray take() { return std::move(m_out); }

private:
    // GBK bytes; a character outside GBK as AutoCAD's \U+XXXX, a line break as a blank
    // (a group value is one line).
    static QByteArray encode(const QString &text)
    {
        QByteArray out;
        for (QChar c : text) {
            if (c.unicode() < 0x20) {
                out += ' ';
                continue;
            }
            bool ok = true;
            const QByteArray bytes = toGbk(QString(c), &ok);
            if (ok)
                out += bytes;
            else // a character beyond the basic plane as its two UTF-16 halves
                out += "\\U+" + QByteArray::number(c.unicode(), 16).toUpper().rightJustified(4, '0');
        }
        return out;
    }
    QByteArray m_out;
};

} // namespace

QByteArray ProfileDxf(const ProfileDrawing &drawing)
{
    DxfWriter w;
    const QRectF b = drawing.bounds;

    w.pair(0, "SECTION");
    w.pair(2, "HEADER");
    w.pair(9, "$ACADVER");
    w.pair(1, "AC1009");
    w.pair(9, "$DWGCODEPAGE");
    w.pair(3, "ANSI_936");
    w.pair(9, "$INSBASE");
    w.point(10, {0, 0});
    w.pair(9, "$EXTMIN");
    w.point(10, b.topLeft());
    w.pair(9, "$EXTMAX");
    w.point(10, b.bottomRight());
    w.pair(9, "$LIMMIN");
    w.real(10, b.left());
    w.real(20, b.top());
    w.pair(9, "$LIMMAX");
    w.real(10, b.right());
    w.real(20, b.bottom());
    w.pair(9, "$TEXTSTYLE");
    w.pair(7, QString::fromUtf16(ProfileDxfTextStyle));
    // Millimetres (INSUNITS does not exist before release 2000; MEASUREMENT 1 is metric).
    w.pair(9, "$MEASUREMENT");
    w.integer(70, 1);
    w.pair(0, "ENDSEC");

    w.pair(0, "SECTION");
    w.pair(2, "TABLES");
    w.pair(0, "TABLE");
    w.pair(2, "LTYPE");
    w.integer(70, 1);
    w.pair(0, "LTYPE");
    w.pair(2, "CONTINUOUS");
    w.integer(70, 0);
    w.pair(3, "Solid line");
    w.integer(72, 65);
    w.integer(73, 0);
    w.real(40, 0);
    w.pair(0, "ENDTAB");

    w.pair(0, "TABLE");
    w.pair(2, "LAYER");
    w.integer(70, ProfileLayerCount + 1);
    auto layer = [&](const QString &name, int colour) {
        w.pair(0, "LAYER");
        w.pair(2, name);
        w.integer(70, 0);
        w.integer(62, colour);
        w.pair(6, "CONTINUOUS");
    };
    layer(u"0"_s, 7);
    for (int l = 0; l < ProfileLayerCount; ++l)
        layer(ProfileLayerName(ProfileLayer(l)), ProfileLayerColour(ProfileLayer(l)));
    w.pair(0, "ENDTAB");

    w.pair(0, "TABLE");
    w.pair(2, "STYLE");
    w.integer(70, 1);
    w.pair(0, "STYLE");
    w.pair(2, QString::fromUtf16(ProfileDxfTextStyle));
    w.integer(70, 0);
    w.real(40, 0); // the height is each text's own
    w.real(41, 0.7);
    w.real(50, 0);
    w.integer(71, 0);
    w.real(42, 2.5);
    w.pair(3, ProfileDxfShxFont);
    w.pair(4, ProfileDxfBigFont);
    w.pair(0, "ENDTAB");
    w.pair(0, "ENDSEC");

    w.pair(0, "SECTION");
    w.pair(2, "ENTITIES");
    for (const ProfilePolyline &p : drawing.lines) {
        const QString name = ProfileLayerName(p.layer);
        w.pair(0, "POLYLINE");
        w.pair(8, name);
        w.integer(66, 1);
        w.point(10, {0, 0});
        w.integer(70, p.closed ? 1 : 0);
        for (const QPointF &v : p.points) {
            w.pair(0, "VERTEX");
            w.pair(8, name);
            w.point(10, v);
        }
        w.pair(0, "SEQEND");
        w.pair(8, name);
    }
    for (const ProfileText &t : drawing.texts) {
        w.pair(0, "TEXT");
        w.pair(8, ProfileLayerName(t.layer));
        // A justified text is placed by its second point (11/21); the first is required
        // all the same and CAD recomputes it.
        w.point(10, t.at);
        w.real(40, t.height);
        w.pair(1, t.text);
        if (t.angle != 0)
            w.real(50, t.angle);
        w.real(41, 0.7);
        w.pair(7, QString::fromUtf16(ProfileDxfTextStyle));
        w.integer(72, t.align == ProfileTextAlign::Left ? 0 : t.align == ProfileTextAlign::Center ? 1 : 2);
        w.point(11, t.at);
        w.integer(73, 2); // middle of the height
    }
    w.pair(0, "ENDSEC");
    w.pair(0, "EOF");
    return w.take();
}

} // namespace pluvenor

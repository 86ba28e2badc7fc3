/*
 * Draws nine fixed help pictures, selected by tag 1 to 9, each a list of text, table and drawing
 * blocks in a set image size. FitText lays out the blocks without painting at text sizes from 15
 * pixels down to HelpPictureMinPixelSize. It first rejects layouts in which a table cell wraps,
 * then allows them, and takes the first size that neither overflows nor exceeds the height.
 * DrawHelpPicture repeats the same layout with a painter at that size, giving the spare height to
 * the drawing or, when there is none, centring the text. An unknown tag yields an empty size, a
 * text size of 0 and a null image.
 */
#include "HelpPictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {
namespace {

// Text starts this large and shrinks one pixel at a time until the picture holds it.
constexpr int MaxPixelSize = 15;
// This is the left and right margin in pixels; the blocks get the picture width less twice this.
constexpr int SideMargin = 10;

constexpr QRgb BackgroundRgb = 0xffffffff;
constexpr QRgb TextRgb = 0xff202020;
constexpr QRgb HeadingRgb = 0xff1a3c78;
constexpr QRgb NoteRgb = 0xff505050;
constexpr QRgb GridRgb = 0xff707070;
constexpr QRgb HeaderFillRgb = 0xffeaf0f8;
constexpr QRgb OutlineRgb = 0xff202020;
constexpr QRgb DimensionRgb = 0xffb03020;
constexpr QRgb SoilRgb = 0xff8a7a60;
constexpr QRgb WaterRgb = 0xffdcecfa;

// Heading and Caption are bold and get a larger gap above them. Formula and Caption are centred,
// and Note is one pixel smaller and grey.
enum class Role { Heading, Caption, Body, Note, Formula, Table, Drawing };

// row and col name the top-left cell of the span. Positions that no cell covers get neither text
// nor grid lines.
struct TableCell {
    int row = 0;
    int col = 0;
    QString text;
    int rowSpan = 1;
    int colSpan = 1;
    bool header = false;
    bool alignLeft = false;
};

// Every cell's row, column and spans must lie within rowCount and columnCount, because the edge
// lists are indexed with them directly.
struct Table {
    int columnCount = 0;
    int rowCount = 0;
    QList<TableCell> cells;
};

// Paints a drawing into its rectangle; the int is the text size in pixels for its labels.
using DrawingFunction = std::function<void(QPainter &, const QRectF &, int)>;

struct Block {
    Role role = Role::Body;
    QString text;
    double indentEm = 0;     // left indent of the whole block, in units of the text size
    bool singleLine = false; // never wrapped: the text shrinks until the line fits
    Table table;
    DrawingFunction drawing;
    double minHeight = 0; // a drawing takes all height left over, but at least this much
};

// size is the output image size in pixels; an empty size marks an unknown tag.
struct Picture {
    QSize size;
    QList<Block> blocks;
};

Block Heading(const QString &text)
{
    return {Role::Heading, text};
}
Block Caption(const QString &text)
{
    return {Role::Caption, text};
}
Block Body(const QString &text, double indentEm = 0)
{
    return {Role::Body, text, indentEm};
}
Block Line(const QString &text)
{
    // A Line block is a body text that shrinks the whole picture's text size rather than wrap.
    return {Role::Body, text, 0, true};
}
Block Note(const QString &text)
{
    return {Role::Note, text};
}
Block Formula(const QString &text)
{
    return {Role::Formula, text};
}

Block TableBlock(Table table)
{
    Block b;
    b.role = Role::Table;
    b.table = std::move(table);
    return b;
}

Block DrawingBlock(DrawingFunction drawing, double minHeight)
{
    Block b;
    b.role = Role::Drawing;
    b.drawing = std::move(drawing);
    b.minHeight = minHeight;
    return b;
}

// Microsoft YaHei is the face of the pictures on Windows; elsewhere WenQuanYi Micro Hei
// has the same role and covers every character used here.
QFont PictureFont(int px, bool bold = false, bool italic = false)
{
    // The families are tried in order. The style hint asks for a sans-serif face when none of them
    // is installed.
    QFont font;
    font.setFamilies({u"Microsoft YaHei"_s, u"微软雅黑"_s, u"WenQuanYi Micro Hei"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(px);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

QFont FontFor(Role role, int px)
{
    switch (role) {
    case Role::Heading:
    case Role::Caption:
        return PictureFont(px, true);
    case Role::Note:
        // Notes go one pixel below the text size but never below the minimum, so at the minimum
        // size notes match the body.
        return PictureFont(std::max(px - 1, HelpPictureMinPixelSize));
    default:
        return PictureFont(px);
    }
}

QColor ColorFor(Role role)
{
    switch (role) {
    case Role::Heading:
        return QColor(HeadingRgb);
    case Role::Note:
        return QColor(NoteRgb);
    default:
        return QColor(TextRgb);
    }
}

// Lays out the blocks of a picture at one text size; measures only (painter null) or
// measures and paints. The same code does both so that what was measured is what is drawn.
class PictureLayout {
public:
    // A null painter makes the layout measure only, and the same calls then report sizes without
    // drawing.
    PictureLayout(const QPaintDevice *device, int px, QPainter *painter)
        : m_device(device), m_px(px), m_painter(painter)
    { }

    bool overflow() const { return m_overflow; }
    // Some table cell had to wrap its text: the table is narrower than its content.
    bool wrappedCell() const { return m_wrappedCell; }

    // Height of all blocks stacked from `top`, the drawing (if any) being `drawingHeight` high.
    double run(const QList<Block> &blocks, double left, double top, double width, double drawingHeight)
    {
        double y = top;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const Block &block = blocks[i];
            // Gaps go only between blocks: 0.7 of the text size above headings and captions, 0.35
            // above the rest. At 14 pixels these round to 10 and 5.
            if (i > 0)
                y += block.role == Role::Heading || block.role == Role::Caption ? std::round(m_px * 0.7)
                                                                                : std::round(m_px * 0.35);
            // At 14 pixels, an indent of 1 moves the block 14 pixels right and makes it 14 pixels
            // narrower.
            const double indent = std::round(block.indentEm * m_px);
            y += this->block(block, left + indent, y, width - indent, drawingHeight);
        }
        return y - top;
    }

private:
    double block(const Block &block, double x, double y, double width, double drawingHeight)
    {
        switch (block.role) {
        case Role::Table:
            return table(block.table, x, y, width);
        case Role::Drawing:
            // save and restore keep the drawing's pens, brushes and render hints from leaking into
            // later blocks.
            if (m_painter) {
                m_painter->save();
                block.drawing(*m_painter, QRectF(x, y, width, drawingHeight), m_px);
                m_painter->restore();
            }
            // A drawing returns drawingHeight whether painted or not. Measuring therefore reserves
            // its minimum height, and painting uses the minimum plus the spare.
            return drawingHeight;
        case Role::Formula:
        case Role::Caption:
            return text(block.text, FontFor(block.role, m_px), QRectF(x, y, width, 0), Qt::AlignHCenter | Qt::AlignTop,
                        ColorFor(block.role), block.singleLine);
        default:
            return text(block.text, FontFor(block.role, m_px), QRectF(x, y, width, 0), Qt::AlignLeft | Qt::AlignTop,
                        ColorFor(block.role), block.singleLine);
        }
    }

    // Text in the width of `rect`, top-aligned and wrapped unless `singleLine`; returns its
    // height. Text wider than the rectangle (a single line too long, or one unbreakable run)
    // marks the layout as overflowing.
    double text(const QString &text, const QFont &font, const QRectF &rect, int align, const QColor &color,
                bool singleLine)
    {
        const int flags = singleLine ? align : align | Qt::TextWordWrap;
        const QFontMetricsF metrics(font, m_device);
        // The 1e5-high rectangle leaves the height unbounded, so the bound is the full wrapped
        // height. Its width exceeds the rectangle only when a line cannot be broken.
        const QRectF bound = metrics.boundingRect(QRectF(rect.x(), rect.y(), rect.width(), 1e5), flags, text);
        // Half a pixel of tolerance keeps rounding in the font metrics from counting as overflow.
        if (bound.width() > rect.width() + 0.5)
            m_overflow = true;
        // Heights are rounded up so each following block starts on a whole pixel row.
        const double height = std::ceil(bound.height());
        if (m_painter) {
            m_painter->setFont(font);
            m_painter->setPen(color);
            m_painter->drawText(QRectF(rect.x(), rect.y(), rect.width(), height), flags, text);
        }
        return height;
    }

    // Measures a cell's wrapped text at the given inner width; as in text(), an unbreakable run
    // wider than the cell marks overflow.
    double cellTextHeight(const QString &text, const QFont &font, double width)
    {
        const QFontMetricsF metrics(font, m_device);
        const QRectF bound = metrics.boundingRect(QRectF(0, 0, width, 1e5), Qt::AlignLeft | Qt::TextWordWrap, text);
        if (bound.width() > width + 0.5)
            m_overflow = true;
        return std::ceil(bound.height());
    }

    // A real grid: every cell has its own lines, header cells a light fill; cells may span
    // rows and columns. Row heights grow to hold the wrapped text of their cells.
    double table(const Table &table, double x, double y, double width)
    {
        const QFont bodyFont = FontFor(Role::Table, m_px);
        const QFont headFont = PictureFont(m_px, true);
        // The padding scales with the text: at 14 pixels it is 6 pixels left and right and 4 above
        // and below.
        const double padX = std::round(m_px * 0.4);
        const double padY = std::round(m_px * 0.3);
        const double lineHeight = std::ceil(QFontMetricsF(bodyFont, m_device).height());
        auto fontOf = [&](const TableCell &c) { return c.header ? headFont : bodyFont; };

        // Columns as wide as their widest text, the spare width shared in proportion; a
        // table wider than the picture is squeezed the same way and its cells wrap.
        QList<double> natural(table.columnCount, 0);
        // The natural width is the unwrapped text width plus padding on both sides, and one pixel
        // for a grid line.
        auto textWidth = [&](const TableCell &c) {
            return QFontMetricsF(fontOf(c), m_device)
                       .boundingRect(QRectF(0, 0, 1e5, 1e5), Qt::AlignLeft, c.text)
                       .width()
                + 2 * padX + 1;
        };
        // Single-column cells go first, so the spanning cells below can see how much width their
        // columns already have.
        for (const TableCell &c : table.cells) {
            if (c.colSpan == 1)
                natural[c.col] = std::max(natural[c.col], textWidth(c));
        }
        // A spanning cell wider than its columns spreads the shortfall evenly. For example, a need
        // of 120 over columns of 40 and 50 adds 15 to each, giving 55 and 65.
        for (const TableCell &c : table.cells) {
            if (c.colSpan > 1) {
                double have = 0;
                for (int i = c.col; i < c.col + c.colSpan; ++i)
                    have += natural[i];
                const double need = textWidth(c);
                for (int i = c.col; need > have && i < c.col + c.colSpan; ++i)
                    natural[i] += (need - have) / c.colSpan;
            }
        }
        double total = 0;
        for (double w : natural)
            total += w;
        // The content is wider than the space. The scaling below narrows the columns, and
        // FitText's first pass rejects this text size.
        if (total > width - 1)
            m_wrappedCell = true;
        // Edges are scaled so the columns fill width - 1 exactly, leaving the last pixel for the
        // right grid line. Natural widths 60 and 140 in a width of 301 give edges at x, x+90 and
        // x+300.
        QList<double> colEdge{std::round(x)};
        double acc = 0;
        for (double w : natural) {
            acc += w;
            colEdge.append(std::round(x + (width - 1) * acc / total));
        }

        // The inner width runs across every column the cell spans, less the padding on both sides.
        auto innerWidth = [&](const TableCell &c) { return colEdge[c.col + c.colSpan] - colEdge[c.col] - 2 * padX; };

        // Every row is at least one line of body text plus vertical padding high.
        QList<double> rowHeight(table.rowCount, lineHeight + 2 * padY);
        for (const TableCell &c : table.cells) {
            if (c.rowSpan == 1) {
                const double need = cellTextHeight(c.text, fontOf(c), innerWidth(c)) + 2 * padY;
                rowHeight[c.row] = std::max(rowHeight[c.row], need);
            }
        }
        // A row-spanning cell taller than its rows adds the whole shortfall to its last row.
        for (const TableCell &c : table.cells) {
            if (c.rowSpan > 1) {
                const double need = cellTextHeight(c.text, fontOf(c), innerWidth(c)) + 2 * padY;
                double have = 0;
                for (int r = c.row; r < c.row + c.rowSpan; ++r)
                    have += rowHeight[r];
                if (need > have)
                    rowHeight[c.row + c.rowSpan - 1] += need - have;
            }
        }
        // Row edges accumulate rounded-up heights, so every row starts on a whole pixel.
        QList<double> rowEdge{std::round(y)};
        for (double h : rowHeight)
            rowEdge.append(rowEdge.last() + std::ceil(h));

        // All cells are filled and written before any grid line is drawn, so no header fill covers
        // a neighbour's line.
        if (m_painter) {
            for (const TableCell &c : table.cells) {
                const QRectF cell(QPointF(colEdge[c.col], rowEdge[c.row]),
                                  QPointF(colEdge[c.col + c.colSpan], rowEdge[c.row + c.rowSpan]));
                if (c.header)
                    m_painter->fillRect(cell, QColor(HeaderFillRgb));
                m_painter->setFont(fontOf(c));
                m_painter->setPen(QColor(TextRgb));
                const int align = (c.alignLeft ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
                m_painter->drawText(cell.adjusted(padX, padY, -padX, -padY), align | Qt::TextWordWrap, c.text);
            }
            m_painter->save();
            // Antialiasing is off so the 1-pixel lines on whole-pixel edges stay one pixel wide
            // instead of blurring over two.
            m_painter->setRenderHint(QPainter::Antialiasing, false);
            m_painter->setPen(QPen(QColor(GridRgb), 1));
            m_painter->setBrush(Qt::NoBrush);
            for (const TableCell &c : table.cells) {
                m_painter->drawRect(QRectF(QPointF(colEdge[c.col], rowEdge[c.row]),
                                           QPointF(colEdge[c.col + c.colSpan], rowEdge[c.row + c.rowSpan])));
            }
            m_painter->restore();
        }
        // The extra 1 counts the pixel row of the bottom grid line.
        return rowEdge.last() - rowEdge.first() + 1;
    }

    const QPaintDevice *m_device;
    int m_px;
    QPainter *m_painter;
    bool m_overflow = false;
    bool m_wrappedCell = false;
};

// ---- the ditch cross-section of picture 9 -------------------------------------------------

void DrawArrowHead(QPainter &p, QPointF tip, QPointF from, double size)
{
    // Draws a filled triangle with its point at tip, size long toward from and 0.7 times size wide
    // at its base; nothing is drawn when the two points coincide.
    const QLineF back(tip, from);
    const double len = back.length();
    if (len <= 0)
        return;
    const QPointF dir = (from - tip) / len;
    const QPointF normal(-dir.y(), dir.x());
    const QPointF base = tip + dir * size;
    p.drawPolygon(QPolygonF{tip, base + normal * size * 0.35, base - normal * size * 0.35});
}

// A dimension line between a and b, with arrowheads at both ends.
void DrawDimension(QPainter &p, QPointF a, QPointF b, double arrow)
{
    p.drawLine(a, b);
    DrawArrowHead(p, a, b, arrow);
    DrawArrowHead(p, b, a, arrow);
}

// The ditch is fitted to its rectangle. The depth is the smaller of what the height and the width
// allow after room for the labels, and below 20 pixels nothing is drawn.
void DrawTrapezoidDitch(QPainter &p, const QRectF &area, int px)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    const QFont label = PictureFont(px + 1, false, true);
    const QFontMetricsF fm(label, p.device());
    const double lh = fm.height();
    const double gap = std::round(px * 0.6);

    // The section is drawn with a side run B of 1.25 H and a bottom width of 1.5 H.
    constexpr double RunPerDepth = 1.25;
    constexpr double BottomPerDepth = 1.5;
    constexpr double GroundPerDepth = 0.45;
    const double reserveTop = lh + gap;        // B dimension above the ground
    const double reserveBottom = gap + lh + 2; // b dimension below the bottom
    const double reserveRight = gap + fm.horizontalAdvance(u"H"_s) + gap;
    const double depthByHeight = area.height() - reserveTop - reserveBottom;
    // The whole section is 4.9 depths wide: ground strip, side run, bottom, side run and ground
    // strip.
    const double widthFactor = 2 * GroundPerDepth + 2 * RunPerDepth + BottomPerDepth;
    const double depthByWidth = (area.width() - reserveRight) / widthFactor;
    // The depth is floored so the corner points land on whole pixels when x0 and yTop are rounded.
    const double depth = std::floor(std::min(depthByHeight, depthByWidth));
    if (depth < 20)
        return;
    const double run = depth * RunPerDepth;
    const double bottom = depth * BottomPerDepth;
    const double ground = depth * GroundPerDepth;
    const double drawnWidth = depth * widthFactor + reserveRight;
    // The figure is centred horizontally, and vertically within the height left between the label
    // reserves.
    const double x0 = std::round(area.left() + (area.width() - drawnWidth) / 2);
    const double yTop = std::round(area.top() + reserveTop + (depthByHeight - depth) / 2);
    const double yBottom = yTop + depth;

    const QPointF groundLeft(x0, yTop);
    const QPointF topLeft(x0 + ground, yTop);
    const QPointF bottomLeft(topLeft.x() + run, yBottom);
    const QPointF bottomRight(bottomLeft.x() + bottom, yBottom);
    const QPointF topRight(bottomRight.x() + run, yTop);
    const QPointF groundRight(topRight.x() + ground, yTop);

    // Water in the ditch, to read it as a channel; its depth is not the H of the side slope.
    const double waterLevel = yBottom - depth * 0.55;
    const double waterRun = run * 0.55;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(WaterRgb));
    p.drawPolygon(QPolygonF{QPointF(bottomLeft.x() - waterRun, waterLevel), bottomLeft, bottomRight,
                            QPointF(bottomRight.x() + waterRun, waterLevel)});

    // Soil: a hatched band along the outside of the section.
    QPainterPath outline;
    outline.moveTo(groundLeft);
    outline.lineTo(topLeft);
    outline.lineTo(bottomLeft);
    outline.lineTo(bottomRight);
    outline.lineTo(topRight);
    outline.lineTo(groundRight);
    QPainterPath soil;
    soil.addPolygon(QPolygonF{groundLeft, topLeft, bottomLeft, bottomRight, topRight, groundRight,
                              QPointF(groundRight.x(), yBottom + depth), QPointF(groundLeft.x(), yBottom + depth)});
    soil.closeSubpath();
    QPainterPathStroker stroker;
    // The stroke is centred on the outline at twice the band width. Intersecting it with the soil
    // polygon keeps only the outer half, a hatched band at least 8 pixels thick.
    stroker.setWidth(std::max(8.0, px * 0.9) * 2);
    const QPainterPath band = stroker.createStroke(outline).intersected(soil);
    p.setBrush(QBrush(QColor(SoilRgb), Qt::BDiagPattern));
    p.drawPath(band);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(OutlineRgb), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(outline);

    // The gradient triangle 1 : m on the left side, inside the ditch.
    const double t = 0.12;
    const QPointF slopeA = topLeft + (bottomLeft - topLeft) * t;
    const QPointF slopeB = topLeft + (bottomLeft - topLeft) * (t + 0.34);
    const QPointF corner(slopeB.x(), slopeA.y());
    p.setPen(QPen(QColor(OutlineRgb), 1));
    p.drawLine(slopeA, corner);
    p.drawLine(corner, slopeB);
    p.setFont(label);
    p.setPen(QColor(TextRgb));
    p.drawText(QRectF(slopeA.x(), slopeA.y() - lh, corner.x() - slopeA.x(), lh), Qt::AlignCenter, u"m"_s);
    p.drawText(QRectF(corner.x() + 3, corner.y(), lh * 2, slopeB.y() - corner.y()), Qt::AlignLeft | Qt::AlignVCenter,
               u"1"_s);

    // Dimensions: B (horizontal run of the right side), H (depth), b (bottom width).
    const QColor dimension(DimensionRgb);
    const double arrow = std::max(6.0, px * 0.55);
    p.setPen(QPen(dimension, 1, Qt::DashLine));
    // The B dimension sits just above the ground line, and dashed extension lines rise to it from
    // the right side's two ends.
    const double yDimB = yTop - gap * 0.8;
    p.drawLine(QPointF(bottomRight.x(), bottomRight.y()), QPointF(bottomRight.x(), yDimB - 3));
    p.drawLine(topRight, QPointF(topRight.x(), yDimB - 3));
    const double xDimH = groundRight.x() + gap * 0.3;
    p.drawLine(bottomRight, QPointF(xDimH + 3, yBottom));
    const double yDimb = yBottom + gap * 0.8;
    p.setPen(QPen(dimension, 1));
    p.setBrush(dimension);
    DrawDimension(p, QPointF(bottomRight.x(), yDimB), QPointF(topRight.x(), yDimB), arrow);
    DrawDimension(p, QPointF(xDimH, yTop), QPointF(xDimH, yBottom), arrow);
    p.drawLine(QPointF(xDimH - 3, yTop), QPointF(xDimH + 3, yTop));
    p.drawLine(bottomLeft, QPointF(bottomLeft.x(), yDimb + 3));
    p.drawLine(bottomRight, QPointF(bottomRight.x(), yDimb + 3));
    DrawDimension(p, QPointF(bottomLeft.x(), yDimb), QPointF(bottomRight.x(), yDimb), arrow);

    p.setFont(label);
    p.setPen(dimension);
    p.drawText(QRectF(bottomRight.x(), yDimB - lh, run, lh), Qt::AlignHCenter | Qt::AlignBottom, u"B"_s);
    p.drawText(QRectF(xDimH + gap * 0.4, yTop, reserveRight, depth), Qt::AlignLeft | Qt::AlignVCenter, u"H"_s);
    p.drawText(QRectF(bottomLeft.x(), yDimb, bottom, lh), Qt::AlignHCenter | Qt::AlignTop, u"b"_s);
}

// ---- the nine pictures ---------------------------------------------------------------------

Table TwoColumnTable(const QString &group, const QString &groupHead, const QString &valueHead,
                     const QList<QPair<QString, QString>> &rows)
{
    Table t;
    t.columnCount = 3;
    t.rowCount = int(rows.size()) + 1;
    // The header row has the group heading spanning the two left columns. The group name then
    // spans every data row in column 0.
    t.cells.append({0, 0, groupHead, 1, 2, true});
    t.cells.append({0, 2, valueHead, 1, 1, true});
    t.cells.append({1, 0, group, int(rows.size()), 1});
    for (int i = 0; i < rows.size(); ++i) {
        // The row names are left-aligned and the values centred, the default.
        t.cells.append({i + 1, 1, rows[i].first, 1, 1, false, true});
        t.cells.append({i + 1, 2, rows[i].second});
    }
    return t;
}

Picture ReturnPeriodPicture()
{
    return {QSize(426, 309),
            {Heading(u"GB 50015-2019 表5.2.4  屋面雨水排水设计重现期"_s),
             TableBlock(TwoColumnTable(u"屋面"_s, u"汇水区域名称"_s, u"设计重现期(年)"_s,
                                       {{u"一般性建筑物屋面"_s, u"5"_s}, {u"重要公共建筑屋面"_s, u"≥10"_s}})),
             Note(u"注：工业厂房屋面雨水排水设计重现期应根据生产工艺、重要程度等因素确定。"_s),
             Heading(u"GB 50015-2019 表5.3.12  小区雨水排水设计重现期"_s),
             TableBlock(TwoColumnTable(u"室外场地"_s, u"汇水区域名称"_s, u"设计重现期(年)"_s,
                                       {{u"小区"_s, u"3～5"_s},
                                        {u"车站、码头、机场的基地"_s, u"5～10"_s},
                                        {u"下沉式广场、地下车库坡道出入口"_s, u"10～50"_s}})),
             Note(u"注：下沉式广场设计重现期应根据广场的构造、重要程度、短期积水即能引起较严重后果等因素确定。"_s)}};
}

Picture StormTimePicture()
{
    return {QSize(385, 231),
            {Heading(u"GB 50015-2019 第5.2.3条"_s), Body(u"建筑屋面雨水排水系统的设计降雨历时应按5min计算。"_s),
             Heading(u"GB 50015-2019 第5.3.11条"_s), Body(u"小区雨水管道的设计降雨历时应按下式计算："_s),
             Formula(u"t = t1 + t2"_s),
             Body(u"t1 —— 地面集水时间(min)，视距离长短、地形坡度和地面铺盖情况而定，可选用5min～10min；"_s, 1),
             Body(u"t2 —— 排水管内雨水流行时间(min)。"_s, 1)}};
}

Picture FlowFactorPicture()
{
    return {
        QSize(409, 55),
        {Body(u"坡度大于2.5%的斜屋面或采用内檐沟集水时，设计雨水流量应乘以系数1.5，即 k = 1.5；其他情况 k = 1。"_s)}};
}

Picture CatchmentAreaPicture()
{
    return {QSize(370, 141),
            {Heading(u"GB 50015-2019 第5.2.7条、第5.3.14条"_s),
             Body(u"雨水汇水面积应按地面、屋面的水平投影面积计算。"_s),
             Body(u"高出屋面的毗邻侧墙，应附加其最大受雨面正投影的一半作为有效汇水面积；"
                  u"窗井、贴近建筑外墙的地下汽车库出入口坡道，应附加其高出部分侧墙面积的二分之一。"_s)}};
}

Picture RunoffPicture()
{
    Table t;
    t.columnCount = 4;
    t.rowCount = 4;
    const QList<QPair<QString, QString>> surfaces
        = {{u"混凝土和沥青路面"_s, u"0.90"_s}, {u"块石路面"_s, u"0.60"_s},   {u"级配碎石路面"_s, u"0.45"_s},
           {u"干砖及碎石路面"_s, u"0.40"_s},   {u"非铺砌地面"_s, u"0.30"_s}, {u"绿地"_s, u"0.15"_s}};
    for (int side = 0; side < 2; ++side) {
        t.cells.append({0, side * 2, u"地面种类"_s, 1, 1, true});
        t.cells.append({0, side * 2 + 1, u"ψ"_s, 1, 1, true});
    }
    // Six surfaces fill two side-by-side pairs of columns, three rows each; for example, i = 4
    // lands in row 2, columns 2 and 3.
    for (int i = 0; i < surfaces.size(); ++i) {
        const int row = i % 3 + 1;
        const int col = i / 3 * 2;
        t.cells.append({row, col, surfaces[i].first, 1, 1, false, true});
        t.cells.append({row, col + 1, surfaces[i].second});
    }
    return {QSize(395, 272),
            {Heading(u"GB 50015-2019 第5.2.6条"_s), Body(u"屋面雨水径流系数可取1.00（ψ = 1.0）。"_s),
             Heading(u"GB 50015-2019 表5.3.13  各种地面的径流系数"_s), TableBlock(t),
             Body(u"汇水面积由多种地面组成时，综合径流系数按各种地面的面积加权平均计算："_s),
             Formula(u"ψ = Σ(ψi·Fi) / ΣFi"_s)}};
}

Picture PipeCountPicture()
{
    return {QSize(362, 39), {Body(u"该汇水面积的雨水排至 n 根干管；只有一根管道时 n = 1。"_s)}};
}

Picture SlopePicture()
{
    Table building;
    building.columnCount = 4;
    building.rowCount = 3;
    // The first two columns span a two-row header, and the slope heading spans the two material
    // columns below it.
    building.cells = {{0, 0, u"管别"_s, 2, 1, true},
                      {0, 1, u"最小管径(mm)"_s, 2, 1, true},
                      {0, 2, u"横管最小设计坡度"_s, 1, 2, true},
                      {1, 2, u"铸铁管、钢管"_s, 1, 1, true},
                      {1, 3, u"塑料管"_s, 1, 1, true},
                      {2, 0, u"重力流排水悬吊管、\n排出管"_s, 1, 1, false, true},
                      {2, 1, u"DN100 (de110)"_s},
                      {2, 2, u"0.01"_s},
                      {2, 3, u"0.0050"_s}};
    Table district;
    district.columnCount = 3;
    district.rowCount = 4;
    district.cells = {{0, 0, u"管别"_s, 1, 1, true},
                      {0, 1, u"最小管径(mm)"_s, 1, 1, true},
                      {0, 2, u"最小设计坡度"_s, 1, 1, true},
                      {1, 0, u"小区建筑物周围\n雨水接户管"_s, 1, 1, false, true},
                      {1, 1, u"200"_s},
                      {1, 2, u"0.0030"_s},
                      {2, 0, u"小区道路下干管、支管"_s, 1, 1, false, true},
                      {2, 1, u"315 (300)"_s},
                      {2, 2, u"0.0015"_s},
                      {3, 0, u"建筑物周围明沟\n雨水口的连接管"_s, 1, 1, false, true},
                      {3, 1, u"160 (150)"_s},
                      {3, 2, u"0.0100"_s}};
    return {QSize(446, 517),
            {Heading(u"GB 50015-2019《建筑给水排水设计标准》"_s),
             Caption(u"表5.2.38  建筑雨水管道的最小管径和横管的最小设计坡度"_s), TableBlock(building),
             Note(u"注：表中铸铁管管径为公称直径，括号内数据为塑料管外径。"_s),
             Caption(u"表5.3.17  小区雨水管道的最小管径和最小设计坡度"_s), TableBlock(district),
             Heading(u"本程序的坡度单位"_s),
             Body(u"排出管、悬吊管坡度按千分数(‰)输入：表中坡度0.01即10‰，0.0050即5‰，0.0030即3‰，0.0015即1.5‰。"_s),
             Body(u"坡度应不小于上表的最小设计坡度。"_s)}};
}

Picture MaterialPicture()
{
    return {
        QSize(409, 192),
        {Heading(u"GB 50015-2019 第5.2.39条（建筑雨水管材，要点）"_s),
         Body(
             u"重力流雨水系统采用外排水时，可选用建筑排水塑料管；采用内排水时，宜采用承压塑料管、金属管或涂塑钢管等。"_s),
         Body(u"满管压力流雨水系统宜采用承压塑料管、金属管、涂塑钢管或内壁较光滑的带内衬承压排水铸铁管等。"_s),
         Heading(u"GB 50015-2019 第5.3.9条（小区雨水管材，要点）"_s),
         Body(u"小区雨水管道可选用埋地塑料管、混凝土管或钢筋混凝土管、铸铁管等。"_s)}};
}

Picture SideSlopePicture()
{
    // The drawing gets at least 120 pixels and, when the picture is drawn, all of the spare height
    // as well.
    return {QSize(384, 275),
            {Heading(u"梯形明沟的边坡系数  m = B / H"_s), DrawingBlock(DrawTrapezoidDitch, 120),
             Line(u"H：沟深；b：沟底宽；B：一侧边坡的水平投影长度。"_s),
             Line(u"边坡写作 1:m 时，m = 1/k，k 为边坡的坡度（k = H/B）。"_s)}};
}

// Tags 1 to 9 select the pictures; any other tag gives a default Picture with an empty size.
Picture PictureOf(int tag)
{
    switch (tag) {
    case 1:
        return ReturnPeriodPicture();
    case 2:
        return StormTimePicture();
    case 3:
        return FlowFactorPicture();
    case 4:
        return CatchmentAreaPicture();
    case 5:
        return RunoffPicture();
    case 6:
        return PipeCountPicture();
    case 7:
        return SlopePicture();
    case 8:
        return MaterialPicture();
    case 9:
        return SideSlopePicture();
    default:
        return {};
    }
}

int VerticalMargin(const QSize &size)
{
    // Pictures under 80 pixels high get 6-pixel margins instead of 10.
    return size.height() < 80 ? 6 : 10;
}

bool HasDrawing(const Picture &picture)
{
    return std::any_of(picture.blocks.begin(), picture.blocks.end(),
                       [](const Block &b) { return b.role == Role::Drawing; });
}

// Gives the largest minimum height among the drawing blocks, or zero when the picture has no
// drawing.
double MinDrawingHeight(const Picture &picture)
{
    double h = 0;
    for (const Block &b : picture.blocks)
        if (b.role == Role::Drawing)
            h = std::max(h, b.minHeight);
    return h;
}

struct Fit {
    int px = 0;
    double spare = 0; // height left over at that text size
};

Fit FitText(const Picture &picture, const QPaintDevice *device)
{
    const double width = picture.size.width() - 2 * SideMargin;
    const double height = picture.size.height() - 2 * VerticalMargin(picture.size);
    // A smaller text is preferred to table cells broken over two lines.
    for (const bool cellsUnbroken : {true, false}) {
        for (int px = MaxPixelSize; px >= HelpPictureMinPixelSize; --px) {
            PictureLayout layout(device, px, nullptr);
            // The layout is measured from a top of 0 with the drawing at its minimum height; the
            // height left over becomes the spare.
            const double used = layout.run(picture.blocks, SideMargin, 0, width, MinDrawingHeight(picture));
            if (!layout.overflow() && used <= height && !(cellsUnbroken && layout.wrappedCell()))
                return {px, height - used};
        }
    }
    // A px of 0 means no size from the maximum down to the minimum fits.
    return {};
}

} // namespace

QSize HelpPictureSize(int tag)
{
    return PictureOf(tag).size;
}

int HelpPictureTextPixelSize(int tag)
{
    const Picture picture = PictureOf(tag);
    if (picture.size.isEmpty())
        return 0;
    // A 1 by 1 image serves as the measuring device, so the font metrics come from the same kind
    // of device that DrawHelpPicture paints.
    const QImage probe(1, 1, QImage::Format_RGB32);
    return FitText(picture, &probe).px;
}

QImage DrawHelpPicture(int tag)
{
    const Picture picture = PictureOf(tag);
    if (picture.size.isEmpty())
        return {};
    QImage image(picture.size, QImage::Format_RGB32);
    image.fill(QColor(BackgroundRgb));
    // Without a fit the text is drawn at the smallest size; it is clipped, never shrunk
    // below legibility.
    Fit fit = FitText(picture, &image);
    // With no fit the text is drawn at the minimum size, and the parts beyond the image are cut
    // off.
    if (fit.px == 0)
        fit.px = HelpPictureMinPixelSize;

    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const double width = picture.size.width() - 2 * SideMargin;
    const double margin = VerticalMargin(picture.size);
    const bool drawing = HasDrawing(picture);
    // Spare height goes to the drawing when there is one; otherwise the text is centred.
    const double top = margin + (drawing ? 0 : std::floor(fit.spare / 2));
    // The drawing takes the spare height in full, so it reaches the bottom margin and the blocks
    // below it move down.
    const double drawingHeight = MinDrawingHeight(picture) + (drawing ? fit.spare : 0);
    PictureLayout layout(&image, fit.px, &painter);
    layout.run(picture.blocks, SideMargin, top, width, drawingHeight);
    return image;
}

} // namespace pluvenor

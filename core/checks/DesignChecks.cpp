/*
 * Checks storm sewer pipes and open ditches against clauses of GB 50014-2021 and turns the results
 * into report text. CheckPipe, CheckDitch and the single checks each produce CheckFinding values
 * made by finding(). Every comparison is done on integers, after rounding each value to the
 * decimals it is shown with, so a shown value equal to its limit passes. SetCheckMaterial fills a
 * PipeCheckInput from a TPipeMaterial before CheckPipe, and CatalogueSteps supplies the step count
 * that CheckDiameterDecrease judges. The item lists and the OfText parsers map table cells to
 * enums, where an empty cell means the first item.
 */
#include "checks/DesignChecks.h"

#include "common/NumberText.h"

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Every comparison is made on whole units of the shown value, so that a value that shows
// as the limit meets it whatever binary fraction lies behind it.
long long hundredths(double x) // velocities (m/s) at two decimals
{
    // For example, 0.7493 m/s rounds half up to 0.75, giving 75. That equals llround(0.75 * 100),
    // so the minimum velocity is met.
    return std::llround(RoundHalfUp(x, 2) * 100);
}
// Slopes (‰) at the two decimals a slope is typed with: 2.95 ‰ is below 3 ‰.
long long slopeHundredths(double x)
{
    // For example, 2.95 ‰ gives 295, which is below the 300 of a 3 ‰ limit.
    return std::llround(RoundHalfUp(x, 2) * 100);
}
// Flows (L/s) in thousandths, each at the decimals the table shows: the design flow at two,
// the capacity at three (52.97 is above 52.965).
long long flowThousandths(double x, int decimals)
{
    // For example, a flow of 52.97 at two decimals gives 52970, and a capacity of 52.965 at three
    // decimals gives 52965, so the flow exceeds the capacity.
    return std::llround(RoundHalfUp(x, decimals) * 1000);
}
long long millimetres(double metres)
{
    // This rounds only to the nearest millimetre, with no display rounding first: 0.3996 m gives
    // 400.
    return std::llround(metres * 1000);
}

QString velocityText(double v)
{
    return FormatFixed(v, 2) + u"m/s"_s;
}
QString metresText(long long mm)
{
    // For example, 650 gives "0.650m".
    return FormatFixed(double(mm) / 1000, 3) + u'm';
}
QString diameterText(const QString &prefix, double d)
{
    return prefix + GeneralNumberText(d);
}
// A slope as typed: one decimal unless it has two ("3.0‰", "2.95‰").
QString slopeText(double permille)
{
    // Three slopes worked through: 3.0 gives 300 and "3.0‰", 2.5 gives 250 and "2.5‰", and 2.95
    // gives 295 and "2.95‰".
    const long long h = slopeHundredths(permille);
    return FormatFixed(double(h) / 100, h % 10 == 0 ? 1 : 2) + u"‰"_s;
}

CheckFinding finding(const QString &segment, const QString &check, const QString &value, const QString &limit,
                     const QString &clause, CheckSeverity severity, const QString &note = {})
{
    return {segment, check, value, limit, clause, severity, note};
}

void checkCapacity(CheckFindings &out, const QString &segment, const std::optional<double> &flow, double capacity,
                   int capacityDecimals, const QString &note)
{
    // The capacity decimals are kept to 2 or 3, so 4 becomes 3 and 1 becomes 2. The design flow is
    // always compared at two decimals. A missing flow gives no finding.
    const int decimals = std::clamp(capacityDecimals, 2, 3);
    if (flow && flowThousandths(*flow, 2) > flowThousandths(capacity, decimals))
        out.push_back(finding(
            segment, check_names::FullFlow(), FormatFixed(*flow, 2) + u"L/s"_s,
            u"≤"_s + FormatFixed(capacity, decimals) + u"L/s"_s, u"5.2.4"_s, CheckSeverity::Error,
            u"按所示数值比较（设计流量两位小数，排水能力%1位小数），"_s.arg(decimals == 3 ? u"三"_s : u"两"_s) + note));
}

// GB 50014-2021 5.2.7: a full pipe at least 0.75 m/s, an open ditch at least 0.4 m/s.
void checkMinVelocity(CheckFindings &out, const QString &segment, double v, double limit)
{
    // The limits have at most two decimals, so scaling them by 100 and rounding gives their exact
    // hundredths.
    if (hundredths(v) < std::llround(limit * 100))
        out.push_back(finding(segment, check_names::MinVelocity(), velocityText(v), u"≥"_s + velocityText(limit),
                              u"5.2.7"_s, CheckSeverity::Warning, u"流速偏低，应采取防止淤积或定期清淤的措施"_s));
}

struct Lining {
    const char16_t *name;
    double maxVelocity; // m/s at a water depth of 0.4–1.0 m
};
// GB 50014-2021 5.2.6, in the order of its table.
constexpr Lining linings[] = {
    {u"粗砂或低塑性粉质黏土", 0.8}, {u"粉质黏土", 1.0},       {u"黏土", 1.2},   {u"草皮护面", 1.6}, {u"干砌块石", 2.0},
    {u"浆砌块石或浆砌砖", 3.0},     {u"石灰岩和中砂岩", 4.0}, {u"混凝土", 4.0},
};

} // namespace

QString SeverityText(CheckSeverity severity)
{
    return severity == CheckSeverity::Error ? u"错误"_s : u"警告"_s;
}

QString PassedText()
{
    return u"通过"_s;
}

QString CheckSummaryText(const CheckFindings &findings)
{
    if (findings.empty())
        return PassedText();
    // A single Error makes the summary 错误. Findings that are only warnings give 警告.
    const bool error = std::any_of(findings.begin(), findings.end(),
                                   [](const CheckFinding &f) { return f.severity == CheckSeverity::Error; });
    return SeverityText(error ? CheckSeverity::Error : CheckSeverity::Warning);
}

QString CheckStandardName()
{
    return u"GB 50014-2021"_s;
}

QString FindingLine(const CheckFinding &f)
{
    // A clause is cited as 第5.2.7条, a table by its own name (表5.2.10).
    const QString clause = !f.clause.isEmpty() && f.clause.front().isDigit() ? u"第"_s + f.clause + u"条"_s : f.clause;
    // The note follows the closing bracket directly, with no separator.
    return SeverityText(f.severity) + u"："_s + f.check + u' ' + f.value + u"（限值"_s + f.limit + u"，"_s
        + CheckStandardName() + u' ' + clause + u"）"_s + f.note;
}

QStringList FindingLines(const CheckFindings &findings)
{
    QStringList lines;
    for (const CheckFinding &f : findings)
        lines << FindingLine(f);
    return lines;
}

QString CheckResultText(const CheckFindings &findings)
{
    const QString heading = u"设计校核("_s + CheckStandardName() + u")："_s;
    if (findings.empty())
        return heading + PassedText();
    // With no findings, the heading and 通过 share one line. Otherwise each finding is on its own
    // line under the heading.
    return heading + u'\n' + FindingLines(findings).join(u'\n');
}

const QStringList &SegmentKindItems()
{
    // The order matters, because SegmentKindOfText maps index 0 to Main and index 1 to
    // InletConnection.
    static const QStringList items = {u"干管"_s, u"雨水口连接管"_s};
    return items;
}

std::optional<SegmentKind> SegmentKindOfText(const QString &text)
{
    const QString t = text.trimmed();
    // The text is trimmed before the exact comparison, so " 干管 " is a main. Any other non-empty
    // text gives none.
    if (t.isEmpty() || t == SegmentKindItems()[0])
        return SegmentKind::Main;
    if (t == SegmentKindItems()[1])
        return SegmentKind::InletConnection;
    return std::nullopt;
}

const QStringList &RoadKindItems()
{
    static const QStringList items = {u"车行道"_s, u"人行道"_s};
    return items;
}

std::optional<RoadKind> RoadKindOfText(const QString &text)
{
    const QString t = text.trimmed();
    // This works like SegmentKindOfText: blank or the first item is a carriageway, the second item
    // is a footway, and anything else is none.
    if (t.isEmpty() || t == RoadKindItems()[0])
        return RoadKind::Carriageway;
    if (t == RoadKindItems()[1])
        return RoadKind::Footway;
    return std::nullopt;
}

const QStringList &DitchLiningItems()
{
    // The list is built once, on the first call, from the linings table in its order.
    static const QStringList items = [] {
        QStringList list;
        for (const Lining &l : linings)
            list << QString::fromUtf16(l.name);
        return list;
    }();
    return items;
}

QString DefaultDitchLining()
{
    return u"混凝土"_s;
}

std::optional<double> LiningMaxVelocity(const QString &lining)
{
    // A blank text falls back to 混凝土. Any other name must match an entry exactly after trimming,
    // or the result is none.
    const QString name = lining.trimmed().isEmpty() ? DefaultDitchLining() : lining.trimmed();
    for (const Lining &l : linings)
        if (name == QString::fromUtf16(l.name))
            return l.maxVelocity;
    return std::nullopt;
}

std::optional<double> DitchMaxVelocity(const QString &lining, long long depthMm)
{
    const auto base = LiningMaxVelocity(lining);
    if (!base)
        return std::nullopt;
    double factor = 1.0;
    // The depth is in whole millimetres. For example, 399 gives 0.85, 400 to 1000 gives 1.0, 1001
    // to 1999 gives 1.25, and 2000 or more gives 1.40. So concrete (4.0) at 1500 mm allows 5.0
    // m/s.
    if (depthMm < 400)
        factor = 0.85;
    else if (depthMm >= 2000)
        factor = 1.40;
    else if (depthMm > 1000)
        factor = 1.25;
    return *base * factor;
}

QList<double> CatalogueNumbers(const QStringList &texts)
{
    QList<double> out;
    out.reserve(texts.size());
    // Texts that ParseDecimal rejects are dropped, so the result can be shorter than the input and
    // later entries shift position.
    for (const QString &s : texts)
        if (const auto v = ParseDecimal(s))
            out << *v;
    return out;
}

void SetCheckMaterial(PipeCheckInput &input, const TPipeMaterial &material, const QList<double> &nominals,
                      const QList<double> &inners)
{
    input.prefix = material.prefix;
    // plastic is set only when pipeType equals 塑料管 exactly.
    input.plastic = material.pipeType == u"塑料管"_s;
    input.metal = material.metal;
    input.millimetreSizes = SizesInMillimetres(material);
    input.catalogueNominals = nominals;
    input.catalogueInners = inners;
}

void SetCheckMaterial(PipeCheckInput &input, const TPipeMaterial &material)
{
    SetCheckMaterial(input, material, CatalogueNumbers(material.diameters), CatalogueNumbers(material.innerDiameters));
}

std::optional<double> InnerDiameterOfSize(const PipeCheckInput &input)
{
    // Lists of different lengths cannot be paired entry by entry, for example after
    // CatalogueNumbers dropped a text, so there is no bore.
    if (input.catalogueInners.size() != input.catalogueNominals.size())
        return std::nullopt;
    // The size must be present in the nominal list with exactly the same double value.
    const qsizetype i = input.catalogueNominals.indexOf(input.nominalD);
    if (i < 0)
        return std::nullopt;
    return input.catalogueInners[i];
}

double MinimumPipeDiameter(const PipeCheckInput &input)
{
    // GB 50014-2021 table 5.2.10: a main at least 300 mm, an inlet connection pipe 200 mm.
    const double base = input.kind == SegmentKind::Main ? 300 : 200;
    // Plastic pipes listed by their outer diameter (dn315, de315) reach it only at the next
    // step of their own series; sizes in another unit than millimetres by the first bore
    // that reaches it.
    const bool outerSeries = input.prefix == u"dn"_s || input.prefix == u"de"_s;
    // Millimetre sizes that are not an outer series return the base directly. Otherwise the
    // smallest entry at or above the base wins, taken from the nominals for dn or de and from the
    // inners for other units. For example, dn 250, 315 and 400 for a main give 315. If no entry
    // reaches the base, the base itself is returned.
    if (!input.millimetreSizes || outerSeries) {
        std::optional<double> step;
        for (double d : input.millimetreSizes ? input.catalogueNominals : input.catalogueInners)
            if (d >= base && (!step || d < *step))
                step = d;
        if (step)
            return *step;
    }
    return base;
}

CheckFindings CheckPipe(const PipeCheckInput &in)
{
    CheckFindings out;
    checkCapacity(out, in.segment, in.designFlowLps, in.capacityLps, in.capacityDecimals,
                  u"设计流量超过满流排水能力，应加大管径或坡度"_s);
    checkMinVelocity(out, in.segment, in.velocity, 0.75);

    // 5.2.5: metal pipes 10 m/s, non-metal pipes 5 m/s.
    const double maxV = in.metal ? 10 : 5;
    if (hundredths(in.velocity) > std::llround(maxV * 100))
        out.push_back(finding(in.segment, check_names::MaxVelocity(), velocityText(in.velocity),
                              u"≤"_s + velocityText(maxV), u"5.2.5"_s, CheckSeverity::Warning,
                              in.metal ? u"金属管最大设计流速10m/s"_s : u"非金属管最大设计流速5m/s"_s));

    // Sizes that are no millimetres are compared by the bore of the size.
    const std::optional<double> checked = in.millimetreSizes ? std::optional(in.nominalD) : InnerDiameterOfSize(in);
    // Without a diameter to compare, the diameter and slope checks are skipped. Only the capacity
    // and velocity findings are returned.
    if (!checked)
        return out;
    const double minD = MinimumPipeDiameter(in);
    const bool main = in.kind == SegmentKind::Main;
    // Diameters are compared in tenths of a millimetre, so 299.96 gives 3000 and counts as equal
    // to a 300 minimum.
    const long long d10 = std::llround(*checked * 10), min10 = std::llround(minD * 10);
    if (d10 < min10) {
        QString value = diameterText(in.prefix, in.nominalD);
        QString limit = u"≥"_s + diameterText(in.prefix, minD);
        // Sizes in another unit show their inner diameter in both the value and the limit.
        if (!in.millimetreSizes) {
            value += u"（内径"_s + GeneralNumberText(*checked) + u"mm）"_s;
            limit = u"≥内径"_s + GeneralNumberText(minD) + u"mm"_s;
        }
        out.push_back(finding(in.segment, check_names::MinDiameter(), value, limit, u"表5.2.10"_s,
                              CheckSeverity::Warning,
                              main ? u"雨水干管最小管径300mm"_s : u"雨水口连接管最小管径200mm"_s));
    }

    // The minimum slope belongs to the minimum diameter only: a larger pipe has none.
    if (d10 == min10) {
        // The minimum slope is 10 ‰ for an inlet connection, 2 ‰ for a plastic main and 3 ‰ for
        // any other main. A DN400 main at 1 ‰ gets no slope finding, because only pipes exactly at
        // the minimum are checked.
        const double minSlope = !main ? 10 : in.plastic ? 2 : 3;
        if (slopeHundredths(in.slopePermille) < std::llround(minSlope * 100))
            out.push_back(finding(in.segment, check_names::MinSlope(), slopeText(in.slopePermille),
                                  u"≥"_s + FormatFixed(minSlope, 1) + u"‰"_s, u"表5.2.10"_s, CheckSeverity::Warning,
                                  !main            ? u"雨水口连接管最小设计坡度10‰"_s
                                      : in.plastic ? u"塑料管最小管径时最小设计坡度2‰"_s
                                                   : u"最小管径时最小设计坡度3‰"_s));
    }
    return out;
}

CheckFindings CheckDitch(const DitchCheckInput &in)
{
    CheckFindings out;
    checkCapacity(out, in.segment, in.designFlowLps, in.capacityLps, in.capacityDecimals,
                  u"设计流量超过明沟过水能力，应加大断面或坡度"_s);
    checkMinVelocity(out, in.segment, in.velocity, 0.40);

    // The rounded depth serves both the velocity factor and the depth shown in the note.
    const long long h = millimetres(in.waterDepth);
    // An unknown lining has no limit, so the maximum velocity is not checked.
    if (const auto maxV = DitchMaxVelocity(in.lining, h); maxV && hundredths(in.velocity) > std::llround(*maxV * 100)) {
        const QString lining = in.lining.trimmed().isEmpty() ? DefaultDitchLining() : in.lining.trimmed();
        out.push_back(finding(in.segment, check_names::MaxVelocity(), velocityText(in.velocity),
                              u"≤"_s + velocityText(*maxV), u"5.2.6"_s, CheckSeverity::Warning,
                              u"明沟衬砌“"_s + lining + u"”，水深"_s + metresText(h)));
    }

    // 5.2.4: at least 0.2 m between the water surface and the top of the ditch.
    if (in.totalDepth) {
        // For example, a total depth of 0.5 m and a water depth of 0.35 m give a freeboard of 150
        // mm, which is an Error.
        const long long freeboard = millimetres(*in.totalDepth) - h;
        if (freeboard < 200)
            out.push_back(
                finding(in.segment, check_names::Freeboard(), metresText(freeboard), u"≥0.200m"_s, u"5.2.4"_s,
                        CheckSeverity::Error,
                        u"明沟总深"_s + metresText(millimetres(*in.totalDepth)) + u"，水深"_s + metresText(h)));
    }

    // 5.13.2: an open ditch at least 0.3 m wide at the bottom.
    const long long b = millimetres(in.bottomWidth);
    // For example, a bottom width of 0.25 m gives 250 mm, which is an Error.
    if (b < 300)
        out.push_back(finding(in.segment, check_names::DitchBottomWidth(), metresText(b), u"≥0.300m"_s, u"5.13.2"_s,
                              CheckSeverity::Error, u"明沟底宽不宜小于0.3m"_s));
    return out;
}

int CatalogueSteps(const QList<double> &diameters, double upstream, double downstream)
{
    // Entries strictly between the two diameters are counted in tenths of a millimetre, then one
    // is added. With 300, 400, 500 and 600, going from 600 to 400 counts 500 and gives 2. Going
    // from 550 to 400 also gives 2.
    const auto between = [&](double d) {
        return std::llround(d * 10) > std::llround(downstream * 10)
            && std::llround(d * 10) < std::llround(upstream * 10);
    };
    return int(std::count_if(diameters.begin(), diameters.end(), between)) + 1;
}

bool DiameterDecreases(double upstreamD, double downstreamD)
{
    // Diameters are compared in tenths of a millimetre, so 299.96 downstream of 300 is no
    // decrease.
    return std::llround(downstreamD * 10) < std::llround(upstreamD * 10);
}

std::optional<CheckFinding> CheckDiameterDecrease(const QString &segment, const QString &upstreamText, double upstreamD,
                                                  double upstreamSlope, const QString &downstreamText,
                                                  double downstreamD, double downstreamSlope, int steps)
{
    if (!DiameterDecreases(upstreamD, downstreamD))
        return std::nullopt;
    // 5.2.11: a pipe may get smaller downstream only where the slope grows, and by two
    // catalogue steps at most.
    const bool steeper = slopeHundredths(downstreamSlope) > slopeHundredths(upstreamSlope);
    // A decrease passes only when it is both steeper and at most two steps. Otherwise the note
    // lists each reason that applies, joined by "，".
    if (steeper && steps <= 2)
        return std::nullopt;
    QStringList why;
    if (!steeper)
        why << u"坡度%1未大于上游的%2"_s.arg(slopeText(downstreamSlope), slopeText(upstreamSlope));
    if (steps > 2)
        why << u"减小%1级"_s.arg(steps);
    return finding(segment, check_names::DiameterDecrease(), upstreamText + u"→"_s + downstreamText,
                   u"坡度增大时至多减小两级"_s, u"5.2.11"_s, CheckSeverity::Error, why.join(u"，"_s));
}

std::optional<CheckFinding> CheckCover(const QString &segment, std::optional<double> depthStart,
                                       std::optional<double> depthEnd, double pipeHeight, RoadKind road)
{
    std::optional<long long> cover;
    QString end;
    // Each end that has a depth is examined, and the smaller cover is kept. On a tie the start is
    // named, because the comparison is strict.
    for (const auto &[depth, name] : {std::pair{depthStart, u"起点"_s}, std::pair{depthEnd, u"终点"_s}}) {
        if (!depth)
            continue;
        // For example, a depth of 1.2 m less a pipe height of 0.55 m leaves 650 mm, which is below
        // the 700 mm under a carriageway.
        const long long c = millimetres(*depth) - millimetres(pipeHeight);
        if (!cover || c < *cover) {
            cover = c;
            end = name;
        }
    }
    // 5.3.8: at least 0.7 m under a carriageway, 0.6 m under a footway.
    const bool carriageway = road == RoadKind::Carriageway;
    const long long minimum = carriageway ? 700 : 600;
    // With neither depth given there is no cover to judge, so there is no finding.
    if (!cover || *cover >= minimum)
        return std::nullopt;
    return finding(segment, check_names::Cover(), metresText(*cover), u"≥"_s + metresText(minimum), u"5.3.8"_s,
                   CheckSeverity::Warning,
                   end + u"管顶覆土不足（"_s + (carriageway ? RoadKindItems()[0] : RoadKindItems()[1]) + u"下）"_s);
}

std::optional<CheckFinding> CheckDrop(const QString &segment, double drop)
{
    const long long mm = millimetres(drop);
    // For example, 0.999 m gives no finding. From 1.000 m up to exactly 2.000 m the limit shown is
    // "<1.000m", and from 2.001 m a drop manhole is required.
    if (mm < 1000)
        return std::nullopt;
    // 5.5.1: a drop of 1.0–2.0 m should, one above 2.0 m shall have a drop manhole.
    const bool required = mm > 2000;
    return finding(segment, check_names::Drop(), metresText(mm), required ? u"≤2.000m"_s : u"<1.000m"_s, u"5.5.1"_s,
                   CheckSeverity::Warning,
                   required ? u"跌水水头大于2.0m，应设跌水井"_s : u"跌水水头1.0～2.0m，宜设跌水井"_s);
}

} // namespace pluvenor

/*
 * Runs one storm-water calculation. CalculateStorm copies the previous record into a fresh result
 * and hands it to a StormRun. The run reads and validates the boxes, then picks a formula path
 * from the place's automatic-city row (condition, interpolation or tabulated intensity), or it
 * uses the formula the user picked. computeIntensity evaluates the chosen formula and converts
 * units; it then either sizes a sewer-line conduit or appends the sizing report. InputRefused and
 * Error end the run, and CalculateStorm turns them into the result's outcome and message.
 */
#include "engine/StormEngine.h"

#include "common/Error.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "database/FormulaDatabase.h"
#include "engine/InputRules.h"
#include "formula/FormulaChoice.h"
#include "formula/TFormula.h"
#include "hydraulics/Hydraulics.h"
#include "hydraulics/PipeCatalogue.h"

#include <climits>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

// Material names compared as text: the run and SizeConduit tell a rectangular from a trapezoidal
// ditch by equality with these.
const QString RectDitch = u"矩形明沟"_s;
const QString TrapezoidDitch = u"梯形明沟"_s;

namespace {
const QString CRLF = u"\r\n"_s;

QString g(double x)
{
    return GeneralNumberText(x);
}
} // namespace

// ModeBoxTexts lists neither the area nor the side slope, so these start values come only from
// here.
QList<QPair<Box, QString>> InitialBoxTexts()
{
    // The trapezoidal ditch's side slope starts as the sewer line's row dialog starts it.
    // Mode 4 fills the ditch width but not the roughness: without a start value the row
    // dialog would copy an empty box and refuse every ditch until one is typed.
    return {{Box::FlowArea, u"100"_s}, {Box::BianPoXiShu, u"2.00"_s}, {Box::GouCuCaoXiShu, u"0.013"_s}};
}

QList<QPair<Box, QString>> ModeBoxTexts(int mode)
{
    // Modes 1 and 2 share one list; mode 2 inserts the suspended-pipe slope before pipe count and
    // k.
    switch (mode) {
    case ModeRoofSingle:
    case ModeRoofMulti: {
        QList<QPair<Box, QString>> texts = {{Box::RepeatYear, u"5"_s},
                                            {Box::StormTime, u"5"_s},
                                            {Box::RunoffCoefficient, u"1.00"_s},
                                            {Box::HengGuanPoDu, u"10.0"_s}};
        if (mode == ModeRoofMulti)
            texts.append({Box::XuanDiaoGuanPoDu, u"10.0"_s});
        texts.append({{Box::PipeNum, u"1"_s}, {Box::FlowK, u"1.0"_s}});
        return texts;
    }
    // The estimate mode fills the ditch width and roughness, so switching the material to a ditch
    // finds usable values.
    case ModeEstimate:
        return {{Box::RepeatYear, u"3"_s},       {Box::StormTime, u"20"_s}, {Box::RunoffCoefficient, u"0.65"_s},
                {Box::HengGuanPoDu, u"5.0"_s},   {Box::PipeNum, u"1"_s},    {Box::GouKuan, u"0.40"_s},
                {Box::GouCuCaoXiShu, u"0.013"_s}};
    // The sewer-line mode leaves area, runoff per segment and pipe count unset: those come from
    // the segment, not the boxes.
    case ModeNetwork:
        return {{Box::RepeatYear, u"3"_s},
                {Box::StormTime, u"10"_s},
                {Box::RunoffCoefficient, u"0.65"_s},
                {Box::HengGuanPoDu, u"3.0"_s},
                {Box::GouKuan, u"0.40"_s}};
    // Any other mode changes no box.
    default:
        return {};
    }
}

double BoxNumber(const QString &text)
{
    // Text with a sign, exponent or blank is not parsed and gives NaN, which read() refuses for
    // that box.
    const auto value = IsNumberBoxText(text) ? ParseDecimal(text) : std::nullopt;
    return value ? *value : std::numeric_limits<double>::quiet_NaN();
}

QString BoxLabel(Box box, int mode, const QString &material)
{
    switch (box) {
    case Box::StormTime:
        // In the sewer-line mode, this box holds the ground collection time t1 rather than the
        // rainfall duration.
        return mode == ModeNetwork ? u"[地面集水t1(分钟)]"_s : u"[降雨历时t(分钟)]"_s;
    case Box::HengGuanPoDu:
        // The slope label depends on mode first, then on whether the material is a ditch.
        if (mode == ModeRoofSingle || mode == ModeRoofMulti)
            return u"[排出管坡度(‰)]"_s;
        if (IsDitch(material))
            return u"[明沟坡度(‰)]"_s;
        return mode == ModeNetwork ? u"[默认坡度(‰)]"_s : u"[坡度(‰)]"_s;
    case Box::RepeatYear:
        return u"[重现期P]"_s;
    case Box::FlowArea:
        return u"[汇水面积F]"_s;
    case Box::RunoffCoefficient:
        return u"[综合径流系数ψ]"_s;
    case Box::PipeNum:
        return u"[管道数量]"_s;
    case Box::XuanDiaoGuanPoDu:
        return u"[悬吊管坡度]"_s;
    case Box::FlowK:
        return u"[流量校正系数k]"_s;
    case Box::GouKuan:
        return u"[明沟宽度]"_s;
    case Box::GouCuCaoXiShu:
        return u"[明沟粗糙系数]"_s;
    case Box::BianPoXiShu:
        return u"[边坡系数]"_s;
    }
    // Reached only for a value outside the listed boxes; it gives an empty label.
    return QString();
}

namespace {

// A box found wrong ends the calculation with its balloon.
struct InputRefused {
    // Not derived from Error, so CalculateStorm catches it separately and builds the message from
    // the box's label.
    Box box;
};

// One run of CalculateStorm: the record, the report and the formula as far as they got.
class StormRun {
public:
    // d is bound to the result's record, so every value the run writes lands in the returned
    // result.
    StormRun(const StormInputs &in, FormulaDatabase &db, const PipeCatalogue &catalogue, StormResult &result)
        : in(in), db(db), catalogue(catalogue), r(result), d(result.record)
    { }
    // The formula goes into the result as far as it got, also when the run ends in an error.
    ~StormRun()
    {
        if (r.formula && current)
            r.formula->formula = std::move(*current);
    }
    StormRun(const StormRun &) = delete;
    StormRun &operator=(const StormRun &) = delete;

    void run();

private:
    void read(Box box, double &field);
    const std::vector<std::unique_ptr<TFormulaObject>> &cityFormulas() const
    {
        // An empty list stands in when the inputs give none, so the lookups below need no null
        // checks.
        static const std::vector<std::unique_ptr<TFormulaObject>> none;
        return in.formulas.cityFormulas ? *in.formulas.cityFormulas : none;
    }

    void useListed(int index, const TFormulaObject &formula);
    void buildTexts();
    bool chooseByCondition();
    void evaluateIntervalVariables();
    void lookupTabulatedIntensity();
    void chooseOrReportNone();
    void chooseOrInterpolate();
    void interpolate(const TFormulaObject &lower, const TFormulaObject &upper);
    void renameLastItem(const QString &text) { r.lastItemText = text; }
    void computeIntensity();

    const StormInputs &in;
    FormulaDatabase &db;
    const PipeCatalogue &catalogue;
    StormResult &r;
    TAllData &d;
    // An alias of the result's report: appending here writes the returned text directly.
    QString &report = r.report;
    // The formula being computed: a copy of the listed one, or derived from it.
    std::optional<TFormulaObject> current;
};

void StormRun::read(Box box, double &field)
{
    const double value = in.box(box);
    if (std::isnan(value))
        throw InputRefused{box};
    field = value; // the value stays in the record even when it is refused
    // Zero is refused for every box, e.g. a slope or pipe count of 0.
    bool ok = value != 0;
    if (ok && box == Box::RepeatYear) {
        ok = value > 0;
        // Chengdu's and Guanghan's formulas raise lg P to a negative fractional power,
        // which has no value below P = 1.
        if (ok && (in.city == u"成都"_s || in.city == u"广汉"_s))
            ok = std::log10(value) >= 0;
    }
    if (!ok)
        throw InputRefused{box};
}

void StormRun::run()
{
    // Defaults set before the reads: the sewer-line mode reads neither pipe count nor k, and mode
    // 3 reads no k, so both stay 1 there.
    d.A_管道数量 = 1;
    d.A_流量校正系数 = 1;
    // StormTime is read twice outside the sewer line, into t1 here and into the duration below; in
    // the sewer line only t1 comes from the box.
    read(Box::StormTime, d.A_地面集水时间t1);
    read(Box::HengGuanPoDu, d.A_横管坡度);
    const int mode = in.mode;
    if (mode != ModeNetwork) {
        read(Box::RepeatYear, d.A_重现期);
        read(Box::FlowArea, d.A_汇水面积);
        read(Box::StormTime, d.A_降雨历时);
        read(Box::RunoffCoefficient, d.A_综合径流系数);
        read(Box::PipeNum, d.A_管道数量);
        if (mode == ModeRoofMulti)
            read(Box::XuanDiaoGuanPoDu, d.A_悬吊管坡度);
        if (mode == ModeRoofSingle || mode == ModeRoofMulti)
            read(Box::FlowK, d.A_流量校正系数);
        // The material is taken only outside the sewer line, where the conduit description carries
        // its own.
        d.A_管道材质 = in.material;
        if (IsDitch(d.A_管道材质)) {
            read(Box::GouKuan, d.A_明沟宽_m);
            read(Box::GouCuCaoXiShu, d.A_明沟粗糙系数);
            // The side-slope box is shown for the trapezoidal ditch only: a rectangular
            // ditch never fails on a box the user cannot see.
            if (d.A_管道材质 == RectDitch)
                d.A_明沟边坡系数 = 0;
            else
                read(Box::BianPoXiShu, d.A_明沟边坡系数);
            // The depth is reset, so a depth from the previous record never appears as a result.
            d.A_明沟水深_m = 0;
        }
    } else {
        // The sewer line takes P, t, area and runoff from the segment, unchecked by read().
        d.A_重现期 = in.segment.returnPeriod;
        d.A_降雨历时 = in.segment.duration;
        d.A_汇水面积 = in.segment.areaM2;
        d.A_综合径流系数 = in.segment.runoff;
    }
    d.A_按内径计算 = in.byInner;
    d.A_是复算 = in.pass == CalcPass::Repeat;
    // Without a place, the run returns before the outcome is set, so the outcome keeps its initial
    // value.
    if (in.province.isEmpty() || in.city.isEmpty())
        return;
    d.Province = in.province;
    d.City = in.city;
    // Each run starts the report afresh; the text below is appended in calculation order.
    report = u"计算过程："_s + CRLF;

    const std::optional<AutoCityRow> autoRow = db.autoCity(d.Province, d.City);
    // The automatic row's calc_type chooses the path, unless only the main formula is wanted, in
    // which case the picked formula is used.
    if (autoRow && !in.formulas.mainFormulaOnly) {
        switch (autoRow->calc_type) {
        case 1:
            chooseOrInterpolate();
            break;
        case 2:
        case 4:
            chooseOrReportNone();
            break;
        case 3:
            lookupTabulatedIntensity();
            break;
        // An unknown calc_type runs no formula; the outcome still becomes Ok, with only the report
        // heading.
        default:
            break;
        }
    } else {
        const TFormulaObject *picked = in.formulas.picked;
        if (!picked)
            return;
        // The picked formula is located by pointer identity; it stays -1 when the pick is not an
        // element of the city's list.
        int index = -1;
        for (size_t i = 0; i < cityFormulas().size(); ++i)
            if (cityFormulas()[i].get() == picked)
                index = int(i);
        useListed(index, *picked);
        buildTexts();
        computeIntensity();
    }
    // A NoFormula outcome set by a path is kept; an exception skips this line entirely.
    if (r.outcome == StormOutcome::NotCalculated)
        r.outcome = StormOutcome::Ok;
}

void StormRun::useListed(int index, const TFormulaObject &formula)
{
    // A copy, so later evaluation and substitution never change the listed formula.
    current = formula;
    r.formula = UsedFormula{FormulaKind::Listed, {}, index, d.A_重现期, d.Province, d.City};
}

void StormRun::buildTexts()
{
    // Empty when chooseOrInterpolate matched no interval for P; the run then ends with this error.
    if (!current)
        throw Error(u"没有可用的公式：请检查该城市各公式的重现期是否按从小到大排列"_s);
    r.panelTexts = BuildFormulaTexts(*current);
}

bool StormRun::chooseByCondition()
{
    // Cleared first, so a failed search leaves no formula from an earlier step.
    current.reset();
    r.formula.reset();
    const double P = d.A_重现期;
    const double t = d.A_降雨历时;
    const auto &formulas = cityFormulas();
    for (size_t i = 0; i < formulas.size(); ++i) {
        // List order decides: the first formula whose condition holds for P and t wins.
        if (ConditionHolds(formulas[i]->A_condition, P, t)) {
            // Kept as the list position even when evaluateIntervalVariables turns the formula into
            // a derived one with list index -1.
            r.chosenIndex = int(i);
            useListed(int(i), *formulas[i]);
            evaluateIntervalVariables();
            return true;
        }
    }
    return false;
}

void StormRun::evaluateIntervalVariables()
{
    TFormulaObject &f = *current;
    // A letter P or T in either case marks a coefficient as an expression of P and t.
    const auto hasVariable = [](const QString &s) {
        return s.contains(u'P', Qt::CaseInsensitive) || s.contains(u'T', Qt::CaseInsensitive);
    };
    if (!hasVariable(f.a1) && !hasVariable(f.c) && !hasVariable(f.a1c) && !hasVariable(f.b) && !hasVariable(f.n))
        return;
    r.formula->kind = FormulaKind::Derived;
    r.formula->listIndex = -1;
    report += u"区间变量计算："_s + CRLF;
    const double P = d.A_重现期;
    const double t = d.A_降雨历时;
    struct Coefficient {
        QString label;
        QString *text;
    };
    const Coefficient coefficients[] = {
        {u"      167A = "_s, &f.a1}, {u"      c = "_s, &f.c}, {u"      Ac = "_s, &f.a1c},
        {u"      b = "_s, &f.b},     {u"      n = "_s, &f.n},
    };
    for (const Coefficient &co : coefficients) {
        const QString trimmed = co.text->trimmed();
        // Empty coefficients are skipped, and so is a c of exactly "0"; any other coefficient,
        // even "0", is printed.
        if (trimmed.isEmpty() || (co.text == &f.c && trimmed == u"0"_s))
            continue;
        report += co.label + *co.text + u" = "_s;
        *co.text = EvaluateCoefficient(*co.text, P, t);
        report += *co.text + CRLF;
    }
}

void StormRun::lookupTabulatedIntensity()
{
    const double P = d.A_重现期;
    const double t = d.A_降雨历时;
    const QString queryLine = u"依据重现期P=%1年，降雨历时t=%2分钟进行数据库查询……"_s.arg(g(P), g(t)) + CRLF;
    // The table is keyed by whole years and minutes; a P or t beyond the range of the key
    // finds no row (and is not converted: that would be undefined).
    const auto tableKey = [](double x) -> std::optional<int> {
        // Truncation toward zero: P = 5.7 years looks up key 5.
        const double whole = std::trunc(x);
        // The comparison also fails for NaN, so no conversion to int is attempted for it.
        if (!(whole >= double(INT_MIN) && whole <= double(INT_MAX)))
            return std::nullopt;
        return int(whole);
    };
    std::optional<SubstormRow> row;
    const std::optional<int> yearKey = tableKey(P), timeKey = tableKey(t);
    if (const auto autoRow = db.autoCity(d.Province, d.City); autoRow && yearKey && timeKey)
        row = db.tabulatedIntensity(autoRow->autocityid, *yearKey, *timeKey);
    if (!row) {
        report += queryLine;
        report += u"没有在数据库中查询到%1-%2对应暴雨强度,按公式计算"_s.arg(d.Province, d.City) + CRLF;
        chooseOrReportNone();
        return;
    }
    double q = row->storm;
    // Two bits of the row's type choose the conversion. A stored 1.2 gives q = 200 for 0x20 and
    // about 3.333 for 0x30; other values keep 1.2.
    switch (row->type & 0x30) {
    case 0x20:
        q = q / 0.006;
        break;
    case 0x30:
        q = q / 0.006 / 60;
        break;
    default:
        break;
    }
    // Checked before the query line is written, so a non-positive table value ends the run as an
    // error.
    RequirePositiveIntensity(q);
    report += queryLine;
    report += u"在数据库中查询到%1-%2暴雨强度：%3 (L/s.ha)"_s.arg(d.Province, d.City, g(q)) + CRLF;
    // Even a table city needs one formula, because the first formula supplies the source, area and
    // used-formula record.
    if (cityFormulas().empty())
        throw Error(u"%1-%2没有公式：查表城市至少要有一个公式"_s.arg(d.Province, d.City));
    const TFormulaObject &first = *cityFormulas().front();
    r.formula = UsedFormula{FormulaKind::Tabulated, first, 0, P, d.Province, d.City};
    if (!first.A_source.isEmpty())
        report += u"数据出处："_s + first.A_source + CRLF;
    if (!first.A_Area.isEmpty())
        report += u"适用地区："_s + first.A_Area + CRLF;
    WriteLookupFlowReport(d, report, q, in.textWidth);
    renameLastItem(u"直接查表"_s);
    r.plainCaption = u"q = %1 (L/s.ha)"_s.arg(g(q));
    // The record keeps its intensity fields: the table gives q for this report only.
    r.intensityLsha = q;
    // Zeroing the other two units leaves the L/s·ha value as the source for the conversion.
    r.intensityMmMin = 0;
    r.intensityMmH = 0;
    ConvertIntensityUnits(r.intensityLsha, r.intensityMmMin, r.intensityMmH);
    // The flow uses q rounded to three decimals, as the lookup report prints it, while
    // intensityLsha keeps the unrounded q.
    r.flowIntensityLsha = RoundHalfUp(q, 3);
    r.designFlowLps = RainFlowLps(d.A_流量校正系数, d.A_综合径流系数, r.flowIntensityLsha, d.A_汇水面积);
}

void StormRun::chooseOrReportNone()
{
    if (chooseByCondition()) {
        buildTexts();
        computeIntensity();
        return;
    }
    renameLastItem(u"没有对应的公式"_s);
    r.plainCaption = u"没有对应的公式"_s;
    // The partial report is dropped, so a place without a matching formula shows no calculation
    // text.
    report.clear();
    r.outcome = StormOutcome::NoFormula;
}

void StormRun::chooseOrInterpolate()
{
    if (chooseByCondition()) {
        buildTexts();
        computeIntensity();
        return;
    }
    const double P = d.A_重现期;
    // A place with short- and long-duration formulas per P interpolates within the family
    // of this t; none of them covers a t outside both.
    std::vector<const TFormulaObject *> formulas;
    // Only the duration part of each condition is tested here; the P values are compared below.
    for (const auto &f : cityFormulas())
        if (DurationHolds(f->A_condition, d.A_降雨历时))
            formulas.push_back(f.get());
    if (formulas.empty()) {
        renameLastItem(u"没有对应的公式"_s);
        r.plainCaption = u"没有对应的公式"_s;
        report.clear();
        r.outcome = StormOutcome::NoFormula;
        return;
    }
    report += u"公式重现期没有符合要求的，用插值法确定公式"_s + CRLF;
    renameLastItem(u"插值法公式 P=%1"_s.arg(g(P)));
    const int count = int(formulas.size());
    // An interval needs two formulas of the same duration family.
    if (count < 2)
        throw Error(u"%1-%2的公式少于两个，无法按重现期插值"_s.arg(d.Province, d.City));
    std::vector<double> Ps;
    // The loop below finds an interval only when these P values ascend in list order.
    for (const auto &f : formulas)
        Ps.push_back(ConditionNumber(f->A_condition));
    bool done = false;
    for (int k = 0; k <= count - 2; ++k) {
        // Strict bounds: with P values 2, 5 and 10 and P = 3, the formula is interpolated between
        // 2 and 5. P = 1 extends the first pair, and P = 20 extends the last pair.
        if (Ps[size_t(k)] < P && P < Ps[size_t(k) + 1]) {
            interpolate(*formulas[size_t(k)], *formulas[size_t(k) + 1]);
            done = true;
            break;
        }
    }
    if (!done) {
        if (P < Ps[0])
            interpolate(*formulas[0], *formulas[1]);
        else if (P > Ps[size_t(count) - 1])
            interpolate(*formulas[size_t(count) - 2], *formulas[size_t(count) - 1]);
    }
    buildTexts();
    computeIntensity();
}

void StormRun::interpolate(const TFormulaObject &lower, const TFormulaObject &upper)
{
    const double P = d.A_重现期;
    TFormulaObject f;
    // Type, c, source and area come from the lower formula; only 167A, b and n are interpolated,
    // and Ac is left empty.
    f.Formula_Type = lower.Formula_Type;
    f.c = lower.c;
    f.A_title = u"P=%1"_s.arg(g(P));
    f.A_condition = f.A_title;
    f.A_source = lower.A_source;
    f.A_Area = lower.A_Area;
    const double P1 = ConditionNumber(lower.A_condition);
    const double P2 = ConditionNumber(upper.A_condition);
    f.a1 = LinearInterpolate(P1, P2, P, RequireDecimal(lower.a1), RequireDecimal(upper.a1));
    f.b = LinearInterpolate(P1, P2, P, RequireDecimal(lower.b), RequireDecimal(upper.b));
    f.n = LinearInterpolate(P1, P2, P, RequireDecimal(lower.n), RequireDecimal(upper.n));
    current = std::move(f);
    // Derived from two listed formulas, so it has no list index.
    r.formula = UsedFormula{FormulaKind::Derived, {}, -1, P, d.Province, d.City};
}

void StormRun::computeIntensity()
{
    TFormulaObject &f = *current;
    f.A_计算公式 = SubstitutePT(f.A_计算公式, d.A_重现期, d.A_降雨历时);
    const double value = TFormula().Calc(f.A_计算公式);
    // Two bits of the formula type say which unit its value is in; the other two unit fields are
    // zeroed so the conversion starts from that one.
    switch (f.Formula_Type & 0x30) {
    case 0x10:
        d.A_暴雨强度_LSha = value;
        d.A_暴雨强度_MmMin = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case 0x20:
        d.A_暴雨强度_MmMin = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmH = 0;
        break;
    case 0x30:
        d.A_暴雨强度_MmH = value;
        d.A_暴雨强度_LSha = 0;
        d.A_暴雨强度_MmMin = 0;
        break;
    default:
        break;
    }
    ConvertIntensityUnits(d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH);
    // The flow per unit area, before the area is applied.
    d.A_单位雨水流量_ls = d.A_流量校正系数 * d.A_综合径流系数 * d.A_暴雨强度_LSha;
    d.A_总雨水流量_ls = RainFlowLps(d.A_流量校正系数, d.A_综合径流系数, d.A_暴雨强度_LSha, d.A_汇水面积);
    d.A_总雨水流量_m3s = 0;
    d.A_总雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_总雨水流量_ls, d.A_总雨水流量_m3s, d.A_总雨水流量_m3h);
    // Inputs far outside any design range can overflow a double: no "inf" in a report.
    RequireReportable({d.A_暴雨强度_LSha, d.A_暴雨强度_MmMin, d.A_暴雨强度_MmH, d.A_单位雨水流量_ls, d.A_总雨水流量_ls,
                       d.A_总雨水流量_m3s, d.A_总雨水流量_m3h});
    // A formula used outside its range (1 + C·lg P turns negative below P ≈ 0.05) gives a
    // negative intensity: nothing is sized for it.
    RequirePositiveIntensity(d.A_暴雨强度_LSha);
    r.intensityLsha = d.A_暴雨强度_LSha;
    r.intensityMmMin = d.A_暴雨强度_MmMin;
    r.intensityMmH = d.A_暴雨强度_MmH;
    r.designFlowLps = d.A_总雨水流量_ls;
    r.flowIntensityLsha = d.A_暴雨强度_LSha;
    // A segment of the sewer line may carry an additional flow alone (own area 0): the
    // line checks its design flow, rain and additional flow together.
    if (in.mode == ModeNetwork) {
        if (in.conduit)
            r.conduit = SizeConduit(*in.conduit, d.A_总雨水流量_ls + in.conduit->extraFlowLps, in.pass, catalogue);
        return;
    }
    // Checked only outside the sewer line, where a segment may have area 0; !(x > 0) refuses NaN
    // too.
    if (!(d.A_总雨水流量_ls > 0))
        throw Error(u"雨水流量Q = %1(L/s)不大于0，请检查输入的数值"_s.arg(g(d.A_总雨水流量_ls)));
    // The total is split evenly between the pipes: 30 L/s over 3 pipes gives 10 L/s each.
    d.A_雨水流量_ls = d.A_总雨水流量_ls / d.A_管道数量;
    d.A_雨水流量_m3s = 0;
    d.A_雨水流量_m3h = 0;
    ConvertFlowUnits(d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h);
    RequireReportable({d.A_雨水流量_ls, d.A_雨水流量_m3s, d.A_雨水流量_m3h});

    report += u"暴雨强度公式："_s + CRLF;
    report += u"      "_s + f.A_显示公式 + CRLF;
    if (!f.A_source.trimmed().isEmpty())
        report += u"      公式出处："_s + f.A_source + CRLF;
    if (!f.A_Area.trimmed().isEmpty())
        report += u"      适用地区："_s + f.A_Area + CRLF;
    if (!f.A_condition.trimmed().isEmpty())
        report += u"      适用条件："_s + f.A_title + CRLF;
    WriteRoofEstimateReport(d, report, in.mode, db, catalogue, in.textWidth);
}

} // namespace

StormResult CalculateStorm(const StormInputs &inputs, FormulaDatabase &db, const PipeCatalogue &catalogue)
{
    StormResult result;
    // Starting from the previous record keeps every field this run does not set, e.g. the sewer
    // line's box values.
    result.record = inputs.previous;
    try {
        // The temporary run is destroyed during unwinding, before a handler runs, so the formula
        // reaches the result on every path.
        StormRun(inputs, db, catalogue, result).run();
    } catch (const InputRefused &refused) {
        result.outcome = StormOutcome::InputError;
        result.box = refused.box;
        result.message = InvalidInputText(BoxLabel(refused.box, inputs.mode, inputs.material));
    } catch (const Error &e) {
        result.outcome = StormOutcome::CalcError;
        result.message = e.message();
    }
    return result;
}

ConduitSizing SizeConduit(const SegmentConduit &c, double designFlowLps, CalcPass pass, const PipeCatalogue &catalogue)
{
    ConduitSizing s;
    if (!IsDitch(c.material)) {
        // Pipes: the catalogue supplies the diameters the search or check works with.
        const TPipeMaterial pipe = catalogue.LoadPipeMaterial(c.material);
        // A name the catalogue does not know would otherwise read as an overflow.
        if (pipe.diameters.isEmpty())
            throw Error(u"管材“"_s + c.material + u"”没有管径数据，请检查管材！"_s);
        double Q = 0;
        // The first pass searches the smallest diameter that carries the flow. A repeat pass keeps
        // the given diameter and computes what it carries.
        if (pass == CalcPass::Initial) {
            double lps = designFlowLps, m3s = 0, m3h = 0;
            ConvertFlowUnits(lps, m3s, m3h);
            s.carries = FindMinPipeDiameter(pipe, c.byInner, m3s, 1.0, c.slopePermille, s.nominalDiameter,
                                            s.usedDiameter, s.prefix, s.velocity, Q);
        } else {
            s.nominalDiameter = c.nominalDiameter;
            s.carries = PipeCapacityOfDiameter(pipe, c.byInner, c.nominalDiameter, 1.0, c.slopePermille, s.usedDiameter,
                                               s.prefix, s.velocity, Q);
        }
        double m3h = 0;
        // The capacity arrives in m³/s and is converted to L/s for the result.
        ConvertFlowUnits(s.capacityLps, Q, m3h);
        return s;
    }
    const double I = c.slopePermille / 1000;
    // A rectangular ditch always gets side slope 0, whatever the conduit holds.
    const double m = c.material == TrapezoidDitch ? c.ditchSideSlope : 0;
    if (pass == CalcPass::Initial) {
        s.carries = DitchDepthForFlow(designFlowLps, c.ditchWidth, c.ditchRoughness, I, m, s.ditchDepth, s.velocity,
                                      s.capacityLps);
        return s;
    }
    // A repeat pass keeps the given depth and computes the velocity and capacity at it; a failed
    // computation becomes an error.
    s.ditchDepth = c.ditchDepth;
    double A = 0, chi = 0, R = 0, Q = 0;
    if (!DitchFlowAtDepth(c.ditchWidth, c.ditchDepth, c.ditchRoughness, I, m, A, chi, R, s.velocity, Q))
        throw Error(u"明沟过水能力无法计算，请检查沟宽、粗糙系数和坡度"_s);
    double m3h = 0;
    ConvertFlowUnits(s.capacityLps, Q, m3h);
    s.carries = true;
    return s;
}

} // namespace pluvenor

// pluvenor-cli with inputs a user may give: the ditch out of the box, values the window's
// key filter refuses, results beyond any design range.
#include "support/Run.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

namespace {

const QStringList tianjin = {u"report"_s, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

} // namespace

TEST(CliInput, DitchesComputeOutOfTheBox)
{
    for (const QString &ditch : {u"矩形明沟"_s, u"梯形明沟"_s}) {
        const CliRun r = cli(tianjin + QStringList{u"--mode"_s, u"3"_s, u"--F"_s, u"5000"_s, u"--material"_s, ditch});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(u"[明沟计算]"_s)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(u"明沟水深 = "_s));
    }
}

// A "-" (or any character the window's boxes refuse) is the box's input error: exit 2
// with the balloon's text.
TEST(CliInput, TextsTheKeyFilterRefuses)
{
    const struct {
        QString option, value, label;
    } cases[] = {
        {u"--F"_s, u"-100"_s, u"[汇水面积F]"_s},     {u"--n"_s, u"-1"_s, u"[管道数量]"_s},
        {u"--psi"_s, u"-1"_s, u"[综合径流系数ψ]"_s}, {u"--k"_s, u"-1"_s, u"[流量校正系数k]"_s},
        {u"--t"_s, u"-1"_s, u"[降雨历时t(分钟)]"_s}, {u"--slope"_s, u"-1"_s, u"[排出管坡度(‰)]"_s},
        {u"--F"_s, u"1e300"_s, u"[汇水面积F]"_s},
    };
    for (const auto &c : cases) {
        const CliRun r = cli(tianjin + QStringList{u"--mode"_s, u"1"_s, c.option, c.value});
        EXPECT_EQ(r.code, 2) << c.option.toStdString() << ' ' << r.out.toStdString();
        EXPECT_EQ(r.err.trimmed(), u"出错："_s + c.label + u"数值有误，请检查！"_s) << c.option.toStdString();
        EXPECT_TRUE(r.out.isEmpty());
    }
}

TEST(CliInput, ANegativeIntensityStopsTheCalculation)
{
    const CliRun r = cli(tianjin + QStringList{u"--mode"_s, u"1"_s, u"--P"_s, u"0.001"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"出错：暴雨强度q = -"_s)) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(u"[立管计算]"_s));
}

// Plain digit strings, as they can be typed into the window, that overflow a double.
TEST(CliInput, NoInfinityInAnyReport)
{
    const QString huge300 = u"1"_s + QString(300, u'0');
    const QString huge308 = u"1"_s + QString(308, u'0');
    const QString subnormal = u"0."_s + QString(319, u'0') + u"1"_s;
    const QList<QStringList> cases = {
        {u"--mode"_s, u"1"_s, u"--F"_s, huge300, u"--n"_s, u"0.0000000001"_s},
        {u"--mode"_s, u"3"_s, u"--material"_s, u"矩形明沟"_s, u"--roughness"_s, subnormal},
        {u"--mode"_s, u"3"_s, u"--material"_s, u"矩形明沟"_s, u"--ditch-width"_s, huge308},
    };
    for (const QStringList &c : cases) {
        const CliRun r = cli(tianjin + c);
        EXPECT_EQ(r.code, 1) << c.join(u' ').left(60).toStdString() << '\n' << r.out.toStdString();
        EXPECT_EQ(r.err.trimmed(), u"出错：计算结果超出数值范围，请检查输入的数值"_s) << r.err.toStdString();
        EXPECT_FALSE(r.out.contains(u"inf"_s, Qt::CaseInsensitive));
        EXPECT_FALSE(r.out.contains(u"nan"_s, Qt::CaseInsensitive));
    }
}

// pluvenor-cli pipe-tool and ditch-tool: the result line of the window on standard output,
// the window's message and exit code 1 for a failed search, the balloon's text and exit
// code 2 for a refused input.
#include "support/Run.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

TEST(PipeToolsCli, ResultLinesMessagesAndExitCodes)
{
    // Two pipes alike but for their class, in the user pipe file of a program folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile f(dir.filePath(u"自定义管道.ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QTextCodec::codecForName("GBK")->fromUnicode(
            u"[塑料试验管]\r\nDiamter=50\r\nInnerDiamter=50\r\nPrefix=DN\r\nCrudeRadio=0.009\r\nPipeType=塑料管\r\n"
            "[钢试验管]\r\nDiamter=50\r\nInnerDiamter=50\r\nPrefix=DN\r\nCrudeRadio=0.009\r\nPipeType=钢管\r\n"_s));
    }
    const QStringList pipe = {u"--program-dir"_s, dir.path(), u"pipe-tool"_s};
    const QStringList ditch = {u"ditch-tool"_s};
    const QString slopeTooSmall = u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质\n"_s;
    const QString diameterTooSmall = u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s\n"_s;
    // The design checks follow the result line: a storm main is at least DN300, which the
    // outer-diameter series of PVC-U reaches at dn315.
    const auto belowMinimum = [](const QString &diameter, const QString &minimum) -> QString {
        return u"警告：最小管径 "_s + diameter + u"（限值≥"_s + minimum
            + u"，GB 50014-2021 表5.2.10）雨水干管最小管径300mm\n"_s;
    };
    const QString pvc160
        = u"管径：dn160；排水能力：39.47L/s(142.10m3/h)；流速：2.18m/s\n"_s + belowMinimum(u"dn160"_s, u"dn315"_s);
    struct Case {
        QStringList args;
        int code;
        QString out, err;
    };
    const Case cases[] = {
        // The ditch tool's opening line, and the depth for 10 L/s.
        {ditch, 0, u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s\n"_s, {}},
        {ditch + QStringList{u"--flow"_s, u"10"_s}, 0, u"有效水深：0.043 m  流速：0.59 m/s\n"_s, {}},
        {ditch + QStringList{u"--flow"_s, u"0.01"_s, u"--flow-unit"_s, u"m3/s"_s},
         0,
         u"有效水深：0.043 m  流速：0.59 m/s\n"_s,
         {}},
        {ditch + QStringList{u"--shape"_s, u"梯形明沟"_s, u"--depth"_s, u"0.2"_s},
         0,
         u"流量：215.95 L/s (777.43 m3/h) 流速：1.35 m/s\n"_s,
         {}},
        {ditch + QStringList{u"--shape"_s, u"梯形明沟"_s, u"--side-slope"_s, u"0"_s},
         2,
         {},
         u"出错：[边坡系数]数值有误，请检查！\n"_s},
        {ditch
             + QStringList{u"--width"_s, u"0.5"_s, u"--roughness"_s, u"0.015"_s, u"--gradient"_s, u"0.002"_s,
                           u"--depth"_s, u"abc"_s},
         2,
         {},
         u"出错：[沟深]数值有误，请检查！\n"_s},
        {ditch + QStringList{u"--flow"_s, u"1"_s, u"--flow-unit"_s, u"m3/s"_s, u"--gradient"_s, u"0.0000000001"_s},
         1,
         {},
         u"有效水深大于1000m，取消计算\n"_s},
        {ditch + QStringList{u"--flow"_s, u"1"_s, u"--depth"_s, u"1"_s}, 2, {}, {}},
        // The gradient is a ratio: 5 typed for 5 ‰ is refused.
        {ditch + QStringList{u"--gradient"_s, u"5"_s},
         2,
         {},
         u"出错：[水力坡降]是比值（m/m），不能大于0.5；5‰应输入0.005，请检查！\n"_s},
        {ditch + QStringList{u"--shape"_s, u"圆形明沟"_s},
         2,
         {},
         u"出错：没有找到明沟样式“圆形明沟”，可选：矩形明沟、梯形明沟\n"_s},
        // 0.036 m3/s = 36 L/s = 129.6 m3/h.
        {pipe
             + QStringList{u"--material"_s, u"PVC-U排水管"_s, u"--flow"_s, u"0.036"_s, u"--flow-unit"_s, u"m3/s"_s,
                           u"--slope"_s, u"30"_s},
         0,
         pvc160,
         {}},
        {pipe + QStringList{u"--material"_s, u"PVC-U排水管"_s, u"--flow"_s, u"36"_s, u"--slope"_s, u"30"_s},
         0,
         pvc160,
         {}},
        {pipe
             + QStringList{u"--material"_s, u"PVC-U排水管"_s, u"--flow"_s, u"129.6"_s, u"--flow-unit"_s, u"m3/h"_s,
                           u"--slope"_s, u"30"_s},
         0,
         pvc160,
         {}},
        // By inner diameter (200 mm) or by the nominal one.
        {pipe + QStringList{u"--material"_s, u"柔性接口铸铁排水管"_s, u"--flow"_s, u"30"_s, u"--slope"_s, u"10"_s},
         0,
         u"管径：DN200；排水能力：32.80L/s(118.07m3/h)；流速：1.04m/s\n"_s + belowMinimum(u"DN200"_s, u"DN300"_s),
         {}},
        {pipe
             + QStringList{u"--material"_s, u"柔性接口铸铁排水管"_s, u"--flow"_s, u"30"_s, u"--diameter"_s, u"DN200"_s},
         0,
         u"坡度：9.00‰；排水能力：31.12L/s(112.02m3/h)；流速：0.99m/s\n"_s + belowMinimum(u"DN200"_s, u"DN300"_s),
         {}},
        {pipe + QStringList{u"--material"_s, u"柔性接口铸铁排水管"_s, u"--flow"_s, u"100"_s, u"--slope"_s, u"10"_s},
         0,
         u"管径：DN300；排水能力：109.21L/s(393.15m3/h)；流速：1.41m/s\n"_s,
         {}},
        {pipe
             + QStringList{u"--material"_s, u"柔性接口铸铁排水管"_s, u"--flow"_s, u"100"_s, u"--slope"_s, u"10"_s,
                           u"--no-by-inner"_s},
         1,
         {},
         slopeTooSmall},
        // The velocity limits of the slope search: 5 m/s for plastic, 10 m/s for the others.
        {pipe + QStringList{u"--material"_s, u"塑料试验管"_s, u"--flow"_s, u"12"_s, u"--diameter"_s, u"DN50"_s},
         1,
         {},
         diameterTooSmall},
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"12"_s, u"--diameter"_s, u"DN50"_s},
         0,
         u"坡度：1043.00‰；排水能力：12.00L/s(43.20m3/h)；流速：6.11m/s\n"_s + belowMinimum(u"DN50"_s, u"DN300"_s),
         {}},
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"25"_s, u"--diameter"_s, u"DN50"_s},
         1,
         {},
         diameterTooSmall},
        // 钢筋混凝土管 is kept in the class 铸铁管 (riser table) but is no metal pipe: 5 m/s.
        // By hand, DN300 running full, n 0.013: A = π·0.3²/4 = 0.070686 m², R = 0.3/4 = 0.075 m,
        // v = R^(2/3)·√I/n = 0.177845/0.013·√I = 13.6804·√I (I as a ratio), Q = A·v.
        //   97 ‰: v = 13.6804·0.311448 = 4.2607 m/s, Q = 0.30117 m³/s = 301.17 L/s (1084.22 m³/h);
        //   96 ‰: Q = 299.62 L/s, short of 300.
        //   5 m/s is passed at 134 ‰ (v = 5.0078; 133 ‰: 4.9891 m/s, Q = 352.66 L/s), long
        //   before 400 L/s, which needs 172 ‰ at 5.67 m/s.
        {pipe + QStringList{u"--material"_s, u"钢筋混凝土管"_s, u"--flow"_s, u"300"_s, u"--diameter"_s, u"DN300"_s},
         0,
         u"坡度：97.00‰；排水能力：301.17L/s(1084.22m3/h)；流速：4.26m/s\n"_s,
         {}},
        {pipe + QStringList{u"--material"_s, u"钢筋混凝土管"_s, u"--flow"_s, u"400"_s, u"--diameter"_s, u"DN300"_s},
         1,
         {},
         diameterTooSmall},
        // Refused inputs and arguments.
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"0"_s, u"--slope"_s, u"10"_s},
         2,
         {},
         u"出错：[雨水流量]数值有误，请检查！\n"_s},
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"1"_s, u"--slope"_s, u"-1"_s},
         2,
         {},
         u"出错：[管道坡度]数值有误，请检查！\n"_s},
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"1"_s, u"--diameter"_s, u"DN63"_s},
         2,
         {},
         u"出错：没有找到管径“DN63”，可选：DN50\n"_s},
        {pipe
             + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"1"_s, u"--flow-unit"_s, u"l/s"_s,
                           u"--slope"_s, u"1"_s},
         2,
         {},
         u"出错：没有找到流量单位“l/s”，可选：L/s、m3/s、m3/h\n"_s},
        {pipe + QStringList{u"--material"_s, u"矩形明沟"_s, u"--flow"_s, u"1"_s, u"--slope"_s, u"1"_s}, 2, {}, {}},
        {pipe + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"1"_s}, 2, {}, {}},
        {pipe
             + QStringList{u"--material"_s, u"钢试验管"_s, u"--flow"_s, u"1"_s, u"--slope"_s, u"1"_s, u"--diameter"_s,
                           u"DN50"_s},
         2,
         {},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(u' ')));
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.out, c.out);
        if (!c.err.isEmpty()) {
            EXPECT_EQ(r.err, c.err);
        } else if (c.code != 0) {
            EXPECT_FALSE(r.err.isEmpty());
        }
    }
}

// pipe-material: the editor's form on standard output, or a save through the editor's checks.
TEST(PipeToolsCli, PipeMaterialShowsAndSavesLikeTheEditor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"自定义管道.ini"_s);
    const QStringList cmd = {u"--program-dir"_s, dir.path(), u"pipe-material"_s};

    const CliRun shown = cli(cmd + QStringList{u"柔性接口铸铁排水管"_s});
    EXPECT_EQ(shown.code, 0);
    EXPECT_TRUE(shown.out.startsWith(u"管道材质：柔性接口铸铁排水管\n管径符号：DN\n管道类别：铸铁管\n"
                                     "管材性质：金属管（最大流速10m/s）\n粗糙系数n：0.013\n"
                                     "管径\t计算内径(mm)\t壁厚(mm)\n50\t51\t3.5\n75\t76\t3.5\n"_s))
        << qPrintable(shown.out);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(cli(cmd + QStringList{u"钢筋混凝土管"_s})
                    .out.contains(u"管道类别：铸铁管\n管材性质：非金属管（最大流速5m/s）\n"_s));

    // Refused forms write nothing.
    const struct {
        QStringList args;
        QString err;
    } refused[] = {
        {{u"PE管"_s, u"--diameters"_s, u"63|110"_s, u"--inner-diameters"_s, u"51.4"_s, u"--roughness"_s, u"0.009"_s},
         u"第2行的“计算内径(mm)”应为大于0的数值，请检查！\n"_s},
        {{u"PE管"_s, u"--diameters"_s, u"63"_s, u"--inner-diameters"_s, u"51.4"_s, u"--roughness"_s, u"130"_s},
         u"粗糙系数n应为大于0且小于1的数值（曼宁公式的粗糙系数，如塑料管0.009，铸铁管0.013），请检查！\n"_s},
        {{u"PE管"_s, u"--roughness"_s, u"0.009"_s}, u"请至少输入一行管径和计算内径\n"_s},
    };
    for (const auto &r : refused) {
        const CliRun run = cli(cmd + r.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, r.err);
        EXPECT_FALSE(QFile::exists(file));
    }

    const CliRun saved
        = cli(cmd
              + QStringList{u"PE管"_s, u"--diameters"_s, u"63|110"_s, u"--inner-diameters"_s, u"51.4|90"_s,
                            u"--roughness"_s, u"0.009"_s, u"--prefix"_s, u"de"_s, u"--type"_s, u"钢管"_s});
    EXPECT_EQ(saved.code, 0);
    EXPECT_EQ(saved.out, u"保存成功\n"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QTextCodec::codecForName("GBK")->toUnicode(f.readAll()),
              u"[PE管]\r\nDiamter=63|110\r\nInnerDiamter=51.4|90\r\nPrefix=de\r\nCrudeRadio=0.009\r\nPipeType=钢管\r\n"
              "Metal=1\r\n"_s);
    f.close();
    // The new material is sized at once, and a change of one value keeps the others.
    const QStringList sizing = {u"--program-dir"_s, dir.path(), u"pipe-tool"_s, u"--material"_s, u"PE管"_s,
                                u"--flow"_s,        u"5"_s,     u"--slope"_s,   u"10"_s};
    EXPECT_TRUE(cli(sizing).out.startsWith(u"管径：de110；"_s));
    EXPECT_EQ(cli(cmd + QStringList{u"PE管"_s, u"--prefix"_s, u"dn"_s}).code, 0);
    EXPECT_TRUE(cli(sizing).out.startsWith(u"管径：dn110；"_s));
    // The metal flag alone, and the two flags together refused.
    EXPECT_EQ(cli(cmd + QStringList{u"PE管"_s, u"--non-metal"_s}).code, 0);
    EXPECT_TRUE(
        cli(cmd + QStringList{u"PE管"_s}).out.contains(u"管道类别：钢管\n管材性质：非金属管（最大流速5m/s）\n"_s));
    EXPECT_EQ(cli(cmd + QStringList{u"PE管"_s, u"--metal"_s, u"--non-metal"_s}).code, 2);

    // Walls: listed in a third column once given, refused when no number.
    EXPECT_EQ(cli(cmd + QStringList{u"PE管"_s, u"--walls"_s, u"5.8|"_s}).code, 0);
    EXPECT_TRUE(
        cli(cmd + QStringList{u"PE管"_s}).out.endsWith(u"管径\t计算内径(mm)\t壁厚(mm)\n63\t51.4\t5.8\n110\t90\t\n"_s));
    const CliRun badWall = cli(cmd + QStringList{u"PE管"_s, u"--walls"_s, u"厚|"_s});
    EXPECT_EQ(badWall.code, 2);
    EXPECT_EQ(badWall.err, u"第1行的“壁厚(mm)”应为大于0的数值或不填，请检查！\n"_s);
}

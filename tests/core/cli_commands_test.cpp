// The command line of pluvenor-cli itself: help, dispatch, option errors.
#include "support/Run.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using pluvenor::test::cli;
using pluvenor::test::CliRun;

namespace {

const QStringList report = {u"report"_s, u"--mode"_s, u"1"_s, u"--province"_s, u"天津"_s, u"--city"_s, u"天津"_s};

} // namespace

TEST(CliCommands, HelpGoesToStandardOutput)
{
    for (const QString &flag : {u"-h"_s, u"--help"_s}) {
        const CliRun r = cli({flag});
        EXPECT_EQ(r.code, 0) << flag.toStdString();
        EXPECT_TRUE(r.out.startsWith(u"usage: pluvenor-cli "_s)) << flag.toStdString();
        EXPECT_TRUE(r.err.isEmpty()) << flag.toStdString();
    }
    // Without a command: the usage on standard error, bad arguments.
    const CliRun none = cli({});
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.startsWith(u"usage: pluvenor-cli "_s));
}

TEST(CliCommands, EveryListedCommandHasItsOwnHelp)
{
    const QString usage = cli({u"--help"_s}).out;
    const QString commandsPart = usage.section(u"Commands:\n"_s, 1).section(u"\n\n"_s, 0, 0);
    QStringList names;
    for (const QString &line : commandsPart.split(u'\n'))
        if (line.startsWith(u"  "_s) && !line.startsWith(u"   "_s))
            names << line.mid(2).section(u' ', 0, 0);
    // The first commands in their order; later command groups follow them.
    EXPECT_EQ(
        names.mid(0, 7),
        (QStringList{u"key"_s, u"provinces"_s, u"cities"_s, u"eval"_s, u"formulas"_s, u"intensity"_s, u"report"_s}));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a command listed twice";
    for (const QString &name : names)
        for (const QString &flag : {u"-h"_s, u"--help"_s}) {
            const CliRun r = cli({name, flag});
            EXPECT_EQ(r.code, 0) << name.toStdString();
            EXPECT_TRUE(r.out.startsWith(u"usage: pluvenor-cli "_s + name)) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(u"--program-dir DIR"_s));
        }
    const QString reportHelp = cli({u"report"_s, u"--help"_s}).out;
    for (const QString &option : {u"--mode 1|2|3"_s, u"--side-slope X"_s, u"--no-by-inner"_s, u"--material NAME"_s})
        EXPECT_TRUE(reportHelp.contains(option)) << option.toStdString();
    EXPECT_FALSE(cli({u"intensity"_s, u"--help"_s}).out.contains(u"--side-slope"_s));
}

TEST(CliCommands, BadCommandLinesAreRefused)
{
    struct Case {
        QStringList args;
        QString message; // the first line of standard error
    };
    const QList<Case> cases = {
        {report + QStringList{u"--by-inner"_s, u"--no-by-inner"_s},
         u"出错：选项 --by-inner 与 --no-by-inner 不能同时使用"_s},
        {report + QStringList{u"--F"_s}, u"选项 --F 缺少取值"_s},
        {report + QStringList{u"--G"_s, u"5"_s}, u"未知选项：--G"_s},
        {{u"--bogus"_s, u"provinces"_s}, u"未知选项：--bogus"_s},
        {{u"key"_s, u"北京"_s, u"--P"_s, u"5"_s}, u"未知选项：--P"_s}, // key has no options
        {{u"key"_s}, u"未知命令或参数个数不对：key（见 pluvenor-cli --help）"_s},
        {{u"key"_s, u"a"_s, u"b"_s}, u"未知命令或参数个数不对：key（见 pluvenor-cli --help）"_s},
        {{u"fly"_s}, u"未知命令或参数个数不对：fly（见 pluvenor-cli --help）"_s},
        {{u"intensity"_s, u"广东"_s, u"--P"_s, u"4"_s},
         u"用法：pluvenor-cli intensity PROVINCE CITY --P X --t Y [--formula N]"_s},
        {{u"--program-dir"_s}, u"选项 --program-dir 缺少取值"_s},
    };
    for (const Case &c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << c.args.join(u' ').toStdString();
        EXPECT_EQ(r.err.section(u'\n', 0, 0), c.message) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << c.args.join(u' ').toStdString();
    }
}

TEST(CliCommands, ArgumentsAnywhereAfterTheCommand)
{
    // A value that starts with "-" is an argument, not an option; "--" ends the options.
    EXPECT_EQ(cli({u"eval"_s, u"-2*3"_s}).out, u"-6\n"_s);
    EXPECT_EQ(cli({u"eval"_s, u"--"_s, u"-1+5"_s}).out, u"4\n"_s);
    // Options before, between and after the arguments, "--name=value" too, and the global
    // option after the command name.
    const CliRun a = cli({u"intensity"_s, u"--P=4"_s, u"广东"_s, u"--t"_s, u"10"_s, u"广州中心城区"_s});
    const CliRun b = cli({u"--program-dir"_s, u"/"_s, u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"4"_s,
                          u"--t"_s, u"10"_s});
    const CliRun c = cli({u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"4"_s, u"--t"_s, u"10"_s,
                          u"--program-dir"_s, u"/"_s});
    ASSERT_EQ(a.code, 0) << a.err.toStdString();
    EXPECT_TRUE(a.out.startsWith(u"q="_s));
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(c.out, a.out);
    // A later value of the same option wins, as a box keeps the last text typed.
    const CliRun twice
        = cli({u"intensity"_s, u"广东"_s, u"广州中心城区"_s, u"--P"_s, u"9"_s, u"--P"_s, u"4"_s, u"--t"_s, u"10"_s});
    EXPECT_EQ(twice.out, a.out);
}

// What pluvenor-cli network tells about itself: every sub-command and the data file
// versions it reads and writes, in the usage after a wrong call and in --help.
#include "support/Run.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace pluvenor::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList SubCommands = {u"calc"_s, u"check"_s, u"convert"_s, u"book"_s, u"import"_s, u"swmm"_s, u"profile"_s};
const QStringList Versions = {u"1.00"_s, u"1.10"_s, u"1.20"_s};

TEST(NetworkUsage, ListsEverySubCommandAndTheFileVersions)
{
    // A sub-command it does not know, and none at all: the usage on standard error, exit 2.
    for (const QStringList &args : {QStringList{u"network"_s, u"sum"_s, u"x.txt"_s}, QStringList{u"network"_s}}) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const CliRun r = cli(args);
        EXPECT_EQ(r.code, 2);
        for (const QString &sub : SubCommands)
            EXPECT_TRUE(r.err.contains(u"pluvenor-cli network "_s + sub + u' ')) << sub.toStdString();
        for (const QString &version : Versions)
            EXPECT_TRUE(r.err.contains(version)) << version.toStdString();
    }
    // --help: a synopsis line per sub-command, and the versions.
    const CliRun help = cli({u"network"_s, u"--help"_s});
    EXPECT_EQ(help.code, 0);
    for (const QString &sub : SubCommands)
        EXPECT_TRUE(help.out.contains(u"\n  network "_s + sub + u' ')) << sub.toStdString();
    for (const QString &version : Versions)
        EXPECT_TRUE(help.out.contains(version)) << version.toStdString();
}

} // namespace

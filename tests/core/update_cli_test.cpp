// pluvenor-cli update against a loopback server: the check, an installation into a
// portable folder, a refused package and bad arguments.
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/LoopbackHttpServer.h"
#include "support/Run.h"
#include "support/ZipFixture.h"
#include "update/UpdateAnswer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The application the test main makes for the whole run.
QCoreApplication &app()
{
    return *QCoreApplication::instance();
}

using test::CliRun;
using test::writeFile;

// Runs the command line while this process keeps serving (the server lives on our loop).
CliRun cli(const QStringList &args)
{
    return test::cli(args, {.serveEvents = true});
}

class UpdateCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = tmp.path() + u"/Pluvenor"_s;
        writeFile(program + u"/PluvenorVer2.17"_s, "old");
        writeFile(program + u"/update.ini"_s, "PluvenorVer2.17\r\nupdate.ini\r\n");
    }

    void serve(const QByteArray &version, bool rightDigest)
    {
        package = MakeZip({{u"PluvenorVer2.18"_s, "new", 0100755},
                           {u"update.ini"_s, toGbk(u"PluvenorVer2.18\r\nupdate.ini\r\n"_s)}});
        server.answer("/u.zip", {200, package});
        const QByteArray digest = QCryptographicHash::hash(rightDigest ? package : "x", QCryptographicHash::Sha256).toHex();
        server.answer(UpdateCheckPath().toUtf8(),
                      {200, version + "|" + server.base().toUtf8() + "/u.zip#sha256=" + digest + "|第一条|第二条@@@@"});
    }

    QCoreApplication &application = app();
    QTemporaryDir tmp;
    QString program;
    QByteArray package;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(UpdateCliTest, CheckPrintsTheLatestVersionOrUpToDate)
{
    serve("2.17", true);
    CliRun r = cli({u"update"_s, u"--check"_s, u"--server"_s, server.base()});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, u"已经是最新版本了\n"_s);

    serve("2.2", true);
    r = cli({u"update"_s, u"--check"_s, u"--server"_s, server.base()});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, u"2.2\n第一条\n第二条\n"_s);
    EXPECT_TRUE(QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
}

TEST_F(UpdateCliTest, InstallsIntoTheProgramFolder)
{
    serve("2.18", true);
    const CliRun r = cli({u"update"_s, u"--server"_s, server.base(), u"--program-dir"_s, program});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(program + u"/PluvenorVer2.18"_s).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
    EXPECT_FALSE(QFileInfo::exists(program + u"/update"_s));
}

TEST_F(UpdateCliTest, RefusalsAndBadArguments)
{
    serve("2.18", false);
    CliRun r = cli({u"update"_s, u"--server"_s, server.base(), u"--program-dir"_s, program});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"出错：升级包校验失败"_s)) << r.err.toStdString();
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{u"PluvenorVer2.17"_s, u"update.ini"_s}));

    r = cli({u"update"_s, u"--server"_s, server.base() + u"/nothing-here"_s, u"--check"_s});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(u"出错："_s));

    r = cli({u"update"_s, u"--bogus"_s});
    EXPECT_EQ(r.code, 2);
}

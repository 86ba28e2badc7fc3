// pluvenor-cli update against a loopback server: the check, an installation into a
// portable folder, a refused package, bad arguments, and the recovery of an installation
// cut off by a kill at the start of the command line.
#include "common/BuildSettings.h"
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/LoopbackHttpServer.h"
#include "support/Run.h"
#include "support/TestSigningKey.h"
#include "support/ZipFixture.h"
#include "update/UpdateAnswer.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"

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
// Its settings folder is `configHome` (options.ini names the tests' key there).
CliRun cli(const QStringList &args, const QString &configHome = QString())
{
    test::RunOptions options;
    options.serveEvents = true;
    if (!configHome.isEmpty()) {
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment.insert(u"XDG_CONFIG_HOME"_s, configHome);
    }
    return test::cli(args, options);
}

class UpdateCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A build with the maker's key checks with that key only; these tests sign with their own.
        if (!BuildSettings::UpdatePublicKey().isEmpty())
            GTEST_SKIP() << "the build carries the maker's update key";
        program = tmp.path() + u"/Pluvenor"_s;
        writeFile(program + u"/PluvenorVer2.17"_s, "old");
        writeFile(program + u"/update.ini"_s, "PluvenorVer2.17\r\nupdate.ini\r\n");
        config = tmp.path() + u"/config"_s;
        writeFile(
            config + u"/Tarvelin/Pluvenor/options.ini"_s,
            toGbk(u"[OPTIONS]\r\n升级公钥="_s + QString::fromLatin1(MakerTestKey().publicKey.toHex()) + u"\r\n"_s));
    }

    void serve(const QByteArray &version, bool rightDigest)
    {
        package = MakeZip(
            {{u"PluvenorVer2.18"_s, "new", 0100755}, {u"update.ini"_s, toGbk(u"PluvenorVer2.18\r\nupdate.ini\r\n"_s)}});
        server.answer("/u.zip", {200, package});
        const QByteArray digest
            = QCryptographicHash::hash(rightDigest ? package : "x", QCryptographicHash::Sha256).toHex();
        server.answer(UpdateCheckPath().toUtf8(),
                      {200,
                       version + "|" + server.base().toUtf8() + "/u.zip#sha256=" + digest
                           + "&sig=" + MakerTestKey().sign(package).toHex() + "|第一条\x1b[2J|第二条\x07@@@@"});
    }

    QCoreApplication &application = app();
    QTemporaryDir tmp;
    QString program, config;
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
    EXPECT_EQ(r.out, u"2.2\n第一条[2J\n第二条\n"_s); // no escape sequence reaches the terminal
    EXPECT_TRUE(QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
}

TEST_F(UpdateCliTest, InstallsIntoTheProgramFolder)
{
    serve("2.18", true);
    const CliRun r = cli({u"update"_s, u"--server"_s, server.base(), u"--program-dir"_s, program}, config);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo(program + u"/PluvenorVer2.18"_s).isExecutable());
    EXPECT_FALSE(QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
    EXPECT_FALSE(QFileInfo::exists(program + u"/update"_s));
}

TEST_F(UpdateCliTest, RefusalsAndBadArguments)
{
    serve("2.18", false);
    CliRun r = cli({u"update"_s, u"--server"_s, server.base(), u"--program-dir"_s, program}, config);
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

// The package address is quoted back when it is none: without the escape sequences it
// carried, which would otherwise retitle or clear the terminal.
TEST_F(UpdateCliTest, AnAddressIsPrintedPlain)
{
    server.answer(UpdateCheckPath().toUtf8(),
                  {200,
                   "2.18|\x1b]0;owned\x07\x1b[2J\xc2\x9b"
                   "1mftp://h/u.zip|note@@@@"});
    const CliRun r = cli({u"update"_s, u"--server"_s, server.base(), u"--program-dir"_s, program}, config);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, u"出错：地址“]0;owned[2J1mftp://h/u.zip”无效\n"_s);
}

TEST_F(UpdateCliTest, StartRecoversAnInstallationCutOffByAKill)
{
    // The installation stops after its journal and the first moves, as a kill would leave it.
    const QString zip = tmp.path() + u"/p.zip"_s;
    writeFile(zip,
              MakeZip({{u"PluvenorVer2.18"_s, "new", 0100755},
                       {u"update.ini"_s, toGbk(u"PluvenorVer2.18\r\nupdate.ini\r\n"_s)}}));
    const QStringList old = {u"PluvenorVer2.17"_s, u"update.ini"_s};
    UnpackUpdatePackage(zip, program + u"/update"_s, qint64(1) << 30, 100);
    struct Killed { };
    try {
        InstallUnpackedUpdate(program, old, {}, [](int step) {
            if (step == 3)
                throw Killed{};
        });
        FAIL() << "not stopped";
    } catch (const Killed &) {
    }
    ASSERT_FALSE(QFileInfo::exists(program + u"/PluvenorVer2.17"_s)); // the program file is gone for now

    server.answer(UpdateCheckPath().toUtf8(), {200, "2.17|x@@@@"});
    const CliRun r = cli({u"update"_s, u"--check"_s, u"--server"_s, server.base(), u"--program-dir"_s, program});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(u"已恢复原来的版本"_s)) << r.err.toStdString();
    QFile f(program + u"/PluvenorVer2.17"_s);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old");
    EXPECT_EQ(QDir(program).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{u"PluvenorVer2.17"_s, u"update.ini"_s}));
}

// The update window against a loopback server: up to date, the notes of a newer version,
// an upgrade that starts the new program (a stand-in that records that it ran) and a
// download cancelled by the user.
#include "UnitUpdate.h"
#include "common/TextCodec.h"
#include "support/LoopbackHttpServer.h"
#include "support/TestSigningKey.h"
#include "support/ZipFixture.h"
#include "update/UpdateAnswer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// One message the update window sent to its sink.
struct Message {
    MessageKind kind;
    QString caption, text;
};

// Parent folders are made first. Open and write errors are ignored, and the file closes when `f`
// goes out of scope.
void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(data);
}

} // namespace

class UpdateWindowTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves all tests, and each test gets its own program folder inside it.
    QTemporaryDir tmp;
    QString program;
    // The server is made fresh in init() and deleted in cleanup().
    LoopbackHttpServer *server = nullptr;
    QList<Message> messages;
    // This is set only when the window calls endProgram.
    bool ended = false;

    // Every window gets the same three hooks: messages are recorded, the program end only sets a
    // flag, and the test key's public half is used for verification.
    void attach(TFormUpdate &w)
    {
        w.messageSink = [this](MessageKind kind, const QString &caption, const QString &text) {
            messages.append({kind, caption, text});
        };
        w.endProgram = [this] { ended = true; };
        w.publicKey = MakerTestKey().publicKey;
    }

    // The package holds an executable script (mode 0100755) that writes ran.txt beside itself, and
    // an update.ini in GBK that lists the new files.
    QByteArray serveNewVersion(int stallAfter = -1)
    {
        const QByteArray package = MakeZip({
            {u"PluvenorVer2.18"_s, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n", 0100755},
            {u"update.ini"_s, toGbk(u"PluvenorVer2.18\r\nupdate.ini\r\n"_s)},
        });
        // stallAfter is handed to the server unchanged; the cancel test passes 20.
        server->answer("/update.zip", {200, package, {}, stallAfter});
        // The hex digest of the package goes into the address fragment, next to the package's
        // signature by the test key.
        const QByteArray digest = QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex();
        // The notes carry control characters (a bell, a line feed of a terminal) that the
        // window never shows.
        server->answer(UpdateCheckPath().toUtf8(),
                       {200,
                        "2.2\r\n" + server->base().toUtf8() + "/update.zip#sha256=" + digest
                            + "&sig=" + MakerTestKey().sign(package).toHex()
                            + "\r\n修复了一处错误\x07|新增 \x1b功能\x0b\r\n@@@@<html>2.99</html>"});
        return package;
    }

private slots:
    void init()
    {
        // The current time in milliseconds keeps each test's program folder apart from the others.
        program = tmp.path() + u"/p%1"_s.arg(QDateTime::currentMSecsSinceEpoch());
        // Each test starts from an installed 2.17, with its program file and update.ini.
        writeFile(program + u"/PluvenorVer2.17"_s, "old");
        writeFile(program + u"/update.ini"_s, "PluvenorVer2.17\r\nupdate.ini\r\n");
        server = new LoopbackHttpServer;
        messages.clear();
        ended = false;
    }
    void cleanup() { delete server; }

    void upToDate()
    {
        // The version offered is the one installed, so check() must report there is nothing newer.
        server->answer(UpdateCheckPath().toUtf8(), {200, "2.17|http://127.0.0.1/u.zip|旧@@@@"});
        TFormUpdate w(server->base(), program);
        attach(w);
        QVERIFY(!w.check());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].caption, u"提示"_s);
        QCOMPARE(messages[0].text, u"已经是最新版本了"_s);
    }

    void checkErrorShowsTheErrorBox()
    {
        // A 404 from the check address must end in one error box whose text begins with 出错：.
        server->answer(UpdateCheckPath().toUtf8(), {404, "no"});
        TFormUpdate w(server->base(), program);
        attach(w);
        QVERIFY(!w.check());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].caption, u"错误"_s);
        QVERIFY(messages[0].text.startsWith(u"出错："_s));
    }

    void upgradeInstallsAndStartsTheNewProgram()
    {
        serveNewVersion();
        TFormUpdate w(server->base(), program);
        attach(w);
        QVERIFY(w.check());
        // The "|" becomes a line break, the control characters are removed, and nothing after
        // "@@@@" is shown.
        QCOMPARE(w.Memo_WhatNew->toPlainText(), u"修复了一处错误\n新增 功能"_s);
        w.show();
        if (const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.grab().save(dir + u"/update-window.png"_s);
        }
        // The whole upgrade is done by the time the click returns, since the checks follow at
        // once.
        QTest::mouseClick(w.Button_OK, Qt::LeftButton);
        QVERIFY(ended);
        QCOMPARE(messages.size(), 1); // only the notice about protection software
        QVERIFY(QFileInfo::exists(program + u"/PluvenorVer2.18"_s));
        QVERIFY(!QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
        // No "update" folder is left in the program folder.
        QVERIFY(!QFileInfo::exists(program + u"/update"_s));
        QCOMPARE(w.ProgressBar1->value(), w.ProgressBar1->maximum());
        // The new program runs on its own, so the test waits up to 5 s for the file its script
        // writes.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(program + u"/ran.txt"_s), 5000);
    }

    void cancelDuringTheDownload()
    {
        serveNewVersion(20);
        TFormUpdate w(server->base(), program);
        attach(w);
        QVERIFY(w.check());
        w.show();
        // The cancel click fires 300 ms later, while the OK click is still busy with the download.
        QTimer::singleShot(300, &w, [&] { QTest::mouseClick(w.Button_Cancle, Qt::LeftButton); });
        QTest::mouseClick(w.Button_OK, Qt::LeftButton);
        QVERIFY(!ended);
        QCOMPARE(messages.size(), 1); // the notice before the download, nothing after
        // A cancelled download leaves the old program in place and the new one absent.
        QVERIFY(QFileInfo::exists(program + u"/PluvenorVer2.17"_s));
        QVERIFY(!QFileInfo::exists(program + u"/PluvenorVer2.18"_s));
        QVERIFY(!QFileInfo::exists(program + u"/update"_s));
    }
};

// QTEST_MAIN provides the application object and runs every slot, calling init() and cleanup()
// around each test.
QTEST_MAIN(UpdateWindowTest)
#include "update_window_test.moc"

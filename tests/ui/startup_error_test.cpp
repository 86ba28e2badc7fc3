// A start-up that cannot go on: the window shows why, and the program ends only after the
// user has closed the message. A program of its own: ending the application's loop
// leaves the thread's later loops ended too.
#include "UnitStormCalc.h"
#include "common/ProgramPaths.h"

#include <QDir>
#include <QEventLoop>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

class StartupErrorTest : public QObject {
    Q_OBJECT

private slots:
    void missingTempFolderIsShownBeforeTheEnd()
    {
        QTemporaryDir dir;
        const QString gone = dir.filePath(u"no-such-tmp"_s);
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(gone));
        TFormStormCalc window(MakeProgramPaths(dir.path(), dir.filePath(u"appdata"_s)));
        qputenv("TMPDIR", oldTmp);
        QVERIFY(!window.created());

        // The message box stands for a user who reads it for a while: a loop of its own
        // that only the user's click (the timer) ends.
        QStringList shown;
        int boxResult = -1;
        window.messageSink = [&](MessageKind, const QString &caption, const QString &text) {
            shown << caption + u'|' + text;
            QEventLoop box;
            QTimer::singleShot(100, &box, [&box] { box.exit(7); });
            boxResult = box.exec();
        };
        window.show();
        QTimer::singleShot(0, &window, &TFormStormCalc::StartupOnIdle);
        QEventLoop app; // the program's loop
        QTimer::singleShot(5000, &app, [&app] { app.exit(99); });
        const int appResult = app.exec();

        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(u"错误|出错："_s), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains(gone), qPrintable(shown[0]));
        QCOMPARE(boxResult, 7); // closed by the user, not cut short
        QCOMPARE(appResult, 1); // then the program ends, with 1
    }
};

QTEST_MAIN(StartupErrorTest)
#include "startup_error_test.moc"

/*
 * Runs a program as a test step and turns the ways it can go wrong into a test failure. runProgram
 * adds a fixed sanitizer exit code to the child's environment. It then waits, either in a nested
 * event loop or by blocking, and kills the program at the time limit. Failure to start, a timeout,
 * a crash and a sanitizer report are all sent through fail, which reports to Qt Test inside a Qt
 * Test function and to GoogleTest elsewhere.
 */
#include "support/Run.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QtTest/qtestcase.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::test {

namespace {

// The exit code a sanitized program ends with after a report (set through the sanitizers'
// options below); a calculation error's exit code 1 would otherwise hide a fault when the
// report went to a log file instead of standard error.
constexpr int SanitizerExitCode = 86;

QProcessEnvironment programEnvironment(const RunOptions &options)
{
    // An environment with no variables counts as unset, so the child inherits this process's whole
    // environment.
    QProcessEnvironment env
        = options.environment.isEmpty() ? QProcessEnvironment::systemEnvironment() : options.environment;
    for (const QString &name :
         {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("UBSAN_OPTIONS"), QStringLiteral("LSAN_OPTIONS")}) {
        const QString before = env.value(name);
        // The setting is added after any the caller set, for example ASAN_OPTIONS "detect_leaks=0"
        // becomes "detect_leaks=0:exitcode=86".
        env.insert(name,
                   (before.isEmpty() ? QString() : before + u':')
                       + QStringLiteral("exitcode=%1").arg(SanitizerExitCode));
    }
    return env;
}

// The first line of a sanitizer report in a program's standard error, empty when there is none.
QString sanitizerReport(const QString &err)
{
    // Lines are scanned in output order, so the earliest line that carries any of the marks is the
    // one returned.
    for (const QString &line : err.split(u'\n'))
        for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: ",
                                 "SUMMARY: UndefinedBehaviorSanitizer", "WARNING: ThreadSanitizer"})
            if (line.contains(QLatin1String(mark)))
                return line;
    return {};
}

} // namespace

void fail(const QString &message, const char *file, int line)
{
    // This is non-null only while QTest::qExec runs a test function, so GoogleTest programs take
    // the branch below.
    if (QTest::currentTestFunction()) {
        // A Qt Test function records its first failure; later ones only add noise.
        qWarning("%s", qPrintable(message));
        if (!QTest::currentTestFailed())
            QTest::qFail(qPrintable(message), file, line);
        return;
    }
    // This is a non-fatal GoogleTest failure placed at the caller's file and line, so the test
    // goes on and can still look at the output.
    ADD_FAILURE_AT(file, line) << message.toStdString();
}

CliRun runProgram(const QString &program, const QStringList &args, const RunOptions &options, const char *file,
                  int line)
{
    QProcess p;
    p.setProcessEnvironment(programEnvironment(options));
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    // The command line is cut to 200 characters so that failure messages stay readable.
    const QString what = program + u' ' + args.join(u' ').left(200);
    bool ended = false;
    // Without an application instance there is no event loop to run, so the blocking wait below is
    // used instead.
    if (options.serveEvents && QCoreApplication::instance()) {
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        // Only a failed start ends the loop here, because a program that did start is ended by
        // finished or by the timer.
        QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                loop.quit();
        });
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        p.start(program, args);
        limit.start(options.timeoutMs);
        // A program that is already not running would leave exec waiting for the whole timeout, so
        // the loop is skipped.
        if (p.state() != QProcess::NotRunning)
            loop.exec();
        // If the loop ended through the timer, the program is still running and ended stays false.
        ended = p.state() == QProcess::NotRunning;
    } else {
        p.start(program, args);
        // waitForFinished returns false for a program that ended before the call, so the state
        // check counts that case as ended.
        ended = p.waitForFinished(options.timeoutMs) || p.state() == QProcess::NotRunning;
    }
    // This is checked first, so a program that never ran is reported as such and the default
    // CliRun (code -1) is returned.
    if (p.error() == QProcess::FailedToStart) {
        fail(u"could not start "_s + what + u": "_s + p.errorString(), file, line);
        return {};
    }
    if (!ended) {
        // The program is killed and waited for, up to 5 s, so the output read next is everything
        // it wrote before it was killed.
        p.kill();
        p.waitForFinished(5000);
    }
    CliRun r{p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    if (!ended) {
        fail(u"%1 did not end within %2 s and was killed"_s.arg(what).arg(options.timeoutMs / 1000.0), file, line);
        // A killed or crashed program gets code -1, so a caller that checks for 0 cannot pass on a
        // leftover exit code.
        r.code = -1;
    } else if (p.exitStatus() == QProcess::CrashExit) {
        fail(u"%1 crashed: %2\n%3"_s.arg(what, p.errorString(), r.err.right(2000)), file, line);
        r.code = -1;
    } else if (const QString report = sanitizerReport(r.err); !report.isEmpty() || r.code == SanitizerExitCode) {
        fail(u"%1 reported a sanitizer fault (exit code %2): %3"_s.arg(what).arg(r.code).arg(report), file, line);
    }
    return r;
}

CliRun cli(const QStringList &args, const RunOptions &options, const char *file, int line)
{
    // PLUVENOR_CLI must be a string literal that the build defines, because it goes into
    // QStringLiteral.
    return runProgram(QStringLiteral(PLUVENOR_CLI), args, options, file, line);
}

QStringList lines(const QString &text)
{
    QStringList l = text.split(u'\n');
    // Only one trailing empty piece is dropped: "a\nb\n" gives [a, b], "a\n\n" gives [a, ""], and
    // "" gives [].
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

} // namespace pluvenor::test

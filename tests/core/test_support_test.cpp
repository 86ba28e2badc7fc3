// The program runner of the tests: a started program that crashes, hangs or reports a
// sanitizer fault must fail the test that started it, whatever its exit code says.
#include "support/Run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using pluvenor::test::CliRun;
using pluvenor::test::runProgram;

namespace {

CliRun shell(const QString &script, int timeoutMs = 60000)
{
    return runProgram(u"/bin/sh"_s, {u"-c"_s, script}, {.timeoutMs = timeoutMs});
}

} // namespace

TEST(TestSupportRun, AnOrdinaryEndIsNoFailure)
{
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the cases are /bin/sh scripts";
#endif
    const CliRun r = shell(u"printf 'out\\n'; printf 'err\\n' >&2; exit 1"_s);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, u"out\n"_s);
    EXPECT_EQ(r.err, u"err\n"_s);
}

TEST(TestSupportRun, CrashHangAndSanitizerReportsFail)
{
    EXPECT_NONFATAL_FAILURE(runProgram(u"/nonexistent/program"_s, {}), "could not start");
#ifdef Q_OS_WIN
    GTEST_SKIP() << "the other cases are /bin/sh scripts";
#endif
    EXPECT_NONFATAL_FAILURE(shell(u"kill -SEGV $$"_s), "crashed");
    // Killed after 0.3 s, long before the 30 s sleep would end.
    EXPECT_NONFATAL_FAILURE(shell(u"sleep 30"_s, 300), "did not end within 0.3 s");
    EXPECT_NONFATAL_FAILURE(shell(u"echo '==1==ERROR: AddressSanitizer: heap-use-after-free' >&2; exit 1"_s),
                            "sanitizer");
    EXPECT_NONFATAL_FAILURE(shell(u"echo 'a.cpp:3:5: runtime error: signed integer overflow' >&2; exit 1"_s),
                            "sanitizer");
    // A report written to a log file (log_path) leaves only the exit code the runner asked for.
    EXPECT_NONFATAL_FAILURE(shell(u"case \"$ASAN_OPTIONS\" in *exitcode=86*) exit 86;; esac"_s), "sanitizer");
}

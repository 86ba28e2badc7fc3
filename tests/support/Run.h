#pragma once
// Running pluvenor-cli and other programs from a test. A program that cannot start, runs past
// its time limit, ends by a signal or reports a sanitizer fault fails the test that started it
// (GoogleTest or Qt Test alike); what it wrote is returned all the same.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pluvenor::test {

struct RunOptions {
    int timeoutMs = 60000;
    // The program's environment; empty: this process's own.
    QProcessEnvironment environment;
    QString workingDirectory;
    // Keep this process's event loop running while the program runs, so that a loopback
    // server of the test can answer it.
    bool serveEvents = false;
};

struct CliRun {
    int code = -1;
    QString out, err; // UTF-8 as the program writes it
};

CliRun runProgram(const QString &program, const QStringList &args, const RunOptions &options = {},
                  const char *file = __builtin_FILE(), int line = __builtin_LINE());

// pluvenor-cli of this build.
CliRun cli(const QStringList &args, const RunOptions &options = {}, const char *file = __builtin_FILE(),
           int line = __builtin_LINE());

// Fails the running test (GoogleTest or Qt Test) with `message`, at the caller's file and line
// (the defaults of file and line are the call's place, as for every helper here).
void fail(const QString &message, const char *file = __builtin_FILE(), int line = __builtin_LINE());

// The lines of a program's output, without the empty one after the last line break.
QStringList lines(const QString &text);

} // namespace pluvenor::test

#pragma once
// Running pluvenor-cli and other programs from a test. A program that cannot start, runs past
// its time limit, ends by a signal or reports a sanitizer fault fails the test that started it
// (GoogleTest or Qt Test alike); what it wrote is returned all the same.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <source_location>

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
                  std::source_location where = std::source_location::current());

// pluvenor-cli of this build.
CliRun cli(const QStringList &args, const RunOptions &options = {},
           std::source_location where = std::source_location::current());

// Fails the running test (GoogleTest or Qt Test) at `where` with `message`.
void fail(const QString &message, std::source_location where = std::source_location::current());

// The lines of a program's output, without the empty one after the last line break.
QStringList lines(const QString &text);

} // namespace pluvenor::test

// The command table of pluvenor-cli and the parsed command line a command runs with.
//
// A command group (cli/Command<Group>.cpp) returns its commands from one function, listed
// once in the group table of cli/main.cpp. Each command declares its arguments and options;
// the table entry gives its place in the command list, `pluvenor-cli COMMAND --help`, the
// argument checks and the dispatch.
#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace pluvenor::cli {

class Session;

// What a command declares and, once parsed, what it reads. Options are written "--name"
// on the command line (a one-letter name too: "--P 5"); an argument that does not start
// with "--" is positional, so "-2*3" and "-1" are values, never options.
class CommandLine {
public:
    explicit CommandLine(QString programName = QStringLiteral("pluvenor-cli"));
    ~CommandLine();

    // Declaration (in a command's declare function).
    void addOption(const QStringList &names, const QString &description, const QString &valueName = QString());
    void addArgument(const QString &name, const QString &description);
    void setNotes(const QString &notes) { m_notes = notes; }

    // Parses the arguments that follow the command name; prints the error and returns
    // false on a bad command line. Global options (--program-dir, -h/--help) are accepted
    // here as well as before the command name.
    bool parse(const QStringList &arguments);

    bool isSet(const QString &name) const { return m_parser.isSet(name); }
    QString value(const QString &name) const { return m_parser.value(name); }
    // The positional arguments after the command name.
    QStringList arguments() const { return m_parser.positionalArguments(); }
    qsizetype declaredArguments() const { return m_arguments.size(); }
    bool helpRequested() const { return m_parser.isSet(QStringLiteral("help")); }
    // Refuses two options that contradict each other (exit code 2 after the message).
    bool bothSet(const QString &a, const QString &b) const;

    // Help of one command: usage line, summary, arguments, options, notes.
    QString helpText(const QString &synopsis, const QString &summary) const;

    // The folder of the user files: --program-dir, else the program's folder.
    QString programDir;
    // The program core, opened on first use; nullptr (message printed) when the formula
    // database cannot be opened.
    Session *session();

private:
    QCommandLineParser m_parser;
    QList<QCommandLineOption> m_options;
    QList<QPair<QString, QString>> m_arguments;
    QString m_notes;
    QString m_programName;
    std::unique_ptr<Session> m_session;
    bool m_sessionFailed = false;
};

struct CliCommand {
    QString name;
    QString synopsis;                         // "intensity PROVINCE CITY --P X --t Y [--formula N]"
    QString summary;                          // one line in the command list
    void (*declare)(CommandLine &) = nullptr; // may be null: no options, no arguments
    int (*run)(CommandLine &) = nullptr;      // the exit code
    // Whether the command checks the count of its positional arguments itself (with its
    // own usage message); else exactly the declared ones are required.
    bool checksArguments = false;
};

// The options every command accepts, before or after its name.
void AddGlobalOptions(CommandLine &cl);

} // namespace pluvenor::cli

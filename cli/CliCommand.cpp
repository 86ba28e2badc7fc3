/*
 * Implements CommandLine, the per-command parser of pluvenor-cli, on top of QCommandLineParser. A
 * command first declares its options and positional arguments. Each declaration goes both to the
 * Qt parser and to local lists that drive recognition and the help text. parse then sorts the raw
 * arguments itself so that only declared options count as options, and passes the reordered list
 * to Qt. After parsing, session opens the shared program core on first use and remembers a failure
 * so that it is not retried.
 */
#include "CliCommand.h"

#include "CliSession.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// One line of a help table: the left column padded to `width`, a long one on its own line.
QString helpRow(const QString &left, const QString &text, int width = 30)
{
    // With the default width 30, "  --P X" (7 characters) is padded to 30 before the text. A left
    // column of 28 or more characters would leave fewer than two spaces, so its text moves to the
    // next line, indented by 30.
    const QString head = u"  "_s + left;
    if (head.size() + 2 > width)
        return head + u'\n' + QString(width, u' ') + text + u'\n';
    return head.leftJustified(width) + text + u'\n';
}

} // namespace

CommandLine::CommandLine(QString programName) : m_programName(std::move(programName))
{
    // "-h" is the only single-dash option; every other option is "--name".
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
}

CommandLine::~CommandLine() = default;

void CommandLine::addOption(const QStringList &names, const QString &description, const QString &valueName)
{
    // Registering the option in both places lets the Qt parser parse it and lets parse and
    // helpText see the declared options in declaration order.
    QCommandLineOption option(names, description, valueName);
    m_parser.addOption(option);
    m_options << option;
}

void CommandLine::addArgument(const QString &name, const QString &description)
{
    m_parser.addPositionalArgument(name, description);
    m_arguments.append({name, description});
}

bool CommandLine::parse(const QStringList &arguments)
{
    // QCommandLineParser reads every argument that starts with "-" as an option. Here only
    // "--name" and "-h" are options, so a value like "-2*3" stays positional: options (with
    // their values) go first, the positional arguments after a "--".
    QStringList options, positional;
    // Options are kept in order with their values and everything else goes in order to positional.
    // Qt then receives the program name, the options, "--" and the positionals.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // After a literal "--", every remaining argument is positional, even one like "--name".
        if (a == u"--"_s) {
            positional += arguments.mid(i + 1);
            break;
        }
        if (a == u"-h"_s) {
            options << a;
            continue;
        }
        // "-o" and the like: a declared one-letter option may also be written with one dash.
        const bool shortOption = a.size() == 2 && a[0] == u'-' && a[1] != u'-'
            && std::any_of(m_options.cbegin(), m_options.cend(),
                           [&](const QCommandLineOption &o) { return o.names().contains(a.mid(1)); });
        // A single-dash token such as "-1" or "-2*3" is positional. The only exception is exactly
        // "-" followed by a declared one-letter name, which is read as an option.
        if (!a.startsWith(u"--"_s) && !shortOption) {
            positional << a;
            continue;
        }
        // For the long form the name is the text after "--" up to any "=", so "--P=5" looks up
        // "P".
        const QString name = shortOption ? a.mid(1) : a.mid(2).section(u'=', 0, 0);
        const auto found = std::find_if(m_options.cbegin(), m_options.cend(),
                                        [&](const QCommandLineOption &o) { return o.names().contains(name); });
        if (found == m_options.cend()) {
            err(u"未知选项：%1"_s.arg(a.section(u'=', 0, 0)));
            return false;
        }
        options << a;
        // An option with a value name takes the next argument as its value unless it was written
        // as "--name=value". The next argument is taken even when it starts with "-", so "--t -1"
        // keeps "-1" as the value.
        if (!found->valueName().isEmpty() && !a.contains(u'=')) {
            if (i + 1 >= arguments.size()) {
                err(u"选项 %1 缺少取值"_s.arg(a));
                return false;
            }
            options << arguments[++i];
        }
    }
    // The "--" placed before the positionals stops Qt from reading any of them as options; any
    // error Qt still finds is printed the same way.
    if (!m_parser.parse(QStringList{m_programName} + options + QStringList{u"--"_s} + positional)) {
        err(m_parser.errorText());
        return false;
    }
    return true;
}

bool CommandLine::bothSet(const QString &a, const QString &b) const
{
    // Returns true, after printing the message, only when both options are set.
    if (!isSet(a) || !isSet(b))
        return false;
    err(u"出错：选项 --%1 与 --%2 不能同时使用"_s.arg(a, b));
    return true;
}

QString CommandLine::helpText(const QString &synopsis, const QString &summary) const
{
    QString text = u"usage: %1 %2\n\n%3\n"_s.arg(m_programName, synopsis, summary);
    if (!m_arguments.isEmpty()) {
        text += u"\nArguments:\n"_s;
        for (const auto &[name, description] : m_arguments)
            text += helpRow(name, description);
    }
    text += u"\nOptions:\n"_s;
    for (const QCommandLineOption &o : m_options) {
        QStringList names;
        for (const QString &n : o.names())
            names << ((n == u"h"_s || n == u"o"_s) ? u"-"_s + n : u"--"_s + n);
        QString left = names.join(u", "_s);
        if (!o.valueName().isEmpty())
            left += u' ' + o.valueName();
        text += helpRow(left, o.description());
    }
    if (!m_notes.isEmpty())
        text += u'\n' + m_notes + (m_notes.endsWith(u'\n') ? u""_s : u"\n"_s);
    return text;
}

Session *CommandLine::session()
{
    // m_sessionFailed keeps a failed open from being retried, and its messages from being printed
    // again; after a failure every call returns nullptr.
    if (!m_session && !m_sessionFailed) {
        // programDir is read on the first call only, so it has to be set before the first
        // session() call.
        m_session = std::make_unique<Session>(programDir);
        if (!m_session->open()) {
            m_session.reset();
            m_sessionFailed = true;
        }
    }
    return m_session.get();
}

void AddGlobalOptions(CommandLine &cl)
{
    cl.addOption({u"program-dir"_s},
                 u"read the user files (自定义暴雨强度公式.txt, 自定义管道.ini) from DIR instead of the "
                 "program's folder"_s,
                 u"DIR"_s);
    cl.addOption({u"h"_s, u"help"_s}, u"print this help"_s);
}

} // namespace pluvenor::cli

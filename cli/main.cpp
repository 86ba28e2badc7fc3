// pluvenor-cli: the program's calculations without a window, for scripts, batch work and
// checks. Every command runs the same core as the main window.
//
// pluvenor-cli [--program-dir DIR] COMMAND [ARGUMENTS]: the first positional argument
// names the command; the command's own parser reads the rest.
#include "CliCommand.h"
#include "CliSession.h"

#include "common/Error.h"
#include "common/LeftoverFiles.h"
#include "common/ProgramPaths.h"
#include "common/UserFilesFolder.h"
#include "update/UpdateInstaller.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;
using namespace pluvenor::cli;

namespace pluvenor::cli {
// The command groups, each in its own cli/Command<Group>.cpp. A new group adds its
// declaration here and one line to `commandGroups` below.
QList<CliCommand> formulaCommands();     // key, provinces, cities, eval, formulas, intensity
QList<CliCommand> reportCommands();      // report
QList<CliCommand> userFormulaCommands(); // user-formula
QList<CliCommand> updateCommands();      // update
QList<CliCommand> toolCommands();        // pipe-tool, ditch-tool, pipe-material
QList<CliCommand> networkCommands();     // network calc, network convert
QList<CliCommand> pipesCommands();       // pipes
QList<CliCommand> pictureCommands();     // formula-picture
QList<CliCommand> stormCommands();       // storm table, storm chicago
} // namespace pluvenor::cli

namespace {

// The command list, in the order of the help.
const QList<CliCommand> &commandTable()
{
    static const QList<CliCommand> table = [] {
        const QList<QList<CliCommand> (*)()> commandGroups = {
            formulaCommands, reportCommands, networkCommands, pipesCommands, userFormulaCommands,
            updateCommands,  toolCommands,   pictureCommands, stormCommands,
        };
        QList<CliCommand> all;
        for (auto group : commandGroups)
            all += group();
        return all;
    }();
    return table;
}

QString usageText()
{
    QString text = u"usage: pluvenor-cli [--program-dir DIR] COMMAND [ARGUMENTS]\n"
                   "       pluvenor-cli COMMAND --help    the arguments and options of COMMAND\n\nCommands:\n"_s;
    for (const CliCommand &c : commandTable()) {
        const QString head = u"  "_s + c.synopsis;
        if (head.size() + 2 > 32)
            text += head + u'\n' + QString(32, u' ') + c.summary + u'\n';
        else
            text += head.leftJustified(32) + c.summary + u'\n';
    }
    text += uR"(
Global option:
  --program-dir DIR   read the user files (自定义暴雨强度公式.txt, 自定义管道.ini) from DIR
                      instead of the program's folder

User files live beside the program (or in DIR) when that folder can be written; a
program folder the user cannot write (a system install) keeps them in the user's data
folder instead:
  %1

Exit codes: 0 done; 1 calculation error (message on standard error, the report built so
far on standard output); 2 bad arguments or an invalid input.
)"_s;
    return text.arg(UserFilesFolderText(UserFilesFolder(QCoreApplication::applicationDirPath())));
}

int unknownCommand(const QString &command)
{
    err(u"未知命令或参数个数不对：%1（见 pluvenor-cli --help）"_s.arg(command));
    return 2;
}

int run(const QStringList &args)
{
    // Global options come before the command name: the first argument that is not one of
    // them (nor the value of --program-dir) is the command.
    CommandLine global;
    AddGlobalOptions(global);
    qsizetype commandAt = 0;
    while (commandAt < args.size()) {
        const QString &a = args[commandAt];
        if (a == u"--program-dir"_s)
            commandAt += 2;
        else if (a.startsWith(u"--"_s) || a == u"-h"_s)
            ++commandAt;
        else
            break;
    }
    if (!global.parse(args.mid(0, std::min(commandAt, args.size()))))
        return 2;
    if (commandAt >= args.size()) {
        // Help asked for: standard output, done. No command: standard error, bad arguments.
        if (global.helpRequested()) {
            out(usageText());
            return 0;
        }
        err(usageText().chopped(1));
        return 2;
    }
    const QString name = args[commandAt];
    const auto command = std::find_if(commandTable().cbegin(), commandTable().cend(),
                                      [&](const CliCommand &c) { return c.name == name; });
    if (command == commandTable().cend()) {
        if (global.helpRequested()) {
            out(usageText());
            return 0;
        }
        return unknownCommand(name);
    }

    CommandLine cl;
    AddGlobalOptions(cl);
    if (command->declare)
        command->declare(cl);
    if (!cl.parse(args.mid(commandAt + 1)))
        return 2;
    if (cl.helpRequested() || global.helpRequested()) {
        out(cl.helpText(command->synopsis, command->summary));
        return 0;
    }
    if (!command->checksArguments && cl.arguments().size() != cl.declaredArguments())
        return unknownCommand(name);
    cl.programDir = cl.isSet(u"program-dir"_s) ? cl.value(u"program-dir"_s)
        : global.isSet(u"program-dir"_s)       ? global.value(u"program-dir"_s)
                                               : QCoreApplication::applicationDirPath();
    if (!QFileInfo(cl.programDir).isDir()) {
        err(u"出错：程序目录不存在：%1"_s.arg(cl.programDir));
        return 2;
    }
    // As the window does at its start: an update cut off by a kill is finished or rolled
    // back before anything reads the program folder; leftovers of killed runs go.
    if (const UpdateRecovery recovery = RecoverInterruptedUpdate(cl.programDir); !recovery.note.isEmpty())
        err(recovery.note);
    {
        const ProgramPaths paths = MakeProgramPaths(cl.programDir);
        RemoveLeftoverFiles(DefaultLeftoverPlaces(paths.UserFormulaFile, paths.UserPipeFile, paths.OptionsIniPath));
    }
    try {
        return command->run(cl);
    } catch (const Error &e) {
        err(u"出错："_s + e.message());
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own notices (the runtime folder, fonts) are not the program's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            err(message);
    });
    // Report columns are measured with the main window's font: a font system is needed,
    // a screen is not. The storm pictures are drawn by Qt Charts, which needs QApplication.
    // Windows' own platform shows no window either and has the system's fonts; Qt's
    // offscreen platform has none there (every character would measure the same).
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QApplication app(argc, argv);
    return run(app.arguments().mid(1));
}

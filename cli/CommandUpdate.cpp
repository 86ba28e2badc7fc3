// The update without a window, for administrators who keep portable installs current by
// script: update [--server URL] [--check].
#include "CliCommand.h"
#include "CliSession.h"

#include "common/ProgramPaths.h"
#include "common/ServerAddress.h"
#include "common/Version.h"
#include "update/PackageSignature.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"
#include "update/Updater.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

void declareUpdate(CommandLine &cl)
{
    cl.addOption({u"server"_s}, u"scheme and host of the update server (default: options.ini, else the build's)"_s,
                 u"URL"_s);
    cl.addOption({u"check"_s}, u"only print the latest version and its notes, or 已经是最新版本了"_s);
    cl.setNotes(u"Without --check a newer version is downloaded, verified (the SHA-256 digest the server announces;\n"
                "over http also the maker's Ed25519 signature) and installed into the program folder\n"
                "(--program-dir DIR); nothing is started. An update cut off earlier is finished or rolled back first.\n"
                "Exit codes: 0 installed or nothing to do; 1 refused or failed; 2 bad arguments."_s);
}

int runUpdate(CommandLine &cl)
{
    const QString optionsIni = MakeProgramPaths(cl.programDir).OptionsIniPath;
    const QString server = cl.isSet(u"server"_s) ? cl.value(u"server"_s) : MakerServerAddress(optionsIni);
    UpdateHttp http;
    const UpdateAnswer answer = CheckForUpdate(http, server); // errors: exit 1 with "出错："
    if (!IsNewerVersion(answer.versionNumber, ProgramVersion)) {
        out(UpToDateMessage() + u'\n');
        return 0;
    }
    if (cl.isSet(u"check"_s)) {
        out(answer.version + u'\n');
        for (const QString &note : answer.notes)
            out(note + u'\n');
        return 0;
    }
    if (!ProgramFolderIsWritable(cl.programDir)) {
        err(u"出错："_s + SystemInstallUpdateMessage());
        return 1;
    }
    // The program file of the running version carries its version in its name and is never
    // replaced by one of the same name; this command itself may be replaced.
    const QStringList oldList = RunningVersionFileList();
    const QString oldProgram = ProgramFileOfList(oldList);
    const UpgradeTarget target{cl.programDir, oldList, oldProgram.isEmpty() ? QStringList() : QStringList{oldProgram},
                               UpdatePublicKey(optionsIni)};
    QString newProgram;
    if (!DownloadAndInstallUpdate(http, answer, target, {}, &newProgram))
        return 1;
    out(u"已升级到版本%1：%2\n"_s.arg(answer.version, newProgram));
    return 0;
}

} // namespace

QList<CliCommand> updateCommands()
{
    return {{u"update"_s, u"update [--server URL] [--check]"_s,
             u"check for a newer version and install it into the program folder"_s, declareUpdate, runUpdate}};
}

} // namespace pluvenor::cli

#pragma once
#include "update/UpdateAnswer.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace pluvenor {

class UpdateHttp;

// The message of a package that failed verification (after "出错：").
QString PackageVerificationFailedMessage();

// Asks the server for the latest version; throws pluvenor::Error (no connection, an HTTP
// error status, an answer without a version number).
UpdateAnswer CheckForUpdate(UpdateHttp &http, const QString &serverAddress);

// Where and what an upgrade installs.
struct UpgradeTarget {
    QString programDir;       // the program folder
    QStringList oldList;      // the running version's file list
    QStringList runningNames; // files of the program folder that run now (relative)
    QByteArray publicKey;     // the maker's Ed25519 key (UpdatePublicKey); empty: none
};

// Progress as the update window's bar shows it: the range becomes 0 … expected + 1000000
// when the download starts, the position follows the bytes received, then grows by
// 450000 after unpacking, 450000 after the installation and 100000 at the end.
struct UpgradeProgress {
    std::function<void(qint64 maximum)> setRange;
    std::function<void(qint64 position)> setPosition;
};

// Downloads the package of `answer` into programDir/update/update.zip, verifies it,
// unpacks it within the limits of `http` and installs the new version in stages (see
// InstallUnpackedUpdate; an installation cut off earlier is recovered first). The package
// is trusted when
//  - its SHA-256 equals the digest the answer announced ("sha256=" in the fragment), when
//    it announced one, and
//  - its Ed25519 signature ("sig=" in the fragment, else the detached file <package>.sig)
//    is valid for target.publicKey, when there is a signature and a key;
//  - over plain http (the check or the package) a valid signature is required; over https
//    at least one of the two checks must have been made.
// Returns false when the user cancelled the download (nothing installed, no message);
// throws pluvenor::Error on every failure, with the program folder as it was.
// *newProgram: the new program file to start, or empty.
bool DownloadAndInstallUpdate(UpdateHttp &http, const UpdateAnswer &answer, const UpgradeTarget &target,
                              const UpgradeProgress &progress, QString *newProgram);

// The running program's files inside the program folder, relative to it (the program
// file itself, when it lies there).
QStringList RunningProgramNames(const QString &programDir, const QString &applicationFilePath);

// Where the platform cannot delete or replace a running program file (Windows), the
// batch file "update.bat" removes what the upgrade left behind once this program has
// ended, and deletes itself; it is started hidden. Elsewhere it does nothing.
void WriteUpdateBatch(const QString &programDir, const QString &leftoverPath);

} // namespace pluvenor

namespace pluvenor {

// Where the program folder cannot be written (a system install), the program is updated
// by the system's package manager: the update item says so and does nothing else.
bool ProgramFolderIsWritable(const QString &programDir);
QString SystemInstallUpdateMessage();
// The texts of the check.
QString UpToDateMessage();          // "已经是最新版本了"
QString ProtectionSoftwareNotice(); // shown before the upgrade starts

} // namespace pluvenor

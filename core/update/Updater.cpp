/*
 * The top layer of updating: CheckForUpdate asks the server whether an update exists, and
 * DownloadAndInstallUpdate downloads, verifies, unpacks and installs the package through
 * UpdatePackage and UpdateInstaller. Both run inside withPlainMessages, so every pluvenor::Error
 * leaving them carries text cleaned by PlainServerLines. The install path first settles any
 * interrupted installation, then works only inside programDir/update. WriteUpdateBatch and the
 * message functions serve the caller once an update has run or been refused.
 */
#include "update/Updater.h"

#include "common/Error.h"
#include "common/TextCodec.h"
#include "update/PackageSignature.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString PackageVerificationFailedMessage()
{
    return u"升级包校验失败，可能已损坏或被篡改，没有安装"_s;
}

namespace {

// Messages of the update quote what the server sent (addresses, names in the package,
// Qt's own texts that quote the server): whatever quotes what, none of it reaches a
// terminal or a window uncleaned.
template <typename Run> auto withPlainMessages(Run run)
{
    // Only pluvenor::Error is rewrapped. Any other exception passes through unchanged, and the
    // return value of `run` is passed straight back.
    try {
        return run();
    } catch (const Error &e) {
        throw Error(PlainServerLines(e.message()));
    }
}

bool downloadAndInstall(UpdateHttp &http, const UpdateAnswer &answer, const UpgradeTarget &target,
                        const UpgradeProgress &progress, QString *newProgram);

} // namespace

UpdateAnswer CheckForUpdate(UpdateHttp &http, const QString &serverAddress)
{
    return withPlainMessages([&] {
        const QUrl url = UpdateCheckUrl(serverAddress);
        UpdateAnswer answer = ParseUpdateAnswer(http.get(url));
        // Redirects never lead from https to http (UpdateHttp), so the scheme asked is the one used.
        answer.overHttps = url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
        return answer;
    });
}

QStringList RunningProgramNames(const QString &programDir, const QString &applicationFilePath)
{
    // Gives the running program's path relative to programDir. For example, /opt/p with
    // /opt/p/bin/x gives "bin/x", and /usr/bin/x gives "../../usr/bin/x", which is refused. A path
    // still absolute (another drive) is refused as well, leaving the list empty.
    const QString relative = QDir(programDir).relativeFilePath(QFileInfo(applicationFilePath).absoluteFilePath());
    if (relative.startsWith(u"../"_s) || QDir::isAbsolutePath(relative))
        return {};
    return {relative};
}

bool DownloadAndInstallUpdate(UpdateHttp &http, const UpdateAnswer &answer, const UpgradeTarget &target,
                              const UpgradeProgress &progress, QString *newProgram)
{
    return withPlainMessages([&] { return downloadAndInstall(http, answer, target, progress, newProgram); });
}

namespace {

bool downloadAndInstall(UpdateHttp &http, const UpdateAnswer &answer, const UpgradeTarget &target,
                        const UpgradeProgress &progress, QString *newProgram)
{
    const std::optional<QByteArray> digest = PackageDigest(answer.packageAddress);
    std::optional<QByteArray> signature = PackageSignature(answer.packageAddress);
    const std::optional<qint64> announcedSize = PackageAnnouncedSize(answer.packageAddress);
    const QUrl url = PackageUrl(answer.packageAddress);
    // The download counts as https only when both the check and the package URL used https. An
    // https answer naming an http package is treated as http.
    const bool overHttps = answer.overHttps && url.scheme().compare(u"https"_s, Qt::CaseInsensitive) == 0;
    // Refused before any download: nothing to verify against.
    if (!overHttps && target.publicKey.isEmpty())
        throw Error(PackageVerificationFailedMessage()
                    + u"（通过http下载的升级包必须有签名，但程序没有验证签名的公钥）"_s);
    // Over https, a digest or a signature must come with the address. A signature alone is refused
    // later unless a public key exists.
    if (overHttps && !digest && !signature)
        throw Error(PackageVerificationFailedMessage() + u"（服务器没有提供校验数据）"_s);

    const QString root = QDir(target.programDir).absolutePath() + u'/';
    const QString updateDir = root + UpdateFolderName() + u'/';
    // The link test comes before recovery and before clearing update/, so that nothing here
    // empties a folder a link points at.
    if (UpdateWorkFolderIsLink(root))
        throw Error(u"“update”或“update-backup”是一个链接，升级已拒绝"_s);
    // Recovery runs first because an existing journal gives update/ to the cut-off installation.
    // Clearing it before recovery could destroy the files a roll-forward needs.
    const UpdateRecovery recovery = RecoverInterruptedUpdate(root);
    if (recovery.outcome == UpdateRecovery::Busy)
        throw Error(u"另一个程序正在升级，请稍后再试"_s);
    if (recovery.outcome == UpdateRecovery::Failed)
        throw Error(recovery.note);
    // A work folder left by an upgrade that was cut off before installing holds nothing of value.
    if (QFileInfo::exists(updateDir) && !QDir(updateDir).removeRecursively())
        throw Error(u"无法清空文件夹“%1”"_s.arg(QDir::toNativeSeparators(updateDir)));
    if (!QDir().mkpath(updateDir))
        throw Error(u"无法创建文件夹“%1”"_s.arg(QDir::toNativeSeparators(updateDir)));
    // Removes update/ on a failure or cancel, but only while no journal exists. From the journal's
    // creation on, the files belong to InstallUnpackedUpdate or to the next start's recovery.
    const auto dropWorkFolder = [&] {
        // Once an installation has its journal, update/ belongs to it (and to its recovery).
        if (!QFileInfo::exists(root + UpdateJournalName()))
            QDir(updateDir).removeRecursively();
    };
    const QString zipPath = updateDir + PackageFileName();

    // Progress uses a scale whose last 1000000 units cover unpacking (450000), installing (450000)
    // and finishing (100000). With an expected 5000000 bytes the range is 6000000, and the
    // position moves 5000000, 5450000, 5900000, 6000000. With no known size, the range stays
    // 1000000.
    qint64 maximum = 1000000, position = 0;
    const auto advance = [&](qint64 by) {
        position += by;
        if (progress.setPosition)
            progress.setPosition(position);
    };
    try {
        // Over http with no signature in the address, a detached signature is fetched from the
        // package path with ".sig" appended.
        if (!overHttps && !signature) {
            QUrl detached = url;
            detached.setPath(url.path() + u".sig"_s);
            QByteArray text;
            try {
                text = http.get(detached);
            } catch (const Error &e) {
                // A cancelled fetch ends quietly with false instead of an error.
                if (http.cancelled()) {
                    dropWorkFolder();
                    return false;
                }
                throw Error(PackageVerificationFailedMessage() + u"（升级包没有签名：%1）"_s.arg(e.message()));
            }
            signature = ParseSignatureText(text);
            if (!signature)
                throw Error(PackageVerificationFailedMessage() + u"（签名文件格式无效）"_s);
        }
        bool rangeSet = false;
        // The answer may name a smaller size, never a larger cap.
        const qint64 maxBytes
            = std::min(announcedSize.value_or(http.limits().packageBytes), http.limits().packageBytes);
        const bool done = http.download(url, zipPath, maxBytes, [&](qint64 received, qint64 expected) {
            if (!rangeSet && expected >= 0) {
                rangeSet = true;
                maximum = expected + 1000000;
                if (progress.setRange)
                    progress.setRange(maximum);
            }
            position = received;
            if (progress.setPosition)
                progress.setPosition(position);
        });
        // A false from download means no package. The work folder is dropped and false is returned
        // without an error.
        if (!done) {
            dropWorkFolder();
            return false;
        }
        if (digest && FileSha256(zipPath) != *digest)
            throw Error(PackageVerificationFailedMessage());
        if (signature && !target.publicKey.isEmpty() && !VerifyPackageSignature(zipPath, *signature, target.publicKey))
            throw Error(PackageVerificationFailedMessage() + u"（签名无效）"_s);
        if (!overHttps && (!signature || target.publicKey.isEmpty()))
            throw Error(PackageVerificationFailedMessage() + u"（升级包没有签名）"_s);
        if (overHttps && !digest && target.publicKey.isEmpty())
            throw Error(PackageVerificationFailedMessage() + u"（程序没有验证签名的公钥）"_s);
        UnpackUpdatePackage(zipPath, updateDir, http.limits().unpackedBytes, http.limits().unpackRatio);
        QFile::remove(zipPath);
        advance(450000);
        const QString program = InstallUnpackedUpdate(root, target.oldList, target.runningNames);
        advance(450000);
        if (newProgram)
            *newProgram = program;
    } catch (...) {
        dropWorkFolder();
        throw;
    }
    advance(100000);
    return true;
}

} // namespace

void WriteUpdateBatch(const QString &programDir, const QString &leftoverPath)
{
#if defined(Q_OS_WIN)
    const QString batch = QDir(programDir).absoluteFilePath(u"update.bat"_s);
    const QString target = QDir::toNativeSeparators(leftoverPath);
    // The script retries rd until the folder is gone, then deletes itself through %0. It is
    // written in GBK and run detached by cmd /c.
    const QString text = u"@echo on\r\n:try\r\nrd /s /q \"%1\"\r\nif exist \"%1\" goto try\r\ndel %0\r\n"_s.arg(target);
    QSaveFile file(batch);
    if (!file.open(QIODevice::WriteOnly) || file.write(toGbk(text)) < 0 || !file.commit())
        throw Error(u"无法写入文件“%1”：%2"_s.arg(QDir::toNativeSeparators(batch), file.errorString()));
    QProcess::startDetached(u"cmd.exe"_s, {u"/c"_s, QDir::toNativeSeparators(batch)});
#else
    // A running program file can be renamed and deleted here: nothing is left behind.
    (void)programDir;
    (void)leftoverPath;
#endif
}

} // namespace pluvenor

namespace pluvenor {

bool ProgramFolderIsWritable(const QString &programDir)
{
    const QFileInfo info(programDir);
    // True only for an existing directory that the process may write to. A missing path gives
    // false.
    return info.isDir() && info.isWritable();
}

QString SystemInstallUpdateMessage()
{
    return u"本程序安装在系统目录中，由系统的软件包管理器负责升级，请使用软件包管理器更新。"_s;
}

QString UpToDateMessage()
{
    return u"已经是最新版本了"_s;
}

QString ProtectionSoftwareNotice()
{
    return u"防护软件可能影响自动升级\r\n如不能正常升级，请关闭防护软件或直接到网站下载"_s;
}

} // namespace pluvenor

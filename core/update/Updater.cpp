#include "update/Updater.h"

#include "common/Error.h"
#include "common/TextCodec.h"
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

UpdateAnswer CheckForUpdate(UpdateHttp &http, const QString &serverAddress)
{
    return ParseUpdateAnswer(http.get(UpdateCheckUrl(serverAddress)));
}

QStringList RunningProgramNames(const QString &programDir, const QString &applicationFilePath)
{
    const QString relative = QDir(programDir).relativeFilePath(QFileInfo(applicationFilePath).absoluteFilePath());
    if (relative.startsWith(u"../"_s) || QDir::isAbsolutePath(relative))
        return {};
    return {relative};
}

bool DownloadAndInstallUpdate(UpdateHttp &http, const UpdateAnswer &answer, const UpgradeTarget &target,
                              const UpgradeProgress &progress, QString *newProgram)
{
    // Without a digest there is nothing to verify against: refused before any download.
    const std::optional<QByteArray> digest = PackageDigest(answer.packageAddress);
    if (!digest)
        throw Error(PackageVerificationFailedMessage() + u"（服务器没有提供校验数据）"_s);
    const QUrl url = PackageUrl(answer.packageAddress);

    const QString root = QDir(target.programDir).absolutePath() + u'/';
    const QString updateDir = root + UpdateFolderName() + u'/';
    // A work folder left by an upgrade that was cut off holds nothing of value.
    if (QFileInfo::exists(updateDir))
        QDir(updateDir).removeRecursively();
    if (!QDir().mkpath(updateDir))
        throw Error(u"无法创建文件夹“%1”"_s.arg(QDir::toNativeSeparators(updateDir)));
    const auto dropWorkFolder = [&] { QDir(updateDir).removeRecursively(); };
    const QString zipPath = updateDir + PackageFileName();

    qint64 maximum = 1000000, position = 0;
    const auto advance = [&](qint64 by) {
        position += by;
        if (progress.setPosition)
            progress.setPosition(position);
    };
    try {
        bool rangeSet = false;
        const bool done = http.download(url, zipPath, [&](qint64 received, qint64 expected) {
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
        if (!done) {
            dropWorkFolder();
            return false;
        }
        if (FileSha256(zipPath) != *digest)
            throw Error(PackageVerificationFailedMessage());
        UnpackUpdatePackage(zipPath, updateDir);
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

void WriteUpdateBatch(const QString &programDir, const QString &leftoverPath)
{
#if defined(Q_OS_WIN)
    const QString batch = QDir(programDir).absoluteFilePath(u"update.bat"_s);
    const QString target = QDir::toNativeSeparators(leftoverPath);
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

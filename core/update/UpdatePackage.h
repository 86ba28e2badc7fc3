#pragma once
#include <QString>
#include <QStringList>

namespace pluvenor {

// The update package: a zip archive of the new version's files and its file list
// "update.ini", unpacked into the folder "update" of the program folder.
//
// Entries and list lines are paths relative to the program folder ("\" or "/" between
// folders). Anything that could write elsewhere is refused for the whole package before
// a single file is written: an absolute path, a drive letter or other ":", a ".." step,
// an empty step, or an entry that is a symbolic link.

// Whether a relative path of a package entry or a list line stays inside its folder on
// every system: no step that Windows resolves to "." or ".." or to nothing (trailing dots
// and blanks dropped), no character Windows refuses in a name (: * ? " < > |) and no
// control or format character.
bool IsSafeRelativePath(const QString &path);

// A step of a path as Windows resolves it when it looks the file up: trailing dots and
// blanks dropped, letter case folded ("Options.INI. " → "options.ini").
QString WindowsResolvedName(const QString &step);
// The whole path so resolved, step by step, with "/" between the steps: two list lines
// name the same file on Windows exactly when their keys are equal.
QString WindowsPathKey(const QString &path);

// The path with "/" between folders (list lines use "\").
QString NormalisedListPath(const QString &path);

// A file list: one path per line, blank lines ignored, lines trimmed; a byte-order mark
// decides the encoding, else GBK. Throws pluvenor::Error on a line that is not a safe
// relative path.
QStringList ParseFileList(const QByteArray &bytes);
// Reads a file list from a file (regular files only); throws pluvenor::Error.
QStringList ReadFileList(const QString &path);

// The running version's list, carried inside the program.
QStringList RunningVersionFileList();

// The name of the package file and of the list inside it.
inline QString UpdateFolderName()
{
    return QStringLiteral("update");
}
inline QString PackageFileName()
{
    return QStringLiteral("update.zip");
}
inline QString FileListName()
{
    return QStringLiteral("update.ini");
}

// Checks every entry of the zip archive at `zipPath`, then unpacks it into `folder`
// with its folder structure. Throws pluvenor::Error (nothing written) when the archive
// cannot be read or holds an unsafe entry. A zip bomb is stopped both by what the archive
// declares and by the bytes actually written: all files together at most
// `maxUnpackedBytes`, and at most `maxRatio` times the archive's own size; files already
// written then stay in `folder` for the caller to drop.
void UnpackUpdatePackage(const QString &zipPath, const QString &folder, qint64 maxUnpackedBytes, qint64 maxRatio);

// Files of the program folder that belong to the user or to the update itself: a package
// whose list names one of them (in any folder, as Windows resolves the name: any letter
// case, trailing dots and blanks; or by an 8.3 alias such as "OPTION~1.INI"), or anything
// under update/ or update-backup/, is refused whole.
bool IsProtectedProgramFolderPath(const QString &listLine);

} // namespace pluvenor

#pragma once
#include <QString>

namespace pluvenor {

// Where the user files (自定义暴雨强度公式.txt, 自定义管道.ini) live. Beside the program, as
// users of the portable program have always kept them, when that folder can be written;
// a system install (a program folder the user cannot write) keeps them in the user's data
// folder instead, for reading and writing alike.

// The user's data folder of the program: <QStandardPaths::GenericDataLocation>/Tarvelin/
// Pluvenor/ (the AppDataLocation of the organisation Tarvelin and the application
// Pluvenor), the same for the window and pluvenor-cli. Ends in "/".
QString UserDataFolder();

// True when a file can be created in the folder (tried, not guessed from permission bits).
bool IsWritableFolder(const QString &folder);

// exeDir when it can be written, else dataFolder (created when missing; empty: the
// user's data folder). Ends in "/".
QString UserFilesFolder(const QString &exeDir, const QString &dataFolder = QString());

// The line the about box and `pluvenor-cli --help` show: "自定义公式和管道文件位置：<folder>".
QString UserFilesFolderText(const QString &folder);

} // namespace pluvenor

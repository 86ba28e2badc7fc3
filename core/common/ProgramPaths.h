#pragma once
#include <QString>

namespace pluvenor {

// The program-wide paths, built once at start.
struct ProgramPaths {
    QString ExeDir;           // folder of the program (or the folder given with --program-dir), ends in "/"
    QString OptionsIniPath;   // <roaming app data>/Tarvelin/Pluvenor/options.ini
    QString UserFormulaFile;  // ExeDir + "自定义暴雨强度公式.txt"
    QString UserPipeFile;     // ExeDir + "自定义管道.ini"
    QString DatabaseTempFile; // this run's private copy of the formula database
};

// Settings folder under the given application-data folder, without a doubled separator.
QString SettingsFolderPath(const QString &appDataFolder);

// Builds the paths for a program folder and creates the settings folder when missing.
// appDataFolder empty: the platform's per-user roaming settings folder.
ProgramPaths MakeProgramPaths(const QString &exeDir, const QString &appDataFolder = QString());

// After an update: when ExeDir has no "res" folder, create it, copy "update/res" into it
// and delete "update". Every failure is ignored.
void HandOverPictureFolder(const QString &exeDir);

// Writes the embedded formula database to a new, uniquely named file in the temporary
// folder and returns its path. Throws Error with the system's message on failure.
QString WriteDatabaseTempFile();

// Removes this run's temporary database copy.
void RemoveDatabaseTempFile(const QString &path);

} // namespace pluvenor

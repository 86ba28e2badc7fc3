#pragma once
#include <QString>
#include <QStringList>

namespace pluvenor {

// Temporary files that a killed run of the program leaves behind, removed at the next
// start: the private copies of the formula database ("pluvenor-XXXXXX.db" in the temporary
// folder), the half-written copies beside the files the program saves ("NAME.XXXXXX",
// QSaveFile's), and empty ".trashinfo" files of the trash (a kill between the two steps of
// moving an old calculation book to the trash). Only regular files of this user, older than
// `minimumAgeSeconds` (a running program's files are younger), and only these names.
struct LeftoverPlaces {
    QString tempFolder;      // where the database copies go
    QStringList savedFiles;  // files the program saves by name: their copies lie beside them
    QString trashInfoFolder; // the trash's "info" folder; empty: none
};

// The places of this run: the temporary folder, the user formula file, the user pipe file
// and options.ini, the trash of the user's home.
LeftoverPlaces DefaultLeftoverPlaces(const QString &userFormulaFile, const QString &userPipeFile,
                                     const QString &optionsIniPath);

// Removes what it finds; returns the paths removed. Never throws.
QStringList RemoveLeftoverFiles(const LeftoverPlaces &places, int minimumAgeSeconds = 60);

} // namespace pluvenor

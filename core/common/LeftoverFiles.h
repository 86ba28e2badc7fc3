#pragma once
#include <QString>
#include <QStringList>

namespace pluvenor {

// Temporary files that a killed run of the program leaves behind, removed at the next
// start: the private copies of the formula database ("pluvenor-XXXXXX.db" in the temporary
// folder), the half-written copies beside the files the program saves ("NAME.XXXXXX" of
// earlier versions, which wrote through QSaveFile, and RemoveLeftoversIn's), and empty ".trashinfo" files of the trash (a kill between the two steps of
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

// Removes what it finds, and what RemoveLeftoversIn finds in the folders of the saved
// files; returns the paths removed. Never throws.
QStringList RemoveLeftoverFiles(const LeftoverPlaces &places, int minimumAgeSeconds = 60);

// The start of the name of the private folder in which a calculation book keeps the old
// book's second name while the new book takes the book's name.
inline QString BookKeepFolderPrefix()
{
    return QStringLiteral(".pluvenor-book-");
}

// What killed writes left in one folder, removed before the next write there (and at the
// start, in the folders of the user's files): the temporary files of WriteWholeFile
// (".pluvenor-save-XXXXXX") and the folders of old books (".pluvenor-book-XXXXXX"), each
// name with exactly six letters or digits. Only entries of this user older than
// `minimumAgeSeconds`: a file only when it is a regular file, a folder only when it is a
// real folder (not a link) holding nothing but regular files; links are never followed.
// An old book that has no other name any more (the kill came after the new book took its
// name) goes to the trash where there is one, as the write meant to do; one that the book
// still carries is only unlinked. Returns the paths removed. Never throws.
QStringList RemoveLeftoversIn(const QString &folder, int minimumAgeSeconds = 60);

} // namespace pluvenor

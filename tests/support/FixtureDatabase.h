/*
 * Builds a SQLite file in the given folder from the schema script and then the test's statements,
 * all in one transaction, and returns its path; any failure throws std::runtime_error.
 */
#pragma once
// A small formula database for tests: the shipped schema plus the rows a test gives.
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace pluvenor::test {

inline QString makeFixtureDatabase(const QTemporaryDir &dir, const QStringList &statements,
                                   const QString &fileName = QStringLiteral("fixture.db"))
{
    const QString path = dir.filePath(fileName);
    // Removing an earlier file makes each build start empty instead of adding to old rows.
    QFile::remove(path);
    const QString connection = QStringLiteral("fixture-builder");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (!db.open())
            throw std::runtime_error("cannot create fixture database");
        QFile schema(QStringLiteral(PLUVENOR_SOURCE_DIR "/resources/database/00-schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the schema");
        QStringList all;
        // Each kept line runs as one statement, so the schema script is read one statement per
        // line.
        for (const QString &line : QString::fromUtf8(schema.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QStringLiteral("--")))
                all << line;
        all << statements;
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA synchronous = OFF"));
        db.transaction();
        for (const QString &s : all)
            if (!q.exec(s))
                throw std::runtime_error(QString(s + QStringLiteral(": ") + q.lastError().text()).toStdString());
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return path;
}

} // namespace pluvenor::test

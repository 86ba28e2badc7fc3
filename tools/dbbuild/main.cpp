// pluvenor-dbbuild OUTPUT.db SOURCE.sql...
// Executes the SQL sources in order into a new database file. A statement ends with ";"
// at the end of a line; lines starting with "--" are comments. The file is written to a
// temporary name first and renamed, so a failed build never leaves a half database.
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

// This prints the error and returns 1, so callers can write `return fail(...)`.
static int fail(const QString &message)
{
    std::fprintf(stderr, "pluvenor-dbbuild: %s\n", message.toUtf8().constData());
    return 1;
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The program name is dropped, leaving the output path first and then the sources.
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2)
        return fail(u"usage: pluvenor-dbbuild OUTPUT.db SOURCE.sql..."_s);
    const QString output = args.first();
    const QString temp = output + u".part"_s;
    // A leftover .part file from an earlier run is removed, so the build starts from an empty
    // database.
    QFile::remove(temp);
    int result = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"build"_s);
        db.setDatabaseName(temp);
        if (!db.open())
            return fail(db.lastError().text());
        QSqlQuery q(db);
        // All sources run in one transaction, committed only if every statement succeeds.
        db.transaction();
        for (const QString &source : args.mid(1)) {
            QFile f(source);
            if (!f.open(QIODevice::ReadOnly))
                return fail(u"cannot read "_s + source);
            QTextStream in(&f);
            in.setEncoding(QStringConverter::Utf8);
            QString statement;
            int lineNo = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                ++lineNo;
                const QString trimmed = line.trimmed();
                // Only whole lines are skipped. A "--" after code stays part of the statement.
                if (trimmed.isEmpty() || trimmed.startsWith(u"--"_s))
                    continue;
                statement += line + u'\n';
                // Lines gather until one ends with ";". For example, "CREATE TABLE t(" then "a
                // INT);" run as one statement.
                if (!trimmed.endsWith(u';'))
                    continue;
                if (!q.exec(statement)) {
                    // lineNo is the line of the closing ";" of the failed statement.
                    result = fail(u"%1:%2: %3"_s.arg(source).arg(lineNo).arg(q.lastError().text()));
                    break;
                }
                statement.clear();
            }
            if (result)
                break;
            // Text left over at the end of a source, with no ";", stops the build.
            if (!statement.trimmed().isEmpty()) {
                result = fail(source + u": statement without closing ';'"_s);
                break;
            }
        }
        if (result == 0) {
            // VACUUM runs after the commit, because SQLite does not allow it inside a transaction.
            db.commit();
            q.exec(u"VACUUM"_s);
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(u"build"_s);
    if (result != 0) {
        QFile::remove(temp);
        return result;
    }
    // QFile::rename does not replace an existing file, so the old output is removed first.
    QFile::remove(output);
    if (!QFile::rename(temp, output))
        return fail(u"cannot write "_s + output);
    return 0;
}

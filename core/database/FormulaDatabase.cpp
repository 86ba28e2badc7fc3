/*
 * Wraps one named Qt SQLite connection, opened read-only on a formula database file, and turns its
 * rows into plain structs. open() has to succeed before any query. Every query goes through run(),
 * which binds values and throws Error on failure. The column helpers read rows by name and give a
 * default when a column is missing. Storm rows with the hide column set are left out of the
 * province, city and formula lists. Cached automatic-choice rows are cleared on every open() and
 * close(), so they never outlive the file they came from.
 */
#include "database/FormulaDatabase.h"

#include "common/Error.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Gives each instance its own connection name, so several databases can be open at once; the
// atomic fetch-and-add keeps names distinct even when instances are made on different threads.
QAtomicInt connectionCounter;

// Returns an empty text, instead of failing, when the result has no such column, so a database
// lacking an optional column still loads.
QString text(const QSqlQuery &q, const QString &column)
{
    const int i = q.record().indexOf(column);
    return i < 0 ? QString() : q.value(i).toString();
}

// Like text(): 0.0 for a missing column, and also for a value QVariant cannot convert; integer()
// below does the same with 0.
double number(const QSqlQuery &q, const QString &column)
{
    const int i = q.record().indexOf(column);
    return i < 0 ? 0.0 : q.value(i).toDouble();
}

int integer(const QSqlQuery &q, const QString &column)
{
    const int i = q.record().indexOf(column);
    return i < 0 ? 0 : q.value(i).toInt();
}

// NULL or empty: in use; anything else (blanks included): ignored.
const QString notHidden = u"(hide IS NULL OR hide = '')"_s;

} // namespace

// fetchAndAddRelaxed returns the value before the increment, so the first instance is named
// pluvenor-formula-db-0 and the second pluvenor-formula-db-1.
FormulaDatabase::FormulaDatabase()
    : m_connection(u"pluvenor-formula-db-%1"_s.arg(connectionCounter.fetchAndAddRelaxed(1)))
{ }

FormulaDatabase::~FormulaDatabase()
{
    // The connection is closed before it is removed from Qt's registry; the contains() check skips
    // removal when open() never registered the name.
    close();
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::removeDatabase(m_connection);
}

void FormulaDatabase::open(const QString &path)
{
    m_autoCities.clear();
    close();
    // A reopen reuses the registered connection. Passing false keeps database() from opening it
    // with the old file name before the new one is set.
    QSqlDatabase db = QSqlDatabase::contains(m_connection) ? QSqlDatabase::database(m_connection, false)
                                                           : QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connection);
    db.setDatabaseName(path);
    // Read-only: the program never writes its database, and an existing file is required
    // (SQLite would otherwise create an empty one in its place).
    db.setConnectOptions(u"QSQLITE_OPEN_READONLY"_s);
    if (!db.open())
        throw Error(db.lastError().text());
    QSqlQuery q(db);
    // These results are not checked: the statements only size SQLite's page cache and keep
    // temporary tables in memory.
    q.exec(u"PRAGMA cache_size = 100000"_s);
    q.exec(u"PRAGMA temp_store = MEMORY"_s);
    // A file that is no database fails here, not at the first real query.
    if (!q.exec(u"SELECT count(*) FROM sqlite_master"_s)) {
        const QString message = q.lastError().text();
        // Releases the statement before closing, so that after the throw the connection is closed
        // and isOpen() reports false.
        q.finish();
        db.close();
        throw Error(message);
    }
}

bool FormulaDatabase::isOpen() const
{
    // False before the first open(), after a failed open() and after close().
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void FormulaDatabase::close()
{
    m_autoCities.clear();
    // The connection stays registered, so the next open() can reuse its name.
    if (QSqlDatabase::contains(m_connection))
        QSqlDatabase::database(m_connection, false).close();
}

namespace {
// Values are bound by position, so the n-th ? in sql gets values[n]. The returned query stands
// before its first row, and callers step through it with next().
QSqlQuery run(const QString &connection, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(QSqlDatabase::database(connection, false));
    if (!q.prepare(sql))
        throw Error(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw Error(q.lastError().text());
    return q;
}
} // namespace

QStringList FormulaDatabase::options()
{
    // A table without a value column gives one empty text per row.
    QSqlQuery q = run(m_connection, u"SELECT * FROM options"_s);
    QStringList values;
    while (q.next())
        values << text(q, u"value"_s);
    return values;
}

QString FormulaDatabase::formulaCount()
{
    QSqlQuery q = run(m_connection, u"SELECT count(*) FROM storm"_s);
    // Counts every storm row, hidden ones included; an empty text if count returns no row.
    return q.next() ? q.value(0).toString() : QString();
}

QStringList FormulaDatabase::provinces()
{
    // DISTINCT keeps one entry per province, although each has many formula rows; with no ORDER BY
    // the order is SQLite's.
    QSqlQuery q = run(m_connection, u"SELECT DISTINCT province FROM storm WHERE "_s + notHidden);
    QStringList result;
    while (q.next())
        result << q.value(0).toString();
    return result;
}

QList<QPair<QString, QString>> FormulaDatabase::citiesOfProvince(const QString &province)
{
    // DISTINCT applies to the pair, so a city with rows under two ids comes back twice, once per
    // id.
    QSqlQuery q
        = run(m_connection, u"SELECT DISTINCT city, id FROM storm WHERE province = ? AND "_s + notHidden, {province});
    QList<QPair<QString, QString>> result;
    while (q.next())
        result.append({q.value(0).toString(), q.value(1).toString()});
    return result;
}

QList<StormRow> FormulaDatabase::formulasOfCity(const QString &province, const QString &city)
{
    // Binding both city and province keeps apart two cities of the same name in different
    // provinces; the values follow the order of the placeholders.
    QSqlQuery q = run(m_connection,
                      u"SELECT * FROM storm WHERE city = ? AND province = ? AND "_s + notHidden + u" ORDER BY prior"_s,
                      {city, province});
    QList<StormRow> result;
    while (q.next()) {
        StormRow r;
        r.id = text(q, u"id"_s);
        r.province = text(q, u"province"_s);
        r.city = text(q, u"city"_s);
        r.type = integer(q, u"type"_s);
        r.a1 = text(q, u"a1"_s);
        r.c = text(q, u"c"_s);
        r.a1c = text(q, u"a1c"_s);
        r.b = text(q, u"b"_s);
        r.n = text(q, u"n"_s);
        r.area = text(q, u"area"_s);
        r.source = text(q, u"source"_s);
        r.title = text(q, u"title"_s);
        r.condition = text(q, u"condition"_s);
        result.append(r);
    }
    return result;
}

std::optional<AutoCityRow> FormulaDatabase::autoCity(const QString &province, const QString &city)
{
    const QPair<QString, QString> key(province, city);
    // An absent row (nullopt) is cached too, so a city without an automatic row is queried only
    // once until the next open() or close().
    if (const auto it = m_autoCities.constFind(key); it != m_autoCities.constEnd())
        return *it;
    const std::optional<AutoCityRow> row = queryAutoCity(province, city);
    m_autoCities.insert(key, row);
    return row;
}

std::optional<AutoCityRow> FormulaDatabase::queryAutoCity(const QString &province, const QString &city)
{
    // Only the first matching row is read; the deleted column is tested the same way as hide.
    QSqlQuery q = run(m_connection,
                      u"SELECT * FROM autocity WHERE city = ? AND province = ? AND "
                      "(deleted IS NULL OR deleted = '')"_s,
                      {city, province});
    if (!q.next())
        return std::nullopt;
    AutoCityRow r;
    r.autocityid = integer(q, u"autocityid"_s);
    r.province = text(q, u"province"_s);
    r.city = text(q, u"city"_s);
    r.calc_type = integer(q, u"calc_type"_s);
    return r;
}

std::optional<SubstormRow> FormulaDatabase::tabulatedIntensity(int autocityid, int repeatyear, int stormtime)
{
    QSqlQuery q
        = run(m_connection, u"SELECT * FROM substorm WHERE autocityid = ? AND repeatyear = ? AND stormtime = ?"_s,
              {autocityid, repeatyear, stormtime});
    if (!q.next())
        return std::nullopt;
    SubstormRow r;
    r.type = integer(q, u"type"_s);
    r.storm = number(q, u"storm"_s);
    return r;
}

namespace {
// pipeRows and pipeRow both use this, so both fill the same fields from the same column names.
PipeRow pipeFrom(const QSqlQuery &q)
{
    PipeRow r;
    r.PipeName = text(q, u"PipeName"_s);
    r.PipeType = text(q, u"PipeType"_s);
    r.Diamter = text(q, u"Diamter"_s);
    r.InnerDiamter = text(q, u"InnerDiamter"_s);
    r.Prefix = text(q, u"Prefix"_s);
    r.CrudeRadio = number(q, u"CrudeRadio"_s);
    r.Metal = text(q, u"Metal"_s);
    r.Wall = text(q, u"Wall"_s);
    return r;
}
} // namespace

QList<PipeRow> FormulaDatabase::pipeRows(bool onlyThreeClasses)
{
    // Both branches sort by rowid, so the filtered list keeps the full list's order.
    QSqlQuery q = onlyThreeClasses
        ? run(m_connection, u"SELECT * FROM pipe WHERE PipeType IN (?, ?, ?) ORDER BY rowid"_s,
              {u"塑料管"_s, u"钢管"_s, u"铸铁管"_s})
        : run(m_connection, u"SELECT * FROM pipe ORDER BY rowid"_s);
    QList<PipeRow> result;
    while (q.next())
        result.append(pipeFrom(q));
    return result;
}

std::optional<PipeRow> FormulaDatabase::pipeRow(const QString &name)
{
    QSqlQuery q = run(m_connection, u"SELECT * FROM pipe WHERE PipeName = ?"_s, {name});
    if (!q.next())
        return std::nullopt;
    return pipeFrom(q);
}

std::optional<RiserRow> FormulaDatabase::riserRow(const QString &pipeClass, double minFlow)
{
    // Flows 2.5, 4 and 6 with minFlow 3 give the row with 4; minFlow 7 gives nullopt.
    QSqlQuery q = run(m_connection, u"SELECT * FROM Table_G WHERE pipename = ? AND flow >= ? ORDER BY flow"_s,
                      {pipeClass, minFlow});
    if (!q.next())
        return std::nullopt;
    RiserRow r;
    r.pipename = text(q, u"pipename"_s);
    r.flow = number(q, u"flow"_s);
    r.diameter = text(q, u"diameter"_s);
    r.pre = text(q, u"pre"_s);
    return r;
}

} // namespace pluvenor

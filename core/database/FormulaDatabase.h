#pragma once
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace pluvenor {

struct StormRow {
    QString id, province, city;
    int type = 0;
    QString a1, c, a1c, b, n;
    QString area, source, title, condition;
};

struct AutoCityRow {
    int autocityid = 0;
    QString province, city;
    int calc_type = 0;
};

struct SubstormRow {
    int type = 0;     // unit bits 0x30 as in the formula type code
    double storm = 0; // intensity in that unit
};

struct PipeRow {
    QString PipeName, PipeType, Diamter, InnerDiamter, Prefix;
    double CrudeRadio = 0;
    QString Metal; // "1" metal, "0" not; empty (NULL, or no such column): from the class
    QString Wall;  // wall thicknesses (mm) joined by "|"; empty (NULL, or no such column): none
};

struct RiserRow {
    QString pipename;
    double flow = 0; // L/s
    QString diameter, pre;
};

// The formula database: one connection to the temporary copy, read-only selects with
// bound values. Column names are matched without regard to letter case. Every failing
// query throws pluvenor::Error with the database layer's message.
class FormulaDatabase {
public:
    FormulaDatabase();
    ~FormulaDatabase();
    FormulaDatabase(const FormulaDatabase &) = delete;
    FormulaDatabase &operator=(const FormulaDatabase &) = delete;

    // Opens (or reopens) the connection; throws Error on failure.
    void open(const QString &path);
    bool isOpen() const;
    void close();

    QStringList options();                                                        // column `value`, stored order
    QString formulaCount();                                                       // count(*) of storm, as text
    QStringList provinces();                                                      // distinct provinces of rows in use
    QList<QPair<QString, QString>> citiesOfProvince(const QString &province);     // (city, id)
    QList<StormRow> formulasOfCity(const QString &province, const QString &city); // by prior
    std::optional<AutoCityRow> autoCity(const QString &province, const QString &city);
    std::optional<SubstormRow> tabulatedIntensity(int autocityid, int repeatyear, int stormtime);
    QList<PipeRow> pipeRows(bool onlyThreeClasses = false);
    std::optional<PipeRow> pipeRow(const QString &name);
    // First riser row of the class whose flow is at least minFlow, by flow ascending.
    std::optional<RiserRow> riserRow(const QString &pipeClass, double minFlow);

private:
    std::optional<AutoCityRow> queryAutoCity(const QString &province, const QString &city);

    QString m_connection;
    // The database is read-only: the automatic-choice row of a city, asked for by every
    // calculation (every segment of a sewer line), is looked up once per opening.
    QHash<QPair<QString, QString>, std::optional<AutoCityRow>> m_autoCities;
};

} // namespace pluvenor

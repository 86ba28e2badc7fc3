#pragma once
// Shared pieces of the network tests: the main window's model over the shipped database in
// mode 4, and rows written in the row dialog's text forms (the scripted users are in
// support/Recorders.h).
#include "calc/StormCalcModel.h"
#include "common/NumberText.h"
#include "common/ProgramPaths.h"
#include "network/NetworkTable.h"
#include "support/Recorders.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace pluvenor::test {

inline void ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "network_test";
        static char *argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
}

// The main window's model over the shipped database, a city selected, in mode 4.
class ShippedModel {
public:
    ShippedModel(const QString &province, const QString &city)
    {
        ensureApplication();
        paths = MakeProgramPaths(dir.path(), dir.filePath(QStringLiteral("appdata")));
        paths.DatabaseTempFile = WriteDatabaseTempFile();
        model = std::make_unique<StormCalcModel>(paths, ui);
        model->textWidth = [](const QString &s) { return int(s.size()) * 10; };
        ok = model->OpenFormulaDatabase() == StormCalcModel::OpenResult::Ok;
        if (!ok)
            return;
        model->ListPipeMaterials();
        model->SuppressCalc = false;
        ok = model->selectProvince(province) && model->selectCity(city);
        model->RadioButton1Click(ModeNetwork);
    }
    ~ShippedModel()
    {
        model->db.close();
        RemoveDatabaseTempFile(paths.DatabaseTempFile);
    }

    QTemporaryDir dir;
    RecordingUi ui;
    ProgramPaths paths;
    std::unique_ptr<StormCalcModel> model;
    bool ok = false;
};

// A row as the row dialog writes it in add mode (area in ha, texts in their forms).
struct RowInput {
    double length, areaHa, P, psi;
    QString material;
    QString slope; // empty: the default slope of the calculation
    double extra = 0;
    QString width; // ditch bottom width
};

inline int addRow(NetworkTable &t, const RowInput &in)
{
    int r = t.rowCount();
    if (!t.cell(r, ColSegment).isEmpty())
        r = t.appendRow();
    t.Renumber();
    t.setCell(r, ColLength, FormatFixed(in.length, 2));
    t.setCell(r, ColArea, FormatFixed(in.areaHa, 4));
    t.setCell(r, ColRepeatYear, FormatFixed(in.P, 1));
    t.setCell(r, ColRunoff, FormatFixed(in.psi, 3));
    t.setCell(r, ColExtraFlow, FormatFixed(in.extra, 2));
    t.setCell(r, ColMaterial, in.material);
    t.setCell(r, ColDiameter, in.width);
    t.setCell(r, ColSlope, in.slope);
    return r;
}

} // namespace pluvenor::test

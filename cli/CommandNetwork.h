#pragma once
// The network commands' shared pieces, across CommandNetwork*.cpp.
#include "CliCommand.h"
#include "CliSession.h"

#include "network/NetworkCalc.h"

#include <QStringList>

namespace pluvenor::cli {

// The data file read into a table; false when it cannot be (said on standard error).
bool LoadNetworkTable(const QString &path, NetworkTable &table);
// --min-cover and --start-invert into the table's line inputs; 2 when one is no valid value.
int ApplyNetworkLineInputs(CommandLine &cl, NetworkTable &table);
// The place, the formula item and mode 4 with its boxes, material and 按内径计算 as the
// options give them; non-zero: the exit code (said).
int PrepareNetworkModel(CommandLine &cl, Session &s);

// A sewer line calculated with the prepared model: 初算, or 复算 with --repeat.
struct LineCalculation {
    NetworkCalcResult result = NetworkCalcResult::Empty;
    int exitCode = 0;     // 2: a box of mode 4 holds no valid number (said)
    QStringList messages; // what the calculation would have shown in its "错误" box
};
LineCalculation CalculateLine(CommandLine &cl, Session &s, NetworkTable &table);
// What stopped the line: the model's errors, then the calculation's messages.
void PrintLineStop(Session &s, const LineCalculation &calculation);

// network profile (CommandNetworkProfile.cpp): its options checked before the calculation,
// then the drawing of the calculated line.
int CheckNetworkProfileOptions(const CommandLine &cl, const QString &output);
int RunNetworkProfile(const CommandLine &cl, const NetworkTable &table, const QString &output,
                      const MaterialLookup &materials);
int RunNetworkImport(const QString &file, const QString &output); // CommandNetworkImport.cpp
int NetworkCheckCommand(CommandLine &cl, const QString &file);    // CommandNetworkCheck.cpp
// network swmm (CommandNetworkSwmm.cpp): its options, and the command.
void declareNetworkSwmm(CommandLine &cl);
int runNetworkSwmm(CommandLine &cl, const QString &file, const QString &output);

} // namespace pluvenor::cli

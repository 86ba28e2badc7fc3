#pragma once
#include <QMap>
#include <QString>
#include <QStringList>

namespace pluvenor {

class StormCalcModel;

// The usage lines of the two commands, for pluvenor-cli --help.
extern const char *const ToolCommandsUsage;

// pipe-tool: needs the opened database (the material list and the catalogue).
int runPipeToolCommand(StormCalcModel &model, const QMap<QString, QString> &options,
                       const QStringList &flags);
// ditch-tool: no database.
int runDitchToolCommand(const QMap<QString, QString> &options, const QStringList &flags);

} // namespace pluvenor

#pragma once
#include <QStringList>

// Commands with a parser of their own. `arguments` are the program's arguments after its
// name, the global --program-dir DIR included; the result is the exit code.
int runNetworkCommand(const QStringList &arguments); // network calc | network convert
int runPipesCommand(const QStringList &arguments);   // pipes [MATERIAL]

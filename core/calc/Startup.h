#pragma once
#include "calc/StormCalcModel.h"

namespace pluvenor {

// The start of the program, shared by the window and the command line.

// Opens the database (version checked, provinces listed, the first selected) and lists the
// pipe materials. The failures that end the program are returned (and shown through the
// model's interface); a later query error is thrown.
StormCalcModel::OpenResult OpenProgramData(StormCalcModel &model);

// The window's start-up after it is shown: the data opened, mode 1 calculated once, the
// saved settings restored without a calculation, then exactly one calculation with them.
// Errors are shown with "出错："; false when the program has to end (database missing,
// unreadable or of another version).
bool StartupOnIdle(StormCalcModel &model);

} // namespace pluvenor

#pragma once
#include <QString>

namespace pluvenor {

class StormCalcModel;

// Options of the main window that are not part of the calculation.
struct WindowOptions {
    bool showAreaDefine = true; // menu_ShowAreaDefine "显示适用范围图示"
};

// SaveSettings: the main window's inputs, choices and options into options.ini, section
// "LASTDATA" (the area-picture option in "OPTIONS"). Every other section and key of the
// file is kept; the file is written whole through a temporary file. GBK, or UTF-8 with a
// byte-order mark when a value holds a character GBK cannot represent. Throws Error when
// the file cannot be read or written (the old file then stays as it was).
void SaveSettings(const StormCalcModel &model, const WindowOptions &options, const QString &iniPath);

// RestoreSettings: puts the saved values back in their fixed order, running the model's
// change handlers as the window's events would. The caller sets SuppressCalc around it
// and calculates once afterwards. A missing file or key gives the defaults; a stored
// province or city that is no longer listed gives the first one and ends the restore.
// Throws Error when the file exists but cannot be read.
void RestoreSettings(StormCalcModel &model, WindowOptions &options, const QString &iniPath);

} // namespace pluvenor

#pragma once

namespace pluvenor {

// The running application as the program sets it up before its first window: its name
// (the user folders are named after it), no display name (the window system would add it
// to every window title, and the main window's title names the product already), and
// Qt's own texts — the standard buttons (确定, 取消), the file dialogs (打开, 另存为), the
// text boxes' context menus (复制, 全选) — in Chinese from Qt's qtbase_zh_CN translation,
// installed once. False when that file is missing (Debian: qt6-translations-l10n); those
// texts then stay English.
bool SetUpApplication();

} // namespace pluvenor

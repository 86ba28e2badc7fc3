#pragma once
#include "userdata/UserFormulaEditing.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace pluvenor {

class StormCalcModel;
struct TFormulaObject;

// The main window's add, modify and delete of formulas (buttonAddClick,
// Menu_DelCurrentFormulaClick) over the user formula lines and the presentation model.

// Puts the formula line into the lines: for a modify every line of that id goes and the
// new one stands last; for an add it gets NextUserFormulaId. Returns the id. A formula
// line whose id is not an integer throws Error and the lines stay as they were.
int StoreUserFormulaLine(QStringList &lines, const UserFormulaInput &input,
                         std::optional<int> modifiedId = std::nullopt);

// Deletes as the delete menu does: the first formula line with the id; an id below 50000
// (a database formula) also goes into the hide line.
void DeleteUserFormulaLine(QStringList &lines, const QString &id);

// The formula of the formula list's selected item, or null.
TFormulaObject *SelectedFormula(const StormCalcModel &model);

// Storing after the dialog's OK: the line into UserFormulaLines and the file rewritten.
// modifiedId empty: an add. Throws Error when an id is not an integer (nothing changed)
// or the file cannot be written (the change stays in UserFormulaLines).
int StoreUserFormula(StormCalcModel &model, const UserFormulaInput &input, const QString &modifiedId);

// After a change: the lists are read again, the stored place chosen and the formula of
// that id selected, which recalculates.
void ReselectUserFormula(StormCalcModel &model, const QString &province, const QString &city, const QString &id);

// The question before a delete: "即将删除"…"是否确定？".
QString DeleteFormulaQuestion(const StormCalcModel &model);

// Menu_DelCurrentFormulaClick: asks through `confirm` (caption "确认"), deletes the
// selected formula from the file and shows the province's first city. False when nothing
// was deleted (no formula selected, or not confirmed). Throws Error when the file cannot
// be written.
bool DeleteCurrentFormula(StormCalcModel &model,
                          const std::function<bool(const QString &caption, const QString &text)> &confirm);

} // namespace pluvenor

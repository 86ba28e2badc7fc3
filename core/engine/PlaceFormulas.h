#pragma once
#include "formula/TFormulaObject.h"

#include <QString>
#include <memory>
#include <vector>

namespace pluvenor {

class FormulaDatabase;
struct UserFormulaData;

// The formulas of a place in the order of its formula list: the database's, then the
// user's (a correction replaces the database formula of its id and stands last), without
// the hidden ones. Throws pluvenor::Error on a database error.
std::vector<std::unique_ptr<TFormulaObject>> PlaceFormulas(FormulaDatabase &db, const UserFormulaData &user,
                                                           const QString &province, const QString &city);

} // namespace pluvenor

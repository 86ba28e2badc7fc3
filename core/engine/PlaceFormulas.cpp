/*
 * Builds the formula list of one place from two sources. Each database row of the province and
 * city is copied into a new owned formula object. The user's records follow; each one first
 * removes any earlier entry with its id. Every id the user has hidden is dropped last. Database
 * rows keep their area, source and title, while user records carry the fixed title 自定义.
 */
#include "engine/PlaceFormulas.h"

#include "database/FormulaDatabase.h"
#include "userdata/UserFormulaFile.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

std::vector<std::unique_ptr<TFormulaObject>> PlaceFormulas(FormulaDatabase &db, const UserFormulaData &user,
                                                           const QString &province, const QString &city)
{
    std::vector<std::unique_ptr<TFormulaObject>> formulas;
    for (const StormRow &row : db.formulasOfCity(province, city)) {
        auto f = std::make_unique<TFormulaObject>();
        f->id = row.id;
        f->Formula_Type = row.type;
        f->a1 = row.a1;
        f->c = row.c;
        f->a1c = row.a1c;
        f->b = row.b;
        f->n = row.n;
        f->A_Area = row.area;
        f->A_source = row.source;
        f->A_title = row.title;
        f->A_condition = row.condition;
        formulas.push_back(std::move(f));
    }
    // User formulas: a correction replaces the database formula of the same id and
    // stands last.
    for (const UserFormulaRecord *r : user.recordsOfCity(province, city)) {
        // Erasing before appending leaves this id only once, at the end, whether the earlier entry
        // came from the database or from another user record.
        std::erase_if(formulas, [&](const auto &f) { return f->id == r->id; });
        auto f = std::make_unique<TFormulaObject>();
        f->id = r->id;
        f->Formula_Type = r->type;
        f->a1 = r->a1;
        f->c = r->c;
        f->a1c = r->a1c;
        f->b = r->b;
        f->n = r->n;
        f->A_title = u"自定义"_s;
        formulas.push_back(std::move(f));
    }
    // Hiding is applied after the merge, so it removes a user correction as well as the database
    // formula it replaced.
    std::erase_if(formulas, [&](const auto &f) { return user.hiddenIds.contains(f->id); });
    return formulas;
}

} // namespace pluvenor

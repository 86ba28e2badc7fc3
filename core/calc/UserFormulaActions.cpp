/*
 * Edits the user formula lines held by the model and rewrites the user formula file.
 * StoreUserFormula and DeleteCurrentFormula each take a UserFileLock on the file path, read the
 * lines for editing along with their encoding, and change them through StoreUserFormulaLine or
 * DeleteUserFormulaLine. They then put the lines into model.UserFormulaLines and write them back.
 * UserFormulaFileWritten must be called before the province and city lists are built again.
 * SelectedFormula and DeleteFormulaQuestion read the formula list at model.formulaIndex only after
 * checking it lies inside formulaItems.
 */
#include "calc/UserFormulaActions.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/FileWrite.h"
#include "formula/TFormulaObject.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
constexpr int FirstUserId = 50000; // ids below it belong to the database
}

// For a modify, the old lines of that id are removed before the new line is appended, so the
// stored line stands last. For an add, the id comes from NextUserFormulaId over the same lines.
int StoreUserFormulaLine(QStringList &lines, const UserFormulaInput &input, std::optional<int> modifiedId)
{
    int id = 0;
    if (modifiedId) {
        id = *modifiedId;
        RemoveUserFormulaLines(lines, id);
    } else {
        id = NextUserFormulaId(lines);
    }
    lines << ComposeUserFormulaLine(id, input);
    return id;
}

void DeleteUserFormulaLine(QStringList &lines, const QString &id)
{
    RemoveFirstUserFormulaLine(lines, id);
    bool ok = false;
    const int number = id.trimmed().toInt(&ok);
    // Only an id that parses as an integer below 50000 is also passed to HideDatabaseFormula. For
    // example, "120" loses its line and is hidden, while "50003" or a non-numeric id only loses
    // its first line.
    if (ok && number < FirstUserId)
        HideDatabaseFormula(lines, id.trimmed());
}

TFormulaObject *SelectedFormula(const StormCalcModel &model)
{
    const int i = model.formulaIndex;
    if (i >= 0 && i < model.formulaItems.size())
        return model.formulaItems[i].formula;
    return nullptr;
}

int StoreUserFormula(StormCalcModel &model, const UserFormulaInput &input, const QString &modifiedId)
{
    std::optional<int> modified;
    // An empty modifiedId means an add. A non-integer id throws here, before the lock is taken or
    // any line is read, so neither the model nor the file changes.
    if (!modifiedId.isEmpty()) {
        bool ok = false;
        modified = modifiedId.trimmed().toInt(&ok);
        if (!ok)
            throw Error(u"“%1”不是有效的整数"_s.arg(modifiedId.trimmed()));
    }
    const QString &path = model.paths.UserFormulaFile;
    const UserFileLock lock(path);
    // The same variable goes to UserFormulaLinesForEdit and then to WriteUserFormulaFile, so the
    // file is written in whatever encoding the read leaves in it.
    TextEncoding encoding = TextEncoding::Gbk;
    QStringList lines = model.UserFormulaLinesForEdit(encoding);
    const int id = StoreUserFormulaLine(lines, input, modified);
    // In memory first: a failed write is carried by the next one that succeeds.
    model.UserFormulaLines = lines;
    WriteUserFormulaFile(path, lines, encoding);
    return id;
}

void ReselectUserFormula(StormCalcModel &model, const QString &province, const QString &city, const QString &id)
{
    // The database stays open: only the lists are built again from the rewritten file.
    model.UserFormulaFileWritten();
    model.ListProvinces();
    if (!model.selectProvince(province))
        return;
    if (!model.selectCity(city))
        return;
    // The first item whose formula id equals the stored id as text is selected. If the province,
    // the city or the id is not found, the function returns without selecting or recalculating.
    for (int i = 0; i < model.formulaItems.size(); ++i) {
        const TFormulaObject *f = model.formulaItems[i].formula;
        if (f && f->id == id) {
            model.formulaIndex = i;
            model.ComboBoxFormulaInCityChange();
            return;
        }
    }
}

QString DeleteFormulaQuestion(const StormCalcModel &model)
{
    const TFormulaObject *f = SelectedFormula(model);
    const QString item = model.formulaIndex >= 0 && model.formulaIndex < model.formulaItems.size()
        ? model.formulaItems[model.formulaIndex].text
        : QString();
    return u"即将删除\"%1-%2 %3\"\r\n%4\r\n是否确定？"_s.arg(
        model.provinceBox.selectedText(), model.cityBox.selectedText(), item, f ? f->A_显示公式 : QString());
}

bool DeleteCurrentFormula(StormCalcModel &model,
                          const std::function<bool(const QString &caption, const QString &text)> &confirm)
{
    const TFormulaObject *f = SelectedFormula(model);
    if (!f)
        return false;
    if (!confirm(u"确认"_s, DeleteFormulaQuestion(model)))
        return false;
    const QString id = f->id; // the lists may be read again below
    {
        const QString &path = model.paths.UserFormulaFile;
        const UserFileLock lock(path);
        TextEncoding encoding = TextEncoding::Gbk;
        QStringList lines = model.UserFormulaLinesForEdit(encoding);
        DeleteUserFormulaLine(lines, id);
        model.UserFormulaLines = lines;
        WriteUserFormulaFile(path, lines, encoding);
    }
    model.UserFormulaFileWritten();
    model.cbb_ProvinceChange();
    return true;
}

} // namespace pluvenor

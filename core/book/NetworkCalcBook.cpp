#include "book/NetworkCalcBook.h"

#include "calc/StormCalcModel.h"
#include "network/NetworkTable.h"

namespace pluvenor {

CalcBookData CalcBookDataOf(const NetworkTable &table, const StormCalcModel &model)
{
    CalcBookData data;
    for (int r = 1; r <= table.rowCount(); ++r) {
        const NetworkTable::Row &row = table.dataRow(r);
        data.rows.append(QStringList(row.begin(), row.end()));
    }
    data.province = model.provinceBox.selectedText();
    data.city = model.cityBox.selectedText();
    if (model.CurrentFormula)
        data.formulaText = model.CurrentFormula->A_显示公式;
    data.returnPeriod = model.AllData.A_重现期;
    data.defaultMaterial = model.pipeBox.selectedText();
    return data;
}

} // namespace pluvenor

#include "common/DialogFilter.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

// The dialogs' own filters, and what a file dialog is to list for them.
TEST(DialogFilter, PatternsAppearOnce)
{
    const struct {
        QString program, dialog;
    } cases[] = {
        // the data file's save and open dialogs
        {u"文本文件（*.txt）|*.txt|文本文件（*.*）|*.*"_s, u"文本文件 (*.txt);;文本文件 (*.*)"_s},
        {u"文本文件（*.txt）|*.txt|  所有文件（*.*）|*.*"_s, u"文本文件 (*.txt);;所有文件 (*.*)"_s},
        // descriptions without patterns, half-width brackets, several patterns
        {u"文本文件|*.txt|  所有文件|*.*"_s, u"文本文件 (*.txt);;所有文件 (*.*)"_s},
        {u"Excel 工作簿 (*.xlsx)|*.xlsx"_s, u"Excel 工作簿 (*.xlsx)"_s},
        {u"图片（*.jpg;*.png）|*.jpg;*.png"_s, u"图片 (*.jpg *.png)"_s},
        // brackets that are no patterns stay
        {u"计算书（新版）|*.xlsx"_s, u"计算书（新版） (*.xlsx)"_s},
        // a description that is only its patterns keeps them; a lone description is no type
        {u"(*.txt)|*.txt|孤立"_s, u"(*.txt) (*.txt)"_s},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DialogNameFilters(c.program), c.dialog) << c.program.toStdString();
}

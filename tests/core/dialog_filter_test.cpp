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

// A name typed without an extension takes the one of the type left selected in the dialog.
TEST(DialogFilter, ChosenTypeGivesTheMissingExtension)
{
    const QString types
        = DialogNameFilters(u"EXCEL表格文件（*.xlsx）|*.xlsx|PDF文件（*.pdf）|*.pdf|所有文件（*.*）|*.*"_s);
    const QStringList filters = types.split(u";;"_s);
    ASSERT_EQ(filters.size(), 3);
    const struct {
        QString name, filter, result;
    } cases[] = {
        {u"/d/书"_s, filters[1], u"/d/书.pdf"_s},
        {u"/d/书"_s, filters[0], u"/d/书.xlsx"_s},
        {u"/d/书.xlsx"_s, filters[1], u"/d/书.xlsx"_s}, // the typed extension decides
        {u"/d/书"_s, filters[2], u"/d/书"_s},           // any type: nothing to add
        {u"/d.v2/书"_s, filters[1], u"/d.v2/书.pdf"_s}, // a point in a folder's name is no extension
        {u"/d/.书"_s, filters[1], u"/d/.书.pdf"_s},
        {u"/d/图"_s, u"图片 (*.jpg *.png)"_s, u"/d/图"_s},
        {QString(), filters[1], QString()}, // cancelled
    };
    for (const auto &c : cases)
        EXPECT_EQ(NameWithChosenType(c.name, c.filter), c.result) << c.name.toStdString();
}

/*
 * Backs the add/modify formula dialog with plain fields. prepareAdd or prepareModify sets the
 * unit, style and logarithm indexes and then refreshes the labels and placeholders, so boxName
 * already matches the current choices when refusalToStore builds a message. input() trims the
 * texts and composes the type code. refusalToStore checks every box in a fixed order, then hands
 * the trimmed input to the evaluator. The attachment helpers keep a list of full paths in which
 * each path appears once.
 */
#include "userdata/FormulaDialogModel.h"

#include "formula/TFormulaObject.h"

#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString InvalidInputMessage(const QString &bracketedName)
{
    return u"出错："_s + bracketedName + u"数值有误，请检查！"_s;
}

void FormulaDialogModel::showFormulaType()
{
    // Only UnitQ counts as q here; both i units take the i labels.
    const bool q = unitIndex == UnitQ;
    Label_qi_1 = q ? u"q="_s : u"i="_s;
    if (styleIndex == StyleOne) {
        Label_LeftBracket_1 = u"(1+"_s;
        Label_RightBracket_1 = u")"_s;
        a1Placeholder = q ? u"167A1"_s : u"A1"_s;
        cPlaceholder = u"C"_s;
    } else {
        Label_LeftBracket_1 = u" + "_s;
        Label_RightBracket_1.clear();
        a1Placeholder = q ? u"167A1"_s : u"A1"_s;
        cPlaceholder = q ? u"167A1C"_s : u"C"_s;
    }
    // For i the tool tips keep what they said before.
    if (q) {
        a1ToolTip = a1Placeholder;
        cToolTip = cPlaceholder;
    }
    Label_LGLN_1 = logIndex == LogLn ? u"lnP"_s : u"lgP"_s;
}

void FormulaDialogModel::prepareAdd()
{
    purpose = Purpose::Add;
    caption = u"添加"_s;
    placeEnabled = true;
    province.clear();
    city.clear();
    modifiedId.clear();
    unitIndex = UnitQ;
    styleIndex = StyleOne;
    logIndex = LogLg;
    a1.clear();
    c.clear();
    b.clear();
    n.clear();
    ComboBoxType_YangShiChange();
}

void FormulaDialogModel::prepareModify(const TFormulaObject &formula, const QString &calcProvince,
                                       const QString &calcCity)
{
    purpose = Purpose::Modify;
    caption = u"修改"_s;
    placeEnabled = false;
    province = calcProvince;
    city = calcCity;
    modifiedId = formula.id;
    const FormulaChoices choices = FormulaChoicesFromType(formula.Formula_Type);
    // A choice that the stored type code does not fix leaves the index as it was, which is the add
    // defaults after construction or the previous formula's choice.
    styleIndex = choices.style.value_or(styleIndex);
    unitIndex = choices.unit.value_or(unitIndex);
    logIndex = choices.log.value_or(logIndex);
    ComboBoxType_YangShiChange();
    a1 = formula.a1;
    // Style-two formulas keep their c coefficient in the a1c field, and ComposeUserFormulaLine
    // stores it the same way, so the box shows whichever field the type uses.
    c = (formula.Formula_Type & FormulaTypeBits::Style2) ? formula.a1c : formula.c;
    b = formula.b;
    n = formula.n;
}

void FormulaDialogModel::FormShow()
{
    memo.clear();
    source.clear();
    attachments.clear();
    // The share box is ticked only when there is a server to send to.
    share = shareAvailable;
}

UserFormulaInput FormulaDialogModel::input() const
{
    UserFormulaInput in;
    in.province = province.trimmed();
    in.city = city.trimmed();
    in.type = ComposeFormulaType(unitIndex, styleIndex, logIndex);
    in.a1 = a1.trimmed();
    in.c = c.trimmed();
    in.b = b.trimmed();
    in.n = n.trimmed();
    return in;
}

QString FormulaDialogModel::boxName(FormulaDialogBox box) const
{
    switch (box) {
    case FormulaDialogBox::Province:
        return u"[省/直辖市]"_s;
    case FormulaDialogBox::City:
        return u"[市/地]"_s;
    case FormulaDialogBox::A1:
        return u'[' + a1Placeholder + u']';
    case FormulaDialogBox::C:
        return u'[' + cPlaceholder + u']';
    case FormulaDialogBox::B:
        return u"[b]"_s;
    case FormulaDialogBox::N:
        return u"[n]"_s;
    }
    // Reached only for a value outside the enum's six cases.
    return QString();
}

std::optional<FormulaDialogModel::Refusal> FormulaDialogModel::refusalToStore() const
{
    const std::pair<FormulaDialogBox, const QString *> boxes[] = {
        {FormulaDialogBox::Province, &province},
        {FormulaDialogBox::City, &city},
        {FormulaDialogBox::A1, &a1},
        {FormulaDialogBox::C, &c},
        {FormulaDialogBox::B, &b},
        {FormulaDialogBox::N, &n},
    };
    // Empty boxes are all checked before any storability check. So with province "a|b" and n
    // empty, the refusal points at the n box rather than the province box.
    for (const auto &[box, text] : boxes)
        if (text->trimmed().isEmpty())
            return Refusal{box, InvalidInputMessage(boxName(box))};
    // A "|" or a leading double quote would split the stored line differently.
    for (const auto &[box, text] : boxes)
        if (!IsStorableUserFormulaField(*text))
            return Refusal{box, InvalidInputMessage(boxName(box))};
    // An evaluation failure names no box, so the dialog shows it in an error box rather than as a
    // balloon.
    if (const auto error = UserFormulaEvaluationError(input()))
        return Refusal{std::nullopt, *error};
    return std::nullopt;
}

void FormulaDialogModel::addAttachments(const QStringList &paths)
{
    // Paths are compared as exact strings. A path repeated within `paths` is added once, because
    // the list grows as it is scanned.
    for (const QString &path : paths)
        if (!attachments.contains(path))
            attachments << path;
}

QString FormulaDialogModel::deleteAttachmentQuestion(const QString &path)
{
    return u"确认删除\"%1\"吗？"_s.arg(attachmentText(path));
}

QString FormulaDialogModel::attachmentText(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace pluvenor

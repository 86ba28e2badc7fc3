#pragma once
#include "userdata/UserFormulaEditing.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pluvenor {

struct TFormulaObject;

// The boxes of the add/modify formula dialog that take text, in the order they are checked.
enum class FormulaDialogBox { Province, City, A1, C, B, N };

// What the add/modify formula dialog TFormAddModifyFormula shows, and its decisions; the
// dialog copies its widgets into it and renders it back.
struct FormulaDialogModel {
    enum class Purpose { Add = 1, Modify = 2 }; // the Tag of the button that opened it
    Purpose purpose = Purpose::Add;
    FormulaDialogModel() { prepareAdd(); }

    QString caption;
    bool placeEnabled = true; // EditProvince, EditCity
    QString province, city;
    int unitIndex = UnitQ, styleIndex = StyleOne, logIndex = LogLg;
    QString a1, c, b, n;
    QString modifiedId; // the id of the formula being modified

    // Label refresh (ComboBoxType_YangShiChange): fraction labels and the placeholders.
    QString Label_qi_1, Label_LeftBracket_1, Label_RightBracket_1, Label_LGLN_1;
    QString a1Placeholder, cPlaceholder;
    QString a1ToolTip, cToolTip;

    // The share group.
    bool share = true;
    bool shareAvailable = true; // false when the build names no server to send to
    QString memo, source;
    QStringList attachments; // full paths, each once

    void ComboBoxType_YangShiChange() { showFormulaType(); }
    // The labels and placeholders of the unit, style and logarithm chosen.
    void showFormulaType();
    // Opening for add: all boxes empty, the three lists at their first items.
    void prepareAdd();
    // Opening for modify: the place of the current calculation (fixed) and the formula's
    // choices and coefficients.
    void prepareModify(const TFormulaObject &formula, const QString &calcProvince, const QString &calcCity);
    // FormShow: the share fields emptied and "分享新公式" ticked.
    void FormShow();

    // The inputs as they would be stored (texts trimmed, the type composed).
    UserFormulaInput input() const;

    struct Refusal {
        std::optional<FormulaDialogBox> box; // a balloon at this box; none: an error box
        QString message;
    };
    // ButtonOKClick: the first empty box (balloon, "出错：[市/地]数值有误，请检查！"), a box
    // whose text cannot be stored in the file (the same form), or a formula the evaluator
    // cannot compute (its message). nullopt: the dialog closes with OK.
    std::optional<Refusal> ButtonOKClick() const { return refusalToStore(); }
    std::optional<Refusal> refusalToStore() const;
    // The bracketed name of a box in messages: its label, or its current placeholder.
    QString boxName(FormulaDialogBox box) const;

    // ButtonAddClick: appends each chosen file whose full path is not listed yet.
    void addAttachments(const QStringList &paths);
    // The text of the ButtonDelClick question for an entry.
    static QString deleteAttachmentQuestion(const QString &path);
    // Shown text of an entry: the file's name without its folder.
    static QString attachmentText(const QString &path);
};

// "出错：" + the bracketed name + "数值有误，请检查！"
QString InvalidInputMessage(const QString &bracketedName);

} // namespace pluvenor

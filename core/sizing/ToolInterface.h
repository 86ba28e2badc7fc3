#pragma once
#include "common/UserInterface.h"

#include <QString>

namespace pluvenor {

// The numeric boxes of the two tool windows, where a balloon hint can point.
enum class ToolBox {
    // 雨水管优化计算
    edt_Flow,
    edt_PoDu,
    // 矩形(梯形)明沟计算
    edt_GouKuan,
    edt_CuCaoXiShu,
    edt_ShuiLiPoJiang,
    edt_BianPoXiShu,
    edt_ShuiShen,
    edt_LiuLiang,
    edt_ZongShen,
};

// How the tool windows and the pipe catalogue editor reach the user: the windows implement
// it with message boxes and balloon hints, the command line with standard error, the tests
// with a recorder and scripted answers.
class ToolUserInterface {
public:
    virtual ~ToolUserInterface() = default;
    virtual void showMessage(MessageKind kind, const QString &caption, const QString &text) = 0;
    // An invalid input: the hint at the box, which also gets the focus.
    virtual void showBalloon(ToolBox box, const QString &text) { (void)box, (void)text; }
    virtual void hideBalloon() { }
    // A question with OK and Cancel; true only for OK.
    virtual bool confirm(const QString &caption, const QString &text)
    {
        (void)caption, (void)text;
        return false;
    }
};

} // namespace pluvenor

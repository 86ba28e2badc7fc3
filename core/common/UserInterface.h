#pragma once
#include <QString>

namespace pluvenor {

// The eleven numeric boxes of the main window.
enum class Box {
    RepeatYear,        // EditRepeatYear
    StormTime,         // EditStormTime
    FlowK,             // EditFlowK
    FlowArea,          // EditFlowArea
    RunoffCoefficient, // EditRunoffCoefficient
    PipeNum,           // EditPipeNum
    HengGuanPoDu,      // EditHengGuanPoDu
    XuanDiaoGuanPoDu,  // EditXuanDiaoGuanPoDu
    GouKuan,           // EditGouKuan
    GouCuCaoXiShu,     // EditGouCuCaoXiShu
    BianPoXiShu,       // EditBianPoXiShu
};
constexpr int BoxCount = 11;

enum class MessageKind { Error, Warning, Information, Plain };

// How the core reaches the user: the main window implements it with message boxes and
// balloon hints, the command line with standard error, tests with a recorder.
class UserInterface {
public:
    virtual ~UserInterface() = default;
    virtual void showMessage(MessageKind kind, const QString &caption, const QString &text) = 0;
    // An invalid input: the hint at the box, which also gets the focus.
    virtual void showBalloon(Box box, const QString &text) = 0;
    virtual void hideBalloon() = 0;
    // A note that does not stop the work (a user file that could not be read and was left
    // out): the window's status bar, the command line's standard error.
    virtual void showStatus(const QString &text) { (void)text; }
};

} // namespace pluvenor

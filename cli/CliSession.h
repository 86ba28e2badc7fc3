// The program core as pluvenor-cli runs it: the main window's model without a window,
// its messages recorded, and the helpers the commands share.
#pragma once

#include "calc/StormCalcModel.h"
#include "common/UserInterface.h"

#include <QString>
#include <QStringList>
#include <array>

namespace pluvenor::cli {

class CommandLine;

// Standard output (UTF-8, "\r\n" of the reports as "\n") and standard error (one line).
void out(const QString &text);
void err(const QString &text);

// Records what the main window would show in message boxes and balloon hints.
class CliInterface : public UserInterface {
public:
    void showMessage(MessageKind kind, const QString &, const QString &text) override;
    void showBalloon(Box, const QString &text) override { balloon = text; }
    void hideBalloon() override { balloon.clear(); }
    void showStatus(const QString &text) override { err(text); }

    QStringList errors, notes;
    QString balloon;
};

// A running program core: paths, the temporary database copy and the opened lists.
class Session {
public:
    explicit Session(const QString &programDir);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    // Opens the database and fills the lists; false (with the message printed) on failure.
    bool open();
    StormCalcModel &model() { return m_model; }
    CliInterface &ui() { return m_ui; }

private:
    CliInterface m_ui;
    StormCalcModel m_model;
};

// Selects province and city (a null city: the province only) with the calculation
// suppressed; 0, or 2 with the message printed.
int selectPlace(Session &s, const QString &province, const QString &city);
// Applies --formula N (1-based) when given; 0, or 2 with the message printed.
int selectFormula(StormCalcModel &m, const CommandLine &cl);
// The texts of the main window's boxes right after a mode is chosen: what a left-out
// option of a box takes.
std::array<QString, BoxCount> ModeStartTexts(int mode);
// The material list of a mode (the two ditches outdoors) and the entry the mode selects.
QStringList MaterialsOfMode(Session &s, int mode);
QString DefaultMaterialOfMode(Session &s, int mode);
// The engine's inputs for the place and formula item selected in the session's model.
StormInputs InputsOfPlace(Session &s, int mode, const std::array<QString, BoxCount> &texts, const QString &material,
                          bool byInner);
// Runs the engine and reports its outcome the way the command line promises: 0 done (also
// when nothing is to be calculated), 1 calculation error or no formula (the partial report
// printed), 2 an invalid input.
int calculate(Session &s, const StormInputs &inputs, StormResult &result);

} // namespace pluvenor::cli

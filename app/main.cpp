#include "ApplicationSetup.h"
#include "UnitStormCalc.h"
#include "common/LeftoverFiles.h"
#include "common/ProgramPaths.h"
#include "update/UpdateInstaller.h"

#include <QApplication>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pluvenor::SetUpApplication();
    // Before anything reads the program folder: an update cut off by a kill is finished or
    // rolled back, and what killed runs left in the temporary folders goes.
    const pluvenor::ProgramPaths paths = pluvenor::MakeProgramPaths(QCoreApplication::applicationDirPath());
    const pluvenor::UpdateRecovery recovery = pluvenor::RecoverInterruptedUpdate(paths.ExeDir);
    pluvenor::RemoveLeftoverFiles(
        pluvenor::DefaultLeftoverPlaces(paths.UserFormulaFile, paths.UserPipeFile, paths.OptionsIniPath));
    pluvenor::TFormStormCalc window(paths);
    window.adjustSize();
    window.setFixedSize(window.size());
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (!recovery.note.isEmpty())
        window.statusBar()->showMessage(recovery.note);
    // The database is opened and the lists filled once the window is on screen.
    QTimer::singleShot(0, &window, &pluvenor::TFormStormCalc::StartupOnIdle);
    return app.exec();
}

#include "ApplicationSetup.h"
#include "UnitStormCalc.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    pluvenor::SetUpApplication();
    pluvenor::TFormStormCalc window;
    window.adjustSize();
    window.setFixedSize(window.size());
    if (const QScreen *screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // The database is opened and the lists filled once the window is on screen.
    QTimer::singleShot(0, &window, &pluvenor::TFormStormCalc::StartupOnIdle);
    return app.exec();
}

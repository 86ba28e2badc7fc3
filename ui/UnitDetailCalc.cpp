/*
 * Gives the network panel a maximisable window of its own: hostPanel reparents the panel into this
 * dialog's zero-margin layout so it fills the client area.
 */
#include "UnitDetailCalc.h"

#include "network/NetworkTableModel.h"

#include <QFrame>
#include <QVBoxLayout>

namespace pluvenor {

TFormDetailCalc::TFormDetailCalc(QWidget *parent)
    : QDialog(parent,
              Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                  | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FormDetailCalc"));
    setWindowTitle(MaximisedNetworkCaption());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void TFormDetailCalc::hostPanel(QFrame *panel)
{
    panel->setParent(this);
    layout()->addWidget(panel);
    // Reparenting hides a widget, so the panel is shown again after it is added.
    panel->show();
}

} // namespace pluvenor

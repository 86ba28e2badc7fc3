#pragma once
#include <QDialog>

class QFrame;

namespace pluvenor {

// The maximised sewer line (最大化计算区, F11): a window of its own that the network panel
// moves into, filling the whole client area, until it closes.
class TFormDetailCalc : public QDialog {
    Q_OBJECT
public:
    explicit TFormDetailCalc(QWidget *parent = nullptr);
    // Takes the panel in, filling the client area.
    void hostPanel(QFrame *panel);
};

} // namespace pluvenor

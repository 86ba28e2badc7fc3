#pragma once
#include <QFrame>

class QLabel;
class QTimer;

namespace pluvenor {

// The balloon hint of an invalid input: a small tool-tip-like popup with an error icon,
// anchored below a box, hidden after a time-out or on request.
class BalloonHint : public QFrame {
    Q_OBJECT
public:
    explicit BalloonHint(QWidget *parent = nullptr);
    void showAt(QWidget *anchor, const QString &text, int timeoutMs = 5000);
    QString text() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
    QTimer *m_timer;
};

} // namespace pluvenor

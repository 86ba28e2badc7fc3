#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace pluvenor {

// ApplicationEvents1ShowHint: once a tooltip has been shown, the tooltip of the next control
// the pointer moves on to follows NextToolTipDelayMs later. Qt itself shows it 20 ms after
// the move while its fall-asleep time runs; this filter holds it back for the rest.
class ToolTipTiming : public QObject {
    Q_OBJECT

public:
    explicit ToolTipTiming(QObject *parent = nullptr);
    // Installs one filter on the application (a second call does nothing).
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_lastWidget;
    QElapsedTimer m_lastShown;
    bool m_resending = false;
};

} // namespace pluvenor

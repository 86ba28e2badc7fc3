/*
 * A frameless tool-tip window that shows an error icon beside a text. It is placed just below an
 * anchor widget and hidden by a single-shot timer or by the caller.
 */
#include "BalloonHint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QTimer>

namespace pluvenor {

BalloonHint::BalloonHint(QWidget *parent)
    : QFrame(parent, Qt::ToolTip | Qt::FramelessWindowHint), m_icon(new QLabel(this)), m_text(new QLabel(this)),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("BalloonHint1"));
    // Showing the hint must not take focus from the box being edited.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(
        QStringLiteral("pluvenor--BalloonHint { background: #ffffe1; border: 1px solid #767676; border-radius: 4px; }"
                       "QLabel { background: transparent; color: #000; }"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 10, 6);
    layout->setSpacing(6);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(16, 16));
    layout->addWidget(m_icon);
    layout->addWidget(m_text);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::hide);
}

void BalloonHint::showAt(QWidget *anchor, const QString &text, int timeoutMs)
{
    m_text->setText(text);
    adjustSize();
    // The hint sits a quarter of the anchor's width in and 2 pixels below its bottom edge. For
    // example, a 200 by 24 box puts it at (50, 26) in the box's coordinates.
    move(anchor->mapToGlobal(QPoint(anchor->width() / 4, anchor->height() + 2)));
    show();
    raise();
    // Restarting the timer on each call gives a replaced hint its full time-out.
    m_timer->start(timeoutMs);
}

QString BalloonHint::text() const
{
    // A hidden hint reports no text, whether the timer or a caller hid it.
    return isVisible() ? m_text->text() : QString();
}

} // namespace pluvenor

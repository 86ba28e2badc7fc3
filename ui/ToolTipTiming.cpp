/*
 * Application-wide event filter that delays the quick reshow of tooltips. Each ToolTip event
 * records its widget and restarts a timer. If the last tooltip was within the style's fall-asleep
 * delay and on an unrelated widget, the event is swallowed and a copy is resent later. m_resending
 * lets that copy pass through untouched.
 */
#include "ToolTipTiming.h"

#include "views/AboutHelp.h"

#include <QApplication>
#include <QHelpEvent>
#include <QStyle>
#include <QTimer>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// Qt wakes the next tooltip this long after the pointer moved while a tooltip is awake.
constexpr int QtQuickReshowMs = 20;
} // namespace

ToolTipTiming::ToolTipTiming(QObject *parent) : QObject(parent)
{
    setObjectName(u"ApplicationEvents1"_s);
}

void ToolTipTiming::install()
{
    // Without an application there is nothing to filter; an existing direct child of this type
    // means the filter is already installed.
    if (!qApp || qApp->findChild<ToolTipTiming *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    qApp->installEventFilter(new ToolTipTiming(qApp));
}

bool ToolTipTiming::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || m_resending)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    const int fallAsleep = widget->style()->styleHint(QStyle::SH_ToolTip_FallAsleepDelay, nullptr, widget);
    // Moves between a widget and its ancestors or descendants do not count as moving to a new
    // control.
    const bool quickReshow = m_lastShown.isValid() && m_lastShown.elapsed() < fallAsleep && m_lastWidget
        && widget != m_lastWidget && !m_lastWidget->isAncestorOf(widget) && !widget->isAncestorOf(m_lastWidget);
    // The widget and time are recorded even when no delay applies, so the next event is compared
    // with this one.
    m_lastWidget = widget;
    m_lastShown.start();
    if (!quickReshow)
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    // Qt's own 20 ms reshow is subtracted, so the total wait comes to NextToolTipDelayMs.
    QTimer::singleShot(NextToolTipDelayMs - QtQuickReshowMs, this,
                       [this, target = QPointer<QWidget>(widget), pos = help->pos(), globalPos = help->globalPos()] {
                           // The QPointer becomes null if the widget was deleted during the wait.
                           if (!target || !target->isVisible())
                               return;
                           QHelpEvent again(QEvent::ToolTip, pos, globalPos);
                           m_resending = true;
                           QCoreApplication::sendEvent(target, &again);
                           m_resending = false;
                           // The timer restarts so the fall-asleep window counts from the resent
                           // show.
                           m_lastShown.start();
                       });
    return true;
}

} // namespace pluvenor

#include "ToolWindowParts.h"

#include "calc/InputRules.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

namespace pluvenor {

bool NumericKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        if (NumberBoxDropsKey(key->text(), command))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

QPushButton *MakeCaptionButton(const QString &objectName, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { text-align: right; padding: 0 2px; border: none; color: #1a1a1a; }"));
    return button;
}

MessageSink DefaultMessageSink(QWidget *parent)
{
    return [parent](MessageKind kind, const QString &caption, const QString &text) {
        switch (kind) {
        case MessageKind::Error:
            QMessageBox::critical(parent, caption, text);
            break;
        case MessageKind::Warning:
            QMessageBox::warning(parent, caption, text);
            break;
        case MessageKind::Information:
            QMessageBox::information(parent, caption, text);
            break;
        case MessageKind::Plain: {
            QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, parent);
            box.exec();
            break;
        }
        }
    };
}

ConfirmSink DefaultConfirmSink(QWidget *parent)
{
    return [parent](const QString &caption, const QString &text) {
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel,
                                     QMessageBox::Cancel)
               == QMessageBox::Ok;
    };
}

} // namespace pluvenor

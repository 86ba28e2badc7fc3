/*
 * Shared building blocks for the tool windows: a key filter for number boxes, factories for a flat
 * caption button and the read-only checks box, and the default message and question boxes behind
 * the MessageSink and ConfirmSink callbacks. The filter only rules on key presses and defers to
 * NumberBoxDropsKey. The default sinks capture the parent pointer by value and open a modal Qt box
 * each time they are called, so that widget must still exist whenever a sink is called.
 */
#include "ToolWindowParts.h"

#include "engine/InputRules.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace pluvenor {

bool NumericKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Tells NumberBoxDropsKey whether Control, Alt or Meta is held, so it can treat shortcuts
        // such as copy or paste differently from typed characters.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Returning true swallows the key before the watched line edit receives it; every other
        // event goes on to the default handling.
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
    // NoFocus keeps the caption out of the Tab chain, and clicking it does not pull focus away
    // from the box beside it.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: right; padding: 0 2px; border: none; color: #1a1a1a; }"));
    return button;
}

QPlainTextEdit *MakeCheckBox(QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setObjectName(QStringLiteral("mmo_Checks"));
    box->setReadOnly(true);
    // ClickFocus lets the user click in to select and copy the findings, while Tab skips the box.
    box->setFocusPolicy(Qt::ClickFocus);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    return box;
}

void ShowMessageBox(QWidget *parent, MessageKind kind, const QString &caption, const QString &text)
{
    // Any kind other than Error, Warning or Information is shown without an icon.
    const QMessageBox::Icon icon = kind == MessageKind::Error ? QMessageBox::Critical
        : kind == MessageKind::Warning                        ? QMessageBox::Warning
        : kind == MessageKind::Information                    ? QMessageBox::Information
                                                              : QMessageBox::NoIcon;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    // Messages carry texts from outside (a server's answer, file names): markup in them is
    // shown as it is, never turned into links or pictures.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

MessageSink DefaultMessageSink(QWidget *parent)
{
    return [parent](MessageKind kind, const QString &caption, const QString &text) {
        ShowMessageBox(parent, kind, caption, text);
    };
}

ConfirmSink DefaultConfirmSink(QWidget *parent)
{
    return [parent](const QString &caption, const QString &text) {
        // Cancel is the default button, so pressing Enter or Escape without choosing returns
        // false; only an explicit OK gives true.
        return QMessageBox::question(parent, caption, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
            == QMessageBox::Ok;
    };
}

} // namespace pluvenor

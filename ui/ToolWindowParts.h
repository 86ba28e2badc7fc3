#pragma once
#include "common/UserInterface.h"

#include <QObject>
#include <QString>
#include <functional>

class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace pluvenor {

// The key filter of the number boxes (NumberBoxDropsKey) for the line edits it watches:
// the tools' boxes and the editor's roughness box take the digits and the point only.
class NumericKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// A caption beside a box, drawn like a label: the windows' btn_… controls.
QPushButton *MakeCaptionButton(const QString &objectName, const QString &text, QWidget *parent);

// The read-only box mmo_Checks under a tool's result: the findings of the design checks,
// wrapped, scrolled when there are many.
QPlainTextEdit *MakeCheckBox(QWidget *parent);

// The message and question boxes of the tool windows; tests replace them with recorders.
using MessageSink = std::function<void(MessageKind, const QString &caption, const QString &text)>;
using ConfirmSink = std::function<bool(const QString &caption, const QString &text)>;
MessageSink DefaultMessageSink(QWidget *parent);
// One message box (icon by kind, an OK button), its text always plain text.
void ShowMessageBox(QWidget *parent, MessageKind kind, const QString &caption, const QString &text);
ConfirmSink DefaultConfirmSink(QWidget *parent);

} // namespace pluvenor

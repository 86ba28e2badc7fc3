#pragma once
#include "common/UserInterface.h"
#include "update/UpdateAnswer.h"

#include <QDialog>
#include <functional>
#include <memory>

class QGroupBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pluvenor {

class UpdateHttp;

// The update window "自动升级": the release notes of a newer version, the progress bar,
// "升级" and "取消". Created for one check and destroyed after it.
class TFormUpdate : public QDialog {
    Q_OBJECT

public:
    // serverAddress: scheme and host of the update server; programDir: the folder the
    // upgrade installs into.
    TFormUpdate(const QString &serverAddress, const QString &programDir, QWidget *parent = nullptr);
    ~TFormUpdate() override;

    // Asks the server. True when a newer version's notes are shown and the window is to be
    // opened; otherwise the error or "已经是最新版本了" has been shown.
    bool check();

    // Where messages go (default: message boxes), how the new program is started and how
    // this one ends; tests replace them.
    std::function<void(MessageKind, const QString &caption, const QString &text)> messageSink;
    std::function<void(const QString &program)> startProgram;
    std::function<void()> endProgram;
    // The maker's key the package's signature is checked with (UpdatePublicKey).
    QByteArray publicKey;

    QGroupBox *GroupBox1 = nullptr;
    QPlainTextEdit *Memo_WhatNew = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QPushButton *Button_OK = nullptr, *Button_Cancle = nullptr;

    void Button_OKClick();
    void Button_CancleClick();

private:
    QString m_serverAddress, m_programDir;
    std::unique_ptr<UpdateHttp> m_http;
    UpdateAnswer m_answer;
    bool Bool_UserAbort = false;
};

// Menu "检查更新...": checks and, when a newer version is there, shows the window
// modally. Where the program folder cannot be written it only says how the program is
// updated instead.
void CheckForUpdate(QWidget *parent, const QString &serverAddress, const QString &programDir,
                    const QByteArray &publicKey);

} // namespace pluvenor

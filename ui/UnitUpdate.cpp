/*
 * A modal upgrade dialog. The free CheckForUpdate first requires a writable program folder, then
 * check() asks the server and stores the answer in m_answer; the dialog opens only when that
 * version is newer. Button_OKClick downloads and installs from m_answer, drives the progress bar,
 * starts any new program, writes the update batch, then closes and quits. Button_CancleClick sets
 * Bool_UserAbort before cancelling m_http, so the Error thrown by the interrupted download is
 * swallowed. startProgram, endProgram and messageSink are replaceable members.
 */
#include "UnitUpdate.h"

#include "ToolWindowParts.h"

#include "common/Error.h"
#include "common/Version.h"
#include "update/UpdateHttp.h"
#include "update/UpdateInstaller.h"
#include "update/UpdatePackage.h"
#include "update/Updater.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

TFormUpdate::TFormUpdate(const QString &serverAddress, const QString &programDir, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_serverAddress(serverAddress), m_programDir(programDir), m_http(std::make_unique<UpdateHttp>())
{
    setWindowTitle(u"自动升级"_s);
    // Messages quote the server (addresses, names in the package): shown as plain text.
    messageSink = DefaultMessageSink(this);
    // Started detached in the program folder, so the new program outlives this process, which
    // endProgram then ends.
    startProgram = [this](const QString &program) { QProcess::startDetached(program, {}, m_programDir); };
    endProgram = [] { QCoreApplication::quit(); };

    auto *layout = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(u"更新内容"_s, this);
    auto *groupLayout = new QVBoxLayout(GroupBox1);
    Memo_WhatNew = new QPlainTextEdit(u"已经是最新版本"_s, GroupBox1);
    Memo_WhatNew->setObjectName(u"Memo_WhatNew"_s);
    Memo_WhatNew->setReadOnly(true);
    Memo_WhatNew->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette palette = Memo_WhatNew->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
    palette.setColor(QPalette::Text, palette.color(QPalette::ToolTipText));
    Memo_WhatNew->setPalette(palette);
    groupLayout->addWidget(Memo_WhatNew);
    layout->addWidget(GroupBox1);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    ProgressBar1->setTextVisible(false);
    // A range of 0 to 1 at 0 shows an empty bar until setRange supplies the byte count.
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    Button_OK = new QPushButton(u"升级"_s, this);
    Button_OK->setObjectName(u"Button_OK"_s);
    Button_OK->setDefault(true);
    Button_Cancle = new QPushButton(u"取消"_s, this);
    Button_Cancle->setObjectName(u"Button_Cancle"_s);
    buttons->addWidget(Button_OK);
    buttons->addWidget(Button_Cancle);
    layout->addLayout(buttons);
    connect(Button_OK, &QPushButton::clicked, this, &TFormUpdate::Button_OKClick);
    connect(Button_Cancle, &QPushButton::clicked, this, &TFormUpdate::Button_CancleClick);
    setFixedSize(420, 300);
}

TFormUpdate::~TFormUpdate() = default;

bool TFormUpdate::check()
{
    // Resetting the flag and the bar lets the same window be checked more than once.
    Bool_UserAbort = false;
    ProgressBar1->setValue(0);
    try {
        m_answer = pluvenor::CheckForUpdate(*m_http, m_serverAddress);
    } catch (const Error &e) {
        messageSink(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return false;
    }
    // When IsNewerVersion reports the server's version as not newer than ProgramVersion, the user
    // is told and false keeps the dialog closed.
    if (!IsNewerVersion(m_answer.versionNumber, ProgramVersion)) {
        messageSink(MessageKind::Information, u"提示"_s, UpToDateMessage());
        return false;
    }
    Memo_WhatNew->setPlainText(m_answer.notes.join(u'\n'));
    return true;
}

void TFormUpdate::Button_OKClick()
{
    messageSink(MessageKind::Information, u"提示"_s, ProtectionSoftwareNotice());
    Button_OK->setEnabled(false);
    // The bar counts bytes in an int: far more than any package of this program.
    const auto clamp = [](qint64 value) { return int(std::min<qint64>(value, INT_MAX)); };
    UpgradeProgress progress;
    progress.setRange = [this, clamp](qint64 maximum) {
        ProgressBar1->setRange(0, clamp(maximum));
        ProgressBar1->setValue(0);
    };
    // Positions are also capped at the bar's maximum, so bytes beyond the announced size leave the
    // bar full; clamp turns 3,000,000,000 into INT_MAX.
    progress.setPosition = [this, clamp](qint64 position) {
        ProgressBar1->setValue(std::min(clamp(position), ProgressBar1->maximum()));
    };
    QString newProgram;
    try {
        const QStringList oldList = RunningVersionFileList();
        // Programs running from the folder, plus the program named in the old version list, make
        // up the running list passed in the target.
        QStringList running = RunningProgramNames(m_programDir, QCoreApplication::applicationFilePath());
        if (const QString program = ProgramFileOfList(oldList); !program.isEmpty())
            running << program;
        const UpgradeTarget target{m_programDir, oldList, running, publicKey};
        if (!DownloadAndInstallUpdate(*m_http, m_answer, target, progress, &newProgram))
            return; // cancelled: the window is closing, nothing to say
        if (!newProgram.isEmpty())
            startProgram(newProgram);
        WriteUpdateBatch(m_programDir, QDir(m_programDir).absoluteFilePath(UpdateBackupFolderName()));
    } catch (const Error &e) {
        // After a cancel the window has already been rejected, so the resulting error is dropped
        // silently.
        if (Bool_UserAbort)
            return;
        messageSink(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        // The button is re-enabled only after a reported error, so the user can retry.
        Button_OK->setEnabled(true);
        return;
    }
    // Let the full bar be seen before the program ends.
    for (int i = 0; i < 2; ++i) {
        repaint();
        QCoreApplication::processEvents();
        QThread::msleep(300);
    }
    // The dialog is accepted before endProgram so exec returns before the application quits.
    accept();
    endProgram();
}

void TFormUpdate::Button_CancleClick()
{
    Bool_UserAbort = true;
    m_http->cancel();
    reject();
}

void CheckForUpdate(QWidget *parent, const QString &serverAddress, const QString &programDir,
                    const QByteArray &publicKey)
{
    // An unwritable folder gets a message box instead of the dialog, and the server is never
    // contacted.
    if (!ProgramFolderIsWritable(programDir)) {
        QMessageBox::information(parent, u"提示"_s, SystemInstallUpdateMessage());
        return;
    }
    TFormUpdate window(serverAddress, programDir, parent);
    // check() does not use the key; Button_OKClick later passes it to the installer in the target.
    window.publicKey = publicKey;
    if (window.check())
        window.exec();
}

} // namespace pluvenor

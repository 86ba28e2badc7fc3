#pragma once
// The core as the network and pipe commands run it: the main window's model over a private
// copy of the formula database, with its messages collected for standard error.
#include "calc/StormCalcModel.h"
#include "common/ProgramPaths.h"

#include <QString>
#include <QStringList>
#include <cstdio>

namespace pluvenor::cli {

inline void writeOut(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = s.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

inline void writeErr(const QString &text)
{
    QString s = text + u'\n';
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QByteArray bytes = s.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

class SessionInterface : public UserInterface {
public:
    void showMessage(MessageKind kind, const QString &, const QString &text) override
    {
        if (kind == MessageKind::Error)
            errors << text;
    }
    void showBalloon(Box, const QString &text) override { balloon = text; }
    void hideBalloon() override { balloon.clear(); }
    void showStatus(const QString &text) override { writeErr(text); }
    QStringList errors;
    QString balloon;
};

class CommandSession {
public:
    explicit CommandSession(const QString &programDir) : m_model(MakeProgramPaths(programDir), m_ui)
    {
        m_model.paths.DatabaseTempFile = WriteDatabaseTempFile();
    }
    ~CommandSession()
    {
        m_model.db.close();
        RemoveDatabaseTempFile(m_model.paths.DatabaseTempFile);
    }
    CommandSession(const CommandSession &) = delete;
    CommandSession &operator=(const CommandSession &) = delete;

    // Opens the database and lists the materials; false with the message written.
    bool open()
    {
        m_model.SuppressCalc = true;
        if (m_model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok) {
            for (const QString &e : m_ui.errors)
                writeErr(e);
            if (m_ui.errors.isEmpty())
                writeErr(QStringLiteral("出错：数据库版本不符"));
            return false;
        }
        m_model.ListPipeMaterials();
        return true;
    }
    StormCalcModel &model() { return m_model; }
    SessionInterface &ui() { return m_ui; }

private:
    SessionInterface m_ui;
    StormCalcModel m_model;
};

} // namespace pluvenor::cli

#pragma once
// Scripted users of the core: they record every message, balloon, note and question the
// core gives and answer questions from a script.
#include "common/UserInterface.h"
#include "network/NetworkTable.h"
#include "sizing/ToolInterface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>

namespace pluvenor::test {

// The main window's user: messages as "caption|text", with their kinds alongside.
class RecordingUi : public UserInterface {
public:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override
    {
        messages << caption + u'|' + text;
        kinds << kind;
        if (kind == MessageKind::Error)
            errors << text;
    }
    void showBalloon(Box box, const QString &text) override
    {
        balloons << text;
        balloon = text;
        balloonBox = box;
    }
    void hideBalloon() override { balloon.clear(); }
    void showStatus(const QString &text) override { notes << text; }
    // Forgets everything recorded so far.
    void clear()
    {
        messages.clear(), kinds.clear(), errors.clear(), balloons.clear(), notes.clear();
        balloon.clear();
    }

    // Messages as "kind|caption|text", kind the number of its MessageKind.
    QStringList messagesWithKinds() const
    {
        QStringList all;
        for (qsizetype i = 0; i < messages.size(); ++i)
            all << QString::number(int(kinds[i])) + u'|' + messages[i];
        return all;
    }

    QStringList messages;
    QList<MessageKind> kinds;
    QStringList errors;   // the texts of the error messages
    QStringList balloons; // every balloon shown
    QString balloon;      // the balloon showing now
    Box balloonBox = Box::RepeatYear;
    QStringList notes; // status-bar notes
};

// The tool windows' and the pipe editor's user; questions are answered from `answers`
// (Cancel when it runs out).
class RecordingToolUi : public ToolUserInterface {
public:
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override
    {
        messages << caption + u'|' + text;
        kinds << kind;
    }
    void showBalloon(ToolBox box, const QString &text) override
    {
        balloon = text;
        balloonBox = box;
    }
    void hideBalloon() override { balloon.clear(); }
    bool confirm(const QString &caption, const QString &text) override
    {
        questions << caption + u'|' + text;
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QStringList messages, questions;
    QList<MessageKind> kinds;
    QString balloon;
    ToolBox balloonBox = ToolBox::edt_Flow;
    QList<bool> answers;
};

// The sewer line's user: answers questions from a script (OK when the script is empty),
// records everything.
class ScriptedNetworkUi : public NetworkUserInterface {
public:
    void showMessage(NetworkIcon icon, const QString &caption, const QString &text) override
    {
        messages << caption + u'|' + text;
        if (icon == NetworkIcon::Error)
            errors << text;
    }
    bool askOkCancel(NetworkIcon, const QString &caption, const QString &text) override
    {
        questions << caption + u'|' + text;
        if (answers.empty())
            return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString askSaveFileName(const QString &proposed, const QString &filter) override
    {
        proposedName = proposed;
        saveFilter = filter;
        return saveName;
    }
    QString askOpenFileName(const QString &filter) override
    {
        openFilter = filter;
        ++openDialogs;
        return openName;
    }
    // Choices come from their own script (-1, none chosen, when it is empty).
    int askChoice(NetworkIcon, const QString &caption, const QString &text, const QStringList &buttons, int) override
    {
        questions << caption + u'|' + text;
        choiceButtons = buttons;
        if (choices.empty())
            return -1;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }

    std::deque<bool> answers;
    std::deque<int> choices;
    QStringList choiceButtons;
    QStringList messages, errors, questions;
    QString saveName, openName, proposedName, saveFilter, openFilter;
    int openDialogs = 0;
};

} // namespace pluvenor::test

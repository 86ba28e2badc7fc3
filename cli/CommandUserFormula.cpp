// The user formula file without a window: user-formula add | modify | delete, the rules
// of the main window's add/modify dialog and its delete menu item.
#include "CliCommand.h"
#include "CliSession.h"

#include "calc/UserFormulaActions.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "userdata/FormulaDialogModel.h"
#include "userdata/UserFormulaEditing.h"
#include "userdata/UserFormulaFile.h"

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

const QString Usage
    = u"user-formula add PROVINCE CITY TYPE A1 C B N | modify ID PROVINCE CITY TYPE A1 C B N | delete ID"_s;

int usage()
{
    err(u"用法：pluvenor-cli "_s + Usage);
    return 2;
}

bool hasFormulaLine(const QStringList &lines, const QString &id)
{
    for (const QString &line : lines)
        if (ClassifyUserFormulaLine(line) == UserLineKind::Formula
            && SplitUserFormulaFields(line.trimmed()).first().trimmed() == id)
            return true;
    return false;
}

// The dialog filled with the arguments PROVINCE CITY TYPE A1 C B N; its refusal, if any,
// printed. False: exit code 2.
bool readFormula(const QStringList &a, FormulaDialogModel &dialog)
{
    bool ok = false;
    const int type = a[2].trimmed().toInt(&ok);
    if (!ok || !IsDialogFormulaType(type)) {
        err(u"出错：公式类型“%1”无效，应为以下之一：4369 8465 4625 8721 4386 8482 4642 8738 4402 8498 4658 8754"_s.arg(
            a[2]));
        return false;
    }
    const FormulaChoices choices = FormulaChoicesFromType(type);
    dialog.unitIndex = *choices.unit;
    dialog.styleIndex = *choices.style;
    dialog.logIndex = *choices.log;
    dialog.showFormulaType();
    dialog.province = a[0];
    dialog.city = a[1];
    dialog.a1 = a[3];
    dialog.c = a[4];
    dialog.b = a[5];
    dialog.n = a[6];
    if (const auto refusal = dialog.refusalToStore()) {
        err(refusal->box ? refusal->message : u"出错："_s + refusal->message);
        return false;
    }
    return true;
}

// The id of modify and delete: a positive integer; a user formula's id (50000 and up) must
// be in the file, a database id is corrected or hidden as the dialog does. 0 (message
// printed) when it is none.
int formulaIdOf(const QString &text, const QStringList &lines)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok || id <= 0) {
        err(u"出错：公式编号“%1”无效"_s.arg(text));
        return 0;
    }
    if (id >= 50000 && !hasFormulaLine(lines, QString::number(id))) {
        err(u"出错：没有编号为%1的自定义公式"_s.arg(id));
        return 0;
    }
    return id;
}

int runUserFormula(CommandLine &cl)
{
    const QStringList a = cl.arguments();
    if (a.isEmpty())
        return usage();
    const QString action = a[0];
    const QString path = MakeProgramPaths(cl.programDir).UserFormulaFile;

    // The file is read, changed and written under its lock: a refused file (not read
    // completely) or a lock held too long by another program throws Error (exit 1).
    if (action == u"add"_s && a.size() == 8) {
        FormulaDialogModel dialog;
        if (!readFormula(a.mid(1), dialog))
            return 2;
        int id = 0;
        EditUserFormulaFile(path, [&](QStringList &lines) {
            id = StoreUserFormulaLine(lines, dialog.input());
            return true;
        });
        out(QString::number(id) + u'\n');
        return 0;
    }
    if (action == u"modify"_s && a.size() == 9) {
        FormulaDialogModel dialog;
        if (!readFormula(a.mid(2), dialog))
            return 2;
        int id = 0;
        if (!EditUserFormulaFile(path, [&](QStringList &lines) {
                id = formulaIdOf(a[1], lines);
                if (id != 0)
                    StoreUserFormulaLine(lines, dialog.input(), id);
                return id != 0;
            }))
            return 2;
        out(QString::number(id) + u'\n');
        return 0;
    }
    if (action == u"delete"_s && a.size() == 2) {
        if (!EditUserFormulaFile(path, [&](QStringList &lines) {
                const int id = formulaIdOf(a[1], lines);
                if (id != 0)
                    DeleteUserFormulaLine(lines, QString::number(id));
                return id != 0;
            }))
            return 2;
        return 0;
    }
    return usage();
}

void declareUserFormula(CommandLine &cl)
{
    cl.addArgument(u"ACTION"_s, u"add, modify or delete"_s);
    cl.setNotes(uR"(Arguments:
  add PROVINCE CITY TYPE A1 C B N        a new formula; prints its id (50001 and up)
  modify ID PROVINCE CITY TYPE A1 C B N  the formula line of ID replaced, moved to the end;
                                         an ID below 50000 corrects a database formula
  delete ID                              the first formula line of ID removed; a database
                                         ID is hidden as well
TYPE is one of the twelve codes of the formula dialog: 4369 8465 4625 8721 (q, L/s·ha),
4386 8482 4642 8738 (i, mm/min), 4402 8498 4658 8754 (i, mm/h), each four in the order
lg/样式一, ln/样式一, lg/样式二, ln/样式二. C is the second coefficient: C for 样式一, the
combined coefficient A1C for 样式二. A field may not hold "|" nor begin with a double
quote, and the formula must compute for P = 2 and t = 10.
Exit codes: 0 done; 2 a refused input (the dialog's message) or an unknown id; 1 the
file could not be read completely, or written, or another program kept it locked (it is
then left as it was).)"_s);
}

} // namespace

QList<CliCommand> userFormulaCommands()
{
    return {
        {u"user-formula"_s, Usage, u"add, correct or delete a formula of the user formula file"_s, declareUserFormula,
         runUserFormula, true},
    };
}

} // namespace pluvenor::cli

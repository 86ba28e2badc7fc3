// pluvenor-cli: the program's calculations without a window, for scripts, batch work and
// checks. Every command runs the same core as the main window.
#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "common/ProgramPaths.h"
#include "database/PinyinKeys.h"
#include "formula/TFormula.h"
#include "NetworkCommands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <cstdio>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;

namespace {

void out(const QString &text)
{
    QString s = text;
    s.replace(u"\r\n"_s, u"\n"_s);
    const QByteArray bytes = s.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void err(const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

const char *const usageText = R"(usage: pluvenor-cli [--program-dir DIR] COMMAND [ARGUMENTS]

Commands:
  key TEXT                      the pinyin-initial search key of TEXT
  provinces                     the province list, in the order of the province box
  cities PROVINCE               the cities of PROVINCE, in the order of the city box
  eval EXPRESSION               the value of a formula text (the program's evaluator)
  formulas PROVINCE CITY        the formula list of CITY: item text, tab, display text;
                                last line the notice line
  intensity PROVINCE CITY --P X --t Y [--formula N]
                                the intensity as the main window computes it (automatic
                                choice where the city has one, else formula item N,
                                1-based, default 1): q=, i_min=, i_h=, then the report
  report --mode 1|2|3 --province P --city C [options]
                                the whole calculation of the main window for modes 1-3;
                                prints the report as the window shows it
  network calc FILE --province P --city C [--formula N] [--t1 X] [--default-slope X]
               [--by-inner | --no-by-inner] [--repeat] [-o OUT]
                                初算 (复算 with --repeat) of a network data file with the
                                mode-4 boxes set to the given texts; writes the table as a
                                version 1.10 file to OUT, or prints it tab-separated
                                (headings, segments, the two totals); exit 1 when the
                                calculation stopped (message on standard error)
  network convert FILE -o OUT   a network data file (version 1.10 or 1.00) saved as 1.10
  pipes [MATERIAL]              the pipe materials: name, class, prefix, roughness,
                                nominal and inner diameters (tab-separated); or the
                                diameters of MATERIAL: table text, nominal, inner

Options of report (texts as typed into the boxes; a left-out option takes the text the
mode puts into its box; F has no mode default and is "100" when left out):
  --formula N  --P X  --t X  --F X  --psi X  --k X  --n X  --slope X
  --suspended-slope X  --material NAME  --by-inner | --no-by-inner (default by inner)
  --ditch-width X  --roughness X  --side-slope X
  Materials: the pipe list of the program; in mode 3 also 矩形明沟 and 梯形明沟.

Global option:
  --program-dir DIR   read the user files (自定义暴雨强度公式.txt, 自定义管道.ini) from DIR
                      instead of the program's folder

Exit codes: 0 done; 1 calculation error (message on standard error, the report built so
far on standard output); 2 bad arguments or an invalid input.
)";

// Records what the main window would show in message boxes and balloon hints.
class CliInterface : public UserInterface {
public:
    void showMessage(MessageKind kind, const QString &, const QString &text) override
    {
        if (kind == MessageKind::Error)
            errors << text;
        else
            notes << text;
    }
    void showBalloon(Box, const QString &text) override { balloon = text; }
    void hideBalloon() override { balloon.clear(); }
    void showStatus(const QString &text) override { err(text); }

    QStringList errors, notes;
    QString balloon;
};

struct Arguments {
    QStringList positional;
    QMap<QString, QString> options; // "--name" → value
    QStringList flags;
};

std::optional<Arguments> parse(const QStringList &args, QString &error)
{
    static const QStringList valueOptions = {
        u"--program-dir"_s, u"--P"_s, u"--t"_s, u"--formula"_s, u"--mode"_s, u"--province"_s, u"--city"_s,
        u"--F"_s, u"--psi"_s, u"--k"_s, u"--n"_s, u"--slope"_s, u"--suspended-slope"_s, u"--material"_s,
        u"--ditch-width"_s, u"--roughness"_s, u"--side-slope"_s};
    static const QStringList flagOptions = {u"--by-inner"_s, u"--no-by-inner"_s, u"--help"_s, u"-h"_s};
    Arguments a;
    for (int i = 0; i < args.size(); ++i) {
        const QString &s = args[i];
        if (valueOptions.contains(s)) {
            if (i + 1 >= args.size()) {
                error = u"选项 %1 缺少取值"_s.arg(s);
                return std::nullopt;
            }
            a.options[s] = args[++i];
        } else if (flagOptions.contains(s)) {
            a.flags << s;
        } else if (s.startsWith(u"--"_s)) {
            error = u"未知选项：%1"_s.arg(s);
            return std::nullopt;
        } else {
            a.positional << s;
        }
    }
    return a;
}

// A running program core: paths, the temporary database copy and the opened lists.
class Session {
public:
    Session(const QString &programDir)
        : m_model(MakeProgramPaths(programDir), m_ui)
    {
        m_model.paths.DatabaseTempFile = WriteDatabaseTempFile();
    }
    ~Session()
    {
        m_model.db.close();
        RemoveDatabaseTempFile(m_model.paths.DatabaseTempFile);
    }
    // Opens the database and fills the lists; false (with the message printed) on failure.
    bool open()
    {
        m_model.SuppressCalc = true;
        if (m_model.OpenFormulaDatabase() != StormCalcModel::OpenResult::Ok) {
            for (const QString &e : m_ui.errors)
                err(e);
            if (m_ui.errors.isEmpty())
                err(u"出错：数据库版本不符"_s);
            return false;
        }
        m_model.ListPipeMaterials();
        return true;
    }
    StormCalcModel &model() { return m_model; }
    CliInterface &ui() { return m_ui; }

private:
    CliInterface m_ui;
    StormCalcModel m_model;
};

int placeNotFound(const QString &what, const QString &name)
{
    err(u"出错：没有找到%1“%2”"_s.arg(what, name));
    return 2;
}

// Selects province and city (and the formula item) with the calculation suppressed.
int selectPlace(Session &s, const QString &province, const QString &city)
{
    StormCalcModel &m = s.model();
    if (!m.selectProvince(province))
        return placeNotFound(u"省份"_s, province);
    if (!city.isNull() && !m.selectCity(city))
        return placeNotFound(u"城市"_s, city);
    return 0;
}

int selectFormula(StormCalcModel &m, const Arguments &a)
{
    if (!a.options.contains(u"--formula"_s))
        return 0;
    bool ok = false;
    const int n = a.options[u"--formula"_s].toInt(&ok);
    if (!ok || n < 1 || n > m.formulaItems.size()) {
        err(u"出错：公式序号应为1到%1之间的整数"_s.arg(m.formulaItems.size()));
        return 2;
    }
    m.formulaIndex = n - 1;
    return 0;
}

// Runs the calculation and reports its outcome the way the command line promises.
int calculate(Session &s)
{
    StormCalcModel &m = s.model();
    m.SuppressCalc = false;
    s.ui().errors.clear();
    m.MyCalcFuncMain();
    if (!s.ui().balloon.isEmpty()) {
        err(s.ui().balloon);
        return 2;
    }
    if (!s.ui().errors.isEmpty()) {
        out(m.CalcProcessText);
        for (const QString &e : s.ui().errors)
            err(e);
        return 1;
    }
    if (!m.panel.fractionVisible && m.panel.caption == u"没有对应的公式"_s) {
        // The window shows this in its formula panel with an empty report.
        err(u"出错：没有对应的公式"_s);
        return 1;
    }
    return 0;
}

int commandIntensity(Session &s, const Arguments &a)
{
    if (a.positional.size() != 3 || !a.options.contains(u"--P"_s) || !a.options.contains(u"--t"_s)) {
        err(u"用法：pluvenor-cli intensity PROVINCE CITY --P X --t Y [--formula N]"_s);
        return 2;
    }
    StormCalcModel &m = s.model();
    m.RadioButton1Click(ModeRoofSingle);
    if (int rc = selectPlace(s, a.positional[1], a.positional[2]))
        return rc;
    if (int rc = selectFormula(m, a))
        return rc;
    m.edit(Box::RepeatYear) = a.options[u"--P"_s];
    m.edit(Box::StormTime) = a.options[u"--t"_s];
    const int rc = calculate(s);
    if (rc != 0)
        return rc;
    const TAllData &d = m.AllData;
    out(u"q=%1\ni_min=%2\ni_h=%3\n"_s.arg(GeneralNumberText(d.A_暴雨强度_LSha), GeneralNumberText(d.A_暴雨强度_MmMin),
                                           GeneralNumberText(d.A_暴雨强度_MmH)));
    out(m.CalcProcessText);
    return 0;
}

int commandReport(Session &s, const Arguments &a)
{
    bool ok = false;
    const int mode = a.options.value(u"--mode"_s).toInt(&ok);
    if (!ok || mode < 1 || mode > 3 || !a.options.contains(u"--province"_s) || !a.options.contains(u"--city"_s)) {
        err(u"用法：pluvenor-cli report --mode 1|2|3 --province P --city C [选项]（见 --help）"_s);
        return 2;
    }
    StormCalcModel &m = s.model();
    m.SuppressCalc = true;
    if (int rc = selectPlace(s, a.options[u"--province"_s], a.options[u"--city"_s]))
        return rc;
    if (int rc = selectFormula(m, a))
        return rc;
    m.RadioButton1Click(mode);
    const QList<QPair<QString, Box>> boxes = {
        {u"--P"_s, Box::RepeatYear},          {u"--t"_s, Box::StormTime},
        {u"--F"_s, Box::FlowArea},            {u"--psi"_s, Box::RunoffCoefficient},
        {u"--k"_s, Box::FlowK},               {u"--n"_s, Box::PipeNum},
        {u"--slope"_s, Box::HengGuanPoDu},    {u"--suspended-slope"_s, Box::XuanDiaoGuanPoDu},
        {u"--ditch-width"_s, Box::GouKuan},   {u"--roughness"_s, Box::GouCuCaoXiShu},
        {u"--side-slope"_s, Box::BianPoXiShu}};
    for (const auto &[option, box] : boxes)
        if (a.options.contains(option))
            m.edit(box) = a.options[option];
    if (a.options.contains(u"--material"_s)) {
        const int i = int(m.pipeBox.items.indexOf(a.options[u"--material"_s]));
        if (i < 0) {
            err(u"出错：没有找到管道材质“%1”，可选：%2"_s.arg(a.options[u"--material"_s], m.pipeBox.items.join(u"、"_s)));
            return 2;
        }
        m.pipeBox.select(i);
    }
    m.calcByInner = !a.flags.contains(u"--no-by-inner"_s);
    m.cbb_PipeChange(); // lays out the material's inputs; the calculation is still suppressed
    const int rc = calculate(s);
    if (rc == 0)
        out(m.memo);
    return rc;
}

} // namespace

int main(int argc, char **argv)
{
    // Qt's own notices (the runtime folder, fonts) are not the program's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            err(message);
    });
    // Report columns are measured with the main window's font: a font system is needed,
    // a screen is not.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        const QStringList all = app.arguments().mid(1);
        const qsizetype at = all.size() > 2 && all[0] == u"--program-dir"_s ? 2 : 0;
        if (all.size() > at && all[at] == u"network"_s)
            return runNetworkCommand(all);
        if (all.size() > at && all[at] == u"pipes"_s)
            return runPipesCommand(all);
    }
    QString error;
    const auto parsed = parse(app.arguments().mid(1), error);
    if (!parsed) {
        err(error);
        return 2;
    }
    const Arguments &a = *parsed;
    if (a.flags.contains(u"--help"_s) || a.flags.contains(u"-h"_s) || a.positional.isEmpty()) {
        std::fputs(usageText, a.positional.isEmpty() && !a.flags.contains(u"--help"_s) ? stderr : stdout);
        return a.flags.contains(u"--help"_s) || a.flags.contains(u"-h"_s) ? 0 : 2;
    }
    const QString command = a.positional.first();
    const QString programDir = a.options.value(u"--program-dir"_s, QCoreApplication::applicationDirPath());
    if (!QFileInfo(programDir).isDir()) {
        err(u"出错：程序目录不存在：%1"_s.arg(programDir));
        return 2;
    }

    try {
        if (command == u"key"_s && a.positional.size() == 2) {
            out(FirstLetterKey(a.positional[1]) + u'\n');
            return 0;
        }
        if (command == u"eval"_s && a.positional.size() == 2) {
            try {
                out(GeneralNumberText(TFormula().Calc(a.positional[1])) + u'\n');
                return 0;
            } catch (const Error &e) {
                err(e.message());
                return 1;
            }
        }
        Session session(programDir);
        if (!session.open())
            return 1;
        StormCalcModel &m = session.model();
        if (command == u"provinces"_s && a.positional.size() == 1) {
            out(m.ProvinceKeys.names().join(u'\n') + u'\n');
            return 0;
        }
        if (command == u"cities"_s && a.positional.size() == 2) {
            if (int rc = selectPlace(session, a.positional[1], QString()))
                return rc;
            out(m.CityKeys.names().join(u'\n') + (m.CityKeys.names().isEmpty() ? u""_s : u"\n"_s));
            return 0;
        }
        if (command == u"formulas"_s && a.positional.size() == 3) {
            if (int rc = selectPlace(session, a.positional[1], a.positional[2]))
                return rc;
            for (const FormulaItem &item : std::as_const(m.formulaItems)) {
                if (!item.formula) {
                    out(item.text + u'\n');
                    continue;
                }
                TFormulaObject copy = *item.formula;
                BuildFormulaTexts(copy);
                out(item.text + u'\t' + copy.A_显示公式 + u'\n');
            }
            out(m.notice + u'\n');
            return 0;
        }
        if (command == u"intensity"_s)
            return commandIntensity(session, a);
        if (command == u"report"_s)
            return commandReport(session, a);
    } catch (const Error &e) {
        err(u"出错："_s + e.message());
        return 1;
    }
    err(u"未知命令或参数个数不对：%1（见 pluvenor-cli --help）"_s.arg(command));
    return 2;
}

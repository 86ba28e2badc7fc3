// pluvenor-cli network calc | convert: the sewer-line table of a data file, calculated
// with 初算 or 复算 as the toolbar buttons do, or rewritten in the current version.
#include "CommandSession.h"
#include "NetworkCommands.h"

#include "common/Error.h"
#include "network/NetworkCalc.h"
#include "network/NetworkFile.h"
#include "network/StormCalcModelNetworkDriver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;
using namespace pluvenor::cli;

namespace {

const QString Usage = u"用法：pluvenor-cli network calc FILE --province P --city C [--formula N] [--t1 X] "
                      "[--default-slope X] [--by-inner | --no-by-inner] [--repeat] [-o OUT]\n"
                      "      pluvenor-cli network convert FILE -o OUT"_s;

// The calculation's boxes go to standard error; nothing is asked on the command line.
class CommandNetworkUi : public NetworkUserInterface {
public:
    void showMessage(NetworkIcon, const QString &, const QString &text) override { messages << text; }
    bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
    QString askSaveFileName(const QString &, const QString &) override { return QString(); }
    QString askOpenFileName(const QString &) override { return QString(); }
    QStringList messages;
};

int usageError(const QString &message = QString())
{
    if (!message.isEmpty())
        writeErr(message);
    writeErr(Usage);
    return 2;
}

// The table as tab-separated rows: headings, segments, then the two totals.
QString tableText(const NetworkTable &t)
{
    QString text;
    for (int r = 0; r <= t.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < NetworkColumnCount; ++c) {
            QString cell = t.cell(r, c);
            // A cell never breaks the row it belongs to.
            cell.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            cells << cell;
        }
        text += cells.join(u'\t') + u'\n';
    }
    text += u"管(沟)总长度：\t"_s + t.totalLength + u"\tm\n"_s;
    text += u"区域总面积：\t"_s + t.totalArea + u"\tha\n"_s;
    return text;
}

bool loadTable(const QString &path, NetworkTable &table)
{
    if (!QFileInfo(path).isFile()) {
        writeErr(u"出错：文件不存在：%1"_s.arg(path));
        return false;
    }
    const NetworkFileContent content = ReadNetworkFile(path);
    if (!content.error.isEmpty()) {
        writeErr(content.error);
        return false;
    }
    ApplyNetworkFileContent(table, content);
    return true;
}

int calc(const QCommandLineParser &p, const QString &file, const QString &programDir)
{
    if (!p.isSet(u"province"_s) || !p.isSet(u"city"_s))
        return usageError(u"出错：需要 --province 和 --city"_s);
    if (p.isSet(u"by-inner"_s) && p.isSet(u"no-by-inner"_s))
        return usageError(u"出错：--by-inner 与 --no-by-inner 只能选一个"_s);
    NetworkTable table;
    if (!loadTable(file, table))
        return 2;

    CommandSession session(programDir);
    if (!session.open())
        return 1;
    StormCalcModel &m = session.model();
    m.SuppressCalc = true;
    const QString province = p.value(u"province"_s), city = p.value(u"city"_s);
    if (!m.selectProvince(province)) {
        writeErr(u"出错：没有找到省份“%1”"_s.arg(province));
        return 2;
    }
    if (!m.selectCity(city)) {
        writeErr(u"出错：没有找到城市“%1”"_s.arg(city));
        return 2;
    }
    if (p.isSet(u"formula"_s)) {
        bool ok = false;
        const int n = p.value(u"formula"_s).toInt(&ok);
        if (!ok || n < 1 || n > m.formulaItems.size()) {
            writeErr(u"出错：公式序号应为1到%1之间的整数"_s.arg(m.formulaItems.size()));
            return 2;
        }
        m.formulaIndex = n - 1;
    }
    // The main window in mode 4, its boxes as given or as the mode fills them.
    m.RadioButton1Click(ModeNetwork);
    if (p.isSet(u"t1"_s))
        m.edit(Box::StormTime) = p.value(u"t1"_s);
    if (p.isSet(u"default-slope"_s))
        m.edit(Box::HengGuanPoDu) = p.value(u"default-slope"_s);
    m.calcByInner = !p.isSet(u"no-by-inner"_s);
    m.SuppressCalc = false;
    m.AllData.A_是复算 = p.isSet(u"repeat"_s);

    CommandNetworkUi ui;
    StormCalcModelNetworkDriver driver(m);
    const NetworkCalcResult result = CalcDetailNetwork(table, driver, ui);
    if (!session.ui().balloon.isEmpty()) {
        writeErr(session.ui().balloon); // a box of mode 4 holds no valid number
        return 2;
    }
    if (p.isSet(u"o"_s)) {
        const QString error = WriteNetworkFile(table, p.value(u"o"_s));
        if (!error.isEmpty()) {
            writeErr(u"出错："_s + error);
            return 2;
        }
    } else {
        writeOut(tableText(table));
    }
    if (result == NetworkCalcResult::Stopped) {
        for (const QString &e : session.ui().errors)
            writeErr(e);
        for (const QString &e : ui.messages)
            writeErr(e);
        return 1;
    }
    return 0;
}

int convert(const QCommandLineParser &p, const QString &file)
{
    if (!p.isSet(u"o"_s))
        return usageError(u"出错：需要 -o OUT"_s);
    NetworkTable table;
    if (!loadTable(file, table))
        return 2;
    const QString error = WriteNetworkFile(table, p.value(u"o"_s));
    if (!error.isEmpty()) {
        writeErr(u"出错："_s + error);
        return 2;
    }
    return 0;
}

} // namespace

int runNetworkCommand(const QStringList &arguments)
{
    QCommandLineParser p;
    p.addOptions({
        {u"program-dir"_s, QString(), u"DIR"_s},
        {u"province"_s, QString(), u"P"_s},
        {u"city"_s, QString(), u"C"_s},
        {u"formula"_s, QString(), u"N"_s},
        {u"t1"_s, QString(), u"X"_s},
        {u"default-slope"_s, QString(), u"X"_s},
        {u"by-inner"_s, QString()},
        {u"no-by-inner"_s, QString()},
        {u"repeat"_s, QString()},
        {u"o"_s, QString(), u"OUT"_s},
    });
    if (!p.parse(QStringList{u"pluvenor-cli"_s} + arguments))
        return usageError(u"出错："_s + p.errorText());
    const QStringList pos = p.positionalArguments();
    if (pos.size() != 3 || pos[0] != u"network"_s)
        return usageError();
    const QString programDir = p.isSet(u"program-dir"_s) ? p.value(u"program-dir"_s) : QCoreApplication::applicationDirPath();
    if (!QFileInfo(programDir).isDir()) {
        writeErr(u"出错：程序目录不存在：%1"_s.arg(programDir));
        return 2;
    }
    try {
        if (pos[1] == u"calc"_s)
            return calc(p, pos[2], programDir);
        if (pos[1] == u"convert"_s)
            return convert(p, pos[2]);
    } catch (const Error &e) {
        writeErr(u"出错："_s + e.message());
        return 1;
    }
    return usageError();
}

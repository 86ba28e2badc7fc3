// The sewer-line table of a data file: network calc (初算 or 复算 as the toolbar buttons do)
// and network convert (a file of version 1.10 or 1.00 saved as 1.10).
#include "CommandNetwork.h"

#include "book/NetworkCalcBook.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkCalc.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkChecks.h"
#include "network/NetworkElevations.h"
#include "network/NetworkFile.h"
#include "network/NetworkTableModel.h"
#include "network/NetworkTopology.h"
#include "network/StormCalcModelNetworkDriver.h"

#include <QFileInfo>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor::cli {

namespace {

// The text usageError prints after its own message, listing every network subcommand and its
// options; it also ends the help for FILE with the versions read and written.
const QString Usage
    = u"用法：pluvenor-cli network calc FILE --province P --city C [--formula N] [--t1 X] "
      "[--default-slope X] [--by-inner | --no-by-inner] [--min-cover X] [--start-invert X] [--repeat] [-o OUT] "
      "[--book BOOK.xlsx] [--project NAME] [--designer NAME] [--checker NAME] [--reviewer NAME]\n"
      "      pluvenor-cli network check FILE --province P --city C [the options of calc] [--repeat]\n"
      "      pluvenor-cli network convert FILE -o OUT\n"
      "      pluvenor-cli network book FILE -o BOOK.xlsx --province P --city C [--formula N] [--P X] "
      "[--material NAME] [--min-cover X] [--start-invert X] [--project NAME] [--designer NAME] [--checker NAME] "
      "[--reviewer NAME]\n"
      "      pluvenor-cli network import TABLE.xlsx|TABLE.csv -o OUT\n"
      "      pluvenor-cli network swmm FILE -o OUT.inp --province P --city C [calc options] [--P X] "
      "[--duration 180] [--step 5] [--peak 0.4] [--overland 50]\n"
      "      pluvenor-cli network profile FILE -o OUT.svg|.png|.pdf|.dxf --province P --city C [--from M] [--to M] "
      "[--scale-h N] [--scale-v N] [calc options]\n"
      "FILE：室外详细计算文件，读取版本1.00、1.10和1.20；写出版本1.10，有井号或标高时为1.20"_s;

// The options of the book's title block and the fields they fill.
std::vector<std::pair<QString, QString>> BookTitleOptions()
{
    // The order matters: applyLineInputs pairs entry i with the i-th of project, designer, checker
    // and reviewer, so reordering here writes options into the wrong title fields. The second
    // string is both the caption in the help text and the name BookTitleFieldProblem judges.
    return {{u"project"_s, u"工程名称"_s},
            {u"designer"_s, u"设计"_s},
            {u"checker"_s, u"校对"_s},
            {u"reviewer"_s, u"审核"_s}};
}

// The calculation's message boxes go to standard error; nothing is asked on the command line.
void declareNetwork(CommandLine &cl)
{
    // The first positional argument is the subcommand and FILE the second; runNetwork reads them
    // as args[0] and args[1] after taking "-o OUT" out.
    cl.addArgument(u"calc|convert|book|import|check|swmm|profile"_s,
                   u"calculate the table of FILE, save FILE in the current version, write its calculation book, "
                   "take a sewer line from a spreadsheet (.xlsx or .csv), calculate it and list the findings of "
                   "the design checks, write an EPA SWMM 5 input file, or draw its longitudinal profile"_s);
    cl.addArgument(u"FILE"_s,
                   u"a network data file (室外详细计算文件) of version 1.00, 1.10 or 1.20; -o and convert write "
                   "1.10, or 1.20 with manholes or elevations"_s);
    cl.addOption({u"province"_s}, u"the province, as in the province box (calc, required)"_s, u"P"_s);
    cl.addOption({u"city"_s}, u"the city, as in the city box (calc, required)"_s, u"C"_s);
    cl.addOption({u"formula"_s}, u"formula item N of the list, 1-based, where the city has no automatic choice"_s,
                 u"N"_s);
    cl.addOption({u"t1"_s}, u"ground collection time t1 (min), the box 地面集水t1; mode 4 puts 10 there"_s, u"X"_s);
    cl.addOption({u"default-slope"_s}, u"default slope (‰) for rows without one; mode 4 puts 3.0 there"_s, u"X"_s);
    // Only --no-by-inner is read (prepareModel); --by-inner changes nothing but lets calc, check
    // and profile refuse the pair through bothSet.
    cl.addOption({u"by-inner"_s}, u"size pipes by their inner diameter (the default)"_s);
    cl.addOption({u"no-by-inner"_s}, u"size pipes by their nominal diameter"_s);
    cl.addOption({u"repeat"_s}, u"复算: keep the diameters, depths and slopes of the table"_s);
    // runNetwork also accepts a bare "-o OUT" and refuses it together with --output.
    cl.addOption(
        {u"output"_s},
        u"write the table to OUT (also -o OUT): version 1.10, or 1.20 with manholes or elevations; book: the .xlsx"_s,
        u"OUT"_s);
    cl.addOption({u"book"_s}, u"calc: also write the calculation book (.xlsx) when the calculation is done"_s,
                 u"BOOK"_s);
    cl.addOption({u"P"_s},
                 u"book: the return period every segment was calculated with (default: each segment's own); "
                 "swmm: the design storm's (default: the line's own, the largest P of its segments)"_s,
                 u"X"_s);
    cl.addOption(
        {u"material"_s},
        u"the default pipe material of mode 4 (default: mode 4's); the book names the materials its segments use"_s,
        u"NAME"_s);
    cl.addOption(
        {u"min-cover"_s},
        u"最小覆土 (m) over the pipe crowns of a line with ground elevations (default: the file's, else 0.70)"_s,
        u"X"_s);
    cl.addOption({u"start-invert"_s},
                 u"起点管内底标高 (m) of the line's first source segment, used when below the cover rule "
                 "(default: the file's; \"\" for none)"_s,
                 u"X"_s);
    // Registers one option per title field; the field's caption is substituted into the shared
    // help text.
    for (const auto &[name, field] : BookTitleOptions())
        cl.addOption({name},
                     u"calc, book: %1 of the book's title block, kept in the file written with -o (version 1.20; "
                     "default: the file's; \"\" for none)"_s.arg(field),
                     u"NAME"_s);
    // The swmm subcommand declares its own options in its own file.
    declareNetworkSwmm(cl);
    cl.addOption({u"from"_s}, u"profile: the manhole the drawn path starts at (default: the longest path's source)"_s,
                 u"MANHOLE"_s);
    cl.addOption({u"to"_s}, u"profile: the manhole the drawn path ends at (default: the outlet)"_s, u"MANHOLE"_s);
    cl.addOption({u"scale-h"_s}, u"profile: horizontal scale 1:N (default 1000)"_s, u"N"_s);
    cl.addOption({u"scale-v"_s}, u"profile: vertical scale 1:N (default 100)"_s, u"N"_s);
    cl.setNotes(u"  network calc FILE --province P --city C [--formula N] [--t1 X] [--default-slope X]\n"
                "               [--by-inner | --no-by-inner] [--min-cover X] [--start-invert X] [--repeat]\n"
                "               [-o OUT] [--book BOOK]\n"
                "  network check FILE --province P --city C [the calc options]\n"
                "  network convert FILE -o OUT   a file of 1.00 saved as 1.10 (one of 1.10 or 1.20 as it is)\n"
                "  network import TABLE -o OUT   a sewer line from the first sheet of an .xlsx workbook\n"
                "               or from a .csv file (UTF-8 or GBK), one row per segment, columns found by\n"
                "               their headings (管段长度m or km, 本段面积ha or m2, 重现期Y, 径流系数,\n"
                "               附加流量L/s, 管(沟)材质, 管径|沟底宽(m), 坡度‰, 起点井号, 终点井号,\n"
                "               起点地面标高m, 终点地面标高m, 管段类型, 道路类型, 明沟衬砌, 明沟总深m,\n"
                "               or the calculation book's captions), saved as a data file\n"
                "  network book FILE -o BOOK.xlsx --province P --city C [--formula N] [--P X] [--material NAME]\n"
                "  network swmm FILE -o OUT.inp --province P --city C [the calc options] [--P X] [--duration M]\n"
                "               [--step M] [--peak R] [--overland M]\n"
                "  network profile FILE -o OUT --province P --city C [--from M] [--to M] [--scale-h N] [--scale-v N]\n"
                "               [--min-cover X] [--start-invert X] and the calc options:\n"
                "               the longitudinal profile (纵断面图) of one path of the line after 初算 (复算 with\n"
                "               --repeat): by default the longest from a source to the outlet, a chain whole;\n"
                "               OUT is .svg, .png, .pdf or .dxf (AutoCAD R12) in any case. The rows need\n"
                "               their ground elevations (起点地面标高m, 终点地面标高m).\n"
                "book writes the calculation book of the table as it stands, without calculating. It first checks\n"
                "every segment's intensity against the formula (item N of the list, or the city's automatic\n"
                "choice) and P given, at the segment's concentration time, within the cell's rounding, and\n"
                "refuses (exit 1) at the first segment that disagrees. The book names the formula, P and\n"
                "place each segment used, as calc --book does. A BOOK named *.pdf (any case) is the PDF book,\n"
                "the pages the .xlsx prints; any other name gets .xlsx.\n"
                "Data files of versions 1.00, 1.10 and 1.20 are read; -o and convert write 1.10, or 1.20 when\n"
                "rows name their manholes or have elevations.\n"
                "Rows that name their manholes (起点井号, 终点井号) form a branched line; rows with ground\n"
                "elevations get inverts, depths and drops. --min-cover and --start-invert are kept in the\n"
                "file written with -o (version 1.20); book lays the elevations again when either is given.\n"
                "Without -o, calc prints the table tab-separated: the headings, the segments, then the two\n"
                "totals. Exit codes: 0 done; 1 the calculation stopped (its message on standard error, the\n"
                "table as the stop left it still written); 2 bad arguments or an unreadable file.\n"
                "check calculates as calc does, then prints one line per finding of the design checks against\n"
                "GB 50014-2021, tab-separated: 管段编号, check, value, limit, clause, 错误 or 警告 (nothing when\n"
                "every segment passes). Exit 0 when no finding is an error, 1 when one is or the calculation\n"
                "stopped, 2 bad arguments.\n"
                "swmm calculates the line as calc does (its ground elevations required: exit 1 without them)\n"
                "and writes OUT.inp: the line, one subcatchment per segment, and the Chicago design storm of\n"
                "the formula the calculation uses for P at t = T (as storm chicago makes it); P is the line's\n"
                "own (the largest P of its segments) unless --P gives it, and the summary says which."_s);
}

// Prints the optional message, then the whole usage, and returns 2, the exit code for bad
// arguments, so callers can return its result directly.
int usageError(const QString &message = QString())
{
    if (!message.isEmpty())
        err(message);
    err(Usage);
    return 2;
}

// The table as tab-separated rows: headings, segments, then the two totals.
QString tableText(const NetworkTable &t)
{
    QString text;
    // The columns the grid shows, in its order: a line of today prints its 20 as always.
    const std::vector<int> columns = NetworkGridColumns(t);
    // The bound is inclusive, so a table whose rowCount() is 3 gives 4 lines (row 0 first),
    // followed by the two total lines.
    for (int r = 0; r <= t.rowCount(); ++r) {
        QStringList cells;
        for (int c : columns) {
            QString cell = t.cell(r, c);
            // A cell never breaks the row it belongs to.
            cell.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ');
            cells << cell;
        }
        text += cells.join(u'\t') + u'\n';
    }
    // Each total is caption, value and unit in three tab-separated cells.
    text += u"管(沟)总长度：\t"_s + t.totalLength + u"\tm\n"_s;
    text += u"区域总面积：\t"_s + t.totalArea + u"\tha\n"_s;
    return text;
}

// A missing path is reported with its own message before the reader runs; a read error is printed
// as the reader words it. The table is only filled on success, and every caller maps false to exit
// 2.
bool loadTable(const QString &path, NetworkTable &table)
{
    if (!QFileInfo(path).isFile()) {
        err(u"出错：文件不存在：%1"_s.arg(path));
        return false;
    }
    const NetworkFileContent content = ReadNetworkFile(path);
    if (!content.error.isEmpty()) {
        err(content.error);
        return false;
    }
    ApplyNetworkFileContent(table, content);
    return true;
}

// 0 when the file is written; otherwise the writer's message with the error prefix and 1.
int writeTable(const NetworkTable &table, const QString &path)
{
    const QString error = WriteNetworkFile(table, path);
    if (error.isEmpty())
        return 0;
    err(u"出错："_s + error);
    return 1; // a refused or failed write, as every command's
}

// An empty set of rows is refused with exit 1 before any file is made; the path goes through
// CalcBookTargetName before writing.
int writeBook(const CalcBookData &data, const QString &path)
{
    if (CalcBookRowsEmpty(data.rows)) {
        err(u"出错：没有计算结果可以输出！"_s);
        return 1;
    }
    WriteCalcBook(CalcBookTargetName(path), data); // an Error ends in "出错：", exit 1
    return 0;
}

// Selects the place and the formula item, and fills the mode-4 boxes, the default
// material and 按内径计算 of the model the sewer line reads them from.
int prepareModel(CommandLine &cl, Session &s)
{
    // Place first, then formula; either one's non-zero code ends the preparation before the mode
    // is touched.
    StormCalcModel &m = s.model();
    if (int rc = selectPlace(s, cl.value(u"province"_s), cl.value(u"city"_s)))
        return rc;
    if (int rc = selectFormula(m, cl))
        return rc;
    // The mode's start texts replace every box before --t1 and --default-slope are applied; doing
    // it the other way round would wipe those options.
    m.mode = ModeNetwork;
    m.edits = ModeStartTexts(ModeNetwork);
    if (cl.isSet(u"t1"_s))
        m.edit(Box::StormTime) = cl.value(u"t1"_s);
    if (cl.isSet(u"default-slope"_s))
        m.edit(Box::HengGuanPoDu) = cl.value(u"default-slope"_s);
    // The material list must be filled before the lookup below, since the index is taken in this
    // list.
    m.pipeBox.items = MaterialsOfMode(s, ModeNetwork);
    const QString material = cl.isSet(u"material"_s) ? cl.value(u"material"_s) : DefaultMaterialOfMode(s, ModeNetwork);
    // indexOf gives -1 when the name is absent; that is an error (exit 2, with the choices listed)
    // only when --material named it.
    const int i = int(m.pipeBox.items.indexOf(material));
    if (i < 0 && cl.isSet(u"material"_s)) {
        err(u"出错：没有找到管道材质“%1”，可选：%2"_s.arg(material, m.pipeBox.items.join(u"、"_s)));
        return 2;
    }
    m.pipeBox.select(i);
    // Inner-diameter sizing unless --no-by-inner is set.
    m.calcByInner = !cl.isSet(u"no-by-inner"_s);
    return 0;
}

// --min-cover and --start-invert: the boxes over the grid, checked as the boxes are.
int applyLineInputs(CommandLine &cl, NetworkTable &table)
{
    // Validated by MinCoverOfText; a rejected value gives exit 2 and leaves the table's value as
    // it was, an accepted one is stored as text with two decimals.
    if (cl.isSet(u"min-cover"_s)) {
        const auto v = MinCoverOfText(cl.value(u"min-cover"_s));
        if (!v) {
            err(u"出错："_s + MinCoverInvalidText());
            return 2;
        }
        table.minCover = FormatFixed(*v, 2);
    }
    if (cl.isSet(u"start-invert"_s)) {
        // Trimmed first, so a blank or all-space value clears the start invert; only non-empty
        // text that ElevationOfText rejects is an error.
        const QString text = cl.value(u"start-invert"_s).trimmed();
        const auto v = ElevationOfText(text);
        if (!text.isEmpty() && !v) {
            err(u"出错："_s + StartInvertInvalidText());
            return 2;
        }
        table.startInvert = text.isEmpty() ? QString() : FormatElevation(*v);
    }
    // The title is edited in a copy and assigned back only at the end, so an invalid field (exit
    // 2) leaves the table's title as loaded.
    NetworkTable::BookTitle title = table.bookTitle;
    QString *const fields[] = {&title.project, &title.designer, &title.checker, &title.reviewer};
    const auto options = BookTitleOptions();
    for (size_t i = 0; i < options.size(); ++i) {
        if (!cl.isSet(options[i].first))
            continue;
        const QString text = cl.value(options[i].first).trimmed();
        // Each given field is judged under its caption; unset options keep the file's value, and
        // an empty value clears it.
        if (const QString why = BookTitleFieldProblem(options[i].second, text); !why.isEmpty()) {
            err(u"出错："_s + why);
            return 2;
        }
        *fields[i] = text;
    }
    table.bookTitle = title;
    return 0;
}

// Writes the book of the table as loaded, without calculating: line inputs are applied, elevations
// relaid when needed, the model prepared, the intensities checked against the formula and P, then
// the book written.
int book(CommandLine &cl, const QString &file, const QString &output)
{
    if (!cl.isSet(u"province"_s) || !cl.isSet(u"city"_s))
        return usageError(u"出错：需要 --province 和 --city"_s);
    if (output.isEmpty())
        return usageError(u"出错：需要 -o BOOK.xlsx"_s);
    NetworkTable table;
    if (!loadTable(file, table))
        return 2;
    if (int rc = applyLineInputs(cl, table))
        return rc;
    // Exit 1 when no session can be had, after the file and line inputs have already been
    // validated.
    Session *s = cl.session();
    if (!s)
        return 1;
    // Other line inputs than the file's: the elevations follow them, from the sizes as they stand.
    if ((cl.isSet(u"min-cover"_s) || cl.isSet(u"start-invert"_s)) && LineHasElevations(table)) {
        NetworkElevations e;
        // A thrown Error is turned into the same prefixed e.error text, so both failure paths
        // print one message and return 1 before the table is touched.
        try {
            e = ComputeNetworkElevations(table, NetworkTopologyOf(table), ElevationSettingsOf(table),
                                         CatalogueLookup(s->model().catalogue()));
        } catch (const Error &error) {
            e.error = u"出错："_s + error.message();
        }
        if (!e.error.isEmpty()) {
            err(e.error);
            return 1;
        }
        ApplyNetworkElevations(table, e);
    }
    if (int rc = prepareModel(cl, *s))
        return rc;
    StormCalcModel &m = s->model();
    // Left empty without --P, and passed to the intensity check as is.
    std::optional<double> returnPeriod;
    if (cl.isSet(u"P"_s)) {
        returnPeriod = ParseDecimal(cl.value(u"P"_s));
        // Text that does not parse, or a value of 0 or below, is refused with exit 2; for example
        // --P 0 or --P -1.
        if (!returnPeriod || *returnPeriod <= 0) {
            err(u"出错：[重现期P]数值有误，请检查！"_s);
            return 2;
        }
    }
    // Checked after all options are validated, so bad arguments still give 2 before an empty table
    // gives 1.
    if (table.IsNetworkEmpty()) {
        err(u"出错：没有计算结果可以输出！"_s);
        return 1;
    }
    // The book states what the numbers were calculated with: every segment's intensity
    // has to follow from the formula and P given before the book is written.
    StormCalcModelNetworkDriver driver(m);
    // The driver reads the boxes prepared above; the check can also set the balloon, which is
    // tested first so an invalid box gives 2 even when a disagreement was found.
    const QString disagreement = CheckNetworkIntensities(table, driver, returnPeriod);
    if (!s->ui().balloon.isEmpty()) {
        err(s->ui().balloon); // a box of mode 4 that holds no valid number
        return 2;
    }
    if (!disagreement.isEmpty()) {
        // The model's errors go out before the disagreement so the first line of the
        // disagreement's cause reads in order.
        for (const QString &e : s->ui().errors)
            err(e);
        err(u"出错："_s + disagreement);
        return 1;
    }
    return writeBook(CalcBookDataOf(table, m), output);
}

// Loads FILE, applies the line inputs, prepares mode 4, runs 初算 or 复算, then writes the table with
// -o or prints it, and writes the book only when the calculation did not stop.
int calc(CommandLine &cl, const QString &file, const QString &output)
{
    if (!cl.isSet(u"province"_s) || !cl.isSet(u"city"_s))
        return usageError(u"出错：需要 --province 和 --city"_s);
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s))
        return 2;
    NetworkTable table;
    if (!loadTable(file, table))
        return 2;
    if (int rc = applyLineInputs(cl, table))
        return rc;
    Session *s = cl.session();
    if (!s)
        return 1;
    // The main window in mode 4 with its boxes as given, or as the mode fills them.
    if (int rc = prepareModel(cl, *s))
        return rc;
    StormCalcModel &m = s->model();

    // An invalid box (exit 2) returns before anything is written or printed.
    const LineCalculation calculation = CalculateLine(cl, *s, table);
    if (calculation.exitCode)
        return calculation.exitCode;
    // The table is written or printed even when the calculation stopped, so the stopped state can
    // be inspected; a failed write returns 1 at once.
    if (!output.isEmpty()) {
        if (int rc = writeTable(table, output))
            return rc;
    } else {
        out(tableText(table));
    }
    // A stopped calculation never writes the book; it prints what stopped it and returns 1.
    if (calculation.result != NetworkCalcResult::Stopped)
        return cl.isSet(u"book"_s) ? writeBook(CalcBookDataOf(table, m), cl.value(u"book"_s)) : 0;
    PrintLineStop(*s, calculation);
    return 1;
}

// network profile: the line calculated as calc does it, then drawn.
int profile(CommandLine &cl, const QString &file, const QString &output)
{
    // The required options, the output extension and the scales are all checked before the file is
    // loaded, so a bad name or scale fails with 2 without any calculation.
    if (!cl.isSet(u"province"_s) || !cl.isSet(u"city"_s))
        return usageError(u"出错：需要 --province 和 --city"_s);
    if (output.isEmpty())
        return usageError(u"出错：需要 -o OUT"_s);
    if (int rc = CheckNetworkProfileOptions(cl, output))
        return rc;
    if (cl.bothSet(u"by-inner"_s, u"no-by-inner"_s))
        return 2;
    NetworkTable table;
    if (!loadTable(file, table))
        return 2;
    if (int rc = applyLineInputs(cl, table))
        return rc;
    Session *s = cl.session();
    if (!s)
        return 1;
    if (int rc = prepareModel(cl, *s))
        return rc;
    // Cleared before the calculation, as the check command also does.
    s->model().SuppressCalc = false;
    const LineCalculation calculation = CalculateLine(cl, *s, table);
    if (calculation.exitCode)
        return calculation.exitCode;
    if (calculation.result == NetworkCalcResult::Stopped) {
        PrintLineStop(*s, calculation);
        return 1;
    }
    // Draws only a calculation that did not stop; the catalogue lookup gives the drawing the pipe
    // materials.
    return RunNetworkProfile(cl, table, output, CatalogueLookup(s->model().catalogue()));
}

// Splits off "-o OUT", then dispatches on the subcommand; convert is handled inline as the last
// case.
int runNetwork(CommandLine &cl)
{
    // "-o OUT" as the scripts write it: the command line reads every single-dash word as
    // a value, so it is taken from there.
    QStringList args = cl.arguments();
    QString output = cl.value(u"output"_s);
    // Only the first "-o" is taken. For ["calc","a.dat","-o","b.dat"], o is 2, output becomes
    // "b.dat" and args shrink to ["calc","a.dat"]; "-o" as the last word or together with --output
    // is a usage error.
    const qsizetype o = args.indexOf(u"-o"_s);
    if (o >= 0) {
        if (o + 1 >= args.size() || cl.isSet(u"output"_s))
            return usageError(u"出错：-o 需要一个文件名（只能给一次）"_s);
        output = args[o + 1];
        args.remove(o, 2);
    }
    // Exactly the subcommand and FILE must remain; a missing FILE or an extra word gives the usage
    // and 2.
    if (args.size() != 2)
        return usageError();
    if (args[0] == u"calc"_s)
        return calc(cl, args[1], output);
    if (args[0] == u"book"_s)
        return book(cl, args[1], output);
    if (args[0] == u"import"_s)
        return output.isEmpty() ? usageError(u"出错：需要 -o OUT"_s) : RunNetworkImport(args[1], output);
    if (args[0] == u"check"_s)
        return NetworkCheckCommand(cl, args[1]);
    if (args[0] == u"swmm"_s)
        return runNetworkSwmm(cl, args[1], output);
    if (args[0] == u"profile"_s)
        return profile(cl, args[1], output);
    // Any unknown subcommand ends in the usage with exit 2.
    if (args[0] != u"convert"_s)
        return usageError();
    if (output.isEmpty())
        return usageError(u"出错：需要 -o OUT"_s);
    NetworkTable table;
    if (!loadTable(args[1], table))
        return 2;
    // convert rewrites the table as read, with no session, calculation or line inputs, so the
    // writer alone decides the version written.
    return writeTable(table, output);
}

} // namespace

// Public entry points for the other network command files, each forwarding to the helper of the
// same role above.
bool LoadNetworkTable(const QString &path, NetworkTable &table)
{
    return loadTable(path, table);
}

int ApplyNetworkLineInputs(CommandLine &cl, NetworkTable &table)
{
    return applyLineInputs(cl, table);
}

int PrepareNetworkModel(CommandLine &cl, Session &s)
{
    return prepareModel(cl, s);
}

LineCalculation CalculateLine(CommandLine &cl, Session &s, NetworkTable &table)
{
    class Ui : public NetworkUserInterface {
    public:
        // Messages are collected instead of shown; PrintLineStop prints them when the line stops.
        void showMessage(NetworkIcon, const QString &, const QString &text) override { messages << text; }
        // Every confirmation is answered OK and every file dialog with an empty name, so the
        // calculation never waits for input.
        bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
        QString askSaveFileName(const QString &, const QString &) override { return QString(); }
        QString askOpenFileName(const QString &) override { return QString(); }
        QStringList messages;
    } ui;
    StormCalcModelNetworkDriver driver(s.model());
    LineCalculation calculation;
    calculation.result
        = CalcDetailNetwork(table, driver, ui, cl.isSet(u"repeat"_s) ? CalcPass::Repeat : CalcPass::Initial);
    calculation.messages = ui.messages;
    // The balloon is read after the calculation, so exitCode 2 can come together with a result the
    // caller then ignores.
    if (!s.ui().balloon.isEmpty()) {
        err(s.ui().balloon); // a box of mode 4 that holds no valid number
        calculation.exitCode = 2;
    }
    return calculation;
}

void PrintLineStop(Session &s, const LineCalculation &calculation)
{
    // The model's errors first, then the messages collected during the calculation.
    for (const QString &e : s.ui().errors)
        err(e);
    for (const QString &e : calculation.messages)
        err(e);
}

QList<CliCommand> networkCommands()
{
    // The only network entry: its name, synopsis and description, with declareNetwork declaring
    // the options and runNetwork running the parsed command.
    return {
        {u"network"_s, u"network calc|convert|book|import|check|swmm|profile FILE [options] [-o OUT]"_s,
         u"初算 (复算 with --repeat) of a network data file with the mode-4 boxes set to the given texts, "
         "the file saved in its version (1.10, or 1.20 with manholes or elevations), or its calculation book (.xlsx); "
         "import: a line from a table; check: the design checks; swmm: an EPA "
         "SWMM 5 input file; profile: the longitudinal profile of a path. Reads data files of versions 1.00, "
         "1.10 and 1.20"_s,
         declareNetwork, runNetwork, true},
    };
}

} // namespace pluvenor::cli

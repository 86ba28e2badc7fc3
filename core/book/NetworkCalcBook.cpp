/*
 * Turns a network table and the storm model into book data and exports it. CalcBookDataOf copies
 * the rows, the title block and the material, and picks the extra columns. Then, for a non-empty
 * table whose rows are all calculated, it adds the formula, return periods and place from
 * segmentBasis, the check texts and findings, and a profile picture. ExportNetworkCalcBook first
 * offers a calculation when NetworkCalcStateOf says one is needed, then hands the data to
 * ExportCalcBook through an adapter to the network interface.
 */
#include "book/NetworkCalcBook.h"

#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/NumberText.h"
#include "network/NetworkCalcState.h"
#include "network/NetworkChecks.h"
#include "network/NetworkElevations.h"
#include "network/NetworkTopology.h"
#include "network/StormCalcModelNetworkDriver.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileOfTable.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

QString CalcBookFormulaLine(const QStringList &segments, const std::vector<SegmentBasis> &basis)
{
    // Only the shorter list's length is used, so any extra entries in either list are ignored.
    const qsizetype n = std::min(segments.size(), qsizetype(basis.size()));
    QStringList formulas;
    // The first pass collects each distinct formula text once, in order of first use.
    for (qsizetype i = 0; i < n; ++i)
        if (!formulas.contains(basis[size_t(i)].formulaText))
            formulas << basis[size_t(i)].formulaText;
    // With one formula, or none (an empty text through value(0)), no segment names are shown.
    if (formulas.size() <= 1)
        return formulas.value(0);
    QStringList parts;
    for (const QString &formula : formulas) {
        QStringList runs;
        // Each run is a maximal stretch of consecutive rows using this formula. For example,
        // formulas A, A, B, A on 1-2, 2-3, 3-4, 4-5 give "1-2 ~ 2-3、4-5：A；3-4：B".
        for (qsizetype i = 0; i < n; ++i) {
            if (basis[size_t(i)].formulaText != formula)
                continue;
            qsizetype last = i;
            while (last + 1 < n && basis[size_t(last + 1)].formulaText == formula)
                ++last;
            runs << (last == i ? segments[i] : segments[i] + u" ~ "_s + segments[last]);
            // Jumps to the run's end, so the loop's ++i continues after it.
            i = last;
        }
        parts << runs.join(u'、') + u'：' + formula;
    }
    return parts.join(u'；');
}

QString CalcBookReturnPeriods(const std::vector<SegmentBasis> &basis)
{
    std::vector<double> periods;
    for (const SegmentBasis &b : basis)
        periods.push_back(b.returnPeriod);
    std::sort(periods.begin(), periods.end());
    // After sorting, unique drops exactly equal periods: 5, 3, 5 becomes "3、5". An empty basis
    // gives an empty text.
    periods.erase(std::unique(periods.begin(), periods.end()), periods.end());
    QStringList texts;
    for (double P : periods)
        texts << GeneralNumberText(P);
    return texts.join(u'、');
}

CalcBookData CalcBookDataOf(const NetworkTable &table, const StormCalcModel &model)
{
    CalcBookData data;
    QStringList segments;
    for (int r = 1; r <= table.rowCount(); ++r) {
        const NetworkTable::Row &row = table.dataRow(r);
        data.rows.append(QStringList(row.begin(), row.end()));
        segments << row[ColSegment].trimmed();
    }
    data.defaultMaterial = model.pipeBox.selectedText();
    data.project = table.bookTitle.project;
    data.designer = table.bookTitle.designer;
    data.checker = table.bookTitle.checker;
    data.reviewer = table.bookTitle.reviewer;
    // The elevations join the pipes crown to crown (NetworkElevations).
    for (int r = 1; r <= table.rowCount() && data.connection.isEmpty(); ++r)
        if (!table.cell(r, ColInvertStart).trimmed().isEmpty())
            data.connection = u"管顶平接"_s;
    // A branched line names its manholes, a line with elevations shows them after T.
    std::vector<int> extra;
    // The manhole columns come first, then ColGroundStart through ColDrop inclusive; this is the
    // order in which extraColumns lists them.
    if (!IsChainTable(table))
        extra = {ColStartManhole, ColEndManhole};
    if (LineHasElevations(table))
        for (int c = ColGroundStart; c <= ColDrop; ++c)
            extra.push_back(c);
    for (int c : extra)
        data.extraColumns.push_back({NetworkHeadings()[c], c});
    // This returns before the calculation check, so an empty network gets its rows, title and
    // columns but no formula, place or findings.
    if (table.IsNetworkEmpty())
        return data; // the export says there is nothing to write
    if (table.calculatedRows() < table.rowCount())
        throw Error(u"表格在上次初算或复算后有改动，请先初算或复算"_s);
    const std::vector<SegmentBasis> &basis = table.segmentBasis();
    // The province and city come from the first segment's record alone.
    data.province = basis.front().province;
    data.city = basis.front().city;
    data.formulaText = CalcBookFormulaLine(segments, basis);
    data.returnPeriods = CalcBookReturnPeriods(basis);

    // The design checks: the 校核 column (also of a table read from a file, which does not
    // keep it) and the sheet 设计校核. The catalogue is read on first use only; that
    // changes nothing the caller sees.
    const std::vector<CheckFindings> rows
        = NetworkRowFindings(table, CatalogueLookup(const_cast<StormCalcModel &>(model).catalogue()));
    // A check text already in a row is kept, and only an empty cell receives the summary. The
    // findings of every row are collected in row order.
    for (int r = 1; r <= table.rowCount(); ++r) {
        const CheckFindings &findings = rows[size_t(r - 1)];
        if (data.rows[r - 1][ColCheck].isEmpty())
            data.rows[r - 1][ColCheck] = CheckSummaryText(findings);
        for (const CheckFinding &f : findings)
            data.findings << FindingTexts(f);
    }
    // A line with elevations carries the profile of its longest path on a sheet of its own; one
    // that cannot be drawn (a row without its inverts) has none.
    if (LineHasElevations(table)) {
        // An Error from drawing leaves data.profile at its default, so the book gets no profile;
        // other exceptions are not caught here.
        try {
            const ProfileDrawing drawing
                = ProfileOfTable(table, {}, {}, {}, CatalogueLookup(const_cast<StormCalcModel &>(model).catalogue()));
            data.profile = {ProfileFileBytes(drawing, ProfileFileFormat::Png), ProfilePaperSize(drawing)};
        } catch (const Error &) {
        }
    }
    return data;
}

QString ExportNetworkCalcBook(NetworkTable &table, StormCalcModel &model, NetworkUserInterface &ui)
{
    const NetworkCalcState state = NetworkCalcStateOf(table, model);
    if (state.needsCalculation) {
        // Answer 0 runs 初算 and answer 1 runs 复算; any other answer returns an empty text without
        // writing a book.
        const int choice = ui.askChoice(NetworkIcon::Question, u"询问"_s, RecalculateBeforeBookQuestion(state),
                                        RecalculateBeforeBookButtons(), 2);
        if (choice != 0 && choice != 1)
            return {};
        StormCalcModelNetworkDriver driver(model);
        // A calculation that does not end in Done writes no book.
        if (CalcDetailNetwork(table, driver, ui, choice == 1 ? CalcPass::Repeat : CalcPass::Initial)
            != NetworkCalcResult::Done)
            return {};
    }
    // The book reports through the main window's kind of interface.
    struct Bridge final : UserInterface {
        NetworkUserInterface &to;
        explicit Bridge(NetworkUserInterface &ui) : to(ui) { }
        // Error and Warning map to their matching icons; every other kind is shown as Information.
        void showMessage(MessageKind kind, const QString &caption, const QString &text) override
        {
            to.showMessage(kind == MessageKind::Error         ? NetworkIcon::Error
                               : kind == MessageKind::Warning ? NetworkIcon::Warning
                                                              : NetworkIcon::Information,
                           caption, text);
        }
        // Balloons have no counterpart in the network interface and are dropped.
        void showBalloon(Box, const QString &) override { }
        void hideBalloon() override { }
    } bridge(ui);
    // The data is built after any calculation above, so it reads the fresh records. An Error
    // thrown by CalcBookDataOf passes out of this function.
    return ExportCalcBook(CalcBookDataOf(table, model), bridge, [&ui](const QString &proposed, const QString &filter) {
        return ui.askSaveFileName(proposed, filter);
    });
}

} // namespace pluvenor

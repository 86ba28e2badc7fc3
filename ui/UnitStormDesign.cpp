/*
 * The design-storm dialog builds its widgets once in the constructor; each calculation then reads
 * the boxes afresh, asks the core storm functions for numbers and texts, and keeps the results in
 * members, so copy and save reuse them without recalculating. calcTable fills m_table and
 * m_tableValid and calls showCurves on every path, success or failure, so the curve tab always
 * follows the table tab. calcStorm fills m_storm, m_stormP, m_stormInputs and m_stormCaption on
 * its own, apart from the table. refresh runs both for the model's current place and formula.
 * Errors and save dialogs go through the replaceable messageSink and askSaveFileName members.
 */
#include "UnitStormDesign.h"

#include "StormCharts.h"
#include "calc/StormCalcModel.h"
#include "common/Error.h"
#include "common/FileWrite.h"
#include "common/Messages.h"
#include "common/NumberText.h"
#include "storm/StormIntensity.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// Plain text format keeps a place name or message containing markup characters shown exactly as
// written; the text stays selectable for copying.
QLabel *MakeCaption(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The formulas under the table and the curves: a city with automatic choice lists one per
// return period, which would squeeze the table; their box scrolls instead.
QPlainTextEdit *MakeFormulaBox(QWidget *parent)
{
    auto *box = new QPlainTextEdit(parent);
    box->setReadOnly(true);
    box->setFrameShape(QFrame::NoFrame);
    box->setMaximumHeight(100);
    // Without its own background the read-only box blends into the page like a label rather than
    // an input field.
    box->viewport()->setAutoFillBackground(false);
    return box;
}

QChartView *MakeChartView(QWidget *parent)
{
    auto *view = new QChartView(parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(640, 380);
    return view;
}

// Both picture saves propose a name ending in .png, which matches the first entry of this filter.
const QString PictureFilter = u"PNG图片 (*.png);;SVG图片 (*.svg);;PDF文件 (*.pdf)"_s;
const QString CsvFilter = u"CSV文件 (*.csv)"_s;

} // namespace

// The message and save-dialog members get real dialogs here; being public, they can be replaced
// after construction.
TFormStormDesign::TFormStormDesign(StormCalcModel &model, QWidget *parent) : QDialog(parent), m_model(model)
{
    setWindowTitle(u"设计暴雨"_s);
    messageSink = DefaultMessageSink(this);
    askSaveFileName = [this](const QString &caption, const QString &proposed, const QString &filter) {
        return QFileDialog::getSaveFileName(this, caption, proposed, filter);
    };
    // The numeric key filter is installed only on the four design-storm boxes; the two table boxes
    // hold lists and are left unfiltered.
    auto *numbers = new NumericKeyFilter(this);

    auto *layout = new QVBoxLayout(this);
    lbl_Basis = MakeCaption(this);
    lbl_Basis->setObjectName(u"lbl_Basis"_s);
    layout->addWidget(lbl_Basis);
    tabs = new QTabWidget(this);
    layout->addWidget(tabs);

    // 暴雨强度表
    auto *tablePage = new QWidget(tabs);
    auto *tableLayout = new QVBoxLayout(tablePage);
    auto *tableBoxes = new QHBoxLayout;
    // Both table boxes start from core defaults and are parsed as lists only when calcTable runs.
    edt_TableP = new QLineEdit(DefaultStormTableP(), tablePage);
    edt_TableT = new QLineEdit(DefaultStormTableT(), tablePage);
    edt_TableT->setMinimumWidth(260);
    cbb_Unit = new QComboBox(tablePage);
    // Items are added in the order Lsha, MmMin, MmH; unit() reads the choice back by its text, not
    // its index.
    for (IntensityUnit u : {IntensityUnit::Lsha, IntensityUnit::MmMin, IntensityUnit::MmH})
        cbb_Unit->addItem(IntensityUnitText(u));
    btn_TableCalc = new QPushButton(u"计算"_s, tablePage);
    tableBoxes->addWidget(new QLabel(u"重现期P(年)"_s, tablePage));
    // Stretch factors 2 and 3 give the duration list more width than the return-period list.
    tableBoxes->addWidget(edt_TableP, 2);
    tableBoxes->addWidget(new QLabel(u"降雨历时t(min)"_s, tablePage));
    tableBoxes->addWidget(edt_TableT, 3);
    tableBoxes->addWidget(new QLabel(u"单位"_s, tablePage));
    tableBoxes->addWidget(cbb_Unit);
    tableBoxes->addWidget(btn_TableCalc);
    tableLayout->addLayout(tableBoxes);
    grid_Table = new QTableWidget(tablePage);
    grid_Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tableLayout->addWidget(grid_Table, 1);
    lbl_TableFormulas = MakeFormulaBox(tablePage);
    tableLayout->addWidget(lbl_TableFormulas);
    auto *tableButtons = new QHBoxLayout;
    btn_Copy = new QPushButton(u"复制"_s, tablePage);
    btn_TableCsv = new QPushButton(u"导出CSV"_s, tablePage);
    tableButtons->addStretch();
    tableButtons->addWidget(btn_Copy);
    tableButtons->addWidget(btn_TableCsv);
    tableLayout->addLayout(tableButtons);
    tabs->addTab(tablePage, u"暴雨强度表"_s);

    // 强度曲线
    auto *curvePage = new QWidget(tabs);
    auto *curveLayout = new QVBoxLayout(curvePage);
    view_Idf = MakeChartView(curvePage);
    curveLayout->addWidget(view_Idf, 1);
    lbl_IdfCaption = MakeFormulaBox(curvePage);
    curveLayout->addWidget(lbl_IdfCaption);
    auto *curveButtons = new QHBoxLayout;
    chk_LogTime = new QCheckBox(u"历时用对数坐标"_s, curvePage);
    chk_LogTime->setChecked(true);
    btn_IdfPicture = new QPushButton(u"保存图片"_s, curvePage);
    curveButtons->addWidget(chk_LogTime);
    curveButtons->addStretch();
    curveButtons->addWidget(btn_IdfPicture);
    curveLayout->addLayout(curveButtons);
    tabs->addTab(curvePage, u"强度曲线"_s);

    // 设计雨型
    auto *stormPage = new QWidget(tabs);
    auto *stormLayout = new QVBoxLayout(stormPage);
    auto *stormBoxes = new QHBoxLayout;
    // These are only starting texts; refresh later overwrites the P box whenever the main window
    // supplies a return period.
    const ChicagoBoxTexts start = ChicagoStartBoxes();
    edt_P = new QLineEdit(start.P, stormPage);
    edt_Duration = new QLineEdit(start.duration, stormPage);
    edt_Step = new QLineEdit(start.step, stormPage);
    edt_Peak = new QLineEdit(start.peak, stormPage);
    const std::pair<QString, QLineEdit *> boxes[] = {{ChicagoBoxLabelP(), edt_P},
                                                     {ChicagoBoxLabelDuration(), edt_Duration},
                                                     {ChicagoBoxLabelStep(), edt_Step},
                                                     {ChicagoBoxLabelPeak(), edt_Peak}};
    // units runs parallel to boxes by index i; the peak box has an empty unit, so no label follows
    // it.
    const QString units[] = {u"年"_s, u"min"_s, u"min"_s, QString()};
    int i = 0;
    for (const auto &[label, edit] : boxes) {
        // The box's label without its brackets, its unit after the box.
        stormBoxes->addWidget(new QLabel(label.mid(1, label.size() - 2), stormPage));
        edit->installEventFilter(numbers);
        edit->setMaximumWidth(80);
        stormBoxes->addWidget(edit);
        if (!units[i].isEmpty())
            stormBoxes->addWidget(new QLabel(units[i], stormPage));
        stormBoxes->addSpacing(10);
        ++i;
    }
    btn_StormCalc = new QPushButton(u"计算"_s, stormPage);
    stormBoxes->addStretch();
    stormBoxes->addWidget(btn_StormCalc);
    stormLayout->addLayout(stormBoxes);
    view_Storm = MakeChartView(stormPage);
    stormLayout->addWidget(view_Storm, 1);
    lbl_StormCaption = MakeCaption(stormPage);
    stormLayout->addWidget(lbl_StormCaption);
    auto *stormButtons = new QHBoxLayout;
    btn_StormCsv = new QPushButton(u"导出CSV"_s, stormPage);
    btn_StormPicture = new QPushButton(u"保存图片"_s, stormPage);
    stormButtons->addStretch();
    stormButtons->addWidget(btn_StormCsv);
    stormButtons->addWidget(btn_StormPicture);
    stormLayout->addLayout(stormButtons);
    tabs->addTab(stormPage, u"设计雨型"_s);

    // Enter in either table box, or choosing a unit, reruns the full calculation, so the grid,
    // caption and curves always share one unit.
    connect(btn_TableCalc, &QPushButton::clicked, this, &TFormStormDesign::calcTable);
    connect(edt_TableP, &QLineEdit::returnPressed, this, &TFormStormDesign::calcTable);
    connect(edt_TableT, &QLineEdit::returnPressed, this, &TFormStormDesign::calcTable);
    connect(cbb_Unit, &QComboBox::activated, this, &TFormStormDesign::calcTable);
    // Toggling the log scale only redraws the curves from the stored m_table; nothing is
    // recalculated.
    connect(chk_LogTime, &QCheckBox::toggled, this, &TFormStormDesign::showCurves);
    connect(btn_Copy, &QPushButton::clicked, this, &TFormStormDesign::copyTable);
    connect(btn_TableCsv, &QPushButton::clicked, this, &TFormStormDesign::saveTableCsv);
    connect(btn_IdfPicture, &QPushButton::clicked, this, &TFormStormDesign::saveIdfPicture);
    connect(btn_StormCalc, &QPushButton::clicked, this, &TFormStormDesign::calcStorm);
    for (QLineEdit *e : {edt_P, edt_Duration, edt_Step, edt_Peak})
        connect(e, &QLineEdit::returnPressed, this, &TFormStormDesign::calcStorm);
    connect(btn_StormCsv, &QPushButton::clicked, this, &TFormStormDesign::saveStormCsv);
    connect(btn_StormPicture, &QPushButton::clicked, this, &TFormStormDesign::saveStormPicture);
    resize(980, 720);
}

// The P box is overwritten only when mainRepeatYear is non-empty, otherwise the user's last P
// stays. Both tabs then recalculate independently, so one refresh can raise up to two error boxes,
// one from the table and one from the storm boxes.
void TFormStormDesign::refresh(const QString &mainRepeatYear)
{
    lbl_Basis->setText(StormBasisText(m_model));
    if (!mainRepeatYear.isEmpty())
        edt_P->setText(mainRepeatYear);
    calcTable();
    calcStorm();
}

IntensityUnit TFormStormDesign::unit() const
{
    // A combo text that is not a known unit falls back to Lsha, the first item.
    return ParseIntensityUnit(cbb_Unit->currentText()).value_or(IntensityUnit::Lsha);
}

void TFormStormDesign::showError(const QString &text)
{
    messageSink(MessageKind::Error, u"错误"_s, text);
}

QString TFormStormDesign::idfTitle() const
{
    return IdfTitle(m_model.SelectedProvince, m_model.SelectedCity);
}

QString TFormStormDesign::stormTitle() const
{
    // The title uses P and inputs as read at the last calcStorm, not the boxes' current text.
    return ChicagoTitle(m_model.SelectedProvince, m_model.SelectedCity, m_stormP, m_stormInputs.duration);
}

void TFormStormDesign::calcTable()
{
    // Clearing first and marking the table invalid means that on any failure copy, CSV and the IDF
    // picture do nothing and the curve tab is blank.
    m_tableValid = false;
    grid_Table->clear();
    grid_Table->setRowCount(0);
    grid_Table->setColumnCount(0);
    lbl_TableFormulas->clear();
    QList<double> Pvalues, tValues;
    QString listError = ReadStormTableList(edt_TableP->text(), StormTableLabelP(), Pvalues);
    // The duration list is read only when the P list parsed, so at most one list error is
    // reported.
    if (listError.isEmpty())
        listError = ReadStormTableList(edt_TableT->text(), StormTableLabelT(), tValues);
    if (!listError.isEmpty()) {
        showCurves();
        showError(listError);
        return;
    }
    const QList<double> *P = &Pvalues, *t = &tValues;
    try {
        // A failure of the whole table throws Error; a failure in a single cell is recorded in
        // that cell instead (computed false, with a message) and the table stays valid.
        m_table = MakeStormTable(ModelStormIntensity(m_model), *P, *t);
    } catch (const Error &e) {
        showCurves();
        showError(u"出错："_s + e.message());
        return;
    }
    m_tableValid = true;
    const IntensityUnit u = unit();
    // Columns are return periods and rows are durations, while cell() takes the row index first: 3
    // P values and 5 durations give a 5-row by 3-column grid.
    grid_Table->setColumnCount(int(P->size()));
    grid_Table->setRowCount(int(t->size()));
    QStringList columns, rows;
    for (double p : *P)
        columns << u"P=%1年"_s.arg(GeneralNumberText(p));
    for (double minutes : *t)
        rows << u"%1min"_s.arg(GeneralNumberText(minutes));
    grid_Table->setHorizontalHeaderLabels(columns);
    grid_Table->setVerticalHeaderLabels(rows);
    for (qsizetype ti = 0; ti < t->size(); ++ti)
        for (qsizetype pi = 0; pi < P->size(); ++pi) {
            const StormIntensityPoint &c = m_table.cell(ti, pi);
            // Computed cells are converted to the chosen unit and shown with that unit's decimals;
            // failed cells show "-" and carry their reason as a tooltip.
            auto *item
                = new QTableWidgetItem(c.computed ? FormatFixed(IntensityIn(c, u), IntensityUnitDecimals(u)) : u"-"_s);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (!c.computed)
                item->setToolTip(c.message);
            grid_Table->setItem(int(ti), int(pi), item);
        }
    QString caption = u"暴雨强度单位：%1。"_s.arg(IntensityUnitText(u)) + IdfCaption(m_table);
    const QStringList messages = StormTableMessages(m_table);
    // Reasons for the "-" cells go on a second line, joined by "；".
    if (!messages.isEmpty())
        caption += u"\n“-”："_s + messages.join(u"；"_s);
    lbl_TableFormulas->setPlainText(caption);
    // Called only after m_table and m_tableValid are set, so the curves match the grid.
    showCurves();
}

// Builds a new chart from the stored table with the current unit and log setting, or a blank chart
// when the table is invalid. The view switches to the new chart before the old one is deleted, so
// it never points at a deleted chart.
void TFormStormDesign::showCurves()
{
    QChart *old = view_Idf->chart();
    view_Idf->setChart(m_tableValid ? MakeIdfChart(m_table, unit(), chk_LogTime->isChecked(), idfTitle()).release()
                                    : new QChart);
    delete old; // the view does not delete a chart it lets go
    if (m_tableValid)
        lbl_IdfCaption->setPlainText(IdfCaption(m_table));
    else
        lbl_IdfCaption->clear();
}

void TFormStormDesign::calcStorm()
{
    // Earlier results are dropped first, so after a failure the storm CSV and picture buttons,
    // which test m_storm, do nothing.
    m_storm.reset();
    lbl_StormCaption->clear();
    QChart *old = view_Storm->chart();
    view_Storm->setChart(new QChart);
    delete old;
    // The four texts go in the fixed order P, duration, step, peak; an empty result means all four
    // were read into m_stormP and m_stormInputs.
    const QString boxError = ReadChicagoBoxes({edt_P->text(), edt_Duration->text(), edt_Step->text(), edt_Peak->text()},
                                              m_stormP, m_stormInputs);
    if (!boxError.isEmpty()) {
        // Box errors open a message box, while calculation errors below are written into the
        // caption under the blank chart.
        showError(boxError);
        return;
    }
    try {
        const ModelChicagoStorm made = ChicagoStormOfModel(m_model, m_stormP, m_stormInputs);
        m_storm = made.storm;
        // The caption is kept in a member so saveStormPicture can put the same text under the
        // saved image.
        m_stormCaption = ChicagoCaption(made.atT, made.formula, m_stormP, m_stormInputs, made.storm);
    } catch (const Error &e) {
        lbl_StormCaption->setText(u"出错："_s + e.message());
        return;
    }
    // This second swap replaces the blank chart installed at the start.
    old = view_Storm->chart();
    view_Storm->setChart(MakeHyetographChart(*m_storm, m_stormInputs, stormTitle()).release());
    delete old;
    lbl_StormCaption->setText(m_stormCaption);
}

void TFormStormDesign::copyTable()
{
    // Copies the table as text in the current unit; without a valid table the clipboard is left
    // untouched.
    if (m_tableValid)
        QApplication::clipboard()->setText(StormTableText(m_table, unit()));
}

void TFormStormDesign::writeFile(const QString &path, const QByteArray &bytes)
{
    // WriteWholeFile returns empty text on success; otherwise the path and the reason are shown.
    if (const QString error = WriteWholeFile(path, bytes); !error.isEmpty())
        showError(u"出错：文件“%1”没有保存：%2"_s.arg(path, error));
}

void TFormStormDesign::saveTableCsv()
{
    if (!m_tableValid)
        return;
    // The proposed name carries the province and city; an empty path from the dialog means cancel,
    // and nothing is written.
    const QString path = askSaveFileName(
        u"导出暴雨强度表"_s, u"暴雨强度表(%1-%2).csv"_s.arg(m_model.SelectedProvince, m_model.SelectedCity), CsvFilter);
    if (!path.isEmpty())
        writeFile(path, StormTableCsv(m_table, unit()));
}

void TFormStormDesign::saveIdfPicture()
{
    if (!m_tableValid)
        return;
    const QString path = askSaveFileName(
        u"保存强度曲线"_s, u"暴雨强度曲线(%1-%2).png"_s.arg(m_model.SelectedProvince, m_model.SelectedCity),
        PictureFilter);
    if (path.isEmpty())
        return;
    // A fresh chart is built with the same settings as the one on screen, so saving never touches
    // the view's chart.
    const QString error = SaveChartPicture(MakeIdfChart(m_table, unit(), chk_LogTime->isChecked(), idfTitle()),
                                           IdfCaption(m_table), path);
    if (!error.isEmpty())
        showError(u"出错：图片“%1”没有保存：%2"_s.arg(path, error));
}

void TFormStormDesign::saveStormCsv()
{
    // Both storm saves use the inputs and caption of the last successful calcStorm, not box text
    // edited since then.
    if (!m_storm)
        return;
    const QString path = askSaveFileName(
        u"导出设计雨型"_s, u"芝加哥雨型(%1-%2).csv"_s.arg(m_model.SelectedProvince, m_model.SelectedCity), CsvFilter);
    if (!path.isEmpty())
        writeFile(path, ChicagoStormCsv(*m_storm));
}

void TFormStormDesign::saveStormPicture()
{
    if (!m_storm)
        return;
    const QString path = askSaveFileName(u"保存设计雨型图"_s,
                                         u"芝加哥雨型(%1-%2).png"_s.arg(m_model.SelectedProvince, m_model.SelectedCity),
                                         PictureFilter);
    if (path.isEmpty())
        return;
    const QString error
        = SaveChartPicture(MakeHyetographChart(*m_storm, m_stormInputs, stormTitle()), m_stormCaption, path);
    if (!error.isEmpty())
        showError(u"出错：图片“%1”没有保存：%2"_s.arg(path, error));
}

} // namespace pluvenor

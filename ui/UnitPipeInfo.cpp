/*
 * Builds the pipe-parameter dialog by hand with fixed pixel geometry and routes each user action
 * through run. run first copies every control into PipeInfoModel (readControls), then lets the
 * model act, then writes the model's state back to the controls (render). readControls rebuilds
 * the model's row list from the grid each time, so the model always works on what the grid shows.
 * The six buttons on the right share Button1Click and are told apart by their tag. m_rendering
 * keeps signals raised while render changes controls from re-entering run.
 */
#include "UnitPipeInfo.h"

#include "engine/RoofEstimateReport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// Layout in pixels: caption buttons start at CaptionX, input boxes at BoxX, and every row is
// RowHeight tall.
constexpr int CaptionX = 8, CaptionWidth = 84, BoxX = 96, RowHeight = 24;
// ColumnCount must match the three cells per PipeInfoRow that readControls and render copy.
constexpr int ColumnWidth = 104, ColumnCount = 3; // 管径, 计算内径(mm), 壁厚(mm)
int rowY(int row)
{
    // Rows step 30 pixels below a margin of 10: row 0 sits at y=10, row 4 at 130, and row 5, where
    // the grid and buttons start, at 160.
    return 10 + row * 30;
}
} // namespace

TFormPipeInfo::TFormPipeInfo(FormulaDatabase &database, PipeCatalogue &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_model(database, catalogue, *this)
{
    setObjectName(u"FormPipeInfo"_s);
    setWindowTitle(u"编辑管道参数"_s);
    setFont(MainWindowFont());
    // The width grows with ColumnWidth so the grid and the button column to its right both fit.
    setFixedSize(352 + ColumnWidth, 466);
    messageSink = DefaultMessageSink(this);
    confirmSink = DefaultConfirmSink(this);

    auto caption = [&](const QString &name, const QString &text, int row) {
        QPushButton *b = MakeCaptionButton(name, text, this);
        b->setGeometry(CaptionX, rowY(row), CaptionWidth, RowHeight);
        return b;
    };
    btn_Pipe = caption(u"btn_Pipe"_s, u"管道材质："_s, 0);
    cbb_Pipe = new QComboBox(this);
    cbb_Pipe->setObjectName(u"cbb_Pipe"_s);
    cbb_Pipe->setEditable(true);
    // The box is editable but NoInsert, so typed text stays in the edit field without adding an
    // item; the model sees it through pipeTextEdited.
    cbb_Pipe->setInsertPolicy(QComboBox::NoInsert);
    cbb_Pipe->setCompleter(nullptr);
    cbb_Pipe->setMaxVisibleItems(16);
    cbb_Pipe->setGeometry(BoxX, rowY(0), 244, RowHeight);
    btn_Pre = caption(u"btn_Pre"_s, u"管径符号："_s, 1);
    edt_Pre = new QLineEdit(this);
    edt_Pre->setObjectName(u"edt_Pre"_s);
    edt_Pre->setGeometry(BoxX, rowY(1), 120, RowHeight);
    btn_PipeType = caption(u"btn_PipeType"_s, u"管道类别："_s, 2);
    cbb_PipeType = new QComboBox(this);
    cbb_PipeType->setObjectName(u"cbb_PipeType"_s);
    cbb_PipeType->addItems(PipeInfoModel::PipeTypeItems());
    cbb_PipeType->setGeometry(BoxX, rowY(2), 120, RowHeight);
    btn_Metal = caption(u"btn_Metal"_s, PipeInfoModel::MetalCaption, 3);
    btn_Metal->setToolTip(u"设计最大流速：金属管10m/s，非金属管5m/s（如钢筋混凝土管、塑料管）"_s);
    cbb_Metal = new QComboBox(this);
    cbb_Metal->setObjectName(u"cbb_Metal"_s);
    cbb_Metal->addItems(PipeInfoModel::MetalItems());
    cbb_Metal->setGeometry(BoxX, rowY(3), 244, RowHeight);
    SpeedButton1 = caption(u"SpeedButton1"_s, PipeInfoModel::RoughnessCaption, 4);
    SpeedButton1->setToolTip(u"曼宁公式的粗糙系数n，如塑料管0.009、铸铁管0.013"_s);
    edt_HW = new QLineEdit(this);
    edt_HW->setObjectName(u"edt_HW"_s);
    edt_HW->setGeometry(BoxX, rowY(4), 120, RowHeight);
    edt_HW->installEventFilter(new NumericKeyFilter(this));

    StringGrid1 = new QTableWidget(0, ColumnCount, this);
    StringGrid1->setObjectName(u"StringGrid1"_s);
    StringGrid1->setHorizontalHeaderLabels(PipeInfoModel::ColumnHeaders());
    StringGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGrid1->horizontalHeader()->setHighlightSections(false);
    for (int c = 0; c < ColumnCount; ++c)
        StringGrid1->setColumnWidth(c, ColumnWidth);
    // horizontalHeaderItem(2) exists only because setHorizontalHeaderLabels above created the
    // header items.
    StringGrid1->horizontalHeaderItem(2)->setToolTip(
        u"可不填。填写时外径=计算内径+2×壁厚，覆土算至管外顶；管径符号为dn（外径系列）时外径即管径"_s);
    StringGrid1->verticalHeader()->setDefaultSectionSize(22);
    StringGrid1->verticalHeader()->setFixedWidth(30);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Width is the three columns plus 30 for the vertical header, 4 for the frame and 16 for the
    // always-on scroll bar: 3×104+50 = 362.
    StringGrid1->setGeometry(CaptionX, rowY(5) + 4, ColumnCount * ColumnWidth + 30 + 4 + 16, 300);

    // Each entry fills a member pointer, names the button and gives its tag, which becomes the
    // case number in Button1Click.
    const struct {
        QPushButton **button;
        const char *name;
        QString text;
        int tag;
    } buttons[] = {
        {&Button2, "Button2", u"增加"_s, 1}, {&Button3, "Button3", u"删除"_s, 2}, {&Button5, "Button5", u"上移"_s, 3},
        {&Button4, "Button4", u"下移"_s, 4}, {&Button6, "Button6", u"保存"_s, 5}, {&Button1, "Button1", u"退出"_s, 6},
    };
    int y = rowY(5) + 4;
    for (const auto &b : buttons) {
        auto *button = new QPushButton(b.text, this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setProperty("Tag", b.tag);
        button->setAutoDefault(false);
        button->setGeometry(272 + ColumnWidth, y, 72, 28);
        // The gap after tag 4 widens to 70, which sets the last two buttons apart: y runs 164,
        // 200, 236, 272, then 342, 378.
        y += b.tag == 4 ? 70 : 36;
        // The tag is copied into a plain int so the lambda does not hold a reference into the
        // loop's array.
        const int tag = b.tag;
        connect(button, &QPushButton::clicked, this, [this, tag] { Button1Click(tag); });
        *b.button = button;
    }

    // activated fires only on a user's choice, not on render's setCurrentIndex; the index is
    // selected before cbb_PipeChange so the model works from the new choice.
    connect(cbb_Pipe, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        run([&] {
            m_model.pipeBox.select(i);
            m_model.cbb_PipeChange();
        });
    });
    connect(cbb_PipeType, qOverload<int>(&QComboBox::activated), this,
            [this] { run([&] { m_model.pipeTypeChanged(); }); });
    connect(cbb_Pipe->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { run([&] { m_model.pipeTextEdited(text); }); });
    // The first render puts the model's starting state into the empty controls.
    render();
}

void TFormPipeInfo::open(const ComboState &mainPipeBox)
{
    run([&] { m_model.open(mainPipeBox); });
}

void TFormPipeInfo::Button1Click(int tag)
{
    switch (tag) {
    case 1:
        run([&] { m_model.addRow(); });
        // render inside run has already created the items of the model's current row, so the item
        // exists and editing starts in its first cell.
        if (m_model.currentRow >= 0)
            StringGrid1->editItem(StringGrid1->item(m_model.currentRow, 0));
        break;
    case 2:
        run([&] { m_model.deleteRow(); });
        break;
    case 3:
        run([&] { m_model.moveUp(); });
        break;
    case 4:
        run([&] { m_model.moveDown(); });
        break;
    case 5:
        run([&] {
            // onSaved is optional and is called only when save reports success, with the name the
            // model stored.
            if (m_model.save() && onSaved)
                onSaved(m_model.savedName);
        });
        break;
    default:
        // Tag 6 and any other tag close the dialog as rejected.
        reject();
        break;
    }
}

void TFormPipeInfo::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    messageSink(kind, caption, text);
}

bool TFormPipeInfo::confirm(const QString &caption, const QString &text)
{
    return confirmSink(caption, text);
}

void TFormPipeInfo::readControls()
{
    PipeInfoModel &m = m_model;
    m.pipeBox.text = cbb_Pipe->currentText();
    m.prefix = edt_Pre->text();
    m.pipeTypeIndex = cbb_PipeType->currentIndex();
    // Metal is index 0 of cbb_Metal; render maps the flag back the same way.
    m.metal = cbb_Metal->currentIndex() == 0;
    m.roughness = edt_HW->text();
    m.rows.clear();
    for (int r = 0; r < StringGrid1->rowCount(); ++r) {
        auto cell = [&](int c) {
            const QTableWidgetItem *item = StringGrid1->item(r, c);
            // Cells never edited may have no item yet and read as empty strings.
            return item ? item->text() : QString();
        };
        m.rows.append(PipeInfoRow{cell(0), cell(1), cell(2)});
    }
    // With no rows the current row is -1; otherwise it is the grid's current row, which can still
    // be -1.
    m.currentRow = StringGrid1->rowCount() == 0 ? -1 : StringGrid1->currentRow();
    // The column is clamped to 0 so render's setCurrentCell gets a valid column.
    m.currentColumn = std::max(0, StringGrid1->currentColumn());
}

void TFormPipeInfo::render()
{
    m_rendering = true;
    const PipeInfoModel &m = m_model;
    QStringList items;
    for (int i = 0; i < cbb_Pipe->count(); ++i)
        items << cbb_Pipe->itemText(i);
    // The list is rebuilt only when the items differ, because clear would also reset the current
    // index and edit text.
    if (items != m.pipeBox.items) {
        cbb_Pipe->clear();
        cbb_Pipe->addItems(m.pipeBox.items);
    }
    if (cbb_Pipe->currentIndex() != m.pipeBox.currentIndex)
        cbb_Pipe->setCurrentIndex(m.pipeBox.currentIndex);
    // setEditText follows setCurrentIndex because choosing an index replaces the edit text; the
    // model's text wins.
    if (cbb_Pipe->currentText() != m.pipeBox.text)
        cbb_Pipe->setEditText(m.pipeBox.text);
    if (edt_Pre->text() != m.prefix)
        edt_Pre->setText(m.prefix);
    cbb_PipeType->setCurrentIndex(m.pipeTypeIndex);
    cbb_Metal->setCurrentIndex(m.metal ? 0 : 1);
    if (edt_HW->text() != m.roughness)
        edt_HW->setText(m.roughness);
    // setRowCount adds or drops rows; new rows have no items, and the loop below creates them
    // centred.
    StringGrid1->setRowCount(int(m.rows.size()));
    for (int r = 0; r < m.rows.size(); ++r) {
        const QString cells[ColumnCount] = {m.rows[r].diameter, m.rows[r].innerDiameter, m.rows[r].wall};
        for (int c = 0; c < ColumnCount; ++c) {
            QTableWidgetItem *item = StringGrid1->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignCenter);
                StringGrid1->setItem(r, c, item);
            }
            if (item->text() != cells[c])
                item->setText(cells[c]);
        }
    }
    // With no current row the grid's selection is left as it is.
    if (m.currentRow >= 0)
        StringGrid1->setCurrentCell(m.currentRow, m.currentColumn);
    m_rendering = false;
}

void TFormPipeInfo::run(const std::function<void()> &handler)
{
    // Calls made while render is writing controls are ignored; otherwise a signal from render
    // would read half-written controls and render again inside render.
    if (m_rendering)
        return;
    readControls();
    handler();
    render();
}

} // namespace pluvenor

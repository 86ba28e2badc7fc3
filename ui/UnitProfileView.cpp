/*
 * Shows a profile drawing and saves it to a file. ProfileCanvas paints a ProfileDrawing at a fixed
 * scale of pixels per millimetre and sizes itself to the drawing's paper, so the scroll area
 * scrolls a full-size sheet. TFormProfileView keeps a ProfileViewState: the combo boxes and scale
 * edits write into it, refresh lets UpdateProfileView recompute it from the rows source, and
 * render copies it back to the controls and the canvas. Saving and error messages go through the
 * askSaveFileName and showError members, which the constructor sets to standard dialogs and which
 * can be replaced.
 */
#include "UnitProfileView.h"

#include "common/Error.h"
#include "profile/ProfileFile.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

ProfileCanvas::ProfileCanvas(QWidget *parent) : QWidget(parent) { }

void ProfileCanvas::setDrawing(const std::optional<ProfileDrawing> &drawing)
{
    m_drawing = drawing;
    if (m_drawing) {
        const QSizeF paper = ProfilePaperSize(*m_drawing);
        // A 420 × 297 mm paper gives 1260 × 891 pixels; ceil keeps a fractional pixel at the edge
        // from being cut off.
        setFixedSize(int(std::ceil(paper.width() * PixelsPerMm)), int(std::ceil(paper.height() * PixelsPerMm)));
    } else {
        // With no drawing the canvas shrinks to nothing and only the scroll area's dark background
        // shows.
        setFixedSize(0, 0);
    }
    update();
}

void ProfileCanvas::paintEvent(QPaintEvent *)
{
    if (!m_drawing)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white); // the paper
    PaintProfile(painter, *m_drawing, PixelsPerMm, 1.0);
}

TFormProfileView::TFormProfileView(ProfileRowsSource rows, QWidget *parent) : QDialog(parent), m_rows(std::move(rows))
{
    setObjectName(u"FormProfileView"_s);
    setWindowTitle(u"纵断面图"_s);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto *bar = new QHBoxLayout;
    const auto label = [&](const QString &text) { bar->addWidget(new QLabel(text, this)); };
    cbb_From = new QComboBox(this);
    cbb_From->setObjectName(u"cbb_From"_s);
    cbb_To = new QComboBox(this);
    cbb_To->setObjectName(u"cbb_To"_s);
    for (QComboBox *c : {cbb_From, cbb_To})
        c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The edits start from the state's scale texts; later changes are copied back on
    // editingFinished.
    edt_ScaleH = new QLineEdit(m_state.scaleH, this);
    edt_ScaleH->setObjectName(u"edt_ScaleH"_s);
    edt_ScaleV = new QLineEdit(m_state.scaleV, this);
    edt_ScaleV->setObjectName(u"edt_ScaleV"_s);
    for (QLineEdit *e : {edt_ScaleH, edt_ScaleV})
        e->setFixedWidth(fontMetrics().horizontalAdvance(u"1000000"_s) + 12);
    btn_Save = new QPushButton(u"保存..."_s, this);
    btn_Save->setObjectName(u"btn_Save"_s);
    btn_Save->setToolTip(u"保存为SVG、PNG、PDF或AutoCAD DXF文件"_s);
    label(u"起点井"_s);
    bar->addWidget(cbb_From);
    label(u"终点井"_s);
    bar->addWidget(cbb_To);
    label(u"横向比例 1:"_s);
    bar->addWidget(edt_ScaleH);
    label(u"纵向比例 1:"_s);
    bar->addWidget(edt_ScaleV);
    bar->addStretch(1);
    bar->addWidget(btn_Save);

    lbl_Error = new QLabel(this);
    lbl_Error->setObjectName(u"lbl_Error"_s);
    QPalette red = lbl_Error->palette();
    red.setColor(QPalette::WindowText, QColor(0xB0, 0x30, 0x00));
    lbl_Error->setPalette(red);
    lbl_Error->setWordWrap(true);
    // No parent here: setWidget on the scroll area takes ownership of the canvas.
    Canvas = new ProfileCanvas;
    Canvas->setObjectName(u"Canvas"_s);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(u"ScrollBox"_s);
    ScrollBox->setWidget(Canvas);
    ScrollBox->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(lbl_Error);
    layout->addWidget(ScrollBox, 1);
    resize(1000, 600);

    askSaveFileName = [this](const QString &proposed, const QStringList &filters, QString &name, int &filterIndex) {
        // filterIndex chooses the filter shown first; indexOf maps the user's choice back, and an
        // unknown filter (-1) becomes 0.
        QString selected = filters.value(filterIndex);
        name = QFileDialog::getSaveFileName(this, u"保存纵断面图"_s, proposed, filters.join(u";;"_s), &selected);
        filterIndex = std::max(0, int(filters.indexOf(selected)));
        return !name.isEmpty();
    };
    showError = [this](const QString &caption, const QString &text) { QMessageBox::critical(this, caption, text); };
    // activated fires only on a user's choice, so render refilling the boxes does not call back
    // into refresh.
    connect(cbb_From, &QComboBox::activated, this, [this](int index) {
        m_state.fromIndex = index;
        refresh();
    });
    connect(cbb_To, &QComboBox::activated, this, [this](int index) {
        m_state.toIndex = index;
        refresh();
    });
    for (QLineEdit *e : {edt_ScaleH, edt_ScaleV})
        connect(e, &QLineEdit::editingFinished, this, [this] {
            // Both scales are taken whenever either edit finishes, so the state always holds both
            // texts as shown.
            m_state.scaleH = edt_ScaleH->text();
            m_state.scaleV = edt_ScaleV->text();
            refresh();
        });
    connect(btn_Save, &QPushButton::clicked, this, [this] { btn_SaveClick(); });
}

void TFormProfileView::refresh()
{
    UpdateProfileView(m_state, m_rows);
    render();
}

void TFormProfileView::render()
{
    const auto fill = [](QComboBox *box, const QStringList &items, int index) {
        // Signals are blocked while the lists are cleared and refilled, since UpdateProfileView
        // may have changed the items and index.
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(index);
    };
    fill(cbb_From, m_state.fromItems, m_state.fromIndex);
    fill(cbb_To, m_state.toItems, m_state.toIndex);
    lbl_Error->setText(m_state.error);
    lbl_Error->setVisible(!m_state.error.isEmpty());
    // Saving needs a drawing; btn_SaveClick checks again because it is public and can be called
    // directly.
    btn_Save->setEnabled(m_state.drawing.has_value());
    Canvas->setDrawing(m_state.drawing);
}

QString TFormProfileView::btn_SaveClick()
{
    if (!m_state.drawing)
        return {};
    QString chosen;
    int filterIndex = int(ProfileFileFilters().size()) - 1; // DXF, what the drawing office takes
    if (!askSaveFileName(ProposedProfileFileName(), ProfileFileFilters(), chosen, filterIndex))
        return {};
    // ProfileSaveFileName turns the chosen name and filter into the path to write; an empty result
    // means nothing is written.
    const QString file = ProfileSaveFileName(chosen, filterIndex);
    if (file.isEmpty())
        return {};
    try {
        // Only Error is caught and shown; any other exception leaves this method.
        WriteProfileFile(*m_state.drawing, file);
    } catch (const Error &e) {
        showError(u"错误"_s, u"出错："_s + e.message());
        return {};
    }
    return file;
}

} // namespace pluvenor

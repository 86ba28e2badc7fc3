/*
 * Shows and edits one sewer-line row held in a NetworkRowForm. The widgets are keyed by RowField
 * in three arrays (edits, labels, units), plus named combo boxes for the fields that have choices.
 * render copies the form into the widgets and lays them out by hand on a pixel grid. collect
 * copies widget texts and choices back into the form. Every change goes collect → form operation →
 * render, and m_rendering marks the stretch during which widget signals come from render itself.
 * Key presses in the edits are checked per field, and the dialog closes itself when another window
 * of the program becomes active.
 */
#include "UnitAddModifyData.h"

#include "BalloonHint.h"
#include "engine/RoofEstimateReport.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
// Pixel grid of the dialog: rows 31 apart, the group 8 below its last field, the buttons 6
// below the group.
constexpr int RowPitch = 31;
// Rows start at y 20 and advance by RowPitch, so the fields above the material sit at 20, 51, 82
// and 113.
constexpr int FirstRowY = 20;
// Left column of GroupBox1: labels from x 10, right-aligned in 86 px, ending just before the
// fields at x 100.
constexpr int LabelX = 10, LabelWidth = 86;
constexpr int FieldX = 100, FieldWidth = 150, FieldHeight = 24;
// Unit labels and the two unit combo boxes sit right of the fields; 256 + 66 is also the right
// edge used by the wide Pipe and Diameter boxes.
constexpr int UnitX = 256, UnitWidth = 66;
constexpr int GroupWidth = 332;
// The same grid for GroupBox2, with a wider label column so its longer captions fit.
constexpr int Group2Width = 318, Label2Width = 110, Field2X = 122, Field2Width = 150, Unit2X = 276;
constexpr int ButtonWidth = 84, ButtonHeight = 28;

// The rows that are always shown, in this order, above the material row.
const RowField AboveMaterial[]
    = {RowField::PipeLength, RowField::WaterArea, RowField::RepeatYear, RowField::JingLiuXiShu};
// Every row that can appear below the material; render first places all of them hidden, then shows
// only those the form lists in rowsBelowMaterial.
const RowField BelowMaterial[]
    = {RowField::Diameter,      RowField::GouShen,      RowField::GouKuan,  RowField::BianPoXiShu,
       RowField::GouCuCaoXiShu, RowField::HengGuanPoDu, RowField::ZhuanFlow};
} // namespace

TFormAddDetailData::TFormAddDetailData(NetworkRowForm form, BalloonHint *balloon,
                                       std::function<void(const std::function<void()> &)> run, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      m_form(std::move(form)), m_balloon(balloon), m_run(std::move(run))
{
    setObjectName(u"FormAddDetailData"_s);
    setFont(MainWindowFont());
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(u"GroupBox1"_s);

    const auto makeLabel = [this](RowField f) {
        // Labels are made for every field that gets a widget, including Pipe and Diameter, which
        // have combo boxes instead of edits; render relies on m_labels being set for every field
        // it places.
        auto *l = new QLabel(NetworkRowForm::labelOf(f), GroupBox1);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[size_t(f)] = l;
        if (const QString unit = NetworkRowForm::unitOf(f); !unit.isEmpty()) {
            auto *u = new QLabel(unit, GroupBox1);
            u->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            m_units[size_t(f)] = u;
        }
    };
    const struct {
        RowField field;
        const char *name;
    } edits[] = {
        {RowField::PipeLength, "edt_PipeLength"},     {RowField::WaterArea, "edt_WaterArea"},
        {RowField::RepeatYear, "edt_RepeatYear"},     {RowField::JingLiuXiShu, "edt_JingLiuXiShu"},
        {RowField::GouShen, "EditGouShen"},           {RowField::GouKuan, "EditGouKuan"},
        {RowField::BianPoXiShu, "EditBianPoXiShu"},   {RowField::GouCuCaoXiShu, "EditGouCuCaoXiShu"},
        {RowField::HengGuanPoDu, "edt_HengGuanPoDu"}, {RowField::ZhuanFlow, "edt_ZhuanFlow"},
    };
    // Only these ten fields get line edits in GroupBox1; their slots in m_edits are what collect,
    // render and the key filter walk over, so a field missing here is never read or checked.
    for (const auto &e : edits) {
        auto *edit = new QLineEdit(GroupBox1);
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->setPlaceholderText(NetworkRowForm::placeholderOf(e.field));
        edit->setToolTip(NetworkRowForm::hintOf(e.field));
        // The dialog filters these edits itself, so eventFilter can look up which field a key
        // press belongs to.
        edit->installEventFilter(this);
        m_edits[size_t(e.field)] = edit;
        makeLabel(e.field);
    }
    makeLabel(RowField::Pipe);
    makeLabel(RowField::Diameter);

    GroupBox2 = new QGroupBox(u"管网与标高（可不填）"_s, this);
    GroupBox2->setObjectName(u"GroupBox2"_s);
    const struct {
        RowField field;
        const char *name;
    } optional[] = {
        {RowField::StartManhole, "edt_StartManhole"}, {RowField::EndManhole, "edt_EndManhole"},
        {RowField::SegmentId, "edt_SegmentId"},       {RowField::GroundStart, "edt_GroundStart"},
        {RowField::GroundEnd, "edt_GroundEnd"},       {RowField::InvertStart, "edt_InvertStart"},
        {RowField::SegmentKind, "cbb_SegmentKind"},   {RowField::RoadKind, "cbb_RoadKind"},
        {RowField::DitchLining, "cbb_DitchLining"},   {RowField::DitchTotalDepth, "edt_DitchTotalDepth"},
    };
    for (const auto &e : optional) {
        auto *l = new QLabel(NetworkRowForm::labelOf(e.field), GroupBox2);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_labels[size_t(e.field)] = l;
        if (const QString unit = NetworkRowForm::unitOf(e.field); !unit.isEmpty())
            m_units[size_t(e.field)] = new QLabel(unit, GroupBox2);
        // A field with a list of choices gets a combo box and no entry in m_edits; fieldWidget
        // maps it back to the matching cbb_ member.
        if (const QStringList &choices = NetworkRowForm::ChoicesOf(e.field); !choices.isEmpty()) {
            auto *box = new QComboBox(GroupBox2);
            box->setObjectName(QString::fromLatin1(e.name));
            box->addItems(choices);
            (e.field == RowField::SegmentKind    ? cbb_SegmentKind
                 : e.field == RowField::RoadKind ? cbb_RoadKind
                                                 : cbb_DitchLining)
                = box;
            // Combo boxes get no event filter, so typed-character checks and hiding the balloon on
            // click apply only to the line edits.
            continue;
        }
        auto *edit = new QLineEdit(GroupBox2);
        edit->setObjectName(QString::fromLatin1(e.name));
        edit->setPlaceholderText(NetworkRowForm::placeholderOf(e.field));
        edit->setToolTip(NetworkRowForm::hintOf(e.field));
        edit->installEventFilter(this);
        m_edits[size_t(e.field)] = edit;
    }

    cbb_PipeLengthUnit = new QComboBox(GroupBox1);
    cbb_PipeLengthUnit->setObjectName(u"cbb_PipeLengthUnit"_s);
    cbb_PipeLengthUnit->addItems(NetworkRowForm::LengthUnits());
    cbb_WaterAreaUnit = new QComboBox(GroupBox1);
    cbb_WaterAreaUnit->setObjectName(u"cbb_WaterAreaUnit"_s);
    cbb_WaterAreaUnit->addItems(NetworkRowForm::AreaUnits());
    cbb_Pipe = new QComboBox(GroupBox1);
    cbb_Pipe->setObjectName(u"cbb_Pipe"_s);
    cbb_Pipe->setMaxVisibleItems(16);
    // activated fires only on a user choice, not on setCurrentIndex, so refilling the list in
    // render does not call cbb_PipeChange.
    connect(cbb_Pipe, qOverload<int>(&QComboBox::activated), this, &TFormAddDetailData::cbb_PipeChange);
    cbb_Diameter = new QComboBox(GroupBox1);
    cbb_Diameter->setObjectName(u"cbb_Diameter"_s);
    cbb_Diameter->setMaxVisibleItems(16);

    btn_Add = new QPushButton(this);
    btn_Add->setObjectName(u"btn_Add"_s);
    // btn_Add is the default button, so Enter in any field runs collect and then onAction.
    btn_Add->setDefault(true); // Enter anywhere in the dialog adds the segment
    connect(btn_Add, &QPushButton::clicked, this, [this] {
        collect();
        if (onAction)
            onAction();
    });
    btn_Close = new QPushButton(u"关闭"_s, this);
    btn_Close->setObjectName(u"btn_Close"_s);
    // With autoDefault off, Enter never triggers Close even when the button has focus.
    btn_Close->setAutoDefault(false);
    connect(btn_Close, &QPushButton::clicked, this, &QDialog::close);

    // Tab follows the fields top to bottom, then the two buttons.
    QList<QWidget *> order = {m_edits[size_t(RowField::PipeLength)],
                              cbb_PipeLengthUnit,
                              m_edits[size_t(RowField::WaterArea)],
                              cbb_WaterAreaUnit,
                              m_edits[size_t(RowField::RepeatYear)],
                              m_edits[size_t(RowField::JingLiuXiShu)],
                              cbb_Pipe};
    // Hidden widgets cannot take focus, so the chain includes every row and Tab reaches only those
    // render has shown.
    for (RowField f : BelowMaterial)
        order << fieldWidget(f);
    for (RowField f : NetworkRowForm::OptionalFields())
        order << fieldWidget(f);
    order << btn_Add << btn_Close;
    // Each pair links one widget to the next, giving a single chain from the length box to Close.
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    render();
}

QWidget *TFormAddDetailData::fieldWidget(RowField f) const
{
    if (f == RowField::Pipe)
        return cbb_Pipe;
    if (f == RowField::Diameter)
        return cbb_Diameter;
    if (f == RowField::SegmentKind)
        return cbb_SegmentKind;
    if (f == RowField::RoadKind)
        return cbb_RoadKind;
    if (f == RowField::DitchLining)
        return cbb_DitchLining;
    return m_edits[size_t(f)];
}

void TFormAddDetailData::render()
{
    // Setting widget values below can emit signals; m_rendering lets the handlers see that the
    // change came from render and not from the user.
    m_rendering = true;
    const NetworkRowForm &f = m_form;
    setWindowTitle(f.caption());
    btn_Add->setText(f.actionText());
    // Only edits whose text differs are rewritten, so the cursor and selection of an unchanged
    // field stay where the user left them.
    for (int i = 0; i < RowFieldCount; ++i)
        if (QLineEdit *e = m_edits[size_t(i)]; e && e->text() != f.text(RowField(i)))
            e->setText(f.text(RowField(i)));
    // A unit missing from the list gives index -1, which leaves the combo box with no current
    // item.
    cbb_PipeLengthUnit->setCurrentIndex(int(NetworkRowForm::LengthUnits().indexOf(f.lengthUnit)));
    cbb_WaterAreaUnit->setCurrentIndex(int(NetworkRowForm::AreaUnits().indexOf(f.areaUnit)));
    // The material list is rebuilt only when its entries differ from the box's current items. The
    // diameter list below is refilled every time, because it can change with the chosen material.
    if (QStringList(f.materials) != [&] {
            QStringList l;
            for (int i = 0; i < cbb_Pipe->count(); ++i)
                l << cbb_Pipe->itemText(i);
            return l;
        }()) {
        cbb_Pipe->clear();
        cbb_Pipe->addItems(f.materials);
    }
    cbb_Pipe->setCurrentIndex(f.materialIndex);
    cbb_Pipe->setToolTip(f.materialHint());
    cbb_Diameter->clear();
    cbb_Diameter->addItems(f.diameters);
    cbb_Diameter->setCurrentIndex(f.diameterIndex);
    label(RowField::HengGuanPoDu)->setText(f.slopeLabel());

    // LayoutRowDialog: the four fixed rows, the material, then the rows of this mode and kind.
    const auto place = [this](RowField field, int y, bool shown) {
        QWidget *w = fieldWidget(field);
        const bool wide = field == RowField::Pipe || field == RowField::Diameter;
        // Pipe and Diameter span into the unit column: 256 + 66 − 100 = 222 px wide instead of
        // 150.
        w->setGeometry(FieldX, y, wide ? UnitX + UnitWidth - FieldX : FieldWidth, FieldHeight);
        w->setVisible(shown);
        m_labels[size_t(field)]->setGeometry(LabelX, y, LabelWidth, FieldHeight);
        m_labels[size_t(field)]->setVisible(shown);
        if (QLabel *u = m_units[size_t(field)]) {
            u->setGeometry(UnitX, y, UnitWidth, FieldHeight);
            u->setVisible(shown);
        }
    };
    int y = FirstRowY;
    for (RowField field : AboveMaterial) {
        place(field, y, true);
        y += RowPitch;
    }
    // The unit combo boxes fill the unit column of the first two rows (y 20 and 51), beside the
    // length and area fields.
    cbb_PipeLengthUnit->setGeometry(UnitX, FirstRowY, UnitWidth, FieldHeight);
    cbb_WaterAreaUnit->setGeometry(UnitX, FirstRowY + RowPitch, UnitWidth, FieldHeight);
    // Here y is 144, one pitch below the fourth row at 113. Every BelowMaterial row is then parked
    // there hidden, so rows that are not used have a defined place.
    place(RowField::Pipe, y, true);
    for (RowField field : BelowMaterial)
        place(field, y, false);
    int last = y;
    // Each row the form wants is placed one pitch lower, so two rows land at 175 and 206, and last
    // ends at 206.
    for (RowField field : f.rowsBelowMaterial()) {
        y += RowPitch;
        place(field, y, true);
        last = y;
    }
    // The optional group beside: its rows 31 apart, the ditch's two only for a ditch.
    int y2 = FirstRowY, last2 = FirstRowY;
    for (RowField field : NetworkRowForm::OptionalFields()) {
        // Hidden optional rows keep the current y2, so the next shown row moves up into their
        // place and no gap is left.
        const bool shown = f.isShown(field);
        QWidget *w = fieldWidget(field);
        w->setGeometry(Field2X, y2, Field2Width, FieldHeight);
        w->setVisible(shown);
        m_labels[size_t(field)]->setGeometry(4, y2, Label2Width + 14, FieldHeight);
        m_labels[size_t(field)]->setVisible(shown);
        if (QLabel *u = m_units[size_t(field)]) {
            u->setGeometry(Unit2X, y2, 30, FieldHeight);
            u->setVisible(shown);
        }
        if (auto *box = qobject_cast<QComboBox *>(w)) {
            const QString &t = f.text(field);
            // An empty cell selects the field's default choice; collect writes that default back
            // as an empty cell, so an untouched row round-trips unchanged.
            box->setCurrentIndex(t.isEmpty() ? NetworkRowForm::DefaultChoiceOf(field)
                                             : int(NetworkRowForm::ChoicesOf(field).indexOf(t)));
        }
        if (shown) {
            last2 = y2;
            y2 += RowPitch;
        }
    }
    // The taller of the two columns sets both group heights. With last 206 and ten optional rows
    // (last2 = 20 + 9·31 = 299), groupBottom = 299 + 24 + 8 = 331.
    const int groupBottom = std::max(last, last2) + FieldHeight + 8;
    GroupBox1->setGeometry(8, 4, GroupWidth, groupBottom - 4);
    GroupBox2->setGeometry(8 + GroupWidth + 8, 4, Group2Width, groupBottom - 4);
    // right = 8 + 332 + 8 + 318 = 666. Add then sits at x 490 and Close at x 582, both at
    // groupBottom + 6, and the dialog is fixed at 674 wide.
    const int right = 8 + GroupWidth + 8 + Group2Width;
    const int buttonsY = groupBottom + 6;
    btn_Add->setGeometry(right - 2 * ButtonWidth - 8, buttonsY, ButtonWidth, ButtonHeight);
    btn_Close->setGeometry(right - ButtonWidth, buttonsY, ButtonWidth, ButtonHeight);
    setFixedSize(right + 8, buttonsY + ButtonHeight + 10);
    m_rendering = false;
}

void TFormAddDetailData::collect()
{
    // Only fields with a line edit are copied; combo-box fields are handled separately below.
    for (int i = 0; i < RowFieldCount; ++i)
        if (QLineEdit *e = m_edits[size_t(i)])
            m_form.text(RowField(i)) = e->text();
    m_form.lengthUnit = cbb_PipeLengthUnit->currentText();
    m_form.areaUnit = cbb_WaterAreaUnit->currentText();
    for (QComboBox *box : {cbb_SegmentKind, cbb_RoadKind, cbb_DitchLining}) {
        const RowField field = box == cbb_SegmentKind ? RowField::SegmentKind
            : box == cbb_RoadKind                     ? RowField::RoadKind
                                                      : RowField::DitchLining;
        // The entry an empty cell means is written as an empty cell.
        m_form.text(field)
            = box->currentIndex() == NetworkRowForm::DefaultChoiceOf(field) ? QString() : box->currentText();
    }
    m_form.materialIndex = cbb_Pipe->currentIndex();
    m_form.diameterIndex = cbb_Diameter->currentIndex();
}

void TFormAddDetailData::cbb_PipeChange(int index)
{
    if (m_rendering)
        return;
    // Texts typed so far go into the form first, because the render afterwards rewrites every
    // widget from the form and would otherwise lose them.
    collect();
    // selectMaterial runs inside the main window's error guard, so an error it throws is reported
    // there; render then shows whatever state the form was left in.
    m_run([&] { m_form.selectMaterial(index); });
    render();
}

void TFormAddDetailData::showFieldError(const NetworkRowForm::FieldError &error)
{
    // Rendering first shows the form's texts for the checked fields; then focus and the balloon go
    // to the failing field's widget. The balloon is skipped when none was given.
    render(); // the checked fields up to the failing one in their general form
    QWidget *w = fieldWidget(error.field);
    w->setFocus();
    if (m_balloon)
        m_balloon->showAt(w, error.message, NetworkRowForm::BalloonMilliseconds);
}

void TFormAddDetailData::readyForNext()
{
    render();
    // Focus plus selectAll means the next typed number replaces the length.
    QLineEdit *length = edit(RowField::PipeLength);
    length->setFocus();
    length->selectAll();
}

bool TFormAddDetailData::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // The watched object's slot in m_edits gives its RowField, for example slot 0 maps to
        // RowField(0).
        const auto it = std::find(m_edits.begin(), m_edits.end(), watched);
        if (it != m_edits.end()) {
            const auto field = RowField(it - m_edits.begin());
            auto *key = static_cast<QKeyEvent *>(event);
            // Shortcuts pass unchecked. Otherwise a key whose text holds any printable character
            // the field refuses is dropped whole; non-printable keys such as arrows and Backspace
            // always pass.
            if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
                for (QChar c : key->text())
                    if (c.isPrint() && !NetworkRowForm::KeyAccepted(field, c))
                        return true;
        }
    } else if (event->type() == QEvent::MouseButtonPress && m_balloon) {
        // A click into any filtered edit hides the balloon left by a field error.
        m_balloon->hide();
    }
    return QDialog::eventFilter(watched, event);
}

void TFormAddDetailData::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // FormDeactivate: a non-modal dialog closes once another window of the program becomes
    // active, so the grid's current row cannot change under an open dialog. Its own pop-up
    // lists and the program's message boxes do not count.
    if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow()) {
        QWidget *active = QApplication::activeWindow();
        // When the program loses focus to another application, activeWindow is null and the dialog
        // stays open.
        if (active && active != this && !isAncestorOf(active) && !qobject_cast<QMessageBox *>(active))
            close();
    }
}

} // namespace pluvenor

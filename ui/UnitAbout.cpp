/*
 * Builds the about box once and refills it each time it is shown. The constructor stacks centred
 * labels in a vertical layout, in creation order, above an OK button that accepts the dialog.
 * setTexts formats the version, formula count, data date and optional user-files folder through
 * the About… and UserFilesFolderText helpers, then freezes the dialog at the size those texts
 * need. ShowAbout runs setTexts, centres the box over its parent's frame and runs it modally. The
 * link label only emits linkActivated, so opening the address is left to whoever connects to that
 * signal.
 */
#include "UnitAbout.h"

#include "common/BuildSettings.h"
#include "common/UserFilesFolder.h"
#include "engine/RoofEstimateReport.h"
#include "views/AboutHelp.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

TFormAbout::TFormAbout(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"FormAbout"_s);
    setWindowTitle(u"关于"_s);
    setFont(MainWindowFont());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 14);
    layout->setSpacing(8);
    // Each call creates a centred label and appends it to the layout, so the order of the calls
    // below is the top-to-bottom order in the box.
    auto centred = [&](const QString &name) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
        return l;
    };
    Label_ProductName = centred(u"Label_ProductName"_s);
    Label_ProductName->setText(BuildSettings::ProductName());
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(16);
    Label_ProductName->setFont(bold);
    Label_Version = centred(u"Label_Version"_s);
    Label_FormulaNum = centred(u"Label_FormulaNum"_s);
    Label_LastUpdateDate = centred(u"Label_LastUpdateDate"_s);
    Label_UserFiles = centred(u"Label_UserFiles"_s);
    Label_UserFiles->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LinkLabel1 = centred(u"LinkLabel1"_s);
    const QString address = BuildSettings::MakerWebAddress();
    // The label shows rich text, so the address is HTML-escaped both in the href and in the
    // visible text.
    LinkLabel1->setText(u"<a href=\"%1\">%2</a>"_s.arg(address.toHtmlEscaped(), address.toHtmlEscaped()));
    LinkLabel1->setTextFormat(Qt::RichText);
    LinkLabel1->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // LinkLabel1LinkClick: linkActivated; whoever shows the box opens the address and says
    // so when nothing can.
    LinkLabel1->setOpenExternalLinks(false);
    // A build with an empty address hides the link row entirely instead of showing an empty link.
    LinkLabel1->setVisible(!address.isEmpty());
    ButtonOK = new QPushButton(u"确定"_s, this);
    ButtonOK->setObjectName(u"ButtonOK"_s);
    ButtonOK->setDefault(true);
    layout->addSpacing(6);
    layout->addWidget(ButtonOK, 0, Qt::AlignHCenter);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(280);
}

void TFormAbout::setTexts(const QString &version, const QString &formulaCount, const QString &lastUpdate,
                          const QString &userFilesFolder)
{
    // An empty folder leaves the label blank and hidden, so no folder line takes space.
    Label_UserFiles->setText(userFilesFolder.isEmpty() ? QString() : UserFilesFolderText(userFilesFolder));
    Label_UserFiles->setVisible(!userFilesFolder.isEmpty());
    Label_Version->setText(AboutVersionText(version));
    Label_FormulaNum->setText(AboutFormulaCountText(formulaCount));
    Label_LastUpdateDate->setText(AboutLastUpdateText(lastUpdate));
    // adjustSize followed by setFixedSize(sizeHint()) fits the box to the current texts and stops
    // the user from resizing it; the fixed size is set again on every call, so a longer folder
    // path later grows the box.
    adjustSize();
    setFixedSize(sizeHint());
}

void TFormAbout::ShowAbout(const QString &version, const QString &formulaCount, const QString &lastUpdate,
                           const QString &userFilesFolder)
{
    setTexts(version, formulaCount, lastUpdate, userFilesFolder);
    if (QWidget *over = parentWidget()) {
        const QRect frame = over->frameGeometry();
        // Moving by the difference of the two centres puts the dialog's centre on the parent
        // frame's centre; rect() is read after setTexts, so it already has the new fixed size.
        move(frame.center() - rect().center());
    }
    exec();
}

} // namespace pluvenor

/*
 * Connects the main window's menu items, which it finds by object name, to the handlers for
 * formula pictures, the area window, help, the discussion group and the about box, and builds the
 * context menu of the formula labels. The area-picture tick is kept in the main window's model,
 * and the menu only mirrors it. The area window is created on demand and deleted whenever the tick
 * is off; it is held by a QPointer, so a deleted window reads as null. Files, addresses and the
 * picture save dialog go through replaceable function members, and every failure becomes a message
 * through the main window's message sink. An event filter on the main window keeps the area window
 * beside it.
 */
#include "AuxiliaryViews.h"

#include "NetworkPanel.h"
#include "ToolTipTiming.h"
#include "UnitAbout.h"
#include "UnitAreaDefine.h"
#include "UnitStormCalc.h"
#include "common/BuildSettings.h"
#include "common/Error.h"
#include "common/Version.h"
#include "views/AboutHelp.h"
#include "views/AreaPicture.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

AuxiliaryViews::AuxiliaryViews(TFormStormCalc &main) : QObject(&main), m_main(main)
{
    setObjectName(u"AuxiliaryViews"_s);
    // This is the default opener. A false return from it makes openDocument and openAddress show
    // their "nothing opens it" message.
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    // The save dialog starts in the documents folder, then reuses the folder of the last picture
    // saved for as long as this object lives.
    m_pictureFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    saveDialog = [this](const QString &proposed, const QStringList &filters, QString &fileName, int &index) {
        // FileSaveDialog1: asks before overwriting and offers only the three types.
        QFileDialog dialog(&m_main);
        dialog.setObjectName(u"FileSaveDialog1"_s);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        // For an index outside the list, filters.value gives an empty string, so no filter is
        // preselected instead of the call failing.
        dialog.selectNameFilter(filters.value(index));
        dialog.setDirectory(m_pictureFolder);
        dialog.selectFile(proposed);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        fileName = dialog.selectedFiles().constFirst();
        // indexOf returns -1 when the chosen filter is not in the list. Clamping to 0 gives the
        // caller a valid index, the first type.
        index = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
        m_pictureFolder = QFileInfo(fileName).absolutePath();
        return true;
    };
    // wireMenus looks up the main window's actions and labels, so the main window must be fully
    // built before this object is constructed.
    wireMenus();
    ToolTipTiming::install();
    // WMMOVE: the area window follows the main window.
    m_main.installEventFilter(this);
}

AuxiliaryViews::~AuxiliaryViews() = default;

void AuxiliaryViews::wireMenus()
{
    // A found action is enabled and its tool tip is cleared. A missing name yields null, and its
    // handler is then never connected.
    auto action = [this](const QString &name) {
        QAction *a = m_main.findChild<QAction *>(name);
        if (a) {
            a->setEnabled(true);
            a->setToolTip(QString());
        }
        return a;
    };
    menu_ShowAreaDefine = action(u"menu_ShowAreaDefine"_s);
    if (menu_ShowAreaDefine) {
        // Settings may change the model without touching the action. Re-reading the tick each time
        // a menu holding the action is about to show keeps the menu accurate.
        menu_ShowAreaDefine->setChecked(showAreaDefine());
        connect(menu_ShowAreaDefine, &QAction::triggered, this, &AuxiliaryViews::menu_ShowAreaDefineClick);
        // The restored settings set the tick in the model: the menu shows it when it opens.
        for (QObject *menu : menu_ShowAreaDefine->associatedObjects())
            if (auto *m = qobject_cast<QMenu *>(menu))
                connect(m, &QMenu::aboutToShow, this, [this] { menu_ShowAreaDefine->setChecked(showAreaDefine()); });
    }
    // The model calls this hook at the end of each city change; cityShown decides whether the
    // picture appears or the window goes away.
    m_main.model().cityShown = [this](const QString &province, const QString &city) { cityShown(province, city); };
    const QString tagNames[] = {u"BMP2"_s, u"mniJPG2"_s, u"mniPNG2"_s};
    QString captions[3];
    // Tags 1 to 3 select the picture format in SaveFormulaPicture, in the order of tagNames. The
    // captions are kept so that the popup items read like the edit-menu items.
    for (int tag = 1; tag <= 3; ++tag)
        if (QAction *a = action(tagNames[tag - 1])) {
            captions[tag - 1] = a->text();
            connect(a, &QAction::triggered, this, [this, tag] { BMP1Click(tag); });
        }
    if (QAction *a = action(u"Menu_help1"_s))
        connect(a, &QAction::triggered, this, &AuxiliaryViews::Menu_help1Click);
    if (QAction *a = action(u"Menu_AddQQ"_s)) {
        // Without an address there is nothing to open: the item is not offered.
        a->setVisible(!BuildSettings::DiscussionGroupAddress().isEmpty());
        connect(a, &QAction::triggered, this, &AuxiliaryViews::Menu_AddQQClick);
    }
    if (QAction *a = action(u"Menu_About"_s))
        connect(a, &QAction::triggered, this, &AuxiliaryViews::Menu_AboutClick);
    // The calculation book of the sewer line opens as every other file does.
    if (m_main.network)
        m_main.network->openBook = [this](const QString &path) { openDocument(path); };

    // PopupMenu1 of the five formula-panel labels; its picture items read as those of 编辑(&E).
    PopupMenu1 = new QMenu(&m_main);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    const QString popupNames[] = {u"BMP1"_s, u"JPG1"_s, u"PNG1"_s};
    for (int tag = 1; tag <= 3; ++tag) {
        // If an edit-menu action was not found, its caption stays empty and the popup item has no
        // text.
        QAction *a = PopupMenu1->addAction(captions[tag - 1]);
        a->setObjectName(popupNames[tag - 1]);
        connect(a, &QAction::triggered, this, [this, tag] { BMP1Click(tag); });
    }
    PopupMenu1->addSeparator();
    QAction *n5 = PopupMenu1->addAction(u"编辑公式"_s);
    n5->setObjectName(u"N5"_s);
    n5->setEnabled(false);
    QAction *del = PopupMenu1->addAction(u"删除公式"_s);
    del->setObjectName(u"Menu_DelCurrentFormula"_s);
    del->setEnabled(false); // the main window enables it for a formula that can be deleted
    connect(del, &QAction::triggered, &m_main, &TFormStormCalc::Menu_DelCurrentFormulaClick);
    // Right-clicking any of the five formula labels opens PopupMenu1 at the click point, which is
    // mapped to screen coordinates first.
    for (QLabel *label : {m_main.LabelFormulaLeft, m_main.LabelFormulaTop, m_main.LabelFormulaBottom1,
                          m_main.LabelFormulaBottom2, m_main.LabelFormulaRight}) {
        label->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(label, &QWidget::customContextMenuRequested, this,
                [this, label](const QPoint &pos) { PopupMenu1->popup(label->mapToGlobal(pos)); });
    }
}

// ---------------------------------------------------------------------------------
// Area picture

bool AuxiliaryViews::showAreaDefine() const
{
    return m_main.model().windowOptions.showAreaDefine;
}

void AuxiliaryViews::setShowAreaDefine(bool ticked)
{
    m_main.model().windowOptions.showAreaDefine = ticked;
    if (menu_ShowAreaDefine)
        menu_ShowAreaDefine->setChecked(ticked);
}

void AuxiliaryViews::settingsRestored()
{
    // The tick only, no action: a picture shown before the restore does not stay.
    setShowAreaDefine(showAreaDefine());
    // Deleting through the QPointer is harmless when there is no window, because the pointer then
    // holds null.
    if (!showAreaDefine())
        delete m_area;
}

void AuxiliaryViews::cityShown(const QString &province, const QString &city)
{
    if (showAreaDefine())
        ShowAreaPicture(province, city);
    else
        delete m_area;
}

bool AuxiliaryViews::ShowAreaPicture(const QString &province, const QString &city)
{
    // The window is created lazily as a child of the main window, so it dies with the main window
    // if no one deletes it earlier.
    if (!m_area)
        m_area = new TFormAreaDefine(&m_main);
    const QString file = FindAreaPicture(m_main.model().paths.ExeDir, province, city);
    // An empty path means the city has no picture. The window is hidden, not deleted, so the next
    // city can reuse it.
    if (file.isEmpty()) {
        m_area->hide();
        return false;
    }
    return LoadAreaPicture(file);
}

bool AuxiliaryViews::LoadAreaPicture(const QString &fileName)
{
    if (!m_area)
        m_area = new TFormAreaDefine(&m_main);
    // A load that throws Error becomes an error message and a false result, so a caller never sees
    // the exception.
    try {
        return m_area->LoadAreaPicture(fileName);
    } catch (const Error &e) {
        showMessage(MessageKind::Error, u"错误"_s, u"出错："_s + e.message());
        return false;
    }
}

void AuxiliaryViews::menu_ShowAreaDefineClick(bool checked)
{
    setShowAreaDefine(checked);
    // While the main window is hidden, only the tick changes. The picture then appears with the
    // next city change through cityShown.
    if (!m_main.isVisible())
        return;
    if (checked) {
        const StormCalcModel &m = m_main.model();
        ShowAreaPicture(m.provinceBox.selectedText(), m.cityBox.selectedText());
    } else {
        delete m_area;
    }
}

bool AuxiliaryViews::eventFilter(QObject *watched, QEvent *event)
{
    // The main window can be moved and, since it can be enlarged, resized: the area window
    // keeps beside it.
    if (watched == &m_main && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_area
        && m_area->isVisible())
        m_area->followMainWindow();
    // The event is passed on and never consumed, so the main window still handles its own moves
    // and resizes.
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------
// Formula picture, help, discussion group, about

void AuxiliaryViews::BMP1Click(int tag)
{
    const StormCalcModel &m = m_main.model();
    // This object serves as both the message interface and the save dialog, through its private
    // bases. The saver's questions, file dialogs and messages therefore all come back here.
    SaveFormulaPicture(tag, m.panel.texts, m.AllData.Province, m.AllData.City,
                       m_main.ComboBoxFormulaInCity->currentText(), *this, *this);
}

bool AuxiliaryViews::askSaveFileName(const QString &proposedName, const QStringList &filters, QString &fileName,
                                     int &fileTypeIndex)
{
    return saveDialog(proposedName, filters, fileName, fileTypeIndex);
}

bool AuxiliaryViews::confirmOverwrite(const QString &fileName)
{
    // Cancel is the default button, so pressing Enter keeps the existing file.
    return QMessageBox::question(&m_main, u"确认"_s, ReplacePictureQuestion(fileName),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void AuxiliaryViews::openFile(const QString &fileName)
{
    openDocument(fileName);
}

bool AuxiliaryViews::openDocument(const QString &path)
{
    // fromLocalFile turns the path into a file URL, so spaces or other special characters in the
    // path still open as a file.
    if (openUrl(QUrl::fromLocalFile(path)))
        return true;
    showMessage(MessageKind::Warning, u"提示"_s, NoProgramOpensFileText(path));
    return false;
}

bool AuxiliaryViews::openAddress(const QString &address)
{
    if (openUrl(QUrl(address)))
        return true;
    showMessage(MessageKind::Warning, u"提示"_s, NoProgramOpensAddressText(address));
    return false;
}

void AuxiliaryViews::Menu_help1Click()
{
    const QString manual = FindUserManual(m_main.model().paths.ExeDir);
    // An empty result means no manual was found. Nothing is opened and no message is shown.
    if (!manual.isEmpty())
        openDocument(manual);
}

void AuxiliaryViews::Menu_AddQQClick()
{
    const QString address = BuildSettings::DiscussionGroupAddress();
    // The menu item is hidden for an empty address, and this check also covers a direct call.
    if (!address.isEmpty())
        openAddress(address);
}

TFormAbout *AuxiliaryViews::aboutBox()
{
    // The about box is built on first use and kept afterwards, so its link is connected exactly
    // once.
    if (!m_about) {
        m_about = new TFormAbout(&m_main);
        connect(m_about->LinkLabel1, &QLabel::linkActivated, this, &AuxiliaryViews::openAddress);
    }
    return m_about;
}

void AuxiliaryViews::Menu_AboutClick()
{
    const StormCalcModel &m = m_main.model();
    aboutBox()->ShowAbout(ProgramVersion, m.FormulaCount, m.DatabaseDate, m.paths.UserFilesDir);
}

void AuxiliaryViews::showMessage(MessageKind kind, const QString &caption, const QString &text)
{
    // Every message from this object, including those of the picture saver, goes through this
    // single sink.
    m_main.messageSink(kind, caption, text);
}

} // namespace pluvenor

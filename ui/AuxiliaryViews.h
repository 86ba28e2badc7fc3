#pragma once
#include "UnitAreaDefine.h"
#include "common/UserInterface.h"
#include "views/FormulaPicture.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class QAction;
class QMenu;

namespace pluvenor {

class TFormAbout;

class TFormStormCalc;

// The views around the main window: formula pictures (BMP1Click and its six menu items),
// the area window, help, the discussion group and the about box. A child of the main
// window; it finds the menu items by their names and handles them.
class AuxiliaryViews : public QObject, private UserInterface, private PictureSaveDialog {
    Q_OBJECT

public:
    explicit AuxiliaryViews(TFormStormCalc &main);
    ~AuxiliaryViews() override;

    // How files and addresses are opened (false: nothing on the desktop opens it); tests
    // replace it with a recorder.
    std::function<bool(const QUrl &)> openUrl;
    // Every file and address the program opens goes through these: when nothing opens it,
    // a message says so with the file's path or the address. The manual, formula pictures,
    // the calculation book, the discussion group and the about box's link.
    bool openDocument(const QString &path);
    bool openAddress(const QString &address);
    // The save dialog of formula pictures (FileSaveDialog1); tests replace it.
    std::function<bool(const QString &proposed, const QStringList &filters, QString &fileName, int &fileTypeIndex)>
        saveDialog;

    QMenu *PopupMenu1 = nullptr;
    QAction *menu_ShowAreaDefine = nullptr;

    // The area window while it exists (created on first use, destroyed with the option).
    TFormAreaDefine *areaWindow() const { return m_area; }
    TFormAbout *aboutBox();

    bool ShowAreaPicture(const QString &province, const QString &city);
    bool LoadAreaPicture(const QString &fileName);
    // Whether the area picture follows the city: menu_ShowAreaDefine's tick, owned by the
    // model's windowOptions, where the settings read and set it.
    bool showAreaDefine() const;
    void setShowAreaDefine(bool ticked);
    // After the saved settings are back: the menu shows the restored tick, and an unticked
    // option leaves no area window standing.
    void settingsRestored();
    void menu_ShowAreaDefineClick(bool checked);
    // The end of a city change: the picture of the city while the option is ticked; an
    // unticked option (restored from the settings) leaves no window standing.
    void cityShown(const QString &province, const QString &city);
    void BMP1Click(int tag);
    void Menu_help1Click();
    void Menu_AddQQClick();
    void Menu_AboutClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // UserInterface: messages go to the main window's message sink.
    void showMessage(MessageKind kind, const QString &caption, const QString &text) override;
    void showBalloon(Box, const QString &) override { }
    void hideBalloon() override { }
    // PictureSaveDialog
    bool askSaveFileName(const QString &proposedName, const QStringList &filters, QString &fileName,
                         int &fileTypeIndex) override;
    bool confirmOverwrite(const QString &fileName) override;
    void openFile(const QString &fileName) override;

    void wireMenus();
    void showAreaError(const QString &message);

    TFormStormCalc &m_main;
    QPointer<TFormAreaDefine> m_area;
    TFormAbout *m_about = nullptr;
    QString m_pictureFolder;
};

} // namespace pluvenor

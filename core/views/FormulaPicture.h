#pragma once
#include "common/UserInterface.h"
#include "formula/TFormulaObject.h"

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <functional>

namespace pluvenor {

// One file type of the formula-picture save dialog.
struct PictureFileType {
    QString name;      // "位图文件"
    QString mask;      // "*.bmp"
    QString extension; // ".bmp"
    QByteArray format; // the Qt image writer's format name
};

// The three file types of the save dialog, in the dialog's order; menu Tag 1–3 picks one.
const QList<PictureFileType> &FormulaPictureFileTypes();
// The type list as a file-dialog filter list ("位图文件 (*.bmp)" ...), same order.
QStringList FormulaPictureFilters();

// The name proposed in the save dialog: "暴雨强度公式(province-city-formula)" and the
// extension of Tag 1, 2 or 3. Characters that no file name may hold are replaced by "_"
// (formula titles such as "苏家屯区/经开区" would otherwise name a folder).
QString ProposedFormulaPictureName(const QString &province, const QString &city, const QString &formulaItem, int tag);

// The file name the picture is written to: the dialog's name with its extension replaced
// by the extension of the file type left selected (index 0–2). Empty when the name is empty
// after trimming (nothing is written then).
QString FormulaPictureFileName(const QString &chosenName, int fileTypeIndex);

// The image writer's format for a file name, by its extension in any case; empty for
// anything but .bmp, .jpg and .png.
QByteArray PictureFormatOfFileName(const QString &fileName);

// Where RenderFormulaPicture puts each piece, in pixels; tops are the top edges of the text.
struct FormulaPictureLayout {
    QString L, T, B1, B2, R; // the drawn texts: L = prefix + " ", R = " " + unit
    int width = 0, height = 0;
    int wL = 0, wT = 0, wB1 = 0, wB2 = 0, wB = 0, W = 0, wR = 0;
    QPoint posL, posT, posB1, posB2, posR;
    int barLeft = 0, barRight = 0, barY = 0;
};

// The font of the picture: 微软雅黑 (or the CJK font standing in for it) at the given
// point size on a 96 dpi bitmap.
QFont FormulaPictureFont(int pointSize);
constexpr int FormulaPictureTextPoints = 20;
constexpr int FormulaPictureExponentPoints = 16;
constexpr int FormulaPictureBarWidth = 2;

// The geometry of the picture of the panel's five pieces, all divisions truncating.
FormulaPictureLayout LayoutFormulaPicture(const FormulaPanelTexts &panel);
// The picture itself: a 24-bit bitmap, white, black text and a 2-pixel black bar.
QImage DrawFormulaPicture(const FormulaPanelTexts &panel);

// Draws the picture and writes it whole to fileName (through a temporary file, so that a
// failed write leaves any old file untouched), in the format of its extension. Throws
// Error with the writer's message; returns true when the file was written.
bool RenderFormulaPicture(const FormulaPanelTexts &panel, const QString &fileName);

// The save dialog and the opening of the written file, as the window offers them.
class PictureSaveDialog {
public:
    virtual ~PictureSaveDialog() = default;
    // Shows the save dialog with the proposed name and the file type fileTypeIndex
    // preselected. False on cancel; otherwise the typed name and the type left selected.
    virtual bool askSaveFileName(const QString &proposedName, const QStringList &filters, QString &fileName,
                                 int &fileTypeIndex)
        = 0;
    // The dialog asked about the name the user typed; a changed extension may name another
    // existing file, which is replaced only when this returns true.
    virtual bool confirmOverwrite(const QString &fileName) = 0;
    // Opens the written file with the program the system associates with its type.
    virtual void openFile(const QString &fileName) = 0;
};

// The question before a file whose extension the type changed is replaced.
QString ReplacePictureQuestion(const QString &fileName);

// BMP1Click: the whole save of the formula picture for menu Tag 1–3. Errors of drawing and
// writing are shown as "出错：" + message; nothing is opened then. Returns the written file,
// empty when nothing was written.
QString SaveFormulaPicture(int tag, const FormulaPanelTexts &panel, const QString &province, const QString &city,
                           const QString &formulaItem, PictureSaveDialog &dialog, UserInterface &ui);

} // namespace pluvenor

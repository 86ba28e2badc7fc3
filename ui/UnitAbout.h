#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

namespace pluvenor {

// The about box: product name, version, formula count, date of the data and the maker's
// web address. Created once and reused.
class TFormAbout : public QDialog {
    Q_OBJECT

public:
    explicit TFormAbout(QWidget *parent = nullptr);

    QLabel *Label_ProductName = nullptr;
    QLabel *Label_Version = nullptr;
    QLabel *Label_FormulaNum = nullptr;
    QLabel *Label_LastUpdateDate = nullptr;
    QLabel *Label_UserFiles = nullptr; // where the user formula and pipe files live
    QLabel *LinkLabel1 = nullptr;      // hidden when the build names no web address
    QPushButton *ButtonOK = nullptr;

    // Sets the three lines and shows the box modally, centred on its parent.
    void ShowAbout(const QString &version, const QString &formulaCount, const QString &lastUpdate,
                   const QString &userFilesFolder = QString());
    // Sets the lines without showing the box.
    void setTexts(const QString &version, const QString &formulaCount, const QString &lastUpdate,
                  const QString &userFilesFolder = QString());
};

} // namespace pluvenor

#pragma once
#include "swmm/NetworkSwmm.h"

#include <QDialog>

class QLineEdit;

// 导出SWMM: the design storm and the overland flow length of the export. It only collects
// the box texts; the core reads them (swmm::ReadExportBoxes) and says what is wrong.
class TFormSwmmExport : public QDialog {
    Q_OBJECT
public:
    explicit TFormSwmmExport(QWidget *parent = nullptr);

    // The boxes as the user left them last time in this run of the program.
    static pluvenor::swmm::ExportBoxTexts &lastTexts();

    // Opens the dialog; true with the settings read when the user chose 确定 and the boxes
    // hold valid numbers (a bad box is said in a message box and the dialog stays).
    static bool ask(QWidget *parent, pluvenor::swmm::ExportSettings &settings);

    QLineEdit *Edit_P, *Edit_Duration, *Edit_Step, *Edit_Peak, *Edit_Overland;

    // 确定: the boxes read; a bad one is said and the dialog stays open.
    void accept() override;

private:
    pluvenor::swmm::ExportSettings m_settings;
};

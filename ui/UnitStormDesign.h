#pragma once
#include "ToolWindowParts.h"
#include "storm/ChicagoStorm.h"
#include "storm/StormTable.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;
QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace pluvenor {

class StormCalcModel;

// 工具 → 设计暴雨: the intensity table, its IDF curves and the Chicago design storm of the
// main window's place and formula. The numbers and texts come from core/storm; the window
// copies the boxes in and shows the results.
class TFormStormDesign : public QDialog {
    Q_OBJECT

public:
    TFormStormDesign(StormCalcModel &model, QWidget *parent = nullptr);

    // Fills the three tabs for the model's place and formula as they stand now; P of the
    // design storm starts from the main window's return period box.
    void refresh(const QString &mainRepeatYear);

    MessageSink messageSink;
    // The save dialog: caption, proposed name, filter; an empty name cancels.
    std::function<QString(const QString &, const QString &, const QString &)> askSaveFileName;

    QTabWidget *tabs;
    // 暴雨强度表
    QLabel *lbl_Basis;
    QLineEdit *edt_TableP, *edt_TableT;
    QComboBox *cbb_Unit;
    QPushButton *btn_TableCalc, *btn_Copy, *btn_TableCsv;
    QTableWidget *grid_Table;
    QPlainTextEdit *lbl_TableFormulas;
    // 强度曲线
    QChartView *view_Idf;
    QCheckBox *chk_LogTime;
    QPushButton *btn_IdfPicture;
    QPlainTextEdit *lbl_IdfCaption;
    // 设计雨型
    QLineEdit *edt_P, *edt_Duration, *edt_Step, *edt_Peak;
    QPushButton *btn_StormCalc, *btn_StormCsv, *btn_StormPicture;
    QChartView *view_Storm;
    QLabel *lbl_StormCaption;

private:
    void calcTable();
    void showCurves();
    void calcStorm();
    void copyTable();
    void saveTableCsv();
    void saveIdfPicture();
    void saveStormCsv();
    void saveStormPicture();
    void showError(const QString &text);
    void writeFile(const QString &path, const QByteArray &bytes);
    QString idfTitle() const;
    QString stormTitle() const;
    IntensityUnit unit() const;

    StormCalcModel &m_model;
    StormTable m_table;
    bool m_tableValid = false;
    std::optional<ChicagoStorm> m_storm;
    ChicagoInputs m_stormInputs;
    double m_stormP = 0;
    QString m_stormCaption;
};

} // namespace pluvenor

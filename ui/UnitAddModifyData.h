#pragma once
#include "network/NetworkRowForm.h"

#include <QDialog>
#include <array>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace pluvenor {

class BalloonHint;

// The row dialog of the sewer line (添加数据 / 插入数据 / 修改数据). It renders a NetworkRowForm
// and copies the widget texts back into it before every action; the form decides the rest.
class TFormAddDetailData : public QDialog {
    Q_OBJECT
public:
    // balloon: the main window's balloon hint; run: the main window's error guard (shows
    // what escapes as "出错：" and renders the main window afterwards).
    TFormAddDetailData(NetworkRowForm form, BalloonHint *balloon,
                       std::function<void(const std::function<void()> &)> run, QWidget *parent);

    NetworkRowForm &form() { return m_form; }
    // Copies the form into the widgets and lays the dialog out for its mode and material.
    void render();
    // Copies the widget texts and choices into the form.
    void collect();

    // btn_AddClick: the panel does the table work; the dialog shows a field error.
    std::function<void()> onAction;
    void showFieldError(const NetworkRowForm::FieldError &error);
    // After a successful action: the length selected, ready for the next segment.
    void readyForNext();

    QLineEdit *edit(RowField f) const { return m_edits[size_t(f)]; }
    QLabel *label(RowField f) const { return m_labels[size_t(f)]; }
    QComboBox *cbb_PipeLengthUnit = nullptr, *cbb_WaterAreaUnit = nullptr;
    QComboBox *cbb_Pipe = nullptr, *cbb_Diameter = nullptr;
    QPushButton *btn_Add = nullptr, *btn_Close = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    // The optional fields of manholes, elevations and design inputs, beside GroupBox1.
    QGroupBox *GroupBox2 = nullptr;
    QComboBox *cbb_SegmentKind = nullptr, *cbb_RoadKind = nullptr, *cbb_DitchLining = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *fieldWidget(RowField f) const;
    void cbb_PipeChange(int index);

    NetworkRowForm m_form;
    BalloonHint *m_balloon;
    std::function<void(const std::function<void()> &)> m_run;
    std::array<QLineEdit *, RowFieldCount> m_edits{};
    std::array<QLabel *, RowFieldCount> m_labels{};
    std::array<QLabel *, RowFieldCount> m_units{};
    bool m_rendering = false;
};

} // namespace pluvenor

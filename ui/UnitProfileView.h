#pragma once
#include "profile/ProfileView.h"

#include <QDialog>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace pluvenor {

// The drawing of the profile at a fixed zoom, as large as its paper.
class ProfileCanvas : public QWidget {
    Q_OBJECT

public:
    explicit ProfileCanvas(QWidget *parent = nullptr);
    void setDrawing(const std::optional<ProfileDrawing> &drawing);
    static constexpr double PixelsPerMm = 3.0;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<ProfileDrawing> m_drawing;
};

// 纵断面图: the profile of the sewer line of mode 4, the path chosen by its two manholes, the
// scales, and 保存 in SVG, PNG, PDF or DXF. Kept by the sewer line once opened.
class TFormProfileView : public QDialog {
    Q_OBJECT

public:
    // rows: the line's segments as they stand whenever the window draws.
    TFormProfileView(ProfileRowsSource rows, QWidget *parent);

    QComboBox *cbb_From = nullptr, *cbb_To = nullptr;
    QLineEdit *edt_ScaleH = nullptr, *edt_ScaleV = nullptr;
    QPushButton *btn_Save = nullptr;
    QLabel *lbl_Error = nullptr;
    QScrollArea *ScrollBox = nullptr;
    ProfileCanvas *Canvas = nullptr;

    // The save dialog: the chosen name and the filter left selected; false on cancel.
    // Tests answer it themselves.
    std::function<bool(const QString &proposed, const QStringList &filters, QString &name, int &filterIndex)>
        askSaveFileName;
    // Messages (the caption, the text); tests record them.
    std::function<void(const QString &caption, const QString &text)> showError;

    const ProfileViewState &state() const { return m_state; }
    // Draws the line as it stands now.
    void refresh();
    // Writes the drawing to a file the save dialog names; the file written, or empty.
    QString btn_SaveClick();

private:
    void render();

    ProfileRowsSource m_rows;
    ProfileViewState m_state;
};

} // namespace pluvenor

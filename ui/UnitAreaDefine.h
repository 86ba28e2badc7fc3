#pragma once
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <optional>

namespace pluvenor {

// The picture of the area window: drawn scaled to fit, centred, inside a 2-pixel margin.
class AreaImage : public QWidget {
    Q_OBJECT

public:
    explicit AreaImage(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);
    const QImage &picture() const { return m_picture; }

signals:
    void doubleClicked();
    void pressed(QPoint globalPos);
    void dragged(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
};

// The borderless window beside the main window with the picture of the area in which the
// selected city's formula applies. Owned by the main window; shown without taking the focus.
class TFormAreaDefine : public QWidget {
    Q_OBJECT

public:
    explicit TFormAreaDefine(QWidget *mainWindow);

    AreaImage *Image_AreaDefine = nullptr;

    // Qt's window coordinates are device-independent pixels of 1/96 inch: the screen's
    // scale is applied by Qt, so the window's sizes are reckoned at 96 dpi.
    static constexpr int Dpi = 96;

    // Shows the picture file beside the main window; false when the file does not exist.
    // Throws Error when it exists but cannot be read (the window is then cleared and hidden).
    bool LoadAreaPicture(const QString &fileName);
    // Clears the picture and hides the window (it keeps its place and size).
    void clearAndHide();
    // Places the window at the main window's right edge and top.
    void followMainWindow();

    // Double click: the picture's natural size, or back to the normal size.
    void Image_AreaDefineDblClick();
    // Any button pressed on the picture moves the window, as if by a title bar.
    void Image_AreaDefineMouseDown(QPoint globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_main;
    std::optional<QPoint> m_dragOffset; // where the platform offers no system move
};

} // namespace pluvenor

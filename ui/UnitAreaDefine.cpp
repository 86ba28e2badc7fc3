/*
 * Shows the area picture in a frameless tool window beside the main window. AreaImage only paints
 * its picture into the rectangle AreaPictureRect gives and turns mouse input into signals, which
 * TFormAreaDefine connects to its size toggle and to moving itself. LoadAreaPicture reads the
 * file, hands the picture to the image, then places and shows the window, in that order. A press
 * first asks the platform for a system move; only when that is refused is a drag offset kept,
 * which the drag signal then uses to move the window.
 */
#include "UnitAreaDefine.h"

#include "common/Error.h"
#include "views/AreaPicture.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

AreaImage::AreaImage(QWidget *parent) : QWidget(parent)
{
    setToolTip(u"双击放大"_s);
}

void AreaImage::setPicture(const QImage &picture)
{
    m_picture = picture;
    update();
}

void AreaImage::paintEvent(QPaintEvent *)
{
    // Until a picture is set nothing is drawn and the white background shows; clearAndHide relies
    // on the null image to blank the window.
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(AreaPictureRect(size(), m_picture.size()), m_picture);
}

void AreaImage::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Accepted so the double click is not passed on to the parent window.
    event->accept();
    emit doubleClicked();
}

void AreaImage::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    emit pressed(event->globalPosition().toPoint());
}

void AreaImage::mouseMoveEvent(QMouseEvent *event)
{
    // Only moves with a button held count as drags, so hovering over the picture never moves the
    // window.
    if (event->buttons() != Qt::NoButton)
        emit dragged(event->globalPosition().toPoint());
}

TFormAreaDefine::TFormAreaDefine(QWidget *mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus), m_main(mainWindow)
{
    setObjectName(u"FormAreaDefine"_s);
    // With WindowDoesNotAcceptFocus this keeps the keyboard focus in the main window when the
    // picture appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    Image_AreaDefine = new AreaImage(this);
    Image_AreaDefine->setObjectName(u"Image_AreaDefine"_s);
    connect(Image_AreaDefine, &AreaImage::doubleClicked, this, &TFormAreaDefine::Image_AreaDefineDblClick);
    connect(Image_AreaDefine, &AreaImage::pressed, this, &TFormAreaDefine::Image_AreaDefineMouseDown);
    // m_dragOffset is only set when startSystemMove was refused; otherwise the platform moves the
    // window and these signals are ignored.
    connect(Image_AreaDefine, &AreaImage::dragged, this, [this](QPoint globalPos) {
        if (m_dragOffset)
            move(globalPos - *m_dragOffset);
    });
    resize(AreaWindowNormalSize(Dpi));
}

bool TFormAreaDefine::LoadAreaPicture(const QString &fileName)
{
    // A missing file is not an error: the window is left as it is and the caller gets false.
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    QImage picture;
    try {
        picture = ReadAreaPicture(fileName);
    } catch (const Error &) {
        // Never leave the picture of another city standing.
        clearAndHide();
        throw;
    }
    Image_AreaDefine->setPicture(picture);
    // Placed with the window's current size before it is shown, so a size toggled by double click
    // is kept for the next city.
    followMainWindow();
    show();
    return true;
}

void TFormAreaDefine::clearAndHide()
{
    Image_AreaDefine->setPicture(QImage());
    hide();
}

void TFormAreaDefine::followMainWindow()
{
    move(AreaWindowPlace(m_main->frameGeometry(), size()).topLeft());
}

void TFormAreaDefine::Image_AreaDefineDblClick()
{
    const QImage &picture = Image_AreaDefine->picture();
    if (picture.isNull())
        return;
    resize(ToggledAreaWindowSize(Dpi, picture.size(), size()));
}

void TFormAreaDefine::Image_AreaDefineMouseDown(QPoint globalPos)
{
    // Cleared first, so an offset left from an earlier press no longer moves the window once a
    // system move succeeds.
    m_dragOffset.reset();
    if (QWindow *w = windowHandle(); w && w->startSystemMove())
        return;
    // Platforms without a system move (offscreen): the window follows the mouse itself.
    m_dragOffset = globalPos - pos();
}

void TFormAreaDefine::resizeEvent(QResizeEvent *)
{
    // The picture widget covers the whole window; the frame painted below stays visible because
    // the picture is drawn inside the margin.
    Image_AreaDefine->setGeometry(rect());
}

void TFormAreaDefine::paintEvent(QPaintEvent *)
{
    // A 2-pixel frame line along each edge.
    QPainter painter(this);
    const int m = AreaWindowMargin;
    const QColor line(0x80, 0x80, 0x80);
    painter.fillRect(0, 0, width(), m, line);
    painter.fillRect(0, height() - m, width(), m, line);
    painter.fillRect(0, 0, m, height(), line);
    painter.fillRect(width() - m, 0, m, height(), line);
}

} // namespace pluvenor

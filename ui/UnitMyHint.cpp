/*
 * Shows one drawn help picture in a modal dialog sized to it. The constructor makes a hidden label
 * per picture, numbered in its Tag property and watched by the dialog's own event filter.
 * ShowPicture looks the label up by Tag, hides the others, fits and centres the window, then runs
 * it modally until a left-button release on the picture closes it.
 */
#include "UnitMyHint.h"

#include "HelpPictures.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {
constexpr const char *TagProperty = "Tag";
}

TFormMyHint::TFormMyHint(QWidget *parent) : QDialog(parent)
{
    // HelpPictureCount must be at most nine, the size of this array, since each label is also
    // stored through it.
    QLabel **members[] = {&Image1, &Image2, &Image3, &Image4, &Image5, &Image6, &Image7, &Image8, &Image9};
    for (int tag = 1; tag <= HelpPictureCount; ++tag) {
        auto *image = new QLabel(this);
        image->setObjectName(u"Image%1"_s.arg(tag));
        image->setProperty(TagProperty, tag);
        const QPixmap picture = QPixmap::fromImage(DrawHelpPicture(tag));
        image->setPixmap(picture);
        image->setFixedSize(picture.size());
        image->setCursor(Qt::PointingHandCursor);
        // QLabel has no click signal, so the dialog filters the label's mouse events itself.
        image->installEventFilter(this);
        image->hide();
        *members[tag - 1] = image;
        m_images.append(image);
    }
}

QLabel *TFormMyHint::ImageOfTag(int tag) const
{
    for (QLabel *image : m_images) {
        if (image->property(TagProperty).toInt() == tag)
            return image;
    }
    return nullptr;
}

void TFormMyHint::ShowPicture(int tag, const QString &caption, QWidget *over)
{
    QLabel *picture = ImageOfTag(tag);
    if (!picture)
        return;
    setWindowTitle(caption);
    for (QLabel *image : m_images)
        image->hide();
    // All labels share the origin; only the shown one matters, as the fixed size below follows it.
    picture->move(0, 0);
    picture->show();
    setFixedSize(picture->size());

    // Centred with the outer sizes of both windows, frames included. The native window is
    // created first so that its frame is known where the platform tells it before the
    // window is mapped.
    winId();
    const QRect self = frameGeometry();
    QRect target;
    if (over)
        target = over->window()->frameGeometry();
    else if (const QScreen *screen = QGuiApplication::primaryScreen())
        target = screen->availableGeometry();
    // With no `over` and no primary screen the target stays invalid and the window keeps its last
    // place.
    if (target.isValid())
        move(target.left() + (target.width() - self.width()) / 2, target.top() + (target.height() - self.height()) / 2);
    // Blocks until the picture is clicked or the window is closed.
    exec();
}

void TFormMyHint::Image1Click()
{
    close();
}

bool TFormMyHint::eventFilter(QObject *watched, QEvent *event)
{
    // Only releases on one of the picture labels are handled; other buttons and events go to the
    // base filter.
    if (event->type() == QEvent::MouseButtonRelease && m_images.contains(qobject_cast<QLabel *>(watched))) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            Image1Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace pluvenor

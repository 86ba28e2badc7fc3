#pragma once
#include <QDialog>
#include <QList>

class QLabel;

namespace pluvenor {

// The parameter help picture window: one of nine drawn pictures (HelpPictures.h) shown
// modally over the main window; a click on the picture closes it. Created on first use by
// the main window and kept for the run.
class TFormMyHint : public QDialog {
    Q_OBJECT

public:
    explicit TFormMyHint(QWidget *parent = nullptr);

    // The pictures, each with its number in the dynamic property "Tag" (1 to 9).
    QLabel *Image1 = nullptr;
    QLabel *Image2 = nullptr;
    QLabel *Image3 = nullptr;
    QLabel *Image4 = nullptr;
    QLabel *Image5 = nullptr;
    QLabel *Image6 = nullptr;
    QLabel *Image7 = nullptr;
    QLabel *Image8 = nullptr;
    QLabel *Image9 = nullptr;

    // The picture whose Tag is `tag`; nullptr when there is none.
    QLabel *ImageOfTag(int tag) const;

    // Sets the caption, shows only the picture with that Tag with the client area sized to
    // it, centres the window over `over`'s window and runs it modally. A tag without a
    // picture does nothing.
    void ShowPicture(int tag, const QString &caption, QWidget *over);

public slots:
    // Shared click handler of the nine pictures: closes the window.
    void Image1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLabel *> m_images;
};

} // namespace pluvenor

// The add/modify formula dialog driven through its real widgets, offscreen.
#include "BalloonHint.h"
#include "UnitAddModifyFormula.h"
#include "UnitStormCalc.h"
#include "common/IniFile.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "support/LoopbackHttpServer.h"
#include "userdata/UserFormulaFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

// Qt Test cases for the formula dialog on its own, each slot working on a freshly opened dialog in
// add mode.
class AddModifyFormulaTest : public QObject {
    Q_OBJECT

private:
    // The dialog is put in add mode before rendering. The 10 ms wait lets show and layout events
    // run before a test reads visibility or geometry.
    std::unique_ptr<TFormAddModifyFormula> open()
    {
        auto d = std::make_unique<TFormAddModifyFormula>();
        d->model.prepareAdd();
        d->render();
        d->show();
        QTest::qWait(10);
        return d;
    }
    static void type(QLineEdit *edit, const QString &text)
    {
        // Key events carrying the text, as an input method delivers Chinese characters.
        edit->clear();
        edit->setFocus();
        // Each character is sent as a key press with key code 0 and no release. Because of the
        // earlier clear, every call replaces the box's text.
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    // With the cursor at the end the text has not scrolled: from its first to its last
    // character is the text's own width.
    static bool shownWhole(QLineEdit *e)
    {
        // The cursor rectangle is read after the grab, so its x position reflects the scroll that
        // painting at this cursor position caused.
        const auto cursorX = [e](int position) {
            e->setCursorPosition(position);
            (void)e->grab(); // a line edit scrolls as it paints
            return e->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        };
        const int end = cursorX(int(e->text().size()));
        const int home = cursorX(0);
        // The end is measured before home. The 1 px margin covers rounding of the rectangle
        // centres; a scrolled text would be off by the scrolled amount.
        return std::abs(end - home - QFontMetrics(e->font()).horizontalAdvance(e->text())) <= 1;
    }
    static void choose(QComboBox *box, int index)
    {
        box->setFocus();
        // The index is set directly rather than with the mouse, which still sends the box's change
        // signals as a user choice would.
        box->setCurrentIndex(index);
    }
    static void fill(TFormAddModifyFormula &d)
    {
        // These are a complete, valid set of boxes; the tests then spoil one box at a time.
        type(d.EditProvince, u"天津"_s);
        type(d.EditCity, u"天津"_s);
        type(d.Edit_a1_1, u"2011"_s);
        type(d.Edit_c_1, u"0.811"_s);
        type(d.Edit_b_1, u"8"_s);
        type(d.Edit_n_1, u"0.711"_s);
    }

private slots:
    void choicesRefreshTheFraction()
    {
        auto d = open();
        QCOMPARE(d->Label_qi_1->text(), u"q="_s);
        QCOMPARE(d->Edit_a1_1->placeholderText(), u"167A1"_s);
        choose(d->ComboBoxType_YangShi, 1);
        QCOMPARE(d->Label_LeftBracket_1->text(), u" + "_s);
        QVERIFY(!d->Label_RightBracket_1->isVisible());
        QCOMPARE(d->Edit_c_1->placeholderText(), u"167A1C"_s);
        choose(d->ComboBoxType_DanWei, 2);
        QCOMPARE(d->Label_qi_1->text(), u"i="_s);
        QCOMPARE(d->Edit_a1_1->placeholderText(), u"A1"_s);
        QCOMPARE(d->Edit_c_1->placeholderText(), u"C"_s);
        choose(d->ComboBoxType_DuiShu, 1);
        QCOMPARE(d->Label_LGLN_1->text(), u"lnP"_s);
        // The numerator is centred over the bar and its boxes do not overlap.
        QVERIFY(d->Edit_a1_1->geometry().right() < d->Label_LeftBracket_1->geometry().left() + 1);
        QVERIFY(d->Edit_c_1->geometry().right() < d->Label_LGLN_1->geometry().left() + 1);
        QCOMPARE(d->model.input().type, 8658 + 96); // 8754: i (mm/h), 样式二, ln
    }

    // The checks run in order: an empty city, a city containing the '|' that separates the fields
    // of the composed line, an empty coefficient, then a malformed number.
    void okRefusesEmptyAndUnsplittableBoxesWithABalloon()
    {
        auto d = open();
        fill(*d);
        d->EditCity->clear();
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(d->Balloon->text(), u"出错：[市/地]数值有误，请检查！"_s);
        // Besides the balloon, focus is moved to the box that was refused.
        QCOMPARE(QApplication::focusWidget(), d->EditCity);

        type(d->EditCity, u"天津|北"_s);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(d->Balloon->text(), u"出错：[市/地]数值有误，请检查！"_s);

        type(d->EditCity, u"天津"_s);
        d->Edit_a1_1->clear();
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QCOMPARE(d->Balloon->text(), u"出错：[167A1]数值有误，请检查！"_s);

        QStringList errors;
        // A number that is not empty but malformed goes through showError instead of a balloon.
        // Replacing it collects the text rather than opening a box.
        d->showError = [&](const QString &caption, const QString &text) { errors << caption + u'|' + text; };
        type(d->Edit_a1_1, u"2011"_s);
        type(d->Edit_n_1, u"0.7.1"_s);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith(u"错误|出错："_s), qPrintable(errors[0]));

        type(d->Edit_n_1, u"0.711"_s);
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // The composed line lists 50001, province, city, a type code, then the coefficients in the
        // order a1, c, an empty field, b, n.
        QCOMPARE(ComposeUserFormulaLine(50001, d->model.input()), u"50001|天津|天津|4369|2011|0.811||8|0.711"_s);
    }

    // The dialog's height follows the share group: 391 with it shown, and 250 without it, which is
    // the OK button's bottom plus 1 plus an 8 px margin.
    void shareGroupFollowsTheTickAndTheDialogItsHeight()
    {
        auto d = open();
        QVERIFY(d->CheckBoxShare->isChecked());
        QVERIFY(d->GroupBox_Share->isVisible());
        QCOMPARE(d->width(), 294);
        QCOMPARE(d->height(), 391);
        QTest::mouseClick(d->CheckBoxShare, Qt::LeftButton);
        QVERIFY(!d->GroupBox_Share->isVisible());
        QCOMPARE(d->height(), d->ButtonOK->geometry().bottom() + 1 + 8);
        QCOMPARE(d->height(), 250);
        QTest::mouseClick(d->CheckBoxShare, Qt::LeftButton);
        QCOMPARE(d->height(), 391);
        // Each opening empties the share fields and ticks the box again.
        QTest::mouseClick(d->CheckBoxShare, Qt::LeftButton);
        type(d->EditMemo, u"留言"_s);
        d->hide();
        d->show();
        QVERIFY(d->CheckBoxShare->isChecked());
        // Hiding and showing again counts as a new opening: the tick comes back and the memo is
        // emptied.
        QVERIFY(d->EditMemo->text().isEmpty());
    }

    // Every coefficient is shown whole: with the cursor at the end of a box the text has not
    // scrolled, so from its first to its last character is the text's own width. At the
    // dialog's font and at a large one; the boxes stay inside the panel, the panel inside
    // the dialog, the buttons below the panel.
    void everyCoefficientIsShownWhole()
    {
        // Pixel size 0 keeps the dialog's own font; 30 sets a 30 px font on every widget inside
        // the expression panel.
        for (const int pixels : {0, 30}) {
            auto d = open();
            QList<QWidget *> pieces = d->PanelExpression_1->findChildren<QWidget *>();
            if (pixels > 0)
                for (QWidget *piece : pieces) {
                    QFont f = piece->font();
                    f.setPixelSize(pixels);
                    piece->setFont(f);
                }
            d->model.a1 = u"3106.254"_s;
            d->model.c = u"0.8335"_s;
            d->model.b = u"13.4757"_s;
            d->model.n = u"0.7386"_s;
            // The coefficients are written to the model and then pushed to the boxes by render.
            d->render();
            QTest::qWait(10);
            for (QLineEdit *e : {d->Edit_a1_1, d->Edit_c_1, d->Edit_b_1, d->Edit_n_1}) {
                QVERIFY2(shownWhole(e), qPrintable(u"%1 at %2 px"_s.arg(e->text()).arg(pixels)));
                // Each box is at least one font line tall, so its text is not cut off at the top
                // or bottom.
                QVERIFY(e->height() >= QFontMetrics(e->font()).height());
                QVERIFY(d->PanelExpression_1->rect().contains(e->geometry()));
            }
            QVERIFY(d->rect().contains(d->PanelExpression_1->geometry()));
            QVERIFY(d->ButtonOK->y() > d->PanelExpression_1->geometry().bottom());
            QVERIFY(d->rect().contains(d->GroupBox_Share->geometry()));
            // A longer coefficient widens its box as it is typed.
            type(d->Edit_b_1, u"13.47570000"_s);
            QVERIFY(shownWhole(d->Edit_b_1));
        }
    }

    void attachmentsAreAddedOnceAndRemovedAfterAsking()
    {
        auto d = open();
        // The two paths share a file name but lie in different folders. The second add repeats the
        // first path, which is not added again, so two items remain.
        QStringList chosen = {u"/a/图.jpg"_s, u"/b/图.jpg"_s};
        d->chooseFiles = [&] { return chosen; };
        QTest::mouseClick(d->ButtonAdd, Qt::LeftButton);
        chosen = {u"/a/图.jpg"_s};
        QTest::mouseClick(d->ButtonAdd, Qt::LeftButton);
        QCOMPARE(d->ListBoxAboutFiles->count(), 2);
        // The list shows only the file name, while the model keeps the full paths.
        QCOMPARE(d->ListBoxAboutFiles->item(1)->text(), u"图.jpg"_s);

        QStringList asked;
        bool answer = false;
        d->confirm = [&](const QString &caption, const QString &text) {
            asked << caption + u'|' + text;
            return answer;
        };
        QTest::mouseClick(d->ButtonDel, Qt::LeftButton); // nothing selected: nothing asked
        QVERIFY(asked.isEmpty());
        d->ListBoxAboutFiles->setCurrentRow(0);
        QTest::mouseClick(d->ButtonDel, Qt::LeftButton);
        QCOMPARE(asked, QStringList{u"确认|确认删除\"图.jpg\"吗？"_s});
        // A refused question leaves both attachments; after a yes, only the path at row 0 is
        // removed.
        QCOMPARE(d->ListBoxAboutFiles->count(), 2);
        answer = true;
        QTest::mouseClick(d->ButtonDel, Qt::LeftButton);
        QCOMPARE(d->model.attachments, QStringList{u"/b/图.jpg"_s});
    }
};

// The main window's add, modify and delete through its buttons and menus, with the real
// dialog (the shipped database: 安徽 is the first province, 合肥 its one city with one
// formula and no automatic choice).
class UserFormulaWindowTest : public QObject {
    Q_OBJECT

private:
    // realBoxes: the window's own message boxes stay (they are then closed by the test).
    std::unique_ptr<TFormStormCalc> open(const QByteArray &options = {}, bool realBoxes = false)
    {
        // Each opening uses a new folder, so the user formula file and the options start empty.
        // Options are written as raw bytes (the tests pass GBK text) before the window reads them.
        m_dir = std::make_unique<QTemporaryDir>();
        ProgramPaths paths = MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s));
        if (!options.isEmpty()) {
            QFile f(paths.OptionsIniPath);
            f.open(QIODevice::WriteOnly);
            f.write(options);
        }
        auto w = std::make_unique<TFormStormCalc>(paths);
        m_messages.clear();
        m_questions.clear();
        // Messages are only captured without realBoxes. Questions are always answered with
        // m_answer, so no real question box is shown.
        if (!realBoxes)
            w->messageSink = [this](MessageKind, const QString &caption, const QString &text) {
                m_messages << caption + u'|' + text;
            };
        w->confirmSink = [this](const QString &caption, const QString &text) {
            m_questions << caption + u'|' + text;
            return m_answer;
        };
        w->show();
        // The startup work is run here directly so the window is ready when open returns.
        w->StartupOnIdle();
        return w;
    }
    QString userFile() const { return m_dir->filePath(u"自定义暴雨强度公式.txt"_s); }

    // Runs `fill` on the dialog once it is open (it is modal), then `trigger` opens it.
    template <typename Fill, typename Trigger> static bool inDialog(Fill fill, Trigger trigger)
    {
        bool seen = false;
        // The zero-delay timer runs inside the modal dialog's own event loop, once the dialog is
        // the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<TFormAddModifyFormula *>(QApplication::activeModalWidget());
            if (!d)
                return;
            // seen stays false when no formula dialog was active as the modal widget at the time
            // the timer ran.
            seen = true;
            fill(*d);
        });
        trigger();
        return seen;
    }
    // This sets the text without key events, unlike type above.
    static void set(QLineEdit *e, const QString &text) { e->setText(text); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QStringList m_messages, m_questions;
    bool m_answer = true;

private slots:
    void addThroughTheButtonShowsTheNewFormulaWithItsReport()
    {
        auto w = open();
        QVERIFY(w->buttonAdd->isEnabled());
        const bool seen = inDialog(
            [](TFormAddModifyFormula &d) {
                QCOMPARE(d.windowTitle(), u"添加"_s);
                QVERIFY(d.EditProvince->isEnabled() && d.EditProvince->text().isEmpty());
                set(d.EditProvince, u"安徽"_s);
                set(d.EditCity, u"新城"_s);
                set(d.Edit_a1_1, u"2500"_s);
                set(d.Edit_c_1, u"0.811"_s);
                set(d.Edit_b_1, u"8"_s);
                set(d.Edit_n_1, u"0.711"_s);
                d.CheckBoxShare->click(); // unticked: nothing is sent
                d.ButtonOK->click();
            },
            [&] { QTest::mouseClick(w->buttonAdd, Qt::LeftButton); });
        QVERIFY(seen);
        // The first user formula gets number 50001, and the window then selects the new province,
        // city and formula and shows its report.
        QCOMPARE(ReadUserFormulaFile(userFile()), QStringList{u"50001|安徽|新城|4369|2500|0.811||8|0.711"_s});
        QCOMPARE(w->cbb_Province->currentText(), u"安徽"_s);
        QCOMPARE(w->cbb_City->currentText(), u"新城"_s);
        QCOMPARE(w->ComboBoxFormulaInCity->currentText(), u"公式一 自定义"_s);
        QVERIFY(w->Memo_Result->toPlainText().contains(u"q=2500(1+0.811lgP)/(t+8)^0.711"_s));
        // With sharing unticked, no share files are left behind in the temporary folder.
        QVERIFY(QDir::temp().entryList({u"pluvenor-share-*"_s}, QDir::AllEntries | QDir::Hidden).isEmpty());
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
    }

    void modifyThroughTheMenuCorrectsTheDatabaseFormula()
    {
        auto w = open();
        QVERIFY(w->menu_modify->isEnabled());
        const bool seen = inDialog(
            [](TFormAddModifyFormula &d) {
                QCOMPARE(d.windowTitle(), u"修改"_s);
                QVERIFY(!d.EditProvince->isEnabled());
                QCOMPARE(d.EditProvince->text(), u"安徽"_s);
                QCOMPARE(d.EditCity->text(), u"合肥"_s);
                QCOMPARE(d.Edit_a1_1->text(), u"4234.323"_s);
                set(d.Edit_a1_1, u"4300"_s);
                d.ButtonOK->click();
            },
            [&] { w->menu_modify->trigger(); });
        QVERIFY(seen);
        // A change to a database formula is stored as a user line for the same city. The other
        // coefficients are kept, and the city still lists exactly one formula.
        const QStringList lines = ReadUserFormulaFile(userFile());
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines[0].contains(u"|安徽|合肥|4369|4300|0.952||18.1|0.87"_s));
        QCOMPARE(w->ComboBoxFormulaInCity->count(), 1);
        QCOMPARE(w->ComboBoxFormulaInCity->currentText(), u"公式一 自定义"_s);
        QVERIFY(w->Memo_Result->toPlainText().contains(u"4300(1+0.952lgP)"_s));

        // A cancelled dialog changes nothing.
        QVERIFY(inDialog([](TFormAddModifyFormula &d) { d.ButtonCancle->click(); },
                         [&] { QTest::mouseClick(w->ButtonModify, Qt::LeftButton); }));
        // Cancelling leaves the user file exactly as it was.
        QCOMPARE(ReadUserFormulaFile(userFile()), lines);
    }

    void deleteAsksAndHidesTheDatabaseFormula()
    {
        auto w = open();
        // The first question is answered no: the file is not created. The second is answered yes:
        // a line starting with "0|" is written and the city leaves the list.
        m_answer = false;
        w->menu_Del->trigger();
        QCOMPARE(m_questions.size(), 1);
        QVERIFY2(m_questions[0].startsWith(u"确认|即将删除\"安徽-合肥 公式一 总公式（主城区）\"\r\nq=4234.323"_s),
                 qPrintable(m_questions[0]));
        QVERIFY(!QFileInfo::exists(userFile()));
        m_answer = true;
        w->menu_Del->trigger();
        const QStringList lines = ReadUserFormulaFile(userFile());
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith(u"0|"_s), qPrintable(lines[0]));
        QVERIFY(!w->model().CityKeys.names().contains(u"合肥"_s));
    }

    void settingsComeBackAtTheNextStart()
    {
        {
            auto w = open();
            QTest::mouseClick(w->RadioButton3, Qt::LeftButton);
            // The area is set in both the widget and the model, so the value saved at the end does
            // not depend on the two being synchronised.
            w->edit(Box::FlowArea)->setText(u"5000"_s);
            w->model().edit(Box::FlowArea) = u"5000"_s;
            const QString options = w->model().paths.OptionsIniPath;
            // Destroying the window saves the settings, so the file can be read at once.
            w.reset(); // the end of the program saves
            const IniFile ini = IniFile::read(options);
            QCOMPARE(ini.readString(u"LASTDATA"_s, u"计算类型序号"_s), u"3"_s);
            QCOMPARE(ini.readString(u"LASTDATA"_s, u"汇水面积"_s), u"5000"_s);
            QCOMPARE(ini.readString(u"LASTDATA"_s, u"省"_s), u"安徽"_s);
        }
        // A second start uses options written as GBK with CRLF line ends. It restores mode 2, the
        // province and the area, and turns off the option for the range picture.
        auto w = open(
            toGbk(u"[LASTDATA]\r\n计算类型序号=2\r\n省=重庆\r\n汇水面积=750\r\n[OPTIONS]\r\n显示适用范围图示=0\r\n"_s));
        QVERIFY(w->RadioButton2->isChecked());
        QCOMPARE(w->cbb_Province->currentText(), u"重庆"_s);
        QCOMPARE(w->edit(Box::FlowArea)->text(), u"750"_s);
        auto *area = w->findChild<QAction *>(u"menu_ShowAreaDefine"_s);
        QVERIFY(area && !area->isChecked());
        // A non-empty report shows that the calculation ran during startup.
        QVERIFY(!w->Memo_Result->toPlainText().isEmpty());
    }

    // The server's answer is a text from outside: markup in it is shown as it is, never as
    // a link the user could click or a picture fetched from elsewhere.
    void theShareAnswerIsShownAsPlainText()
    {
        LoopbackHttpServer server;
        const QByteArray answer
            = "<a href=\"file:///etc/passwd\">\xe7\x82\xb9\xe6\xad\xa4</a><img src=\"http://x/y.png\">";
        // The loopback server gives this answer to the upload path, and the options point the
        // window at the server.
        server.answer("/zb_users/upload/pluvenor/upload.php", {200, answer});
        auto w = open(toGbk(u"[OPTIONS]\r\n服务器地址="_s + server.base() + u"\r\n"_s), true);
        QString shownText;
        Qt::TextFormat shownFormat = Qt::AutoText;
        QTimer poll;
        // With real boxes, every 20 ms any modal message box is recorded and accepted, so the test
        // does not stay blocked inside it.
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shownText = box->text();
                shownFormat = box->textFormat();
                box->accept();
            }
        });
        poll.start(20);
        const bool seen = inDialog(
            [](TFormAddModifyFormula &d) {
                QVERIFY(d.CheckBoxShare->isChecked());
                set(d.EditProvince, u"安徽"_s);
                set(d.EditCity, u"新城"_s);
                set(d.Edit_a1_1, u"2500"_s);
                set(d.Edit_c_1, u"0.811"_s);
                set(d.Edit_b_1, u"8"_s);
                set(d.Edit_n_1, u"0.711"_s);
                d.ButtonOK->click();
            },
            [&] { QTest::mouseClick(w->buttonAdd, Qt::LeftButton); });
        QVERIFY(seen);
        QCOMPARE(shownText, QString::fromUtf8(answer));
        // The text must come back byte for byte and in the plain-text format, so the markup is
        // never interpreted.
        QCOMPARE(shownFormat, Qt::PlainText);
    }

    void anUnwritableOptionsFileDoesNotStopTheEnd()
    {
        auto w = open();
        QFile blocker(m_dir->filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The blocker is an ordinary file, so a path beneath it cannot be written. Closing the
        // window must still finish and leave the file as it is.
        w->model().paths.OptionsIniPath = blocker.fileName() + u"/options.ini"_s;
        w.reset();
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // With the "screenshots" argument the program saves images and returns 0 instead of running
    // the tests.
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-formula-dialog.sh).
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        TFormAddModifyFormula d;
        d.model.prepareAdd();
        d.render();
        d.show();
        QTest::qWait(200);
        d.grab().save(dir + u"/formula-dialog-add.png"_s);
        d.EditProvince->setText(u"天津"_s);
        d.EditCity->setText(u"天津"_s);
        d.Edit_a1_1->setText(u"2011"_s);
        d.Edit_c_1->setText(u"0.811"_s);
        d.Edit_b_1->setText(u"8"_s);
        d.Edit_n_1->setText(u"0.711"_s);
        d.EditFormulaSourth->setText(u"天津市暴雨强度公式（2016）"_s);
        d.ListBoxAboutFiles->addItem(u"公式文件.pdf"_s);
        QTest::qWait(100);
        d.grab().save(dir + u"/formula-dialog-filled.png"_s);
        d.ComboBoxType_YangShi->setCurrentIndex(1);
        d.ComboBoxType_DanWei->setCurrentIndex(2);
        d.CheckBoxShare->click();
        QTest::qWait(100);
        d.grab().save(dir + u"/formula-dialog-style2.png"_s);
        d.EditCity->clear();
        d.ButtonOK->click();
        QTest::qWait(200);
        // The whole screen is grabbed instead of the dialog alone, so whatever shows beside the
        // dialog is in the picture.
        d.screen()->grabWindow(0).save(dir + u"/formula-dialog-balloon.png"_s);
        // Modifying a formula with long coefficients, at the dialog's font and at 24 px.
        d.Balloon->hide();
        for (const int pixels : {0, 24}) {
            TFormAddModifyFormula m;
            if (pixels > 0)
                for (QWidget *piece : m.PanelExpression_1->findChildren<QWidget *>()) {
                    QFont f = piece->font();
                    f.setPixelSize(pixels);
                    piece->setFont(f);
                }
            m.model.caption = u"修改"_s;
            m.model.province = u"天津"_s;
            m.model.city = u"天津"_s;
            m.model.a1 = u"3106.254"_s;
            m.model.c = u"0.8335"_s;
            m.model.b = u"13.4757"_s;
            m.model.n = u"0.7386"_s;
            m.render();
            m.show();
            QTest::qWait(200);
            // The large-font image gets the "-large" suffix; the one at the dialog's own font has
            // none.
            m.grab().save(dir + u"/formula-dialog-modify%1.png"_s.arg(pixels > 0 ? u"-large"_s : QString()));
        }
        return 0;
    }
    AddModifyFormulaTest dialog;
    UserFormulaWindowTest window;
    // Both test objects always run, and the results are OR'd, so the exit code is non-zero if
    // either of them failed.
    return QTest::qExec(&dialog, argc, argv) | QTest::qExec(&window, argc, argv);
}

#include "addmodifyformula_test.moc"

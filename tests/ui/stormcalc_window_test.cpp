// The main window driven through its real widgets, offscreen.
#include "ApplicationSetup.h"
#include "BalloonHint.h"
#include "NetworkPanel.h"
#include "UnitStormCalc.h"
#include "common/BuildSettings.h"
#include "common/ProgramPaths.h"
#include "common/Version.h"
#include "support/Run.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

// Each slot opens a fresh window through open() and drives it only through its named child
// widgets, key presses and combo signals, as a user would. Messages the window would show are
// recorded in m_messages instead of appearing. main below runs the slots through QTest::qExec
// unless its first argument asks for the fraction-bar check or the screenshots.
class StormCalcWindowTest : public QObject {
    Q_OBJECT

private:
    // One record per call of the window's message sink, kept in call order so a test can count the
    // messages and read their texts.
    struct Message {
        MessageKind kind;
        QString caption, text;
    };

    // Builds a window whose program folder is a new temporary folder. If userFormulas is
    // non-empty, its bytes are written there as the user formula file before the window is
    // constructed, so the window reads them at startup. The sink is installed before
    // StartupOnIdle, so messages raised during startup are recorded too.
    std::unique_ptr<TFormStormCalc> open(const QByteArray &userFormulas = {})
    {
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes the previous
        // test's folder; m_dir is only valid for the window returned last.
        m_dir = std::make_unique<QTemporaryDir>();
        if (!userFormulas.isEmpty()) {
            // The bytes are written unchanged, so the caller chooses the encoding; the
            // evaluation-error test passes GBK.
            QFile f(m_dir->filePath(u"自定义暴雨强度公式.txt"_s));
            f.open(QIODevice::WriteOnly);
            f.write(userFormulas);
        }
        auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s)));
        // Cleared here so that m_messages holds only what this window reports.
        m_messages.clear();
        // Recording instead of opening a box means no modal loop blocks the test; tests that need
        // a real box replace the sink themselves.
        w->messageSink = [this](MessageKind kind, const QString &caption, const QString &text) {
            m_messages.append({kind, caption, text});
        };
        w->show();
        // Called directly rather than through a zero-delay timer, so the lists, mode and first
        // report are already in place when open() returns.
        w->StartupOnIdle();
        return w;
    }

    // Texts of every entry in index order; an empty box gives an empty list.
    static QStringList items(const QComboBox *box)
    {
        QStringList r;
        for (int i = 0; i < box->count(); ++i)
            r << box->itemText(i);
        return r;
    }

    // Selects the entry with exactly this text as a user pick would. A failed QVERIFY2 here
    // records the failure and returns from this helper only.
    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        // setCurrentIndex does not emit activated or textActivated, which Qt sends only for user
        // interaction, so both are emitted by hand for whichever signal the window listens to.
        box->setCurrentIndex(i);
        emit box->activated(i);
        emit box->textActivated(text);
    }

    // Replaces the box's text through real key events: select all, one Backspace, then one key
    // click per character. Every character therefore passes the box's key filtering, and each
    // keystroke can trigger a recalculation, as a user's typing would.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The report exactly as Memo_Result holds it, used to compare against expected texts and
    // against the command-line output.
    static QString memo(TFormStormCalc &w) { return w.Memo_Result->toPlainText(); }

    // Runs the command-line program with a 30 s timeout and returns its standard output; the exit
    // code is stored only when the caller passes a pointer.
    static QString cli(const QStringList &args, int *exitCode = nullptr)
    {
        const test::CliRun r = test::cli(args, {.timeoutMs = 30000});
        if (exitCode)
            *exitCode = r.code;
        return r.out;
    }

    // Outlives the window of each slot, so the program folder stays on disk until the next open()
    // or the end of the test object.
    std::unique_ptr<QTemporaryDir> m_dir;
    QList<Message> m_messages;

private slots:
    // The state right after startup: first province, city and formula selected, mode 1 checked, a
    // report already written, and no message raised.
    void startsWithTheFirstPlaceAndTheModeOneReport()
    {
        auto w = open();
        QCOMPARE(w->cbb_Province->currentIndex(), 0);
        QCOMPARE(w->cbb_City->currentIndex(), 0);
        QCOMPARE(w->ComboBoxFormulaInCity->currentIndex(), 0);
        QVERIFY(w->RadioButton1->isChecked());
        QVERIFY(memo(*w).startsWith(u"计算过程：\n暴雨强度公式：\n"_s));
        QVERIFY(memo(*w).contains(u"[排出管计算(充满度1.0)]"_s));
        QVERIFY(w->windowTitle().contains(u"2.17"_s));
        QVERIFY(m_messages.isEmpty());
    }

    // The typed initials "cq" filter the province list so that 重庆 comes first, both in the combo
    // and in its completer, while the edit keeps the initials the user typed.
    void typingPinyinInitialsFindsTheProvince()
    {
        auto w = open();
        w->cbb_Province->lineEdit()->setFocus();
        w->cbb_Province->lineEdit()->clear();
        QTest::keyClicks(w->cbb_Province->lineEdit(), u"cq"_s);
        QCOMPARE(items(w->cbb_Province).value(0), u"重庆"_s);
        QCOMPARE(w->cbb_Province->lineEdit()->text(), u"cq"_s);
        QCOMPARE(w->cbb_Province->completer()->model()->index(0, 0).data().toString(), u"重庆"_s);
        // Picking it lists its cities and the first city's formulas.
        choose(w->cbb_Province, u"重庆"_s);
        QVERIFY(w->cbb_City->count() > 1);
        QVERIFY(w->Label_Notice->text().startsWith(u"[重庆-"_s));
    }

    // A city whose formula is chosen by P and t lists a final "临时" entry and disables the formula
    // box. Switching to a city with a plain list of four formulas enables the box again and shows
    // that list from its first formula.
    void choosingACityRebuildsTheFormulaList()
    {
        auto w = open();
        choose(w->cbb_Province, u"广东"_s);
        choose(w->cbb_City, u"广州中心城区"_s);
        QCOMPARE(items(w->ComboBoxFormulaInCity).last(), u"临时"_s);
        QVERIFY(!w->ComboBoxFormulaInCity->isEnabled());
        QVERIFY(w->Label_Notice->text().startsWith(u"[广东-广州中心城区] 共包括18个公式 [按P-t自动选择]"_s));
        choose(w->cbb_Province, u"天津"_s);
        QCOMPARE(w->Label_Notice->text(), u"[天津-天津] 共包括4个公式"_s);
        QVERIFY(w->ComboBoxFormulaInCity->isEnabled());
        QCOMPARE(items(w->ComboBoxFormulaInCity).first(), u"公式一 I区"_s);
    }

    // No button is pressed: the report must follow each key. After "500" it shows F = 500, and one
    // more "0" key gives 5000.
    void everyKeystrokeRecalculates()
    {
        auto w = open();
        QLineEdit *area = w->edit(Box::FlowArea);
        typeInto(area, u"500"_s);
        const QString with500 = memo(*w);
        QVERIFY(with500.contains(u"汇水面积 F = 500m2"_s));
        QTest::keyClick(area, Qt::Key_0);
        QVERIFY(memo(*w).contains(u"汇水面积 F = 5000m2"_s));
        // A sign or a letter cannot be typed.
        QTest::keyClicks(area, u"-e"_s);
        QCOMPARE(area->text(), u"5000"_s);
    }

    // Each case sets one box to zero and checks the balloon's text for that box's label, an empty
    // report, and focus kept on the box. Restoring the old text must clear the balloon, so only
    // one box is ever zero at a time.
    void aZeroShowsTheBalloonAndLeavesTheReportEmpty()
    {
        auto w = open();
        const struct {
            Box box;
            QString label;
        } cases[] = {{Box::FlowArea, u"[汇水面积F]"_s},
                     {Box::RepeatYear, u"[重现期P]"_s},
                     {Box::StormTime, u"[降雨历时t(分钟)]"_s},
                     {Box::HengGuanPoDu, u"[排出管坡度(‰)]"_s},
                     {Box::PipeNum, u"[管道数量]"_s},
                     {Box::FlowK, u"[流量校正系数k]"_s},
                     {Box::RunoffCoefficient, u"[综合径流系数ψ]"_s}};
        for (const auto &c : cases) {
            QLineEdit *e = w->edit(c.box);
            const QString old = e->text();
            typeInto(e, u"0"_s);
            QCOMPARE(w->BalloonHint1->text(), u"出错："_s + c.label + u"数值有误，请检查！"_s);
            QVERIFY(memo(*w).isEmpty());
            QCOMPARE(w->focusWidget(), e);
            typeInto(e, old);
            QVERIFY(w->BalloonHint1->text().isEmpty());
        }
    }

    // The pipe list grows by the two ditch entries in mode 3 and keeps them in mode 4; returning
    // to mode 1 removes them, so their count compares against roofCount. The mode-3 default is
    // index 7 with t = 20.
    void modesChangeTheMaterialListAndInputs()
    {
        auto w = open();
        const int roofCount = w->cbb_Pipe->count();
        QCOMPARE(w->cbb_Pipe->currentIndex(), 3);
        w->RadioButton3->click();
        QCOMPARE(w->cbb_Pipe->count(), roofCount + 2);
        QCOMPARE(items(w->cbb_Pipe).mid(roofCount), (QStringList{u"矩形明沟"_s, u"梯形明沟"_s}));
        QCOMPARE(w->cbb_Pipe->currentIndex(), 7);
        QCOMPARE(w->edit(Box::StormTime)->text(), u"20"_s);
        QVERIFY(memo(*w).contains(u"[管道计算(充满度1.0)]"_s));
        w->RadioButton4->click();
        QCOMPARE(w->cbb_Pipe->count(), roofCount + 2);
        QVERIFY(w->Panel_CalcDetail->isVisible());
        QVERIFY(!w->Memo_Result->isVisible());
        w->RadioButton3->click();
        QCOMPARE(w->cbb_Pipe->count(), roofCount + 2);
        w->RadioButton1->click();
        QCOMPARE(w->cbb_Pipe->count(), roofCount);
        QVERIFY(!w->edit(Box::XuanDiaoGuanPoDu)->isVisible());
        w->RadioButton2->click();
        QVERIFY(w->edit(Box::XuanDiaoGuanPoDu)->isVisible());
        QVERIFY(memo(*w).contains(u"[悬吊管计算(充满度0.8)]"_s));

        // The trapezoid ditch shows the side-slope and width boxes, hides the inner-diameter
        // checkbox and renames the slope label. The default side slope appears as "2.00" in the
        // box but as "2" in the report.
        w->RadioButton3->click();
        choose(w->cbb_Pipe, u"梯形明沟"_s);
        QVERIFY(w->edit(Box::BianPoXiShu)->isVisible());
        QVERIFY(w->edit(Box::GouKuan)->isVisible());
        QVERIFY(!w->chk_CalcByInner->isVisible());
        QCOMPARE(w->labelButton(Control::btn_HengGuanPoDu)->text(), u"明沟坡度(‰)："_s);
        QCOMPARE(w->edit(Box::BianPoXiShu)->text(), u"2.00"_s); // computes out of the box
        QVERIFY(memo(*w).contains(u"边坡系数 = 2\n"_s));
        typeInto(w->edit(Box::BianPoXiShu), u"1.5"_s);
        QVERIFY(memo(*w).contains(u"边坡系数 = 1.5"_s));
        QVERIFY(memo(*w).contains(u"[明沟计算]"_s));
        // The rectangular ditch has no side slope, so its box is hidden again.
        choose(w->cbb_Pipe, u"矩形明沟"_s);
        QVERIFY(!w->edit(Box::BianPoXiShu)->isVisible());
    }

    // Tab and Backtab leave every number box of every mode; typed characters other than
    // digits and the point are dropped, shortcuts pass.
    void navigationKeysLeaveTheNumberBoxes()
    {
        // Key focus needs an active window even offscreen; the wait makes sure activation has
        // arrived before any key is sent.
        auto w = open();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const struct {
            QRadioButton *mode;
            QString material;
        } setups[] = {{w->RadioButton1, {}}, {w->RadioButton2, {}},
                      {w->RadioButton3, {}}, {w->RadioButton3, u"梯形明沟"_s},
                      {w->RadioButton4, {}}, {w->RadioButton4, u"梯形明沟"_s}};
        // Each setup checks only the boxes visible in that mode and material. Tab, then Backtab
        // from a refocused box, must each take focus away. At least two visible boxes per setup
        // keep the loop from passing vacuously.
        for (const auto &setup : setups) {
            setup.mode->click();
            if (!setup.material.isEmpty())
                choose(w->cbb_Pipe, setup.material);
            int visited = 0;
            for (int b = 0; b < BoxCount; ++b) {
                QLineEdit *e = w->edit(Box(b));
                if (!e->isVisible())
                    continue;
                ++visited;
                for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
                    e->setFocus();
                    QVERIFY(e->hasFocus());
                    QTest::keyClick(e, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
                    QVERIFY2(!e->hasFocus(), qPrintable(e->objectName()));
                }
            }
            QVERIFY(visited >= 2);
        }
        w->RadioButton1->click();
        QLineEdit *area = w->edit(Box::FlowArea);
        // Only the digits of "-1e5 x,2" get through, giving "152".
        typeInto(area, u"-1e5 x,2"_s);
        QCOMPARE(area->text(), u"152"_s);
        // Ctrl+A is a shortcut, not text, so it passes the filter and selects everything.
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(area->selectedText(), u"152"_s);
        QTest::keyClick(area, Qt::Key_Home);
        // Home then Right puts the cursor after the first digit, so the point gives "1.52",
        // showing the point is accepted where digits are.
        QTest::keyClick(area, Qt::Key_Right);
        QTest::keyClick(area, Qt::Key_Period);
        QCOMPARE(area->text(), u"1.52"_s);
    }

    // After a calculation the whole report is selected: Ctrl+C in it copies all of it.
    void theReportIsSelectedAfterACalculation()
    {
        auto w = open();
        // QTextCursor::selectedText separates paragraphs with U+2029; replacing it with '\n' makes
        // the selection comparable with toPlainText().
        const auto selected
            = [&] { return w->Memo_Result->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'); };
        QVERIFY(!memo(*w).isEmpty());
        // Checked after startup, after typing and after a mode change, since each of these writes
        // a new report.
        QCOMPARE(selected(), memo(*w));
        typeInto(w->edit(Box::FlowArea), u"500"_s);
        QVERIFY(memo(*w).contains(u"汇水面积 F = 500m2"_s));
        QCOMPARE(selected(), memo(*w));
        w->RadioButton3->click();
        QCOMPARE(selected(), memo(*w));
    }

    // The sewer line's toolbar with its own captions and hints.
    void theNetworkPanelShowsTheSewerLineToolbar()
    {
        // Buttons are sorted by x so their order is left to right on screen, whatever order
        // findChildren returns. Note that btn_XiangSuan6 sits before btn_XiangSuan5.
        auto w = open();
        w->RadioButton4->click();
        QVERIFY(w->Panel_CalcDetail->isVisible());
        QList<QPushButton *> buttons = w->Panel_CalcDetail->findChildren<QPushButton *>();
        std::sort(buttons.begin(), buttons.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
        const QStringList names = {u"btn_XiangSuan1"_s, u"btn_XiangSuan2"_s, u"btn_XiangSuan3"_s, u"btn_XiangSuan4"_s,
                                   u"btn_XiangSuan6"_s, u"btn_XiangSuan5"_s, u"btn_XiangSuan7"_s, u"btn_XiangSuan8"_s};
        const QStringList captions = {u"输入数据"_s, u"保存数据"_s, u"载入数据"_s, u"初  算"_s,
                                      u"复  算"_s,   u"输出结果"_s, u"纵断面图"_s, u"导出SWMM"_s};
        const QStringList hints = {u"输入原始数据"_s,           u"保存数据"_s,
                                   u"载入保存的数据"_s,         u"锁定坡度自动计算"_s,
                                   u"锁定管径、坡度自动计算"_s, u"输入计算书到excel表格"_s,
                                   u"管线纵断面图"_s,           u"按芝加哥雨型导出EPA SWMM 5输入文件"_s};
        QCOMPARE(buttons.size(), 8);
        // Eight buttons side by side in the panel, each wide enough for its caption.
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(buttons[i]->objectName(), names[i]);
            QCOMPARE(buttons[i]->text(), captions[i]);
            QCOMPARE(buttons[i]->toolTip(), hints[i]);
            QVERIFY(buttons[i]->isEnabled());
            QVERIFY(buttons[i]->isVisible());
            // Each button is at least as wide as its caption's advance in its own font, and starts
            // at or after the previous one's right edge, so none overlap.
            QVERIFY(buttons[i]->width() >= buttons[i]->fontMetrics().horizontalAdvance(captions[i]));
            if (i > 0)
                QVERIFY(buttons[i]->x() >= buttons[i - 1]->x() + buttons[i - 1]->width());
        }
        // The last button must end inside the panel, so all eight fit in one row.
        QVERIFY(buttons[7]->x() + buttons[7]->width() <= w->Panel_CalcDetail->width());
    }

    void anEvaluationErrorKeepsThePartialReport()
    {
        // A user correction of a Tianjin formula whose b is written so that the
        // calculation text reads (t+-2), which the evaluator rejects.
        auto w = open(QTextCodec::codecForName("GBK")->fromUnicode(u"50001|天津|天津|4625|1000||500|-2|0.7\r\n"_s));
        choose(w->cbb_Province, u"天津"_s);
        m_messages.clear();
        // The user's correction is the formula box's last entry.
        choose(w->ComboBoxFormulaInCity, w->ComboBoxFormulaInCity->itemText(w->ComboBoxFormulaInCity->count() - 1));
        // Exactly one error message, and the report keeps only its header line.
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages[0].caption, u"错误"_s);
        QVERIFY(m_messages[0].text.startsWith(u"出错："_s));
        QCOMPARE(memo(*w), u"计算过程：\n"_s);
    }

    // The error box of a calculation opens once: the Enter or Esc that closes it lets go in
    // the number box, and that release recalculates nothing.
    void anErrorBoxClosedByAKeyOpensOnce()
    {
        auto w = open();
        choose(w->cbb_Province, u"天津"_s);
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        int shown = 0;
        Qt::Key closeKey = Qt::Key_Return;
        // Unlike open()'s sink, this one opens a real modal QMessageBox::critical. The zero-delay
        // timer fires inside that box's own loop and presses closeKey on it. closeKey is captured
        // by reference, so setting it later changes the key for the next box.
        w->messageSink = [&](MessageKind, const QString &caption, const QString &text) {
            ++shown;
            QTimer::singleShot(0, [&] {
                QWidget *box = QApplication::activeModalWidget();
                QVERIFY(qobject_cast<QMessageBox *>(box));
                QTest::keyPress(box, closeKey);
            });
            QMessageBox::critical(w.get(), caption, text);
        };
        QLineEdit *p = w->edit(Box::RepeatYear);
        // 天津's formula 1 has C = 0.7562: 1 + C·lg 0.01 = 1 − 1.51 < 0, a negative intensity.
        typeInto(p, u"0.01"_s);
        QCOMPARE(shown, 1);
        // The release of the closing key arrives in the number box, as it would after a real press
        // closed the box; it must not start a new calculation.
        QTest::keyRelease(p, closeKey);
        QCOMPARE(shown, 1);
        // Keys that leave the text as it was calculated open nothing again: the cursor keys,
        // Shift, a second Esc, a letter the box refuses.
        for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End, Qt::Key_Shift, Qt::Key_Escape, Qt::Key_X}) {
            QTest::keyClick(p, key);
            QVERIFY2(shown == 1, qPrintable(QKeySequence(key).toString()));
        }
        // The cursor keys, Shift and Esc change nothing, and X is refused, so the text is still
        // the value last calculated.
        QCOMPARE(p->text(), u"0.01"_s);

        closeKey = Qt::Key_Escape;
        // After End the cursor is at the end, so "2" gives 0.012. With C = 0.7562, 1 + 0.7562·lg
        // 0.012 ≈ 1 − 1.45 < 0, so a second box opens, this time closed with Esc.
        QTest::keyClick(p, Qt::Key_2);
        QCOMPARE(shown, 2);
        QTest::keyRelease(p, closeKey);
        QCOMPARE(shown, 2);
        // A key typed in the box still recalculates.
        typeInto(p, u"3"_s);
        QCOMPARE(shown, 2);
        QVERIFY(memo(*w).contains(u"P = 3年"_s));
    }

    // Tab goes through the inputs row by row, left to right, as each mode places them (the
    // grid of the window: P and t in row 0, F and ψ in row 1, …; mode 4 moves the material
    // up to F's row and the default slope below it).
    void tabFollowsTheInputsAsTheyStand()
    {
        auto w = open();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        const struct {
            QRadioButton *mode;
            QString material;
            QStringList order;
        } setups[] = {
            {w->RadioButton1,
             {},
             {u"EditRepeatYear"_s, u"EditStormTime"_s, u"EditFlowArea"_s, u"EditRunoffCoefficient"_s,
              u"EditHengGuanPoDu"_s, u"EditPipeNum"_s, u"cbb_Pipe"_s, u"chk_CalcByInner"_s, u"EditFlowK"_s}},
            {w->RadioButton2,
             {},
             {u"EditRepeatYear"_s, u"EditStormTime"_s, u"EditFlowArea"_s, u"EditRunoffCoefficient"_s,
              u"EditHengGuanPoDu"_s, u"EditPipeNum"_s, u"cbb_Pipe"_s, u"chk_CalcByInner"_s, u"EditFlowK"_s,
              u"EditXuanDiaoGuanPoDu"_s}},
            {w->RadioButton3,
             u"梯形明沟"_s,
             {u"EditRepeatYear"_s, u"EditStormTime"_s, u"EditFlowArea"_s, u"EditRunoffCoefficient"_s,
              u"EditHengGuanPoDu"_s, u"EditPipeNum"_s, u"cbb_Pipe"_s, u"EditBianPoXiShu"_s, u"EditGouKuan"_s,
              u"EditGouCuCaoXiShu"_s}},
            {w->RadioButton4,
             {},
             {u"EditRepeatYear"_s, u"EditStormTime"_s, u"cbb_Pipe"_s, u"chk_CalcByInner"_s, u"EditHengGuanPoDu"_s}},
        };
        for (const auto &setup : setups) {
            setup.mode->click();
            if (!setup.material.isEmpty())
                choose(w->cbb_Pipe, setup.material);
            // Each walk starts at the P box. Tab is pressed order.size() − 1 times, recording each
            // widget that holds focus. One Backtab from the last widget must land on the
            // second-to-last.
            w->edit(Box::RepeatYear)->setFocus();
            QStringList visited{QApplication::focusWidget()->objectName()};
            for (int i = 1; i < setup.order.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                visited << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(visited, setup.order);
            // And back.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget()->objectName(), setup.order.value(setup.order.size() - 2));
        }
    }

    // F11 maximises the sewer line from any box of the window in mode 4, and nowhere else.
    void f11MaximisesTheSewerLineFromAnyBox()
    {
        auto w = open();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // In mode 1, F11 must not maximise anything.
        QTest::keyClick(w->edit(Box::StormTime), Qt::Key_F11);
        QVERIFY(!w->network->maximisedWindow());
        w->RadioButton4->click();
        // One line edit and one combo box, to show the key works from boxes of both kinds.
        for (QWidget *from :
             {static_cast<QWidget *>(w->edit(Box::StormTime)), static_cast<QWidget *>(w->cbb_Province)}) {
            from->setFocus();
            QTest::keyClick(from, Qt::Key_F11);
            QVERIFY2(w->network->maximisedWindow(), qPrintable(from->objectName()));
            // And back from the maximised window.
            QApplication::setActiveWindow(w->network->maximisedWindow());
            QVERIFY(QTest::qWaitForWindowActive(w->network->maximisedWindow()));
            // Focus inside the maximised window goes to SG_DetailCalc; F11 there restores the
            // panel. QTRY waits, since the restore may finish only after further events.
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->network->SG_DetailCalc));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
            QTRY_VERIFY(!w->network->maximisedWindow());
            // After restoring, the panel must be back inside GroupBox2.
            QCOMPARE(w->Panel_CalcDetail->parentWidget(), static_cast<QWidget *>(w->GroupBox2));
            QApplication::setActiveWindow(w.get());
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
        }
    }

    // Enter in a name box takes the only match of the typed initials, or the one highlighted
    // in the list, with the text the list shows; with several and none highlighted it waits.
    void enterTakesTheOnlyOrTheHighlightedMatch()
    {
        auto w = open();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QLineEdit *province = w->cbb_Province->lineEdit();
        province->setFocus();
        province->clear();
        QTest::keyClicks(province, u"cq"_s);
        // "cq" leaves one match, so Enter takes it: the combo and its edit both show 重庆, the
        // cities are loaded and the list is closed.
        QCOMPARE(items(w->cbb_Province), QStringList{u"重庆"_s});
        QTest::keyClick(province, Qt::Key_Return);
        QCOMPARE(w->cbb_Province->currentText(), u"重庆"_s);
        QCOMPARE(province->text(), u"重庆"_s);
        QVERIFY(w->cbb_City->count() > 1);
        QVERIFY(w->Label_Notice->text().startsWith(u"[重庆-"_s));
        QVERIFY(!w->cbb_Province->completer()->popup()->isVisible());

        // "g": 甘肃, 广东, 广西, 贵州 … in the list; none highlighted, Enter takes none.
        province->clear();
        QTest::keyClicks(province, u"g"_s);
        QVERIFY(w->cbb_Province->count() > 1);
        QAbstractItemView *list = w->cbb_Province->completer()->popup();
        QTRY_VERIFY(list->isVisible());
        // Clearing the popup's current index means none is highlighted, so Enter keeps the typed
        // "g".
        list->setCurrentIndex(QModelIndex());
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(province->text(), u"g"_s);
        // The second one highlighted, as the list shows it.
        w->cbb_Province->completer()->complete();
        QTRY_VERIFY(list->isVisible());
        list->setCurrentIndex(list->model()->index(1, 0));
        const QString shown = list->currentIndex().data().toString();
        // The order of the "g" provinces is not fixed here, so any of their first characters is
        // accepted; the pick must then match the text the list showed.
        QVERIFY(shown.startsWith(u"广"_s) || shown.startsWith(u"甘"_s) || shown.startsWith(u"贵"_s));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(w->cbb_Province->currentText(), shown);
        QVERIFY(w->Label_Notice->text().startsWith(u"["_s + shown + u"-"_s));

        // The city box alike: the initials GZZXCQ find 广州中心城区 and its two entries by
        // formula kind; Enter waits, then takes the highlighted one.
        choose(w->cbb_Province, u"广东"_s);
        QLineEdit *city = w->cbb_City->lineEdit();
        city->setFocus();
        city->clear();
        QTest::keyClicks(city, u"gzzxcq"_s);
        // The initials match one city name plus its two entries by formula kind, three in all, so
        // Enter again waits.
        QCOMPARE(w->cbb_City->count(), 3);
        QTest::keyClick(city, Qt::Key_Enter);
        QCOMPARE(city->text(), u"gzzxcq"_s);
        QAbstractItemView *cities = w->cbb_City->completer()->popup();
        w->cbb_City->completer()->complete();
        QTRY_VERIFY(cities->isVisible());
        // The exact display text locates the entry in the list, whatever its row.
        const QModelIndexList found = cities->model()->match(cities->model()->index(0, 0), Qt::DisplayRole,
                                                             u"广州中心城区"_s, 1, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        cities->setCurrentIndex(found.first());
        QTest::keyClick(cities, Qt::Key_Enter);
        QCOMPARE(w->cbb_City->currentText(), u"广州中心城区"_s);
        QVERIFY(w->Label_Notice->text().startsWith(u"[广东-广州中心城区]"_s));
    }

    // The designed size is the window's default and smallest; a larger window gives the
    // room to the report (mode 1) and to the sewer line (mode 4).
    void theWindowGrowsAndTheReportWithIt()
    {
        // The central widget's designed size is 459×623. Growing the window by 300×200 grows the
        // central widget and the report by exactly that, with GroupBox1 staying 8 pixels narrower
        // than the central widget.
        auto w = open();
        QVERIFY(w->windowFlags() & Qt::WindowMaximizeButtonHint);
        QCOMPARE(w->centralWidget()->size(), QSize(459, 623));
        const QSize memo = w->Memo_Result->size();
        const QSize window = w->size();
        w->resize(window + QSize(300, 200));
        QTRY_COMPARE(w->centralWidget()->size(), QSize(759, 823));
        QCOMPARE(w->Memo_Result->size(), memo + QSize(300, 200));
        QCOMPARE(w->GroupBox1->width(), 759 - 8);
        w->RadioButton4->click();
        const QSize panel = w->Panel_CalcDetail->size();
        // In mode 4 the panel is 12 pixels narrower than GroupBox2. The window is then widened by
        // 100 more pixels at the same height, so only the panel's width grows, by 100.
        QCOMPARE(panel.width(), w->GroupBox2->width() - 12);
        w->resize(window + QSize(400, 200));
        QTRY_COMPARE(w->Panel_CalcDetail->size(), panel + QSize(100, 0));
        // Never smaller than designed.
        w->resize(200, 200);
        QTRY_COMPARE(w->centralWidget()->size(), QSize(459, 623));
        w->RadioButton1->click();
        QCOMPARE(w->Memo_Result->size(), memo);
    }

    // The formula's fraction bar is drawn at the desktop scales of 125 % and 150 %: the
    // window is drawn in a program of its own at each scale (below, "fraction-bar").
    void theFractionBarIsDrawnAtEveryScale()
    {
        // A scale factor given in the environment is applied when an application starts, so each
        // scale runs this same binary again in its own offscreen process with the "fraction-bar"
        // argument.
        for (const char *scale : {"1", "1.25", "1.5", "1.75", "2"}) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"QT_SCALE_FACTOR"_s, QString::fromLatin1(scale));
            env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
            const test::CliRun r = test::runProgram(QCoreApplication::applicationFilePath(), {u"fraction-bar"_s},
                                                    {.timeoutMs = 30000, .environment = env});
            // On failure the message carries the scale plus the child's output and error text.
            QVERIFY2(r.code == 0, qPrintable(QString::fromLatin1(scale) + u": "_s + r.out + r.err));
        }
    }

    // Qt's own buttons, file dialogs and context menus read in Chinese (Qt's zh_CN
    // translation); a file type lists its patterns once; the title names the product once.
    void qtsOwnTextsAreChinese()
    {
        // The Chinese texts checked below depend on what this sets up, so it must succeed before
        // the window is opened.
        QVERIFY(SetUpApplication());
        auto w = open();
        // The window system adds the display name to every other title: none is set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(w->windowTitle(), BuildSettings::ProductName() + u" v"_s + ProgramVersion);

        QMessageBox box(QMessageBox::Question, u"确认"_s, u"？"_s, QMessageBox::Ok | QMessageBox::Cancel, w.get());
        QCOMPARE(box.button(QMessageBox::Ok)->text(), u"确定"_s);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), u"取消"_s);

        // createStandardContextMenu hands the menu to the caller, hence the unique_ptr.
        const std::unique_ptr<QMenu> menu(w->Memo_Result->createStandardContextMenu());
        QStringList entries;
        for (const QAction *a : menu->actions())
            entries << a->text().section(u'\t', 0, 0); // without the shortcut
        QVERIFY2(entries.contains(u"复制(&C)"_s) && entries.contains(u"全选"_s), qPrintable(entries.join(u'|')));

        // The sewer line's own file dialogs, with the data file's filters.
        struct Seen {
            QString title, accept;
            QStringList types;
        } seen;
        // Schedules, before each blocking ask call, a zero-delay timer that runs inside the file
        // dialog's modal loop. It records the title, the accept button's text and the type list,
        // then rejects, so the ask call returns an empty name.
        const auto look = [&](QDialogButtonBox::StandardButton accept) {
            QTimer::singleShot(0, [&, accept] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                seen.title = dialog->windowTitle();
                if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                    seen.accept = buttons->button(accept) ? buttons->button(accept)->text() : QString();
                auto *types = dialog->findChild<QComboBox *>(u"fileTypeCombo"_s);
                QVERIFY(types);
                seen.types = items(types);
                dialog->reject();
            });
        };
        look(QDialogButtonBox::Save);
        // The filter string alternates description and pattern, separated by '|'. It must come out
        // as "description (pattern)", with ASCII parentheses and each type listed once.
        QVERIFY(w->network->userInterface
                    ->askSaveFileName(u"室外详算数据.txt"_s, u"文本文件（*.txt）|*.txt|文本文件（*.*）|*.*"_s)
                    .isEmpty());
        QCOMPARE(seen.title, u"另存为"_s);
        QCOMPARE(seen.accept, u"保存(&S)"_s);
        QCOMPARE(seen.types, (QStringList{u"文本文件 (*.txt)"_s, u"文本文件 (*.*)"_s}));
        look(QDialogButtonBox::Open);
        // The leading spaces of the second description must be gone in the list.
        QVERIFY(
            w->network->userInterface->askOpenFileName(u"文本文件（*.txt）|*.txt|  所有文件（*.*）|*.*"_s).isEmpty());
        QCOMPARE(seen.title, u"打开"_s);
        QCOMPARE(seen.accept, u"打开(&O)"_s);
        QCOMPARE(seen.types, (QStringList{u"文本文件 (*.txt)"_s, u"所有文件 (*.*)"_s}));
    }

    void windowAndCommandLineWriteTheSameReport()
    {
        // The province is chosen once; every run then repeats it on the command line.
        // --program-dir points the command line at the window's folder. For each run, the window
        // and the arguments get the same mode, F = 800 and, for the ditch, the same material and
        // side slope; the printed report must equal the window's report character for character.
        auto w = open();
        choose(w->cbb_Province, u"天津"_s);
        const struct {
            QRadioButton *button;
            int mode;
            QString material;
        } runs[] = {{w->RadioButton1, 1, QString()},
                    {w->RadioButton2, 2, QString()},
                    {w->RadioButton3, 3, QString()},
                    {w->RadioButton3, 3, u"梯形明沟"_s}};
        for (const auto &r : runs) {
            r.button->click();
            QStringList args = {u"--program-dir"_s,
                                m_dir->path(),
                                u"report"_s,
                                u"--mode"_s,
                                QString::number(r.mode),
                                u"--province"_s,
                                u"天津"_s,
                                u"--city"_s,
                                u"天津"_s,
                                u"--F"_s,
                                u"800"_s};
            typeInto(w->edit(Box::FlowArea), u"800"_s);
            if (!r.material.isEmpty()) {
                choose(w->cbb_Pipe, r.material);
                typeInto(w->edit(Box::BianPoXiShu), u"1.5"_s);
                args << u"--material"_s << r.material << u"--side-slope"_s << u"1.5"_s;
            }
            int rc = -1;
            const QString printed = cli(args, &rc);
            QCOMPARE(rc, 0);
            QVERIFY(!memo(*w).isEmpty());
            QCOMPARE(printed, memo(*w));
        }
    }
};

// The fraction bar of the formula panel as drawn at this process's scale: the rows of the
// window's picture under the bar hold a dark line across at least 90 % of its width. Exit 0
// when they do, else 1 with what was seen.
static int checkFractionBar()
{
    // Builds the same window as open() in a temporary folder of its own, at whatever scale this
    // process was started with.
    SetUpApplication();
    QTemporaryDir tmp;
    TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
    w.show();
    w.StartupOnIdle();
    // Lets pending layout and paint events run before the grab.
    QApplication::processEvents();
    QWidget *mid = w.findChild<QWidget *>(u"PanelMid"_s);
    QWidget *bar = mid ? mid->findChild<QWidget *>(u"Bevel1"_s) : nullptr;
    // Without the panel, its bar, or a visible panel there is nothing to measure, which counts as
    // a failure.
    if (!mid || !bar || !mid->isVisible()) {
        fputs("no fraction shown\n", stdout);
        return 1;
    }
    // The grabbed image is in device pixels; its device pixel ratio converts the bar's logical
    // rectangle, taken in window coordinates, into image pixels.
    const QImage image = w.grab().toImage();
    const qreal dpr = image.devicePixelRatio();
    const QRect r(bar->mapTo(&w, QPoint(0, 0)), bar->size());
    // The columns are rounded inward so only columns wholly inside the bar count. For example,
    // left 10 and width 101 at 1.25 give x0 = ceil(12.5) = 13 and x1 = floor(138.75) = 138, i.e.
    // 125 columns.
    const int x0 = int(std::ceil(r.left() * dpr)), x1 = int(std::floor((r.left() + r.width()) * dpr));
    int best = 0;
    // The rows are rounded outward, so a line drawn on a row the bar only partly covers is still
    // found.
    for (int y = int(std::floor(r.top() * dpr)); y < int(std::ceil((r.top() + r.height()) * dpr)); ++y) {
        int dark = 0;
        for (int x = x0; x < x1; ++x)
            dark += qGray(image.pixel(x, y)) < 128;
        best = std::max(best, dark);
    }
    const int width = x1 - x0;
    printf("scale %.2f: bar %d device pixels wide, darkest row %d\n", dpr, width, best);
    // Passes when the best row is dark over at least 90 % of the width. For 125 columns, best·10 ≥
    // 1125 needs at least 113 dark pixels.
    return width > 0 && best * 10 >= width * 9 ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Created before any branch, since the fraction-bar check, the screenshots and the tests all
    // need widgets.
    QApplication app(argc, argv);
    // The child-process mode started by theFractionBarIsDrawnAtEveryScale.
    if (argc > 1 && QByteArray(argv[1]) == "fraction-bar")
        return checkFractionBar();
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-main-window.sh).
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        SetUpApplication();
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.show();
        w.StartupOnIdle();
        // Processes events and waits 200 ms so that repaints after the last change are on screen
        // before the window is grabbed.
        auto shot = [&](const QString &name) {
            QApplication::processEvents();
            QTest::qWait(200);
            w.grab().save(dir + u'/' + name + u".png"_s);
        };
        shot(u"mode1"_s);
        w.RadioButton2->click();
        shot(u"mode2"_s);
        w.RadioButton3->click();
        shot(u"mode3"_s);
        const int i = w.cbb_Pipe->findText(u"梯形明沟"_s);
        w.cbb_Pipe->setCurrentIndex(i);
        emit w.cbb_Pipe->activated(i);
        // setText leaves the cursor at the end, so the key click makes "1.55" and goes through the
        // box's key handling like typing.
        w.edit(Box::BianPoXiShu)->setText(u"1.5"_s);
        QTest::keyClick(w.edit(Box::BianPoXiShu), Qt::Key_5);
        shot(u"mode3-ditch"_s);
        const int rect = w.cbb_Pipe->findText(u"矩形明沟"_s);
        w.cbb_Pipe->setCurrentIndex(rect);
        emit w.cbb_Pipe->activated(rect);
        shot(u"mode3-rectangular-ditch"_s);
        w.RadioButton4->click();
        shot(u"mode4"_s);
        // The error box of P = 0.01, closed with Enter: shown once (the count is in the name).
        w.RadioButton1->click();
        const int tianjin = w.cbb_Province->findText(u"天津"_s);
        w.cbb_Province->setCurrentIndex(tianjin);
        emit w.cbb_Province->activated(tianjin);
        emit w.cbb_Province->textActivated(u"天津"_s);
        w.edit(Box::RepeatYear)->setFocus();
        // The following "1" key makes "0.01", the value that gives the Tianjin formula's negative
        // intensity and one error box.
        w.edit(Box::RepeatYear)->setText(u"0.0"_s);
        int boxes = 0;
        // The saved sink is still called so a real box opens. The wrapper counts calls and, 300 ms
        // later, grabs the screen and presses Return in the modal box.
        const auto original = w.messageSink;
        w.messageSink = [&](MessageKind kind, const QString &caption, const QString &text) {
            ++boxes;
            QTimer::singleShot(300, [&] {
                w.screen()->grabWindow(0).save(dir + u"/error-box.png"_s);
                QTest::keyPress(QApplication::activeModalWidget(), Qt::Key_Return);
            });
            original(kind, caption, text);
        };
        QTest::keyClick(w.edit(Box::RepeatYear), Qt::Key_1);
        // The release of the closing key reaches the number box, as in
        // anErrorBoxClosedByAKeyOpensOnce; the count in the file name then shows whether a second
        // box appeared.
        QTest::keyRelease(w.edit(Box::RepeatYear), Qt::Key_Return);
        QTest::qWait(200);
        w.screen()->grabWindow(0).save(dir + u"/error-box-closed-%1-shown.png"_s.arg(boxes));
        w.messageSink = original;

        // Qt's own dialogs in Chinese: a question with OK and Cancel, the data file's dialog.
        QTimer::singleShot(300, [&] {
            QWidget *box = QApplication::activeModalWidget();
            box->grab().save(dir + u"/qt-message-box.png"_s);
            box->close();
        });
        w.confirmSink(u"确认"_s, u"确定要删除吗？"_s);
        QTimer::singleShot(500, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            dialog->grab().save(dir + u"/qt-file-dialog.png"_s);
            dialog->close();
        });
        // The same save dialog that qtsOwnTextsAreChinese inspects, captured and closed by the 500
        // ms timer above.
        w.network->userInterface->askSaveFileName(u"室外详算数据.txt"_s,
                                                  u"文本文件（*.txt）|*.txt|文本文件（*.*）|*.*"_s);

        // Type-to-search: the list stays open under the typed initials (a whole-screen shot,
        // the list is a window of its own).
        w.RadioButton1->click();
        w.activateWindow();
        w.cbb_Province->lineEdit()->setFocus();
        w.cbb_Province->lineEdit()->clear();
        QTest::keyClicks(w.cbb_Province->lineEdit(), u"h"_s);
        QTest::qWait(300);
        // The completion list is a window of its own, so the whole screen is grabbed rather than
        // the main window.
        w.screen()->grabWindow(0).save(dir + u"/typing.png"_s);

        // The screenshot run ends here without running any test slot.
        return 0;
    }
    // Any other arguments go to QTest::qExec, so QTest's own options still work.
    StormCalcWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "stormcalc_window_test.moc"

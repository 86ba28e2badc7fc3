// The two tool windows and the pipe catalogue editor, driven through their real controls
// (and opened from the main window's menus), offscreen.
#include "BalloonHint.h"
#include "UnitPipeCalc.h"
#include "UnitPipeInfo.h"
#include "UnitRectDitchCalc.h"
#include "UnitStormCalc.h"
#include "common/NumberText.h"
#include "common/ProgramPaths.h"
#include "hydraulics/PipeCatalogue.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

QStringList items(const QComboBox *box)
{
    QStringList r;
    for (int i = 0; i < box->count(); ++i)
        r << box->itemText(i);
    return r;
}

// Selects the entry whose text matches exactly (findText's default flags) and then emits activated
// by hand, because setCurrentIndex alone does not emit that user signal. An unknown text fails the
// test through QVERIFY2, which returns here with the selection unchanged.
void choose(QComboBox *box, const QString &text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
    emit box->activated(i);
}

// Edits through real key events, so any validator and edit handlers of the box run just as they do
// for a user. Keys the validator refuses are dropped, which the tests rely on when "-e" leaves a
// box empty. Select-all then Backspace empties the box first and does nothing harmful on an empty
// box.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Fixture user pipe files are written as GBK bytes, and saved files are compared against GBK
// bytes, so both sides of a comparison use the same encoding.
QByteArray gbk(const QString &text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// A file that cannot be opened reads as an empty array, so a missing file gives a failed
// comparison rather than an error.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs `body` on the modal window of type W once it is shown, then closes it.
template <class W> void whileModal(std::function<void(W *)> body, bool *ran)
{
    // The zero timer fires only once the event loop runs, which happens inside the modal loop
    // started by the triggered action, so this must be called before the trigger. A failing check
    // inside body returns from body only; reject still runs and ends the modal loop. A modal of
    // another type is closed so the test cannot hang, and ran stays false for the caller's
    // QVERIFY.
    QTimer::singleShot(0, qApp, [body, ran] {
        QWidget *modal = QApplication::activeModalWidget();
        W *w = qobject_cast<W *>(modal);
        if (w) {
            *ran = true;
            body(w);
            w->reject();
        } else if (modal) {
            modal->close();
        }
    });
}

} // namespace

// QTest::qExec runs each private slot as one test case. Tests that need a main window build a
// fresh one through openMain.
class PipeToolsWindowTest : public QObject {
    Q_OBJECT

    struct Message {
        MessageKind kind;
        QString caption, text;
    };

    // Each call makes a new temporary directory, so a user pipe file or app data from one test
    // never reaches the next. Assigning m_dir deletes the previous directory.
    std::unique_ptr<TFormStormCalc> openMain(const QByteArray &userPipes = {})
    {
        m_dir = std::make_unique<QTemporaryDir>();
        if (!userPipes.isEmpty()) {
            // The fixture is written before the window is constructed, so the file already exists
            // when any code of the window runs.
            QFile f(m_dir->filePath(UserPipeFileName()));
            f.open(QIODevice::WriteOnly);
            f.write(userPipes);
        }
        // Program paths point at the temporary root and at an appdata path inside it.
        auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s)));
        // m_messages belongs to the test object and outlives each test, so it is emptied for every
        // new window.
        m_messages.clear();
        // Messages are recorded instead of shown; the lambda captures this, which outlives every
        // window the tests create.
        w->messageSink = [this](MessageKind kind, const QString &caption, const QString &text) {
            m_messages.append({kind, caption, text});
        };
        w->show();
        w->StartupOnIdle();
        return w;
    }

    // Where openMain wrote the fixture and where the editor's saves are read back from.
    QString userFile() const { return m_dir->filePath(UserPipeFileName()); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QList<Message> m_messages;

private slots:
    void ditchToolShowsItsDefaultsAndBothSearches()
    {
        TFormRectDitchCalc w;
        QList<Message> messages;
        w.messageSink = [&](MessageKind kind, const QString &caption, const QString &text) {
            messages.append({kind, caption, text});
        };
        w.show();
        QCOMPARE(w.windowTitle(), u"矩形(梯形)明沟计算"_s);
        QCOMPARE(w.lbl_Result->text(), u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"_s);
        QCOMPARE(w.cbb_MingGouStyle->currentText(), u"矩形明沟"_s);
        QCOMPARE(w.edt_GouKuan->text(), u"0.40"_s);
        QCOMPARE(w.btn_Flow->text(), u"水力坡降(m/m)："_s);
        QVERIFY(!w.edt_BianPoXiShu->isVisible());
        QVERIFY(w.rb_ByShuiShen->isChecked());
        QVERIFY(w.edt_ShuiShen->isEnabled());
        QVERIFY(!w.edt_LiuLiang->isEnabled());
        QVERIFY(!w.cbb_LiuLiang->isEnabled());

        // Searching by flow swaps which boxes are enabled: depth off, flow on, with 10 prefilled.
        QTest::mouseClick(w.rb_ByLiuLiang, Qt::LeftButton);
        QVERIFY(!w.edt_ShuiShen->isEnabled());
        QVERIFY(w.edt_LiuLiang->isEnabled());
        QCOMPARE(w.edt_LiuLiang->text(), u"10"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.lbl_Result->text(), u"有效水深：0.043 m  流速：0.59 m/s"_s);

        // 5 typed for 5 ‰ is refused at the box; the result line stays.
        typeInto(w.edt_ShuiLiPoJiang, u"5"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.BalloonHint1->text(), u"出错：[水力坡降]是比值（m/m），不能大于0.5；5‰应输入0.005，请检查！"_s);
        QCOMPARE(w.focusWidget(), w.edt_ShuiLiPoJiang);
        QCOMPARE(w.lbl_Result->text(), u"有效水深：0.043 m  流速：0.59 m/s"_s);
        typeInto(w.edt_ShuiLiPoJiang, u"0.005"_s);

        // Trapezoid shows the side slope box with 2.00. The sloped sides widen the section, so the
        // same 10 L/s needs less depth: 0.043 becomes 0.039 m.
        choose(w.cbb_MingGouStyle, u"梯形明沟"_s);
        QVERIFY(w.edt_BianPoXiShu->isVisible());
        QCOMPARE(w.edt_BianPoXiShu->text(), u"2.00"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.lbl_Result->text(), u"有效水深：0.039 m  流速：0.55 m/s"_s);

        // Only digits and the point can be typed; an empty box is refused at the box.
        typeInto(w.edt_BianPoXiShu, u"-e"_s);
        QCOMPARE(w.edt_BianPoXiShu->text(), QString());
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.BalloonHint1->text(), u"出错：[边坡系数]数值有误，请检查！"_s);
        QCOMPARE(w.focusWidget(), w.edt_BianPoXiShu);
        QCOMPARE(w.lbl_Result->text(), u"有效水深：0.039 m  流速：0.55 m/s"_s);
        typeInto(w.edt_BianPoXiShu, u"2"_s);
        // Typing a valid value clears the hint even before the next Calc.
        QVERIFY(w.BalloonHint1->text().isEmpty());

        // 36 m3/h is 10 L/s.
        choose(w.cbb_MingGouStyle, u"矩形明沟"_s);
        typeInto(w.edt_LiuLiang, u"36"_s);
        choose(w.cbb_LiuLiang, u"m3/h"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.lbl_Result->text(), u"有效水深：0.043 m  流速：0.59 m/s"_s);
        // None of the refused inputs went through the message sink; each was reported only at its
        // box.
        QVERIFY(messages.isEmpty());
    }

    // The lining and total depth boxes feed the design checks listed under the result.
    void ditchToolListsTheDesignChecks()
    {
        TFormRectDitchCalc w;
        w.show();
        QCOMPARE(w.cbb_ChenQi->currentText(), u"混凝土"_s);
        // With the default inputs the checks list a single pass line.
        QCOMPARE(w.mmo_Checks->toPlainText(), u"设计校核(GB 50014-2021)：通过"_s);
        // 0.25 m of bottom, 0.30 m of water at 50‰ in masonry: v = 3.41 m/s > 3.0 × 0.85,
        // 0.45 − 0.30 = 0.15 m of freeboard.
        typeInto(w.edt_GouKuan, u"0.25"_s);
        typeInto(w.edt_ShuiLiPoJiang, u"0.05"_s);
        typeInto(w.edt_ShuiShen, u"0.3"_s);
        typeInto(w.edt_ZongShen, u"0.45"_s);
        choose(w.cbb_ChenQi, u"浆砌块石或浆砌砖"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        const QStringList lines = w.mmo_Checks->toPlainText().split(u'\n');
        // The heading line plus three findings, in the order velocity, freeboard, bottom width.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].startsWith(u"警告：最大流速 3.41m/s（限值≤2.55m/s"_s));
        QVERIFY(lines[2].startsWith(u"错误：超高 0.150m"_s));
        QVERIFY(lines[3].startsWith(u"错误：沟底宽 0.250m"_s));
        // A total depth that is no number is refused at its box; the findings stay.
        typeInto(w.edt_ZongShen, u"."_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        QCOMPARE(w.BalloonHint1->text(), u"出错：[明沟总深]数值有误，请检查！"_s);
        QCOMPARE(w.focusWidget(), w.edt_ZongShen);
        // Still four lines, so the refused Calc left the previous findings in place.
        QCOMPARE(w.mmo_Checks->toPlainText().split(u'\n').size(), 4);
    }

    void pipeToolOpensFromTheMainWindowAndSizesBothWays()
    {
        auto main = openMain();
        main->RadioButton3->click(); // the ditches join the material list
        const QStringList mainItems = items(main->cbb_Pipe);
        QCOMPARE(mainItems.last(), u"梯形明沟"_s);
        const QString material = main->cbb_Pipe->currentText();
        // The main window's last storm flow, which the pipe tool is expected to prefill.
        const double lastFlow = main->model().AllData.A_雨水流量_ls;
        QVERIFY(lastFlow > 0);
        bool ran = false;
        whileModal<TFormPipeCalc>(
            [&](TFormPipeCalc *w) {
                QCOMPARE(w->windowTitle(), u"雨水管优化计算"_s);
                // The tool lists the main window's materials minus the last two entries, the two
                // ditch types that RadioButton3 appended.
                QCOMPARE(items(w->cbb_Pipe), mainItems.mid(0, mainItems.size() - 2));
                QCOMPARE(w->cbb_Pipe->currentText(), material);
                QCOMPARE(w->edt_PoDu->text(), main->edit(Box::HengGuanPoDu)->text());
                // The flow is rounded half up to two places and printed in general form; for
                // example, 123.456 shows as "123.46".
                QCOMPARE(w->edt_Flow->text(), GeneralNumberText(RoundHalfUp(lastFlow, 2)));
                QCOMPARE(w->cbb_Flow->currentText(), u"L/s"_s);
                QVERIFY(w->chk_CalcByInner->isChecked());
                QVERIFY(w->rb_ByPoDu->isChecked());
                QVERIFY(!w->cbb_Diameter->isEnabled());
                QVERIFY(w->lbl_RealFlow->text().startsWith(u"管径："_s));
                // The diameter found is the one the list shows.
                QVERIFY(w->lbl_RealFlow->text().contains(w->cbb_Diameter->currentText() + u"；"_s));

                choose(w->cbb_Pipe, u"钢筋混凝土管"_s);
                typeInto(w->edt_Flow, u"0.2"_s);
                choose(w->cbb_Flow, u"m3/s"_s);
                typeInto(w->edt_PoDu, u"3"_s);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                const QString bySlope = w->lbl_RealFlow->text();
                QVERIFY2(bySlope.startsWith(u"管径：DN"_s), qPrintable(bySlope));
                const QString found = w->cbb_Diameter->currentText();
                QVERIFY(!found.isEmpty());
                // 0.2 m3/s is 200 L/s and 720 m3/h.
                typeInto(w->edt_Flow, u"720"_s);
                choose(w->cbb_Flow, u"m3/h"_s);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                // An identical line for 0.2 m3/s and 720 m3/h shows the unit is converted before
                // sizing.
                QCOMPARE(w->lbl_RealFlow->text(), bySlope);

                // Sizing by diameter enables the diameter list and disables the slope box.
                QTest::mouseClick(w->rb_ByDiameter, Qt::LeftButton);
                QVERIFY(w->cbb_Diameter->isEnabled());
                QVERIFY(!w->edt_PoDu->isEnabled());
                // Choosing the diameter just found lets the slope it returns be compared with the
                // 3 typed.
                choose(w->cbb_Diameter, found);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                QVERIFY2(w->lbl_RealFlow->text().startsWith(u"坡度："_s), qPrintable(w->lbl_RealFlow->text()));
                // The smallest whole slope of the found diameter is at most the slope typed.
                QVERIFY(w->edt_PoDu->text().toDouble() <= 3);
                // Both searches succeeded, so the sink received nothing.
                QVERIFY(m_messages.isEmpty());

                // Too much for the largest pipe at 3 ‰, and for a plastic pipe at 5 m/s.
                QTest::mouseClick(w->rb_ByPoDu, Qt::LeftButton);
                typeInto(w->edt_Flow, u"99999"_s);
                choose(w->cbb_Flow, u"L/s"_s);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                // Exactly one error message, sent through the sink rather than a box hint.
                QCOMPARE(m_messages.size(), 1);
                QCOMPARE(m_messages[0].kind, MessageKind::Error);
                QCOMPARE(m_messages[0].caption, u"出错"_s);
                QCOMPARE(m_messages[0].text, u"坡度太小，没有相应的管径，请增大坡度或选择其它管道材质"_s);
                // With the same huge flow, PVC-U at dn50 breaks the velocity limit instead.
                choose(w->cbb_Pipe, u"PVC-U排水管"_s);
                QTest::mouseClick(w->rb_ByDiameter, Qt::LeftButton);
                choose(w->cbb_Diameter, u"dn50"_s);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                QCOMPARE(m_messages.last().text, u"管径太小，超出流速限制：金属管10m/s;非金属管5m/s"_s);

                // A flow of 0 is refused at its box while the window is shown.
                typeInto(w->edt_Flow, u"0"_s);
                QTest::mouseClick(w->btn_Calc, Qt::LeftButton);
                QCOMPARE(w->BalloonHint1->text(), u"出错：[雨水流量]数值有误，请检查！"_s);
                // Unlike the sizing errors, this refusal goes to the box hint and keeps focus on
                // the flow box.
                QCOMPARE(w->focusWidget(), w->edt_Flow);
            },
            &ran);
        // The action opens the tool modally; whileModal's timer runs the checks inside that loop,
        // and ran proves a TFormPipeCalc was the modal shown.
        main->findChild<QAction *>(u"N12"_s)->trigger();
        QVERIFY(ran);
    }

    void pipeToolListsTheDiametersOfUserMaterials()
    {
        // A user override of a shipped material and a material of the user file only.
        auto main = openMain(gbk(u"[PVC-U排水管]\r\nDiamter=110|160\r\nInnerDiamter=103.6|152\r\nPrefix=De\r\n"
                                 "CrudeRadio=0.009\r\nPipeType=塑料管\r\n"
                                 "[我的管]\r\nDiamter=40|63\r\nInnerDiamter=36|57\r\nPrefix=d\r\n"
                                 "CrudeRadio=0.01\r\nPipeType=钢管\r\n"_s));
        // The tool shares the main model's catalogue, so materials from the user file are visible
        // to it.
        TFormPipeCalc w(main->model().catalogue());
        w.open(main->model().pipeBox, u"10"_s, 0);
        // Opened before the first calculation: no hint, the design result line.
        QCOMPARE(w.lbl_RealFlow->text(), u"雨水管道最大排水量：100.00 L/s (100.00 m3/h)"_s);
        QVERIFY(w.BalloonHint1->text().isEmpty());
        w.show();
        choose(w.cbb_Pipe, u"PVC-U排水管"_s);
        // The user section replaces the shipped PVC-U diameters entirely, each shown with the user
        // prefix De.
        QCOMPARE(items(w.cbb_Diameter), (QStringList{u"De110"_s, u"De160"_s}));
        choose(w.cbb_Pipe, u"我的管"_s);
        QCOMPARE(items(w.cbb_Diameter), (QStringList{u"d40"_s, u"d63"_s}));
        typeInto(w.edt_Flow, u"0.3"_s);
        QTest::mouseClick(w.btn_Calc, Qt::LeftButton);
        // 0.3 L/s fits the smaller of the two user sizes, and the diameter list follows the
        // result.
        QVERIFY2(w.lbl_RealFlow->text().startsWith(u"管径：d40；"_s), qPrintable(w.lbl_RealFlow->text()));
        QCOMPARE(w.cbb_Diameter->currentText(), u"d40"_s);
    }

    void editorSavesAMaterialTheMainWindowListsAtOnce()
    {
        // A leading ';' comment line and one section, both of which must survive a save unchanged.
        const QByteArray original = gbk(u"; 供应商目录\r\n[旧管]\r\nDiamter=50\r\nInnerDiamter=48\r\nPrefix=dn\r\n"
                                        "CrudeRadio=0.01\r\nPipeType=塑料管\r\n"_s);
        auto main = openMain(original);
        const QString selected = main->cbb_Pipe->currentText();
        const int count = main->cbb_Pipe->count();
        // Confirmations are answered in order: the first delete is refused, the second accepted;
        // any further question gets false.
        QList<bool> answers = {false, true};
        bool ran = false;
        whileModal<TFormPipeInfo>(
            [&](TFormPipeInfo *w) {
                // Each question is logged as a Plain message so the test can check its wording.
                w->confirmSink = [&](const QString &caption, const QString &text) {
                    m_messages.append({MessageKind::Plain, caption, text});
                    return answers.isEmpty() ? false : answers.takeFirst();
                };
                QCOMPARE(w->windowTitle(), u"编辑管道参数"_s);
                QCOMPARE(w->SpeedButton1->text(), u"粗糙系数n："_s);
                QCOMPARE(w->StringGrid1->horizontalHeaderItem(0)->text(), u"管径"_s);
                QCOMPARE(w->StringGrid1->horizontalHeaderItem(1)->text(), u"计算内径(mm)"_s);
                QCOMPARE(w->StringGrid1->horizontalHeaderItem(2)->text(), u"壁厚(mm)"_s);
                QCOMPARE(w->StringGrid1->columnWidth(0), 104);
                // The grid and the buttons beside it lie within the window.
                QVERIFY(w->StringGrid1->geometry().right() < w->Button2->geometry().left());
                QVERIFY(w->Button2->geometry().right() < w->width());
                QCOMPARE(items(w->cbb_Pipe), items(main->cbb_Pipe));
                QCOMPARE(w->cbb_Pipe->currentText(), selected);
                QVERIFY(w->StringGrid1->rowCount() > 1);
                QCOMPARE(w->StringGrid1->item(0, 0)->textAlignment(), int(Qt::AlignCenter));

                // A new name clears the form.
                QLineEdit *name = w->cbb_Pipe->lineEdit();
                name->setFocus();
                name->selectAll();
                QTest::keyClicks(name, u"PE100"_s);
                // Typing an unknown name into the editable combo empties the grid and the fields.
                QCOMPARE(w->StringGrid1->rowCount(), 0);
                QCOMPARE(w->edt_Pre->text(), QString());
                QCOMPARE(w->edt_HW->text(), QString());
                typeInto(w->edt_Pre, u"de"_s);
                typeInto(w->edt_HW, u"0.0a09"_s); // the letter cannot be typed
                QCOMPARE(w->edt_HW->text(), u"0.009"_s);
                // The class sets the metal flag to its default; it can then be changed by hand.
                QCOMPARE(w->btn_Metal->text(), u"管材性质："_s);
                QCOMPARE(w->cbb_Metal->currentText(), u"非金属管（最大流速5m/s）"_s);
                // Choosing 钢管 switches the metal flag to metal; the next line overrides it by
                // hand, and the saved file shows PipeType=钢管 with Metal=0, so the hand choice is
                // what is saved.
                choose(w->cbb_PipeType, u"钢管"_s);
                QCOMPARE(w->cbb_Metal->currentText(), u"金属管（最大流速10m/s）"_s);
                choose(w->cbb_Metal, u"非金属管（最大流速5m/s）"_s);
                // Button2 adds a row and makes it current, and the cells are then filled directly.
                const char *cells[][2] = {{"63", "51.4"}, {"90", "73.6"}, {"110", "90"}};
                for (const auto &row : cells) {
                    QTest::mouseClick(w->Button2, Qt::LeftButton);
                    const int r = w->StringGrid1->currentRow();
                    w->StringGrid1->item(r, 0)->setText(QString::fromUtf8(row[0]));
                    w->StringGrid1->item(r, 1)->setText(QString::fromUtf8(row[1]));
                }
                // A wall for the first size only (63 − 2 × 5.8 = 51.4).
                w->StringGrid1->item(0, 2)->setText(u"5.8"_s);
                QCOMPARE(w->StringGrid1->rowCount(), 3);

                // Up on the first row and down on the last do nothing.
                w->StringGrid1->setCurrentCell(0, 0);
                QTest::mouseClick(w->Button5, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->item(0, 0)->text(), u"63"_s);
                w->StringGrid1->setCurrentCell(2, 1);
                // The last row cannot move down: Button4 leaves 110 in row 2.
                QTest::mouseClick(w->Button4, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->item(2, 0)->text(), u"110"_s);
                // Button5 swaps rows 1 and 2, 110 moves up, and the current row follows it.
                QTest::mouseClick(w->Button5, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->item(1, 0)->text(), u"110"_s);
                QCOMPARE(w->StringGrid1->currentRow(), 1);
                // Button4 moves it back, restoring the order 63, 90, 110.
                QTest::mouseClick(w->Button4, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->item(2, 1)->text(), u"90"_s);

                // A wrong cell: nothing saved, the cell becomes the current one.
                w->StringGrid1->item(1, 1)->setText(u"七十"_s);
                w->StringGrid1->setCurrentCell(0, 0);
                QTest::mouseClick(w->Button6, Qt::LeftButton);
                QCOMPARE(m_messages.size(), 1);
                QCOMPARE(m_messages[0].caption, u"注意"_s);
                // The message counts rows from 1: grid row 1 is reported as 第2行.
                QCOMPARE(m_messages[0].text, u"第2行的“计算内径(mm)”应为大于0的数值，请检查！"_s);
                QCOMPARE(w->StringGrid1->currentRow(), 1);
                QCOMPARE(w->StringGrid1->currentColumn(), 1);
                // The failed save left the user file identical byte for byte.
                QCOMPARE(readBytes(userFile()), original);
                // A Hazen-Williams coefficient is no Manning n.
                w->StringGrid1->item(1, 1)->setText(u"73.6"_s);
                typeInto(w->edt_HW, u"130"_s);
                QTest::mouseClick(w->Button6, Qt::LeftButton);
                QVERIFY(m_messages.last().text.startsWith(u"粗糙系数n应为大于0且小于1的数值"_s));
                QCOMPARE(readBytes(userFile()), original);

                // Delete asks first; Cancel keeps the row.
                typeInto(w->edt_HW, u"0.009"_s);
                w->StringGrid1->setCurrentCell(2, 0);
                // The first confirmation is answered false, so all three rows stay.
                QTest::mouseClick(w->Button3, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->rowCount(), 3);
                QCOMPARE(m_messages.last().text, u"确定删除[直径-110 计算内径-90]吗？"_s);
                // The second is answered true, removing 110 and leaving 63 and 90.
                QTest::mouseClick(w->Button3, Qt::LeftButton);
                QCOMPARE(w->StringGrid1->rowCount(), 2);

                // Cleared so the save's confirmation is the only message.
                m_messages.clear();
                QTest::mouseClick(w->Button6, Qt::LeftButton);
                QCOMPARE(m_messages.size(), 1);
                QCOMPARE(m_messages[0].kind, MessageKind::Information);
                QCOMPARE(m_messages[0].caption, u"确认"_s);
                QCOMPARE(m_messages[0].text, u"保存成功"_s);
                // After the save the new name stays selected and is added to the list.
                QCOMPARE(w->cbb_Pipe->currentText(), u"PE100"_s);
                QVERIFY(items(w->cbb_Pipe).contains(u"PE100"_s));
            },
            &ran);
        // menu_PipeInfo opens the editor modally; the checks above run inside it.
        main->findChild<QAction *>(u"menu_PipeInfo"_s)->trigger();
        QVERIFY(ran);

        // The file kept its comment and section and got the new one.
        QCOMPARE(readBytes(userFile()),
                 original
                     + gbk(u"[PE100]\r\nDiamter=63|90\r\nInnerDiamter=51.4|73.6\r\nPrefix=de\r\n"
                           "CrudeRadio=0.009\r\nPipeType=钢管\r\nMetal=0\r\nWall=5.8|\r\n"_s));
        // The main window lists it at once, its selection kept.
        QCOMPARE(main->cbb_Pipe->count(), count + 1);
        // User materials follow the shipped ones in reverse file order.
        QCOMPARE(items(main->cbb_Pipe).mid(count - 1), (QStringList{u"PE100"_s, u"旧管"_s}));
        // The main selection survives the list being rebuilt.
        QCOMPARE(main->cbb_Pipe->currentText(), selected);

        // A later opening shows the editor as it was left.
        ran = false;
        whileModal<TFormPipeInfo>(
            [&](TFormPipeInfo *w) {
                // The editor reopens on the material last saved, with its two rows.
                QCOMPARE(w->cbb_Pipe->currentText(), u"PE100"_s);
                QCOMPARE(w->StringGrid1->rowCount(), 2);
            },
            &ran);
        main->findChild<QAction *>(u"menu_PipeInfo"_s)->trigger();
        QVERIFY(ran);
    }

    void savingTheSelectedMaterialRecalculatesTheMainWindow()
    {
        auto main = openMain();
        // Appends the ditch types so the check below can confirm they remain last after the list
        // is rebuilt.
        main->RadioButton3->click();
        const QString material = main->cbb_Pipe->currentText();
        const QString before = main->Memo_Result->toPlainText();
        // The result text before the save, for comparison once the editor closes.
        QVERIFY(before.contains(u"[管道计算(充满度1.0)]"_s));
        bool ran = false;
        whileModal<TFormPipeInfo>(
            [&](TFormPipeInfo *w) {
                QCOMPARE(w->cbb_Pipe->currentText(), material);
                typeInto(w->edt_HW, u"0.02"_s); // rougher: a larger pipe or a lower capacity
                QTest::mouseClick(w->Button6, Qt::LeftButton);
                QCOMPARE(m_messages.last().text, u"保存成功"_s);
            },
            &ran);
        main->findChild<QAction *>(u"menu_PipeInfo"_s)->trigger();
        QVERIFY(ran);
        QCOMPARE(main->cbb_Pipe->currentText(), material);
        QCOMPARE(items(main->cbb_Pipe).mid(items(main->cbb_Pipe).size() - 2),
                 (QStringList{u"矩形明沟"_s, u"梯形明沟"_s}));
        // Saving the selected material recalculated the main result, which still has its pipe
        // section.
        QVERIFY(main->Memo_Result->toPlainText() != before);
        QVERIFY(main->Memo_Result->toPlainText().contains(u"[管道计算(充满度1.0)]"_s));
    }

    void ditchToolOpensFromTheMenu()
    {
        auto main = openMain();
        bool ran = false;
        whileModal<TFormRectDitchCalc>(
            [&](TFormRectDitchCalc *w) {
                // Opened from the menu, the ditch tool shows the same default result as the
                // standalone window in the first test.
                QCOMPARE(w->lbl_Result->text(), u"流量：93.75 L/s (337.50 m3/h) 流速：1.17 m/s"_s);
            },
            &ran);
        main->findChild<QAction *>(u"N13"_s)->trigger();
        QVERIFY(ran);
    }
};

int main(int argc, char **argv)
{
    // QApplication must exist before any widget is created.
    QApplication app(argc, argv);
    // With "screenshots" as the first argument, the program saves pictures instead of running the
    // tests.
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-pipe-tools.sh).
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        QTemporaryDir tmp;
        TFormStormCalc main(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        main.show();
        main.StartupOnIdle();
        // Events are processed and 200 ms awaited so layout and painting finish before the grab.
        auto shot = [](QWidget &w, const QString &path) {
            QApplication::processEvents();
            QTest::qWait(200);
            w.grab().save(path);
        };
        {
            TFormPipeCalc w(main.model().catalogue(), &main);
            // Opened with the main window's pipe box, slope text and storm flow.
            w.open(main.model().pipeBox, main.edit(Box::HengGuanPoDu)->text(), main.model().AllData.A_雨水流量_ls);
            w.show();
            shot(w, dir + u"/pipe-tool.png"_s);
            w.rb_ByDiameter->click();
            w.btn_Calc->click();
            shot(w, dir + u"/pipe-tool-diameter-known.png"_s);
            // Concrete, a non-metal pipe: the slope for 300 L/s in DN300 stays below 5 m/s.
            choose(w.cbb_Pipe, u"钢筋混凝土管"_s);
            w.edt_Flow->setText(u"300"_s);
            choose(w.cbb_Diameter, u"DN300"_s);
            w.btn_Calc->click();
            shot(w, dir + u"/pipe-tool-concrete.png"_s);
            // The smallest concrete main at 2‰ for 40 L/s: below the velocity and slope it needs.
            w.edt_Flow->setText(u"40"_s);
            w.btn_Calc->click();
            shot(w, dir + u"/pipe-tool-checks.png"_s);
        }
        {
            TFormRectDitchCalc w(&main);
            w.show();
            w.cbb_MingGouStyle->setCurrentIndex(1);
            emit w.cbb_MingGouStyle->activated(1);
            w.rb_ByLiuLiang->click();
            w.btn_Calc->click();
            shot(w, dir + u"/ditch-tool.png"_s);
            // An empty bottom width gives a refusal hint to photograph.
            w.edt_GouKuan->clear();
            w.btn_Calc->click();
            QTest::qWait(200);
            w.activateWindow();
            // Grabbing the entire screen (window id 0) instead of w.grab() captures whatever
            // appears around the window as well.
            main.screen()->grabWindow(0).save(dir + u"/ditch-tool-balloon.png"_s);
            w.edt_GouKuan->setText(u"0.40"_s);
            // 5 reproduces the refused slope case from the tests.
            w.edt_ShuiLiPoJiang->setText(u"5"_s);
            w.btn_Calc->click();
            QTest::qWait(200);
            w.activateWindow();
            main.screen()->grabWindow(0).save(dir + u"/ditch-tool-gradient.png"_s);
            // Hidden so the hint does not show in the later picture.
            w.BalloonHint1->hide();
            choose(w.cbb_MingGouStyle, u"矩形明沟"_s);
            w.rb_ByShuiShen->click();
            // The same inputs as ditchToolListsTheDesignChecks, so the picture shows those
            // findings.
            w.edt_GouKuan->setText(u"0.25"_s);
            w.edt_ShuiLiPoJiang->setText(u"0.05"_s);
            w.edt_ShuiShen->setText(u"0.30"_s);
            w.edt_ZongShen->setText(u"0.45"_s);
            choose(w.cbb_ChenQi, u"浆砌块石或浆砌砖"_s);
            w.btn_Calc->click();
            shot(w, dir + u"/ditch-tool-checks.png"_s);
        }
        {
            TFormPipeInfo w(main.model().db, main.model().catalogue(), &main);
            w.open(main.model().pipeBox);
            w.show();
            shot(w, dir + u"/pipe-info.png"_s);
            choose(w.cbb_Pipe, u"钢筋混凝土管"_s);
            shot(w, dir + u"/pipe-info-concrete.png"_s);
        }
        // Returns without running any test.
        return 0;
    }
    PipeToolsWindowTest test;
    // Runs every private slot of the test object in declaration order.
    return QTest::qExec(&test, argc, argv);
}

#include "pipetools_test.moc"

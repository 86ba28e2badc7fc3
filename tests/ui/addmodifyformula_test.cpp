// The add/modify formula dialog driven through its real widgets, offscreen.
#include "BalloonHint.h"
#include "UnitAddModifyFormula.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

class AddModifyFormulaTest : public QObject {
    Q_OBJECT

private:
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
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(edit, &press);
        }
    }
    static void choose(QComboBox *box, int index)
    {
        box->setFocus();
        box->setCurrentIndex(index);
    }
    static void fill(TFormAddModifyFormula &d)
    {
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

    void okRefusesEmptyAndUnsplittableBoxesWithABalloon()
    {
        auto d = open();
        fill(*d);
        d->EditCity->clear();
        QTest::mouseClick(d->ButtonOK, Qt::LeftButton);
        QVERIFY(d->isVisible());
        QCOMPARE(d->Balloon->text(), u"出错：[市/地]数值有误，请检查！"_s);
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
        QCOMPARE(ComposeUserFormulaLine(50001, d->model.input()), u"50001|天津|天津|4369|2011|0.811||8|0.711"_s);
    }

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
        QVERIFY(d->EditMemo->text().isEmpty());
    }

    void attachmentsAreAddedOnceAndRemovedAfterAsking()
    {
        auto d = open();
        QStringList chosen = {u"/a/图.jpg"_s, u"/b/图.jpg"_s};
        d->chooseFiles = [&] { return chosen; };
        QTest::mouseClick(d->ButtonAdd, Qt::LeftButton);
        chosen = {u"/a/图.jpg"_s};
        QTest::mouseClick(d->ButtonAdd, Qt::LeftButton);
        QCOMPARE(d->ListBoxAboutFiles->count(), 2);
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
        QCOMPARE(d->ListBoxAboutFiles->count(), 2);
        answer = true;
        QTest::mouseClick(d->ButtonDel, Qt::LeftButton);
        QCOMPARE(d->model.attachments, QStringList{u"/b/图.jpg"_s});
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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
        d.screen()->grabWindow(0).save(dir + u"/formula-dialog-balloon.png"_s);
        return 0;
    }
    AddModifyFormulaTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "addmodifyformula_test.moc"

// 导出SWMM of mode 4 through the real toolbar and dialog, offscreen: the file written is run
// by the real EPA SWMM 5 engine. "screenshots" takes the pictures a person looks at
// (tools/screenshot-swmm-export.sh).
#include "NetworkPanel.h"
#include "SwmmExportDialog.h"
#include "UnitAddModifyData.h"
#include "UnitStormCalc.h"
#include "common/NumberText.h"
#include "common/ProgramPaths.h"
#include "support/SwmmEngine.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// The network panel's dialogs are replaced by this object, which records everything said and
// answers without a person.
struct ScriptedAnswers final : NetworkUserInterface {
    QStringList said; // "caption|text" of every message and question, in order
    QString saveName;
    void showMessage(NetworkIcon, const QString &caption, const QString &text) override
    {
        said << caption + u'|' + text;
    }
    bool askOkCancel(NetworkIcon, const QString &caption, const QString &text) override
    {
        said << caption + u'|' + text;
        // Every OK/Cancel question is answered with Cancel.
        return false;
    }
    // The save dialog returns the name the test chose, whatever its caption or filter.
    QString askSaveFileName(const QString &, const QString &) override { return saveName; }
    QString askOpenFileName(const QString &) override { return QString(); }
};

// Five pipe segments entered in the row dialog, the ground of every manhole put in, 初算.
void enterLine(TFormStormCalc &w)
{
    TNetworkPanel &p = *w.network;
    // The panel's handler with 1 comes before rowDialog() is fetched, and each 添加 click below
    // enters one row.
    p.btn_XiangSuan1Click(1);
    TFormAddDetailData *d = p.rowDialog();
    // Five areas, each on a pipe of 50, give the five pipes and five catchments that the summary
    // counts.
    for (const char16_t *area : {u"6000", u"8000", u"5000", u"7000", u"9000"}) {
        d->edit(RowField::PipeLength)->setText(u"50"_s);
        d->edit(RowField::WaterArea)->setText(QString::fromUtf16(area));
        d->btn_Add->click();
    }
    d->close();
    // Rows count from 1. The end of row r and the start of row r + 1 are both 20 − 0.1·r, so
    // manholes agree. For example, row 3 runs from 19.800 to 19.700, a fall of 0.1 over 50.
    for (int r = 1; r <= p.table().rowCount(); ++r) {
        p.table().setCell(r, ColGroundStart, FormatFixed(20.0 - 0.1 * (r - 1), 3));
        p.table().setCell(r, ColGroundEnd, FormatFixed(20.0 - 0.1 * r, 3));
    }
    p.btn_XiangSuan1Click(4);
}

// Fills the dialog once it is open, then presses 确定 (or 取消).
void answerDialog(const QString &duration, bool ok, const QString &shot = QString())
{
    // The 200 ms delay lets the click that opens the dialog enter its modal loop first. If no
    // export dialog is modal by then, nothing is done.
    QTimer::singleShot(200, [=] {
        auto *dialog = qobject_cast<TFormSwmmExport *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The duration is set before the picture is taken, so the screenshot shows it.
        dialog->Edit_Duration->setText(duration);
        if (!shot.isEmpty())
            dialog->grab().save(shot);
        // The button is found by its text: 确定 when ok, otherwise 取消.
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->text() == (ok ? u"确定"_s : u"取消"_s))
                b->click();
    });
}

} // namespace

class SwmmExportWindowTest : public QObject {
    Q_OBJECT

private:
    // open() replaces this each test, so the previous test's directory and files are deleted.
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedAnswers m_answers;
    // The main window's messages are stored as "caption: text", kept apart from what the panel
    // says through m_answers.
    QStringList m_errors;

    std::unique_ptr<TFormStormCalc> open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s)));
        m_errors.clear();
        // The sink keeps `this`. The test object outlives every window that open() returns.
        w->messageSink = [this](MessageKind, const QString &caption, const QString &text) {
            m_errors << caption + u": "_s + text;
        };
        w->show();
        w->StartupOnIdle();
        // The test starts in mode 4, where the export button lives.
        w->RadioButton4->click();
        // The answers are reset before the panel gets their address, so no earlier test's said
        // list or file name carries over.
        m_answers = ScriptedAnswers();
        w->network->userInterface = &m_answers;
        return w;
    }

private slots:
    void exportWritesAFileSwmmRuns()
    {
        auto w = open();
        enterLine(*w);
        QCOMPARE(m_errors, QStringList());
        // The export button must be found under Panel_CalcDetail and be enabled once the line is
        // calculated.
        auto *button = w->Panel_CalcDetail->findChild<QPushButton *>(u"btn_XiangSuan8"_s);
        QVERIFY(button && button->isEnabled());
        QCOMPARE(button->text(), u"导出SWMM"_s);
        m_answers.saveName = m_dir->filePath(u"线.inp"_s);
        // The dialog's answer is queued before the click, because the click does not return until
        // the modal dialog closes.
        answerDialog(u"120"_s, true);
        button->click();
        QCOMPARE(m_errors, QStringList());
        QVERIFY(QFile::exists(m_answers.saveName));
        // The only thing said must be the information summary.
        QCOMPARE(m_answers.said.size(), 1);
        QVERIFY2(m_answers.said[0].startsWith(u"信息|已写入SWMM文件："_s), qPrintable(m_answers.said[0]));
        QVERIFY2(m_answers.said[0].contains(u"管段5个，汇水区5个"_s), qPrintable(m_answers.said[0]));
        // P left empty in the dialog: the storm of the line's own P, every row's P as the
        // main window's box gave it, named in the summary.
        QCOMPARE(w->network->table().cell(1, ColRepeatYear), w->network->table().cell(5, ColRepeatYear));
        // P is formatted with GeneralNumberText so it matches how the summary writes it.
        const QString P = GeneralNumberText(w->network->table().cell(1, ColRepeatYear).toDouble());
        QVERIFY2(m_answers.said[0].contains(u"芝加哥雨型，P=%1年（管线各管段重现期的最大值）"_s.arg(P)),
                 qPrintable(m_answers.said[0]));

        // The written file is run by the SWMM engine, which must start, report no error and
        // finish.
        const test::SwmmResult r = test::RunSwmm(m_answers.saveName);
        QVERIFY(r.ran);
        QCOMPARE(r.error, QString());
        // Both continuity errors must stay below 1 in absolute value.
        QVERIFY(std::abs(r.runoffContinuity) < 1 && std::abs(r.routingContinuity) < 1);
        // There is one peak flow per pipe.
        QCOMPARE(r.peakFlows.size(), 5);
    }

    void cancelledDialogWritesNothing()
    {
        auto w = open();
        enterLine(*w);
        m_answers.saveName = m_dir->filePath(u"线.inp"_s);
        answerDialog(u"120"_s, false);
        w->Panel_CalcDetail->findChild<QPushButton *>(u"btn_XiangSuan8"_s)->click();
        QVERIFY(!QFile::exists(m_answers.saveName));
        // After a cancel, nothing is said through the panel and no error reaches the main window.
        QCOMPARE(m_answers.said, QStringList());
        QCOMPARE(m_errors, QStringList());
    }

    // Without ground elevations the line has no inverts: the export says so and writes nothing.
    void lineWithoutElevationsIsRefused()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        // One row is entered and no ground elevations are set before the calculation.
        p.btn_XiangSuan1Click(1);
        TFormAddDetailData *d = p.rowDialog();
        d->edit(RowField::PipeLength)->setText(u"50"_s);
        d->edit(RowField::WaterArea)->setText(u"6000"_s);
        d->btn_Add->click();
        d->close();
        p.btn_XiangSuan1Click(4);
        m_answers.saveName = m_dir->filePath(u"线.inp"_s);
        answerDialog(u"120"_s, true);
        w->Panel_CalcDetail->findChild<QPushButton *>(u"btn_XiangSuan8"_s)->click();
        QVERIFY(!QFile::exists(m_answers.saveName));
        // The refusal comes through the main window's sink, not through the scripted answers.
        QCOMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors[0].contains(u"管线没有地面标高，不能导出SWMM文件"_s), qPrintable(m_errors[0]));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.show();
        w.StartupOnIdle();
        w.RadioButton4->click();
        enterLine(w);
        // The window gets 200 ms to draw the entered line before it is grabbed.
        QTest::qWait(200);
        w.grab().save(dir + u"/swmm-mode4.png"_s);
        ScriptedAnswers answers;
        answers.saveName = tmp.filePath(u"线.inp"_s);
        w.network->userInterface = &answers;
        // The duration is 180 here, and the dialog is grabbed after it is filled and before 确定 is
        // pressed.
        answerDialog(u"180"_s, true, dir + u"/swmm-dialog.png"_s);
        // The handler with 8 is called directly; it opens the dialog that the timer answers.
        w.network->btn_XiangSuan1Click(8);
        // QFile::copy does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(dir + u"/swmm-export.inp"_s);
        QFile::copy(answers.saveName, dir + u"/swmm-export.inp"_s);
        return 0;
    }
    SwmmExportWindowTest test;
    // The source path is set so test data can be found next to this file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "swmm_export_window_test.moc"

// The sewer line of mode 4 driven through its real toolbar, grid, pop-up menu and row
// dialog, offscreen; the grid is compared with the core table after every step.
#include "BalloonHint.h"
#include "NetworkPanel.h"
#include "UnitAddModifyData.h"
#include "UnitDetailCalc.h"
#include "UnitStormCalc.h"
#include "common/ProgramPaths.h"
#include "common/TextCodec.h"
#include "network/NetworkChecks.h"
#include "network/NetworkFile.h"
#include "network/NetworkTableModel.h"
#include "support/Run.h"

#include <QColor>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// Answers given by the test in place of the message boxes and file dialogs.
struct ScriptedAnswers final : NetworkUserInterface {
    QStringList said;      // "caption|text" of every message and question, in order
    QList<bool> okAnswers; // next answers to OK/Cancel questions (Cancel when none left)
    QList<int> choices;    // next buttons chosen in questions with buttons of their own (none when none left)
    QString saveName, openName;

    void showMessage(NetworkIcon, const QString &caption, const QString &text) override
    {
        said << caption + u'|' + text;
    }
    bool askOkCancel(NetworkIcon, const QString &caption, const QString &text) override
    {
        said << caption + u'|' + text;
        return okAnswers.isEmpty() ? false : okAnswers.takeFirst();
    }
    int askChoice(NetworkIcon, const QString &caption, const QString &text, const QStringList &, int) override
    {
        said << caption + u'|' + text;
        return choices.isEmpty() ? -1 : choices.takeFirst();
    }
    QString askSaveFileName(const QString &proposed, const QString &) override
    {
        proposedName = proposed;
        return saveName;
    }
    QString proposedName;
    QString askOpenFileName(const QString &) override { return openName; }
};

} // namespace

static std::vector<NetworkTable::Row> branchedRows();

class NetworkPanelTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    ScriptedAnswers m_answers;

    std::unique_ptr<TFormStormCalc> open()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        auto w = std::make_unique<TFormStormCalc>(MakeProgramPaths(m_dir->path(), m_dir->filePath(u"appdata"_s)));
        w->messageSink = [](MessageKind, const QString &caption, const QString &text) {
            QFAIL(qPrintable(caption + u": "_s + text));
        };
        w->show();
        w->StartupOnIdle();
        w->RadioButton4->click();
        m_answers = ScriptedAnswers();
        w->network->userInterface = &m_answers;
        return w;
    }

    static QPushButton *button(TFormStormCalc &w, int tag)
    {
        return w.Panel_CalcDetail->findChild<QPushButton *>(u"btn_XiangSuan%1"_s.arg(tag));
    }

    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        QVERIFY2(i >= 0, qPrintable(text));
        box->setCurrentIndex(i);
        emit box->activated(i);
    }

    // The grid shows exactly the core table: every cell of every row, and both totals.
    static void compareGridWithTable(TNetworkPanel &p)
    {
        const QAbstractItemModel *m = p.SG_DetailCalc->model();
        const NetworkTable &t = p.table();
        QCOMPARE(m->rowCount(), t.rowCount());
        QCOMPARE(m->columnCount(), NetworkColumnCount);
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < NetworkColumnCount; ++c)
                QCOMPARE(m->index(r, c).data().toString(), t.cell(r + 1, c));
        QCOMPARE(p.edt_TotalPipeLength->text(), t.totalLength);
        QCOMPARE(p.edt_TotalAreaNum->text(), t.totalArea);
    }

    // A row as the data file keeps it: every column but the 校核 result.
    static NetworkTable::Row withoutCheck(NetworkTable::Row row)
    {
        row[ColCheck].clear();
        return row;
    }

    static QStringList column(const NetworkTable &t, int c)
    {
        QStringList r;
        for (int row = 1; row <= t.rowCount(); ++row)
            r << t.cell(row, c);
        return r;
    }

    // Three segments through the add dialog by keyboard: a pipe, a rectangular ditch and a
    // trapezoidal ditch; the dialog stays open between them with its values.
    static void addThreeSegments(TFormStormCalc &w)
    {
        button(w, 1)->click();
        TFormAddDetailData *d = w.network->rowDialog();
        QVERIFY(d && d->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(d));
        QCOMPARE(d->windowTitle(), u"添加数据"_s);
        QCOMPARE(d->btn_Add->text(), u"添加"_s);
        QVERIFY(d->edit(RowField::PipeLength)->hasFocus());
        QTest::keyClicks(d->edit(RowField::PipeLength), u"40"_s);
        QTest::keyClick(d->edit(RowField::PipeLength), Qt::Key_Return);
        QCOMPARE(w.network->table().rowCount(), 1);

        choose(d->cbb_Pipe, u"矩形明沟"_s);
        QVERIFY(w.network->rowDialog());
        QVERIFY(d->isVisible());
        QVERIFY(d->edit(RowField::GouKuan)->isVisible());
        QVERIFY(!d->edit(RowField::BianPoXiShu)->isVisible());
        // The roughness comes from the main window's box, which starts at 0.013.
        QCOMPARE(d->edit(RowField::GouCuCaoXiShu)->text(), u"0.013"_s);
        typeInto(d->edit(RowField::PipeLength), u"0.05"_s);
        choose(d->cbb_PipeLengthUnit, u"km"_s);
        QTest::keyClick(d->edit(RowField::PipeLength), Qt::Key_Enter);
        QCOMPARE(w.BalloonHint1->text(), QString());
        QCOMPARE(w.network->table().rowCount(), 2);

        choose(d->cbb_Pipe, u"梯形明沟"_s);
        QVERIFY(d->edit(RowField::BianPoXiShu)->isVisible());
        choose(d->cbb_PipeLengthUnit, u"m"_s);
        typeInto(d->edit(RowField::PipeLength), u"60"_s);
        typeInto(d->edit(RowField::WaterArea), u"0.5"_s);
        choose(d->cbb_WaterAreaUnit, u"ha"_s);
        QTest::keyClick(d->edit(RowField::WaterArea), Qt::Key_Return);
        d->btn_Close->click();
        QTRY_VERIFY(!w.network->rowDialog());
    }

private slots:
    void threeSegmentsAddedCalculatedAndModified()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QCOMPARE(p.edt_TotalPipeLength->text(), u"0.00"_s);
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        const NetworkTable &t = p.table();
        QCOMPARE(column(t, ColSegment), QStringList({u"1-2"_s, u"2-3"_s, u"3-4"_s}));
        QCOMPARE(column(t, ColLength), QStringList({u"40.00"_s, u"50.00"_s, u"60.00"_s}));
        QCOMPARE(column(t, ColArea), QStringList({u"0.1000"_s, u"0.1000"_s, u"0.5000"_s}));
        QCOMPARE(t.cell(1, ColMaterial), w->model().pipeBox.items[w->model().pipeBox.currentIndex]);
        QVERIFY(t.cell(2, ColMaterial).startsWith(u"矩形明沟 n="_s));
        QVERIFY(t.cell(3, ColMaterial).startsWith(u"梯形明沟 n="_s));
        QVERIFY(t.cell(3, ColMaterial).endsWith(u" m=2"_s));
        QCOMPARE(p.currentRow(), 3);
        compareGridWithTable(p);

        button(*w, 4)->click();
        QVERIFY2(m_answers.said.isEmpty(), qPrintable(m_answers.said.join(u'\n')));
        for (int r = 1; r <= 3; ++r)
            for (int c : {ColConcTime, ColIntensity, ColDesignFlow, ColDiameter, ColInnerOrSection, ColVelocity})
                QVERIFY2(!t.cell(r, c).isEmpty(), qPrintable(u"row %1 column %2"_s.arg(r).arg(c)));
        QCOMPARE(t.totalLength, u"150.00"_s);
        compareGridWithTable(p);

        // Double click on the pipe row: the modify dialog with the row's values; a larger
        // diameter, then 复算 keeps it.
        const QModelIndex first = p.SG_DetailCalc->model()->index(0, 1);
        const QPoint at = p.SG_DetailCalc->visualRect(first).center();
        QTest::mouseClick(p.SG_DetailCalc->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(p.SG_DetailCalc->viewport(), Qt::LeftButton, {}, at);
        TFormAddDetailData *d = p.rowDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), u"修改数据"_s);
        QCOMPARE(d->edit(RowField::PipeLength)->text(), u"40.00"_s);
        QVERIFY(d->cbb_Diameter->isVisible());
        QCOMPARE(d->cbb_Diameter->currentText(), t.cell(1, ColDiameter));
        const int larger = d->cbb_Diameter->currentIndex() + 2;
        QVERIFY(larger < d->cbb_Diameter->count());
        const QString chosen = d->cbb_Diameter->itemText(larger);
        d->cbb_Diameter->setCurrentIndex(larger);
        QTest::keyClick(d->cbb_Diameter, Qt::Key_Return);
        QCOMPARE(t.rowCount(), 3);
        QCOMPARE(t.cell(1, ColDiameter), chosen);
        d->close();
        button(*w, 6)->click();
        QCOMPARE(t.cell(1, ColDiameter), chosen);
        QVERIFY(!t.cell(1, ColVelocity).isEmpty());
        compareGridWithTable(p);
    }

    // Keys the boxes drop, a balloon for a field that is no number, and the table untouched.
    void theDialogFiltersKeysAndChecksFields()
    {
        auto w = open();
        button(*w, 1)->click();
        TFormAddDetailData *d = w->network->rowDialog();
        QVERIFY(QTest::qWaitForWindowActive(d));
        typeInto(d->edit(RowField::PipeLength), u"-a1b2.5"_s);
        QCOMPARE(d->edit(RowField::PipeLength)->text(), u"12.5"_s);
        typeInto(d->edit(RowField::JingLiuXiShu), u"0.650"_s);
        typeInto(d->edit(RowField::HengGuanPoDu), u"x"_s);
        QCOMPARE(d->edit(RowField::HengGuanPoDu)->text(), u"x"_s);
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(w->BalloonHint1->text(), u"出错：[管段坡度]数值有误，请检查！"_s);
        QVERIFY(d->edit(RowField::HengGuanPoDu)->hasFocus());
        QVERIFY(w->network->table().IsNetworkEmpty());
        // The fields checked before the failing one are shown in their general form.
        QCOMPARE(d->edit(RowField::JingLiuXiShu)->text(), u"0.65"_s);
        typeInto(d->edit(RowField::HengGuanPoDu), u"5"_s);
        QTest::keyClick(d, Qt::Key_Return);
        QCOMPARE(w->network->table().cell(1, ColLength), u"12.50"_s);
        QCOMPARE(w->network->table().cell(1, ColSlope), u"5.0"_s);
        d->close();
    }

    void popupMenuDeletesMovesInsertsAndClears()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        const NetworkTable &t = p.table();
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        const QStringList lengths = column(t, ColLength);

        const QStringList names = {u"mni_Add"_s,
                                   u"mni_Modify"_s,
                                   u"mni_InsertRow"_s,
                                   u"mni_DeleteRow"_s,
                                   {},
                                   u"mni_moveUp"_s,
                                   u"mni_MoveDown"_s,
                                   {},
                                   u"mni_ClearAllData"_s,
                                   {},
                                   u"mni_MaxXiangSuanArea"_s};
        const QList<QAction *> items = p.PopupMenu_StringGrid->actions();
        QCOMPARE(items.size(), names.size());
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items[i]->isSeparator() ? QString() : items[i]->objectName(), names[i]);
        QCOMPARE(p.mni_InsertRow->shortcut(), QKeySequence(u"Ctrl+Ins"_s));
        QCOMPARE(p.mni_DeleteRow->shortcut(), QKeySequence(u"Ctrl+Del"_s));
        QCOMPARE(p.mni_moveUp->shortcut(), QKeySequence(u"Ctrl+U"_s));
        QCOMPARE(p.mni_MoveDown->shortcut(), QKeySequence(u"Ctrl+D"_s));
        QCOMPARE(p.mni_MaxXiangSuanArea->shortcut(), QKeySequence(u"F11"_s));
        QVERIFY(p.mni_MaxXiangSuanArea->isCheckable());

        // First row up and last row down do nothing.
        p.selectRow(1);
        p.mni_moveUp->trigger();
        QCOMPARE(p.currentRow(), 1);
        p.selectRow(3);
        p.mni_MoveDown->trigger();
        QCOMPARE(p.currentRow(), 3);
        QCOMPARE(column(t, ColLength), lengths);
        p.selectRow(1);
        p.mni_MoveDown->trigger();
        QCOMPARE(p.currentRow(), 2);
        QCOMPARE(column(t, ColLength), QStringList({lengths[1], lengths[0], lengths[2]}));
        p.mni_moveUp->trigger();
        QCOMPARE(column(t, ColLength), lengths);
        compareGridWithTable(p);

        // Delete row 2: Cancel first, then OK.
        p.selectRow(2);
        p.mni_DeleteRow->trigger();
        QCOMPARE(t.rowCount(), 3);
        m_answers.okAnswers = {true};
        p.mni_DeleteRow->trigger();
        QCOMPARE(m_answers.said.last(), u"删除|确定要删除管段“2-3”吗？"_s);
        QCOMPARE(column(t, ColLength), QStringList({lengths[0], lengths[2]}));
        QCOMPARE(column(t, ColSegment), QStringList({u"1-2"_s, u"2-3"_s}));
        QCOMPARE(p.currentRow(), 2);
        compareGridWithTable(p);

        // Insert before row 2: the dialog in insert mode, the new segment at row 2.
        p.mni_InsertRow->trigger();
        TFormAddDetailData *d = p.rowDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->windowTitle(), u"插入数据"_s);
        QCOMPARE(d->btn_Add->text(), u"插入"_s);
        QVERIFY(d->cbb_Pipe->count() > 2); // the main window's materials, not placeholders
        QTest::keyClicks(d->edit(RowField::PipeLength), u"77"_s);
        QTest::keyClick(d->edit(RowField::PipeLength), Qt::Key_Return);
        QCOMPARE(column(t, ColLength), QStringList({lengths[0], u"77.00"_s, lengths[2]}));
        QCOMPARE(column(t, ColSegment), QStringList({u"1-2"_s, u"2-3"_s, u"3-4"_s}));
        d->close();
        compareGridWithTable(p);

        // Clear: Cancel keeps everything; OK leaves one blank row and zero totals.
        button(*w, 4)->click();
        QVERIFY(t.totalLength != u"0.00"_s);
        p.mni_ClearAllData->trigger();
        QCOMPARE(t.rowCount(), 3);
        QCOMPARE(m_answers.said.last(), u"确认|确定要清空所有的数据吗？"_s);
        m_answers.okAnswers = {true};
        p.mni_ClearAllData->trigger();
        QVERIFY(t.IsNetworkEmpty());
        QCOMPARE(p.edt_TotalPipeLength->text(), u"0.00"_s);
        QCOMPARE(p.edt_TotalAreaNum->text(), u"0.0000"_s);
        compareGridWithTable(p);

        // On an empty table modify does nothing and insert acts as add.
        p.selectRow(1);
        p.mni_Modify->trigger();
        QVERIFY(!p.rowDialog() || !p.rowDialog()->isVisible());
        p.mni_InsertRow->trigger();
        QVERIFY(p.rowDialog());
        QCOMPARE(p.rowDialog()->windowTitle(), u"添加数据"_s);
        p.rowDialog()->close();
    }

    void saveAndLoadThroughTheToolbar()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        const NetworkTable &t = p.table();

        button(*w, 2)->click();
        QCOMPARE(m_answers.said, QStringList({u"提示|没有数据可以保存！"_s}));

        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        button(*w, 4)->click();
        std::vector<NetworkTable::Row> before;
        for (int r = 1; r <= t.rowCount(); ++r)
            before.push_back(withoutCheck(t.dataRow(r))); // the file does not keep the 校核 result

        m_answers.said.clear();
        m_answers.saveName = m_dir->filePath(u"line.dat"_s);
        button(*w, 2)->click();
        const QString saved = m_dir->filePath(u"line.txt"_s);
        QVERIFY(QFile::exists(saved));
        QVERIFY2(m_answers.said.isEmpty(), qPrintable(m_answers.said.join(u'\n')));
        QCOMPARE(m_answers.proposedName, u"室外详算数据.txt"_s);
        // The next save proposes the name it was saved as.
        m_answers.saveName.clear();
        button(*w, 2)->click();
        QCOMPARE(m_answers.proposedName, saved);

        m_answers.okAnswers = {true};
        p.mni_ClearAllData->trigger();
        QVERIFY(t.IsNetworkEmpty());

        m_answers.openName = saved;
        button(*w, 3)->click();
        QCOMPARE(t.rowCount(), int(before.size()));
        for (int r = 1; r <= t.rowCount(); ++r)
            QCOMPARE(t.dataRow(r), before[size_t(r - 1)]);
        compareGridWithTable(p);

        // Loading over data asks first; Cancel keeps the table.
        m_answers.said.clear();
        m_answers.openName = saved;
        p.selectRow(1);
        p.mni_DeleteRow->trigger(); // Cancel: nothing deleted
        m_answers.said.clear();
        button(*w, 3)->click();
        QCOMPARE(m_answers.said.size(), 1);
        QVERIFY(m_answers.said.first().contains(u"载入数据会使现有的数据丢失，继续吗？"_s));
        QCOMPARE(t.rowCount(), int(before.size()));
    }

    // 载入数据 takes a sewer line from a CSV file; a file with a bad cell changes nothing.
    void loadsALineFromASpreadsheetThroughTheToolbar()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        const NetworkTable &t = p.table();
        const QString heading = u"管段编号,管段长度m,本段面积m2,重现期Y,径流系数,管(沟)材质,管径|沟底宽(m),坡度‰\r\n"_s;
        const QString good = m_dir->filePath(u"线.csv"_s), bad = m_dir->filePath(u"坏.csv"_s);
        QFile f(good);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toGbk(heading + u"1-2,30,1000,3,0.65,PE管,,3\r\n2-3,45,2500,3,0.7,\"矩形明沟 n=0.013\",0.4,\r\n"_s));
        f.close();
        m_answers.openName = good;
        button(*w, 3)->click();
        QCOMPARE(m_answers.said, QStringList());
        QCOMPARE(column(t, ColArea), QStringList({u"0.1000"_s, u"0.2500"_s}));
        QCOMPARE(column(t, ColMaterial), QStringList({u"PE管"_s, u"矩形明沟 n=0.013"_s}));
        compareGridWithTable(p);
        // The totals of the loaded line at once: 30 + 45 = 75 m, 1000 + 2500 m² = 0.35 ha.
        QCOMPARE(p.edt_TotalPipeLength->text(), u"75.00"_s);
        QCOMPARE(p.edt_TotalAreaNum->text(), u"0.3500"_s);
        // Saved, it is proposed as 线.txt beside the table.
        button(*w, 2)->click();
        QCOMPARE(m_answers.proposedName, m_dir->filePath(u"线.txt"_s));
        // A bad area in the second row: the file is refused whole, the line stays.
        QFile b(bad);
        QVERIFY(b.open(QIODevice::WriteOnly));
        b.write(toGbk(heading + u"1-2,30,1000,3,0.65,PE管,,3\r\n2-3,45,x,3,0.7,PE管,,\r\n"_s));
        b.close();
        // The line read is not saved yet: loading over it offers to save it (不保存 here).
        m_answers.openName = bad;
        m_answers.choices = {1};
        button(*w, 3)->click();
        QCOMPARE(m_answers.said,
                 QStringList({u"询问|"_s + NetworkSaveBeforeCloseQuestion(),
                              u"错误|出错：文件“%1”：第3行“本段面积m2”列的“x”不是有效的数值，请检查！"_s.arg(
                                  QDir::toNativeSeparators(bad))}));
        QCOMPARE(column(t, ColArea), QStringList({u"0.1000"_s, u"0.2500"_s}));
        compareGridWithTable(p);
    }

    // 输出结果 writes the calculation book of the calculated line and opens it.
    void exportWritesTheBookAndOpensIt()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QStringList opened;
        p.openBook = [&](const QString &path) { opened << path; };
        QVERIFY(button(*w, 5)->isEnabled());
        m_answers.said.clear();
        button(*w, 5)->click();
        QCOMPARE(m_answers.said, QStringList({u"提示|没有计算结果可以输出！"_s}));
        QVERIFY(opened.isEmpty());

        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        button(*w, 4)->click();
        m_answers.said.clear();
        m_answers.saveName = m_dir->filePath(u"计算书"_s);
        button(*w, 5)->click();
        QVERIFY2(m_answers.said.isEmpty(), qPrintable(m_answers.said.join(u'\n')));
        const QString book = m_dir->filePath(u"计算书.xlsx"_s);
        QCOMPARE(opened, QStringList{book});
        QVERIFY(QFileInfo(book).size() > 1000);
    }

    // After 初算 the table stands as calculated; a move, another formula or another city
    // marks it (status line, grey rows), and 输出结果 asks to calculate first.
    void staleTableIsMarkedAndTheBookAsksToCalculateFirst()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QStringList opened;
        p.openBook = [&](const QString &path) { opened << path; };
        for (auto [box, text] : {std::pair{w->cbb_Province, u"天津"_s}, std::pair{w->cbb_City, u"天津"_s}}) {
            choose(box, text);
            emit box->textActivated(text);
        }
        QCOMPARE(w->cbb_City->currentText(), u"天津"_s);
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        const QAbstractItemModel *grid = p.SG_DetailCalc->model();
        const auto grey = [grid](int row) {
            return grid->index(row - 1, 1).data(Qt::ForegroundRole) == QVariant(QColor(Qt::gray));
        };
        QVERIFY(!p.lbl_CalcState->isHidden()); // not calculated yet
        QVERIFY(p.lbl_CalcState->text().contains(u"尚未初算或复算"_s));
        QVERIFY(!grey(1));

        button(*w, 4)->click();
        QVERIFY(p.lbl_CalcState->isHidden());
        QVERIFY(!grey(1) && !grey(3));

        p.selectRow(2);
        p.mni_MoveDown->trigger();
        QVERIFY(!p.lbl_CalcState->isHidden());
        QCOMPARE(p.lbl_CalcState->text(), u"管段“2-3”起（灰色）在上次计算后有改动或未算完，请初算或复算。"_s);
        QVERIFY(!grey(1) && grey(2) && grey(3));
        // The grid moves down below the line.
        QVERIFY(p.SG_DetailCalc->geometry().top() >= p.lbl_CalcState->geometry().bottom());

        m_answers.said.clear();
        m_answers.choices = {2}; // 取消
        button(*w, 5)->click();
        QCOMPARE(m_answers.said.size(), 1);
        QVERIFY(m_answers.said[0].startsWith(u"询问|管段“2-3”起（灰色）"_s));
        QVERIFY(m_answers.said[0].contains(u"先初算还是复算，再输出结果？"_s));
        QVERIFY(opened.isEmpty());

        m_answers.said.clear();
        m_answers.choices = {0}; // 初算, then the book
        m_answers.saveName = m_dir->filePath(u"计算书.xlsx"_s);
        button(*w, 5)->click();
        QCOMPARE(m_answers.said.size(), 1);
        QCOMPARE(opened, QStringList{m_answers.saveName});
        QVERIFY(p.lbl_CalcState->isHidden());
        QVERIFY(!grey(2));

        // Another formula of the city outdates every row.
        QVERIFY(w->ComboBoxFormulaInCity->count() > 1);
        choose(w->ComboBoxFormulaInCity, w->ComboBoxFormulaInCity->itemText(1));
        QVERIFY(!p.lbl_CalcState->isHidden());
        QVERIFY(p.lbl_CalcState->text().contains(u"公式已改变"_s));
        QVERIFY(grey(1) && grey(3));
        choose(w->ComboBoxFormulaInCity, w->ComboBoxFormulaInCity->itemText(0));
        QVERIFY(p.lbl_CalcState->isHidden());
    }

    // Closing the window with a line not saved asks 保存 / 不保存 / 取消.
    void closingAsksToSaveTheLine()
    {
        auto w = open();
        QVERIFY(w->close()); // nothing entered: nothing asked
        QVERIFY(m_answers.said.isEmpty());
        w->show();
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        m_answers.said.clear();
        m_answers.choices = {2}; // 取消
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QCOMPARE(m_answers.said, QStringList{u"询问|室外详算的数据还没有保存，要保存吗？"_s});

        m_answers.choices = {0}; // 保存
        m_answers.saveName = m_dir->filePath(u"线.txt"_s);
        QVERIFY(w->close());
        QVERIFY(QFile::exists(m_answers.saveName));

        // Saved and unchanged: closes without a question; a change asks again, 不保存 closes.
        w->show();
        m_answers.said.clear();
        QVERIFY(w->close());
        QVERIFY(m_answers.said.isEmpty());
        w->show();
        button(*w, 4)->click();
        m_answers.choices = {1};
        QVERIFY(w->close());
        QCOMPARE(m_answers.said.size(), 1);
    }

    // The command line calculates a file saved by the window into the very table the
    // window shows after 初算.
    void theCommandLineCalculatesAsTheWindowDoes()
    {
        auto w = open();
        const NetworkTable &t = w->network->table();
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        m_answers.saveName = m_dir->filePath(u"input.txt"_s);
        button(*w, 2)->click();
        button(*w, 4)->click();
        QVERIFY2(m_answers.said.isEmpty(), qPrintable(m_answers.said.join(u'\n')));

        const QString out = m_dir->filePath(u"output.txt"_s);
        const test::CliRun cli
            = test::cli({u"network"_s, u"calc"_s, m_answers.saveName, u"--province"_s, w->cbb_Province->currentText(),
                         u"--city"_s, w->cbb_City->currentText(), u"-o"_s, out},
                        {.timeoutMs = 30000});
        QCOMPARE(cli.code, 0);
        const NetworkFileContent content = ReadNetworkFile(out);
        QVERIFY2(content.error.isEmpty(), qPrintable(content.error));
        QCOMPARE(int(content.rows.size()), t.rowCount());
        for (int r = 1; r <= t.rowCount(); ++r)
            QCOMPARE(content.rows[size_t(r - 1)], withoutCheck(t.dataRow(r)));
    }

    void f11MovesThePanelIntoItsOwnWindowAndBack()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        const QRect home = w->Panel_CalcDetail->geometry();
        p.mni_MaxXiangSuanArea->trigger();
        TFormDetailCalc *host = p.maximisedWindow();
        QVERIFY(host && host->isVisible());
        QCOMPARE(host->windowTitle(), u"室外详算"_s);
        QCOMPARE(w->Panel_CalcDetail->parentWidget(), host);
        QCOMPARE(w->Panel_CalcDetail->geometry(), host->rect());
        QVERIFY(p.SG_DetailCalc->width() > home.width());
        // The 20 columns want about 2290 pixels: on this screen the window is as wide as the
        // screen, the grid scrolls sideways and the boxes under it are inside the window.
        const QRect screen = host->screen()->availableGeometry();
        QVERIFY2(screen.width() < 2000, "the offscreen screen is 800 × 600");
        QVERIFY(screen.contains(host->frameGeometry()));
        QVERIFY(host->height() <= MaximisedNetworkHeight);
        QTRY_VERIFY(p.SG_DetailCalc->horizontalScrollBar()->maximum() > 0);
        QVERIFY(p.SG_DetailCalc->horizontalScrollBar()->isVisible());
        for (QWidget *box : {static_cast<QWidget *>(p.edt_TotalPipeLength), static_cast<QWidget *>(p.edt_TotalAreaNum),
                             static_cast<QWidget *>(p.edt_MinCover), static_cast<QWidget *>(p.edt_StartInvert)}) {
            QVERIFY2(box->isVisible(), qPrintable(box->objectName()));
            QVERIFY2(host->rect().contains(QRect(box->mapTo(host, QPoint(0, 0)), box->size())),
                     qPrintable(box->objectName()));
        }
        // The row dialog opens over the maximised window, on the screen.
        button(*w, 1)->click();
        QCOMPARE(p.rowDialog()->parentWidget(), host);
        QVERIFY(screen.contains(p.rowDialog()->frameGeometry()));
        QTest::keyClick(p.rowDialog(), Qt::Key_Return);
        QCOMPARE(p.table().cell(1, ColSegment), u"1-2"_s);
        p.rowDialog()->close();

        // Unchecking the item closes the window; the panel goes home.
        p.mni_MaxXiangSuanArea->trigger();
        QTRY_VERIFY(!p.maximisedWindow());
        QCOMPARE(w->Panel_CalcDetail->parentWidget(), w->GroupBox2);
        QCOMPARE(w->Panel_CalcDetail->geometry(), home);
        QVERIFY(!p.mni_MaxXiangSuanArea->isChecked());
        compareGridWithTable(p);

        // Closing the window itself does the same.
        p.mni_MaxXiangSuanArea->trigger();
        QVERIFY(p.maximisedWindow());
        p.maximisedWindow()->close();
        QTRY_VERIFY(!p.maximisedWindow());
        QCOMPARE(w->Panel_CalcDetail->parentWidget(), w->GroupBox2);
        QVERIFY(!p.mni_MaxXiangSuanArea->isChecked());
    }

    // The shortcuts work from the grid, and a modify dialog closes once the main window
    // is active again (the current row cannot change under it).
    void shortcutsFromTheGridAndTheModifyDialogClosesOnDeactivation()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        addThreeSegments(*w);
        if (QTest::currentTestFailed())
            return;
        const QStringList lengths = column(p.table(), ColLength);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        p.selectRow(1);
        p.SG_DetailCalc->setFocus();
        QTest::keyClick(p.SG_DetailCalc, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(p.currentRow(), 2);
        QCOMPARE(column(p.table(), ColLength), QStringList({lengths[1], lengths[0], lengths[2]}));
        QTest::keyClick(p.SG_DetailCalc, Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(column(p.table(), ColLength), lengths);
        QCOMPARE(p.currentRow(), 1);

        p.mni_Modify->trigger();
        TFormAddDetailData *d = p.rowDialog();
        QVERIFY(d && d->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(d));
        w->activateWindow();
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(p.rowDialog(), d); // hidden, kept for an insert
    }

    // The row dialog opens wholly on the screen and leaves the selected row in view: in the
    // window and maximised, to add, insert and modify.
    void theRowDialogOpensBesideTheSelectedRow()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        p.table().setRows(branchedRows());
        const auto check = [&](const char *what, int row, const std::function<void()> &openDialog) {
            p.selectRow(row);
            openDialog();
            TFormAddDetailData *d = p.rowDialog();
            QVERIFY2(d && d->isVisible(), what);
            const QModelIndex index = p.SG_DetailCalc->model()->index(NetworkTableModel::modelRow(row), 0);
            const QRect cell = p.SG_DetailCalc->visualRect(index);
            QWidget *viewport = p.SG_DetailCalc->viewport();
            const QRect rowOnScreen(viewport->mapToGlobal(QPoint(0, cell.top())),
                                    QSize(viewport->width(), cell.height()));
            QVERIFY2(viewport->rect().contains(cell.center()), what); // the row is in view
            QVERIFY2(d->screen()->availableGeometry().contains(d->frameGeometry()), what);
            QVERIFY2(!d->frameGeometry().intersects(rowOnScreen), what);
            d->close();
        };
        for (int row : {1, 3, p.table().rowCount()}) {
            check("add", row, [&] { button(*w, 1)->click(); });
            check("insert", row, [&] { p.mni_InsertRow->trigger(); });
            check("modify", row, [&] { p.mni_Modify->trigger(); });
        }
        p.mni_MaxXiangSuanArea->trigger();
        QVERIFY(p.maximisedWindow());
        for (int row : {1, p.table().rowCount()}) {
            check("maximised add", row, [&] { button(*w, 1)->click(); });
            check("maximised modify", row, [&] { p.mni_Modify->trigger(); });
        }
        p.maximisedWindow()->close();
        QTRY_VERIFY(!p.maximisedWindow());
    }

    // A branched line with ground elevations: the grid shows the manhole and elevation
    // columns, the boxes over the totals carry the line inputs into the table and back.
    void branchedLineShowsItsColumnsAndLineInputs()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QHeaderView *header = p.SG_DetailCalc->horizontalHeader();
        QVERIFY(header->isSectionHidden(ColStartManhole));
        QVERIFY(header->isSectionHidden(ColGroundStart));
        QCOMPARE(p.edt_MinCover->text(), u"0.70"_s);
        QVERIFY(p.edt_StartInvert->text().isEmpty());

        p.table().setRows(branchedRows());
        QVERIFY(!header->isSectionHidden(ColStartManhole));
        QCOMPARE(header->visualIndex(ColStartManhole), 1);
        QCOMPARE(header->visualIndex(ColEndManhole), 2);
        QVERIFY(!header->isSectionHidden(ColDrop));
        QVERIFY(header->isSectionHidden(ColCheck));

        QTest::keyClicks(p.edt_MinCover, u"0"_s); // "0.700"
        QCOMPARE(p.table().minCover, u"0.700"_s);
        QTest::keyClicks(p.edt_StartInvert, u"9.1"_s);
        QCOMPARE(p.table().startInvert, u"9.1"_s);
        button(*w, 4)->click();
        QVERIFY2(m_answers.said.isEmpty(), qPrintable(m_answers.said.join(u'\n')));
        QVERIFY(!p.table().cell(1, ColInvertStart).isEmpty());
        QVERIFY(!p.table().cell(1, ColDrop).isEmpty()); // the trunk, below the two branches
        QVERIFY(p.table().cell(3, ColDrop).isEmpty());  // a branch starts at a source

        // Saved and loaded back: the boxes show the line's inputs again.
        m_answers.saveName = m_dir->filePath(u"树.txt"_s);
        button(*w, 2)->click();
        p.table().setLineInputs(QString(), QString());
        p.table().setRows(branchedRows());
        m_answers.choices = {1}; // the rows set since the save: 不保存
        m_answers.openName = m_answers.saveName;
        button(*w, 3)->click();
        QCOMPARE(p.edt_MinCover->text(), u"0.700"_s);
        QCOMPARE(p.edt_StartInvert->text(), u"9.1"_s);
    }

    // 标题栏…: the dialog of the book's title block edits the line's names; 取消 keeps them
    // as they were, and the data file brings them back.
    void bookTitleDialogKeepsTheNamesInTheLine()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QVERIFY(p.btn_BookTitle->isVisible());
        QVERIFY(p.Panel_CalcDetail->rect().contains(p.btn_BookTitle->geometry()));
        p.table().setRows(branchedRows());
        const auto field
            = [&p](const char *name) { return p.bookTitleDialog()->findChild<QLineEdit *>(QString::fromLatin1(name)); };
        p.btn_BookTitle->click();
        QVERIFY(p.bookTitleDialog() && p.bookTitleDialog()->isVisible());
        // Chinese as an input method puts it in; keyClicks types Latin-1 only.
        field("edt_Project")->insert(u"城东路雨水工程"_s);
        field("edt_Designer")->insert(u" 张三 "_s);
        field("edt_Reviewer")->insert(u"王五"_s);
        QTest::keyClick(field("edt_Reviewer"), Qt::Key_Return); // 确定
        QVERIFY(!p.bookTitleDialog()->isVisible());
        const NetworkTable::BookTitle typed{u"城东路雨水工程"_s, u"张三"_s, QString(), u"王五"_s};
        QVERIFY(p.table().bookTitle == typed);

        p.btn_BookTitle->click();
        QCOMPARE(field("edt_Designer")->text(), u"张三"_s);
        field("edt_Designer")->clear();
        QTest::keyClick(field("edt_Designer"), Qt::Key_Escape); // 取消
        QVERIFY(p.table().bookTitle == typed);

        m_answers.saveName = m_dir->filePath(u"标题.txt"_s);
        button(*w, 2)->click();
        p.table().setBookTitle({});
        m_answers.choices = {1}; // the names cleared since the save: 不保存
        m_answers.openName = m_answers.saveName;
        button(*w, 3)->click();
        QVERIFY(p.table().bookTitle == typed);
        p.btn_BookTitle->click();
        QCOMPARE(field("edt_Project")->text(), u"城东路雨水工程"_s);
        p.bookTitleDialog()->reject();
    }

    // 初算 fills the 校核 column, coloured, with the findings in its tooltip and in the list
    // under the grid; a click on a finding selects its segment.
    void calculationChecksTheLine()
    {
        auto w = open();
        TNetworkPanel &p = *w->network;
        QVERIFY(p.lst_Checks->isHidden());
        NetworkTable &t = p.table();
        // Two concrete pipes at 2‰ and 5‰ and a ditch 0.25 m wide: the first pipe is the
        // smallest main (DN300) at 0.61 m/s, the ditch is too narrow.
        const struct {
            const char16_t *material, *slope, *width;
        } rows[]
            = {{u"钢筋混凝土管", u"2.0", u""}, {u"钢筋混凝土管", u"5.0", u""}, {u"矩形明沟 n=0.013", u"5.0", u"0.25"}};
        for (int i = 0; i < 3; ++i) {
            const int r = i == 0 ? 1 : t.appendRow();
            t.setCell(r, ColLength, u"30.00"_s);
            t.setCell(r, ColArea, u"0.0500"_s);
            t.setCell(r, ColRepeatYear, u"3.0"_s);
            t.setCell(r, ColRunoff, u"0.650"_s);
            t.setCell(r, ColExtraFlow, u"0.00"_s);
            t.setCell(r, ColMaterial, QString::fromUtf16(rows[i].material));
            t.setCell(r, ColSlope, QString::fromUtf16(rows[i].slope));
            t.setCell(r, ColDiameter, QString::fromUtf16(rows[i].width));
        }
        t.Renumber();
        button(*w, 4)->click();
        QCOMPARE(column(t, ColCheck), (QStringList{u"警告"_s, u"通过"_s, u"错误"_s}));
        const QAbstractItemModel *m = p.SG_DetailCalc->model();
        QCOMPARE(m->index(2, ColCheck).data(Qt::BackgroundRole).value<QColor>(), CheckResultColour(u"错误"_s));
        QVERIFY(m->index(0, ColCheck).data(Qt::ToolTipRole).toString().contains(u"最小流速 0.61m/s"_s));
        QVERIFY(!p.SG_DetailCalc->horizontalHeader()->isSectionHidden(ColCheck));

        QVERIFY(!p.lst_Checks->isHidden());
        QCOMPARE(p.lst_Checks->topLevelItemCount(), 3); // 最小流速, 最小坡度, 沟底宽
        QTreeWidgetItem *narrow = p.lst_Checks->topLevelItem(2);
        QCOMPARE(narrow->text(0), u"3-4"_s);
        QCOMPARE(narrow->text(1), u"沟底宽"_s);
        QCOMPARE(narrow->text(5), u"错误"_s);
        p.selectRow(1);
        const QRect place = p.lst_Checks->visualItemRect(narrow);
        QTest::mouseClick(p.lst_Checks->viewport(), Qt::LeftButton, {}, place.center());
        QCOMPARE(p.currentRow(), 3);
    }

    void messageBoxFiltersFollowTheProgramsForm()
    {
        QCOMPARE(NetworkMessageBoxes::QtFilter(u"文本文件|*.txt|  所有文件|*.*"_s),
                 u"文本文件 (*.txt);;所有文件 (*.*)"_s);
    }
};

// Two branches into J3, then the trunk to J5, with ground elevations; the trunk entered first.
static std::vector<NetworkTable::Row> branchedRows()
{
    const struct {
        const char16_t *from, *to, *length, *area, *groundStart, *groundEnd;
    } rows[] = {
        {u"J3", u"J4", u"80.00", u"0.2000", u"10.500", u"10.350"},
        {u"J1", u"J3", u"60.00", u"0.3000", u"11.000", u"10.500"},
        {u"J2", u"J3", u"120.00", u"0.5000", u"10.800", u"10.500"},
        {u"J4", u"J5", u"70.00", u"0.1500", u"10.350", u"10.200"},
    };
    std::vector<NetworkTable::Row> table;
    for (const auto &r : rows) {
        NetworkTable::Row row;
        row[ColSegment] = SegmentNumber(int(table.size()) + 1);
        row[ColLength] = QString::fromUtf16(r.length);
        row[ColArea] = QString::fromUtf16(r.area);
        row[ColRepeatYear] = u"3.0"_s;
        row[ColRunoff] = u"0.650"_s;
        row[ColExtraFlow] = u"0.00"_s;
        row[ColMaterial] = u"钢筋混凝土管"_s;
        row[ColSlope] = u"3.0"_s;
        row[ColStartManhole] = QString::fromUtf16(r.from);
        row[ColEndManhole] = QString::fromUtf16(r.to);
        row[ColGroundStart] = QString::fromUtf16(r.groundStart);
        row[ColGroundEnd] = QString::fromUtf16(r.groundEnd);
        table.push_back(row);
    }
    return table;
}

// A calculated 8-segment line of pipes and both ditch kinds, for the screenshots.
static void enterEightSegments(TFormStormCalc &w)
{
    const struct {
        const char16_t *length, *area, *material;
    } segments[] = {
        {u"35", u"1800", nullptr},     {u"42", u"2600", nullptr},     {u"38", u"3100", nullptr},
        {u"50", u"4200", u"矩形明沟"}, {u"46", u"3800", u"矩形明沟"}, {u"40", u"2500", nullptr},
        {u"55", u"5200", u"梯形明沟"}, {u"60", u"6100", u"梯形明沟"},
    };
    w.network->btn_XiangSuan1Click(1);
    TFormAddDetailData *d = w.network->rowDialog();
    const int pipe = w.model().pipeBox.currentIndex;
    for (const auto &s : segments) {
        const int index = s.material ? d->cbb_Pipe->findText(QString::fromUtf16(s.material)) : pipe;
        d->cbb_Pipe->setCurrentIndex(index);
        emit d->cbb_Pipe->activated(index);
        d->edit(RowField::PipeLength)->setText(QString::fromUtf16(s.length));
        d->edit(RowField::WaterArea)->setText(QString::fromUtf16(s.area));
        d->edit(RowField::GouCuCaoXiShu)->setText(u"0.013"_s);
        d->btn_Add->click();
    }
    d->close();
    w.network->btn_XiangSuan1Click(4);
}

// Screenshots of the window sizes on the screen this runs on (tools/screenshot-window-sizes.sh):
// the maximised sewer line with the grid scrolled to its last columns, the modify dialog
// beside its row over it (the whole screen), and the main window maximised in modes 4 and 1.
static int screenSizeShots()
{
    const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
    QTemporaryDir tmp;
    TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
    w.show();
    w.StartupOnIdle();
    w.RadioButton4->click();
    enterEightSegments(w);
    TNetworkPanel &p = *w.network;
    const QSize screen = w.screen()->size();
    const QString size = u"%1x%2"_s.arg(screen.width()).arg(screen.height());
    p.mni_MaxXiangSuanArea->trigger();
    QTest::qWait(300);
    p.maximisedWindow()->grab().save(dir + u"/network-maximised-"_s + size + u".png"_s);
    p.SG_DetailCalc->horizontalScrollBar()->setValue(p.SG_DetailCalc->horizontalScrollBar()->maximum());
    QTest::qWait(200);
    p.maximisedWindow()->grab().save(dir + u"/network-maximised-scrolled-"_s + size + u".png"_s);
    p.selectRow(5);
    p.OpenModifyDialog();
    QTest::qWait(300);
    w.screen()->grabWindow(0).save(dir + u"/network-maximised-dialog-"_s + size + u".png"_s);
    p.rowDialog()->close();
    p.maximisedWindow()->close();
    QTest::qWait(200);
    // Maximised as a window manager does it (Xvfb alone has none): the whole free screen.
    w.setGeometry(w.screen()->availableGeometry());
    QTest::qWait(400);
    p.selectRow(3);
    p.OpenModifyDialog();
    QTest::qWait(300);
    w.screen()->grabWindow(0).save(dir + u"/main-maximised-mode4-dialog-"_s + size + u".png"_s);
    p.rowDialog()->close();
    QTest::qWait(200);
    w.grab().save(dir + u"/main-maximised-mode4-"_s + size + u".png"_s);
    w.RadioButton1->click();
    QTest::qWait(200);
    w.grab().save(dir + u"/main-maximised-mode1-"_s + size + u".png"_s);
    w.RadioButton4->click();
    // A branched line with elevations: about 30 columns, wider than either screen.
    p.table().setRows(branchedRows());
    p.btn_XiangSuan1Click(4);
    p.mni_MaxXiangSuanArea->trigger();
    QTest::qWait(300);
    p.maximisedWindow()->grab().save(dir + u"/network-tree-maximised-"_s + size + u".png"_s);
    p.maximisedWindow()->close();
    return 0;
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "screen-sizes")
        return screenSizeShots();
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // Screenshots for a person to look at (tools/screenshot-network.sh).
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.show();
        w.StartupOnIdle();
        w.RadioButton4->click();
        enterEightSegments(w);
        QTest::qWait(200);
        w.grab().save(dir + u"/network-mode4.png"_s);
        TNetworkPanel &p = *w.network;
        const auto dialogShot = [&](const QString &name) {
            TFormAddDetailData *d = p.rowDialog();
            QTest::qWait(100);
            d->grab().save(dir + u'/' + name + u".png"_s);
            d->close();
        };
        p.btn_XiangSuan1Click(1);
        dialogShot(u"network-dialog-pipe-add"_s);
        for (const auto &[row, name] :
             {std::pair{1, u"network-dialog-pipe-modify"_s}, std::pair{4, u"network-dialog-rectangular-ditch"_s},
              std::pair{8, u"network-dialog-trapezoidal-ditch"_s}}) {
            p.selectRow(row);
            p.OpenModifyDialog();
            dialogShot(name);
        }
        p.mni_MaxXiangSuanArea->trigger();
        QTest::qWait(200);
        p.maximisedWindow()->grab().save(dir + u"/network-maximised.png"_s);
        p.maximisedWindow()->close();
        // A segment moved after 初算: the status line over the grid, the rows from it grey.
        p.selectRow(5);
        p.mni_MoveDown->trigger();
        QTest::qWait(200);
        w.grab().save(dir + u"/network-stale.png"_s);
        p.mni_MaxXiangSuanArea->trigger();
        QTest::qWait(200);
        p.maximisedWindow()->grab().save(dir + u"/network-stale-maximised.png"_s);
        p.maximisedWindow()->close();
        // 输出结果 on that table: the question before the book, answered 取消.
        QTimer::singleShot(300, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                box->grab().save(dir + u"/network-book-question.png"_s);
                box->reject();
            }
        });
        p.btn_XiangSuan1Click(5);
        // The design checks: a ditch made too narrow, a main below its minimum slope, 复算.
        p.table().setCell(4, ColDiameter, u"0.25"_s);
        p.table().setCell(1, ColSlope, u"1.5"_s);
        p.btn_XiangSuan1Click(6);
        QTest::qWait(200);
        w.grab().save(dir + u"/network-checks.png"_s);
        p.mni_MaxXiangSuanArea->trigger();
        QTest::qWait(200);
        p.maximisedWindow()->grab().save(dir + u"/network-checks-maximised.png"_s);
        p.maximisedWindow()->close();
        // A branched line with elevations, calculated: the grid and the maximised table.
        p.table().setRows(branchedRows());
        p.btn_XiangSuan1Click(4);
        p.selectRow(1);
        QTest::qWait(200);
        w.grab().save(dir + u"/network-tree-mode4.png"_s);
        p.mni_MaxXiangSuanArea->trigger();
        QTest::qWait(200);
        p.maximisedWindow()->grab().save(dir + u"/network-tree-maximised.png"_s);
        p.maximisedWindow()->close();
        // 标题栏…: the dialog over the window, filled in.
        p.btn_BookTitle->click();
        for (const auto &[name, text] :
             {std::pair{"edt_Project", u"城东路（一期）雨水管道工程"_s}, std::pair{"edt_Designer", u"张三"_s},
              std::pair{"edt_Checker", u"李四"_s}, std::pair{"edt_Reviewer", u"王五"_s}})
            p.bookTitleDialog()->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(text);
        QTest::qWait(200);
        p.bookTitleDialog()->grab().save(dir + u"/network-book-title-dialog.png"_s);
        p.bookTitleDialog()->accept();
        QTest::qWait(100);

        // 载入数据: the real open dialog with its file types, then a line read from a CSV.
        struct LoadAnswers final : NetworkUserInterface {
            NetworkMessageBoxes boxes;
            explicit LoadAnswers(QWidget *owner) : boxes([owner] { return owner; }) { }
            void showMessage(NetworkIcon, const QString &c, const QString &t) override
            {
                qWarning("%s", qPrintable(c + u": "_s + t)); // a screenshot run waits for no box
            }
            bool askOkCancel(NetworkIcon, const QString &, const QString &) override { return true; }
            QString askSaveFileName(const QString &, const QString &) override { return QString(); }
            // The real dialog is shown (and closed by the timer below); the file is the test's.
            QString askOpenFileName(const QString &filter) override
            {
                boxes.askOpenFileName(filter);
                return file;
            }
            QString file;
        } load(&w);
        const QString csv = tmp.filePath(u"小区雨水管道.csv"_s);
        QFile f(csv);
        if (f.open(QIODevice::WriteOnly))
            f.write(toGbk(
                u"管段编号,管段长度m,本段面积m2,重现期Y,径流系数,附加流量L/s,管(沟)材质,管径|沟底宽(m),坡度‰\r\n"
                "1-2,32,1500,3,0.65,,HDPE双壁波纹管,,3\r\n2-3,41,2200,3,0.65,,HDPE双壁波纹管,,3\r\n"
                "3-4,36,2900,3,0.7,5,HDPE双壁波纹管,,2.5\r\n4-5,52,4100,3,0.6,,\"矩形明沟 n=0.013\",0.5,2\r\n"_s));
        f.close();
        load.file = csv;
        p.userInterface = &load;
        QTimer::singleShot(500, [&] {
            if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                dialog->grab().save(dir + u"/network-load-dialog.png"_s);
                dialog->reject();
            }
        });
        p.btn_XiangSuan1Click(3);
        QTest::qWait(200);
        w.grab().save(dir + u"/network-loaded-csv.png"_s);
        return 0;
    }
    NetworkPanelTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "network_panel_test.moc"

// The window 纵断面图 driven through its widgets offscreen: the manhole lists, the scales,
// the drawing and 保存 in each format; with `screenshots`, pictures for a person to look at
// (tools/screenshot-profile.sh).
#include "NetworkPanel.h"
#include "UnitAddModifyData.h"
#include "UnitProfileView.h"
#include "UnitStormCalc.h"
#include "common/Error.h"
#include "common/ProgramPaths.h"
#include "profile/ProfileFile.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

// A branched line by hand: A→C 100 m and B→C 60 m join at C, C→D 80 m to the outlet; the
// inverts fall 1 m per 100 m and the ground lies 2 m above them.
std::vector<ProfileRow> BranchedLine()
{
    auto row = [](const QString &a, const QString &b, double length, double invertStart, double height) {
        ProfileRow r;
        r.segment = a + u'-' + b;
        r.startManhole = a;
        r.endManhole = b;
        r.length = length;
        r.slopePermille = 10;
        r.height = height;
        r.invertStart = invertStart;
        r.invertEnd = invertStart - length / 100;
        r.groundStart = invertStart + 2;
        r.groundEnd = r.invertEnd + 2;
        r.sizeText = u"DN%1"_s.arg(int(height * 1000));
        return r;
    };
    return {row(u"A"_s, u"C"_s, 100, 10.0, 0.4), row(u"B"_s, u"C"_s, 60, 9.6, 0.3), row(u"C"_s, u"D"_s, 80, 8.9, 0.5)};
}

QStringList Items(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

QStringList DrawnIds(const TFormProfileView &w)
{
    QStringList ids;
    if (w.state().drawing)
        for (const ProfileText &t : w.state().drawing->texts)
            if (t.layer == ProfileLayer::Annotation && t.angle == 0 && t.height == ProfileGeometry::titleTextHeight
                && !t.text.startsWith(u"比例"_s))
                ids << t.text;
    return ids;
}

// A branched line entered through the row dialog as a user does, with manholes and ground
// elevations, then 初算: A→C and B→C join at C, C→E and D→E at E, E→F to the outlet.
void EnterBranchedLine(TFormStormCalc &w)
{
    const struct {
        const char16_t *from, *to, *length, *area, *groundStart, *groundEnd;
    } segments[] = {
        {u"A", u"C", u"60", u"2500", u"12.30", u"12.00"}, {u"B", u"C", u"45", u"1800", u"12.20", u"12.00"},
        {u"C", u"E", u"80", u"3100", u"12.00", u"11.70"}, {u"D", u"E", u"50", u"2200", u"11.90", u"11.70"},
        {u"E", u"F", u"70", u"2600", u"11.70", u"11.50"},
    };
    w.network->btn_XiangSuan1Click(1);
    TFormAddDetailData *d = w.network->rowDialog();
    for (const auto &s : segments) {
        d->edit(RowField::PipeLength)->setText(QString::fromUtf16(s.length));
        d->edit(RowField::WaterArea)->setText(QString::fromUtf16(s.area));
        d->edit(RowField::StartManhole)->setText(QString::fromUtf16(s.from));
        d->edit(RowField::EndManhole)->setText(QString::fromUtf16(s.to));
        d->edit(RowField::GroundStart)->setText(QString::fromUtf16(s.groundStart));
        d->edit(RowField::GroundEnd)->setText(QString::fromUtf16(s.groundEnd));
        d->btn_Add->click();
    }
    d->close();
    w.network->btn_XiangSuan1Click(4);
}

} // namespace

class ProfileViewTest : public QObject {
    Q_OBJECT

private slots:
    void listsAndPaths()
    {
        TFormProfileView w([] { return BranchedLine(); }, nullptr);
        w.refresh();
        QCOMPARE(Items(w.cbb_From), (QStringList{u"自动"_s, u"A"_s, u"C"_s, u"B"_s, u"D"_s}));
        QCOMPARE(Items(w.cbb_To), Items(w.cbb_From));
        // The longest path: A–C–D (180 m) rather than B–C–D (140 m).
        QCOMPARE(DrawnIds(w), (QStringList{u"A"_s, u"C"_s, u"D"_s}));
        QVERIFY(w.lbl_Error->isHidden());
        QVERIFY(w.btn_Save->isEnabled());
        QVERIFY(w.Canvas->width() > 0);

        w.cbb_From->setCurrentIndex(3);
        emit w.cbb_From->activated(3);
        QCOMPARE(DrawnIds(w), (QStringList{u"B"_s, u"C"_s, u"D"_s}));
        w.cbb_To->setCurrentIndex(2);
        emit w.cbb_To->activated(2);
        QCOMPARE(DrawnIds(w), (QStringList{u"B"_s, u"C"_s}));
        QCOMPARE(w.cbb_From->currentText(), u"B"_s);

        // A path that does not exist and a scale that is no number: the reason, nothing to save.
        w.cbb_From->setCurrentIndex(4);
        emit w.cbb_From->activated(4);
        QCOMPARE(w.lbl_Error->text(), u"出错：检查井“C”不在检查井“D”的下游"_s);
        QVERIFY(!w.lbl_Error->isHidden());
        QVERIFY(!w.btn_Save->isEnabled());
        w.cbb_From->setCurrentIndex(0);
        emit w.cbb_From->activated(0);
        w.cbb_To->setCurrentIndex(0);
        emit w.cbb_To->activated(0);
        w.edt_ScaleV->setText(u"0"_s);
        emit w.edt_ScaleV->editingFinished();
        QCOMPARE(w.lbl_Error->text(), u"出错：[纵向比例]数值有误，请检查！"_s);
        QVERIFY(!w.btn_Save->isEnabled());
        w.edt_ScaleV->setText(u"50"_s);
        emit w.edt_ScaleV->editingFinished();
        QVERIFY(w.lbl_Error->isHidden());
        // At 1:50 the canvas is higher than at 1:100.
        TFormProfileView h100([] { return BranchedLine(); }, nullptr);
        h100.refresh();
        QVERIFY(w.Canvas->height() > h100.Canvas->height());
    }

    // The toolbar's 纵断面图 opens the window over the line as it stands: the longest path
    // A–C–E–F (60 + 80 + 70 m against 45 + 80 + 70 and 50 + 70), redrawn when opened again
    // after a change.
    void openedFromTheSewerLine()
    {
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.StartupOnIdle();
        w.RadioButton4->click();
        EnterBranchedLine(w);
        w.findChild<QPushButton *>(u"btn_XiangSuan7"_s)->click();
        TFormProfileView *v = w.network->profileView();
        QVERIFY(v);
        QVERIFY2(v->lbl_Error->isHidden(), qPrintable(v->lbl_Error->text()));
        QCOMPARE(DrawnIds(*v), (QStringList{u"A"_s, u"C"_s, u"E"_s, u"F"_s}));
        QCOMPARE(Items(v->cbb_From), (QStringList{u"自动"_s, u"A"_s, u"C"_s, u"B"_s, u"E"_s, u"D"_s, u"F"_s}));
        v->close();
        w.network->table().setCell(4, ColLength, u"150.00"_s);
        w.network->btn_XiangSuan1Click(4);
        w.findChild<QPushButton *>(u"btn_XiangSuan7"_s)->click();
        QCOMPARE(w.network->profileView(), v);
        QCOMPARE(DrawnIds(*v), (QStringList{u"D"_s, u"E"_s, u"F"_s}));
    }

    void lineThatCannotBeDrawn()
    {
        TFormProfileView w([]() -> std::vector<ProfileRow> { throw Error(u"管线没有填写地面标高"_s); }, nullptr);
        w.refresh();
        QCOMPARE(w.lbl_Error->text(), u"出错：管线没有填写地面标高"_s);
        QCOMPARE(Items(w.cbb_From), QStringList{u"自动"_s});
        QVERIFY(!w.btn_Save->isEnabled());
    }

    void saveInEachFormat()
    {
        QTemporaryDir dir;
        TFormProfileView w([] { return BranchedLine(); }, nullptr);
        w.refresh();
        QStringList errors;
        w.showError = [&](const QString &, const QString &text) { errors << text; };
        QString answer;
        int answerFilter = 0;
        int offeredFilter = -1;
        QString offeredName;
        QStringList offeredFilters;
        w.askSaveFileName = [&](const QString &proposed, const QStringList &filters, QString &name, int &filter) {
            offeredName = proposed;
            offeredFilters = filters;
            offeredFilter = filter;
            name = answer;
            filter = answerFilter;
            return !answer.isEmpty();
        };
        // A name without an extension takes the filter's; a name with one of the four keeps it.
        const struct {
            QString name;
            int filter;
            QString written;
            QByteArray head;
        } cases[] = {
            {u"a"_s, 3, u"a.dxf"_s, "  0\r\nSECTION"},
            {u"b"_s, 1, u"b.png"_s, "\x89PNG"},
            {u"c.PDF"_s, 0, u"c.PDF"_s, "%PDF"},
            {u"d.svg"_s, 2, u"d.svg"_s, "<?xml"},
        };
        for (const auto &c : cases) {
            answer = dir.filePath(c.name);
            answerFilter = c.filter;
            QCOMPARE(w.btn_SaveClick(), dir.filePath(c.written));
            QFile f(dir.filePath(c.written));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(f.read(c.head.size()) == c.head, qPrintable(c.written));
        }
        QCOMPARE(offeredName, u"纵断面图.dxf"_s);
        QCOMPARE(offeredFilters, ProfileFileFilters());
        QCOMPARE(offeredFilter, 3); // DXF first
        QVERIFY(errors.isEmpty());
        // A folder of the name: refused with the reason, the folder left alone.
        QVERIFY(QDir(dir.path()).mkdir(u"e.dxf"_s));
        answer = dir.filePath(u"e.dxf"_s);
        QCOMPARE(w.btn_SaveClick(), QString());
        QCOMPARE(errors.size(), 1);
        QVERIFY(errors[0].startsWith(u"出错：无法写入纵断面图文件"_s));
        // Cancelled: nothing.
        answer.clear();
        QCOMPARE(w.btn_SaveClick(), QString());
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "screenshots") {
        // For a person to look at (tools/screenshot-profile.sh): mode 4 with a branched line
        // after 初算, and its 纵断面图.
        const QString dir = qEnvironmentVariable("PLUVENOR_SCREENSHOT_DIR", u"/tmp"_s);
        QTemporaryDir tmp;
        TFormStormCalc w(MakeProgramPaths(tmp.path(), tmp.filePath(u"appdata"_s)));
        w.show();
        w.StartupOnIdle();
        w.RadioButton4->click();
        EnterBranchedLine(w);
        QTest::qWait(200);
        w.grab().save(dir + u"/profile-mode4.png"_s);
        w.findChild<QPushButton *>(u"btn_XiangSuan7"_s)->click();
        QTest::qWait(300);
        w.network->profileView()->grab().save(dir + u"/profile-window.png"_s);
        return 0;
    }
    ProfileViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "profile_view_test.moc"

// pluvenor-cli user-formula: the dialog's and the delete menu's rules from a script.
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/Run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

using test::CliRun;

// user-formula in the program folder `dir`; standard error trimmed.
CliRun cli(const QString &dir, const QStringList &args)
{
    CliRun r = test::cli(QStringList{u"--program-dir"_s, dir, u"user-formula"_s} + args);
    r.err = r.err.trimmed();
    return r;
}

QByteArray file(const QString &dir)
{
    return test::readFile(dir + u"/自定义暴雨强度公式.txt"_s);
}

TEST(CliUserFormula, AddModifyDeleteAsTheWindowDoes)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const struct {
        QStringList args;
        int code;
        QString out, err;
        QString fileAfter; // GBK text of the file after the command
    } steps[] = {
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s},
         0,
         u"50001\n"_s,
         QString(),
         u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n"_s},
        {{u"add"_s, u"天津"_s, u"新区"_s, u"8754"_s, u"20"_s, u"16"_s, u"10"_s, u"0.7"_s},
         0,
         u"50002\n"_s,
         QString(),
         u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n50002|天津|新区|8754|20||16|10|0.7\r\n"_s},
        {{u"modify"_s, u"50001"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2100"_s, u"0.8"_s, u"8"_s, u"0.7"_s},
         0,
         u"50001\n"_s,
         QString(),
         u"50002|天津|新区|8754|20||16|10|0.7\r\n50001|天津|天津|4369|2100|0.8||8|0.7\r\n"_s},
        {{u"delete"_s, u"7"_s},
         0,
         QString(),
         QString(),
         u"50002|天津|新区|8754|20||16|10|0.7\r\n50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"delete"_s, u"50002"_s}, 0, QString(), QString(), u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        // Refused: the file stays as it was.
        {{u"add"_s, u"天津"_s, u"天|津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s},
         2,
         QString(),
         u"出错：[市/地]数值有误，请检查！"_s,
         u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4402"_s, u"\"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s},
         2,
         QString(),
         u"出错：[A1]数值有误，请检查！"_s,
         u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4370"_s, u"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s},
         2,
         QString(),
         QString(),
         u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"modify"_s, u"50005"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s},
         2,
         QString(),
         u"出错：没有编号为50005的自定义公式"_s,
         u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"delete"_s}, 2, QString(), QString(), u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
    };
    for (const auto &s : steps) {
        const CliRun r = cli(d, s.args);
        const std::string what = s.args.join(u' ').toStdString();
        EXPECT_EQ(r.code, s.code) << what << ": " << r.err.toStdString();
        if (!s.out.isNull()) {
            EXPECT_EQ(r.out, s.out) << what;
        }
        if (!s.err.isNull()) {
            EXPECT_EQ(r.err, s.err) << what;
        }
        if (s.code == 2) {
            EXPECT_FALSE(r.err.isEmpty()) << what;
        }
        EXPECT_EQ(file(d), toGbk(s.fileAfter)) << what;
    }
}

TEST(CliUserFormula, AFormulaTheEvaluatorCannotComputeIsRefused)
{
    QTemporaryDir dir;
    const CliRun r
        = cli(dir.path(), {u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.7.1"_s});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(u"出错："_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"自定义暴雨强度公式.txt"_s)));
}

// A file that could not be read completely is never rewritten with the one new line: every
// edit is refused (exit 1) and the file stays what it was. Without the guard the FIFO
// would block the command for ever; the run is given 20 s.
TEST(CliUserFormula, AFileNotReadCompletelyIsNeverRewritten)
{
    const QStringList edits[] = {
        {u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s},
        {u"modify"_s, u"3"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s},
        {u"delete"_s, u"3"_s},
    };
    enum Kind { Fifo, OverCap, NoPermission };
#ifdef Q_OS_UNIX
    for (const Kind kind : {Fifo, OverCap, NoPermission}) {
        if (kind == NoPermission && ::geteuid() == 0)
            continue; // root reads a file of mode 000 all the same
#else
    // Windows has no FIFO in a folder, and its read-only mark does not take the right to read.
    for (const Kind kind : {OverCap}) {
#endif
        for (const QStringList &args : edits) {
            QTemporaryDir dir;
            const QString path = dir.filePath(u"自定义暴雨强度公式.txt"_s);
            QByteArray reason;
            if (kind == Fifo) {
#ifdef Q_OS_UNIX
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
#endif
                reason = "不是普通文件";
            } else {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(toGbk(u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n"_s));
                if (kind == OverCap) {
                    ASSERT_TRUE(f.resize(qint64(65) * 1024 * 1024)); // sparse: no disk used
                    reason = "文件大于64 MB";
                } else {
                    f.setPermissions(QFileDevice::Permissions());
                    reason = "没有读取权限";
                }
            }
            QProcess p;
            p.start(QStringLiteral(PLUVENOR_CLI),
                    QStringList{u"--program-dir"_s, dir.path(), u"user-formula"_s} + args);
            const bool finished = p.waitForFinished(20000);
            if (!finished)
                p.kill();
            const std::string what = std::to_string(kind) + ' ' + args.join(u' ').toStdString();
            ASSERT_TRUE(finished) << what;
            EXPECT_EQ(p.exitCode(), 1) << what;
            const QString err = QString::fromUtf8(p.readAllStandardError()).trimmed();
            EXPECT_EQ(err,
                      u"出错：文件“%1”未能完整读取（%2），为免丢失其中的公式，没有修改它"_s.arg(
                          QDir::toNativeSeparators(path), QString::fromUtf8(reason)))
                << what;
            EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << what;
            const QFileInfo after(path);
            if (kind == Fifo) {
#ifdef Q_OS_UNIX
                struct stat st { };
                ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
                EXPECT_TRUE(S_ISFIFO(st.st_mode)) << what;
#endif
            } else {
                EXPECT_EQ(after.size(), kind == OverCap ? qint64(65) * 1024 * 1024 : 44) << what;
            }
        }
    }
}

// Programs adding at once: each waits for the file's lock, so every formula is in the file
// and no two got the same id.
TEST(CliUserFormula, ConcurrentAddsKeepEveryFormulaWithItsOwnId)
{
    QTemporaryDir dir;
    constexpr int Rounds = 5, AtOnce = 8;
    QStringList expected; // the line each program stores: the id it printed, its own A1
    QSet<QString> ids;
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < AtOnce; ++i) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(PLUVENOR_CLI),
                     {u"--program-dir"_s, dir.path(), u"user-formula"_s, u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s,
                      QString::number(2000 + round * AtOnce + i), u"0.811"_s, u"8"_s, u"0.711"_s});
            runs.push_back(std::move(p));
        }
        for (int i = 0; i < AtOnce; ++i) {
            QProcess &p = *runs[size_t(i)];
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
            const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            ids.insert(id);
            expected << id + u"|天津|天津|4369|"_s + QString::number(2000 + round * AtOnce + i) + u"|0.811||8|0.711"_s;
        }
    }
    EXPECT_EQ(ids.size(), Rounds * AtOnce);
    QStringList lines = fromGbk(file(dir.path())).split(u"\r\n"_s, Qt::SkipEmptyParts);
    lines.sort();
    expected.sort();
    EXPECT_EQ(lines.join(u'\n').toStdString(), expected.join(u'\n').toStdString());
}

} // namespace

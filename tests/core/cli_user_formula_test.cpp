// pluvenor-cli user-formula: the dialog's and the delete menu's rules from a script.
#include "common/TextCodec.h"
#include "support/Files.h"
#include "support/Run.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s}, 0, u"50001\n"_s, QString(),
         u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n"_s},
        {{u"add"_s, u"天津"_s, u"新区"_s, u"8754"_s, u"20"_s, u"16"_s, u"10"_s, u"0.7"_s}, 0, u"50002\n"_s, QString(),
         u"50001|天津|天津|4369|2011|0.811||8|0.711\r\n50002|天津|新区|8754|20||16|10|0.7\r\n"_s},
        {{u"modify"_s, u"50001"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2100"_s, u"0.8"_s, u"8"_s, u"0.7"_s}, 0, u"50001\n"_s,
         QString(), u"50002|天津|新区|8754|20||16|10|0.7\r\n50001|天津|天津|4369|2100|0.8||8|0.7\r\n"_s},
        {{u"delete"_s, u"7"_s}, 0, QString(), QString(),
         u"50002|天津|新区|8754|20||16|10|0.7\r\n50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"delete"_s, u"50002"_s}, 0, QString(), QString(), u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        // Refused: the file stays as it was.
        {{u"add"_s, u"天津"_s, u"天|津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.711"_s}, 2, QString(),
         u"出错：[市/地]数值有误，请检查！"_s, u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4402"_s, u"\"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s}, 2, QString(),
         u"出错：[A1]数值有误，请检查！"_s, u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"add"_s, u"天津"_s, u"天津"_s, u"4370"_s, u"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s}, 2, QString(), QString(),
         u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
        {{u"modify"_s, u"50005"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"20"_s, u"0.8"_s, u"8"_s, u"0.7"_s}, 2, QString(),
         u"出错：没有编号为50005的自定义公式"_s, u"50001|天津|天津|4369|2100|0.8||8|0.7\r\n0|7\r\n"_s},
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
    const CliRun r = cli(dir.path(), {u"add"_s, u"天津"_s, u"天津"_s, u"4369"_s, u"2011"_s, u"0.811"_s, u"8"_s, u"0.7.1"_s});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.startsWith(u"出错："_s)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"自定义暴雨强度公式.txt"_s)));
}

} // namespace

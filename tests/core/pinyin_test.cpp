#include "common/TextCodec.h"
#include "database/PinyinKeys.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace pluvenor;

namespace {

QString gbkChar(int h, int l)
{
    const char bytes[] = {char(h), char(l)};
    return fromGbk(QByteArray(bytes, 2));
}

// Data lines of a generated table file: first byte → marks.
QList<std::pair<int, QByteArray>> tableLines(const QString &resource)
{
    QList<std::pair<int, QByteArray>> lines;
    QFile file(resource);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << resource.toStdString();
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().chopped(1);
        if (line.startsWith('#'))
            continue;
        EXPECT_EQ(line.size() > 3 ? line[2] : 0, ' ') << line.constData();
        lines.append({line.left(2).toInt(nullptr, 16), line.mid(3)});
    }
    return lines;
}

} // namespace

TEST(FirstLetterKey, Names)
{
    const struct {
        QString name;
        QString key;
    } cases[] = {
        {u"重庆"_s, u"CQ"_s},    // not ZQ
        {u"重庆市"_s, u"ZQS"_s}, // only the bare name is special
        {u"北京"_s, u"BJ"_s},
        {u"石家庄"_s, u"SJZ"_s},
        {u"广东"_s, u"GD"_s},
        {u"参"_s, u"S"_s}, // B2CE inside the C range
        {u"[bj]"_s, u"bj"_s},
        {u"BJ"_s, u"BJ"_s},
        {u"a1-b.2"_s, u"a1-b.2"_s}, // ASCII digits and signs pass unchanged
        {u"5€"_s, u"5€"_s},         // the one single-byte sign above ASCII (0x80)
        {u"[北京]A区"_s, u"BJAQ"_s},
        {u"北京（市）"_s, u"BJS"_s}, // full-width brackets of row A3 add nothing
        {u"，。、"_s, QString()},
        {u"饣"_s, u" "_s}, // radical form: a blank
        {u"东莞"_s, u"DG"_s},
        // Level-2 characters of place names.
        {u"宝坻"_s, u"BD"_s},
        {u"黄陂"_s, u"HP"_s},
        {u"枞阳"_s, u"ZY"_s},
        {u"犍为"_s, u"QW"_s},
        {u"筠连"_s, u"JL"_s},
        {u"亳州"_s, u"BZ"_s},
        {u"歙县"_s, u"SX"_s},
        {u"婺源"_s, u"WY"_s},
        {u"衢州"_s, u"QZ"_s},
        {u"鄞州"_s, u"YZ"_s},
        {u"邳州"_s, u"PZ"_s},
        {u"郯城"_s, u"TC"_s},
        {u"莒县"_s, u"JX"_s},
        // GBK outside GB2312: one unit each, whatever its first byte.
        {u"鄠邑"_s, u"HY"_s}, // E082: second byte below A1
        {u"盩厔"_s, u"ZZ"_s}, // B154 (first byte of level 1) and 8584 (below A0)
        {u"亹源"_s, u"MY"_s}, // 8190
        // Characters GBK cannot hold add nothing (never "?").
        {u"北😀京"_s, u"BJ"_s},
        {u"한"_s, QString()},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FirstLetterKey(c.name), c.key) << c.name.toStdString();
}

TEST(FirstLetterKey, WholeRowD8)
{
    QString row;
    for (int l = 0xA1; l <= 0xFE; ++l)
        row += gbkChar(0xD8, l);
    const QString key = FirstLetterKey(row);
    EXPECT_EQ(key.size(), 94);
    EXPECT_TRUE(key.startsWith(u"CJWGNSPGCG"_s)) << key.toStdString();
    EXPECT_FALSE(key.contains(u'?'));
}

TEST(CharFirstLetter, ByteAreas)
{
    EXPECT_EQ(CharFirstLetter(0xB0, 0xA1), u"A"_s);    // 啊, first of level 1
    EXPECT_EQ(CharFirstLetter(0xB0, 0xC5), u"B"_s);    // 芭, first B
    EXPECT_EQ(CharFirstLetter(0xB2, 0xC0), u"B"_s);    // 簿, last B
    EXPECT_EQ(CharFirstLetter(0xB2, 0xCE), u"S"_s);    // 参
    EXPECT_EQ(CharFirstLetter(0xD7, 0xF9), u"Z"_s);    // 座, last of level 1
    EXPECT_EQ(CharFirstLetter(0xA3, 0xC1), QString()); // Ａ, full-width letter
    EXPECT_EQ(CharFirstLetter(0xA1, 0xA1), QString()); // ideographic space
    EXPECT_EQ(CharFirstLetter(0xF8, 0xA1), QString()); // user-defined area
    EXPECT_EQ(CharFirstLetter(0xA2, 0x40), QString()); // user-defined area of GBK
    EXPECT_EQ(CharFirstLetter(0x81, 0x7F), QString()); // not a GBK second byte
    EXPECT_EQ(CharFirstLetter(0x41, 0x42), QString()); // not a double-byte character
    // Both ends of the extension lines and both sides of the missing 7F second byte.
    EXPECT_EQ(CharFirstLetter(0x81, 0x40), u"K"_s); // 丂 kǎo
    EXPECT_EQ(CharFirstLetter(0x81, 0x7E), u"S"_s); // 亊 shì
    EXPECT_EQ(CharFirstLetter(0x81, 0x80), u"Y"_s); // 亐 yú
    EXPECT_EQ(CharFirstLetter(0x81, 0xFE), u"D"_s); // 侢 dài
    EXPECT_EQ(CharFirstLetter(0xAA, 0x40), u"K"_s); // 狜 kǔ
    EXPECT_EQ(CharFirstLetter(0xAA, 0xA0), u"B"_s); // 獱 biān
}

TEST(PinyinTables, Level2HasAllRowsAndThreeBlanks)
{
    const auto lines = tableLines(u":/pinyin/gb2312-level2.txt"_s);
    ASSERT_EQ(lines.size(), 32);
    int blanks = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, 0xD8 + i);
        EXPECT_EQ(lines[i].second.size(), 94) << std::hex << lines[i].first;
        blanks += int(lines[i].second.count('_'));
    }
    EXPECT_EQ(blanks, 3);

    // What the program reads from it: a letter for every code but the three radical
    // forms, and the codec maps each character back to its own code.
    QStringList blankChars;
    for (int h = 0xD8; h <= 0xF7; ++h) {
        for (int l = 0xA1; l <= 0xFE; ++l) {
            const QString letter = CharFirstLetter(h, l);
            ASSERT_EQ(letter.size(), 1) << std::hex << h << l;
            if (letter == u" "_s)
                blankChars << gbkChar(h, l);
            else
                EXPECT_TRUE(letter[0] >= u'A' && letter[0] <= u'Z') << std::hex << h << l;
            EXPECT_EQ(FirstLetterKey(gbkChar(h, l)), letter) << std::hex << h << l;
        }
    }
    EXPECT_EQ(blankChars, (QStringList{u"饣"_s, u"礻"_s, u"虍"_s}));
}

TEST(PinyinTables, ExtensionLinesFitTheirFirstByte)
{
    const auto lines = tableLines(u":/pinyin/gbk-extension.txt"_s);
    EXPECT_GT(lines.size(), 100);
    int letters = 0;
    for (const auto &[lead, marks] : lines) {
        EXPECT_TRUE(lead >= 0x81 && lead <= 0xFE) << std::hex << lead;
        EXPECT_EQ(marks.size(), lead < 0xA1 ? 190 : 96) << std::hex << lead;
        for (char m : marks) {
            EXPECT_TRUE(m == '-' || (m >= 'A' && m <= 'Z')) << std::hex << lead;
            letters += m != '-';
        }
    }
    // GBK adds 14240 ideographs to GB2312; a handful have no Mandarin reading.
    EXPECT_GT(letters, 14000);
}

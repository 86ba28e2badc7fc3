#include "database/PinyinKeys.h"

#include "common/TextCodec.h"

#include <QFile>
#include <QStringView>

#include <array>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace pluvenor {

namespace {

// GB2312 level 1 (B0A1–D7FE) is ordered by pinyin: the first code of each initial.
struct Level1Range {
    int first;
    char letter;
};
constexpr std::array<Level1Range, 23> kLevel1 = {{
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
}};
constexpr int kCan = 0xB2CE; // 参 lies among the cān characters but keys as S (shēn)

char level1Letter(int code)
{
    if (code == kCan)
        return 'S';
    char letter = 0;
    for (const Level1Range &r : kLevel1) {
        if (code < r.first)
            break;
        letter = r.letter;
    }
    return letter;
}

// Letters of every GBK double-byte code that has a table entry: level 2 of GB2312 and
// the GBK characters outside GB2312. Indexed by (first byte − 0x81) · 256 + second byte;
// 0 means no letter, ' ' the blank of the three radical forms.
class LetterTable {
public:
    LetterTable() : m_letters(size_t(0x7E) * 256, 0)
    {
        loadLevel2();
        loadExtension();
    }

    char at(unsigned char h, unsigned char l) const
    {
        if (h < 0x81 || h > 0xFE)
            return 0;
        return m_letters[size_t(h - 0x81) * 256 + l];
    }

private:
    // Data lines are "XX letters"; comments begin with "#".
    template <typename Handle> static void forEachLine(const QString &resource, Handle handle)
    {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            return; // no entries: such characters add nothing to a key
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#') || line.size() < 3 || line[2] != ' ')
                continue;
            bool ok = false;
            const int lead = line.left(2).toInt(&ok, 16);
            if (ok)
                handle(lead, line.mid(3));
        }
    }

    // A letter, "_" for the blank of a radical form; any other mark ("-") gives nothing.
    void put(int lead, int trail, char mark)
    {
        const char letter = mark >= 'A' && mark <= 'Z' ? mark : mark == '_' ? ' ' : 0;
        m_letters[size_t(lead - 0x81) * 256 + size_t(trail)] = letter;
    }

    void loadLevel2()
    {
        forEachLine(u":/pinyin/gb2312-level2.txt"_s, [this](int lead, const QByteArray &marks) {
            if (lead < 0xD8 || lead > 0xF7 || marks.size() != 94)
                return;
            for (int i = 0; i < 94; ++i)
                put(lead, 0xA1 + i, marks[i]);
        });
    }

    void loadExtension()
    {
        forEachLine(u":/pinyin/gbk-extension.txt"_s, [this](int lead, const QByteArray &marks) {
            if (lead < 0x81 || lead > 0xFE)
                return;
            // Second bytes 40..7E, 80..FE under first bytes 81..A0, else 40..7E, 80..A0.
            const int last = lead < 0xA1 ? 0xFE : 0xA0;
            const qsizetype count = last - 0x40; // 0x7F is never a second byte
            if (marks.size() != count)
                return;
            int trail = 0x40;
            for (char mark : marks) {
                put(lead, trail, mark);
                trail = trail == 0x7E ? 0x80 : trail + 1;
            }
        });
    }

    std::vector<char> m_letters;
};

const LetterTable &letterTable()
{
    static const LetterTable table;
    return table;
}

// GBK bytes of the characters of name that GBK can hold; the others are left out, so that
// they never show up in a key as the "?" of a failed conversion.
QByteArray gbkBytesOf(const QString &name)
{
    bool ok = true;
    QByteArray bytes = toGbk(name, &ok);
    if (ok)
        return bytes;
    bytes.clear();
    const QStringView text(name);
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        bool charOk = true;
        const QByteArray one = toGbk(text.mid(i, len).toString(), &charOk);
        if (charOk)
            bytes += one;
        i += len;
    }
    return bytes;
}

} // namespace

QString CharFirstLetter(unsigned char h, unsigned char l)
{
    char letter = 0;
    if (h >= 0xA1 && h <= 0xFE && l >= 0xA1 && l <= 0xFE) {
        // GB2312 area: symbols A1–A9 and user-defined rows give nothing.
        if (h >= 0xB0 && h <= 0xD7)
            letter = level1Letter(h * 256 + l);
        else if (h >= 0xD8 && h <= 0xF7)
            letter = letterTable().at(h, l);
    } else {
        letter = letterTable().at(h, l); // GBK outside GB2312
    }
    return letter ? QString(QLatin1Char(letter)) : QString();
}

QString FirstLetterKey(const QString &name)
{
    const QByteArray bytes = gbkBytesOf(name);
    // 重 is zhòng in level 1, but the city is Chóngqìng.
    if (bytes == "\xD6\xD8\xC7\xEC")
        return u"CQ"_s;

    QString key;
    key.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            if (b != '[' && b != ']')
                key += QLatin1Char(char(b));
            ++i;
        } else if (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) {
            // Every GBK double-byte character is one unit, also when its first byte is
            // below 0xA0 (outside GB2312): no raw byte of it ever reaches the key.
            key += CharFirstLetter(b, static_cast<unsigned char>(bytes[i + 1]));
            i += 2;
        } else {
            // A byte standing alone: the euro sign 0x80 of code page 936 stays, like any
            // other sign; a first byte without its second byte adds nothing.
            const QString sign = fromGbk(bytes.mid(i, 1));
            if (sign.size() == 1 && sign[0] != QChar::ReplacementCharacter && !sign[0].isNull())
                key += sign;
            ++i;
        }
    }
    return key;
}

} // namespace pluvenor

// The zip helper every container of the program goes through: what it packs reads back
// entry for entry (names in UTF-8, found in any case, sizes declared, read in pieces), and
// bytes that are no archive, or an archive cut short, are refused with libzip's reason.
#include "common/Zip.h"

#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {
QByteArray ReadWhole(const ZipReader &zip, quint64 index)
{
    QByteArray data;
    zip.read(index, [&](const char *piece, qint64 size) { data.append(piece, qsizetype(size)); });
    return data;
}
} // namespace

TEST(Zip, PackedEntriesReadBack)
{
    QByteArray large(200000, 'x'); // more than one piece of 64 KiB
    for (qsizetype i = 0; i < large.size(); i += 7)
        large[i] = char('a' + i % 26);
    const std::vector<ZipEntry> entries = {
        {u"[Content_Types].xml"_s, QByteArray("<Types/>")},
        {u"xl/计算书.xml"_s, large},
        {u"空.txt"_s, QByteArray()},
    };
    for (int level : {0, 1, 9}) {
        const ZipReader zip(PackZip(entries, level));
        const std::vector<ZipReader::Item> items = zip.items();
        ASSERT_EQ(items.size(), entries.size()) << level;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(items[i].name, entries[i].name);
            ASSERT_TRUE(items[i].size.has_value());
            EXPECT_EQ(*items[i].size, quint64(entries[i].data.size()));
            EXPECT_EQ(ReadWhole(zip, items[i].index), entries[i].data) << entries[i].name.toStdString();
        }
        EXPECT_EQ(zip.locate(u"XL/计算书.XML"_s), std::optional<quint64>(1));
        EXPECT_EQ(zip.locate(u"xl/none.xml"_s), std::nullopt);
    }
}

TEST(Zip, WhatIsNoArchiveIsRefused)
{
    EXPECT_THROW(ZipReader(QByteArray("PK but not a zip file")), ZipError);
    const QByteArray packed = PackZip({{u"a.txt"_s, QByteArray(5000, 'a')}}, 6);
    EXPECT_THROW(ZipReader(packed.left(packed.size() / 2)), ZipError);
    EXPECT_THROW(ZipReader::fromFile(u"/nonexistent/folder/none.zip"_s, true), ZipError);
    // A piece handler may stop the reading by throwing.
    const ZipReader zip(packed);
    EXPECT_THROW(zip.read(0, [](const char *, qint64) { throw Error(u"stop"_s); }), Error);
}

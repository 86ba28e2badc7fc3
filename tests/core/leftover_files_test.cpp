// Temporary files left by killed runs: removed at the next start when the name is one of
// ours, the file is a regular file and older than a minute; everything else stays.
#include "common/LeftoverFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

namespace {

void makeFile(const QString &path, const QByteArray &data, int ageSeconds)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
    ASSERT_TRUE(f.flush()); // else the write at closing would make the file new again
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

} // namespace

TEST(LeftoverFilesTest, OnlyOldFilesOfOurNamesGo)
{
    QTemporaryDir tmp;
    const QString temp = tmp.path() + u"/tmp"_s, user = tmp.path() + u"/user"_s, trash = tmp.path() + u"/Trash/info"_s;
    const struct {
        QString path;
        QByteArray data;
        int age; // seconds
        bool removed;
    } cases[] = {
        {temp + u"/pluvenor-a1B2c3.db"_s, "copy", 120, true},
        {temp + u"/pluvenor-a1B2c3.db.keep"_s, "", 120, false},
        {temp + u"/pluvenor-a1B2c.db"_s, "five letters", 120, false},
        {temp + u"/pluvenor-x9y8z7.db"_s, "a running program's copy", 10, false},
        {temp + u"/other-a1B2c3.db"_s, "not ours", 120, false},
        {user + u"/自定义管道.ini.Ab12Cd"_s, "half written", 120, true},
        {user + u"/自定义暴雨强度公式.txt.zZ9yY8"_s, "half written", 3600, true},
        {user + u"/自定义暴雨强度公式.txt.zZ9yY8"_s.replace(u"zZ9yY8"_s, u"young1"_s), "being written", 5, false},
        {user + u"/自定义管道.ini.bak"_s, "the user's backup", 120, false},
        {user + u"/自定义管道.ini"_s, "the file itself", 120, false},
        {user + u"/其他.txt.Ab12Cd"_s, "someone else's", 120, false},
        {trash + u"/计算书.xlsx.trashinfo"_s, "", 120, true},
        {trash + u"/old.xlsx.trashinfo"_s, "[Trash Info]\nPath=/x/old.xlsx\n", 120, false},
        {trash + u"/new.xlsx.trashinfo"_s, "", 5, false},
    };
    for (const auto &c : cases)
        makeFile(c.path, c.data, c.age);
    // A link with one of our names is never followed nor removed.
    ASSERT_TRUE(QFile::link(user + u"/自定义管道.ini"_s, temp + u"/pluvenor-L1nk00.db"_s));

    LeftoverPlaces places;
    places.tempFolder = temp;
    places.savedFiles
        = {user + u"/自定义暴雨强度公式.txt"_s, user + u"/自定义管道.ini"_s, tmp.path() + u"/config/options.ini"_s};
    places.trashInfoFolder = trash;
    const QStringList removed = RemoveLeftoverFiles(places);
    for (const auto &c : cases) {
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed) << c.path.toStdString();
        EXPECT_EQ(removed.contains(c.path), c.removed) << c.path.toStdString();
    }
    EXPECT_TRUE(QFileInfo(temp + u"/pluvenor-L1nk00.db"_s).isSymLink());
}

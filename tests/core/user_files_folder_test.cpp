// Where the user files live: beside a writable program, else in the user's data folder.
#include "common/UserFilesFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pluvenor;
using namespace Qt::Literals::StringLiterals;

TEST(UserFilesFolder, BesideAWritableProgramElseTheDataFolder)
{
    QTemporaryDir dir;
    const QString exe = dir.filePath(u"bin"_s);
    QDir().mkpath(exe);
    const QString data = dir.filePath(u"data/Tarvelin/Pluvenor"_s);
    EXPECT_EQ(UserFilesFolder(exe, data), exe + u'/');
    EXPECT_FALSE(QFileInfo::exists(data));
    EXPECT_EQ(QDir(exe).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // A program folder nothing can be created in (even for root): below a plain file.
    QFile blocker(dir.filePath(u"file"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(IsWritableFolder(blocker.fileName() + u"/bin"_s));
    EXPECT_EQ(UserFilesFolder(blocker.fileName() + u"/bin"_s, data), data + u'/');
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_TRUE(UserDataFolder().endsWith(u"/Tarvelin/Pluvenor/"_s));
}

// Opening only regular files, and setting a file aside without replacing anything.

#include "PipeWaits.h"
#include "RegularFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(RegularFileTest, ReadAllRefusesWhatIsNotARegularFileOrTooLarge)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(TestFiles::writeAll(file, "12345"));
    QByteArray bytes;
    EXPECT_TRUE(RegularFile::readAll(file, &bytes, 5));
    EXPECT_EQ(bytes, QByteArray("12345"));
    EXPECT_FALSE(RegularFile::readAll(file, &bytes, 4));
    EXPECT_TRUE(bytes.isEmpty());

    // Past what a QByteArray holds: refused before a byte is read (sparse, so it costs no disk).
    const QString huge = dir.filePath(QStringLiteral("huge"));
    ASSERT_TRUE(TestFiles::writeSparse(huge, TestFiles::overTwoGiB));
    EXPECT_FALSE(RegularFile::readAll(huge, &bytes, 1024));
    EXPECT_TRUE(bytes.isEmpty());

    EXPECT_FALSE(RegularFile::readAll(dir.path(), &bytes, 5));
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    bool read = true;
    EXPECT_TRUE(endsWithoutWaitingOnPipe([&] { read = RegularFile::readAll(fifo, &bytes, 5); }, fifo));
    EXPECT_FALSE(read);
}

TEST(RegularFileTest, MoveAsideNeverReplacesAnything)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kalvoro.conf"));
    ASSERT_TRUE(TestFiles::writeAll(file, "first"));
    EXPECT_EQ(RegularFile::moveAside(file, QStringLiteral(".damaged")), file + QStringLiteral(".damaged"));
    EXPECT_FALSE(QFile::exists(file));

    // The next one finds the first still there and takes the next free name.
    ASSERT_TRUE(TestFiles::writeAll(file, "second"));
    EXPECT_EQ(RegularFile::moveAside(file, QStringLiteral(".damaged")), file + QStringLiteral(".damaged.2"));
    EXPECT_EQ(TestFiles::readAll(file + QStringLiteral(".damaged")), QByteArray("first"));
    EXPECT_EQ(TestFiles::readAll(file + QStringLiteral(".damaged.2")), QByteArray("second"));

    // A pipe is moved as it is, without being opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(RegularFile::moveAside(file, QStringLiteral(".damaged")), file + QStringLiteral(".damaged.3"));
    EXPECT_EQ(RegularFile::kindOf(file + QStringLiteral(".damaged.3")), RegularFile::Kind::Other);

    EXPECT_TRUE(RegularFile::moveAside(dir.filePath(QStringLiteral("none")), QStringLiteral(".x")).isEmpty());
}

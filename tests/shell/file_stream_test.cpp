#include "shell/file_stream.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("data.bin");
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            content_.append(static_cast<char>(i));
        f.write(content_);
    }
    QByteArray fileBytes() const
    {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
    QString path_;
    QByteArray content_;
};

TEST_F(FileStreamTest, MissingOrUnopenableFileIsEmptyAndUnreadable)
{
    for (const QString& path : {dir_.filePath("missing.pdf"), dir_.path(), QString()}) {
        SCOPED_TRACE(path.toStdString());
        CPE_FileStream s(nullptr, path, CPE_FileStream::modeRead | CPE_FileStream::typeBinary);
        char buf[4] = {};
        EXPECT_FALSE(s.isOpen());
        EXPECT_EQ(s.GetSize(), 0);
        EXPECT_EQ(s.ReadBlock(buf, 0, 0), 0);
        EXPECT_EQ(s.ReadBlock(buf, 0, sizeof buf), 0);
        EXPECT_EQ(s.WriteBlock("x", 1), 0);
        EXPECT_EQ(s.WriteBlock("x", 0, 1), 0);
        EXPECT_EQ(s.Flush(), 0);
    }
}

TEST_F(FileStreamTest, ReadsBlocksAtOffsets)
{
    int source = 0;
    CPE_FileStream s(&source, path_, CPE_FileStream::modeRead | CPE_FileStream::typeBinary);
    ASSERT_TRUE(s.isOpen());
    EXPECT_EQ(s.source(), &source);
    EXPECT_EQ(s.GetSize(), 200);
    char buf[16];
    ASSERT_EQ(s.ReadBlock(buf, 100, 16), 1);
    EXPECT_EQ(QByteArray(buf, 16), content_.mid(100, 16));
    // Unsupported sequential reading and ranges.
    EXPECT_EQ(s.ReadBlock(buf, sizeof buf), 0u);
    EXPECT_EQ(s.SetRange(0, 10), 0);
    EXPECT_EQ(s.IsEOF(), 0);
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(s.ReadBlock(buf, -1, 4), 0);
}

TEST_F(FileStreamTest, ReadPastTheEndAnswersOneAndZeroesTheRest)
{
    CPE_FileStream s(nullptr, path_, CPE_FileStream::modeRead);
    QByteArray buf(100, '\xAA');
    ASSERT_EQ(s.ReadBlock(buf.data(), 190, 100), 1);
    EXPECT_EQ(buf.left(10), content_.right(10));
    EXPECT_EQ(buf.mid(10), QByteArray(90, '\0'));
    EXPECT_EQ(s.ReadBlock(buf.data(), 1000, 10), 1);
}

TEST_F(FileStreamTest, WritesAtOffsetsAndAppends)
{
    {
        CPE_FileStream s(
            nullptr, path_, CPE_FileStream::modeReadWrite | CPE_FileStream::typeBinary);
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(s.WriteBlock("ABCD", 10, 4), 1);
        EXPECT_EQ(s.WriteBlock("tail", 4), 1);
        EXPECT_EQ(s.GetSize(), 204);
        EXPECT_EQ(s.Flush(), 1);
        char buf[4];
        ASSERT_EQ(s.ReadBlock(buf, 10, 4), 1);
        EXPECT_EQ(QByteArray(buf, 4), "ABCD");
    }
    QByteArray expected = content_;
    expected.replace(10, 4, "ABCD");
    expected.append("tail");
    EXPECT_EQ(fileBytes(), expected);
}

TEST_F(FileStreamTest, OpenModesCreateTruncateOrKeep)
{
    const QString fresh = dir_.filePath("new.pdf");
    {
        CPE_FileStream s(nullptr, fresh, CPE_FileStream::modeWrite);
        EXPECT_FALSE(s.isOpen());  // no create flag: the file must exist
    }
    {
        CPE_FileStream s(nullptr, fresh, CPE_FileStream::modeCreate | CPE_FileStream::modeWrite);
        ASSERT_TRUE(s.isOpen());
        EXPECT_EQ(s.WriteBlock("%PDF", 4), 1);
    }
    EXPECT_EQ(QFile(fresh).size(), 4);
    {
        CPE_FileStream s(nullptr, path_,
            CPE_FileStream::modeCreate | CPE_FileStream::modeNoTruncate |
                CPE_FileStream::modeReadWrite);
        EXPECT_EQ(s.GetSize(), 200);
    }
    {
        CPE_FileStream s(
            nullptr, path_, CPE_FileStream::modeCreate | CPE_FileStream::modeReadWrite);
        EXPECT_EQ(s.GetSize(), 0);
    }
    CPE_FileStream readOnly(nullptr, fresh, CPE_FileStream::modeRead);
    EXPECT_EQ(readOnly.WriteBlock("x", 0, 1), 0);
    EXPECT_EQ(QFile(fresh).size(), 4);
}

}  // namespace

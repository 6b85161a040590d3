// The queue's JPEG filter ended as cupsd ends a cancelled job's filters (SIGTERM) while the PDF
// filter after it still reads: the copies of the picture it made leave /tmp with it.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "qx_test_app.h"

namespace {

// Saves a 40 x 30 picture as JPEG and puts empty APP1 segments between its two-byte start marker
// and the rest. Each segment is four bytes: the marker, then a length of 2 that counts only
// itself, so 20000 of them make the file 80000 bytes longer without changing the picture.
QByteArray jpegAfterEmptyMarkers(int markers)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    QByteArray empty;
    for (int i = 0; i < markers; ++i)
        empty.append("\xFF\xE1\x00\x02", 4);
    // The start-of-image marker has to stay first, so the segments go in after byte 2.
    return jpeg.left(2) + empty + jpeg.mid(2);
}

}  // namespace

TEST(JpegFilter, SigtermRemovesTheCopiesOfThePicture)
{
    qx::test::ensureApp();
    const QString filter =
        QFileInfo(QStringLiteral(QX_BACKEND)).absolutePath() + QStringLiteral("/quorixpdf-jpeg");
    ASSERT_TRUE(QFileInfo::exists(filter));
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("filter")));
    // The PDF filter after it: notes the file it was given, then reads until its input ends.
    const QString told = dir.filePath(QStringLiteral("told.txt"));
    QFile pages(dir.filePath(QStringLiteral("filter/quorixpdf-pages")));
    ASSERT_TRUE(pages.open(QIODevice::WriteOnly));
    // Argument 6 of a CUPS filter is the file to print. Its name is written to a .part file and
    // then renamed, so once the awaited file exists it is complete. The exec turns the shell into
    // cat, which runs until its input ends.
    pages.write(("#!/bin/sh\nprintf '%s' \"$6\" > " + told.toUtf8() + ".part && mv " +
        told.toUtf8() + ".part " + told.toUtf8() + "\nexec cat > /dev/null\n"));
    pages.close();
    pages.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString picture = dir.filePath(QStringLiteral("picture.jpg"));
    QFile jpeg(picture);
    ASSERT_TRUE(jpeg.open(QIODevice::WriteOnly));
    jpeg.write(jpegAfterEmptyMarkers(20000));
    jpeg.close();

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVERBIN"), dir.path());
    env.remove(QStringLiteral("PPD"));
    p.setProcessEnvironment(env);
    p.start(filter,
        {QStringLiteral("1"), QStringLiteral("user"), QStringLiteral("title"), QStringLiteral("1"),
            QString(), picture});
    ASSERT_TRUE(p.waitForStarted());
    ASSERT_TRUE(qx::test::waitUntil([&] { return QFileInfo::exists(told); }));
    QFile note(told);
    ASSERT_TRUE(note.open(QIODevice::ReadOnly));
    const QFileInfo placed(QString::fromUtf8(note.readAll()));
    const QString folder = placed.absolutePath();
    EXPECT_TRUE(folder.startsWith(QLatin1String("/tmp/quorixpdf-jpeg-")));
    EXPECT_TRUE(placed.exists());
    // The picture's copy lies in the same folder as the file handed to the next filter, so both
    // paths can be checked again after the signal.
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/picture.jpg")));

    p.terminate();
    ASSERT_TRUE(p.waitForFinished(20000));
    // Death by the signal and a non-zero exit code both pass; only a normal exit with code 0 would
    // report the cancelled job as printed.
    EXPECT_FALSE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0);
    p.closeWriteChannel();
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/picture.jpg")));
    EXPECT_FALSE(QFileInfo::exists(placed.filePath()));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

/*
 * Tables of input and expected output drive the path helpers: the split into drive, folder, title
 * and extension, the getters for its single parts, the title made from a URL, percent decoding and
 * the check of a file's extension. In the split the closing slash goes with the folder and the dot
 * with the extension, so folder, title and extension joined give the path again. The URL title
 * shows the same cut followed by decoding and cleaning. The table loops set SCOPED_TRACE, so a
 * failure names the input it came from.
 */
#include "shell/path_utils.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
    const char* path;
    const char* folder;
    const char* title;
    const char* extension;
};

TEST(SplitPathTest, SplitsAtTheLastSlashAndTheLastDot)
{
    const SplitCase cases[] = {
        {"/home/ann/Report.final.pdf", "/home/ann/", "Report.final", ".pdf"},
        {"Report.pdf", "", "Report", ".pdf"},
        {"/home/ann/README", "/home/ann/", "README", ""},
        {"/home/ann/", "/home/ann/", "", ""},
        {"/home/ann/.profile", "/home/ann/", "", ".profile"},
        {"/home/a.b/file", "/home/a.b/", "file", ""},
        {"https://example.com/docs/guide.html", "https://example.com/docs/", "guide", ".html"},
        {"", "", "", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The drive starts as "x" so that the check for an empty one proves SplitPath writes it.
        QString drive = "x", folder, title, ext;
        SplitPath(QString::fromUtf8(c.path), &drive, &folder, &title, &ext);
        EXPECT_EQ(drive, "");
        EXPECT_EQ(folder, QString::fromUtf8(c.folder));
        EXPECT_EQ(title, QString::fromUtf8(c.title));
        EXPECT_EQ(ext, QString::fromUtf8(c.extension));
        EXPECT_EQ(GetPathDirectory(QString::fromUtf8(c.path)), QString::fromUtf8(c.folder));
        EXPECT_EQ(GetPathFileName(QString::fromUtf8(c.path)),
            QString::fromUtf8(c.title) + QString::fromUtf8(c.extension));
    }
}

TEST(SplitPathTest, NullOutputsAndNullPathAreAccepted)
{
    SplitPath(QString(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetPathTitle(QString()), "");
    EXPECT_EQ(GetPathDrive("/a/b.pdf"), "");
}

TEST(SplitPathTest, OverlongPartGivesEmptyParts)
{
    // A title may hold kPathTitleSize - 1 characters. With one more the whole split comes back
    // empty, folder and extension included, though those two would fit by themselves.
    const QString longTitle(qx::shell::kPathTitleSize, u'n');
    EXPECT_EQ(GetPathDirectory("/tmp/" + longTitle + ".pdf"), "");
    EXPECT_EQ(GetPathExtension("/tmp/" + longTitle + ".pdf"), "");
    const QString fits(qx::shell::kPathTitleSize - 1, u'n');
    EXPECT_EQ(GetPathTitle("/tmp/" + fits + ".pdf"), fits);
    // Folders may be far longer than the classic 255 characters.
    const QString deep = "/" + QString(1000, u'd') + "/";
    EXPECT_EQ(GetPathDirectory(deep + "a.pdf"), deep);
}

TEST(GetPathDirectoryTest, BareNameIsEmptyFullPathEndsWithSlash)
{
    EXPECT_EQ(GetPathDirectory("file.pdf"), "");
    EXPECT_EQ(GetPathDirectory("/srv/docs/file.pdf"), "/srv/docs/");
}

TEST(GetFileTitleFromUrlTest, TitleIsCutDecodedAndCleaned)
{
    const struct {
        const char* url;
        // In doc.pdf?v=1.2 the last dot stands in the query, so .pdf stays in the title, while
        // My%20File.pdf?x=1 loses it. %2F becomes a slash only after the cut and then turns into
        // _, as does the control character 4 from %4g.
        const char16_t* title;
    } cases[] = {
        {"https://example.com/files/My%20File.pdf?x=1", u"My File"},
        {"https://example.com/files/doc.pdf?v=1.2", u"doc.pdf"},
        {"/home/ann/My%20File.pdf", u"My File"},
        {"https://example.com/a%2Fb.pdf", u"a_b"},
        {"https://example.com/%41%4a%6b", u"AJk"},
        {"https://example.com/100%.pdf", u"100%"},
        {"https://example.com/%4g.pdf", u"_g"},
        {"https://example.com/caf%E9.pdf", u"caf\u00e9"},
        {"https://example.com/", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GetFileTitleFromUrl(QString::fromUtf8(c.url)), QString::fromUtf16(c.title));
    }
}

TEST(PercentDecodeTest, DecodesOneOrTwoDigits)
{
    EXPECT_EQ(qx::shell::percentDecode("a%20b"), "a b");
    EXPECT_EQ(qx::shell::percentDecode("%7e%7E"), "~~");
    // x is no hex digit, so %7 alone gives character 7 and x stays. In %%41 the first percent sign
    // has no digit after it and stays too.
    EXPECT_EQ(qx::shell::percentDecode("%7x"), QString(QChar(7)) + "x");
    EXPECT_EQ(qx::shell::percentDecode("%A"), QString(QChar(10)));
    EXPECT_EQ(qx::shell::percentDecode("%%41"), "%A");
    EXPECT_EQ(qx::shell::percentDecode("50%"), "50%");
    EXPECT_EQ(qx::shell::percentDecode("%zz"), "%zz");
}

TEST(EnsurePathExtensionTest, KeepsMatchingAppendsOrRefuses)
{
    const struct {
        const char* path;
        bool append;
        bool result;
        const char* after;
    } cases[] = {
        {"/tmp/report", true, true, "/tmp/report.pdf"},
        {"/tmp/REPORT.PDF", true, true, "/tmp/REPORT.PDF"},
        {"/tmp/report.PDF", false, true, "/tmp/report.PDF"},
        {"/tmp/notes.txt", false, false, "/tmp/notes.txt"},
        {"/tmp/notes.txt", true, true, "/tmp/notes.txt.pdf"},
        {"/tmp/v1.0/report", true, true, "/tmp/v1.0/report.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        QString path = QString::fromUtf8(c.path);
        // The path is changed in place; a refusal returns false and leaves it as it was.
        EXPECT_EQ(EnsurePathExtension(path, ".pdf", c.append), c.result);
        EXPECT_EQ(path, QString::fromUtf8(c.after));
    }
}

}  // namespace

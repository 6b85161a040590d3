#include "host/string_table.h"

#include <gtest/gtest.h>

namespace {

TEST(StringTableTest, ProgramTableHasTheProgramsTexts)
{
    struct Case {
        unsigned id;
        const char16_t* text;
    } cases[] = {
        {5238, u"QuorixPDF"},
        {5533, u"points"},
        {5189, u"inch"},
        {5532, u"cm"},
        {5267, u"pc"},
        {5131, u"Untitled"},
        {61700, u"Failed to create empty document."},
        {5128,
            u"There was an error when opening this file. The file is corrupted and could not be "
            u"repaired.  "},
        {5040,
            u"The document could not be saved. \nThe file may be read-only, or opened by another "
            u"application. "
            u"Please save the document with a different name."},
        {3112, u"Cop&y\tCtrl+C"},
        {5335,
            u"This document is trying to send an email to:\n\n%s\n\nIf you trust the email, click "
            u"\"Yes\", "
            u"otherwise click \"No\". \n"},
        {6125, u"The document \"%s\" is no longer available and will be closed."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qx::host::LoadResourceString(c.id), QString::fromUtf16(c.text)) << c.id;

    // Every id the host and the document code name has a text.
    for (unsigned id : {3113u, 4245u, 4252u, 4253u, 5037u, 5038u, 5046u, 5050u, 5192u, 5220u, 5256u,
             5300u, 5334u, 5390u, 5391u, 5392u, 5396u, 5405u, 5430u, 5435u, 5460u, 6068u, 19714u,
             61697u, 61698u, 61832u})
        EXPECT_FALSE(qx::host::LoadResourceString(id).isEmpty()) << id;
    EXPECT_TRUE(qx::host::LoadResourceString(1).isEmpty());
}

TEST(StringTableTest, FileFormat)
{
    qx::host::StringTable t;
    QStringList problems;
    t.addFile("# comment\r\n\r\n10\tten\\tTab\r\n11\ta \\\\n b \\x\n12\ttrailing  \nbad "
              "line\n13\tfirst\n13\tsecond\n",
        QStringLiteral("t.txt"), &problems);
    EXPECT_EQ(t.text(10), QStringLiteral("ten\tTab"));
    EXPECT_EQ(t.text(11), QStringLiteral("a \\n b \\x"));
    EXPECT_EQ(t.text(12), QStringLiteral("trailing  "));
    EXPECT_EQ(t.text(13), QStringLiteral("second"));
    EXPECT_EQ(t.size(), 4);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("t.txt:6")));
}

}  // namespace

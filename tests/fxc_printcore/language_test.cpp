// The language service: which file beside the library is used, lookups of dialogs, controls and
// strings, the escapes, and the resource texts as the fallback.
#include "fxc_fixture.h"

#include "fxc_printcore/fxc_language.h"
#include "fxc_printcore/fxc_window.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

namespace qx::fxc::test {
namespace {

// Checks which language file is picked up from a folder, how its tree is searched and when the
// resource texts step in. The tests write this sample into their private folder, load it through a
// language object that has been given a resource instance, and then ask for strings and dialog
// texts. The sample holds the edge cases on purpose: empty texts, groups at two depths and
// escapes. In the raw literal a backslash followed by n stays two characters, so the line feed has
// to come from the code under test.
const char kFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Language>
  <Dialogs>
    <Dialog id="200" text="Allgemein">
      <Control id="11" text="Ordner\nwählen"/>
      <Control id="12" text="C:\x\ntext"/>
    </Dialog>
    <Dialog id="201" text="">
      <Group>
        <Control id="21" text="In der Gruppe"/>
        <Inner><Control id="22" text="Zu tief"/></Inner>
      </Group>
      <Group2><Control id="23" text="Zweite Gruppe"/></Group2>
    </Dialog>
  </Dialogs>
  <Strings>
    <String id="2201" text="Zoll"/>
    <String id="2202" text=""/>
  </Strings>
</Language>
)";

class Language : public FxcFixture {
protected:
    // Opening for writing empties an existing file, and the file is closed on return, so the
    // content is on disk before it is loaded.
    void write(const QString& name, const QByteArray& content)
    {
        QFile file(Folder() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Supplies the fallback texts, such as "Inch" for string 2201 and "Centimeter" for 2202.
    CFXC_Resources resources;
};

// The plain name is refused despite good content, any accepted file needs a language suffix, and
// the 19 bytes of the last case are too few.
TEST_F(Language, OnlyALongEnoughCreatorLanguageFileIsUsed)
{
    const struct {
        const char* name;
        QByteArray content;
        bool used;
    } cases[] = {
        {"creator_language.xml", kFile, false},
        {"creator_language_fr.xml", kFile, true},
        {"creator_language_de.xml", "<Language><Dialogs>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of earlier cases, as the usable one would otherwise still be found.
        for (const QString& old : QDir(Folder()).entryList(QDir::Files))
            QFile::remove(Folder() + u'/' + old);
        write(QString::fromLatin1(c.name), c.content);
        CFXC_Language language;
        language.SetInstance(resources.Instance());
        EXPECT_EQ(language.LoadLanguageFile(Folder()), c.used);
        char16_t text[32] = {};
        // The call succeeds in every case; just the text tells whether the file or the resources
        // answered. A dialog has no such fallback and reports 0 without a file.
        EXPECT_EQ(language.LoadString(2201, text, 32), 1);
        EXPECT_EQ(
            QString::fromUtf16(text), c.used ? QStringLiteral("Zoll") : QStringLiteral("Inch"));
        QWidget dialog;
        EXPECT_EQ(language.LocalizeDialog(&dialog, 200), c.used ? 1 : 0);
    }
}

TEST_F(Language, LookupsFollowTheFilesStructure)
{
    write(QStringLiteral("creator_language_de.xml"), kFile);
    CFXC_Language language;
    language.SetInstance(resources.Instance());
    ASSERT_TRUE(language.LoadLanguageFile(Folder()));
    // An empty control id and "0" both mean the dialog itself. An unknown escape such as
    // backslash-x ends the replacing, so the line feed escape after it stays as typed.
    const struct {
        const char* dialog;
        const char* control;
        QString expected;  // null: not found
        const char* what;
    } cases[] = {
        {"200", "", QStringLiteral("Allgemein"), "the dialog's own text"},
        {"200", "0", QStringLiteral("Allgemein"), "control 0"},
        {"200", "11", QStringLiteral("Ordner\nwählen"), "a line feed"},
        {"200", "12", QStringLiteral("C:\\x\\ntext"), "nothing replaced after a backslash-x"},
        {"201", "21", QStringLiteral("In der Gruppe"), "one grouping level"},
        {"201", "22", QString(), "a second grouping level is not searched"},
        {"201", "23", QString(), "a second grouping element is not searched"},
        {"202", "", QString(), "an unknown dialog"},
        {"", "", QString(), "no id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(language.Lookup(QStringLiteral("Dialogs"), QString::fromLatin1(c.dialog),
                      QString::fromLatin1(c.control)),
            c.expected);
    }
    // A backslash at the very end has nothing to escape and is kept.
    EXPECT_EQ(UnescapeLanguageText(QStringLiteral("a\\tb\\nc\\")), QStringLiteral("a\tb\nc\\"));

    char16_t text[32] = {u'x'};
    EXPECT_EQ(language.LoadString(2202, text, 32), 1);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("Centimeter")) << "an empty text falls back";
    // The size includes the terminating zero, so room for 3 leaves "Zo".
    EXPECT_EQ(language.LoadString(2201, text, 3), 1);
    EXPECT_EQ(QString::fromUtf16(text), QStringLiteral("Zo"));
    // Dialog 201 exists with an empty text, which is a success that writes an empty string. An
    // unknown dialog returns 0 and leaves the buffer as it was, which the "x" set in between makes
    // visible.
    EXPECT_EQ(language.GetDialogText(201, text, 32), 1);
    EXPECT_EQ(text[0], 0);
    text[0] = u'x';
    EXPECT_EQ(language.GetDialogText(999, text, 32), 0);
    EXPECT_EQ(text[0], u'x') << "untouched";

    // Child widgets are matched by their control id. The file has no control 99 in dialog 200, so
    // the label keeps its text.
    QWidget dialog;
    auto* folder = new QPushButton(QStringLiteral("Folder"), &dialog);
    SetDlgCtrlID(folder, 11);
    auto* other = new QLabel(QStringLiteral("Resource text"), &dialog);
    SetDlgCtrlID(other, 99);
    EXPECT_EQ(language.LocalizeDialog(&dialog, 200), 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Allgemein"));
    EXPECT_EQ(folder->text(), QStringLiteral("Ordner\nwählen"));
    EXPECT_EQ(other->text(), QStringLiteral("Resource text"));

    CFXC_Language none;
    EXPECT_EQ(none.LoadString(2201, text, 32), 0) << "neither a file nor an instance";
}

}  // namespace
}  // namespace qx::fxc::test

/*
 * Tests the language layer from the stored language id to the texts shown in dialogs and menus. A
 * test writes an enciphered XML file into a temporary program folder, stores a language id and
 * calls InitUILanguage, which reads both; lookups and retexting then work on the loaded file.
 * Message box, dialog, screen resolution and log are replaced by lambdas that record into the
 * fixture or answer from it. The language state and services are not part of the fixture object,
 * so they are reset around each test.
 */
#include "host_settings_fixture.h"
#include "qx_test_app.h"

#include "host/arc4.h"
#include "host/lang.h"
#include "host/lang_resource_provider.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qx::host;

namespace {

// Widgets need an application object, so one is set up before the first test runs.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { qx::test::ensureApp(); }
};
// The initialiser registers the environment before the tests start. GoogleTest takes ownership, so
// nothing here deletes it.
const auto* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A raw literal, so \n and \t stay two characters each and reach the reader as escapes. String
// 5131 is empty on purpose, 901 holds an unknown escape and 902 ends in a backslash. Menu items
// are keyed by position path, by command id or by the original text. Changing an entry can change
// what several tests prove.
const char* const kGermanXml = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<Language>
  <QelPDF>
    <Strings>
      <s id="5238" text="QuorixPDF (de)"/>
      <s id="5533" text="Punkte"/>
      <s id="5131" text=""/>
      <s id="900" text="eins\nzwei\tdrei"/>
      <s id="901" text="a\xb\nc"/>
      <s id="902" text="Ende\"/>
    </Strings>
    <Dialogs>
      <d id="6734" text="Neustart">
        <c id="2870" text="Bitte neu starten."/>
        <group>
          <c id="1" text="Jetzt" left="0" top="0" width="80" height="14"/>
          <c id="2" text="Später" left="0" top="0" width="0" height="14"/>
        </group>
      </d>
      <d id="100" text="Platz" left="10" top="20" width="200" height="100">
        <c id="5" text="Feld" left="10" top="6" width="40" height="12"/>
        <c id="6" text="IP"/>
      </d>
    </Dialogs>
    <Menus>
      <m id="3249">
        <i id="|1" text="Bearbeiten"/>
        <i id="|1|0" text="Gehe zu"/>
        <i id="501" text="Erste Seite"/>
        <i id="600" text="Kopieren"/>
      </m>
      <m id="128">
        <i id="Zoom\tCtrl+M" text="Zoomen"/>
        <i id="700" text="Vergrößern"/>
      </m>
    </Menus>
  </QelPDF>
  <Forms>
    <Strings><s id="5238" text="Formular"/></Strings>
  </Forms>
</Language>
)xml";

// A resource source that knows two strings and one dialog. Other string ids get an empty text,
// which the lookup test needs to tell an empty answer from no provider.
class StringProvider : public IReader_ResourceProvider {
public:
    QByteArray LoadResourceData(unsigned, int) override { return {}; }
    QString& LoadString(QString& out, unsigned id) override
    {
        out = id == 5131 || id == 5238 ? QStringLiteral("provider %1").arg(id) : QString();
        return out;
    }
    bool LoadDialogTexts(unsigned id, QString* caption, QList<QPair<int, QString>>* items) override
    {
        if (id != 100)
            return false;
        *caption = QStringLiteral("Template caption");
        items->append({5, QStringLiteral("Template field")});
        // An empty template text, for the check that such an item leaves its control as it is.
        items->append({6, QString()});
        return true;
    }
};

class LangTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        // Must run first, because the registry handed to the services below is made there.
        SettingsFixture::SetUp();
        ResetLanguageState();
        LanguageServices services;
        services.registry = m_reg.get();
        services.programFolder = [this] { return m_dir.filePath(QStringLiteral("program")); };
        services.messageBox = [this](const QString& text, unsigned flags) {
            m_messages.append(text);
            m_flags = flags;
            return 1;
        };
        // Reads m_dpi at the time of the call, so a test may change the resolution after SetUp.
        services.screenDpiX = [this] { return m_dpi; };
        services.log = [this](const QString& text) { m_log.append(text); };
        // Nothing is shown: the title is noted while the dialog exists, and the answer is the one
        // the test has chosen.
        services.runDialog = [this](QDialog& dialog) {
            m_dialogTitle = dialog.windowTitle();
            return m_dialogAnswer;
        };
        SetLanguageServices(std::move(services));
    }
    void TearDown() override
    {
        // The services hold this fixture's registry pointer and lambdas that capture it. They are
        // emptied before the base class destroys the registry.
        ResetLanguageState();
        SetLanguageServices({});
        SettingsFixture::TearDown();
    }

    // Enciphers bytes and writes them below the program folder, making missing folders on the way.
    // A different key produces a file that the reader cannot decipher.
    QString writeFile(
        const QString& relative, QByteArray bytes, const QByteArray& key = kLanguageFileKey)
    {
        const QString path = m_dir.filePath(QStringLiteral("program/") + relative);
        QDir().mkpath(QFileInfo(path).path());
        // Works in place on the by-value parameter, so the caller's text stays plain and can be
        // used again.
        arc4Crypt(bytes, key);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Writes the setting directly and not through SetUILanguageId, so that tests can also store
    // malformed or unknown ids.
    void storeLanguage(const QString& text)
    {
        m_reg->WriteProfileString(
            QStringLiteral("CmnSettings\\Lan"), QStringLiteral("lang_id"), &text);
    }
    QString storedLanguage()
    {
        // The default text lets a failed comparison show that the value is absent and not merely
        // empty.
        return m_reg->GetProfileString(QStringLiteral("CmnSettings\\Lan"),
            QStringLiteral("lang_id"), QStringLiteral("<missing>"));
    }
    // Loads the German file through the start-up path.
    void loadGerman()
    {
        writeFile(QStringLiteral("lang/de_de/lang_de_de.xml"), kGermanXml);
        storeLanguage(QStringLiteral("15d"));
        InitUILanguage();
        // A failed assertion only leaves this helper; the calling test carries on.
        ASSERT_TRUE(IsLanguageFileLoaded());
    }
    static QString text(
        const QByteArray& section, unsigned id, IReader_ResourceProvider* provider = nullptr)
    {
        QString out;
        return LoadLangStringEx(out, provider, section, id);
    }

    QStringList m_messages;
    unsigned m_flags = 0;
    QStringList m_log;
    int m_dpi = 96;
    int m_dialogAnswer = QDialog::Rejected;
    QString m_dialogTitle;
};

TEST_F(LangTest, LanguageTableAndCodes)
{
    EXPECT_EQ(g_languageTable.size(), 76u);
    EXPECT_EQ(GetLanguageCode(15), QStringLiteral("de_de"));
    // Ids 15 and 49116 share the code de_de but name different files, so a code alone does not
    // identify an entry.
    EXPECT_EQ(GetLanguageCode(49116), QStringLiteral("de_de"));
    EXPECT_EQ(GetLanguageCode(99), QStringLiteral("en_us"));
    ASSERT_NE(FindLanguageEntry(49116), nullptr);
    EXPECT_STREQ(FindLanguageEntry(49116)->name, "German");
    EXPECT_EQ(QString::fromUtf16(FindLanguageEntry(49116)->fileName),
        QStringLiteral("mts_lang_de_de.xml"));
    EXPECT_EQ(
        QString::fromUtf16(FindLanguageEntry(38)->fileName), QStringLiteral("lang_es_la.xml"));
    EXPECT_EQ(FindLanguageEntry(49101), nullptr);
    EXPECT_EQ(FindLanguageEntry(49140), nullptr);
    // An unknown id gets the English code above but no file path, so it cannot lead to a file
    // being loaded.
    EXPECT_TRUE(GetLanguageFilePath(99).isEmpty());
}

TEST_F(LangTest, StoredLanguageId)
{
    struct Case {
        const char* stored;
        std::uint16_t expected;
    } cases[] = {{"15d", 15}, {"15", 15}, {"", 0}, {"x", 0}, {" 49116d", 49116}};
    // The number is read from the front: a leading blank is accepted and the trailing d is
    // ignored, so " 49116d" gives 49116. Text without a leading number gives 0.
    for (const Case& c : cases) {
        storeLanguage(QString::fromLatin1(c.stored));
        EXPECT_EQ(GetUILanguageId(), c.expected) << c.stored;
    }
    m_reg->WriteProfileString(
        QStringLiteral("CmnSettings\\Lan"), QStringLiteral("lang_id"), nullptr);
    EXPECT_EQ(GetUILanguageId(), 0);
    // Stores the id with a trailing d and makes it current at once, without a restart of the
    // language layer.
    SetUILanguageId(15);
    EXPECT_EQ(storedLanguage(), QStringLiteral("15d"));
    EXPECT_EQ(GetCurrentLanguageId(), 15);
}

TEST_F(LangTest, MissingLanguageFiles)
{
    storeLanguage(QStringLiteral("15d"));
    InitUILanguage();
    EXPECT_FALSE(IsLanguageFileLoaded());
    // With no file for id 15, the setting falls back to 0 and the user is not told. For 49116
    // below, the same fallback comes with one message.
    EXPECT_EQ(storedLanguage(), QStringLiteral("0d"));
    EXPECT_TRUE(m_messages.isEmpty());

    storeLanguage(QStringLiteral("49116d"));
    ResetLanguageState();
    InitUILanguage();
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_EQ(m_messages[0], text(kProgramSection, 5050));
    EXPECT_FALSE(m_messages[0].isEmpty());
    // Compares bits 4 to 7 of the message box flags alone; the other bits may vary.
    EXPECT_EQ(m_flags & 0xF0u, 0x40u);
    EXPECT_EQ(storedLanguage(), QStringLiteral("0d"));

    storeLanguage(QStringLiteral("99d"));
    ResetLanguageState();
    InitUILanguage();
    EXPECT_EQ(storedLanguage(), QStringLiteral("0d"));
    EXPECT_EQ(GetCurrentLanguageId(), 0);
    // Id 99 is not in the table and falls back silently; the one message is still that of the step
    // before.
    EXPECT_EQ(m_messages.size(), 1);
}

TEST_F(LangTest, LookupOrderLanguageFileProviderStringTable)
{
    StringProvider provider;
    EXPECT_EQ(text(kProgramSection, 5238), QStringLiteral("QuorixPDF"));  // no file: string table
    EXPECT_EQ(text(kProgramSection, 5238, &provider), QStringLiteral("provider 5238"));

    loadGerman();
    EXPECT_EQ(GetCurrentLanguageId(), 15);
    EXPECT_EQ(storedLanguage(), QStringLiteral("15d"));
    EXPECT_EQ(text(kProgramSection, 5238), QStringLiteral("QuorixPDF (de)"));  // file wins
    EXPECT_EQ(text(kProgramSection, 5238, &provider), QStringLiteral("QuorixPDF (de)"));
    EXPECT_EQ(text("qelpdf", 5533), QStringLiteral("Punkte"));  // tags without case
    EXPECT_EQ(text("Forms", 5238), QStringLiteral("Formular"));
    // An empty entry in the file counts as no entry: the provider is asked next and, without one,
    // the string table.
    EXPECT_EQ(
        text(kProgramSection, 5131, &provider), QStringLiteral("provider 5131"));  // empty entry
    EXPECT_EQ(text(kProgramSection, 5131), QStringLiteral("Untitled"));
    // The provider's answer is final even when empty, so the string table's "cm" is reached only
    // when no provider is given.
    EXPECT_EQ(text(kProgramSection, 5532, &provider), QString());  // provider's answer even empty
    EXPECT_EQ(text(kProgramSection, 5532), QStringLiteral("cm"));
}

TEST_F(LangTest, Escapes)
{
    loadGerman();
    EXPECT_EQ(text(kProgramSection, 900), QStringLiteral("eins\nzwei\tdrei"));
    // An unknown escape ends the conversion: from \x on, everything is kept as written, including
    // the \n behind it.
    EXPECT_EQ(text(kProgramSection, 901), QStringLiteral("a\\xb\\nc"));
    // A lone backslash at the end has nothing to combine with and is kept.
    EXPECT_EQ(text(kProgramSection, 902), QStringLiteral("Ende\\"));
    // The escapes before \q are converted, while \q and the \n after it stay literal.
    EXPECT_EQ(
        UnescapeLanguageText(QStringLiteral("x\\ty\\n\\qz\\n")), QStringLiteral("x\ty\n\\qz\\n"));
}

TEST_F(LangTest, DamagedOrTruncatedFilesFallBackToEnglish)
{
    const QByteArray whole(kGermanXml);
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"truncated", whole.left(whole.size() / 2)},
        {"not xml", QByteArray("\x01\x02garbage<<<")},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        ResetLanguageState();
        m_log.clear();
        writeFile(QStringLiteral("lang/de_de/lang_de_de.xml"), c.bytes);
        storeLanguage(QStringLiteral("15d"));
        InitUILanguage();
        EXPECT_FALSE(IsLanguageFileLoaded()) << c.what;
        // A file that exists but cannot be read keeps the stored choice, unlike a missing file,
        // which resets it to 0.
        EXPECT_EQ(storedLanguage(), QStringLiteral("15d")) << c.what;
        EXPECT_FALSE(m_log.isEmpty()) << c.what;
        EXPECT_EQ(text(kProgramSection, 5238), QStringLiteral("QuorixPDF")) << c.what;
    }
    // Enciphered under another key: the same.
    ResetLanguageState();
    m_log.clear();
    // Deciphering with the wrong key yields bytes that do not parse. The setting still holds 15d
    // from the loop, so the file is tried again without storing the id anew.
    writeFile(QStringLiteral("lang/de_de/lang_de_de.xml"), whole, "another key");
    InitUILanguage();
    EXPECT_FALSE(IsLanguageFileLoaded());
    EXPECT_EQ(m_log.size(), 1);
}

TEST_F(LangTest, CustomProfile)
{
    // XML names may not begin with a digit, so a strict parser would reject the elements 15 and 0;
    // the profile reader has to accept them.
    const QByteArray xml = R"xml(<Profile>
  <15><e key="Home" value="de\nhome"/></15>
  <0><e key="HOME" value="second set"/></0>
</Profile>)xml";
    writeFile(QStringLiteral("profstore/CustomProfile.xml"), xml, kCustomProfileKey);
    LoadCustomProfile();
    ASSERT_TRUE(IsCustomProfileLoaded());
    QString out;
    EXPECT_EQ(ReadCustomProfileValue(out, 15, "home"), QStringLiteral("de\nhome"));
    // Id 49116 is served from set 0 and id 15 from its own set, while 13 finds nothing. Keys match
    // without regard to case.
    EXPECT_EQ(ReadCustomProfileValue(out, 49116, "Home"), QStringLiteral("second set"));
    EXPECT_EQ(ReadCustomProfileValue(out, 13, "Home"), QString());
    EXPECT_EQ(ReadCustomProfileValue(out, 15, "Other"), QString());

    // The first 30 bytes end inside the first entry, before its value. The failed load also drops
    // the earlier profile, so "Home" no longer gives a text.
    writeFile(QStringLiteral("profstore/CustomProfile.xml"), xml.left(30), kCustomProfileKey);
    m_log.clear();
    LoadCustomProfile();
    EXPECT_FALSE(IsCustomProfileLoaded());
    EXPECT_EQ(m_log.size(), 1);
    EXPECT_EQ(ReadCustomProfileValue(out, 15, "Home"), QString());
}

TEST_F(LangTest, DialogRetexting)
{
    QDialog dialog;
    auto* text = new QLabel(QStringLiteral("old"), &dialog);
    // The control id ties a widget to the entry with the same id in the language file; the
    // widget's own text plays no part in the match.
    SetDlgCtrlID(text, 2870);
    auto* sized = new QPushButton(QStringLiteral("OK"), &dialog);
    SetDlgCtrlID(sized, 1);
    sized->setGeometry(33, 44, 10, 10);
    auto* textOnly = new QPushButton(QStringLiteral("Cancel"), &dialog);
    SetDlgCtrlID(textOnly, 2);
    textOnly->setGeometry(5, 6, 7, 8);

    TranslateDialogWindow(kProgramSection, &dialog, 6734u);  // no language file: nothing changes
    EXPECT_EQ(text->text(), QStringLiteral("old"));

    loadGerman();
    TranslateDialogWindow(kProgramSection, &dialog, 6734u);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neustart"));
    EXPECT_EQ(text->text(), QStringLiteral("Bitte neu starten."));
    EXPECT_EQ(sized->text(), QStringLiteral("Jetzt"));
    // Left and top of 0 keep the position at 33, 44, while width 80 and height 14 replace the old
    // size.
    EXPECT_EQ(sized->geometry(), QRect(33, 44, 80, 14));
    EXPECT_EQ(textOnly->text(), QStringLiteral("Später"));
    // Width 0 leaves the whole geometry alone, although the entry has a height of 14. Only the
    // text changes.
    EXPECT_EQ(textOnly->geometry(), QRect(5, 6, 7, 8));
}

TEST_F(LangTest, DialogBoundsScaleWithTheScreenAndIpEditsAreSkipped)
{
    loadGerman();
    // 144 dpi against the usual 96 scales the file's bounds by 1.5: the page's 10, 20, 200, 100
    // become 15, 30, 300, 150, and the field's 10, 6, 40, 12 become 15, 9, 60, 18.
    m_dpi = 144;
    QWidget page;
    auto* field = new QLineEdit(&page);
    SetDlgCtrlID(field, 5);
    auto* ip = new QWidget(&page);
    // Marks the widget as an IP address control, whose inner edits are left alone. ipPart and
    // ipLabel share id 6, so only the parent explains why one is skipped and the other gets the
    // text.
    ip->setProperty("qx_window_class", QStringLiteral("SysIPAddress32"));
    auto* ipPart = new QLineEdit(ip);
    SetDlgCtrlID(ipPart, 6);
    auto* ipLabel = new QLabel(&page);
    SetDlgCtrlID(ipLabel, 6);
    TranslateDialogWindow(kProgramSection, &page, 100u);
    EXPECT_EQ(page.pos(), QPoint(15, 30));
    EXPECT_EQ(page.size(), QSize(300, 150));
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Platz"));
    EXPECT_EQ(field->geometry(), QRect(15, 9, 60, 18));
    EXPECT_EQ(field->text(), QStringLiteral("Feld"));
    EXPECT_EQ(ipPart->text(), QString());
    EXPECT_EQ(ipLabel->text(), QStringLiteral("IP"));
}

TEST_F(LangTest, DialogTemplateTextsComeBackWithoutALanguageFile)
{
    StringProvider provider;
    QWidget page;
    auto* field = new QLabel(QStringLiteral("changed"), &page);
    SetDlgCtrlID(field, 5);
    auto* other = new QLabel(QStringLiteral("kept"), &page);
    SetDlgCtrlID(other, 6);
    LocalizeDialogWithProvider(&provider, kProgramSection, &page, 100);
    EXPECT_EQ(page.windowTitle(), QStringLiteral("Template caption"));
    EXPECT_EQ(field->text(), QStringLiteral("Template field"));
    // The template has an empty text for control 6, which must not blank the label.
    EXPECT_EQ(other->text(), QStringLiteral("kept"));
}

TEST_F(LangTest, MenuRetexting)
{
    QMenu menu;
    // The file's paths count entries from 0: "|1" is the second entry, Edit, and "|1|0" the first
    // entry inside it, Go To. File would be "|0", which has no entry, so it keeps its title.
    QMenu* file = menu.addMenu(QStringLiteral("File"));
    QMenu* edit = menu.addMenu(QStringLiteral("Edit"));
    file->addAction(QStringLiteral("Open"));
    QMenu* go = edit->addMenu(QStringLiteral("Go To"));
    QAction* first = go->addAction(QStringLiteral("First Page"));
    // Items with a command are matched by that id and not by position, so the separator before
    // Copy does not matter.
    SetMenuCommandId(first, 501);
    edit->addSeparator();
    QAction* copy = edit->addAction(QStringLiteral("Copy"));
    SetMenuCommandId(copy, 600);

    loadGerman();
    LocalizeMenuEx(0, nullptr, kProgramSection, &menu, 3249u);
    EXPECT_EQ(file->title(), QStringLiteral("File"));
    EXPECT_EQ(edit->title(), QStringLiteral("Bearbeiten"));
    EXPECT_EQ(go->title(), QStringLiteral("Gehe zu"));
    EXPECT_EQ(first->text(), QStringLiteral("Erste Seite"));
    EXPECT_EQ(copy->text(), QStringLiteral("Kopieren"));

    // Without the file the resource texts come back.
    UnloadLanguageXml();
    LocalizeMenuEx(0, nullptr, kProgramSection, &menu, 3249u);
    EXPECT_EQ(edit->title(), QStringLiteral("Edit"));
    EXPECT_EQ(first->text(), QStringLiteral("First Page"));
}

TEST_F(LangTest, MenusKeyed128FindSubmenusByText)
{
    QMenu menu;
    // Under menu key 128 a submenu is found by its original text, shortcut included. The title
    // here has a real tab while the file spells it as backslash and t, so the escape must be
    // resolved for the two to match.
    QMenu* zoom = menu.addMenu(QStringLiteral("Zoom\tCtrl+M"));
    QAction* in = zoom->addAction(QStringLiteral("Zoom In"));
    SetMenuCommandId(in, 700);
    loadGerman();
    LocalizeMenuEx(1, nullptr, kProgramSection, &menu, 128u);
    EXPECT_EQ(zoom->title(), QStringLiteral("Zoomen"));
    EXPECT_EQ(in->text(), QStringLiteral("Vergrößern"));
}

TEST_F(LangTest, RestartOfferAfterALanguageChange)
{
    loadGerman();
    {
        CPE_RestartDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neustart"));  // the loaded language's texts
        EXPECT_EQ(dialog.textLabel()->text(), QStringLiteral("Bitte neu starten."));
    }
    UnloadLanguageXml();
    {
        // A new dialog is needed here, since the first took its texts from the language file while
        // that was loaded. Without the file, the built-in English texts are used.
        CPE_RestartDlg dialog;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("QuorixPDF"));
        EXPECT_EQ(dialog.textLabel()->text(),
            QStringLiteral(
                "The language have been changed! Please restart QuorixPDF to apply this change."));
        EXPECT_EQ(dialog.restartNowButton()->text(), QStringLiteral("Restart Now"));
        EXPECT_EQ(dialog.restartLaterButton()->text(), QStringLiteral("Restart Later"));
    }
    m_dialogAnswer = QDialog::Rejected;
    // The language is stored and current even when the restart is declined; the return value only
    // says whether to restart now.
    EXPECT_FALSE(OnLanguageCommand(13));
    EXPECT_EQ(GetCurrentLanguageId(), 13);
    EXPECT_EQ(storedLanguage(), QStringLiteral("13d"));
    EXPECT_EQ(m_dialogTitle, QStringLiteral("QuorixPDF"));
    m_dialogAnswer = QDialog::Accepted;
    EXPECT_TRUE(OnLanguageCommand(0));
}

TEST_F(LangTest, InstallLanguageFromTheMachineKey)
{
    // Written to the store under the machine root, since the fixture's own settings go to the user
    // root. The value has no trailing d here and is still read as 13.
    m_store->setString(qx::platform::HKEY_LOCAL_MACHINE,
        QStringLiteral("Software\\QuorixSoft\\QuorixPDF"), QStringLiteral("installLangid"),
        QStringLiteral("13"));
    EXPECT_EQ(ReadInstallLanguageId(), 13);
}

}  // namespace

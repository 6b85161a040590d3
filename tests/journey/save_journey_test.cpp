// Saving as a person does: Save As moves the tab to the new file, Save As a Copy writes a copy
// and leaves the tab on its own file, and a second save after more edits goes to the tab's file
// only. Each saved file is checked by qpdf and the other renderers and the typed values are read
// back from it.
#include "form_files.h"
#include "journey.h"

#include "document/content_provider.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "platform/files/native_names.h"
#include "platform/prompts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::test::Journey;
using qx::test::ProgramFixture;

class SaveJourney : public ::testing::Test {
protected:
    IPDE_PEDocument* ActiveDocument() const
    {
        return program.Host() ? program.Host()->GetActiveDocument() : nullptr;
    }
    // Types into the field at that height of the first page and leaves it with Tab.
    void Fill(float y, const QString& text)
    {
        ASSERT_TRUE(person.ClickPage(0, 60, y));
        person.Type(text);
        person.Key(Qt::Key_Tab);
        person.Settle();
    }
    // The main window's caption: the document's file name first.
    QString Caption() const { return person.MainWindow()->windowTitle(); }
    QString Value(const QString& path, const char* field)
    {
        qx::pdfcore::OpenResult opened = Document::open(path);
        return opened.ok() ? qx::test::FormFieldValue(opened.document, field)
                           : QStringLiteral("<unreadable>");
    }

    // A file of `bytes` at `name` in the program's folder that belongs to another owner and
    // group (4321:5432) and that anyone may write; `was` receives its state.
    QString TheirFile(const QString& name, const QByteArray& bytes, struct stat* was)
    {
        const QString path = person.WriteFile(name, bytes);
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), 4321, 5432), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), was), 0);
        return path;
    }
    // Runs `act` as uid and gid 65534 (in no group of those files) for every thread of the
    // program, the program's folder passed through meanwhile; then the test's own identity again.
    void AsAnotherUser(const std::function<void()>& act)
    {
        std::vector<gid_t> groups(size_t(std::max(0, ::getgroups(0, nullptr))));
        ASSERT_EQ(::getgroups(int(groups.size()), groups.data()), int(groups.size()));
        ASSERT_EQ(::chmod(QFile::encodeName(program.Folder()).constData(), 0711), 0);
        ASSERT_EQ(::setgroups(0, nullptr), 0);
        ASSERT_EQ(::setegid(65534), 0);
        ASSERT_EQ(::seteuid(65534), 0);
        act();
        ASSERT_EQ(::seteuid(0), 0);
        ASSERT_EQ(::setegid(0), 0);
        ASSERT_EQ(::setgroups(groups.size(), groups.data()), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(program.Folder()).constData(), 0700), 0);
    }

    ProgramFixture program;
    Journey person {program};
};

TEST_F(SaveJourney, SaveAsSaveAsACopyAndASecondSaveEachWriteWhereThePersonExpects)
{
    const QString form = person.WriteFile(QStringLiteral("form.pdf"), qx::test::FormFilesPdf());
    const QString as = program.Folder() + QStringLiteral("/renamed.pdf");
    const QString copy = program.Folder() + QStringLiteral("/copy.pdf");
    ASSERT_TRUE(person.Start({form}));

    Fill(355, QStringLiteral("one"));
    program.Prompter().answerSaveFile(as);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(as); }));
    ASSERT_TRUE(person.WaitUntil([&] {
        return Caption().startsWith(QStringLiteral("renamed.pdf"));
    })) << Caption().toStdString();
    EXPECT_EQ(Value(as, "first"), QStringLiteral("one"));
    EXPECT_EQ(Value(form, "first"), QString()) << "the first file stays as it was";
    // The dialog started in the document's folder, with the document's name.
    const auto asked = program.Prompter().records(qx::platform::PromptKind::SaveFile);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back().folder, QFileInfo(form).absolutePath());
    EXPECT_EQ(asked.back().fileName, QStringLiteral("form.pdf"));

    Fill(305, QStringLiteral("two"));
    program.Prompter().answerSaveFile(copy);
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As a Copy...")}));
    ASSERT_TRUE(person.WaitUntil([&] { return QFileInfo::exists(copy); }));
    person.Settle();
    EXPECT_EQ(program.Prompter().records(qx::platform::PromptKind::SaveFile).back().folder,
        QFileInfo(as).absolutePath());
    EXPECT_TRUE(Caption().startsWith(QStringLiteral("renamed.pdf")))
        << "the document stays on its own file: " << Caption().toStdString();
    EXPECT_EQ(Value(copy, "second"), QStringLiteral("two"));
    EXPECT_EQ(Value(as, "second"), QString());

    // More edits and a second save go to the tab's file, not to the copy.
    Fill(255, QStringLiteral("three"));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
    EXPECT_EQ(Value(as, "first"), QStringLiteral("one"));
    EXPECT_EQ(Value(as, "second"), QStringLiteral("two"));
    EXPECT_EQ(Value(as, "third"), QStringLiteral("three"));
    EXPECT_EQ(Value(copy, "third"), QString());
    for (const QString& path : {as, copy})
        qx::test::ExpectSoundFile(path);
}

// Another member of the folder's group put "~$private.pdf" there first, as a link to a file of
// theirs: Ctrl+S saves the document and nothing else, and it stays its owner's alone.
TEST_F(SaveJourney, CtrlSWithALinkPlantedAtTheTemporaryNameWritesOnlyTheDocument)
{
    const QString form = person.WriteFile(QStringLiteral("private.pdf"), qx::test::FormFilesPdf());
    ASSERT_EQ(::chmod(QFile::encodeName(form).constData(), 0600), 0);
    const QString theirs = program.Folder() + QStringLiteral("/theirs");
    ASSERT_TRUE(QDir().mkpath(theirs));
    const QString victim = person.WriteFile(QStringLiteral("theirs/victim.txt"), "their own text");
    const QString planted = program.Folder() + QStringLiteral("/~$private.pdf");
    ASSERT_TRUE(QFile::link(victim, planted));
    ASSERT_TRUE(person.Start({form}));
    const QStringList before =
        QDir(program.Folder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

    Fill(355, QStringLiteral("kept"));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
    EXPECT_EQ(Value(form, "first"), QStringLiteral("kept"));
    QFile other(victim);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("their own text"));
    EXPECT_TRUE(QFileInfo(planted).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(form).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_nlink, 1u);
    // Nothing of the save is left beside the document.
    EXPECT_EQ(QDir(program.Folder())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        before);
    qx::test::ExpectSoundFile(form);
}

// Someone who may write another owner's file (uid 65534, in no group of it) saves it with
// Ctrl+S: before anything is written the window asks whether to write it in place; Yes keeps
// the file itself with its owner, group and mode, and the edit is in it.
TEST_F(SaveJourney, CtrlSOnAnotherOwnersFileAsksBeforeItChangesHandsAndWritesInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString team = program.Folder() + QStringLiteral("/team");
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0777), 0);
    struct stat was {};
    const QString form =
        TheirFile(QStringLiteral("team/shared.pdf"), qx::test::FormFilesPdf(), &was);
    ASSERT_TRUE(person.Start({form}));
    Fill(355, QStringLiteral("in place"));

    const auto before = program.Prompter().records(qx::platform::PromptKind::MessageBox).size();
    bool saved = false;
    AsAnotherUser([&] {
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        person.Key(Qt::Key_S, Qt::ControlModifier);
        saved = person.WaitUntil([&] { return !ActiveDocument()->IsModified(); });
    });
    ASSERT_TRUE(saved);

    const auto asked = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(asked.size(), before + 1);
    EXPECT_EQ(asked.back().text,
        qx::document::ProgramText(62440).replace(
            QLatin1String("%s"), QDir::toNativeSeparators(form)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(form).constData(), &st), 0);
    EXPECT_EQ(st.st_ino, was.st_ino);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_EQ(Value(form, "first"), QStringLiteral("in place"));
    EXPECT_EQ(
        QDir(team).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("shared.pdf")});
    qx::test::ExpectSoundFile(form);
}

// Save As a Copy over another owner's file asks the same question before anything is written:
// Yes writes the copy into that file in place (owner, group, mode and inode kept); the window
// stays with its own document.
TEST_F(SaveJourney, ACopySavedOverAnotherOwnersFileAsksAndWritesInPlace)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "acting as another user needs root";
    const QString team = program.Folder() + QStringLiteral("/copyteam");
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0777), 0);
    const QString mine = person.WriteFile(QStringLiteral("mine.pdf"), qx::test::FormFilesPdf());
    struct stat was {};
    const QString theirs =
        TheirFile(QStringLiteral("copyteam/theirs.pdf"), ProgramFixture::PdfBytes(2), &was);
    ASSERT_TRUE(person.Start({mine}));
    Fill(355, QStringLiteral("copied"));

    const auto before = program.Prompter().records(qx::platform::PromptKind::MessageBox).size();
    bool chose = false, written = false;
    AsAnotherUser([&] {
        program.Prompter().answerSaveFile(theirs);
        program.Prompter().answerMessageBox(qx::platform::IDYES);
        chose = person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As a Copy...")});
        written = chose &&
            person.WaitUntil([&] { return Value(theirs, "first") == QStringLiteral("copied"); });
    });
    ASSERT_TRUE(chose);
    ASSERT_TRUE(written);

    const auto asked = program.Prompter().records(qx::platform::PromptKind::MessageBox);
    ASSERT_EQ(asked.size(), before + 1);
    EXPECT_EQ(asked.back().text,
        qx::document::ProgramText(62440).replace(
            QLatin1String("%s"), QDir::toNativeSeparators(theirs)));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(theirs).constData(), &st), 0);
    EXPECT_EQ(st.st_ino, was.st_ino);
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 5432u);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    EXPECT_TRUE(Caption().startsWith(QStringLiteral("mine.pdf"))) << Caption().toStdString();
    EXPECT_EQ(
        QDir(team).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList {QStringLiteral("theirs.pdf")});
    qx::test::ExpectSoundFile(theirs);
}

// The open file removed, replaced by another file, or made unreadable after it was opened: an
// edit is still saved with Ctrl+S (into the file's place, or, when that cannot be written, where
// the person chooses after being told), and Save As to a new name works as well.
TEST_F(SaveJourney, WorkIsSavedAfterTheOpenFileWasRemovedReplacedOrMadeUnreadable)
{
    enum class Fate { Removed, Replaced, Unreadable };
    for (const Fate fate : {Fate::Removed, Fate::Replaced, Fate::Unreadable}) {
        SCOPED_TRACE(int(fate));
        const QString name = QStringLiteral("gone%1.pdf").arg(int(fate));
        const QString form = person.WriteFile(name, qx::test::FormFilesPdf());
        const QString elsewhere =
            program.Folder() + QStringLiteral("/elsewhere%1.pdf").arg(int(fate));
        if (!program.IsRunning()) {
            ASSERT_TRUE(person.Start({form}));
        } else {
            program.Prompter().answerOpenFile({form});
            ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Open")}));
            ASSERT_TRUE(person.WaitUntil([&] { return Caption().startsWith(name); }));
        }
        Fill(355, QStringLiteral("kept"));
        switch (fate) {
        case Fate::Removed:
            ASSERT_TRUE(QFile::remove(form));
            break;
        case Fate::Replaced: {
            // Another program writes a new file and renames it over the old one.
            const QString other =
                person.WriteFile(QStringLiteral("other.pdf"), ProgramFixture::PdfBytes(1));
            ASSERT_EQ(
                ::rename(QFile::encodeName(other).constData(), QFile::encodeName(form).constData()),
                0);
            break;
        }
        case Fate::Unreadable:
            ASSERT_EQ(::chmod(QFile::encodeName(form).constData(), 0), 0);
            break;
        }
        program.Prompter().clear();
        // Replaced: asked whether to overwrite the other program's file, yes. Unreadable: where
        // the file cannot be written (not for the superuser) the person is told and chooses
        // another name.
        if (fate == Fate::Replaced)
            program.Prompter().answerMessageBox(qx::platform::IDYES);
        if (fate == Fate::Unreadable)
            program.Prompter().answerSaveFile(elsewhere);
        person.Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }))
            << program.Prompter().last().text.toStdString();
        for (const qx::platform::PromptRecord& r : program.Prompter().records())
            EXPECT_FALSE(r.text.contains(QStringLiteral("Failed to save"))) << r.text.toStdString();
        const QString saved = QFileInfo::exists(elsewhere) ? elsewhere : form;
        ::chmod(QFile::encodeName(form).constData(), 0600);
        EXPECT_EQ(Value(saved, "first"), QStringLiteral("kept"));
        qx::test::ExpectSoundFile(saved);

        if (fate == Fate::Removed) {
            // Removed again, then Save As to a new name: the tab moves to it.
            ASSERT_TRUE(QFile::remove(form));
            Fill(305, QStringLiteral("more"));
            const QString as = program.Folder() + QStringLiteral("/new-name.pdf");
            program.Prompter().answerSaveFile(as);
            ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
            ASSERT_TRUE(person.WaitUntil([&] {
                return Caption().startsWith(QStringLiteral("new-name.pdf"));
            })) << Caption().toStdString();
            EXPECT_EQ(Value(as, "first"), QStringLiteral("kept"));
            EXPECT_EQ(Value(as, "second"), QStringLiteral("more"));
            qx::test::ExpectSoundFile(as);
        }
    }
}

// A file whose name is not UTF-8 (Latin-1 bytes, as an older system wrote them) opens from the
// command line, is saved with Ctrl+S under the very same bytes, and reopens from the recent
// documents; its name shows with the unknown byte as a replacement character.
TEST_F(SaveJourney, AFileNamedInAnotherEncodingIsSavedUnderItsOwnBytesAndReopens)
{
    const QByteArray folder = qx::platform::nativePath(program.Folder()) + "/docs";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    // Qt cannot remove names that are not UTF-8: the folder is emptied here.
    struct Emptied {
        QByteArray folder;
        ~Emptied()
        {
            if (DIR* d = ::opendir(folder.constData())) {
                while (dirent* e = ::readdir(d))
                    ::unlink((folder + '/' + e->d_name).constData());
                ::closedir(d);
            }
            ::rmdir(folder.constData());
        }
    } emptied {folder};
    const QByteArray bytes = folder + "/caf\xe9.pdf";
    {
        const QByteArray pdf = qx::test::FormFilesPdf();
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, pdf.constData(), size_t(pdf.size())), pdf.size());
        ::close(fd);
    }
    const auto names = [&folder] {
        QByteArrayList out;
        if (DIR* d = ::opendir(folder.constData())) {
            while (dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    out << QByteArray(e->d_name);
            ::closedir(d);
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const QByteArrayList before = names();
    const QString path = qx::platform::pathFromNative(bytes);
    const QString shown =
        QStringLiteral("caf") + QChar(QChar::ReplacementCharacter) + QStringLiteral(".pdf");
    ASSERT_TRUE(person.Start({path}));
    ASSERT_TRUE(person.WaitUntil([&] { return Caption().startsWith(shown); }))
        << Caption().toStdString();

    Fill(355, QStringLiteral("accent"));
    person.Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(person.WaitUntil([&] { return !ActiveDocument()->IsModified(); }));
    EXPECT_EQ(names(), before) << "no file of another name appeared";
    struct stat st {};
    ASSERT_EQ(::stat(bytes.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Value(path, "first"), QStringLiteral("accent"));
    const QString copy = program.Folder() + QStringLiteral("/readable copy.pdf");
    {
        QFile in;
        ASSERT_TRUE(qx::platform::openForReading(in, path));
        QFile out(copy);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(in.readAll());
    }
    qx::test::ExpectSoundFile(copy);
    ASSERT_TRUE(QFile::remove(copy));

    // Save As to another such name in the same folder moves the tab there.
    const QByteArray otherBytes = folder + "/autre\xe8.pdf";
    program.Prompter().answerSaveFile(qx::platform::pathFromNative(otherBytes));
    ASSERT_TRUE(person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Save As")}));
    const QString otherShown = QStringLiteral("autre") + QChar(QChar::ReplacementCharacter);
    ASSERT_TRUE(person.WaitUntil([&] { return Caption().startsWith(otherShown); }))
        << Caption().toStdString();
    QByteArrayList both = before;
    both << QByteArray("autre\xe8.pdf");
    std::sort(both.begin(), both.end());
    EXPECT_EQ(names(), both);
    EXPECT_EQ(Value(qx::platform::pathFromNative(otherBytes), "first"), QStringLiteral("accent"));

    person.Key(Qt::Key_W, Qt::ControlModifier);
    person.Settle();
    ASSERT_EQ(person.PageBox(), QStringLiteral("0 / 0"));
    const QStringList recent =
        person.MenuEntries({QStringLiteral("File"), QStringLiteral("Recent Documents")});
    const auto entry = std::find_if(
        recent.begin(), recent.end(), [&](const QString& e) { return e.endsWith(shown); });
    ASSERT_NE(entry, recent.end()) << recent.join(u'|').toStdString();
    ASSERT_TRUE(
        person.ChooseMenu({QStringLiteral("File"), QStringLiteral("Recent Documents"), *entry}));
    ASSERT_TRUE(person.WaitUntil([&] { return Caption().startsWith(shown); }))
        << Caption().toStdString();
    EXPECT_NE(person.PageBox(), QStringLiteral("0 / 0"));
    EXPECT_EQ(names(), both);
}

}  // namespace

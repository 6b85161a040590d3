// The "Clipboard" module on the system clipboard: transactions, the private format's text,
// write-back after removals, digests and the stream files' lifetime.
#include "note_fixture.h"

#include "host/app_impl.h"
#include "host/clipboard.h"
#include "host/module.h"

#include "qx_test_app.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

namespace qx::annot::note::test {
namespace {

// Runs the module against the real system clipboard, through a host application that gets the
// module from a factory. A copy is Open(1), AddItem for each annotation and Close, which publishes
// the text. A paste is Open(0), access to the items and Close, which writes back only after a
// removal. The items exist only between Open and Close, so tests look at the published bytes
// through formatData instead. Larger streams live in files that the clipboard text names, and
// their lifetime follows the copies.
class ClipboardTest : public NoteTest {
protected:
    void SetUp() override
    {
        NoteTest::SetUp();
        // Qt's clipboard needs a running application object, so this comes before the first use of
        // it.
        qx::test::ensureApp();
        // The system clipboard outlives a test, and content left by an earlier one would change
        // what Open(0) finds.
        QGuiApplication::clipboard()->clear();
        app = std::make_unique<CPE_AppImpl>();
        // The factory must be in place before LoadModules, which creates the modules.
        app->SetModuleFactory(qx::host::kRowClipboard, &CreateClipboardModule);
        ASSERT_TRUE(app->LoadModules());
        clipboard = GetClipboardInterface(app.get());
        ASSERT_NE(clipboard, nullptr);
    }

    void TearDown() override
    {
        // A test may already have shut the application down and reset it. Otherwise it goes first,
        // while the stream folder set by the base fixture is still in force.
        if (app)
            app->Teardown();
        app.reset();
        NoteTest::TearDown();
    }

    // One item per annotation, written by the plain serializer.
    void copyAnnots(const std::vector<Object>& annots)
    {
        ASSERT_TRUE(clipboard->Open(1));
        for (const Object& annot : annots) {
            // Each item starts in a document of its own, because AddItem moves the element out and
            // leaves the scratch document empty.
            pugi::xml_document scratch;
            pugi::xml_node item = scratch.append_child("Annot");
            CPDE_AnnotClipboard writer;
            ASSERT_TRUE(writer.WriteAnnot(annot, item));
            clipboard->AddItem(item);
            EXPECT_FALSE(scratch.first_child()) << "the clipboard took the item";
        }
        EXPECT_TRUE(clipboard->Close());
    }
    static QByteArray formatData()
    {
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        return mime ? mime->data(QStringLiteral("QELPDEDATA")) : QByteArray();
    }
    Object square(double x)
    {
        Object annot = addAnnot(source, "Square");
        // A square 20 units wide whose left edge is x, so x0 is enough to tell which annotation an
        // item came from.
        annot.set("Rect", numberArray(source, {x, 10, x + 20, 30}));
        return annot;
    }

    std::unique_ptr<CPE_AppImpl> app;
    // Looked up from the application and not deleted here; it must not be used once the
    // application is gone.
    IPDE_Clipboard* clipboard = nullptr;
};

TEST_F(ClipboardTest, TheModuleRowAndItsName)
{
    EXPECT_EQ(app->GetModuleName(0), QByteArray("Clipboard"));
    CPE_AppImpl bare;
    EXPECT_EQ(GetClipboardInterface(&bare), nullptr);
    EXPECT_EQ(GetClipboardInterface(nullptr), nullptr);
}

TEST_F(ClipboardTest, ACopyPutsTheFormatAndAPasteReadsIt)
{
    copyAnnots({square(10), square(50)});
    const QByteArray data = formatData();
    ASSERT_FALSE(data.isEmpty());
    // The published data ends with a single zero byte after the last line break, and the next
    // check shows there is no other.
    EXPECT_TRUE(data.endsWith(QByteArray("</QelPDF>\r\n", 11) + '\0'));
    EXPECT_EQ(data.count('\0'), 1);
    EXPECT_TRUE(data.startsWith("<QelPDF>\r\n<Annot ObjNum="));
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->formats(),
        QStringList {QStringLiteral("QELPDEDATA")});

    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(clipboard->Open(0));
    ASSERT_EQ(clipboard->CountItems(), 2);
    EXPECT_FALSE(clipboard->GetItem(2));
    EXPECT_FALSE(clipboard->GetItem(-1));
    EXPECT_EQ(ReadRectElement(clipboard->GetItem(1)).x0, 50);
    const QByteArray digest = clipboard->GetContentDigest();
    EXPECT_EQ(digest.size(), 16);
    // The digest is the MD5 of the text without its closing zero byte.
    EXPECT_EQ(
        digest, QCryptographicHash::hash(data.left(data.size() - 1), QCryptographicHash::Md5));
    // A foreign element is not one of the items.
    pugi::xml_document other;
    EXPECT_FALSE(clipboard->RemoveItem(other.append_child("Annot")));
    EXPECT_TRUE(clipboard->Close());
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData(), before) << "a plain read writes nothing";

    // The same content read again has the same digest; the pasted items read into the target.
    ASSERT_TRUE(clipboard->Open(0));
    EXPECT_EQ(clipboard->GetContentDigest(), digest);
    const Object pasted = addAnnot(target, "Square");
    CPDE_AnnotClipboard reader(target);
    EXPECT_TRUE(reader.ReadAnnot(clipboard->GetItem(0), pasted));
    // square(10) has the rectangle 10, 10, 30, 30, so index 2 is its right edge.
    EXPECT_EQ(pasted.get("Rect").at(2).toInt(), 30);
    EXPECT_TRUE(clipboard->Close());
    EXPECT_EQ(clipboard->GetContentDigest(), QByteArray()) << "no tree after Close";
    EXPECT_FALSE(clipboard->Close()) << "nothing open";
    expectTargetChecks();

    // A second copy replaces the first.
    copyAnnots({square(90)});
    ASSERT_TRUE(clipboard->Open(0));
    EXPECT_EQ(clipboard->CountItems(), 1);
    EXPECT_NE(clipboard->GetContentDigest(), digest);
    clipboard->Close();
}

TEST_F(ClipboardTest, ReadsWithoutThePrivateFormat)
{
    struct Case {
        const char* name;
        std::function<void()> put;
        BOOL opened;
        int items;
    };
    // Open(0) reports whether the private format is present, not whether it parses: damaged text
    // opens with no items. The root's name is not checked, and in the last case the loose text
    // between A and B is not counted, which leaves two items.
    const std::vector<Case> cases {
        {"empty", [] { QGuiApplication::clipboard()->clear(); }, 0, 0},
        {"other program's text", [] { QGuiApplication::clipboard()->setText("plain"); }, 0, 0},
        {"text that does not parse",
            [] {
                // The clipboard takes ownership of the object in setMimeData, so it is not deleted
                // here.
                auto* mime = new QMimeData;
                mime->setData(QStringLiteral("QELPDEDATA"), QByteArray("<QelPDF><Annot", 15));
                QGuiApplication::clipboard()->setMimeData(mime);
            },
            1, 0},
        {"another root",
            [] {
                auto* mime = new QMimeData;
                mime->setData(
                    QStringLiteral("QELPDEDATA"), QByteArray("<X><A/>junk<B/></X>\0", 21));
                QGuiApplication::clipboard()->setMimeData(mime);
            },
            1, 2},
    };
    for (const Case& c : cases) {
        c.put();
        EXPECT_EQ(clipboard->Open(0), c.opened) << c.name;
        EXPECT_EQ(clipboard->CountItems(), c.items) << c.name;
        // Close succeeds only if Open did, so a failed Open leaves nothing to close.
        EXPECT_EQ(clipboard->Close(), c.opened) << c.name;
    }
}

TEST_F(ClipboardTest, ACopyOfNothingLeavesTheClipboardEmpty)
{
    // Something is copied first, so the empty clipboard at the end is the work of the second copy
    // and not of SetUp.
    copyAnnots({square(10)});
    ASSERT_TRUE(clipboard->Open(1));
    EXPECT_TRUE(clipboard->Close());
    // Depending on the platform an empty clipboard has no data object or one without formats.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!mime || mime->formats().isEmpty());
    EXPECT_FALSE(clipboard->Open(0));
}

TEST_F(ClipboardTest, RemovalsAreWrittenBackWithTheOtherFormats)
{
    copyAnnots({square(10), square(50)});
    // Puts plain text beside the private format, as if both had been offered together, to show
    // that the write-back replaces one format and keeps the other.
    auto* mime = new QMimeData;
    mime->setText(QStringLiteral("also here"));
    mime->setData(QStringLiteral("QELPDEDATA"), formatData());
    QGuiApplication::clipboard()->setMimeData(mime);

    ASSERT_TRUE(clipboard->Open(0));
    EXPECT_TRUE(clipboard->RemoveItem(clipboard->GetItem(0)));
    EXPECT_EQ(clipboard->CountItems(), 1);
    // The removal reaches the system clipboard only here, with Close.
    clipboard->Close();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("also here"));
    ASSERT_TRUE(clipboard->Open(0));
    ASSERT_EQ(clipboard->CountItems(), 1);
    EXPECT_EQ(ReadRectElement(clipboard->GetItem(0)).x0, 50);
    EXPECT_TRUE(clipboard->RemoveItem(clipboard->GetItem(0)));
    clipboard->Close();
    // After the last item is removed the format stays, holding just an empty root: 10 characters,
    // CR LF and the zero byte make 13. A copy of nothing, by contrast, clears the clipboard.
    EXPECT_EQ(formatData(), QByteArray("<QelPDF />\r\n\0", 13));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("also here"));
}

TEST_F(ClipboardTest, StreamFilesLastUntilTheNextCopy)
{
    Object annot = square(10);
    // 200000 bytes is over the inline limit, so the writer puts the stream in a file, as the count
    // below confirms.
    annot.set("Big",
        Object::newStream(source, QByteArray(200000, 'x'), qx::pdfcore::StreamEncoding::None));
    copyAnnots({annot});
    const QSet<QString> files = ClipboardFiles::written();
    ASSERT_EQ(files.size(), 1);
    const QString path = *files.begin();
    // The text carries the path and not the data, so a paste depends on the file still being
    // there.
    EXPECT_TRUE(formatData().contains(path.toUtf8()));

    // Reading leaves the file; the paste gets the data.
    ASSERT_TRUE(clipboard->Open(0));
    const Object pasted = addAnnot(target, "Square");
    CPDE_AnnotClipboard reader(target);
    EXPECT_TRUE(reader.ReadAnnot(clipboard->GetItem(0), pasted));
    clipboard->Close();
    EXPECT_EQ(pasted.get("Big").readRaw(), QByteArray(200000, 'x'));
    EXPECT_TRUE(QFile::exists(path));

    // The next copy no longer names it.
    copyAnnots({square(20)});
    // The new copy has no large stream of its own, so the old file goes because it is no longer
    // named, not because it was overwritten.
    EXPECT_FALSE(QFile::exists(path));
    copyAnnots({annot});
    // A count of 1 shows that the earlier file has left the list as well as the disk.
    ASSERT_EQ(ClipboardFiles::written().size(), 1);
    const QString second = *ClipboardFiles::written().begin();
    // Leaving the program removes the rest.
    app->Teardown();
    app.reset();
    EXPECT_FALSE(QFile::exists(second));
    expectTargetChecks();
}

}  // namespace
}  // namespace qx::annot::note::test

// XFDF export and import through the comments service, and the comment attributes the markup
// object writes and reads.
#include "note_fixture.h"

#include "host/pe_document.h"

#include <QFile>

#include <pugixml.hpp>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;

// A comment object that counts its appearance rebuilds.
class CountingAnnot : public CPDE_MarkupAnnot {
public:
    using CPDE_MarkupAnnot::CPDE_MarkupAnnot;
    // The base version is not called, so no appearance is built. The count only shows that the
    // import asked for one.
    void UpdateAppearance() override { ++updates; }
    int updates = 0;
};

// Makes counting objects for its subtype, so a test can cast an annotation to CountingAnnot and
// read how often its rebuild was asked for.
class CountingHandler : public LoadingMarkupHandler {
public:
    using LoadingMarkupHandler::LoadingMarkupHandler;
    CPDE_Annot* CreateAnnotObject(CPE_CoreAnnot* core, IPDE_PEPage* page) override
    {
        // The base version is not called, so the count of created objects has to be kept up here.
        ++created;
        return new CountingAnnot(core, page);
    }
};

class XfdfTest : public NoteTestBase {
protected:
    // The base prepares the module, so it has to run before the handlers are registered. From then
    // on squares, stamps and texts are loaded as CountingAnnot objects; other subtypes keep their
    // usual handlers.
    void SetUp() override
    {
        NoteTestBase::SetUp();
        for (CountingHandler* h : {&countingSquare, &countingStamp, &countingText})
            module->RegisterAnnotHandler(h);
    }

    // Writes into the test's directory and returns the full path. The file is closed, and so
    // flushed, when f goes out of scope on return, before an importer opens it. Calls with the
    // same name overwrite the earlier file.
    QString writeFile(const QByteArray& text, const char* name = "in.xfdf")
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }

    QByteArray readFile(const QString& file)
    {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // An XFDF file holding `annots` inside "annots".
    QString xfdf(const std::string& annots)
    {
        // The text goes in as it is, without escaping, so that callers can pass whole elements. It
        // must be well-formed, or the import fails on the file as a whole.
        return writeFile(QByteArray::fromStdString(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><xfdf xmlns=\"http://ns.adobe.com/xfdf/\">"
            "<annots>" +
            annots + "</annots></xfdf>"));
    }

    // The unique names of page 0's annotations in page order.
    std::vector<std::string> names()
    {
        // The name is declared inside the loop, so an annotation without an object or a name adds
        // an empty entry. The positions in the result therefore match the page's indexes.
        std::vector<std::string> out;
        for (int i = 0; i < page(0)->CountAnnots(); ++i) {
            QString name;
            if (CPDE_Annot* a = annot(i))
                a->GetUniqueName(&name);
            out.push_back(name.toStdString());
        }
        return out;
    }

    // Returns the first annotation on page 0 with this unique name, or null. The pointer belongs
    // to the page and is not to be deleted.
    CPDE_Annot* named(const char* name)
    {
        for (int i = 0; i < page(0)->CountAnnots(); ++i) {
            QString unique;
            // The comma operator fills unique first and compares it afterwards, within the one
            // condition.
            if (CPDE_Annot* a = annot(i); a && (a->GetUniqueName(&unique), unique == name))
                return a;
        }
        return nullptr;
    }

    pugi::xml_node exportOne(CPDE_Annot* a, pugi::xml_document& xml)
    {
        // The element name is a placeholder which the exporter replaces, with "square" for a
        // square. The node lives in xml, so that document must outlive it, and several exports can
        // be added to the same one.
        pugi::xml_node e = xml.append_child("annot");
        EXPECT_EQ(markup->ExportAnnotXfdf(a, e), 1);
        return e;
    }

    // The handlers are registered by address, so they are members and stay alive for the whole
    // test.
    CountingHandler countingSquare {"Square"};
    CountingHandler countingStamp {"Stamp"};
    CountingHandler countingText {"Text"};
};

// A square whose right edge is 50, while the squares of squareComment end at 200. The right edge
// thus tells whether an import changed an existing comment. The extra text must be complete
// attributes, as it is inserted unescaped.
std::string squareXml(const std::string& name, const std::string& extra = {})
{
    return "<square page=\"0\" name=\"" + name + "\" rect=\"10,10,50,50\" " + extra + "/>";
}

TEST_F(XfdfTest, ExportFrameWithoutComments)
{
    // The page holds a link only, so the annots element must be written but stay empty.
    openActive({pageWithAnnots("<< /Type /Annot /Subtype /Link /Rect [0 0 5 5] >>")});
    const QString out = dir.filePath(QStringLiteral("out.xfdf"));
    ASSERT_EQ(markup->ExportXfdf(doc(), out), 1);
    const QByteArray text = readFile(out);
    // Compared as raw bytes, since after parsing it could no longer be seen that the root follows
    // the declaration with nothing in between.
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><xfdf")) << text.data();
    pugi::xml_document xml;
    ASSERT_TRUE(xml.load_buffer(text.constData(), size_t(text.size())));
    pugi::xml_node root = xml.document_element();
    EXPECT_STREQ(root.attribute("xmlns").value(), "http://ns.adobe.com/xfdf/");
    EXPECT_STREQ(root.attribute("xml:space").value(), "preserve");
    ASSERT_TRUE(root.child("annots"));
    EXPECT_FALSE(root.child("annots").first_child()) << "links are not exported";
    EXPECT_STREQ(root.child("annots").next_sibling().name(), "f");
    // The reference is the bare file name, without its directory.
    EXPECT_STREQ(root.child("f").attribute("href").value(), "doc.pdf");
    // A file that cannot be made answers 0.
    EXPECT_EQ(markup->ExportXfdf(doc(), dir.filePath(QStringLiteral("no/such/out.xfdf"))), 0);
}

TEST_F(XfdfTest, CommentAttributesOnExport)
{
    // P is a comment with all the attributes of interest. The other three answer it with RT set to
    // Group, missing, and set to R. Their IRT is an inline dictionary holding just the name, which
    // is enough for inreplyto.
    openActive({pageWithAnnots(
        squareComment("/NM (P) /Subj () /CA 0.25 /CreationDate (D:20240102030405Z) /IT "
                      "/SquareCloud /State (Accepted) /StateModel (Review)") +
        squareComment("/NM (G) /IRT << /NM (P) >> /RT /Group") +
        squareComment("/NM (N) /IRT << /NM (P) >>") +
        squareComment("/NM (R) /IRT << /NM (P) >> /RT /R"))});
    pugi::xml_document xml;
    pugi::xml_node p = exportOne(annot(0), xml);
    EXPECT_STREQ(p.name(), "square");
    EXPECT_STREQ(p.attribute("name").value(), "P");
    // Presence is tested apart from the value, because pugixml returns an empty string for a
    // missing attribute as well.
    EXPECT_TRUE(p.attribute("subject")) << "an empty Subj writes an empty subject";
    EXPECT_STREQ(p.attribute("subject").value(), "");
    EXPECT_STREQ(p.attribute("opacity").value(), "0.25");
    EXPECT_STREQ(p.attribute("creationdate").value(), "D:20240102030405Z");
    EXPECT_STREQ(p.attribute("intent").value(), "SquareCloud");
    EXPECT_STREQ(p.attribute("state").value(), "Accepted");
    EXPECT_STREQ(p.attribute("statemodel").value(), "Review");
    EXPECT_FALSE(p.attribute("inreplyto"));
    EXPECT_FALSE(p.child("popup")) << "no pop-up object";
    EXPECT_STREQ(p.child("contents-richtext").first_child().name(), "body");

    // A null replyType means the attribute must be absent: an annotation with IRT but no RT is
    // exported without stating the kind of reply.
    const struct {
        int index;
        const char* replyType;
    } replies[] = {{1, "group"}, {2, nullptr}, {3, "reply"}};
    for (const auto& r : replies) {
        pugi::xml_node e = exportOne(annot(r.index), xml);
        EXPECT_STREQ(e.attribute("inreplyto").value(), "P");
        EXPECT_FALSE(e.attribute("subject")) << "no Subj writes no subject";
        EXPECT_FALSE(e.attribute("opacity"));
        if (r.replyType)
            EXPECT_STREQ(e.attribute("replyType").value(), r.replyType);
        else
            EXPECT_FALSE(e.attribute("replyType"));
    }
}

TEST_F(XfdfTest, ImportOrdersRepliesAfterTheirComments)
{
    // Direct replies end up behind their comment, and of two replies the one read later stands
    // nearer to it: R1, R2, P becomes P, R2, R1. In the chain R2 moves behind R1, but R1 stays
    // ahead of P. Page order is thus not full thread order, and the links are checked on their own
    // below.
    const struct {
        std::string annots;
        std::vector<std::string> order;
    } cases[] = {
        {squareXml("R", "inreplyto=\"P\"") + squareXml("P"), {"P", "R"}},
        {squareXml("R1", "inreplyto=\"P\"") + squareXml("R2", "inreplyto=\"P\"") + squareXml("P"),
            {"P", "R2", "R1"}},
        {squareXml("R2", "inreplyto=\"R1\"") + squareXml("R1", "inreplyto=\"P\"") + squareXml("P"),
            {"R1", "R2", "P"}},
    };
    for (const auto& c : cases) {
        // Each case starts with a fresh document. The names repeat between the cases, and on a
        // shared page they would update old comments and not add new ones.
        openActive({pageWithAnnots("")});
        ASSERT_EQ(markup->ImportXfdf(doc(), xfdf(c.annots), 1), 1);
        EXPECT_EQ(names(), c.order) << c.annots;
        // Every reply ends linked, also one read before the comment it answers.
        for (const char* reply : {"R", "R1", "R2"}) {
            // No case has all three replies, so names that are not on the page are passed over.
            CPDE_Annot* a = named(reply);
            if (!a)
                continue;
            const Object irt = a->GetAnnotDict().get("IRT");
            ASSERT_TRUE(irt.isDictionary()) << reply << " in " << c.annots;
            // Only the chain case has R1 in first place, and there R2 answers R1. Everywhere else
            // the replies answer P.
            const std::string wanted =
                std::string(reply) == "R2" && c.order[0] == "R1" ? "R1" : "P";
            EXPECT_EQ(irt.get("NM").toText().toStdString(), wanted) << reply;
        }
        checkSaved();
        closeDocument();
    }
}

// Rich text as a child element or as an attribute holding the XHTML, as producers write it.
TEST_F(XfdfTest, RichTextIsReadFromChildElementsAndAttributes)
{
    const std::string body = "<body xmlns=\"http://www.w3.org/1999/xhtml\"><p>Rich "
                             "<span style=\"font-weight:bold\">words</span></p></body>";
    std::string escaped;
    // An attribute value cannot hold a raw less-than sign, and a quote would end it. The body has
    // no ampersand, so that character needs no case here.
    for (char c : body)
        escaped += c == '<' ? std::string("&lt;")
            : c == '>'      ? std::string("&gt;")
            : c == '"'      ? std::string("&quot;")
                            : std::string(1, c);
    // Two names, contents-richtext and richtext, each as a child element and as an attribute. All
    // four must give the same RC.
    const std::string forms[] = {
        "<square page=\"0\" name=\"A\" rect=\"10,10,50,50\"><contents-richtext>" + body +
            "</contents-richtext></square>",
        "<square page=\"0\" name=\"A\" rect=\"10,10,50,50\"><richtext>" + body +
            "</richtext></square>",
        "<square page=\"0\" name=\"A\" rect=\"10,10,50,50\" contents-richtext=\"" + escaped +
            "\"/>",
        "<square page=\"0\" name=\"A\" rect=\"10,10,50,50\" richtext=\"" + escaped + "\"/>",
    };
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        openActive({pageWithAnnots("")});
        ASSERT_EQ(markup->ImportXfdf(doc(), xfdf(form), 1), 1);
        CPDE_Annot* a = named("A");
        ASSERT_NE(a, nullptr);
        const QString rich = a->GetAnnotDict().get("RC").toText();
        // Looks only at the end of the span tag and its text. That proves the bold style survived,
        // and leaves the importer free to write the rest of the markup in its own way.
        EXPECT_TRUE(rich.contains(QStringLiteral("font-weight:bold\">words</span>")))
            << rich.toStdString();
        closeDocument();
    }
}

TEST_F(XfdfTest, ImportTwiceUpdatesInPlace)
{
    openActive({pageWithAnnots("")});
    const QString file = xfdf(squareXml("A", "color=\"#FF0000\" opacity=\"0.5\"") +
        "<text page=\"0\" name=\"B\" rect=\"60,60,80,80\"><contents>Note</contents></text>");
    ASSERT_EQ(markup->ImportXfdf(doc(), file, 1), 1);
    ASSERT_EQ(page(0)->CountAnnots(), 2);
    EXPECT_EQ(annot(0)->GetRect().x1, 50.0f);
    // 0.5 has an exact binary form, so comparing for equality is sound here.
    EXPECT_EQ(annot(0)->GetAnnotDict().get("CA").toReal(), 0.5);
    EXPECT_EQ(annot(1)->GetContents(), QStringLiteral("Note"));
    // Changes the opacity between the imports. Without this the 0.5 of the first import would
    // still be there, and the later check would pass even if the second import wrote nothing.
    annot(0)->GetAnnotDict().set("CA", Object::real(0.9));
    ASSERT_EQ(markup->ImportXfdf(doc(), file, 1), 1);
    EXPECT_EQ(page(0)->CountAnnots(), 2) << "no duplicates";
    EXPECT_EQ(annot(0)->GetAnnotDict().get("CA").toReal(), 0.5) << "updated";
    checkSaved();
}

TEST_F(XfdfTest, TagsStampsAndAppearances)
{
    openActive({pageWithAnnots(squareComment("/NM (S)"))});
    // The pointer is kept across the import and read afterwards, so the update has to reach this
    // same object and not a replacement.
    auto* existing = dynamic_cast<CountingAnnot*>(named("S"));
    ASSERT_NE(existing, nullptr);
    // The Text element named X adds nothing, while the one named S updates the existing square.
    // The link, the square without a page and the one for page 7 of a one-page document are passed
    // over. Skipped elements do not fail the import, which still answers 1.
    ASSERT_EQ(markup->ImportXfdf(doc(),
                  xfdf("<Text page=\"0\" name=\"X\" rect=\"1,1,9,9\"/>"
                       "<Text page=\"0\" name=\"S\" rect=\"1,1,9,9\"/>"
                       "<stamp page=\"0\" name=\"T\" rect=\"1,1,9,9\"/>"
                       "<square page=\"0\" name=\"Q\" rect=\"1,1,9,9\"/>"
                       "<link page=\"0\" name=\"L\" rect=\"1,1,9,9\"/>"
                       "<square name=\"NP\" rect=\"1,1,9,9\"/>"
                       "<square page=\"7\" name=\"P7\" rect=\"1,1,9,9\"/>"),
                  1),
        1);
    EXPECT_EQ(names(), (std::vector<std::string> {"S", "T", "Q"}));
    EXPECT_EQ(existing->GetRect().x1, 9.0f) << "a capital-T element updates by its name";
    // One imported element asks for exactly one rebuild, also when it updates a comment that was
    // already there.
    EXPECT_EQ(existing->updates, 1);
    auto* stamp = dynamic_cast<CountingAnnot*>(named("T"));
    ASSERT_NE(stamp, nullptr);
    EXPECT_EQ(stamp->updates, 0) << "a stamp keeps its appearance";
    auto* square = dynamic_cast<CountingAnnot*>(named("Q"));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->updates, 1);
}

TEST_F(XfdfTest, ReplyRelationAndNumbersOnImport)
{
    // R starts as a group member of P with an intent, so the import has relations to remove and an
    // old value to keep.
    openActive({pageWithAnnots(squareComment("/NM (P)") +
        squareComment("/NM (R) /IRT << /NM (P) >> /RT /Group /IT /Old"))});
    ASSERT_EQ(markup->ImportXfdf(doc(),
                  xfdf(squareXml("R", "intent=\"\" IT=\"Other\" opacity=\"nan\" subject=\"S\"") +
                      squareXml("G", "inreplyto=\"P\" replyType=\"group\" opacity=\"7\"") +
                      squareXml("I", "IT=\"SquareCloud\" opacity=\"-1\"")),
                  1),
        1);
    const Object r = named("R")->GetAnnotDict();
    EXPECT_FALSE(r.contains("IRT")) << "no inreplyto removes IRT";
    EXPECT_FALSE(r.contains("RT"));
    EXPECT_TRUE(r.get("IT").isName("Old")) << "an empty intent writes nothing";
    EXPECT_FALSE(r.contains("CA")) << "a non-finite opacity is refused";
    const Object g = named("G")->GetAnnotDict();
    // The reply type is translated back from the lower-case XFDF word to the PDF name, the reverse
    // of the export.
    EXPECT_TRUE(g.get("RT").isName("Group"));
    EXPECT_EQ(g.get("IRT").get("NM").toText(), QStringLiteral("P"));
    EXPECT_EQ(g.get("CA").toReal(), 1.0) << "clamped";
    const Object i = named("I")->GetAnnotDict();
    EXPECT_TRUE(i.get("IT").isName("SquareCloud"));
    EXPECT_EQ(i.get("CA").toReal(), 0.0);
    EXPECT_TRUE(i.get("RC").toText().contains(QStringLiteral("<body"))) << "generated";

    // Group round trip: the exported element imports into a fresh document as a group member.
    pugi::xml_document xml;
    // P is exported as well, since the fresh document needs the comment that G belongs to.
    pugi::xml_node p = exportOne(named("P"), xml);
    pugi::xml_node e = exportOne(named("G"), xml);
    EXPECT_STREQ(e.attribute("replyType").value(), "group");
    // The exported nodes belong to xml and not to the document, so they stay usable after the
    // close.
    closeDocument();
    openActive({pageWithAnnots("")});
    // The parent goes in first, so that it is already on the page when the member names it in
    // inreplyto.
    ASSERT_NE(markup->ImportAnnotXfdf(doc(), p, 1), nullptr);
    CPDE_Annot* member = markup->ImportAnnotXfdf(doc(), e, 1);
    ASSERT_NE(member, nullptr);
    EXPECT_TRUE(member->GetAnnotDict().get("RT").isName("Group"));
    checkSaved();
}

TEST_F(XfdfTest, ImportNeedsTheAnnotationPermission)
{
    openActive({pageWithAnnots(squareComment("/NM (A)"))});
    // Clears one bit and leaves all other permissions granted, so a refusal can only come from
    // this one.
    doc()->SetUserPermissions(~32u);
    ASSERT_EQ(doc()->CheckPermission(32), 0u);
    // The refusal covers the whole file: A keeps its old rectangle with the right edge at 200, and
    // B is not added either.
    EXPECT_EQ(markup->ImportXfdf(doc(), xfdf(squareXml("A") + squareXml("B")), 1), 0);
    EXPECT_EQ(names(), (std::vector<std::string> {"A"}));
    EXPECT_EQ(annot(0)->GetRect().x1, 200.0f);
    // Unreadable and malformed files answer 0; a file without "annots" answers 1.
    doc()->SetUserPermissions(~0u);
    EXPECT_EQ(markup->ImportXfdf(doc(), dir.filePath(QStringLiteral("missing.xfdf")), 1), 0);
    // The elements are not closed, so parsing fails. The file gets its own name and does not touch
    // in.xfdf.
    EXPECT_EQ(markup->ImportXfdf(doc(), writeFile("<xfdf><annots>", "bad.xfdf"), 1), 0);
    EXPECT_EQ(markup->ImportXfdf(doc(), writeFile("<xfdf/>", "empty.xfdf"), 1), 1);
}

TEST_F(XfdfTest, AuthorModeOneLeavesOtherUsersCommentsAlone)
{
    const std::string mine = GetDefaultAuthor(app.get()).toStdString();
    // An empty author would spoil the test, because every title contains the empty string and no
    // comment would count as another user's.
    ASSERT_FALSE(mine.empty());
    openActive({pageWithAnnots(squareComment("/NM (Mine) /T (" + mine + ")") +
        squareComment("/NM (Theirs) /T (Someone Else)"))});
    doc()->SetAuthorMode(1);
    // In mode 1 the title of the element has to contain the current author. Both elements for
    // Theirs fail this, one for having no title and one for a different title, and are skipped
    // without failing the import.
    ASSERT_EQ(markup->ImportXfdf(doc(),
                  xfdf(squareXml("Theirs") + squareXml("Theirs", "title=\"Someone\"") +
                      squareXml("Mine", "title=\"" + mine + "\"")),
                  1),
        1);
    EXPECT_EQ(named("Theirs")->GetRect().x1, 200.0f) << "without title, or a title not "
                                                        "containing the author";
    // The right edge moved from 200 to 50, so the element with the matching title was applied in
    // the same run that skipped the others.
    EXPECT_EQ(named("Mine")->GetRect().x1, 50.0f);
    doc()->SetAuthorMode(0);
}

TEST_F(XfdfTest, NotifyArgumentReachesTheListeners)
{
    // Counts changes through a pointer into the test. The test hands the listener over and keeps
    // no pointer to it, so the count has to live outside the object.
    struct Listener : IPDE_CommentsListener {
        explicit Listener(int* changed)
            : changed(changed)
        {}
        void OnAnnotRemoving(IPDE_PEDocument*, CPDE_Annot*) override {}
        void OnAnnotChanged(IPDE_PEDocument*, CPDE_Annot*) override { ++*changed; }
        int* changed;
    };
    openActive({pageWithAnnots(squareComment("/NM (A)"))});
    // The imported squares have no title, and mode 1 would skip them as another user's. In mode 2
    // they are applied, as the change counted at the end shows.
    doc()->SetAuthorMode(2);
    int changed = 0;
    markup->AddListener(new Listener(&changed));
    // With 0 as the last argument the import still answers 1 but reports nothing to the listeners.
    ASSERT_EQ(markup->ImportXfdf(doc(), xfdf(squareXml("A")), 0), 1);
    EXPECT_EQ(changed, 0);
    // Silence lasts for that import only. Notification must be on again afterwards, or later edits
    // would go unreported.
    EXPECT_EQ(markup->IsNotifyEnabled(), 1);
    ASSERT_EQ(markup->ImportXfdf(doc(), xfdf(squareXml("A", "color=\"#00FF00\"")), 1), 1);
    // One changed comment gives exactly one call, and the earlier silent import is not reported
    // late.
    EXPECT_EQ(changed, 1);
    doc()->SetAuthorMode(0);
}

}  // namespace

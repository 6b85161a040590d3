// The action layer: trigger and type vocabularies, chain exchange, placing and unlinking,
// destinations, writers, descriptions, the fields an action designates, submit URLs, network
// names and the routes of embedded go-to actions among open documents.
#include "annot/link/action_chain.h"
#include "annot/link/action_undo.h"
#include "annot/link/goto_target.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/file_spec.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "view/page_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;

// Holds the open documents in construction order, which is the host order the route cases below
// rely on. The pointers are borrowed and nothing takes them out again, so each scope declares a
// new app ahead of its documents.
class FakeApp : public IPDE_App {
public:
    int CountDocuments() override { return int(docs.size()); }
    // A bad index throws from at(). A negative one throws too, since the cast to size_t makes it
    // huge.
    IPDE_PEDocument* GetDocument(int index) override { return docs.at(std::size_t(index)); }
    std::vector<IPDE_PEDocument*> docs;
};

// A host document around a blank PDF in memory. The path is a plain string handed back by
// GetFilePath, so a case may use any path without a file behind it.
class FakeDoc : public IPDE_PEDocument {
public:
    FakeDoc(FakeApp* app, QString path, int pages = 2)
        : m_app(app)
        , m_path(std::move(path))
        , m_pdf(Document::createBlank())
    {
        // Pages go in at 0, 1, and so on. The default of two gives the routes test its page index
        // 1 to annotate.
        for (int i = 0; i < pages; ++i)
            qx::pdfcore::insertBlankPage(m_pdf, i, {0, 0, 300, 400});
        // Registration happens here, so the order in which a case declares its documents decides
        // which one a search meets first.
        app->docs.push_back(this);
    }
    IPDE_App* GetApp() override { return m_app; }
    qx::pdfcore::Document* GetPDFDocument() override { return &m_pdf; }
    // Both flags are ignored, so a caller gets the same full path whichever form it asks for.
    QString GetFilePath(BOOL, BOOL) override { return m_path; }
    IPDE_PEDocument* GetOpenerDocument() override { return opener; }
    // Counts the calls instead of keeping a flag, so a test can tell one write from two and can
    // see that a refused undo marked nothing.
    void SetModified() override { ++modified; }

    // An "EmbeddedFiles" name tree holding `name`.
    void embed(const QString& name)
    {
        // An existing "Names" dictionary is reused, because replacing it would drop the entries it
        // already holds.
        Object names = qx::pdfcore::catalog(m_pdf).get("Names");
        if (!names.isDictionary()) {
            names = Object::newDictionary(m_pdf);
            qx::pdfcore::catalog(m_pdf).set("Names", names);
        }
        // Same rule one level down: the tree and its array are made on the first call, and later
        // calls append to them. The tree is a single root with a flat "Names" array and no "Kids".
        Object tree = names.get("EmbeddedFiles");
        if (!tree.isDictionary()) {
            tree = Object::newDictionary(m_pdf);
            tree.set("Names", Object::newArray(m_pdf));
            names.set("EmbeddedFiles", tree);
        }
        Object spec = Object::newDictionary(m_pdf);
        spec.set("Type", Object::name("Filespec"));
        spec.set("UF", Object::textString(name));
        // An Object is a handle on shared data, so appending through this local changes the array
        // inside the tree and nothing has to be set back.
        Object array = tree.get("Names");
        // A name tree leaf alternates key and value, so these two appends belong together. Keys
        // stay in call order and are not sorted; each document here embeds one name.
        array.append(Object::textString(name));
        array.append(Object::addIndirect(m_pdf, spec));
    }
    // Annotations on a page; those named by `attachments` are file attachments of that file.
    void annotate(int page, const std::vector<QString>& attachments)
    {
        // The new array replaces the page's "Annots", so a second call for the same page would
        // discard the first list.
        Object annots = Object::newArray(m_pdf);
        for (const QString& name : attachments) {
            Object a = Object::newDictionary(m_pdf);
            a.set("Type", Object::name("Annot"));
            // An empty name makes a "Square", which serves as filler: it takes up an index on the
            // page without being an attachment. {"", "other.pdf", "t.pdf"} puts t.pdf at index 2.
            a.set("Subtype", Object::name(name.isEmpty() ? "Square" : "FileAttachment"));
            Object spec = Object::newDictionary(m_pdf);
            spec.set("UF", Object::textString(name));
            a.set("FS", spec);
            annots.append(Object::addIndirect(m_pdf, a));
        }
        qx::pdfcore::pageDictionary(m_pdf, page).set("Annots", annots);
    }
    Document& pdf() { return m_pdf; }

    // Null stands for a top-level document. A case sets it to the document this one was opened out
    // of.
    IPDE_PEDocument* opener = nullptr;
    int modified = 0;

private:
    FakeApp* m_app;
    QString m_path;
    Document m_pdf;
};

// Makes a URI action whose URI is just a label, so that chain() can later show the order of
// actions as a list of short names.
Object action(const Document& doc, const char* name)
{
    Object a = NewActionDict(doc, "URI");
    a.set("URI", Object::string(name));
    return a;
}

// The "URI" names along a chain.
QStringList chain(Object first)
{
    QStringList out;
    // The bound of 20 ends the walk if a faulty relink made a loop; the comparison then fails
    // instead of hanging. A null first action gives an empty list.
    for (int i = 0; first.isDictionary() && i < 20; ++i) {
        out << QString::fromLatin1(first.get("URI").toBytes());
        // "Next" may be one action or an array of them. FirstNextAction gives the first follower,
        // so further members of an array do not show up in the list.
        first = FirstNextAction(first.get("Next"));
    }
    return out;
}

// Each block builds a small owner dictionary, runs one chain operation and reads the order back
// with chain(). The actions are const handles; the links between them live in the shared
// dictionaries.
TEST(LinkActionChains, ExchangePlaceAndUnlink)
{
    const Document doc = Document::createBlank();
    {
        // A -> B -> C -> D, B and C exchanged under A.
        Object owner = Object::newDictionary(doc);
        const Object a = action(doc, "A"), b = action(doc, "B"), c = action(doc, "C"),
                     d = action(doc, "D");
        owner.set("A", a);
        a.get("Next");
        // Copying the const handle gives a writable one on the same dictionary, so the link is
        // seen through a as well.
        Object(a).set("Next", b);
        Object(b).set("Next", c);
        Object(c).set("Next", d);
        // The arguments are the parent, then the two neighbours. Three links change: A points to
        // C, C to B, and B to D, which C pointed to before. Missing the last one would lose D.
        ExchangeActions(doc, owner, a, b, c);
        EXPECT_EQ(chain(owner.get("A")), QStringList({"A", "C", "B", "D"}));
    }
    {
        // The first two of a page's "O"; "A" of the owner stays.
        Object owner = Object::newDictionary(doc);
        Object aa = Object::newDictionary(doc);
        const Object x = action(doc, "X"), y = action(doc, "Y"), other = action(doc, "Z");
        Object(x).set("Next", y);
        aa.set("O", x);
        owner.set("AA", aa);
        owner.set("A", other);
        // A null parent says that x heads its chain, so the entry holding the head has to be
        // rewritten as well. Here that entry is "O" inside "AA", and the unrelated action under
        // "A" must not be taken for it.
        ExchangeActions(doc, owner, Object(), x, y);
        EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"Y", "X"}));
        // Y had no follower, so X has to lose its "Next". If it kept it, X and Y would point at
        // each other.
        EXPECT_FALSE(x.contains("Next"));
        EXPECT_EQ(chain(owner.get("A")), QStringList({"Z"}));
    }
    {
        // Under "A" with an "AA": the "AA" is left alone; an array of followers is kept whole.
        Object owner = Object::newDictionary(doc);
        Object aa = Object::newDictionary(doc);
        const Object p = action(doc, "P"), q = action(doc, "Q"), r = action(doc, "R"),
                     s = action(doc, "S");
        Object followers = Object::newArray(doc);
        followers.append(r);
        followers.append(s);
        Object(p).set("Next", q);
        Object(q).set("Next", followers);
        owner.set("A", p);
        // P now heads two places at once. The exchange rewrites "A" to Q, while "AA" "U" keeps
        // pointing at P.
        aa.set("U", p);
        owner.set("AA", aa);
        ExchangeActions(doc, owner, Object(), p, q);
        // P takes over Q's array [R, S] as its "Next". The list names R alone because chain()
        // follows the first member.
        EXPECT_EQ(chain(owner.get("A")), QStringList({"Q", "P", "R"}));
        EXPECT_EQ(owner.getPath("AA/U"), p);
        // The size check covers S, which the list above cannot show.
        EXPECT_EQ(p.get("Next").size(), 2);
    }
    {
        // "U" goes to "A" while "AA" has no "U", else to the end of the "AA" "U" chain.
        Object owner = Object::newDictionary(doc);
        owner.set("AA", Object::newDictionary(doc));
        // The last argument 1 appends and 0 puts the action first. The result is the action it was
        // hung on, or null when it became the head, as here.
        EXPECT_TRUE(PlaceAction(doc, owner, "U", action(doc, "1"), 1).isNull());
        EXPECT_EQ(chain(owner.get("A")), QStringList({"1"}));
        Object(owner.get("AA")).set("U", action(doc, "2"));
        // "AA" now has its own "U", so the new action goes there and "A" keeps "1". The parent
        // returned is the former tail, "2", which is what an undo record needs to find the link
        // again.
        const Object parent = PlaceAction(doc, owner, "U", action(doc, "3"), 1);
        EXPECT_EQ(chain(owner.getPath("AA/U")), QStringList({"2", "3"}));
        EXPECT_EQ(QString::fromLatin1(parent.get("URI").toBytes()), QStringLiteral("2"));
        // Head mode puts the action first; a new "AA" is indirect.
        Object page = Object::newDictionary(doc);
        PlaceAction(doc, page, "O", action(doc, "a"), 1);
        // With 0 the new action takes over the "O" entry and "a" becomes its "Next", giving b, a.
        PlaceAction(doc, page, "O", action(doc, "b"), 0);
        EXPECT_TRUE(page.get("AA").isIndirect());
        EXPECT_EQ(chain(page.getPath("AA/O")), QStringList({"b", "a"}));
    }
    {
        // Unlinking the head: with keepRest the second becomes "A", without it "A" goes.
        for (const BOOL keep : {1, 0}) {
            // A fresh owner for each round, since the first one has already lost its head.
            Object owner = Object::newDictionary(doc);
            const Object first = action(doc, "F"), second = action(doc, "G");
            Object(first).set("Next", second);
            owner.set("A", first);
            // F heads the chain F, G. With keep 1 "A" moves on to G; with keep 0 the entry is
            // removed, so chain() sees a null object and returns an empty list.
            UnlinkAction(doc, owner, Object(), first, keep);
            EXPECT_EQ(chain(owner.get("A")), keep ? QStringList({"G"}) : QStringList());
            // The unlinked action keeps its own "Next" in both modes. Placing F again is therefore
            // enough to bring back everything behind it.
            EXPECT_EQ(first.get("Next"), second);
        }
        // InsertActionAfter puts it back between.
        Object owner = Object::newDictionary(doc);
        const Object one = action(doc, "1"), two = action(doc, "2"), three = action(doc, "3");
        Object(one).set("Next", three);
        owner.set("A", one);
        // Action "2" comes in with no "Next". It must receive "3" from "1" before "1" is pointed
        // at it, or the tail would be lost.
        InsertActionAfter(doc, one, two);
        EXPECT_EQ(chain(owner.get("A")), QStringList({"1", "2", "3"}));
    }
}

TEST(LinkActionChains, VocabulariesAndDestinations)
{
    // One row for a trigger number, the flag saying whether it belongs to an annotation, and the
    // type expected.
    struct Trigger {
        int trigger;
        BOOL annotation;
        int type;
    };
    // The flag matters for 6 and 7: without it they give 10 and 11, with it 6 and 7. Trigger 12
    // gives 3 either way, the same type as annotation trigger 0.
    for (const Trigger& t : {Trigger {6, 0, 10}, Trigger {6, 1, 6}, Trigger {7, 0, 11},
             Trigger {7, 1, 7}, Trigger {12, 0, 3}, Trigger {12, 1, 3}, Trigger {0, 1, 3},
             Trigger {8, 0, 4}, Trigger {2, 1, 0}})
        EXPECT_EQ(GetAATypeForTrigger(t.trigger, t.annotation), t.type) << t.trigger;
    // Number 6 has two keys: without the annotation flag it is "O", while "PO" below also reads
    // back as 6. A key and its number therefore do not convert back and forth without the flag.
    EXPECT_EQ(GetAAKeyForTrigger(6, 0), QByteArray("O"));
    EXPECT_EQ(GetTriggerIndex("PO"), 6);
    EXPECT_EQ(GetTriggerIndex("C"), 7);
    EXPECT_EQ(GetTriggerIndex("Bl"), 9);
    // A key outside the vocabulary gives -1, so callers must test for it before using the result
    // as an index.
    EXPECT_EQ(GetTriggerIndex("K"), -1);

    const Document doc = Document::createBlank();
    struct Type {
        const char* s;
        int index;
    };
    // "GoToE" and "GoToR" share index 1, so the index alone cannot tell them apart and "S" has to
    // be read. A type outside the list gives -1.
    for (const Type& t : {Type {"GoToE", 1}, Type {"GoToR", 1}, Type {"Launch", 2},
             Type {"ImportData", 8}, Type {"JavaScript", 9}, Type {"Movie", -1}})
        EXPECT_EQ(GetActionTypeIndex(NewActionDict(doc, t.s)), t.index) << t.s;

    struct Dest {
        int fit;
        // The expected size counts the page and the view name too: FitR is 2 + 4 operands, XYZ 2 +
        // 3, FitH and FitBH 2 + 1, and Fit 2 alone.
        std::size_t size;
        const char* name;
    };
    for (const Dest& d : {Dest {5, 6, "FitR"}, Dest {1, 5, "XYZ"}, Dest {3, 3, "FitH"},
             Dest {7, 3, "FitBH"}, Dest {2, 2, "Fit"}, Dest {6, 2, "Fit"}}) {
        PDE_ViewDest view;
        view.fitType = d.fit;
        // Four values are supplied to each kind, so the size of the array shows how many of them
        // the fit type takes.
        view.params = {10, 20, 30, 40};
        const Object array = BuildDestArray(doc, 2, view);
        EXPECT_EQ(std::size_t(array.size()), d.size) << d.name;
        // The page goes in as the integer that was passed, counted from 0, and not as a reference
        // to a page object.
        EXPECT_EQ(array.at(0).toInt(), 2);
        EXPECT_TRUE(array.at(1).isName(d.name));
    }
}

TEST(LinkActionChains, SubmitUrlsAndPercentEscapes)
{
    using namespace qx::annot::link;
    // One row holds the arguments of ComposeURL in call order, then the text expected.
    struct Compose {
        int kind;
        const char* address;
        BOOL anonymous;
        const char* user;
        const char* password;
        BOOL store;
        const char* expected;
    };
    // A scheme already there is kept as typed and is recognised in capitals; a missing one is put
    // in front. For FTP the user is trimmed (" u " becomes u), an empty one turns into
    // "anonymous", and "ftp:/host" and "ftp:host" both come out with two slashes.
    for (const Compose& c : {Compose {kUrlWeb, "HTTP://x", 1, "", "", 0, "HTTP://x"},
             Compose {kUrlWeb, "x", 1, "", "", 0, "http://x"},
             Compose {kUrlMail, "a@b", 1, "", "", 0, "mailto:a@b"},
             Compose {kUrlFile, "tmp/f", 1, "", "", 0, "file:///tmp/f"},
             Compose {kUrlFtp, "ftp://host/dir", 1, "", "", 0, "ftp://host/dir"},
             Compose {kUrlFtp, "ftp://host/dir", 0, " u ", "", 0, "ftp://u@host/dir"},
             Compose {kUrlFtp, "host/dir", 0, "", "", 0, "ftp://anonymous@host/dir"},
             // A typed password is written only once the user agreed.
             Compose {kUrlFtp, "ftp:/host", 0, "u", "p", 0, "ftp://u@host"},
             Compose {kUrlFtp, "ftp:host", 0, "u", "p", 1, "ftp://u:p@host"}})
        EXPECT_EQ(ComposeURL(c.kind, QString::fromLatin1(c.address), c.anonymous,
                      QString::fromLatin1(c.user), QString::fromLatin1(c.password), c.store),
            QString::fromLatin1(c.expected))
            << c.address;

    // The starting values differ from what the first call should give, so the checks pass only if
    // ParseURL writes its outputs.
    int kind = -1;
    QString address, user, password;
    BOOL anonymous = 1;
    // The reverse of composing: for FTP the scheme and the login are split off and the address is
    // left as host/dir.
    ParseURL(QStringLiteral("ftp://u:p@host/dir"), &kind, &address, &anonymous, &user, &password);
    EXPECT_EQ(kind, kUrlFtp);
    EXPECT_EQ(address, QStringLiteral("host/dir"));
    EXPECT_EQ(user, QStringLiteral("u"));
    EXPECT_EQ(password, QStringLiteral("p"));
    EXPECT_FALSE(anonymous);
    // A web address keeps its scheme, and %26 is decoded to &. The anonymous flag must go back to
    // true, since the FTP call before left it false.
    ParseURL(QStringLiteral("http://x/a%26b"), &kind, &address, &anonymous, &user, &password);
    EXPECT_EQ(kind, kUrlWeb);
    EXPECT_EQ(address, QStringLiteral("http://x/a&b"));
    EXPECT_TRUE(anonymous);
    // A text that does not parse stays as it is.
    kind = -1;
    // "%zz" is not a pair of hex digits, so the address comes back unchanged while the kind is
    // still recognised.
    ParseURL(QStringLiteral("http://x/%zz"), &kind, &address, &anonymous, &user, &password);
    EXPECT_EQ(kind, kUrlWeb);
    EXPECT_EQ(address, QStringLiteral("http://x/%zz"));
    // Read from the left: "%4%" and "%g1" lack two hex digits and stay, %41 becomes A, and %c3%a9
    // are two bytes that together make one é. The bytes must therefore be gathered before they are
    // read as UTF-8.
    EXPECT_EQ(DecodePercentEscapes(QStringLiteral("%4%g1%41%c3%a9")), QStringLiteral("%4%g1Aé"));
}

TEST(LinkActionChains, NetworkNamesFromTheMountTable)
{
    // The table is passed in, so the mapping is tested without depending on the mounts of the
    // machine. The third mount lies inside the second on purpose of the nested case below.
    const std::vector<MountEntry> mounts = {
        {QStringLiteral("/dev/sda1"), QStringLiteral("/"), QStringLiteral("ext4")},
        {QStringLiteral("//server/share"), QStringLiteral("/mnt/s"), QStringLiteral("cifs")},
        {QStringLiteral("//server/deep"), QStringLiteral("/mnt/s/deep"), QStringLiteral("smb3")},
        {QStringLiteral("srv:/export/docs"), QStringLiteral("/mnt/n"), QStringLiteral("nfs4")}};
    struct Case {
        const char* path;
        const char* expected;
    };
    // /mnt/s/deep/f.pdf fits two mounts and the longer mount point decides. /mnt/sx/f.pdf merely
    // shares letters with /mnt/s, so a match has to end at a path separator. Both /mnt/sx and
    // /home fall to the ext4 root, which is no network mount and gives an empty name.
    for (const Case& c : {Case {"/mnt/s/dir/f.pdf", "\\server\\share\\dir\\f.pdf"},
             Case {"/mnt/s/deep/f.pdf", "\\server\\deep\\f.pdf"},
             Case {"/mnt/n/f.pdf", "\\srv\\export\\docs\\f.pdf"}, Case {"/mnt/sx/f.pdf", ""},
             Case {"/home/f.pdf", ""}})
        EXPECT_EQ(
            MapNetworkPath(QString::fromLatin1(c.path), mounts), QString::fromLatin1(c.expected))
            << c.path;
    EXPECT_FALSE(IsNetworkPath(QCoreApplication::applicationFilePath()));
    QString out;
    EXPECT_FALSE(GetMappedFilePath(-1, &out));
}

TEST(LinkActionChains, WritersKeepWhatIsNotTheirs)
{
    // The app must be declared before the document, which registers itself with it.
    FakeApp app;
    FakeDoc doc(&app, QStringLiteral("/docs/a.pdf"));
    Object owner = Object::newDictionary(doc.pdf());
    Object written, parent;
    // The fields are the document, the owner, the trigger key, the action to edit, and two outputs
    // for the action written and its parent. A null action tells the writer to create one and
    // place it under the owner.
    ActionWriteTarget target {&doc, owner, "U", Object(), &written, &parent};
    WriteURIAction(target, QStringLiteral("https://example.com/é"));
    EXPECT_EQ(owner.get("A"), written);
    // The address is stored as UTF-8 bytes, so é takes two of them.
    EXPECT_EQ(written.get("URI").toBytes(), QStringLiteral("https://example.com/é").toUtf8());
    // The owner was empty, so the action became the head under "A" and has no parent.
    EXPECT_TRUE(parent.isNull());
    EXPECT_EQ(doc.modified, 1);

    // The submit writer changes the format bits and the exclude bit only.
    Object submit = NewActionDict(doc.pdf(), "SubmitForm");
    // The start value is 512 + 32 + 2 + 1 = 547. Format 6 clears 32 and sets 256, and the exclude
    // bit 1 is cleared because the values do not ask for it. 512 and 2 belong to neither group and
    // stay, giving 770.
    submit.set("Flags", Object::integer(512 | 2 | 32 | 1));
    SubmitFormValues values;
    values.format = 6;
    values.address = QStringLiteral("example.com/in");
    // An action is given this time, so it is edited in place. It was not hung on the owner, whose
    // "A" still holds the URI action alone.
    ActionWriteTarget again {&doc, owner, "U", submit, &written, &parent};
    WriteSubmitFormAction(again, values);
    EXPECT_EQ(submit.get("Flags").toInt(), 512 | 2 | 256);
    EXPECT_TRUE(submit.getPath("F/FS").isName("URL"));
    EXPECT_EQ(submit.getPath("F/F").toBytes(), QByteArray("http://example.com/in"));

    // Go-to writers: "F" dropped for GoTo, a file specification for GoToR.
    Object dest = Object::newArray(doc.pdf());
    dest.append(Object::integer(0));
    dest.append(Object::name("Fit"));
    Object remote;
    ActionWriteTarget third {&doc, owner, "U", Object(), &remote, &parent};
    WriteGoToRAction(third, QStringLiteral("../b.pdf"), dest);
    EXPECT_EQ(qx::pdfcore::fileSpecPath(remote.get("F")), QStringLiteral("../b.pdf"));
    // The new action was appended behind the URI action, hence two entries.
    EXPECT_EQ(chain(owner.get("A")).size(), 2);
    // The same dictionary is rewritten from GoToR to GoTo. A GoTo acts within its own document, so
    // a leftover "F" would contradict its type.
    ActionWriteTarget fourth {&doc, owner, "U", remote, &written, &parent};
    WriteGoToAction(fourth, dest);
    EXPECT_TRUE(remote.get("S").isName("GoTo"));
    EXPECT_FALSE(remote.contains("F"));
}

TEST(LinkActionChains, DescriptionsAndFields)
{
    FakeApp app;
    FakeDoc doc(&app, QStringLiteral("/docs/a.pdf"));
    Document& pdf = doc.pdf();
    QStringList lines;
    Object go = NewActionDict(pdf, "GoTo");
    Object dest = Object::newArray(pdf);
    // Page numbers in a destination count from 0, so 2 is described as page 3. The 700 of FitH
    // does not appear in the text.
    dest.append(Object::integer(2));
    dest.append(Object::name("FitH"));
    dest.append(Object::real(700));
    go.set("D", dest);
    GetActionDescription(&doc, go, lines);
    EXPECT_EQ(lines,
        QStringList({"Document: this document", "Page No: 3", "Zoom level: Fit Page Width"}));
    // Emptied so that the next comparison sees the lines of the hide action alone.
    lines.clear();
    Object hide = NewActionDict(pdf, "Hide");
    hide.set("T", Object::textString(QStringLiteral("name")));
    GetActionDescription(&doc, hide, lines);
    EXPECT_EQ(lines, QStringList({"Hide Field:name"}));

    // Five fields; an exclude reset listing two designates the other three in form order.
    Object fields = Object::newArray(pdf);
    std::vector<Object> dicts;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        Object f = Object::newDictionary(pdf);
        f.set("FT", Object::name("Tx"));
        f.set("T", Object::textString(QString::fromLatin1(name)));
        // The fields are indirect objects, so one listed by reference and one found through the
        // form compare as the same object.
        dicts.push_back(Object::addIndirect(pdf, f));
        fields.append(dicts.back());
    }
    Object form = Object::newDictionary(pdf);
    form.set("Fields", fields);
    // The form handle stays usable after this; changing its "Fields" further down changes the form
    // the document reports.
    qx::pdfcore::catalog(pdf).set("AcroForm", form);
    Object reset = NewActionDict(pdf, "ResetForm");
    // Bit 1 turns the list round: the fields named are left out and the others are designated.
    reset.set("Flags", Object::integer(1));
    Object listed = Object::newArray(pdf);
    // One field is listed by name and one by object, as both forms must be resolved. Leaving out b
    // and d gives a, c, e.
    listed.append(Object::textString(QStringLiteral("b")));
    listed.append(dicts[3]);
    reset.set("Fields", listed);
    QList<Object> out;
    CollectActionFields(&doc, reset, out, 1);
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], dicts[0]);
    EXPECT_EQ(out[1], dicts[2]);
    EXPECT_EQ(out[2], dicts[4]);
    // The same list without the bit designates b and d themselves. Two entries, and not five, show
    // that the output list is replaced on each call.
    reset.set("Flags", Object::integer(0));
    CollectActionFields(&doc, reset, out, 1);
    ASSERT_EQ(out.size(), 2);
    EXPECT_EQ(out[0], dicts[1]);

    // Ten fields; an exclude submit listing three designates the other seven.
    Object ten = Object::newArray(pdf);
    std::vector<Object> tenDicts;
    for (int i = 0; i < 10; ++i) {
        Object f = Object::newDictionary(pdf);
        f.set("FT", Object::name("Tx"));
        f.set("T", Object::textString(QStringLiteral("f%1").arg(i)));
        tenDicts.push_back(Object::addIndirect(pdf, f));
        ten.append(tenDicts.back());
    }
    // The form now holds ten other fields in place of the five.
    form.set("Fields", ten);
    Object submit = NewActionDict(pdf, "SubmitForm");
    submit.set("Flags", Object::integer(1));
    Object three = Object::newArray(pdf);
    // f1 and f8 are listed by name and f4 by object, which leaves seven out of ten.
    three.append(Object::textString(QStringLiteral("f1")));
    three.append(tenDicts[4]);
    three.append(Object::textString(QStringLiteral("f8")));
    submit.set("Fields", three);
    CollectActionFields(&doc, submit, out, 1);
    QStringList names;
    for (const Object& f : out)
        names << f.get("T").toText();
    EXPECT_EQ(names, QStringList({"f0", "f2", "f3", "f5", "f6", "f7", "f9"}));
}

// Writes an embedded go-to action in source that leads to target and returns its "T" entry, the
// route found. The owner and the destination are made in the source's PDF, because the action is
// stored there.
Object resolvedTarget(FakeDoc& source, FakeDoc& target, Object* actionOut = nullptr)
{
    Object owner = Object::newDictionary(source.pdf());
    Object dest = Object::newArray(source.pdf());
    dest.append(Object::integer(0));
    dest.append(Object::name("Fit"));
    Object action, parent;
    WriteGoToEAction(
        {&source, owner, "U", Object(), &action, &parent}, &target, target.GetFilePath(1, 1), dest);
    // Callers that also need "F" or "NewWindow" take the whole action through this pointer.
    if (actionOut)
        *actionOut = action;
    return action.get("T");
}

TEST(LinkActionChains, EmbeddedGoToRoutes)
{
    {
        // The source's own name tree: T {R C, N name}, no F.
        FakeApp app;
        FakeDoc source(&app, QStringLiteral("/docs/a.pdf"));
        source.embed(QStringLiteral("t.pdf"));
        FakeDoc target(&app, QStringLiteral("/tmp/x/t.pdf"));
        // The target counts as opened out of the source, whose name tree also lists it.
        target.opener = &source;
        Object action;
        const Object t = resolvedTarget(source, target, &action);
        EXPECT_TRUE(t.get("R").isName("C"));
        EXPECT_EQ(t.get("N").toText(), QStringLiteral("t.pdf"));
        // The route starts in the source itself, so no other file is named.
        EXPECT_FALSE(action.contains("F"));
        EXPECT_TRUE(action.get("NewWindow").toBool());
        EXPECT_FALSE(IsRoutelessGoToE(&source, &target, action, t));
    }
    {
        // The third annotation of page 2 attaches it: T {R C, P 1, A 2}.
        FakeApp app;
        FakeDoc source(&app, QStringLiteral("/docs/a.pdf"));
        // Page index 1 is the second page. The filler "Square" has index 0, so t.pdf gets index 2:
        // the position counts every annotation and not just the attachments.
        source.annotate(1, {QString(), QStringLiteral("other.pdf"), QStringLiteral("t.pdf")});
        FakeDoc target(&app, QStringLiteral("/tmp/x/t.pdf"));
        target.opener = &source;
        const Object t = resolvedTarget(source, target);
        EXPECT_TRUE(t.get("R").isName("C"));
        EXPECT_EQ(t.get("P").toInt(-1), 1);
        EXPECT_EQ(t.get("A").toInt(-1), 2);
        // A route over an annotation is given by page and index, so the name is left out.
        EXPECT_FALSE(t.contains("N"));
    }
    {
        // A top-level source: the first document in host order that embeds the name wins.
        FakeApp app;
        FakeDoc source(&app, QStringLiteral("/docs/a.pdf"));
        FakeDoc first(&app, QStringLiteral("/docs/first.pdf"));
        first.embed(QStringLiteral("t.pdf"));
        FakeDoc second(&app, QStringLiteral("/docs/second.pdf"));
        second.embed(QStringLiteral("t.pdf"));
        FakeDoc target(&app, QStringLiteral("/tmp/x/t.pdf"));
        // The opener is the second document, yet first.pdf is expected because it comes earlier in
        // the app's list. For a source with no opener the list order decides and not the target's
        // opener.
        target.opener = &second;
        Object action;
        const Object t = resolvedTarget(source, target, &action);
        EXPECT_EQ(t.get("N").toText(), QStringLiteral("t.pdf"));
        EXPECT_EQ(qx::pdfcore::fileSpecPath(action.get("F")), QStringLiteral("/docs/first.pdf"));
    }
    {
        // An embedded source: the candidate recorded last wins (here its container, so "R" P).
        FakeApp app;
        // Both documents embed s.pdf, and the container comes later in the list, which makes it
        // the last candidate.
        FakeDoc other(&app, QStringLiteral("/docs/other.pdf"));
        other.embed(QStringLiteral("s.pdf"));
        FakeDoc container(&app, QStringLiteral("/docs/container.pdf"));
        container.embed(QStringLiteral("s.pdf"));
        FakeDoc source(&app, QStringLiteral("/tmp/x/s.pdf"));
        source.opener = &container;
        Object action;
        // The target is the container itself, so the route goes one step up and needs neither a
        // name nor a file.
        const Object t = resolvedTarget(source, container, &action);
        EXPECT_TRUE(t.get("R").isName("P"));
        EXPECT_FALSE(action.contains("F"));
        EXPECT_FALSE(IsRoutelessGoToE(&source, &container, action, t));
    }
    {
        // Nothing holds the target: "R" alone, which names no way there.
        FakeApp app;
        FakeDoc source(&app, QStringLiteral("/docs/a.pdf"));
        FakeDoc stranger(&app, QStringLiteral("/docs/b.pdf"));
        FakeDoc target(&app, QStringLiteral("/tmp/x/t.pdf"));
        // The opener is set but embeds nothing, so knowing the opener is not enough to build a
        // route.
        target.opener = &stranger;
        Object action;
        const Object t = resolvedTarget(source, target, &action);
        // Just "R" is left, with no name, page or annotation to follow, and IsRoutelessGoToE
        // reports that state.
        EXPECT_EQ(t.size(), 1);
        EXPECT_TRUE(IsRoutelessGoToE(&source, &target, action, t));
        // Entries below "Kids" are not searched.
        FakeApp app2;
        FakeDoc top(&app2, QStringLiteral("/docs/a.pdf"));
        Object kid = Object::newDictionary(top.pdf());
        Object kidNames = Object::newArray(top.pdf());
        Object spec = Object::newDictionary(top.pdf());
        spec.set("UF", Object::textString(QStringLiteral("t.pdf")));
        kidNames.append(Object::textString(QStringLiteral("t.pdf")));
        kidNames.append(Object::addIndirect(top.pdf(), spec));
        // The entry sits in a child node, and the root gets "Kids" without a "Names" array. The
        // search reads the root's own array and so finds nothing.
        kid.set("Names", kidNames);
        Object kids = Object::newArray(top.pdf());
        kids.append(Object::addIndirect(top.pdf(), kid));
        Object tree = Object::newDictionary(top.pdf());
        tree.set("Kids", kids);
        Object names = Object::newDictionary(top.pdf());
        names.set("EmbeddedFiles", tree);
        qx::pdfcore::catalog(top.pdf()).set("Names", names);
        FakeDoc embedded(&app2, QStringLiteral("/tmp/t.pdf"));
        embedded.opener = &top;
        EXPECT_EQ(resolvedTarget(top, embedded).size(), 1);
    }
    FakeApp app;
    FakeDoc plain(&app, QStringLiteral("/docs/dir/a.pdf"));
    FakeDoc child(&app, QStringLiteral("/tmp/q/b.pdf"));
    // The opener is what makes the difference: the child is reduced to its file name, while the
    // plain document, which has none, keeps its whole path.
    child.opener = &plain;
    QString path = QStringLiteral("/tmp/q/b.pdf");
    ReducePathToFileName(&child, path);
    EXPECT_EQ(path, QStringLiteral("b.pdf"));
    path = QStringLiteral("/docs/dir/a.pdf");
    ReducePathToFileName(&plain, path);
    EXPECT_EQ(path, QStringLiteral("/docs/dir/a.pdf"));
}

// Every item is built with the values before and after an edit. Redo applies the edit and Undo
// reverts it, so a case may either make the edit itself and start with Undo, or leave the first
// run to Redo.
TEST(LinkActionUndo, ItemsPutChainsAndValuesBack)
{
    FakeApp app;
    FakeDoc doc(&app, QStringLiteral("/docs/a.pdf"));
    const Document& pdf = doc.pdf();
    {
        // A first add undone; meanwhile another action became first; redo appends after it.
        Object owner = Object::newDictionary(pdf);
        const Object x = action(pdf, "X");
        PlaceAction(pdf, owner, "U", x, 1);
        // Building the item changes nothing; X has already been placed above. The null parent
        // records that X was the head at that time. Type 3 goes with "A" in these cases.
        CPDE_AnnotUndoItemAct_Add add(&doc, nullptr, owner, 3, x, Object());
        QString name;
        EXPECT_EQ(add.GetName(name), QStringLiteral("Add Action"));
        add.Undo();
        // The entry has to be gone, not left behind with a null or empty action.
        EXPECT_FALSE(owner.contains("A"));
        // Y takes the place that X had. Redo cannot rely on its recorded null parent here and must
        // not overwrite Y.
        PlaceAction(pdf, owner, "U", action(pdf, "Y"), 1);
        add.Redo();
        EXPECT_EQ(chain(owner.get("A")), QStringList({"Y", "X"}));
    }
    {
        // A whole-chain delete comes back with its chain.
        Object owner = Object::newDictionary(pdf);
        const Object p = action(pdf, "P"), q = action(pdf, "Q");
        Object(p).set("Next", q);
        PlaceAction(pdf, owner, "O", p, 1);
        // Type 10 is the page type that goes with "O". The last argument 1 deletes the whole chain
        // from P on.
        CPDE_AnnotUndoItemAct_Delete del(&doc, nullptr, owner, 10, p, Object(), 1);
        del.Redo();
        EXPECT_FALSE(owner.get("AA").contains("O"));
        del.Undo();
        // Q was not recorded separately. It returns because P kept its "Next" while it was
        // detached.
        EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"P", "Q"}));
        // The middle one of three, deleted and back.
        const Object r = action(pdf, "R");
        Object(q).set("Next", r);
        // Here the parent is P and the last argument 0 removes Q alone, so R moves up behind P.
        CPDE_AnnotUndoItemAct_Delete middle(&doc, nullptr, owner, 10, q, p, 0);
        middle.Redo();
        EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"P", "R"}));
        middle.Undo();
        EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"P", "Q", "R"}));
        // Up and down undo alike.
        for (const int up : {1, 0}) {
            // P is the parent and Q and R are the pair to exchange. The direction changes the name
            // of the step and not the result, so both rounds expect the same order.
            CPDE_AnnotUndoItemAct_UpDown move(&doc, nullptr, owner, p, q, r, up);
            move.Redo();
            EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"P", "R", "Q"}));
            move.Undo();
            EXPECT_EQ(chain(owner.getPath("AA/O")), QStringList({"P", "Q", "R"}));
            QString name;
            EXPECT_EQ(move.GetName(name),
                up ? QStringLiteral("Move Up Action") : QStringLiteral("Move Down Action"));
        }
    }
    {
        // Destinations go back with their own operands.
        Object owner = Object::newDictionary(pdf);
        Object go = NewActionDict(pdf, "GoTo");
        owner.set("A", go);
        struct Case {
            const char* view;
            std::vector<Object> operands;
        };
        // The three cases have 0, 3 and 4 operands. The null in XYZ means that the value stays as
        // it is, so it must come back as null and not as 0.
        for (const Case& c :
            {Case {"Fit", {}}, Case {"XYZ", {Object::real(10), Object::real(20), Object::null()}},
                Case {"FitR",
                    {Object::real(1), Object::real(2), Object::real(3), Object::real(4)}}}) {
            Object old = Object::newArray(pdf);
            old.append(Object::integer(3));
            old.append(Object::name(c.view));
            for (const Object& o : c.operands)
                old.append(o);
            DestinationRecord before, after;
            ReadDestinationArray(&doc, old, before);
            // The later state names another file, which turns the action into GoToR; the earlier
            // state has none, so Undo has to bring GoTo back.
            after.pageIndex = 1;
            after.viewName = "Fit";
            after.filePath = QStringLiteral("other.pdf");
            CPDE_AnnotUndoItemAct_Goto edit(&doc, nullptr, owner, 3, go, before, after);
            edit.Redo();
            EXPECT_TRUE(go.get("S").isName("GoToR"));
            // Page and "Fit" make two entries, so no operands of the former view remain.
            EXPECT_EQ(go.get("D").size(), 2);
            edit.Undo();
            EXPECT_TRUE(go.get("S").isName("GoTo"));
            const Object d = go.get("D");
            // Undo rebuilds the full array: 2, 5 and 6 entries for the three cases.
            ASSERT_EQ(std::size_t(d.size()), 2 + c.operands.size()) << c.view;
            EXPECT_EQ(d.at(0).toInt(), 3);
            EXPECT_TRUE(d.at(1).isName(c.view));
            for (std::size_t i = 0; i < c.operands.size(); ++i)
                EXPECT_EQ(d.at(int(i) + 2).isNull(), c.operands[i].isNull()) << c.view << i;
        }
    }
    {
        // A hide edit keeps the former "T" naming two fields; a field gone makes it do nothing.
        Object fields = Object::newArray(pdf);
        std::vector<Object> dicts;
        for (const char* name : {"a", "b"}) {
            Object f = Object::newDictionary(pdf);
            f.set("FT", Object::name("Tx"));
            f.set("T", Object::textString(QString::fromLatin1(name)));
            dicts.push_back(Object::addIndirect(pdf, f));
            fields.append(dicts.back());
        }
        Object form = Object::newDictionary(pdf);
        form.set("Fields", fields);
        qx::pdfcore::catalog(pdf).set("AcroForm", form);
        Object owner = Object::newDictionary(pdf);
        Object hide = NewActionDict(pdf, "Hide");
        Object both = Object::newArray(pdf);
        both.append(Object::textString(QStringLiteral("a")));
        both.append(Object::textString(QStringLiteral("b")));
        hide.set("T", both);
        owner.set("A", hide);
        // Taken before the write. The writer puts a new "T" in place and leaves the old array
        // alone, so this handle still names both fields.
        const Object oldT = hide.get("T");
        // Hides field b alone. The two output pointers may be null when the caller has no use for
        // them.
        WriteHideAction({&doc, owner, "U", hide, nullptr, nullptr}, 1, dicts[1]);
        // The null object stands for the former "H", which the action did not have. Undo must
        // remove the entry then, not write a default.
        CPDE_AnnotUndoItemAct_Hide item(&doc, nullptr, owner, 3, hide, oldT, Object(), 1, dicts[1]);
        item.Undo();
        EXPECT_EQ(hide.get("T").size(), 2);
        EXPECT_FALSE(hide.contains("H"));
        item.Redo();
        // The field is written by its name even though the item was given the field object.
        EXPECT_EQ(hide.get("T").toText(), QStringLiteral("b"));
        // Field b leaves the form.
        Object kept = Object::newArray(pdf);
        kept.append(dicts[0]);
        form.set("Fields", kept);
        // Taken after the first Undo and Redo, so that the check below concerns only the two calls
        // made once field b has gone.
        const int modified = doc.modified;
        item.Undo();
        item.Redo();
        // Without field b neither direction may write, even though Undo needs only the old names.
        // "T" stays as the last Redo left it.
        EXPECT_EQ(doc.modified, modified);
        EXPECT_EQ(hide.get("T").toText(), QStringLiteral("b"));
    }
}

}  // namespace

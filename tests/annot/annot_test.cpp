// The annotation object on annotations of real documents opened through the document model:
// XFDF attributes, colours, borders, unique names, author-restricted editing, appearance streams
// and the creation defaults a new annotation gets, kept through a save.
#include "annot_fixture.h"

#include "annot/date_time.h"
#include "document/document.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "interop.h"
#include "office.h"
#include "outside_tool.h"
#include "pdfcore/metadata.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "platform/settings_store.h"

#include <QImage>
#include <QRegularExpression>

namespace {

using namespace qx::annot::test;

// Opens small documents for one annotation at a time. A test that needs several calls
// closeDocument() between them, which also ends the life of the pointers it got.
class AnnotObjectTest : public AnnotTestBase {
protected:
    // One page holding one annotation with the given extra entries.
    CPDE_Annot* single(const std::string& entries, const std::string& subtype = "Square")
    {
        // The rectangle [10 20 110 70] is fixed here, and the expected values of several tests
        // repeat it; the extra entries follow it in the dictionary.
        open({pageWithAnnots(
            "<< /Type /Annot /Subtype /" + subtype + " /Rect [10 20 110 70] " + entries + " >>")});
        CPDE_Annot* a = annot(0);
        EXPECT_NE(a, nullptr);
        return a;
    }

    // Adds a new element for each call, so earlier results stay valid. The name "annot" is a
    // placeholder that the export replaces, for instance with "square".
    pugi::xml_node exported(CPDE_Annot* a)
    {
        pugi::xml_node element = xml.append_child("annot");
        a->ExportToXfdf(element);
        return element;
    }

    // Owns the exported elements; the nodes returned by exported() are only handles into it.
    pugi::xml_document xml;
};

TEST_F(AnnotObjectTest, ExportsTheCommonXfdfAttributes)
{
    struct Case {
        std::string entries;
        const char* flags;  // null: no attribute
        const char* color;
    };
    // Flags are written by name: 5 is 1 + 4, invisible and print, and 392 is 256 + 128 + 8. A flag
    // without a name here, 512, gives no attribute. Gray 0.5 becomes 128, hex 80; four components
    // are converted from CMYK; an array of two is no colour and is left out.
    const Case cases[] = {
        {"/F 4 /C [1 0 0]", "print", "#FF0000"},
        {"/F 5 /C [0.5]", "invisible,print", "#808080"},
        {"/F 512 /C [0 1]", nullptr, nullptr},
        {"/F 0 /C [0 1 1 0]", nullptr, "#FF0000"},
        {"/F 392", "nozoom,locked,togglenoview", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        CPDE_Annot* a = single(c.entries + " /NM (n1) /T (Ann) /Contents (Hello) /M (D:2024)");
        pugi::xml_node e = exported(a);
        EXPECT_STREQ(e.name(), "square");
        // The default of -1 tells a missing attribute from page 0.
        EXPECT_EQ(e.attribute("page").as_int(-1), 0);
        // Presence is checked apart from the value, because pugixml reads a missing attribute as
        // an empty string.
        EXPECT_EQ(bool(e.attribute("flags")), c.flags != nullptr);
        if (c.flags) {
            EXPECT_STREQ(e.attribute("flags").value(), c.flags);
        }
        EXPECT_EQ(bool(e.attribute("color")), c.color != nullptr);
        if (c.color) {
            EXPECT_STREQ(e.attribute("color").value(), c.color);
        }
        EXPECT_STREQ(e.attribute("name").value(), "n1");
        EXPECT_STREQ(e.attribute("title").value(), "Ann");
        EXPECT_STREQ(e.attribute("date").value(), "D:2024");
        EXPECT_STREQ(e.attribute("rect").value(), "10.000000,20.000000,110.000000,70.000000");
        EXPECT_STREQ(e.child("contents").text().get(), "Hello");
        closeDocument();
    }
}

TEST_F(AnnotObjectTest, ImportsTheCommonXfdfAttributes)
{
    struct Case {
        const char* attributes;
        int flags;
        const char* colour;  // /C after the import as text, "" when absent
        qx::pdfcore::Rect rect;
    };
    // Flag names are matched without regard to case or spaces, and unknown ones are skipped: print
    // and nozoom give 4 + 8 = 0xC. Missing flags keep the old value, while empty ones clear it. A
    // missing colour removes /C, but one without the # sign leaves the old blue.
    const Case cases[] = {
        {R"(flags=" PRINT , nozoom " color="#FF0000")", 0xC, "1 0 0", {10, 20, 110, 70}},
        {R"(flags="" color="FF0000")", 0, "0 0 1", {10, 20, 110, 70}},
        {R"(flags="hidden,bogus" rect="1,2,3,4")", 0x2, "", {1, 2, 3, 4}},
        // A rectangle that is not finite never reaches /Rect.
        {R"(rect="nan,2,3,4" color="#00FF00")", 0x4, "0 1 0", {10, 20, 110, 70}},
        {R"(rect="1,inf,3,4")", 0x4, "", {10, 20, 110, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // The print flag and the blue colour are there beforehand, so that a value that was kept
        // can be told from one that was cleared or replaced.
        CPDE_Annot* a = single("/F 4 /C [0 0 1]");
        pugi::xml_document in;
        ASSERT_TRUE(in.load_string(
            (std::string("<square ") + c.attributes + "><contents>Hi</contents></square>")
                .c_str()));
        // Set by hand first, so that the check after the import sees it being reset.
        a->m_bChangeReported = 1;
        a->ImportFromXfdf(in.first_child());
        EXPECT_EQ(a->m_bChangeReported, 0);
        EXPECT_EQ(a->GetFlags(), c.flags);
        const Object colour = a->GetAnnotDict().get("C");
        std::string text;
        // The components in the cases are whole, so the cast loses nothing. A removed /C has size
        // 0 and leaves the text empty.
        for (int i = 0; i < colour.size(); ++i)
            text += (i ? " " : "") + std::to_string(int(colour.at(i).toReal()));
        EXPECT_EQ(text, c.colour);
        EXPECT_EQ(a->GetRect(), c.rect);
        EXPECT_EQ(a->GetContents(), QStringLiteral("Hi"));
        closeDocument();
    }
}

TEST_F(AnnotObjectTest, ReadsBorderStyleAndWidth)
{
    struct Case {
        std::string entries;
        int style;
        int width;
    };
    // The width comes from /Border when there is one, cut to a whole number (2.7 gives 2), then
    // from /BS, and is 1 by default. The style goes the other way: a /BS decides alone, and a
    // missing or unknown /S means 0 even beside a dashed /Border. The dash array in /Border counts
    // only without /BS.
    const Case cases[] = {
        {"/Border [0 0 2.7]", 0, 2},
        {"/BS << /W 3 >> /Border [0 0 1 [3 2]]", 0, 1},
        {"/BS << /W 3 /S /D >>", 1, 3},
        {"/BS << /S /U >>", 4, 1},
        {"/Border [0 0 1 [3 2]]", 1, 1},
        {"/BS << /S /X >> /Border [0 0 4 []]", 0, 4},
        {"", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        CPDE_Annot* a = single(c.entries);
        EXPECT_EQ(a->GetBorderStyle(), c.style);
        EXPECT_EQ(a->GetBorderWidth(), c.width);
        closeDocument();
    }
}

TEST_F(AnnotObjectTest, WritesBorderAndColour)
{
    // Starts with no border or colour entries, so that what is read back was written by the
    // setters.
    CPDE_Annot* a = single("");
    a->SetBorderWidth(4);
    a->SetBorderStyle(1);
    a->SetDashArray({3, 1});
    EXPECT_EQ(a->GetBorderWidth(), 4);
    EXPECT_EQ(a->GetBorderStyle(), 1);
    std::vector<int> dashes;
    a->GetDashArray(dashes);
    EXPECT_EQ(dashes, (std::vector<int> {3, 1}));
    a->SetColor(MakeColorRef(255, 128, 0));
    // Set to a value other than the expected one, so that the comparison fails if GetColor does
    // not fill it in.
    COLORREF colour = 0;
    ASSERT_TRUE(a->GetColor(&colour));
    EXPECT_EQ(colour, MakeColorRef(255, 128, 0));
    a->RemoveColor();
    // Removing the colour makes GetColor report that there is none, which is not the same as
    // black.
    EXPECT_FALSE(a->GetColor(&colour));
}

TEST_F(AnnotObjectTest, EnsureNameKeepsAnExistingEvenEmptyName)
{
    // What counts is that the /NM key is there, not that it has text: an empty name is not
    // replaced.
    CPDE_Annot* named = single("/NM ()");
    named->EnsureName();
    EXPECT_EQ(named->GetAnnotDict().get("NM").toBytes(), QByteArray());
    closeDocument();

    CPDE_Annot* fresh = single("");
    fresh->EnsureName();
    QString name;
    fresh->GetUniqueName(&name);
    // The form of a random UUID, version 4, in lower case: the third group starts with 4 and the
    // fourth with 8, 9, a or b.
    EXPECT_TRUE(QRegularExpression(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                    .match(name)
                    .hasMatch())
        << name.toStdString();
    EXPECT_NE(CreateAnnotName(), CreateAnnotName());
}

TEST_F(AnnotObjectTest, AuthorModeRestrictsEditingToTheUsersOwnAnnotations)
{
    IReader_RegistryManager* reg = app->GetRegistryManager();
    // Must match, letter for letter, the section that GetIdentity reads; the two checks after it
    // would fail otherwise.
    const QString section = QStringLiteral("Settins\\Identity");
    const QString name = QStringLiteral("Ada");
    const QString mail = QStringLiteral("ada@example.org");
    reg->WriteProfileString(section, QStringLiteral("IdentityName"), &name);
    reg->WriteProfileString(section, QStringLiteral("EmailAddress"), &mail);
    PDE_IdentityInfo identity;
    app->GetIdentity(identity);
    EXPECT_EQ(identity.name, name);
    EXPECT_EQ(identity.emailAddress, mail);
    // Another program's change is read at the next ask, and so is a change back.
    {
        // Writes to the settings directly, past the application's registry manager. An identity
        // kept in memory from the first call would still show the old name.
        qx::platform::SettingsStore other;
        const QString key = QStringLiteral("Software\\") + qx::host::AppRegistryKey() + u'\\' +
            qx::host::AppProfileName() + u'\\' + section;
        ASSERT_EQ(other.setString(qx::platform::HKEY_CURRENT_USER, key,
                      QStringLiteral("IdentityName"), QStringLiteral("Eve")),
            qx::platform::Status::Ok);
        app->GetIdentity(identity);
        EXPECT_EQ(identity.name, QStringLiteral("Eve"));
        // Puts the first name back, as the author checks in the rest of the test depend on it.
        ASSERT_EQ(other.setString(
                      qx::platform::HKEY_CURRENT_USER, key, QStringLiteral("IdentityName"), name),
            qx::platform::Status::Ok);
        app->GetIdentity(identity);
        EXPECT_EQ(identity.name, name);
    }

    // Three authors: the user with the address in other letter case, somebody else, and an empty
    // one.
    open({pageWithAnnots(
        "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /T (Ada(ADA@example.org)) >>"
        "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /T (Bob(bob@x.org)) >>"
        "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /T () >>")});
    // GetDefaultAuthor gets the application, not a document, so the author mode it follows is that
    // of the active document.
    app->SetActiveDocumentQuietly(doc());
    EXPECT_EQ(GetDefaultAuthor(app.get()), QStringLiteral("Ada"));
    doc()->SetAuthorMode(1);
    QString suffix;
    // With the mode on, the default author is the name followed by the address in brackets; the
    // optional second argument receives just the bracketed part.
    EXPECT_EQ(GetDefaultAuthor(app.get(), &suffix), QStringLiteral("Ada(ada@example.org)"));
    EXPECT_EQ(suffix, QStringLiteral("(ada@example.org)"));

    // The address matches apart from case, so the first may be edited. An empty author belongs to
    // nobody and is open too.
    EXPECT_EQ(annot(0)->CanEdit(), 1);
    EXPECT_EQ(annot(1)->CanEdit(), 0);
    EXPECT_EQ(annot(2)->CanEdit(), 1);
    // An empty author does not lift the object's own lock.
    annot(2)->m_bEditable = 0;
    EXPECT_EQ(annot(2)->CanEdit(), 0);
    annot(0)->m_bEditable = 0;
    // The object's own lock also wins over a matching author.
    EXPECT_EQ(annot(0)->CanEdit(), 0);
    doc()->SetAuthorMode(0);
    // With the mode off, the author no longer matters.
    EXPECT_EQ(annot(1)->CanEdit(), 1);

    const QString none;
    // A null pointer instead of a string removes the value.
    reg->WriteProfileString(section, QStringLiteral("EmailAddress"), nullptr);
    doc()->SetAuthorMode(1);
    // Without an e-mail address the author must equal the default author apart from case.
    annot(1)->SetAuthor(QStringLiteral("ADA"));
    EXPECT_EQ(annot(1)->CanEdit(), 1);
    annot(1)->SetAuthor(QStringLiteral("Adam"));
    // The whole name is compared: one that merely begins with the user's name is refused.
    EXPECT_EQ(annot(1)->CanEdit(), 0);
    // The application must not keep pointing at a document that the fixture is about to close.
    app->SetActiveDocumentQuietly(nullptr);
}

// A handler that reports the stream of object number `shared` as shared with another widget.
class SharingAnnot : public CPDE_Annot {
public:
    using CPDE_Annot::CPDE_Annot;
    BOOL IsAppearanceShared(int objectNumber) override { return objectNumber == shared; }
    // No object has the number -1, so nothing counts as shared until a test sets this.
    int shared = -1;
};

TEST_F(AnnotObjectTest, WriteAppearanceReplacesASharedStreamAndWritesTheFormEntries)
{
    // Called only to open the document; the annotation object it returns is not needed.
    single("");
    // A stream of its own for the state, then one shared with another annotation.
    auto* core = annot(0)->GetPDFAnnot();
    // A second object over the same core annotation, so that it works on the dictionary of the
    // open document while answering the sharing question itself.
    SharingAnnot a(core, page());
    const Object first = a.WriteAppearance(
        "N", {0, 0, 100, 50}, qx::pdfcore::Matrix::identity(), "0 0 1 rg", "On", 0);
    ASSERT_TRUE(first.isStream());
    EXPECT_EQ(first.get("Subtype").toName(), "Form");
    EXPECT_EQ(first.get("BBox").at(2).toReal(), 100);
    EXPECT_EQ(first.readDecoded(), QByteArray("0 0 1 rg"));
    // With a state name the stream is stored one level deeper, under /AP /N /On. It must be an
    // object with a number of its own, or it could not be compared with the shared one.
    const int number = a.GetAnnotDict().getPath("AP/N/On").objectNumber();
    ASSERT_GT(number, 0);

    // From here on the stream just written counts as shared. The next write has to leave it alone
    // and put a new object in its place, or the other annotation would change its look.
    a.shared = number;
    const Object second = a.WriteAppearance(
        "N", {0, 0, 10, 10}, qx::pdfcore::Matrix::identity(), "1 0 0 rg", "On", 1);
    EXPECT_NE(a.GetAnnotDict().getPath("AP/N/On").objectNumber(), number);
    EXPECT_EQ(second.readDecoded(), QByteArray("1 0 0 rg"));
    // Fetched by number, as this annotation's /AP no longer leads to it; its content must still be
    // the blue fill.
    const Object old = qx::pdfcore::objectByNumber(*doc()->GetPDFDocument(), number);
    EXPECT_EQ(old.readDecoded(), QByteArray("0 0 1 rg"));

    SetOpacityGraphicsState(second, "GS0", 0.5f);
    EXPECT_FLOAT_EQ(float(second.getPath("Resources/ExtGState/GS0/CA").toReal()), 0.5f);
    // The default is true, so a missing /AIS fails the check as well.
    EXPECT_FALSE(second.getPath("Resources/ExtGState/GS0/AIS").toBool(true));
    SetAppearanceState(a.GetAnnotDict(), "On");
    EXPECT_EQ(GetAppearanceState(a.GetAnnotDict()), QByteArray("On"));
    // An empty state removes /AS altogether instead of writing an empty name.
    SetAppearanceState(a.GetAnnotDict(), {});
    EXPECT_FALSE(a.GetAnnotDict().contains("AS"));
    EXPECT_TRUE(
        qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
}

TEST_F(AnnotObjectTest, AnAnnotationAddedThroughThePageGetsDateFlagsAndNameThatASaveKeeps)
{
    open({PageSpec {}});
    CReader_Annot* added = page()->CreateAnnot("Square", {50, 50, 150, 100});
    // CreateAnnot returns the base type; the tests need the derived class behind it.
    auto* a = dynamic_cast<CPDE_Annot*>(added);
    ASSERT_NE(a, nullptr);
    const Object dict = a->GetAnnotDict();
    // The flags are written out as 0; a missing /F would read as -1 here.
    EXPECT_EQ(dict.get("F").toInt(-1), 0);
    QString name;
    a->GetUniqueName(&name);
    // The length of a UUID as text: 32 hex digits and 4 hyphens.
    EXPECT_EQ(name.size(), 36);
    const QByteArray date = dict.get("M").toBytes();
    CPDE_DateTime written(date);
    const CPDE_DateTime now;
    // Parsing the stored date and writing it again must give the same bytes.
    EXPECT_EQ(written.ToPDFDateString(), date);
    // Only the year is compared, because the clock has moved on between the two readings.
    EXPECT_EQ(written.year, now.year);

    const QByteArray saved = qx::pdfcore::saveToMemory(*doc()->GetPDFDocument());
    EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(saved).ok);
    // Opened again from the saved bytes, so the values below come from the file and not from the
    // objects in memory.
    qx::pdfcore::OpenResult reopened = qx::pdfcore::Document::openMemory(saved);
    ASSERT_TRUE(reopened.ok());
    const Object again = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots").at(0);
    EXPECT_EQ(again.get("NM").toText(), name);
    EXPECT_EQ(again.get("M").toBytes(), date);
    EXPECT_EQ(again.get("F").toInt(-1), 0);
}

// A stamp another program wrote without an appearance is drawn from its icon name, as other
// viewers draw it, and XFDF keeps the name.
TEST_F(AnnotObjectTest, AStampWithoutAppearanceIsDrawnFromItsIconNameAndXfdfKeepsIt)
{
    // The label is the icon name in capitals, with words split at the capital letters and a
    // leading SB dropped: SBCompleted gives COMPLETED. Without a /Name it is a draft. Approved and
    // completed stamps are green, the others are not.
    const struct {
        const char* entries;
        const char* label;
        bool green;
    } stamps[] = {{"/Name /Approved", "(APPROVED)", true},
        {"/Name /Confidential", "(CONFIDENTIAL)", false},
        {"/Name /NotForPublicRelease", "(NOT FOR PUBLIC RELEASE)", false},
        {"/Name /SBCompleted", "(COMPLETED)", true}, {"", "(DRAFT)", false}};
    for (const auto& st : stamps) {
        SCOPED_TRACE(st.entries);
        CPDE_Annot* a = single(st.entries, "Stamp");
        ASSERT_TRUE(a->HasAppearance()) << "drawn when the page was loaded";
        // The result is false when an appearance already exists, which protects one that another
        // program drew. The imported stamp further down has none and gets true.
        EXPECT_FALSE(a->WriteNamedStampAppearance()) << "an appearance is kept";
        const QByteArray content = a->GetAnnotDict().get("AP").get("N").readDecoded();
        EXPECT_TRUE(content.contains(st.label)) << content.toStdString();
        // The stroke colour of the green stamps, about (34, 139, 34) in bytes.
        EXPECT_EQ(content.contains("0.133 0.545 0.133 RG"), st.green);
        closeDocument();
    }

    CPDE_Annot* a = single("/Name /Approved /F 4", "Stamp");
    EXPECT_STREQ(exported(a).attribute("icon").value(), "Approved");
    const QString file = dir.filePath(QStringLiteral("stamp.pdf"));
    // Written to a file because the renderers below take a path.
    qx::pdfcore::saveToFile(*doc()->GetPDFDocument(), file);
    EXPECT_TRUE(
        qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);
    // Green ink inside the stamp's rectangle (10 20 110 70).
    const QImage ours = qx::test::renderOurs(file, 0, 72);
    ASSERT_FALSE(ours.isNull());
    int green = 0;
    for (int y = ours.height() - 70; y < ours.height() - 20; ++y)
        for (int x = 10; x < 110; ++x) {
            const QColor c = ours.pixelColor(x, y);
            // A pixel counts when green leads both other channels by more than 60, so white paper,
            // black text and gray edges add nothing.
            green += c.green() > c.red() + 60 && c.green() > c.blue() + 60;
        }
    EXPECT_GT(green, 100);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(file, 0, 144))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();

    // An imported stamp keeps its icon and is drawn with it.
    pugi::xml_document in;
    ASSERT_TRUE(in.load_string(R"(<stamp page="0" icon="Confidential" rect="200,200,300,240"/>)"));
    // The rectangle is only a start value; the XFDF brings its own.
    CPDE_Annot* imported = dynamic_cast<CPDE_Annot*>(page()->CreateAnnot("Stamp", {0, 0, 10, 10}));
    ASSERT_NE(imported, nullptr);
    imported->ImportFromXfdf(in.first_child());
    EXPECT_EQ(imported->GetAnnotDict().get("Name").toName(), "Confidential");
    // True shows that the import set the icon name without drawing anything: the appearance is
    // written by this call.
    EXPECT_TRUE(imported->WriteNamedStampAppearance());
    EXPECT_TRUE(
        imported->GetAnnotDict().get("AP").get("N").readDecoded().contains("(CONFIDENTIAL)"));
}

// On a PDF/A-2b page LibreOffice wrote, a stamp of each kind without an appearance draws its
// label in an installed face embedded as a subset: pdffonts finds every font of the saved file
// embedded, each stamp shows its ink as every renderer draws it, and a save keeps the claim.
TEST_F(AnnotObjectTest, OnAPdfAFileEachStampKindDrawsItsLabelInAnEmbeddedFont)
{
    // The source file has to come from LibreOffice, so without it the test is skipped rather than
    // failed.
    if (!qx::test::officeInstalled())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    QFile html(dir.filePath(QStringLiteral("letter.html")));
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body><p>A letter kept as PDF/A.</p></body></html>");
    html.close();
    QString error;
    const QString letter = qx::test::officeConvert(html.fileName(), dir.path(),
        QStringLiteral(
            "pdf:writer_pdf_Export:{\"SelectPdfVersion\":{\"type\":\"long\",\"value\":\"2\"}}"),
        {QStringLiteral("--infilter=HTML (StarWriter)")}, &error);
    ASSERT_FALSE(letter.isEmpty()) << error.toStdString();
    // This list is walked three times, to create the stamps, to check their appearances and to
    // look for their ink, so its order fixes which stamp lies where.
    const struct {
        const char* name;  // empty: no /Name (a draft)
        bool green;
    } kinds[] = {{"Approved", true}, {"", false}, {"Confidential", false}, {"NotApproved", false},
        {"SBCompleted", true}, {"Final", true}, {"NotForPublicRelease", false}};
    {
        // The stamps are added to a separate document, which is saved to bytes and opened through
        // the fixture: it is the loading of the page that draws them. The block ends this
        // document's life before the checks.
        qx::pdfcore::OpenResult opened = qx::pdfcore::Document::open(letter);
        ASSERT_TRUE(opened.ok());
        // Makes sure the converted letter claims PDF/A at all, or the last check would prove
        // nothing about keeping the claim.
        ASSERT_TRUE(qx::pdfcore::xmpMetadata(opened.document).contains("pdfaid:part"));
        const qx::pdfcore::Document& d = opened.document;
        Object pg = qx::pdfcore::pageDictionary(d, 0);
        Object annots = Object::newArray(d);
        // The stamps are 220 wide and 40 high, placed 60 apart down the page: the first is [300
        // 660 520 700], the second [300 600 520 640]. The ink check below repeats the same steps.
        float y = 700;
        for (const auto& kind : kinds) {
            Object a = Object::newDictionary(d);
            a.set("Type", Object::name("Annot"));
            a.set("Subtype", Object::name("Stamp"));
            a.set("Rect", Object::realArray(d, {300, y - 40, 520, y}));
            // The print flag, which PDF/A demands of an annotation like this.
            a.set("F", Object::integer(4));
            if (*kind.name)
                a.set("Name", Object::name(kind.name));
            annots.append(Object::addIndirect(d, a));
            y -= 60;
        }
        pg.set("Annots", annots);
        const QByteArray bytes = qx::pdfcore::saveToMemory(d);
        openBytes(bytes);
    }
    for (size_t i = 0; i < std::size(kinds); ++i) {
        SCOPED_TRACE(kinds[i].name);
        CPDE_Annot* a = annot(int(i));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->HasAppearance()) << "drawn when the page was loaded";
    }
    const QString stamped = dir.filePath(QStringLiteral("stamped.pdf"));
    qx::pdfcore::saveToFile(*doc()->GetPDFDocument(), stamped);
    EXPECT_TRUE(
        qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(*doc()->GetPDFDocument())).ok);

    // pdffonts' rows: name type encoding emb sub uni object ID.
    const QStringList rows =
        QString::fromUtf8(qx::test::toolOutput(QStringLiteral("pdffonts"), {stamped}))
            .split(u'\n', Qt::SkipEmptyParts);
    // Two rows are the heading and its rule, so more than three means at least two fonts.
    ASSERT_GT(rows.size(), 3) << rows.join(u'\n').toStdString();
    for (qsizetype i = 2; i < rows.size(); ++i) {
        // The cells are counted from the end, since a font type such as "CID TrueType" holds a
        // space. The last five are emb, sub, uni and the two numbers of the object ID.
        const QStringList cells = rows[i].simplified().split(u' ');
        ASSERT_GE(cells.size(), 7);
        EXPECT_EQ(cells[cells.size() - 5], QStringLiteral("yes")) << rows[i].toStdString();
    }
    // Each stamp's ink, in its colour, inside its rectangle.
    const QImage ours = qx::test::renderOurs(stamped, 0, 72);
    ASSERT_FALSE(ours.isNull());
    // Must start and step like the loop that placed the stamps, or the wrong rows are searched.
    float y = 700;
    for (const auto& kind : kinds) {
        int ink = 0;
        // For y = 700 these are the 40 rows from height - 700, the top edge of the stamp, down to
        // its bottom edge.
        for (int py = ours.height() - int(y); py < ours.height() - int(y) + 40; ++py)
            for (int px = 300; px < 520; ++px) {
                const QColor c = ours.pixelColor(px, py);
                // Kinds that are not green are drawn in red, so the test is turned round for them,
                // with the same lead of 60.
                ink += kind.green ? c.green() > c.red() + 60 && c.green() > c.blue() + 60
                                  : c.red() > c.green() + 60 && c.red() > c.blue() + 60;
            }
        EXPECT_GT(ink, 300) << kind.name;
        y -= 60;
    }
    // Ghostscript smooths the installed face's stems a little apart from MuPDF: compared at 0.2.
    for (const qx::test::InteropResult& r :
        qx::test::compareWithOtherRenderers(stamped, 0, 144, 0.2))
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();

    // The program's save keeps the claim: every font has its program.
    CPE_Document model;
    // A new model opened from the stamped file, separate from the fixture's document, so the save
    // starts from what is on disk.
    ASSERT_TRUE(model.OnOpenDocument(stamped));
    // Marks the document as changed without editing it, ahead of the save.
    model.GetFacade()->SetModified();
    ASSERT_TRUE(model.SaveInPlace(nullptr, 0, 1));
    // The save went to the same path, so this reads its result.
    qx::pdfcore::OpenResult saved = qx::pdfcore::Document::open(stamped);
    ASSERT_TRUE(saved.ok());
    EXPECT_TRUE(qx::pdfcore::xmpMetadata(saved.document).contains("pdfaid:part"));
}

TEST_F(AnnotObjectTest, ActionsAndAdditionalActions)
{
    // Has both a plain action and an additional one for /E, so that the lookup can be seen to
    // choose between them.
    CPDE_Annot* a = single("/A << /S /URI /URI (http://a) >> /AA << /E << /S /JavaScript >> >>");
    // Index 0 reads /E from /AA and prefers it to /A.
    EXPECT_EQ(a->GetAAction(0).get("S").toName(), "JavaScript");
    EXPECT_EQ(a->GetAAction(3).get("S").toName(), "URI");  // button up falls back to /A
    // Index 2 has no entry in /AA and, unlike index 3, does not fall back to /A.
    EXPECT_TRUE(a->GetAAction(2).isNull());
    qx::pdfcore::Object action = qx::pdfcore::Object::newDictionary(*doc()->GetPDFDocument());
    action.set("S", qx::pdfcore::Object::name("Named"));
    a->SetAction(action);
    // The dictionary was made as a direct object; SetAction stores it as an indirect one and
    // replaces the link that was there.
    EXPECT_TRUE(a->GetAnnotDict().get("A").isIndirect());
    EXPECT_EQ(a->GetAction().get("S").toName(), "Named");
    a->RemoveAction();
    EXPECT_TRUE(a->GetAction().isNull());
}

}  // namespace

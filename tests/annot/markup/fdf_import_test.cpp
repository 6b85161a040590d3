// FDF comment import through the markup handler service: copies, links, fonts and appearances.
#include "note_fixture.h"

#include "annot/markup/fdf_import.h"
#include "annot/markup/markup_handler.h"
#include "annot/markup/markup_utils.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"

#include <QFile>

namespace {

using namespace qx::annot::test;
using qx::pdfcore::Object;

// An FDF file of the given numbered objects (1 is the catalog).
QByteArray fdfOf(const std::vector<std::string>& objects)
{
    std::string out = "%FDF-1.2\n";
    // An object's number is its position in the list plus one, so references such as 2 0 R inside
    // the strings depend on the order of the list.
    for (size_t i = 0; i < objects.size(); ++i)
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    out += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return QByteArray::fromStdString(out);
}

// The font reference 8 0 R ties this stream to the list in commentObjects. Length is the exact
// byte count of the content line, 36, without the line break before endstream, so it has to change
// with the text.
const std::string kStampAp = "<< /Type /XObject /Subtype /Form /BBox [0 0 40 20] /Resources << "
                             "/Font << /SF 8 0 R >> >> /Length 36 >>\nstream\n"
                             "BT /SF 9 Tf 2 5 Td (STAMP) Tj ET 0 g\nendstream";

// Inserting or moving an entry renumbers those after it and breaks the references between them.
// Objects 7 and 8 are not in Annots; the import can reach them only through the stamp's
// appearance.
std::vector<std::string> commentObjects()
{
    return {
        "<< /FDF << /Annots [2 0 R 3 0 R 4 0 R 5 0 R 6 0 R 9 0 R] >> >>",
        // 2: a square with its pop-up and a default appearance in a base-14 abbreviation
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /NM (S1) /Page 0 /C [1 0 0] "
        "/Popup 3 0 R /DA (/Helv 10 Tf 0 g) /T (Alice) >>",
        "<< /Type /Annot /Subtype /Popup /Rect [200 100 300 200] /Parent 2 0 R /Page 0 >>",
        // 4: a reply naming its comment by text
        "<< /Type /Annot /Subtype /Text /Rect [100 220 120 240] /NM (R1) /IRT (S1) /Page 0 "
        "/Contents (Answer) >>",
        // 5: a stamp with its own appearance
        "<< /Type /Annot /Subtype /Stamp /Rect [300 300 340 320] /NM (ST) /Page 0 /DA (/SF 9 Tf) "
        "/AP << /N 7 0 R >> >>",
        // 6: on a page the document does not have
        "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] /NM (Far) /Page 5 >>",
        kStampAp,
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        // 9: a link is not a comment
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /NM (L) /Page 0 >>",
    };
}

class FdfImportTest : public NoteTestBase {
protected:
    // Writing again under the same name replaces the file. The QFile closes when it goes out of
    // scope, so the bytes are on disk before a caller uses the path. EXPECT_TRUE is used because
    // the ASSERT macros need a function that returns void.
    QString writeFdf(const QByteArray& bytes, const char* name = "in.fdf")
    {
        const QString file = dir.filePath(QString::fromLatin1(name));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return file;
    }

    Object annotDict(int index) { return PageDictOf(page(0)).get("Annots").at(index); }

    // Keeps the order of the page's Annots array, so a comparison checks the order as well as the
    // selection of what was imported.
    std::vector<std::string> subtypes()
    {
        std::vector<std::string> out;
        const Object annots = PageDictOf(page(0)).get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            out.push_back(annots.at(i).get("Subtype").toName());
        return out;
    }

    // Returns the first annotation with this NM, or an empty object when there is none; the tests
    // check isDictionary before they read from it.
    Object byName(const char* name)
    {
        const Object annots = PageDictOf(page(0)).get("Annots");
        for (int i = 0; i < annots.size(); ++i)
            if (annots.at(i).get("NM").toText() == QLatin1String(name))
                return annots.at(i);
        return {};
    }

    IPDE_AnnotMarkupHandler* handler() { return markup->GetMarkupHandler(); }
};

TEST(FdfFontNames, Base14Expansion)
{
    // A two-letter style ending becomes a suffix: HeBo is Helvetica plus -Bold. An unknown family
    // keeps its whole name, so ArialOb gives ArialOb-Oblique. The flag does not say whether a name
    // was expanded: HeBo and ZaDb are expanded and still give 0.
    const struct {
        const char* name;
        const char* expanded;
        BOOL standard;
    } cases[] = {
        {"Helv", "Helvetica", 1},
        {"HeBo", "Helvetica-Bold", 0},
        {"HeBI", "Helvetica-BoldItalic", 0},
        {"Cour", "Courier", 1},
        {"CoBO", "Courier-BoldOblique", 0},
        {"TiRo", "Times Roman", 1},
        {"TiIt", "Times Roman-Italic", 0},
        {"Symb", "Symbol", 1},
        {"ZaDb", "ZapfDingbats", 0},
        {"Arial", "Arial", 0},
        {"ArialOb", "ArialOb-Oblique", 0},
    };
    for (const auto& c : cases) {
        // The start value -1 makes a row fail if the function does not write the flag, also where
        // 0 is expected.
        BOOL standard = -1;
        EXPECT_EQ(ExpandBase14FontName(c.name, &standard), QByteArray(c.expanded)) << c.name;
        EXPECT_EQ(standard, c.standard) << c.name;
    }
}

TEST_F(FdfImportTest, CommentsLandWithPopupsRepliesAndAppearances)
{
    openActive({pageWithAnnots("")});
    const QString file = writeFdf(fdfOf(commentObjects()));
    ASSERT_EQ(handler()->ImportFdfComments(file), 1);
    // The file lists six annotations and four arrive, in file order: the square for page 5 and the
    // link are left out. The page started empty, so nothing else can be in the list.
    EXPECT_EQ(subtypes(), (std::vector<std::string> {"Square", "Popup", "Text", "Stamp"}));

    const Object square = byName("S1");
    ASSERT_TRUE(square.isDictionary());
    EXPECT_EQ(square.get("P"), PageDictOf(page(0))) << "Page becomes P";
    EXPECT_FALSE(square.contains("Page"));
    EXPECT_EQ(square.get("T").toText(), QStringLiteral("Alice"));
    // The pop-up is the copy, linked both ways, and the comment's object took it over.
    const Object popup = square.get("Popup");
    ASSERT_TRUE(popup.isDictionary());
    EXPECT_EQ(popup.get("Parent"), square);
    // The comment's Popup and the page's second entry must be the same dictionary; a separate
    // second copy of the pop-up would fail here.
    EXPECT_EQ(popup, annotDict(1));
    auto* squareAnnot = dynamic_cast<CPDE_MarkupAnnot*>(page(0)->FindAnnotByDict(square));
    ASSERT_NE(squareAnnot, nullptr);
    ASSERT_NE(squareAnnot->GetPopup(0), nullptr);
    // The reply named its comment by text; it ends as a reference to the comment's copy.
    const Object reply = byName("R1");
    ASSERT_TRUE(reply.isDictionary());
    EXPECT_TRUE(reply.get("IRT").isIndirect());
    EXPECT_EQ(reply.get("IRT"), square);
    // The reply is counted on the comment's live object, so the import has updated the loaded page
    // as well as the dictionaries.
    EXPECT_EQ(squareAnnot->CountReplies(), 1);
    // "DA" names a font resource of the page standing for Helvetica.
    CPDE_MarkupAnnotDefAppearance da(square.get("DA").toBytes());
    QByteArray resource;
    float size = 0;
    da.GetFont(&resource, &size);
    EXPECT_EQ(size, 10.0f);
    const Object font = PageDictOf(page(0)).getPath("Resources/Font").get(resource.toStdString());
    ASSERT_TRUE(font.isDictionary()) << resource.data();
    EXPECT_EQ(font.get("BaseFont").toName(), "Helvetica");
    // The stamp keeps its appearance with its resources and its "DA" text.
    const Object stamp = byName("ST");
    ASSERT_TRUE(stamp.isDictionary());
    // Unlike the square, the stamp brings its own appearance, and SF is a font in that
    // appearance's resources, so its text is left as it was.
    EXPECT_EQ(stamp.get("DA").toBytes(), QByteArray("/SF 9 Tf"));
    const Object normal = stamp.getPath("AP/N");
    ASSERT_TRUE(normal.isStream());
    EXPECT_TRUE(normal.readDecoded().contains("(STAMP) Tj"));
    EXPECT_EQ(normal.getPath("Resources/Font/SF").get("BaseFont").toName(), "Helvetica");
    checkSaved();
}

// Dropping an empty key must remove just that key and its value. The width in BS and the circle
// after the damaged square show that neither the surrounding dictionary nor the rest of the import
// is lost.
TEST_F(FdfImportTest, EmptyNameKeysAreDroppedAndTheOtherCommentsImported)
{
    // `/ 1`: an empty name as a key, in a comment and in a dictionary inside one.
    openActive({pageWithAnnots("")});
    const QString file = writeFdf(fdfOf({
        "<< /FDF << /Annots [2 0 R 3 0 R] >> >>",
        "<< /Type /Annot /Subtype /Square /Rect [100 100 200 200] /NM (E1) /Page 0 / 1 "
        "/BS << /W 2 / 3 >> >>",
        "<< /Type /Annot /Subtype /Circle /Rect [10 10 50 50] /NM (E2) /Page 0 >>",
    }));
    ASSERT_EQ(handler()->ImportFdfComments(file), 1);
    EXPECT_EQ(subtypes(), (std::vector<std::string> {"Square", "Circle"}));
    const Object square = byName("E1");
    ASSERT_TRUE(square.isDictionary());
    EXPECT_EQ(square.get("BS").get("W").toInt(), 2);
    EXPECT_TRUE(byName("E2").isDictionary());
    checkSaved();
}

// The second import uses a newly made manager, so it cannot recognize the earlier copies from
// anything that the first manager remembered.
TEST_F(FdfImportTest, SecondImportCopiesNothingAgain)
{
    openActive({pageWithAnnots("")});
    const QString file = writeFdf(fdfOf(commentObjects()));
    ASSERT_EQ(handler()->ImportFdfComments(file), 1);
    const int count = page(0)->CountAnnots();
    CPDE_MarkupAnnotFDFMgr manager(app.get(), 0);
    int code = 0;
    EXPECT_EQ(manager.ImportComments(doc(), file, &code), 1);
    // The return value is 1 because the file was read properly; only the code tells that no
    // comment was added.
    EXPECT_EQ(code, 0) << "nothing copied";
    EXPECT_EQ(page(0)->CountAnnots(), count);
    EXPECT_EQ(PageDictOf(page(0)).get("Annots").size(), 4);
    checkSaved();
}

TEST_F(FdfImportTest, ResultCodesAndRefusals)
{
    openActive({pageWithAnnots("")});
    CPDE_MarkupAnnotFDFMgr manager(app.get(), 0);
    int code = 0;
    EXPECT_EQ(manager.ImportComments(
                  doc(), writeFdf(fdfOf({"<< /FDF << /Annots [] >> >>"}), "e.fdf"), &code),
        1);
    // An empty Annots array counts as a successful import with code -1, while a file without
    // Annots, as below, makes the call return 0.
    EXPECT_EQ(code, -1);
    // Reset so that the -1 from the empty list cannot reach the check after the failing calls.
    code = 0;
    EXPECT_EQ(
        manager.ImportComments(doc(), writeFdf(fdfOf({"<< /FDF << >> >>"}), "n.fdf"), &code), 0);
    EXPECT_EQ(manager.ImportComments(doc(), writeFdf("not a file at all", "x.fdf"), &code), 0);
    EXPECT_EQ(manager.ImportComments(doc(), dir.filePath(QStringLiteral("missing.fdf")), &code), 0);
    EXPECT_EQ(code, 0);
    // Without the annotation permission nothing changes.
    doc()->SetUserPermissions(~32u);
    EXPECT_EQ(manager.ImportComments(doc(), writeFdf(fdfOf(commentObjects())), &code), 0);
    EXPECT_EQ(page(0)->CountAnnots(), 0);
    EXPECT_EQ(code, 0);
}

}  // namespace

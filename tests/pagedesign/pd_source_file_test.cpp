// Source files of backgrounds and watermarks: loading images and PDF pages with their messages
// and password, the image and page forms of the import, and the renaming of form resources.
#include "pd_test_support.h"

#include "dialog_script.h"
#include "interop.h"

#include "pagedesign/pd_source_file.h"
#include "pdfcore/image_bitmap.h"
#include "pdfcore/image_page.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"

#include "qx_test_app.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

using namespace qx::pagedesign::test;
using qx::pdfcore::Rect;
using qx::test::DialogScript;

// The tests compare whole messages, so this text must equal the module's message character for
// character. It is expected both for a path with no file and for an image that cannot be decoded;
// a broken PDF has a text of its own.
const QString kDamaged = QStringLiteral(
    "An error ocurred when opening this file.The file is demanged and could not be repaired.");

// Wraps the ensureApp call in a constructor, so that it can run while the fixture's members are
// being initialised, which is earlier than SetUp.
struct AppFirst {
    AppFirst() { qx::test::ensureApp(); }
};

class PDSourceFile : public ::testing::Test {
protected:
    // Must stay the first member. C++ initialises members in the order of declaration, so placed
    // lower, the fake application, the module and the dialog script would be constructed before
    // ensureApp had run.
    AppFirst appFirst;
    void SetUp() override
    {
        module.Load(nullptr, &app);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // module that has no UI manager.
        ASSERT_TRUE(module.CreateUIMgr());
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        // EXPECT and not ASSERT, because GoogleTest's fatal checks cannot be used in a function
        // that returns a value. The file is closed when f goes out of scope, so the bytes are
        // written out before the caller uses the path.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // A picture with a red left half and a half-transparent blue right half.
    QString image(const QString& name, int w, int h, const char* format = "PNG")
    {
        QImage picture(w, h, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels. Clearing them to transparent first lets the
        // half-transparent blue keep its alpha of 128 instead of blending with leftover memory.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.fillRect(0, 0, w / 2, h, QColor(255, 0, 0));
        // The right half takes the rest of the width, so an odd width leaves no gap: w = 5 gives 2
        // red and 3 blue columns.
        p.fillRect(w / 2, 0, w - w / 2, h, QColor(0, 0, 255, 128));
        // Painting has to be finished before the picture is saved.
        p.end();
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, format));
        return path;
    }
    QString pdf(const QString& name, const Document& doc, const qx::pdfcore::SaveOptions& o = {})
    {
        return write(name, qx::pdfcore::saveToMemory(doc, o));
    }
    // Returned by reference, so that a case can clear the recorded messages before it starts.
    QStringList& messages() { return app.ui.messages; }

    QTemporaryDir dir;
    // Declared before the module, which is given a pointer to it in SetUp. Members are destroyed
    // in reverse order, so the module goes first and never outlives the application it was loaded
    // with.
    FakeApp app;
    CPDE_PageDesignModule module;
    DialogScript script;
};

TEST_F(PDSourceFile, LoadsImagesAndPagesAndRefusesWhatItCannotShow)
{
    const QString png = image(QStringLiteral("Logo.PNG"), 64, 32);
    // A 1 x 1 GIF (Qt writes none).
    const QString gif = write(QStringLiteral("dot.gif"),
        QByteArray::fromHex("47494638396101000100800000ffffff00000021f90401000000002c00000000"
                            "010001000002024401003b"));
    const QString twoPages = pdf(QStringLiteral("two.pdf"), makePdf(2));
    const QString text = write(QStringLiteral("notes.txt"), "hello");
    const QString bare = write(QStringLiteral("noextension"), "hello");
    const QString badImage = write(QStringLiteral("bad.jpg"), "not an image");
    const QString notPdf = write(QStringLiteral("bad.pdf"), "plain text, not a PDF at all");
    // One expected number serves twice: result is both what Load returns and what GetType says
    // afterwards, 1 for an image, 2 for a PDF and -1 for a failure. The width is in pixels and 0
    // after a failure.
    struct Case {
        const char* name;
        QString path;
        int result;
        QString message;
        int width;
    } cases[] = {
        {"image, any case of extension", png, 1, {}, 64},
        {"a GIF's first frame", gif, 1, {}, 1},
        {"a PDF page at one pixel per point", twoPages, 2, {}, 300},
        {"missing file", dir.filePath(QStringLiteral("gone.png")), -1, kDamaged, 0},
        {"unlisted extension", text, -1, {}, 0},
        {"no extension", bare, -1, {}, 0},
        {"undecodable image", badImage, -1, kDamaged, 0},
        {"not a PDF", notPdf, -1, QStringLiteral("not a PDF or corrupted."), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        // A new object for each case, so the type and width cannot come from the case before.
        CPDE_PDSourceFile source;
        EXPECT_EQ(source.Load(c.path, &module), c.result);
        // An empty expected message means that no message was shown at all. The two extension
        // cases are refused silently, while the missing, undecodable and corrupted files are
        // reported once.
        EXPECT_EQ(messages(), c.message.isEmpty() ? QStringList() : QStringList {c.message});
        EXPECT_EQ(source.GetWidth(), c.width);
        EXPECT_EQ(source.GetType(), c.result);
    }
    CPDE_PDSourceFile source;
    ASSERT_EQ(source.Load(twoPages, &module), 2);
    EXPECT_EQ(source.GetPageCount(), 2);
    EXPECT_EQ(source.GetHeight(), 400);
    EXPECT_TRUE(source.SelectPage(1));
    // The file has pages 0 and 1. The refused index must leave the earlier selection alone, which
    // is why the page index is still 1 below.
    EXPECT_FALSE(source.SelectPage(5));
    EXPECT_EQ(source.GetPageIndex(), 1);
    // A failed load leaves nothing behind.
    EXPECT_EQ(source.Load(badImage, &module), -1);
    // The object held the two-page PDF until this call, so the null bitmap and the count of 0 show
    // that the former source is dropped and not kept beside the error.
    EXPECT_TRUE(source.GetBitmap().isNull());
    EXPECT_EQ(source.GetPageCount(), 0);
}

TEST_F(PDSourceFile, ImagesKeepTheirTransparency)
{
    const QString png = image(QStringLiteral("half.png"), 40, 20);
    const qx::pdfcore::Bitmap kept = qx::pdfcore::loadFirstImage(png, true);
    // Without the second argument the image is loaded opaque: the same pixel that has alpha 128 in
    // the other bitmap has 255 here.
    const qx::pdfcore::Bitmap flat = qx::pdfcore::loadFirstImage(png);
    ASSERT_FALSE(kept.isNull());
    // Pixels read as alpha, red, green, blue from the top byte down. In the 40-pixel picture x = 5
    // lies in the opaque red half and x = 35 in the blue one; shifting by 24 leaves the alpha.
    EXPECT_EQ(kept.pixel(5, 5), 0xffff0000u);
    EXPECT_NEAR(int(kept.pixel(35, 5) >> 24), 128, 2);
    EXPECT_EQ(flat.pixel(35, 5) >> 24, 0xffu);
    // Into a document with a soft mask and back with the alpha.
    Document doc = makePdf(1);
    const Object xobject = qx::pdfcore::addBitmapImage(doc, kept);
    // A PDF image has no alpha among its colour samples, so the transparency has to travel in a
    // separate soft mask. Were it lost here, the alpha read back below would be 255.
    EXPECT_TRUE(xobject.get("SMask").isStream());
    const qx::pdfcore::Bitmap back = qx::pdfcore::loadImageBitmap(doc, xobject);
    ASSERT_FALSE(back.isNull());
    EXPECT_NEAR(int(back.pixel(35, 5) >> 24), 128, 2);
    EXPECT_EQ(back.pixel(5, 5), 0xffff0000u);
}

TEST_F(PDSourceFile, PasswordsAndPermissions)
{
    qx::pdfcore::SaveOptions options;
    options.encryption = qx::pdfcore::Encryption::Aes128;
    options.userPassword = QStringLiteral("user");
    options.ownerPassword = QStringLiteral("owner");
    const std::uint32_t all = 0xFFFFFFFFu;
    // Clears the copy bit and leaves the others set. The second file is saved from the same
    // options with the bit back, so the two files differ in permissions but share both passwords.
    options.permissions = all & ~std::uint32_t(qx::pdfcore::Permission::Copy);
    const QString noCopy = pdf(QStringLiteral("nocopy.pdf"), makePdf(1), options);
    options.permissions = all;
    const QString open = pdf(QStringLiteral("open.pdf"), makePdf(1), options);
    const QString refused = QStringLiteral("You have no permissions to access the document.");
    // The user password does decrypt the first file, but the load is then refused for the missing
    // copy permission and keeps no password. The owner password is not bound by that permission,
    // so the same file loads.
    struct Case {
        const char* name;
        QString path;
        QStringList typed;  // "" cancels
        int result;
        QStringList messages;
        QByteArray password;
    } cases[] = {
        {"no copy permission with the user password", noCopy, {"user"}, -1, {refused}, {}},
        {"the owner password opens it", noCopy, {"owner"}, 2, {}, "owner"},
        {"a wrong password is told, then asked again", open, {"no", "user"}, 2,
            {QStringLiteral("Invalid password. Please input again.")}, "user"},
        {"cancelled without a message", open, {""}, -1, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages().clear();
        // Steps left over from a case that failed early must not answer the next case's password
        // dialog.
        script.steps.clear();
        // One step per dialog expected, in order. For the typed words "no" and "user" the first
        // dialog gets the wrong password, the message follows, and the second dialog gets the
        // right one.
        for (const QString& typed : c.typed)
            script.steps.push_back([typed](QDialog* d) {
                if (typed.isEmpty()) {
                    d->reject();
                    return;
                }
                auto* edit = DialogScript::findById<QLineEdit>(d, 2437);
                ASSERT_NE(edit, nullptr);
                edit->setText(typed);
                d->accept();
            });
        CPDE_PDSourceFile source;
        EXPECT_EQ(source.Load(c.path, &module), c.result);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(source.GetPassword(), c.password);
    }
}

TEST_F(PDSourceFile, AnImageBecomesOneImageXObjectDrawnOverItsPixels)
{
    const QString png = image(QStringLiteral("wide.png"), 640, 480);
    Document doc = makePdf(1);
    // The caller supplies the form's stream and the import fills it in, adding the box, the
    // content, the resources and the group checked below.
    qx::pdfcore::FormObject form;
    form.form = Object::newStream(doc, {}, qx::pdfcore::StreamEncoding::None);
    form.form.set("Resources", Object::newDictionary(doc));
    // The last field chooses the import: 1 for an image and 2 for a PDF page, the same numbers
    // that Load returns.
    const PDE_PD_SOURCEFILE source {png, {}, 0, 1};
    const Rect box = ImportSourceIntoForm(form, source);
    EXPECT_EQ(box.x0, 0);
    EXPECT_EQ(box.y0, 0);
    EXPECT_EQ(box.x1, 640);
    EXPECT_EQ(box.y1, 480);
    const Object bbox = form.form.get("BBox");
    ASSERT_EQ(bbox.size(), 4);
    EXPECT_EQ(bbox.at(2).toReal(), 640);
    EXPECT_EQ(bbox.at(3).toReal(), 480);
    const QByteArray content = form.form.readDecoded();
    // PDF draws an image into the unit square, so this matrix stretches it to 640 x 480, one unit
    // per pixel, which is also the form's box.
    EXPECT_TRUE(content.contains("640 0 0 480 0 0 cm")) << content.constData();
    EXPECT_TRUE(content.contains("/Im0 Do")) << content.constData();
    const Object procSet = form.form.get("Resources").get("ProcSet");
    ASSERT_EQ(procSet.size(), 2);
    EXPECT_TRUE(procSet.at(1).isName("ImageC"));
    const Object group = form.form.get("Group");
    EXPECT_TRUE(group.isIndirect());
    EXPECT_TRUE(group.get("K").toBool());
    EXPECT_TRUE(group.get("S").isName("Transparency"));

    // Failures give a zero box and no group.
    for (const PDE_PD_SOURCEFILE& bad :
        {PDE_PD_SOURCEFILE {dir.filePath("none.png"), {}, 0, 1}, PDE_PD_SOURCEFILE {png, {}, 0, -1},
            PDE_PD_SOURCEFILE {dir.filePath("none.pdf"), {}, 0, 2}}) {
        // A form of its own for each case; the one above already has a Group and would hide a
        // group written by a failed import.
        qx::pdfcore::FormObject other;
        other.form = Object::newStream(doc, {}, qx::pdfcore::StreamEncoding::None);
        const Rect zero = ImportSourceIntoForm(other, bad);
        EXPECT_TRUE(zero.x0 == 0 && zero.x1 == 0 && zero.y0 == 0 && zero.y1 == 0);
        EXPECT_TRUE(other.form.get("Group").isNull());
    }
}

// A form over `content` with the resources the case makes.
struct RenameFixture {
    Document doc = Document::createBlank();
    Object font(const char* subtype)
    {
        Object f = Object::newDictionary(doc);
        f.set("Type", Object::name("Font"));
        f.set("Subtype", Object::name(subtype));
        f.set("BaseFont", Object::name("Helvetica"));
        // Made an indirect object so that it has an object number, by which the tests recognise
        // the same font under its new name.
        return Object::addIndirect(doc, f);
    }
    Object state(double alpha)
    {
        Object g = Object::newDictionary(doc);
        g.set("ca", Object::real(alpha));
        return Object::addIndirect(doc, g);
    }
};

TEST_F(PDSourceFile, RenamesNameTokensOnly)
{
    RenameFixture fx;
    Object resources = Object::newDictionary(fx.doc);
    Object fonts = Object::newDictionary(fx.doc);
    const Object tt = fx.font("TrueType");
    const Object t1 = fx.font("Type1");
    // F1 and F2 differ in subtype because the new names depend on it, and F3 is not used by the
    // content.
    fonts.set("F1", tt);
    fonts.set("F2", t1);
    fonts.set("F3", fx.font("Type1"));
    resources.set("Font", fonts);
    // Holds names in hard places: inside a string, two names with nothing between them, a name
    // ended by a bracket, and two bytes of inline image data that read as /F.
    const QByteArray content = "BT /F1 12 Tf (/F1 in a string) Tj /F2/F1 Tf ET\n"
                               "BI /W 2 /H 1 /BPC 8 /CS /G ID \x2f\x46 EI\n"
                               "BT /F2[1] TJ ET";
    const QByteArray renamed = RenameResources(content, resources);
    // A TrueType font becomes TT0 and a Type 1 font T1_0. The string, the inline image's own keys
    // and its data come through byte for byte; a plain search and replace would have changed the
    // string.
    EXPECT_EQ(renamed,
        QByteArray("BT /TT0 12 Tf (/F1 in a string) Tj /T1_0/TT0 Tf ET\n"
                   "BI /W 2 /H 1 /BPC 8 /CS /G ID \x2f\x46 EI\n"
                   "BT /T1_0[1] TJ ET"));
    const Object after = resources.get("Font");
    // F3 is dropped because nothing in the content selects it, so two of the three entries remain.
    EXPECT_EQ(after.size(), 2);
    EXPECT_EQ(after.get("TT0").objectNumber(), tt.objectNumber());
    EXPECT_EQ(after.get("T1_0").objectNumber(), t1.objectNumber());
    EXPECT_FALSE(after.contains("F3"));
    EXPECT_FALSE(after.contains("F1"));
}

TEST_F(PDSourceFile, TwoStatesExchangeTheirNames)
{
    struct Case {
        const char* name;
        // With the name occupied, the exchange has to find another temporary name or it would
        // overwrite the third state.
        bool takenTemp;  // the dictionary already has JKWRes0
    } cases[] = {{"temporary JKWRes0", false}, {"JKWRes0 taken", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenameFixture fx;
        Object resources = Object::newDictionary(fx.doc);
        Object states = Object::newDictionary(fx.doc);
        const Object a = fx.state(0.5);   // GS7
        const Object b = fx.state(0.25);  // GS0
        states.set("GS7", a);
        states.set("GS0", b);
        if (c.takenTemp)
            states.set("JKWRes0", fx.state(0.1));
        resources.set("ExtGState", states);
        const QByteArray content = c.takenTemp ? "/GS7 gs /GS0 gs /JKWRes0 gs 0 0 1 1 re f"
                                               : "/GS7 gs /GS0 gs 0 0 1 1 re f";
        // Returns the new content and changes the dictionary in place, so both must be checked
        // together: a state renamed on one side only would draw with the wrong alpha.
        const QByteArray renamed = RenameResources(content, resources);
        const Object after = resources.get("ExtGState");
        // The former GS0 state is GS7, the former GS7 state GS1; the content follows.
        EXPECT_EQ(after.get("GS7").objectNumber(), b.objectNumber());
        EXPECT_EQ(after.get("GS1").objectNumber(), a.objectNumber());
        // The absence of GS0 is required only where JKWRes0 was free; in the other case there is a
        // third state, and its new name is left open.
        EXPECT_FALSE(after.contains("GS0") && !c.takenTemp);
        EXPECT_TRUE(renamed.startsWith("/GS1 gs /GS7 gs ")) << renamed.constData();
    }
}

TEST_F(PDSourceFile, APageIsImportedWithItsResourcesAndWithoutSignatures)
{
    // The source page: text, a page-tree reference in its resources, a signature field.
    Document src = makePdf(1);
    Object page = qx::pdfcore::pageDictionary(src, 0);
    Object props = Object::newDictionary(src);
    Object mc = Object::newDictionary(src);
    // From the Pages node the whole page tree of the source can be reached, so an import that
    // followed this entry would carry it into the target.
    mc.set("Tree", qx::pdfcore::catalog(src).get("Pages"));
    props.set("P0", Object::addIndirect(src, mc));
    page.get("Resources").set("Properties", props);
    Object sig = Object::newDictionary(src);
    sig.set("Type", Object::name("Sig"));
    mc.set("Signature", Object::addIndirect(src, sig));
    // Two content streams back to back.
    Object contents = Object::newArray(src);
    contents.append(page.get("Contents"));
    // The stream names P0 in its marked content, so the property list is in use and has to come
    // along with the page.
    contents.append(Object::newStream(src, "/Span /P0 BDC 1 0 0 rg 200 300 50 50 re f EMC"));
    page.set("Contents", contents);
    const QString path = pdf(QStringLiteral("source.pdf"), src);

    Document target = makePdf(1);
    qx::pdfcore::FormObject form;
    form.form = Object::newStream(target, {}, qx::pdfcore::StreamEncoding::None);
    form.form.set("Type", Object::name("XObject"));
    form.form.set("Subtype", Object::name("Form"));
    const Rect box = ImportSourceIntoForm(form, {path, {}, 0, 2});
    EXPECT_EQ(box.x1, 300);
    EXPECT_EQ(box.y1, 400);
    EXPECT_TRUE(form.form.get("Group").get("K").toBool());
    // The flattened page is one form, renamed Fm0.
    const Object resources = form.form.get("Resources");
    // The import nests two forms: the outer one belongs to the caller and merely draws Fm0, which
    // holds the page's content and its resources.
    EXPECT_TRUE(resources.get("XObject").get("Fm0").isStream());
    EXPECT_TRUE(form.form.readDecoded().contains("/Fm0 Do"));
    // Inside it, the page-tree reference is gone and so is the signature.
    const Object inner = resources.get("XObject").get("Fm0");
    const Object copiedMc = inner.get("Resources").get("Properties").get("P0");
    // The dictionary itself must have survived, so that the two null entries below mean removed
    // entries and not a lost P0.
    ASSERT_TRUE(copiedMc.isDictionary());
    EXPECT_TRUE(copiedMc.get("Tree").isNull());
    EXPECT_TRUE(copiedMc.get("Signature").isNull());
    const QByteArray innerContent = inner.readDecoded();
    // The first text comes from the page's own stream and the second from the appended one, so
    // both streams were joined.
    EXPECT_TRUE(innerContent.contains("Page 1")) << innerContent.constData();
    EXPECT_TRUE(innerContent.contains("200 300 50 50 re")) << innerContent.constData();

    // Drawn on the target page, the file passes qpdf and renders alike elsewhere.
    Object xobjects = Object::newDictionary(target);
    xobjects.set("Bg", form.form);
    Object targetPage = qx::pdfcore::pageDictionary(target, 0);
    targetPage.get("Resources").set("XObject", xobjects);
    // Replaces the target's own content. Half size turns the 300 x 400 form into 150 x 200, and
    // the offset of 75 and 100 centres it on a page of the same size: 75 + 150 + 75 = 300 and 100
    // + 200 + 100 = 400.
    targetPage.set("Contents", Object::newStream(target, "q 0.5 0 0 0.5 75 100 cm /Bg Do Q"));
    const QString saved = pdf(QStringLiteral("target.pdf"), target);
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), saved}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, 0, 72)) {
        EXPECT_TRUE(r.ran) << r.tool.toStdString();
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace

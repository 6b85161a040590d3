// The annotation clipboard in the running program: an annotation copied in one open document
// and pasted into another travels through the system clipboard's private format, survives Save
// and reopening, and renders in other programs as in ours.
#include "program_fixture.h"

#include "interop.h"

#include "annot/note/annot_clipboard.h"
#include "annot/note/clipboard_files.h"
#include "document/annot.h"
#include "document/core_annot.h"
#include "host/app_impl.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"

#ifndef QX_PDFCORE_TEST_DATA
#define QX_PDFCORE_TEST_DATA ""
#endif
#include "../pdfcore/pdfcore_fixture.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::ProgramFixture;

// Copies the appearance too, as the free-text comment's serializer does.
class AppearanceCopier : public CPDE_AnnotClipboard {
public:
    using CPDE_AnnotClipboard::CPDE_AnnotClipboard;
    // This only widens the base class's choice: a key other than AP still gets the base's answer.
    // The check below that the source's NM stays out of the clipboard text therefore tests the
    // base's rule, although the whole appearance goes through.
    BOOL IsKeyCopied(const QByteArray& key) override
    {
        return key == "AP" || CPDE_AnnotClipboard::IsKeyCopied(key);
    }
};

constexpr int kImageWidth = 300;
constexpr int kImageHeight = 200;  // over 100 KB compressed: stored in a file on the way

// Squares of colour with noise in them, so that compression keeps the data large.
QByteArray imageSamples()
{
    QByteArray samples(kImageWidth * kImageHeight * 3, '\0');
    // The fixed seed makes each call return the same bytes, so the test can call this function
    // again at the end and compare the pasted image with it.
    quint32 noise = 12345;
    for (int y = 0; y < kImageHeight; ++y)
        for (int x = 0; x < kImageWidth; ++x) {
            char* p = samples.data() + (y * kImageWidth + x) * 3;
            // Squares are 30 pixels wide: at (0, 0) the sum is 0 and the base value 0; at (30, 0)
            // the sum is 1 and the base 160; at (30, 30) the sum is 2, so 0 again.
            const int square = ((x / 30 + y / 30) % 2) * 160;
            for (int c = 0; c < 3; ++c) {
                noise = noise * 1103515245u + 12345u;
                // The noise is taken from bits 16 to 21, a value from 0 to 63, because the lowest
                // bits of this kind of generator repeat after a few steps and would compress well.
                p[c] = char(square + (c == 0 ? 60 : 0) + int((noise >> 16) % 64));
            }
        }
    return samples;
}

// One page with a free-text annotation whose appearance draws a picture and a frame.
QString sourceFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytes(1));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object image = Object::newStream(doc, imageSamples(), qx::pdfcore::StreamEncoding::None);
    image.set("Type", Object::name("XObject"));
    image.set("Subtype", Object::name("Image"));
    image.set("Width", Object::integer(kImageWidth));
    image.set("Height", Object::integer(kImageHeight));
    image.set("ColorSpace", Object::name("DeviceRGB"));
    image.set("BitsPerComponent", Object::integer(8));
    Object xobjects = Object::newDictionary(doc);
    xobjects.set("Im0", image);
    Object resources = Object::newDictionary(doc);
    resources.set("XObject", xobjects);
    Object bbox = Object::newArray(doc);
    for (int v : {0, 0, 150, 60})
        bbox.append(Object::integer(v));
    // The picture is drawn inside q and Q so that its 150 by 60 scaling does not reach the frame.
    // The frame's line is 4 wide and inset by 2, so its outer edge runs exactly along the BBox: 2
    // + 146 + 2 = 150 and 2 + 56 + 2 = 60.
    Object normal =
        Object::newStream(doc, "q 150 0 0 60 0 0 cm /Im0 Do Q 1 0 0 RG 4 w 2 2 146 56 re S",
            qx::pdfcore::StreamEncoding::Flate);
    normal.set("Type", Object::name("XObject"));
    normal.set("Subtype", Object::name("Form"));
    normal.set("BBox", bbox);
    normal.set("Resources", resources);
    Object ap = Object::newDictionary(doc);
    ap.set("N", normal);
    Object annot = Object::newDictionary(doc);
    annot.set("Type", Object::name("Annot"));
    annot.set("Subtype", Object::name("FreeText"));
    // 210 - 60 = 150 and 180 - 120 = 60, the size of the BBox, so the appearance is drawn without
    // scaling. The right edge, 210, is looked for again in the saved file.
    Object rect = Object::newArray(doc);
    for (int v : {60, 120, 210, 180})
        rect.append(Object::integer(v));
    annot.set("Rect", rect);
    annot.set("Contents", Object::textString(QStringLiteral("Copied \u00e9")));
    annot.set("DA", Object::string("/Helv 12 Tf 0 g"));
    annot.set("F", Object::integer(4));
    annot.set("NM", Object::textString(QStringLiteral("source-name")));
    annot.set("AP", ap);
    Object annots = Object::newArray(doc);
    annots.append(Object::addIndirect(doc, annot));
    Object page = qx::pdfcore::pageDictionary(doc, 0);
    page.set("Annots", annots);
    annot.set("P", page);
    const QString path = program.Folder() + QStringLiteral("/a.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

// Gives null for a missing document, a missing page or a page without annotations, so the caller
// needs a single check. A page not parsed yet is parsed before its annotations are counted.
CReader_Annot* firstAnnot(IPDE_PEDocument* doc)
{
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (!page)
        return nullptr;
    if (!page->IsParsed())
        page->ParsePage();
    return page->CountAnnots() > 0 ? page->GetAnnot(0) : nullptr;
}

// Reads the system clipboard through Qt, not through the clipboard module, so the test sees what
// another program would find there. The result is empty when the format is absent.
QByteArray clipboardFormat()
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? mime->data(QStringLiteral("QELPDEDATA")) : QByteArray();
}

TEST(ProgramClipboard, AnAnnotationTravelsBetweenTwoOpenDocuments)
{
    ProgramFixture program;
    const QString a = sourceFile(program);
    ASSERT_FALSE(a.isEmpty());
    const QString b = program.MakePdf(1, QStringLiteral("b.pdf"));
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(a));
    IPDE_PEDocument* docA = program.Host()->GetActiveDocument();
    ASSERT_TRUE(program.Open(b));
    IPDE_PEDocument* docB = program.Host()->GetActiveDocument();
    ASSERT_NE(docA, docB);
    ASSERT_EQ(program.Host()->CountDocuments(), 2);

    // The program loads the module from its table.
    IPDE_Clipboard* clipboard = GetClipboardInterface(program.Host());
    ASSERT_NE(clipboard, nullptr);

    // Copy in a.pdf.
    CReader_Annot* source = firstAnnot(docA);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(clipboard->Open(1));
    {
        // The node is a handle into scratch and is valid only while scratch lives, so AddItem()
        // has to come before the block ends. What is checked after Close() no longer has this tree
        // to lean on.
        pugi::xml_document scratch;
        pugi::xml_node item = scratch.append_child("Annot");
        AppearanceCopier writer;
        ASSERT_TRUE(writer.WriteAnnot(source->GetPDFAnnot()->dictionary(), item));
        clipboard->AddItem(item);
    }
    ASSERT_TRUE(clipboard->Close());
    const QByteArray text = clipboardFormat();
    EXPECT_TRUE(text.startsWith("<QelPDF>\r\n<Annot ")) << text.left(60).toStdString();
    EXPECT_TRUE(text.contains("<Subtype Type=\"4\" Value=\"FreeText\" />"));
    EXPECT_TRUE(text.contains("Type=\"99\""));
    EXPECT_FALSE(text.contains("source-name"));
    EXPECT_EQ(qx::annot::note::ClipboardFiles::written().size(), 1);

    // Paste twice into b.pdf, the active document; both pastes see one digest.
    qx::pdfcore::Document* pdfB = docB->GetPDFDocument();
    ASSERT_NE(pdfB, nullptr);
    IPDE_PEPage* pageB = docB->GetPage(0);
    ASSERT_NE(pageB, nullptr);
    QByteArray digests[2];
    // Every pass opens, reads and closes the clipboard anew, so the second paste also shows that
    // the first one did not use up the content.
    for (QByteArray& digest : digests) {
        ASSERT_TRUE(clipboard->Open(0));
        digest = clipboard->GetContentDigest();
        ASSERT_EQ(clipboard->CountItems(), 1);
        const pugi::xml_node item = clipboard->GetItem(0);
        // The new dictionary belongs to b.pdf and starts with just its type and the subtype named
        // by the item; ReadAnnot() then fills in the annotation that the page made from it.
        Object dict = Object::newDictionary(*pdfB);
        dict.set("Type", Object::name("Annot"));
        dict.set("Subtype", Object::name(GetClipboardItemSubtype(item).toStdString()));
        CReader_Annot* added = pageB->AddAnnotDict(dict, -1);
        ASSERT_NE(added, nullptr);
        CPDE_AnnotClipboard reader(*pdfB);
        EXPECT_TRUE(reader.ReadAnnot(item, added->GetPDFAnnot()->dictionary()));
        clipboard->Close();
    }
    EXPECT_EQ(digests[0].size(), 16);
    EXPECT_EQ(digests[0], digests[1]);
    EXPECT_EQ(clipboardFormat(), text) << "a read leaves the clipboard as it was";

    // Save, as the user does, and read the file again.
    docB->SetModified();
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(b);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    const auto check = qx::pdfcore::test::qpdfCheck(saved);
    EXPECT_TRUE(check.ok) << check.output.toStdString();
    qx::pdfcore::OpenResult reopened = Document::openMemory(saved);
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    ASSERT_EQ(annots.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const Object pasted = annots.at(i);
        EXPECT_TRUE(pasted.get("Subtype").isName("FreeText"));
        EXPECT_EQ(pasted.get("Contents").toText(), QStringLiteral("Copied \u00e9"));
        EXPECT_NE(pasted.get("NM").toText(), QStringLiteral("source-name"));
        EXPECT_EQ(pasted.get("Rect").at(2).toInt(), 210);
        const Object image = pasted.getPath("AP/N/Resources/XObject/Im0");
        ASSERT_TRUE(image.isStream());
        // The decoded samples are compared, so the saved stream may be compressed in another way
        // than the source and still has to match byte for byte.
        EXPECT_EQ(image.readDecoded(), imageSamples());
    }
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(b, 0)) {
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    }

    // Leaving the program removes the stream file.
    ASSERT_EQ(qx::annot::note::ClipboardFiles::written().size(), 1);
    // The path is taken while the program still runs, and the file must exist at this point;
    // otherwise its absence after Stop() would prove nothing.
    const QString streamFile = *qx::annot::note::ClipboardFiles::written().begin();
    EXPECT_TRUE(QFile::exists(streamFile));
    program.Stop();
    EXPECT_FALSE(QFile::exists(streamFile));
}

}  // namespace

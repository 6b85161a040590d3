// The image-object tool "ContentEditImageObj" in the running program: "Add Image" places a picked
// file where the page is clicked; the placed image is dragged, resized by its handles, rotated,
// cropped, flipped and restacked from its context menu, copied and pasted onto another page;
// each change is one step of Edit > Undo; the saved file reads back and renders as shown.
#include "content_edit_session.h"
#include "program_fixture.h"

#include "../pdfcore/pdfcore_fixture.h"

#include "contentedit/ce_image_tool.h"
#include "contentedit/ce_module.h"
#include "contentedit/ce_object_archive.h"
#include "contentedit/ce_page_object_commit.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/clipboard.h"
#include "host/pe_document.h"
#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/page.h"
#include "pdfcore/page_objects.h"
#include "pdfcore/save.h"
#include "platform/prompts.h"
#include "shell/main_frame.h"
#include "ui/tool_pane.h"
#include "undo_steps.h"
#include "view/doc_view.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "view/view_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>

namespace {

using qx::pdfcore::ImageObject;
using qx::pdfcore::PageObject;
using qx::pdfcore::PageObjectList;
using qx::pdfcore::PageObjectType;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;
using qx::test::StartWithImageTool;

// A picture of red with a blue left half, so that a mirror shows.
QString writeImage(ProgramFixture& program, const QString& name, int width, int height,
    const char* format = nullptr)
{
    // The half width is an integer division, so an odd width gives red the extra column: 61 wide
    // is blue in columns 0 to 29 and red from 30 on. With a null format, save() picks the encoding
    // from the suffix of the name.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(220, 0, 0));
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height, QColor(0, 0, 220));
    // Ends painting before save() reads the pixels, since an image should not be used in other
    // ways while a painter is active on it.
    p.end();
    const QString path = program.Folder() + QLatin1Char('/') + name;
    image.save(path, format);
    return path;
}

// The same picture as a baseline TIFF written by hand: one uncompressed RGB strip.
QString handWrittenTiff(ProgramFixture& program, const QString& name, int width, int height)
{
    // Builds the file in memory from front to back. The offsets computed below have to agree with
    // the order of the appends: header, directory, bits per sample, two resolutions, pixels.
    // Moving or adding an append means changing the offsets too.
    QByteArray bytes;
    auto put16 = [&](int v) {
        bytes.append(char(v & 0xFF));
        bytes.append(char((v >> 8) & 0xFF));
    };
    // Low half first, so a 32-bit value comes out little-endian as the header's "II" announces:
    // 180 is written as B4 00 00 00.
    auto put32 = [&](quint32 v) {
        put16(int(v & 0xFFFF));
        put16(int(v >> 16));
    };
    const int entries = 12;
    const quint32 ifd = 8;
    // The directory at 8 takes a 2-byte count, twelve 12-byte entries and a 4-byte link, so this
    // data starts at 8 + 2 + 144 + 4 = 158. Three 16-bit sample sizes (6 bytes) and two fractions
    // (16 bytes) follow, which puts the pixels at 180. One more entry needs a higher entry count,
    // or these offsets fall 12 bytes short.
    const quint32 extra = ifd + 2 + entries * 12 + 4;  // bits per sample, then the resolutions
    const quint32 pixels = extra + 6 + 16;
    const quint32 size = quint32(width * height * 3);
    // The length is given because the header contains a zero byte, at which a plain C string would
    // end.
    bytes.append("II*\0", 4);
    put32(ifd);
    put16(entries);
    auto entry = [&](int tag, int type, quint32 count, quint32 value) {
        put16(tag);
        put16(type);
        put32(count);
        // A single 16-bit value sits in the first two bytes of the four-byte field, which
        // little-endian order gives without a shift. Data longer than four bytes lies outside the
        // entry and the field holds its offset, as with the three sample sizes at 158.
        put32(type == 3 && count == 1 ? value & 0xFFFF : value);
    };
    // TIFF wants the entries in ascending order of their tags, so a new one goes in its sorted
    // place and not at the end.
    entry(256, 3, 1, quint32(width));
    entry(257, 3, 1, quint32(height));
    entry(258, 3, 3, extra);
    entry(259, 3, 1, 1);  // no compression
    entry(262, 3, 1, 2);  // RGB
    entry(273, 4, 1, pixels);
    entry(277, 3, 1, 3);
    entry(278, 3, 1, quint32(height));
    entry(279, 4, 1, size);
    // A resolution is a fraction of two 32-bit numbers, 8 bytes long, so the two start at 158 + 6
    // = 164 and 158 + 14 = 172.
    entry(282, 5, 1, extra + 6);
    entry(283, 5, 1, extra + 14);
    entry(296, 3, 1, 2);  // inches
    // A zero link says that no further directory follows.
    put32(0);
    for (int i = 0; i < 3; ++i)
        put16(8);
    for (int i = 0; i < 2; ++i) {
        put32(72);
        put32(1);
    }
    // Rows run from the top without padding, three bytes to a pixel, to match the size given for
    // the strip: 30 x 20 makes 1800 bytes. The colours are those of writeImage, so a reader that
    // mixes up red and blue shows the halves exchanged.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            bytes.append(char(left ? 0 : 220));
            bytes.append(char(0));
            bytes.append(char(left ? 220 : 0));
        }
    }
    const QString path = program.Folder() + QLatin1Char('/') + name;
    QFile f(path);
    // The path is returned even if the file could not be opened, so such a failure shows up later,
    // where the path is used.
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

IPDE_PEDocument* document(ProgramFixture& program)
{
    // Follows the active view, so the result changes once another document is opened. A test that
    // still needs the earlier document keeps its pointer from before program.Open.
    return program.ActiveView()->GetDocFacade();
}

IPDE_PageView* pageView(ProgramFixture& program, int page)
{
    // Pages count from 0, so the third page is 2. Null when the document has no current view.
    IPDE_DocView* view = document(program)->GetCurrentDocView();
    return view ? view->GetPageView(page) : nullptr;
}

PageObjectList* objects(ProgramFixture& program, int page)
{
    // Gives the page's live list: tests read the tool's edits through pointers taken from it and
    // can change an object in place. Undoing a deletion puts copies back, so pointers to deleted
    // objects must be fetched again after it.
    IPDE_PEDocument* doc = document(program);
    return qx::contentedit::EditablePageObjects(doc, doc->GetPage(page));
}

std::vector<ImageObject*> images(ProgramFixture& program, int page)
{
    // Keeps the page's drawing order, so front() is the lowest image and back() the top-most. The
    // pointers still belong to the page's list. Without a list the result is empty, just as for a
    // page without images.
    std::vector<ImageObject*> out;
    if (PageObjectList* list = objects(program, page)) {
        for (const auto& o : list->objects()) {
            if (o->type() == PageObjectType::Image)
                out.push_back(static_cast<ImageObject*>(o.get()));
        }
    }
    return out;
}

CPE_ToolBtn* paneButton(ProgramFixture& program, const QByteArray& name)
{
    // Null both when the frame has no tool pane and when the pane has no button of that name.
    CPE_MainToolPane* pane = program.MainFrame()->ToolPane();
    return pane ? pane->FindButton(name) : nullptr;
}

void clickButton(ProgramFixture& program, const QByteArray& name)
{
    // A pane button is a rectangle inside the pane and not a widget of its own, so the click goes
    // to the pane at the button's centre. A failed assertion leaves this helper but not the
    // calling test, which goes on to its own checks.
    CPE_ToolBtn* button = paneButton(program, name);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(
        program.MainFrame()->ToolPane(), Qt::LeftButton, Qt::NoModifier, button->rect.center());
    ProgramFixture::ProcessEvents();
}

// Places the file's image at the page point as a click with a pending thumbnail does.
ImageObject* place(ProgramFixture& program, CPDE_CE_ImageEditToolHandler* tool, const QString& file,
    int page, float x, float y)
{
    // The answer has to be queued before GetImageSource, which asks for the file during the call.
    // The click then sets the upper left corner of the picture, not its centre: 40 x 40 placed at
    // (100, 300) covers y 260 to 300.
    program.Prompter().answerOpenFile({file});
    tool->GetImageSource();
    if (!tool->HasThumbnail())
        return nullptr;
    program.Click(program.ClientPoint(page, x, y));
    // Relies on a placed image going on top of the page, hence last in the list. If a click placed
    // nothing on a page that already has images, this would be an older one, so tests that place
    // two images can also compare the pointers.
    const std::vector<ImageObject*> all = images(program, page);
    return all.empty() ? nullptr : all.back();
}

QPoint centreOf(ProgramFixture& program, int page, const PageObject* object)
{
    // The midpoint comes out the same whichever way round the corners are stored. It is a page
    // position turned into a client point for the moment of the call, so it has to be taken again
    // after the object moves or the view scrolls.
    const Rect b = object->bounds();
    return program.ClientPoint(page, (b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2);
}

QString undoName(ProgramFixture& program)
{
    // The step that the next undo would take back, which right after an edit is that edit. An
    // unchanged name does not prove that nothing was recorded, since two steps can share a name;
    // tests that need this compare the stack position or the step count.
    return qx::test::nextUndoStepName(program.Host(), document(program));
}

void undo(ProgramFixture& program)
{
    // Goes through the frame's command, as the menu does, so it also checks that the command is
    // enabled. On failure just this helper ends and the page stays as it was.
    ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(kCmdEditUndo));
    program.MainFrame()->OnCommand(kCmdEditUndo);
    ProgramFixture::ProcessEvents();
}

QStringList contextMenu(ProgramFixture& program, const QPoint& at, const QString& choose = {})
{
    // The right click happens inside the callback because the menu opens during it and has to be
    // caught there. The returned texts keep their "&" mnemonics, so expected items are spelled
    // "Cu&t". An empty list means that no menu came up.
    return program.CaptureMenu([&] { program.Click(at, Qt::RightButton); }, choose);
}

QImage render(const QString& tool, const QString& pdf, const QString& out)
{
    // At 72 dpi one pixel is one point, so the caller can look up page positions directly.
    // pdftoppm adds ".png" to the output name itself while mutool wants the full name; both end up
    // writing the same file. A name other than pdftoppm runs mutool.
    if (tool == QLatin1String("pdftoppm")) {
        if (QProcess::execute(tool,
                {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("72"),
                    QStringLiteral("-singlefile"), pdf, out}) != 0)
            return {};
    } else if (QProcess::execute(QStringLiteral("mutool"),
                   {QStringLiteral("draw"), QStringLiteral("-q"), QStringLiteral("-r"),
                       QStringLiteral("72"), QStringLiteral("-o"), out + QStringLiteral(".png"),
                       pdf, QStringLiteral("1")}) != 0) {
        // A failed run yields a null image, which the caller tests with isNull().
        return {};
    }
    return QImage(out + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

bool qpdfCheck(const QString& pdf)
{
    QProcess p;
    // qpdf ends with a code other than 0 for mere warnings as well, so a file it had to repair
    // while reading does not pass.
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

Rect Normalized(Rect r)
{
    // Puts the smaller value first on both axes, so that range tests such as x >= x0 && x <= x1
    // work for corners stored the other way round: x 120..20 becomes 20..120.
    if (r.x0 > r.x1)
        std::swap(r.x0, r.x1);
    if (r.y0 > r.y1)
        std::swap(r.y0, r.y1);
    return r;
}

bool near(float a, float b, float tolerance = 1.5f)
{
    // The limit itself still counts as near. The default of 1.5 leaves room for mouse positions
    // being whole pixels; values that don't come from the pointer are compared with 0.01.
    return std::fabs(a - b) <= tolerance;
}

bool reddish(QRgb c)
{
    // The bounds leave room for renderers that blend or convert colours a little. The picture's
    // (220, 0, 0) passes; white fails on green and blue, black on red.
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool bluish(QRgb c)
{
    return qBlue(c) > 150 && qRed(c) < 90 && qGreen(c) < 90;
}

TEST(ProgramContentEditImage, AddImageDragResizeMenuCommandsCopyPasteSaveAndUndo)
{
    ProgramFixture program;
    // Three pages, so that the paste later on can go to a page that has no image yet.
    const QString pdf = program.MakePdf(3);
    const QString png = writeImage(program, QStringLiteral("picture.png"), 60, 40);
    ASSERT_TRUE(program.Start({pdf}));
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    CPDE_CE_ImageEditToolHandler* tool = module->m_imageTool;

    // "Add Image" asks for a file; its thumbnail follows the pointer; a click places it.
    program.Prompter().answerOpenFile({png});
    // The click opens the file dialog and returns only after it, which is why the answer is
    // already waiting at this point.
    clickButton(program, "AddImg");
    ASSERT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));
    ASSERT_TRUE(tool->HasThumbnail());
    // A small picture keeps its size as a thumbnail; the 1000 x 500 one in the JPEG test comes
    // down to 100 x 100.
    EXPECT_EQ(tool->Thumbnail().size(), QSize(60, 40));
    EXPECT_EQ(program.Prompter().last().filter,
        qx::platform::qtFilterFromWindows(QStringLiteral(
            "All Supported Formats(*.bmp, *.png, *.jpg, *.tiff)|*.jpg;*.png;*.bmp;*.tiff|BMP "
            "Files(*.bmp)|*.bmp|PNG Files(*.png)|*.png|JPG Files(*.jpg)|*.jpg|TIFF "
            "Files(*.tiff)|*.tiff||")));
    program.MoveMouse(program.ClientPoint(0, 150, 150));
    program.Click(program.ClientPoint(0, 100, 300));
    // Placing uses up the thumbnail, so later clicks on the page select instead of placing another
    // copy.
    EXPECT_FALSE(tool->HasThumbnail());
    ASSERT_EQ(images(program, 0).size(), 1u);
    // The edits below change this object in place, so the pointer serves until the saved file is
    // opened at the end.
    ImageObject* image = images(program, 0).front();
    // One point for each pixel: the 60 x 40 picture gets a = 60 and d = 40.
    EXPECT_TRUE(near(image->ctm.a, 60, 0.01f) && near(image->ctm.d, 40, 0.01f));
    // The clicked point (100, 300) is the upper left corner, and page y grows upwards, so the
    // origin of the matrix lies one height lower: 300 - 40 = 260.
    EXPECT_TRUE(near(image->ctm.e, 100) && near(image->ctm.f, 260))
        << image->ctm.e << " " << image->ctm.f;
    EXPECT_EQ(tool->SelectedObjects(pageView(program, 0)).size(), 1u);
    EXPECT_TRUE(document(program)->IsModified());

    // A drag moves it by the pointer's way.
    const qx::pdfcore::Matrix placed = image->ctm;
    // The image covers x 100..160 and y 260..300, so the drag starts at its centre (130, 280).
    // Releasing at (160, 250) moves it by +30 and -30, give or take the rounding to whole pixels.
    program.Drag(centreOf(program, 0, image), program.ClientPoint(0, 160, 250));
    EXPECT_EQ(undoName(program), QStringLiteral("MovePageObjs"));
    EXPECT_TRUE(near(image->ctm.e - placed.e, 30, 2) && near(image->ctm.f - placed.f, -30, 2))
        << image->ctm.e << " " << image->ctm.f;

    // Pulling the bottom-right corner keeps the aspect ratio.
    {
        const float w0 = image->bounds().width();
        const qx::pdfcore::IntRect f = tool->SelectionFrame(pageView(program, 0));
        // The pull is 30 pixels across but just 5 down. Stretching both sides freely would spoil
        // the 60:40 shape, so a ratio that is still 1.5 shows that the corner scales both sides
        // together.
        program.Drag(QPoint(f.x1, f.y1), QPoint(f.x1 + 30, f.y1 + 5));
        EXPECT_EQ(undoName(program), QStringLiteral("ScalePageObjs"));
        const Rect b = image->bounds();
        EXPECT_GT(b.width(), w0 + 5);
        EXPECT_NEAR(b.width() / b.height(), 1.5, 0.05);
    }

    // The context menu on the image: its items, then "Rotate Clockwise".
    const QPoint onImage = centreOf(program, 0, image);
    const QStringList items = contextMenu(program, onImage, QStringLiteral("Rotate Cloc&kwise"));
    // "Remove Crop" is absent here because the image has no clip yet; it is looked for again after
    // the crop.
    EXPECT_EQ(items,
        QStringList({QStringLiteral("Cu&t"), QStringLiteral("&Copy"), QStringLiteral("P&aste"),
            QStringLiteral("&Delete"), QStringLiteral("&Select All"),
            QStringLiteral("De&select All"), QStringLiteral("Cro&p"),
            QStringLiteral("&Replace Image"), QStringLiteral("Flip &Horizontal"),
            QStringLiteral("Flip &Vertical"), QStringLiteral("Rotate Cloc&kwise"),
            QStringLiteral("Rotate Co&unterclockwise"), QStringLiteral("&Bring to Front"),
            QStringLiteral("Se&nd Back")}));
    EXPECT_EQ(undoName(program), QStringLiteral("RotatePageObjects"));
    // The matrix sends the picture's x axis to (a, b). After a clockwise quarter turn that axis
    // points straight down the page, so a is 0 and b negative.
    EXPECT_TRUE(near(image->ctm.a, 0, 0.01f) && image->ctm.b < 0) << image->ctm.b;
    const Rect rotated = image->bounds();
    EXPECT_GT(rotated.height(), rotated.width());

    // "Crop", then a drag of the top-middle crop handle down narrows what shows.
    contextMenu(program, centreOf(program, 0, image), QStringLiteral("Cro&p"));
    ASSERT_TRUE(tool->CropMode());
    float cropTop = 0;
    {
        IPDE_PageView* pv = pageView(program, 0);
        // Taken before the drag, because both the drag and the expected crop edge are measured
        // from the frame as it is now.
        const qx::pdfcore::IntRect f = tool->SelectionFrame(pv);
        const int mx = f.x0 + (f.x1 - f.x0) / 2;
        // Crop handles lie 3 pixels outside the frame, and device y grows downwards, so the press
        // is at y0 - 3 and the release 20 pixels inside.
        program.Drag(QPoint(mx, f.y0 - 3), QPoint(mx, f.y0 + 20));
        float x = 0;
        // Turns the release point into page units, which gives the top edge that the crop should
        // have. The x result is not needed.
        pv->DevicePointToPage(mx, f.y0 + 20, &x, &cropTop);
    }
    EXPECT_EQ(undoName(program), QStringLiteral("CropPageObjects"));
    ASSERT_FALSE(image->clip.isNull());
    // y1 is the upper edge in page coordinates, the one that the top handle moves.
    EXPECT_NEAR(image->clip.bounds().y1, cropTop, 1);
    EXPECT_LT(image->clip.bounds().height(), rotated.height() - 2);
    EXPECT_TRUE(
        contextMenu(program, centreOf(program, 0, image)).contains(QStringLiteral("Re&move Crop")));
    // A click on empty page space ends crop mode and the selection.
    program.Click(program.ClientPoint(0, 250, 100));
    EXPECT_FALSE(tool->CropMode());
    EXPECT_TRUE(tool->SelectedObjects(pageView(program, 0)).empty());

    // Flip, then "Send Back": the page's first object keeps its place.
    program.Click(centreOf(program, 0, image));
    contextMenu(program, centreOf(program, 0, image), QStringLiteral("Flip &Horizontal"));
    EXPECT_EQ(undoName(program), QStringLiteral("FlipImageHorizontal"));
    PageObjectList* list = objects(program, 0);
    const int count = list->count();
    // The page brings at least two objects of its own. With fewer than three in all, the image
    // could not visibly move down and still stay above the first one.
    ASSERT_GE(count, 3);
    EXPECT_EQ(qx::contentedit::PageObjectIndex(*list, image), count - 1);
    contextMenu(program, centreOf(program, 0, image), QStringLiteral("Se&nd Back"));
    EXPECT_EQ(undoName(program), QStringLiteral("SetForgroundPageObjects"));
    // Not 0: with three objects the image goes from index 2 to index 1.
    EXPECT_EQ(qx::contentedit::PageObjectIndex(*list, image), 1);

    // Copy, a click on page 3, Paste: the same coordinates, on top, selected, one step.
    contextMenu(program, centreOf(program, 0, image), QStringLiteral("&Copy"));
    // Kept for comparison with the pasted image, which has to match it exactly: a paste does not
    // shift the object.
    const qx::pdfcore::Matrix copied = image->ctm;
    IPDE_DocView* docView = document(program)->GetCurrentDocView();
    docView->GoToPage(2);
    // Going to another page changes where page points lie in the window, so the view settles
    // before ClientPoint is asked for one on the new page.
    program.WaitForRendering();
    program.Click(program.ClientPoint(2, 250, 30));
    ASSERT_TRUE(program.MainFrame()->IsCommandEnabled(qx::view::kCmdPaste));
    program.MainFrame()->OnCommand(qx::view::kCmdPaste);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(undoName(program), QStringLiteral("PastePageObjs"));
    ASSERT_EQ(images(program, 2).size(), 1u);
    ImageObject* pasted = images(program, 2).front();
    EXPECT_EQ(pasted->ctm, copied);
    // The last index is the top of the page's drawing order.
    EXPECT_EQ(qx::contentedit::PageObjectIndex(*objects(program, 2), pasted),
        objects(program, 2)->count() - 1);
    EXPECT_FALSE(pasted->clip.isNull()) << "the crop comes along";
    EXPECT_EQ(tool->SelectedObjects(pageView(program, 2)).size(), 1u);

    // Save, reopen: both pages show the picture in pdftoppm, mutool and our view alike.
    const QString saved = program.Folder() + QStringLiteral("/saved.pdf");
    program.Prompter().answerSaveFile(saved);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(qpdfCheck(saved));
    for (int page : {0, 2}) {
        // That a renderer ran and that its result agrees are checked apart, so a tool that can't
        // be run is not mistaken for a wrong picture.
        for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(saved, page)) {
            EXPECT_TRUE(r.ran) << r.tool.toStdString() << " page " << page;
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << " page " << page << ": "
                                  << r.message.toStdString();
        }
    }
    // The part of the image left by the crop. Its centre is sure to be painted, while the centre
    // of the whole image could lie in the part cut away.
    const Rect shown = Normalized(image->clip.bounds().intersected(image->bounds()));
    const float cx = (shown.x0 + shown.x1) / 2;
    const float cy = (shown.y0 + shown.y1) / 2;
    for (const QString& renderer : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        const QImage page =
            render(renderer, saved, program.Folder() + QStringLiteral("/r-") + renderer);
        ASSERT_FALSE(page.isNull()) << renderer.toStdString();
        // The page is 400 points high and the rendering has one pixel per point, so only the
        // direction of y has to be turned round: page y 250 is row 150.
        const QRgb c = page.pixel(int(cx), int(400 - cy));
        // Either colour will do, since the turn, flip and crop decide which half lies at the
        // centre. The white of an empty page fails.
        EXPECT_TRUE(reddish(c) || bluish(c)) << renderer.toStdString() << " " << std::hex << c;
    }
    {
        const QImage view = program.PageWindow()->grab().toImage();
        // Back to the first page before anything is sampled: the view still shows the third one,
        // and ClientPoint has to match what is grabbed.
        docView->GoToPage(0);
        program.WaitForRendering();
        const QImage first = program.PageWindow()->grab().toImage();
        const QPoint at = program.ClientPoint(0, cx, cy);
        const QRgb c = first.pixel(at);
        EXPECT_TRUE(reddish(c) || bluish(c)) << std::hex << c;
        (void)view;
    }
    // From here document(program) is the saved file, no longer the one that was edited.
    ASSERT_TRUE(program.Open(saved));
    {
        // Parses the third page afresh from the reopened file, so the count reflects what was
        // written and not the objects the tool worked on.
        const qx::pdfcore::PageObjectList reread =
            qx::pdfcore::readPageObjects(*document(program)->GetPDFDocument(), 2);
        int found = 0;
        for (const auto& o : reread.objects())
            found += o->type() == PageObjectType::Image ? 1 : 0;
        EXPECT_EQ(found, 1);
    }
}

TEST(ProgramContentEditImage, EditUndoStepsBackOneOperationAtATime)
{
    ProgramFixture program;
    const QString pdf = program.MakePdf(1);
    const QString png = writeImage(program, QStringLiteral("picture.png"), 40, 40);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    ImageObject* image = place(program, tool, png, 0, 100, 300);
    ASSERT_NE(image, nullptr);
    // Snapshots before and after the move let each undo be compared exactly with the state it
    // should bring back, without the tolerance that pointer positions need.
    const qx::pdfcore::Matrix start = image->ctm;
    program.Drag(centreOf(program, 0, image), program.ClientPoint(0, 170, 250));
    const qx::pdfcore::Matrix moved = images(program, 0).front()->ctm;
    contextMenu(program, centreOf(program, 0, image), QStringLiteral("Rotate Co&unterclockwise"));
    // Read from the page's own dictionary and not from the object list, to show that the edits
    // reached the document. "Do" is the operator that paints an image object. Finding it here
    // gives meaning to its absence once the placement is undone.
    const QByteArray contentAfter =
        qx::pdfcore::pageDictionary(*document(program)->GetPDFDocument(), 0)
            .get("Contents")
            .readDecoded();
    EXPECT_TRUE(contentAfter.contains("Do")) << "each edit writes the page's content";

    // Steps come back in reverse order: rotation, move, placement.
    undo(program);  // the rotation
    ASSERT_EQ(images(program, 0).size(), 1u);
    EXPECT_EQ(images(program, 0).front()->ctm, moved);
    undo(program);  // the move
    EXPECT_EQ(images(program, 0).front()->ctm, start);
    undo(program);  // the placement
    EXPECT_TRUE(images(program, 0).empty());
    EXPECT_FALSE(qx::pdfcore::pageDictionary(*document(program)->GetPDFDocument(), 0)
                     .get("Contents")
                     .readDecoded()
                     .contains("Do"));
    // The node of the removed image is gone before anything draws or uses it.
    EXPECT_TRUE(tool->SelectedObjects(pageView(program, 0)).empty());
    // Forces a paint straight away, which would reach for the removed image if the tool still held
    // on to it.
    program.PageWindow()->grab();
    // Ctrl+Z on the tool redoes nothing; Ctrl+Shift+Z... redo brings the placement back.
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(images(program, 0).size(), 1u);
    // Sent as a key press and not as the frame's command, so this goes the way of the keyboard.
    program.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(images(program, 0).empty()) << "Ctrl+Z undoes";
}

TEST(ProgramContentEditImage, ClicksHitSelectAndLeaveTheGrayAreaAlone)
{
    ProgramFixture program;
    // A filled square path at the bottom left; upright text from the generated page.
    const QString pdf = program.Folder() + QStringLiteral("/paths.pdf");
    {
        // The inner block closes the file before the program opens it; until then written bytes
        // may still sit in the buffer.
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ProgramFixture::PdfBytesOf({"0 0 1 rg 20 20 60 60 re f\n"
                                            "BT /F1 20 Tf 40 300 Td (alpha beta) Tj ET\n"}));
    }
    const QString png = writeImage(program, QStringLiteral("picture.png"), 60, 60);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageView(program, 0);
    // Two overlapping images: the top-most one under the point, the one shown there, is hit.
    ImageObject* lower = place(program, tool, png, 0, 100, 250);
    // This click lands inside the first image, but a pending thumbnail takes precedence over
    // selecting, so it places the second one. The images now cover x 100..160, y 190..250 and x
    // 130..190, y 170..230.
    ImageObject* upper = place(program, tool, png, 0, 130, 230);
    ASSERT_TRUE(lower && upper && lower != upper);
    // The common part is x 130..160, y 190..230, which holds (145, 215). The point (110, 240) lies
    // on the lower image alone and (180, 175) on the upper one alone.
    const QPoint overlap = program.ClientPoint(0, 145, 215);
    program.Click(overlap);
    EXPECT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({upper}));
    program.Click(program.ClientPoint(0, 110, 240));
    EXPECT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({lower}));
    // Ctrl+click adds; a Ctrl+drag empties the page's selection.
    program.Click(program.ClientPoint(0, 180, 175), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(tool->SelectedObjects(pv).size(), 2u);
    // Starts at (250, 100), clear of both images, so it can't be taken for moving one of them.
    program.Drag(
        program.ClientPoint(0, 250, 100), program.ClientPoint(0, 260, 110), Qt::ControlModifier);
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());
    // Image-only: the path and the text are never hit.
    program.Click(program.ClientPoint(0, 50, 50));
    // The point (50, 50) is inside the painted square, which spans 20..80 both ways, so the click
    // misses because of the object's type and not its position.
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());
    EXPECT_TRUE(contextMenu(program, program.ClientPoint(0, 50, 50)).isEmpty());
    program.Click(program.ClientPoint(0, 50, 305));
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());
    // A press tests the resize handles before the objects: on the lower image's corner that
    // lies inside the upper image a drag resizes the lower one.
    program.Click(program.ClientPoint(0, 110, 240));
    ASSERT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({lower}));
    // The bottom right corner of this frame is page point (160, 190), well within the upper image.
    // A press that looked for objects first would take hold of the upper one.
    const qx::pdfcore::IntRect f = tool->SelectionFrame(pv);
    // The corner answers to handle 4. Five pixels further right the handle ends and the rotation
    // zone of the same number begins; the crop handle at the middle of the left side is 1.
    EXPECT_TRUE(tool->ResizeHandleAt(f, QPoint(f.x1, f.y1)) == 4);
    EXPECT_EQ(tool->RotationZoneAt(f, QPoint(f.x1 + 5, f.y1)), 4);
    EXPECT_EQ(tool->CropHandleAt(f, QPoint(f.x0 - 3, f.y0 + (f.y1 - f.y0) / 2)), 1);
    const qx::pdfcore::Matrix upperBefore = upper->ctm;
    program.Drag(QPoint(f.x1, f.y1), QPoint(f.x1 + 12, f.y1 + 12));
    EXPECT_EQ(undoName(program), QStringLiteral("ScalePageObjs"));
    // An unchanged upper image shows that the press went to the handle and did not fall through to
    // the object on top there.
    EXPECT_EQ(upper->ctm, upperBefore);
    EXPECT_GT(lower->bounds().width(), 61);
    // "Replace Image" only while one image is selected (a point of the lower image alone).
    const QPoint lowerAlone = program.ClientPoint(0, 110, 240);
    EXPECT_TRUE(contextMenu(program, lowerAlone).contains(QStringLiteral("&Replace Image")));
    // Near the far corner of the upper image, out of reach of the lower one even after it has
    // grown.
    program.Click(program.ClientPoint(0, 186, 173), Qt::LeftButton, Qt::ControlModifier);
    ASSERT_EQ(tool->SelectedObjects(pv).size(), 2u);
    EXPECT_FALSE(contextMenu(program, lowerAlone).contains(QStringLiteral("&Replace Image")));
    // The gray area outside the page is not the tool's.
    {
        // The rectangle is in device pixels, so 5 less than x0 is just left of the page. The
        // handlers are called directly because their result matters: false leaves the event to
        // others.
        qx::pdfcore::IntRect page;
        pv->GetPageRect(page);
        EXPECT_FALSE(tool->OnLButtonDown(pv, 0, QPoint(page.x0 - 5, page.y0 + 5)));
        EXPECT_FALSE(tool->OnRButtonDown(pv, 0, QPoint(page.x0 - 5, page.y0 + 5)));
        EXPECT_FALSE(tool->OnMouseMove(pv, 0, QPoint(page.x0 - 5, page.y0 + 5)));
    }
    // Delete removes the selection in one step; Select All takes the placed images again.
    program.Key(Qt::Key_Delete);
    EXPECT_EQ(undoName(program), QStringLiteral("DeletePageObjs"));
    EXPECT_TRUE(images(program, 0).empty());
    // The two images return as new objects. The pointers lower and upper must not be used from
    // here on.
    undo(program);
    EXPECT_EQ(images(program, 0).size(), 2u);
    EXPECT_TRUE(tool->SelectedObjects(pv).empty()) << "the undo put copies back";
}

// An object that draws nothing where the click is (fully transparent, a clip-only path) is
// passed over: the picture it lies under or over is hit.
TEST(ProgramContentEditImage, AClickPassesOverAnObjectThatDrawsNothingThere)
{
    ProgramFixture program;
    const QString pdf = program.Folder() + QStringLiteral("/clip.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Sets a clip the size of the page and paints nothing. The path still counts as a page
        // object, with bounds that contain any click on the page.
        f.write(ProgramFixture::PdfBytesOf({"q 0 0 612 792 re W n Q\n"}));
    }
    const QString png = writeImage(program, QStringLiteral("picture.png"), 60, 60);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageView(program, 0);
    ImageObject* hidden = place(program, tool, png, 0, 100, 250);
    ImageObject* shown = place(program, tool, png, 0, 130, 230);
    ASSERT_TRUE(hidden && shown);
    // Written straight into the live object, so the change makes no undo step.
    hidden->general.fillAlpha = 0;
    program.Click(program.ClientPoint(0, 145, 215));
    EXPECT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({shown}));
    // All kinds: the page-wide clip-only path is not what a click on the picture takes.
    qx::pdfcore::Point at {145, 215};
    // Called directly to search all kinds of objects, which a click in image-only mode would not
    // do. The point is in page units, not in window pixels.
    const qx::pdfcore::PageObject* hit = CPDE_CE_ImageEditToolHandler::FindPageObjectAt(pv, at, -1);
    EXPECT_EQ(hit, shown);
    // The point (250, 350) lies inside the clip path's bounds but on neither picture, so finding
    // nothing shows that the path itself is passed over.
    EXPECT_FALSE(CPDE_CE_ImageEditToolHandler::FindPageObjectAt(pv, {250, 350}, -1));
}

TEST(ProgramContentEditImage, OperationsOnTwoImages)
{
    ProgramFixture program;
    const QString pdf = program.MakePdf(1);
    const QString png = writeImage(program, QStringLiteral("picture.png"), 40, 20);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageView(program, 0);
    IPDE_PEDocument* doc = document(program);
    ImageObject* a = place(program, tool, png, 0, 50, 250);
    ImageObject* b = place(program, tool, png, 0, 150, 150);
    ASSERT_TRUE(a && b);

    // A release at the press point records nothing.
    const QString before = undoName(program);
    // The stack position needs the implementing class. It tells an unrecorded click from a second
    // step of the same name, which the name alone can't do.
    auto* undoService = dynamic_cast<CPDE_UndoImpl*>(GetUndoInterface(program.Host()));
    ASSERT_NE(undoService, nullptr);
    const int steps = undoService->GetDocData(doc)->documentStack->position();
    // Besides recording nothing, this click selects the first image, which sets up the next drag:
    // the pointer takes hold of the other one.
    program.Click(centreOf(program, 0, a));
    EXPECT_EQ(undoService->GetDocData(doc)->documentStack->position(), steps);
    EXPECT_EQ(undoName(program), before);

    // Dragging the unselected image while the other is selected moves both in one step.
    const qx::pdfcore::Matrix a0 = a->ctm;
    const qx::pdfcore::Matrix b0 = b->ctm;
    // From the centre (170, 140) to (190, 130), so both images should move by about +20 and -10.
    // The shifts are compared with each other at 0.01 because they come from the same drag.
    program.Drag(centreOf(program, 0, b), program.ClientPoint(0, 190, 130));
    EXPECT_EQ(undoName(program), QStringLiteral("MovePageObjs"));
    EXPECT_EQ(undoService->GetDocData(doc)->documentStack->position(), steps + 1);
    EXPECT_TRUE(near(a->ctm.e - a0.e, b->ctm.e - b0.e, 0.01f) && !near(a->ctm.e, a0.e, 5));
    EXPECT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({b}))
        << "the object under the release alone is selected";

    // Both selected; clockwise turns each about its own centre in one step.
    tool->SelectObjects(pv, {a, b});
    // Bounds from before the turn, as values. Turning about its own centre keeps an image's
    // midpoint and swaps its sides: 40 x 20 becomes 20 x 40 around the same point. A turn about
    // the centre of the whole selection would move both midpoints.
    const Rect ra = a->bounds();
    const Rect rb = b->bounds();
    tool->RunMenuCommand(pv, 32766);
    EXPECT_EQ(undoService->GetDocData(doc)->documentStack->position(), steps + 2);
    for (const auto& [o, r] : {std::pair {a, ra}, std::pair {b, rb}}) {
        const Rect n = o->bounds();
        EXPECT_TRUE(near((n.x0 + n.x1) / 2, (r.x0 + r.x1) / 2, 0.01f) &&
            near((n.y0 + n.y1) / 2, (r.y0 + r.y1) / 2, 0.01f));
        EXPECT_TRUE(near(n.width(), r.height(), 0.01f) && near(n.height(), r.width(), 0.01f));
        EXPECT_TRUE(o->ctm.b < 0) << "clockwise";
    }
    // Turns the images back by a command instead of an undo. The mirror check below starts from a
    // positive ctm.a, which a quarter turn would have left at 0.
    tool->RunMenuCommand(pv, 32767);

    // The left-middle handle dragged past the right edge mirrors the selection.
    tool->SelectObjects(pv, {a});
    const qx::pdfcore::IntRect f = tool->SelectionFrame(pv);
    // The drag keeps to this height throughout, so only the horizontal direction changes.
    const int my = f.y0 + (f.y1 - f.y0) / 2;
    EXPECT_GT(a->ctm.a, 0);
    // The left edge ends up 40 pixels to the right of the right edge. The width passes through
    // zero and turns negative, which shows as a negative ctm.a.
    program.Drag(QPoint(f.x0, my), QPoint(f.x1 + 40, my));
    EXPECT_LT(a->ctm.a, 0) << "mirrored";

    // Two crops keep the intersection; "Remove Crop" removes every clip.
    tool->SetCropMode(1);
    // The bounds after the mirroring; the two sides that no crop touches are compared with these.
    const Rect whole = a->bounds();
    auto crop = [&](int handle, QPoint by) {
        // The frame is read anew for each crop, so the press meets the handle wherever the
        // previous crop left it. Handle 10 is the one above the top edge, and the other branch
        // serves handle 1 at the left.
        const qx::pdfcore::IntRect g = tool->SelectionFrame(pv);
        const QPoint from = handle == 10 ? QPoint(g.x0 + (g.x1 - g.x0) / 2, g.y0 - 3)
                                         : QPoint(g.x0 - 3, g.y0 + (g.y1 - g.y0) / 2);
        program.Drag(from, from + by);
    };
    // The frame before either crop. A drag of 10 from the left handle at x0 - 3 ends 7 pixels
    // inside the frame, and a drag of 6 from the top handle ends 3 pixels inside.
    const qx::pdfcore::IntRect g = tool->SelectionFrame(pv);
    float left = 0;
    float top = 0;
    float unused = 0;
    // Each drag starts on its handle, 3 pixels outside the frame.
    pv->DevicePointToPage(g.x0 - 3 + 10, g.y0, &left, &unused);
    pv->DevicePointToPage(g.x0, g.y0 - 3 + 6, &unused, &top);
    crop(10, QPoint(0, 6));
    crop(1, QPoint(10, 0));
    // A second crop adds an entry and does not replace the first. The visible area is what both
    // have in common: top from the first, left from the second, and the other two sides from the
    // image.
    ASSERT_EQ(a->clip.entries().size(), 2u);
    const Rect shown = a->clip.bounds();
    EXPECT_NEAR(shown.y1, top, 1) << "the first crop's top stays";
    EXPECT_NEAR(shown.x0, left, 1);
    EXPECT_NEAR(shown.y0, whole.y0, 1);
    EXPECT_NEAR(shown.x1, whole.x1, 1);
    tool->RunMenuCommand(pv, 32772);
    EXPECT_EQ(undoName(program), QStringLiteral("RemoveCrop"));
    EXPECT_TRUE(a->clip.isNull());
    tool->SetCropMode(0);

    // "Send Back" of both and its undo restore the order.
    PageObjectList* list = objects(program, 0);
    // Indices from before the move. After the undo the list is fetched again and checked by type
    // at these places, without relying on the old pointers.
    const int ia = qx::contentedit::PageObjectIndex(*list, a);
    const int ib = qx::contentedit::PageObjectIndex(*list, b);
    tool->SelectObjects(pv, {b, a});
    tool->SendToBack(pv, 0);
    EXPECT_EQ(undoName(program), QStringLiteral("SetForgroundPageObjects"));
    undo(program);
    list = objects(program, 0);
    // Two text objects from the page itself plus the two images.
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->at(ia)->type(), PageObjectType::Image);
    EXPECT_EQ(list->at(ib)->type(), PageObjectType::Image);
    EXPECT_EQ(list->at(0)->type(), PageObjectType::Text);
    EXPECT_EQ(list->at(1)->type(), PageObjectType::Text);
}

TEST(ProgramContentEditImage, JpegKeepsItsDataAndRefusedOrCancelledFiles)
{
    ProgramFixture program;
    const QString pdf = program.Folder() + QStringLiteral("/letter.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The page size is given because the placement below is worked out against a width of 612.
        f.write(ProgramFixture::PdfBytesOf({"BT /F1 12 Tf 40 40 Td (x) Tj ET\n"}, "[0 0 612 792]"));
    }
    // The format is named outright, so the file is a JPEG whatever its suffix looks like; only the
    // tool has to cope with the capitals.
    const QString jpeg = writeImage(program, QStringLiteral("wide.JPG"), 1000, 500, "JPG");
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageView(program, 0);
    // Cancelling the dialog leaves the tool current without a thumbnail.
    program.Prompter().answerCancel(qx::platform::PromptKind::OpenFile);
    // The dialog is answered with Cancel, so there is no file to read.
    tool->GetImageSource();
    EXPECT_FALSE(tool->HasThumbnail());
    EXPECT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(tool));

    // "JPG" in capitals; at (100, 700) the picture hangs down from the point, one pixel per
    // point, as far as the page lets it: 1000 px are wider than the page's 612 points, so it
    // is made the page's width (its aspect kept) and moved in to its left edge.
    program.Prompter().answerOpenFile({jpeg});
    tool->GetImageSource();
    ASSERT_TRUE(tool->HasThumbnail());
    // Both sides stop at 100, so the thumbnail loses the 2:1 shape that the placed image keeps.
    EXPECT_EQ(tool->Thumbnail().size(), QSize(100, 100));
    tool->AddImageToPos(pv, 100, 700, -1, -1);
    ASSERT_EQ(images(program, 0).size(), 1u);
    ImageObject* image = images(program, 0).front();
    // 1000 x 500 scaled to the width of 612 is 306 high. Hanging from y = 700, its lower edge is
    // at 700 - 306 = 394, and x moves from 100 to 0 because the full width leaves no room.
    EXPECT_EQ(image->ctm, (qx::pdfcore::Matrix {612, 0, 0, 306, 0, 394}));
    QFile file(jpeg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The stream holds the file byte for byte, so the JPEG was not decoded and compressed a second
    // time, which would cost quality.
    EXPECT_EQ(image->xobject.readRaw(), file.readAll());
    EXPECT_TRUE(image->xobject.get("Filter").isName("DCTDecode"));
    // A PDF stream has to be an indirect object, so an image that stayed direct could not be
    // written to a file.
    EXPECT_TRUE(image->xobject.isIndirect());

    // A PNG with alpha gets a soft mask; ".jpeg" and ".tif" are read too.
    QImage alpha(20, 10, QImage::Format_ARGB32);
    alpha.fill(QColor(0, 200, 0, 100));
    const QString png = program.Folder() + QStringLiteral("/alpha.png");
    alpha.save(png);
    const QString jpg2 = writeImage(program, QStringLiteral("other.jpeg"), 30, 30, "JPEG");
    const QString tif = handWrittenTiff(program, QStringLiteral("other.tif"), 30, 20);
    const QStringList more = {png, jpg2, tif};
    for (const QString& path : more) {
        program.Prompter().answerOpenFile({path});
        tool->GetImageSource();
        ASSERT_TRUE(tool->HasThumbnail()) << path.toStdString();
        if (path == tif) {
            // Opposite corners, one in each half. They catch exchanged colour channels as well as
            // halves in the wrong place.
            const QImage thumbnail = tool->Thumbnail();
            EXPECT_TRUE(bluish(thumbnail.pixel(1, 1)) &&
                reddish(thumbnail.pixel(thumbnail.width() - 2, thumbnail.height() - 2)));
        }
        tool->AddImageToPos(pv, 300, 300, -1, -1);
    }
    // The images stand in the order they were placed: the first JPEG at 0, then the PNG, the
    // second JPEG and the TIFF. The indices 1 and 3 below depend on the order of the list of
    // paths.
    ASSERT_EQ(images(program, 0).size(), size_t(more.size()) + 1);
    EXPECT_FALSE(images(program, 0)[1]->xobject.get("SMask").isNull());
    const ImageObject* fromTiff = images(program, 0)[3];
    EXPECT_EQ(fromTiff->xobject.get("Width").toInt(), 30);
    EXPECT_EQ(fromTiff->xobject.get("Height").toInt(), 20);
    // Small enough to fit, so it keeps one point per pixel and hangs from the point: 300 - 20 =
    // 280.
    EXPECT_EQ(fromTiff->ctm, (qx::pdfcore::Matrix {30, 0, 0, 20, 300, 280}));
    // An unreadable file is reported and places nothing.
    const QString broken = program.Folder() + QStringLiteral("/broken.png");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image");
    }
    // Counted before and after, because earlier steps may have shown message boxes of their own.
    const int boxes = program.Prompter().count(qx::platform::PromptKind::MessageBox);
    program.Prompter().answerOpenFile({broken});
    tool->GetImageSource();
    EXPECT_FALSE(tool->HasThumbnail());
    EXPECT_EQ(program.Prompter().count(qx::platform::PromptKind::MessageBox), boxes + 1);

    // Replacing keeps the frame and clip, the square picture centred in the 2:1 frame; the
    // step is one undo step.
    tool->SelectObjects(pv, {image});
    tool->SetCropMode(0);
    const QString small = writeImage(program, QStringLiteral("small.png"), 8, 8);
    program.Prompter().answerOpenFile({small});
    tool->DoRepalceImage(pv);
    // Fetched from the page again, so the checks don't depend on the replacement being the same
    // object as before.
    ImageObject* replaced = images(program, 0).front();
    // The largest square in the 612 x 306 frame is 306 on a side. Centring leaves (612 - 306) / 2
    // = 153 on the left, and the lower edge stays at 394.
    EXPECT_EQ(replaced->ctm, (qx::pdfcore::Matrix {306, 0, 0, 306, 153, 394}));
    EXPECT_EQ(replaced->xobject.get("Width").toInt(), 8);
    EXPECT_TRUE(replaced->xobject.isIndirect());
    EXPECT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({replaced}));
    undo(program);
    EXPECT_EQ(images(program, 0).front()->xobject.get("Width").toInt(), 1000);

    const QString saved = program.Folder() + QStringLiteral("/out.pdf");
    QFile out(saved);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(qx::pdfcore::saveToMemory(*document(program)->GetPDFDocument()));
    // qpdf runs as a process of its own and reads from disk, so the file has to be closed first.
    out.close();
    EXPECT_TRUE(qpdfCheck(saved));
}

// Points the temporary folder at a fresh folder for its lifetime.
class FreshTempFolder {
public:
    // The members take the old value before the body overwrites it. The variable belongs to the
    // whole process, so other code that looks up the temporary folder during this object's
    // lifetime is redirected too.
    explicit FreshTempFolder(const QString& path)
        : m_path(path)
        , m_had(qEnvironmentVariableIsSet("TMPDIR"))
        , m_old(qgetenv("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", QFile::encodeName(path));
    }
    ~FreshTempFolder()
    {
        // A variable that was not set is removed again and not left behind as an empty one.
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    QStringList entries() const
    {
        // Hidden files count too; "." and ".." don't, so an untouched folder gives an empty list.
        return QDir(m_path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

private:
    QString m_path;
    // Tells an unset variable from an empty one, which qgetenv reports alike.
    bool m_had;
    QByteArray m_old;
};

TEST(ProgramContentEditImage, ClipboardItemsCarryTheirArchive)
{
    ProgramFixture program;
    const QString pdf = program.MakePdf(3);
    const QString png = writeImage(program, QStringLiteral("picture.png"), 30, 30);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, pdf);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    ImageObject* a = place(program, tool, png, 0, 40, 250);
    ImageObject* b = place(program, tool, png, 0, 140, 250);
    ASSERT_TRUE(a && b);
    IPDE_PageView* pv = pageView(program, 0);
    // Copy, paste and cut leave no file behind in the temporary folder.
    FreshTempFolder temp(program.Folder() + QStringLiteral("/tmp"));
    // Makes sure that Qt really looks in the new folder. Otherwise the folder would stay empty no
    // matter what the clipboard code wrote, and the checks below would prove nothing.
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::TempLocation),
        program.Folder() + QStringLiteral("/tmp"));
    ASSERT_TRUE(temp.entries().isEmpty());
    tool->SelectObjects(pv, {a, b});
    tool->DoCopy(doc, nullptr);
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(u' ').toStdString();
    IPDE_Clipboard* clipboard = GetClipboardInterface(program.Host());
    ASSERT_NE(clipboard, nullptr);
    ASSERT_TRUE(clipboard->Open(0));
    ASSERT_EQ(clipboard->CountItems(), 2);
    for (int i = 0; i < 2; ++i) {
        const pugi::xml_node item = clipboard->GetItem(i);
        EXPECT_STREQ(item.name(), "TC_IMAGE");
        EXPECT_EQ(item.attribute("Type").as_int(), 34944);
        // StmSize counts the decoded bytes, not the characters of the attribute: 10 bytes are 16
        // characters in base64 but are recorded as 10.
        const QByteArray data = QByteArray::fromBase64(item.attribute("ImgObjData").value());
        EXPECT_EQ(item.attribute("StmSize").as_llong(), data.size());
    }
    clipboard->Close();

    // Two items paste in one step onto the page view of the document's current view.
    tool->ResetToolState();
    document(program)->GetCurrentDocView()->GoToPage(2);
    program.WaitForRendering();
    IPDE_PageView* third = pageView(program, 2);
    tool->OnLButtonDown(third, 0, program.ClientPoint(2, 250, 30));
    tool->OnLButtonUp(third, 0, program.ClientPoint(2, 250, 30));
    tool->DoPaste(doc);
    EXPECT_EQ(undoName(program), QStringLiteral("PastePageObjs"));
    ASSERT_EQ(images(program, 2).size(), 2u);
    // Exact matches in this order show that the items keep both their positions and the order of
    // the selection.
    EXPECT_EQ(images(program, 2)[0]->ctm, a->ctm);
    EXPECT_EQ(images(program, 2)[1]->ctm, b->ctm);
    undo(program);
    EXPECT_TRUE(images(program, 2).empty());

    // An item whose Type is not 34944, and one whose archive overruns itself, are ignored.
    ASSERT_TRUE(clipboard->Open(1));
    // The two bad items are built from a good one in a document of the test's own and spoiled
    // there, before they go to the clipboard.
    pugi::xml_document scratch;
    pugi::xml_node wrong = scratch.append_child("TC_IMAGE");
    ASSERT_TRUE(qx::contentedit::WritePageObjectItem(*a, *objects(program, 0), wrong));
    wrong.attribute("Type").set_value(34945);
    clipboard->AddItem(wrong);
    pugi::xml_node damaged = scratch.append_child("TC_IMAGE");
    ASSERT_TRUE(qx::contentedit::WritePageObjectItem(*a, *objects(program, 0), damaged));
    QByteArray bytes = QByteArray::fromBase64(damaged.attribute("ImgObjData").value());
    // Cuts off the end and then sets StmSize to the new length. The outer size is right again, so
    // the damage shows only when the lengths inside the archive run past its end.
    bytes.chop(7);
    damaged.attribute("ImgObjData").set_value(bytes.toBase64().constData());
    damaged.attribute("StmSize").set_value(static_cast<long long>(bytes.size()));
    clipboard->AddItem(damaged);
    clipboard->Close();
    tool->DoPaste(doc);
    // The earlier paste was undone, so this name comes from the paste just made: it records a step
    // although it places nothing. The empty page also shows that the two good items copied before
    // are gone from the clipboard.
    EXPECT_EQ(undoName(program), QStringLiteral("PastePageObjs"));
    EXPECT_TRUE(images(program, 2).empty());

    // Cut copies, then deletes as "DeletePageObjs".
    tool->SelectObjects(pv, {a});
    tool->DoCut(doc, nullptr);
    EXPECT_EQ(undoName(program), QStringLiteral("DeletePageObjs"));
    EXPECT_EQ(images(program, 0).size(), 1u);
    ASSERT_TRUE(clipboard->Open(0));
    // The cut replaces the clipboard's contents with its single item.
    EXPECT_EQ(clipboard->CountItems(), 1);
    clipboard->Close();
    // Counts both pages together, so the check holds whichever of them takes the paste.
    const size_t shown = images(program, 0).size() + images(program, 2).size();
    tool->DoPaste(doc);
    EXPECT_EQ(images(program, 0).size() + images(program, 2).size(), shown + 1);
    EXPECT_TRUE(temp.entries().isEmpty()) << temp.entries().join(u' ').toStdString();
}

// A rotated text object selected with the tool (the edit-text tool hands such objects over) is copied into another document: its font comes along, the saved file is
// sound and the page's extracted text holds the pasted words.
TEST(ProgramContentEditImage, TextObjectPastesIntoAnotherDocumentWithItsFont)
{
    ProgramFixture program;
    const QString source = program.Folder() + QStringLiteral("/text.pdf");
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The matrix turns the text by 15 degrees (cosine 0.966, sine 0.259). The -300 opens a gap
        // of 300/1000 x 24 = 7.2 points between the two words.
        f.write(ProgramFixture::PdfBytesOf(
            {"BT /F1 24 Tf 0.966 0.259 -0.259 0.966 40 250 Tm [(Quorix) -300 (clipping)] TJ "
             "ET\n"}));
    }
    const QString target = program.MakePdf(1, QStringLiteral("target.pdf"));
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, source);
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* from = document(program);
    // With image-only on, a click would pass over the text.
    tool->SetImageOnly(0);
    ASSERT_EQ(objects(program, 0)->count(), 1);
    program.Click(centreOf(program, 0, objects(program, 0)->at(0)));
    const std::vector<PageObject*> selected = tool->SelectedObjects(pageView(program, 0));
    ASSERT_EQ(selected.size(), 1u);
    ASSERT_EQ(selected[0]->type(), PageObjectType::Text);
    // Copied as a value, since the comparison happens after the other document has been opened.
    const Rect copied = selected[0]->bounds();
    tool->DoCopy(from, nullptr);

    ASSERT_TRUE(program.Open(target));
    IPDE_PEDocument* to = document(program);
    ASSERT_NE(to, from);
    const int before = objects(program, 0)->count();
    tool->DoPaste(to);
    EXPECT_EQ(undoName(program), QStringLiteral("PastePageObjs"));
    ASSERT_EQ(objects(program, 0)->count(), before + 1);
    // The paste appends, so the old count is the index of the new object.
    const PageObject* pasted = objects(program, 0)->at(before);
    ASSERT_EQ(pasted->type(), PageObjectType::Text);
    const Rect at = pasted->bounds();
    EXPECT_TRUE(near(at.x0, copied.x0) && near(at.y0, copied.y0) && near(at.x1, copied.x1) &&
        near(at.y1, copied.y1))
        << at.x0 << " " << at.y0 << " " << at.x1 << " " << at.y1;
    const auto& text = static_cast<const qx::pdfcore::TextObject&>(*pasted);
    ASSERT_TRUE(text.text.font);
    // An object number other than 0 means that the font is an indirect object and not a dictionary
    // without a place in a file.
    EXPECT_NE(text.text.font->dictionary().objectNumber(), 0);

    const QString saved = program.Folder() + QStringLiteral("/pasted-text.pdf");
    program.Prompter().answerSaveFile(saved);
    program.MainFrame()->OnCommand(kCmdFileSaveAs);
    ProgramFixture::ProcessEvents();
    ASSERT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(qpdfCheck(saved));
    // In content order (the text is rotated): the source's words are among the saved page's.
    auto extracted = [](const QString& file) {
        QProcess extract;
        extract.start(
            QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
        extract.waitForFinished(60000);
        return QString::fromUtf8(extract.readAllStandardOutput()).simplified();
    };
    const QString copiedWords = extracted(source);
    const QString words = extracted(saved);
    // Has to come first: an empty extraction is contained in any text, so the next check alone
    // would pass if pdftotext had given nothing.
    EXPECT_TRUE(copiedWords.contains(QStringLiteral("Quorix"))) << copiedWords.toStdString();
    EXPECT_TRUE(words.contains(copiedWords)) << words.toStdString();
}

// A page of 300 x 400 with a shading painted over x 20..120, y 20..120.
QString writeShadingPdf(ProgramFixture& program)
{
    qx::pdfcore::test::MiniPdf pdf;
    const int content = pdf.addStream("q 20 20 100 100 re W n /Sh1 sh Q\n");
    const int page = pdf.add(
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Resources << /Shading << /Sh1 "
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 120 0] /Function << "
        "/FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 1 1] /N 1 >> >> >> >> /Contents " +
        std::to_string(content) + " 0 R >>");
    // Set last because it lists the page's number, known only once the page has been added. The
    // page in turn already names object 2 as its parent, so that number must stay.
    pdf.setObject(2, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const QString path = program.Folder() + QStringLiteral("/shading.pdf");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(pdf.bytes());
    return path;
}

bool pageBoundsContain(IPDE_PageView* pv, const PageObject* object, const QPoint& device)
{
    // Device and page y run in opposite directions, so the point is converted before it is
    // compared. Points on the border count as inside.
    float x = 0;
    float y = 0;
    pv->DevicePointToPage(device.x(), device.y(), &x, &y);
    const Rect b = Normalized(object->bounds());
    return x >= b.x0 && x <= b.x1 && y >= b.y0 && y <= b.y1;
}

TEST(ProgramContentEditImage, PressesTryCropHandlesThenRotationZonesThenObjects)
{
    ProgramFixture program;
    const QString png = writeImage(program, QStringLiteral("picture.png"), 60, 60);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, writeShadingPdf(program));
    ASSERT_NE(tool, nullptr);
    IPDE_PageView* pv = pageView(program, 0);
    ASSERT_EQ(objects(program, 0)->count(), 1);
    ASSERT_EQ(objects(program, 0)->at(0)->type(), PageObjectType::Shading);

    // Image-only: the shading is never hit.
    program.Click(program.ClientPoint(0, 70, 70));
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());
    EXPECT_TRUE(contextMenu(program, program.ClientPoint(0, 70, 70)).isEmpty());
    const qx::pdfcore::Matrix shading = objects(program, 0)->at(0)->ctm;
    // A press on the shading must not start a move either, so its matrix is compared as well as
    // the selection.
    program.Drag(program.ClientPoint(0, 70, 70), program.ClientPoint(0, 90, 90));
    EXPECT_EQ(objects(program, 0)->at(0)->ctm, shading);

    // The second image lies under the first one's bottom-right rotation zone.
    ImageObject* first = place(program, tool, png, 0, 150, 300);
    // The first image covers x 150..210, y 240..300 and the second x 200..260, y 220..280. The
    // first one's centre (180, 270) is clear of the second, but its bottom right corner (210, 240)
    // is not.
    ImageObject* second = place(program, tool, png, 0, 200, 280);
    ASSERT_TRUE(first && second);
    program.Click(centreOf(program, 0, first));
    ASSERT_EQ(tool->SelectedObjects(pv), std::vector<PageObject*>({first}));
    const qx::pdfcore::IntRect f = tool->SelectionFrame(pv);
    const QPoint zone(f.x1 + 5, f.y1);
    ASSERT_EQ(tool->RotationZoneAt(f, zone), 4);
    // Confirms that the point really lies on both the zone and the other image; without that the
    // drag would say nothing about which is tried first.
    ASSERT_TRUE(pageBoundsContain(pv, second, zone));
    const qx::pdfcore::Matrix firstBefore = first->ctm;
    const qx::pdfcore::Matrix secondBefore = second->ctm;
    program.Drag(zone, zone + QPoint(-10, 30));
    EXPECT_EQ(undoName(program), QStringLiteral("RotatePageObjects"));
    EXPECT_NE(first->ctm, firstBefore);
    EXPECT_EQ(second->ctm, secondBefore);
    undo(program);
    // Undoing a rotation restores the same object, so the pointer is still good for the crop part.
    ASSERT_EQ(first->ctm, firstBefore);

    // Crop mode: a point on a crop handle and in a rotation zone crops.
    tool->SelectObjects(pv, {first});
    tool->SetCropMode(1);
    const qx::pdfcore::IntRect g = tool->SelectionFrame(pv);
    // Four pixels left of the frame, one away from the middle of the handle and still within a
    // rotation zone. A zone result below 0 would mean none.
    const QPoint both(g.x0 - 4, g.y0 + (g.y1 - g.y0) / 2);
    ASSERT_EQ(tool->CropHandleAt(g, both), 1);
    ASSERT_GE(tool->RotationZoneAt(g, both), 0);
    program.Drag(both, both + QPoint(12, 0));
    EXPECT_EQ(undoName(program), QStringLiteral("CropPageObjects"));
    EXPECT_EQ(first->ctm, firstBefore) << "not turned";
    ASSERT_FALSE(first->clip.isNull());
    // The drag ends 12 - 4 = 8 pixels inside the frame, so the visible left edge has moved clearly
    // inwards.
    EXPECT_GT(first->clip.bounds().x0, first->bounds().x0 + 2);
    tool->SetCropMode(0);
}

// After each undo or redo the page is drawn at once, before anything asks for the selection.
TEST(ProgramContentEditImage, NodesOfObjectsAnUndoTookAreDroppedBeforeTheyAreDrawn)
{
    ProgramFixture program;
    const QString png = writeImage(program, QStringLiteral("picture.png"), 40, 40);
    const QString small = writeImage(program, QStringLiteral("small.png"), 8, 8);
    CPDE_CE_ImageEditToolHandler* tool = StartWithImageTool(program, program.MakePdf(1));
    ASSERT_NE(tool, nullptr);
    IPDE_PEDocument* doc = document(program);
    IPDE_PageView* pv = pageView(program, 0);
    auto selectionOnPage = [&] {
        // An index below 0 means that the object is not in the page's list. An empty selection
        // passes as well.
        for (PageObject* o : tool->SelectedObjects(pv))
            if (qx::contentedit::PageObjectIndex(*objects(program, 0), o) < 0)
                return false;
        return true;
    };
    ImageObject* image = place(program, tool, png, 0, 100, 300);
    ASSERT_NE(image, nullptr);
    const qx::pdfcore::Matrix placed = image->ctm;

    // Cut, then undo: the image is back where it was.
    tool->SelectObjects(pv, {image});
    tool->DoCut(doc, nullptr);
    EXPECT_EQ(undoName(program), QStringLiteral("DeletePageObjs"));
    ASSERT_TRUE(images(program, 0).empty());
    undo(program);
    // Painting comes before the selection is asked for, so that the asking can't tidy up first and
    // hide a stale entry.
    program.PageWindow()->grab();
    ASSERT_EQ(images(program, 0).size(), 1u);
    EXPECT_EQ(images(program, 0).front()->ctm, placed);

    // Replaced, then undone with the replacement selected.
    image = images(program, 0).front();
    // The object was fetched afresh just above, because undoing the cut brought back a copy and
    // the old pointer is of no use.
    tool->SelectObjects(pv, {image});
    program.Prompter().answerOpenFile({small});
    tool->DoRepalceImage(pv);
    ASSERT_EQ(images(program, 0).front()->xobject.get("Width").toInt(), 8);
    ASSERT_EQ(tool->SelectedObjects(pv).size(), 1u);
    undo(program);
    program.PageWindow()->grab();
    EXPECT_TRUE(selectionOnPage());
    EXPECT_EQ(images(program, 0).front()->xobject.get("Width").toInt(), 40);

    // Deleted, undone, the copy selected and the deletion redone.
    tool->SelectObjects(pv, {images(program, 0).front()});
    program.Key(Qt::Key_Delete);
    ASSERT_TRUE(images(program, 0).empty());
    undo(program);
    program.PageWindow()->grab();
    ASSERT_EQ(images(program, 0).size(), 1u);
    tool->SelectObjects(pv, {images(program, 0).front()});
    // The redo takes away the very copy that is selected, so the selection has to lose it along
    // with the page.
    program.MainFrame()->OnCommand(kCmdEditRedo);
    ProgramFixture::ProcessEvents();
    program.PageWindow()->grab();
    EXPECT_TRUE(images(program, 0).empty());
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());

    // The placement undone while the placed image is selected.
    undo(program);
    ASSERT_EQ(images(program, 0).size(), 1u);
    tool->SelectObjects(pv, {images(program, 0).front()});
    // Two undos take the page back to before the placement: the first reverses the deletion, this
    // one the placement. The cut and the replacement were undone earlier and gave way to the steps
    // recorded after them.
    undo(program);
    program.PageWindow()->grab();
    EXPECT_TRUE(images(program, 0).empty());
    EXPECT_TRUE(tool->SelectedObjects(pv).empty());
}

// The edit-text tool hands presses on objects other than upright text to the image tool: a
// click selects a path, a drag moves it in one step, the context menu selects and deselects.
TEST(ProgramContentEditImage, TheEditTextToolSelectsAndMovesAPathAndSelectsAllFromItsMenu)
{
    ProgramFixture program;
    const QString pdf = program.Folder() + QStringLiteral("/mixed.pdf");
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Makes five objects in this order: two squares, upright text, an inline image and turned
        // text. The inline image is 2 x 2 with one byte per pixel, so exactly four bytes must
        // stand between ID and EI.
        f.write(ProgramFixture::PdfBytesOf({"0 0 1 rg 40 200 60 60 re f\n"
                                            "1 0 0 rg 160 200 60 60 re f\n"
                                            "BT /F1 20 Tf 40 330 Td (alpha beta) Tj ET\n"
                                            "q 60 0 0 40 40 100 cm BI /W 2 /H 2 /CS /G /BPC 8 "
                                            "ID \x10\x80\xC0\xF0 EI Q\n"
                                            "BT /F1 14 Tf 0.966 0.259 -0.259 0.966 160 100 Tm "
                                            "(turned) Tj ET\n"}));
    }
    ASSERT_TRUE(program.Start({pdf}));
    program.ActiveView()->SetZoom(1, 1.0);
    program.WaitForRendering();
    CPDE_CE_Module* module = GetContentEditModule(program.Host());
    ASSERT_NE(module, nullptr);
    CPDE_CE_ImageEditToolHandler* imageTool = module->m_imageTool;
    // The edit-text tool is the current one from here on, yet the selection is read from the image
    // tool, which does the work for these objects.
    program.Host()->SetCurrentTool(module->m_editTool, 1, 0);
    ProgramFixture::ProcessEvents();
    program.WaitForRendering();
    IPDE_PEDocument* doc = document(program);
    IPDE_PageView* pv = pageView(program, 0);
    PageObjectList* list = objects(program, 0);
    ASSERT_TRUE(pv && list);
    // Collects the pointers anew at each call, so a caller can refresh its list after an undo.
    auto allObjects = [&] {
        std::vector<PageObject*> out;
        for (const auto& o : objects(program, 0)->objects())
            out.push_back(o.get());
        return out;
    };
    std::vector<PageObject*> all = allObjects();
    ASSERT_EQ(all.size(), 5u);
    ASSERT_EQ(all[0]->type(), PageObjectType::Path);
    ASSERT_EQ(all[1]->type(), PageObjectType::Path);
    PageObject* left = all[0];

    // A click selects the path; the edit tool opens no content edit.
    program.Click(centreOf(program, 0, left));
    EXPECT_FALSE(module->m_editTool->m_bStartEditing);
    EXPECT_EQ(imageTool->SelectedObjects(pv), std::vector<PageObject*>({left}));

    // A drag moves it by the pointer's way, as one undo step.
    const Rect before = left->bounds();
    const int steps = qx::test::undoStepCount(program.Host(), doc);
    // The square covers x 40..100, y 200..260, so the drag from its centre (70, 230) to (100, 200)
    // moves it by +30 and -30.
    program.Drag(centreOf(program, 0, left), program.ClientPoint(0, 100, 200));
    EXPECT_EQ(qx::test::undoStepCount(program.Host(), doc), steps + 1);
    EXPECT_EQ(undoName(program), QStringLiteral("MovePageObjs"));
    const Rect after = allObjects().front()->bounds();
    EXPECT_TRUE(near(after.x0 - before.x0, 30, 2) && near(after.y0 - before.y0, -30, 2))
        << after.x0 << " " << after.y0;
    // Handing the press over must not switch tools, or the next click on text would no longer edit
    // it.
    EXPECT_EQ(program.Host()->GetCurrentTool(), static_cast<IPDE_Tool*>(module->m_editTool));
    undo(program);
    EXPECT_EQ(qx::test::undoStepCount(program.Host(), doc), steps);
    EXPECT_TRUE(near(allObjects().front()->bounds().x0, before.x0, 0.01f));

    // The menu on the other path: Select All takes every object but the upright text.
    all = allObjects();
    const QStringList items =
        contextMenu(program, centreOf(program, 0, all[1]), QStringLiteral("&Select All"));
    EXPECT_TRUE(items.contains(QStringLiteral("De&select All"))) << items.join(u'|').toStdString();
    // Index 2, the upright text, is missing because it belongs to the edit-text tool. The turned
    // text at 4 is included.
    EXPECT_EQ(
        imageTool->SelectedObjects(pv), std::vector<PageObject*>({all[0], all[1], all[3], all[4]}));
    contextMenu(program, centreOf(program, 0, all[1]), QStringLiteral("De&select All"));
    EXPECT_TRUE(imageTool->SelectedObjects(pv).empty());
    EXPECT_FALSE(module->m_editTool->m_bStartEditing);
}

}  // namespace

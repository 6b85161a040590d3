// Text-markup comments draw their own appearances in the running program: each subtype is built
// on a generated page through the program's document model, saved as the user does, checked by
// qpdf and shown alike by our view, pdftoppm and mutool. The area highlight keeps its tool
// defaults and a comment opens its note pop-up.
#include "program_fixture.h"

#include "comment_thread.h"
#include "interop.h"

#include "../annot/markup/comment_handler_fixture.h"

#include "annot/annot_module.h"
#include "annot/markup/comment_annot.h"
#include "annot/markup/markup_popup.h"
#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <functional>
#include <memory>
#include <vector>

namespace {

using qx::annot::test::TextMarkupHandler;
using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::test::numbers;
using qx::test::ProgramFixture;

struct Handlers {
    explicit Handlers(IPDE_App* host)
    {
        IPDE_Annot* annots = GetBaseAnnotInterface(host);
        for (const char* subtype : {"Highlight", "Underline", "StrikeOut", "Squiggly", "Caret"}) {
            all.push_back(std::make_unique<TextMarkupHandler>(host, subtype));
            if (annots)
                annots->RegisterAnnotHandler(all.back().get());
        }
    }
    std::vector<std::unique_ptr<TextMarkupHandler>> all;
};

// Text under the highlight, a black bar under the area highlight; the other comments on paper.
const QByteArray kContent = "BT /F1 20 Tf 40 330 Td (alpha beta) Tj ET 0 g 40 272 100 16 re f";

QString commentsFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytesOf({kContent}));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    const auto add = [&](const char* subtype, std::initializer_list<double> rect,
                         std::initializer_list<double> color) {
        Object a = Object::newDictionary(doc);
        a.set("Type", Object::name("Annot"));
        a.set("Subtype", Object::name(subtype));
        a.set("Rect", numbers(doc, rect));
        a.set("C", numbers(doc, color));
        a.set("T", Object::textString(QStringLiteral("Ann")));
        a = Object::addIndirect(doc, a);
        annots.append(a);
        return a;
    };
    // Quadrilaterals top left, top right, bottom left, bottom right.
    add("Highlight", {36, 322, 150, 350}, {1, 1, 0})
        .set("QuadPoints", numbers(doc, {36, 350, 150, 350, 36, 322, 150, 322}));
    Object area = add("Highlight", {30, 264, 200, 296}, {0, 1, 1});
    area.set("QuadPoints", numbers(doc, {30, 296, 200, 296, 30, 264, 200, 264}));
    area.set("AreaHi", Object::textString(QStringLiteral("AreaHi")));
    area.set("CA", Object::real(0.6));
    add("Underline", {40, 200, 200, 224}, {0, 0, 1})
        .set("QuadPoints", numbers(doc, {40, 224, 200, 224, 40, 200, 200, 200}));
    // A replace: the struck-out text grouped under the caret that marks the insertion.
    Object caret = add("Caret", {200, 150, 220, 170}, {1, 0, 1});
    caret.set("RD", numbers(doc, {1, 1, 1, 1}));
    Object strike = add("StrikeOut", {40, 150, 200, 174}, {1, 0, 0});
    strike.set("QuadPoints", numbers(doc, {40, 174, 200, 174, 40, 150, 200, 150}));
    strike.set("IRT", caret);
    strike.set("RT", Object::name("Group"));
    add("Squiggly", {40, 100, 200, 116}, {0, 0.6, 0})
        .set("QuadPoints", numbers(doc, {40, 116, 200, 116, 40, 100, 200, 100}));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/comments.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

std::vector<CPDE_CommentAnnot*> commentsOf(IPDE_PEDocument* doc)
{
    std::vector<CPDE_CommentAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* c = dynamic_cast<CPDE_CommentAnnot*>(page->GetAnnot(i)))
            out.push_back(c);
    return out;
}

using Where = std::function<QPoint(float x, float y)>;
using Test = bool (*)(QColor);

// Pixels of `image` within `radius` of the page point that pass `test`.
int matching(const QImage& image, const Where& where, float x, float y, int radius, Test test)
{
    const QPoint c = where(x, y);
    int n = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint p = c + QPoint(dx, dy);
            n += image.valid(p) && test(image.pixelColor(p));
        }
    return n;
}

bool isYellow(QColor c)
{
    return c.red() > 200 && c.green() > 200 && c.blue() < 90;
}
bool isBlack(QColor c)
{
    return c.red() + c.green() + c.blue() < 120;
}
bool isBlue(QColor c)
{
    return c.blue() > 150 && c.red() < 110 && c.green() < 110;
}
bool isRed(QColor c)
{
    return c.red() > 150 && c.green() < 110 && c.blue() < 110;
}
bool isGreen(QColor c)
{
    return c.green() > 100 && c.red() < 90 && c.blue() < 90;
}
bool isMagenta(QColor c)
{
    return c.red() > 150 && c.blue() > 150 && c.green() < 110;
}
bool isCyan(QColor c)
{
    return c.green() > 150 && c.blue() > 150 && c.red() < 110;
}
bool isWhite(QColor c)
{
    return c.red() > 235 && c.green() > 235 && c.blue() > 235;
}

// What every render of the saved page shows.
void expectComments(const QImage& image, const Where& where, const char* who)
{
    SCOPED_TRACE(who);
    ASSERT_FALSE(image.isNull());
    // Multiplied over the page: the letters stay black, the paper between them turns yellow.
    EXPECT_GT(matching(image, where, 90, 337, 12, isBlack), 10);
    EXPECT_GT(matching(image, where, 90, 337, 12, isYellow), 100);
    EXPECT_GT(matching(image, where, 145, 325, 2, isYellow), 5);
    EXPECT_GT(matching(image, where, 90, 280, 3, isBlack), 20) << "the bar under the area";
    EXPECT_GT(matching(image, where, 170, 280, 3, isCyan), 20);
    // The lines and the wave, in their colours, where their formulas put them.
    EXPECT_GT(matching(image, where, 120, 203, 1, isBlue), 2);
    EXPECT_GT(matching(image, where, 120, 212, 2, isWhite), 10) << "the underline is no fill";
    EXPECT_GT(matching(image, where, 120, 162, 1, isRed), 2);
    EXPECT_GT(matching(image, where, 120, 104, 5, isGreen), 10);
    EXPECT_EQ(matching(image, where, 120, 112, 1, isGreen), 0) << "the wave stays low";
    // The caret's wedge rises from its corners to its middle.
    EXPECT_GT(matching(image, where, 210, 156, 4, isMagenta), 3);
    EXPECT_GT(matching(image, where, 300 - 30, 30, 3, isWhite), 40);
}

TEST(ProgramCommentAppearance, EachTextMarkupDrawsItsOwnAppearanceEverywhere)
{
    // The handlers outlive the program, which releases the objects they made.
    std::unique_ptr<Handlers> handlers;
    ProgramFixture program;
    const QString path = commentsFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    handlers = std::make_unique<Handlers>(program.Host());
    ASSERT_TRUE(program.Open(path));
    IPDE_PEDocument* doc = program.Host()->GetActiveDocument();
    const std::vector<CPDE_CommentAnnot*> comments = commentsOf(doc);
    ASSERT_EQ(comments.size(), 6u);
    CPDE_CommentAnnot* area = nullptr;
    CPDE_CommentAnnot* underline = nullptr;
    for (CPDE_CommentAnnot* c : comments) {
        if (c->GetSubtype() == "Caret")
            c->SetCaretMatrix(1, 0, 0, 1, 0, 0);
        c->UpdateAppearance();
        if (c->GetAnnotDict().contains("AreaHi"))
            area = c;
        if (c->GetSubtype() == "Underline")
            underline = c;
    }
    ASSERT_NE(area, nullptr);
    ASSERT_NE(underline, nullptr);

    // The area highlight keeps its defaults under its own names in the program's settings.
    IReader_RegistryManager* settings = program.Host()->GetRegistryManager();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(area->SaveToolDefaults(settings, QStringLiteral("0")), 1);
    const QString section = QStringLiteral("Comments");
    EXPECT_EQ(settings->GetProfileInt(section, QStringLiteral("AreaHighlightCommentsAPColor"), -1),
        int(MakeColorRef(0, 255, 255)));
    EXPECT_EQ(
        settings->GetProfileInt(section, QStringLiteral("AreaHighlightCommentsAPOpacity"), -1), 60);
    EXPECT_EQ(settings->GetProfileString(section, QStringLiteral("AreaHighlight_Author"), {}),
        QStringLiteral("Ann"));
    EXPECT_EQ(settings->GetProfileInt(section, QStringLiteral("HighlightCommentsAPColor"), -1), -1)
        << "not under the text highlight's names";

    // The underline gets its note pop-up, open.
    ASSERT_EQ(underline->GetPopup(0), nullptr);
    underline->ShowPopup(1, nullptr, 0);
    CPDE_MarkupAnnotPopup* popup = underline->GetPopup(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsOpen());
    EXPECT_EQ(popup->GetPopupDict().get("Parent"), underline->GetAnnotDict());

    // Saved as the user does.
    doc->SetModified();
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    qx::pdfcore::OpenResult reopened = Document::openMemory(saved);
    ASSERT_TRUE(reopened.ok());
    const Object annots = qx::pdfcore::pageDictionary(reopened.document, 0).get("Annots");
    int drawn = 0, popups = 0;
    for (int i = 0; i < annots.size(); ++i) {
        const Object a = annots.at(i);
        if (a.get("Subtype").isName("Popup")) {
            ++popups;
            EXPECT_TRUE(a.get("Open").toBool(false));
            continue;
        }
        const Object n = a.get("AP").get("N");
        const QByteArray content = n.readDecoded();
        drawn += content.startsWith("/TransGs gs ") || content.startsWith("/XTTrans gs ");
        if (a.get("Subtype").isName("Highlight")) {
            EXPECT_TRUE(n.get("Group").get("S").isName("Transparency"));
        }
        if (a.get("Subtype").isName("StrikeOut")) {
            EXPECT_TRUE(a.get("IRT").get("Subtype").isName("Caret")) << "still grouped";
        }
    }
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(popups, 1);

    // Our renderer, the other programs, and the page window of a new start on the saved file.
    const QImage ours = qx::test::renderOurs(path, 0, 72);
    expectComments(
        ours, [](float x, float y) { return QPoint(int(x), int(400 - y)); }, "ours");
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }

    program.Stop();
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->SetZoom(1, 1.0);  // the whole page in the window
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QImage shown = program.PageWindow()->grab().toImage();
    ASSERT_TRUE(shown.rect().contains(program.ClientPoint(0, 0, 0)));
    ASSERT_TRUE(shown.rect().contains(program.ClientPoint(0, 300, 400)));
    expectComments(
        shown, [&](float x, float y) { return program.ClientPoint(0, x, y); }, "page window");
    program.Stop();
}

}  // namespace

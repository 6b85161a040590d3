// Free text in the running program: the "FreeText" module in its table row, typewriters, text
// boxes and callouts of another producer wrapped, exchanged as XFDF and laid out on their page,
// new free text of each kind made at points of the page view with its creation undo step,
// Save, reopening, qpdf and the other renderers, and the current text format written back.
#include "program_fixture.h"
#include "undo_steps.h"

#include "interop.h"

#include "annot/edit_input.h"
#include "annot/freetext/freetext_annot.h"
#include "annot/freetext/freetext_create.h"
#include "annot/freetext/freetext_edit.h"
#include "annot/freetext/freetext_module.h"
#include "annot/freetext/freetext_undo.h"
#include "annot/spell_check.h"
#include "editing/undo.h"
#include "host/app_impl.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "pdfcore/save.h"
#include "shell/main_frame.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QInputMethodEvent>
#include <QProcess>

#include <pugixml.hpp>

#include <memory>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::Rect;
using qx::test::ProgramFixture;

Object numbers(const Document& doc, std::initializer_list<double> values)
{
    Object a = Object::newArray(doc);
    for (double v : values)
        a.append(Object::real(v));
    return a;
}

std::vector<double> numbersOf(const Object& array)
{
    std::vector<double> out;
    for (int i = 0; i < array.size(); ++i)
        out.push_back(array.at(i).toReal());
    return out;
}

// A typewriter, a text box and a callout as another program writes them, each with its own
// appearance; the callout's start point lies off the 300 x 400 page.
QString producerFile(ProgramFixture& program)
{
    qx::pdfcore::OpenResult opened = Document::openMemory(ProgramFixture::PdfBytesOf({""}));
    if (!opened)
        return {};
    const Document& doc = opened.document;
    Object annots = Object::newArray(doc);
    auto add = [&](const char* intent, std::initializer_list<double> rect) {
        Object a = Object::newDictionary(doc);
        a.set("Type", Object::name("Annot"));
        a.set("Subtype", Object::name("FreeText"));
        if (*intent)
            a.set("IT", Object::name(intent));
        a.set("Rect", numbers(doc, rect));
        a.set("DA", Object::string("/Helv 12 Tf 1 0 0 rg"));
        a.set("Contents", Object::textString(QStringLiteral("Note")));
        a.set("T", Object::textString(QStringLiteral("Other")));
        a.set("F", Object::integer(4));
        Object ap = Object::newDictionary(doc);
        Object n = Object::newStream(doc, "0 0 1 RG 1 w 0 0 10 10 re S");
        n.set("BBox", numbers(doc, {0, 0, 10, 10}));
        n.set("Subtype", Object::name("Form"));
        ap.set("N", n);
        a.set("AP", ap);
        a = Object::addIndirect(doc, a);
        annots.append(a);
        return a;
    };
    add("FreeTextTypewriter", {20, 350, 120, 370});
    Object box = add("", {20, 250, 140, 300});
    Object bs = Object::newDictionary(doc);
    bs.set("W", Object::integer(2));
    box.set("BS", bs);
    box.set("C", numbers(doc, {1, 1, 0.8}));
    Object callout = add("FreeTextCallout", {150, 100, 290, 200});
    callout.set("CL", numbers(doc, {320, 50, 160, 120, 170, 150}));
    callout.set("RD", numbers(doc, {20, 0, 0, 0}));
    callout.set("LE", Object::name("OpenArrow"));
    qx::pdfcore::pageDictionary(doc, 0).set("Annots", annots);
    const QString path = program.Folder() + QStringLiteral("/freetext.pdf");
    qx::pdfcore::saveToFile(doc, path, {});
    return path;
}

std::vector<CPDE_FreeTextAnnot*> freeTextsOf(IPDE_PEDocument* doc)
{
    std::vector<CPDE_FreeTextAnnot*> out;
    IPDE_PEPage* page = doc ? doc->GetPage(0) : nullptr;
    if (page && !page->IsParsed())
        page->ParsePage();
    for (int i = 0; page && i < page->CountAnnots(); ++i)
        if (auto* a = dynamic_cast<CPDE_FreeTextAnnot*>(page->GetAnnot(i)))
            out.push_back(a);
    return out;
}

int moduleIndex(CPE_AppImpl* host, const QByteArray& name)
{
    for (int i = 0; i < host->CountModules(); ++i)
        if (host->GetModuleName(i) == name)
            return i;
    return -1;
}

QByteArray saveAs(ProgramFixture& program, const QString& path)
{
    program.MainFrame()->OnCommand(kCmdFileSave);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

TEST(ProgramFreeText, ProducerAnnotationsRoundTripLayOutAndTheFormatIsWrittenBack)
{
    ProgramFixture program;
    const QString path = producerFile(program);
    ASSERT_FALSE(path.isEmpty());
    ASSERT_TRUE(program.Start());
    CPE_AppImpl* host = program.Host();
    const int markup = moduleIndex(host, "MarkupAnnot");
    const int freeText = moduleIndex(host, "FreeText");
    ASSERT_GE(markup, 0);
    EXPECT_EQ(freeText, markup + 1);
    const int drawing = moduleIndex(host, "jkw_drawingannot");
    if (drawing >= 0) {
        EXPECT_EQ(drawing, freeText + 1);
    }
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    ASSERT_NE(module, nullptr);

    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    std::vector<CPDE_FreeTextAnnot*> all = freeTextsOf(doc);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetKind(), FreeTextKind::Typewriter);
    EXPECT_EQ(all[1]->GetKind(), FreeTextKind::TextBox);
    EXPECT_EQ(all[2]->GetKind(), FreeTextKind::Callout);

    // Each exports and imports its XFDF attributes unchanged.
    for (CPDE_FreeTextAnnot* a : all) {
        pugi::xml_document xml;
        pugi::xml_node e = xml.append_child("x");
        const std::vector<double> cl = numbersOf(a->GetAnnotDict().get("CL"));
        const QByteArray da = a->GetAnnotDict().get("DA").toBytes();
        a->ExportToXfdf(e);
        EXPECT_STREQ(e.name(), "freetext");
        a->ImportFromXfdf(e);
        EXPECT_EQ(numbersOf(a->GetAnnotDict().get("CL")), cl);
        EXPECT_EQ(a->GetAnnotDict().get("DA").toBytes(), da);
        EXPECT_EQ(a->GetBorderColor(), MakeColorRef(255, 0, 0));
    }
    // The callout is pulled onto its page: start clamped, box beside it, rectangle inside.
    CPDE_FreeTextAnnot* callout = all[2];
    callout->RegenerateAppearance(0, nullptr);
    qx::pdfcore::Point start;
    callout->GetCalloutStart(&start);
    const Rect page = callout->GetPageBox();
    EXPECT_LE(start.x, page.x1);
    const Rect r = callout->GetRect();
    EXPECT_GE(r.x0, page.x0 - 0.01f);
    EXPECT_LE(r.x1, page.x1 + 0.01f);
    EXPECT_GE(r.y0, page.y0 - 0.01f);
    EXPECT_TRUE(callout->GetAnnotDict().get("AP").get("N").readDecoded().contains(" l S\n"));
    all[1]->RegenerateAppearance(0, nullptr);

    module->GetCurrentFormat()->fontSize = 14.5f;
    doc->SetModified();
    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    program.Stop();

    // A new start reads the whole format back, "UnderLine" included.
    ASSERT_TRUE(program.Start());
    IReader_RegistryManager* store = program.Host()->GetRegistryManager();
    const QString section = QString::fromLatin1(kFreeTextFormatSection);
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("FontSize"), {}), QStringLiteral("14.500"));
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("Underline"), {}), QStringLiteral("0"));
    EXPECT_EQ(
        store->GetProfileString(section, QStringLiteral("BorderColor"), {}), QStringLiteral("255"));
    EXPECT_EQ(GetFreeTextModule(program.Host())->GetCurrentFormat()->fontSize, 14.5f);
    program.Stop();
}

TEST(ProgramFreeText, NewFreeTextOfEachKindShowsUndoesRedoesAndSurvivesSave)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    program.ActiveView()->SetZoom(1, 1.0);
    ASSERT_TRUE(program.WaitForRendering());
    CPE_AppImpl* host = program.Host();
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PEPage* page = doc->GetPage(0);
    IPDE_PageView* pv = page->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(host);
    FreeTextFormat* format = module->GetCurrentFormat();
    format->fontSize = 11.256f;
    IPDE_Undo* undo = GetUndoInterface(host);
    ASSERT_NE(undo, nullptr);
    const QImage before = program.PageWindow()->grab().toImage();

    struct Made {
        FreeTextKind kind;
        QPoint at;
        FreeTextClientRect rect;
        const char* undoName;
    };
    const QPoint box0 = program.ClientPoint(0, 150, 120);
    const QPoint box1 = program.ClientPoint(0, 260, 60);
    const Made made[] = {
        {FreeTextKind::TextBox, program.ClientPoint(0, 60, 200), {}, "Add text box"},
        {FreeTextKind::Typewriter, program.ClientPoint(0, 60, 160), {}, "Add text"},
        {FreeTextKind::Callout, program.ClientPoint(0, 40, 60),
            {box0.x(), box0.y(), box1.x(), box1.y()}, "Add text callout"},
    };
    std::vector<Object> dicts;
    for (const Made& m : made) {
        CPDE_FreeTextAnnot* a = CreateFreeTextAnnot(
            pv, m.at, m.kind, format, m.rect, QStringLiteral("Hello free text"), 1);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetKind(), m.kind);
        EXPECT_TRUE(a->GetAnnotDict().get("DA").toBytes().contains(" 11.25 Tf"))
            << a->GetAnnotDict().get("DA").toBytes().constData();
        EXPECT_EQ(a->GetAnnotDict().get("Rotate").toInt(-1), 0);
        EXPECT_EQ(a->GetAnnotDict().get("F").toInt(), 4);
        ASSERT_TRUE(a->GetAnnotDict().get("AP").get("N").isStream());
        dicts.push_back(a->GetAnnotDict());
        undo->AddItem(doc, new CPDE_FreeTextAnnotUndo_Create(page, a->GetAnnotDict(), Object()), 0);
        EXPECT_EQ(qx::test::nextUndoStepName(host, doc), QString::fromLatin1(m.undoName));
    }
    ASSERT_EQ(freeTextsOf(doc).size(), 3u);
    CPDE_FreeTextAnnot* created = freeTextsOf(doc)[2];
    qx::pdfcore::Point start;
    created->GetCalloutStart(&start);
    EXPECT_TRUE(created->HasCalloutKnee());

    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QImage shown = program.PageWindow()->grab().toImage();
    EXPECT_NE(shown, before) << "the page window shows the new free text";

    // Edit > Undo removes the last one, Redo brings it back.
    CMainFrame* frame = program.MainFrame();
    frame->OnCommand(kCmdEditUndo);
    EXPECT_EQ(freeTextsOf(doc).size(), 2u);
    EXPECT_EQ(page->FindAnnotByDict(dicts[2]), nullptr);
    frame->OnCommand(kCmdEditRedo);
    EXPECT_EQ(freeTextsOf(doc).size(), 3u);
    EXPECT_NE(page->FindAnnotByDict(dicts[2]), nullptr);

    const QByteArray saved = saveAs(program, path);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    for (const qx::test::InteropResult& r : qx::test::compareWithOtherRenderers(path, 0))
        if (r.tool != QLatin1String("gs")) {
            EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
        }
    program.Stop();

    // Reopened, the three keep their appearance streams and kinds.
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    std::vector<CPDE_FreeTextAnnot*> again = freeTextsOf(program.ActiveView()->GetDocFacade());
    ASSERT_EQ(again.size(), 3u);
    for (CPDE_FreeTextAnnot* a : again)
        EXPECT_TRUE(a->GetAnnotDict().get("AP").get("N").readDecoded().contains("BT\n"));
    program.Stop();
}

TEST(ProgramFreeText, AnInPlaceEditSpellChecksAndTakesInputMethodText)
{
    ProgramFixture program;
    const QString path = program.MakePdf(1);
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Open(path));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    IPDE_PageView* pv = doc->GetPage(0)->GetPageView(0);
    ASSERT_NE(pv, nullptr);
    CPDE_FreeTextAnnotModule* module = GetFreeTextModule(program.Host());
    CPDE_FreeTextAnnot* a = CreateFreeTextAnnot(pv, program.ClientPoint(0, 60, 200),
        FreeTextKind::TextBox, module->GetCurrentFormat(), {}, QString(), 1);
    ASSERT_NE(a, nullptr);

    auto owned = std::make_unique<CPDE_FreeTextAnnotEdit>(pv, a, true);
    CPDE_FreeTextAnnotEdit& host = *owned;
    CPDE_FreeTextAnnotEditEx* widget = host.GetWidget();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(widget->HasFlag(PES_SPELLCHECK));
    auto* checker = dynamic_cast<CPDE_AnnotSpellCheck*>(widget->GetCreationParam().pSpellCheck);
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->GetLanguageName(), QStringLiteral("ANNOT"));

    auto* method = dynamic_cast<CPDE_InputMethod*>(pv->GetInputMethod());
    ASSERT_NE(method, nullptr);
    host.OnSetFocus(widget);
    auto* bridge = dynamic_cast<CPDE_AnnotEditInputMethod*>(method->GetHandler());
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->GetEdit(), widget);
    QInputMethodEvent event;
    event.setCommitString(QStringLiteral("Ab"));
    QApplication::sendEvent(program.PageWindow(), &event);
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(widget->GetText(), QStringLiteral("Ab"));
    host.OnKillFocus(widget);
    EXPECT_EQ(method->GetHandler(), nullptr);
    owned.reset();  // the edit ends before its page view
    program.Stop();
}

}  // namespace

// The combo box and list box widgets in the running program: a test owner puts them over the
// choice fields of page 1 of an open document, feeds them the page window's real mouse and
// keys and answers their pop-up questions as a form filler; the appearances they write
// survive Save As and reopening and render in other renderers as in ours.
#include "check_box_widget.h"
#include "page_widgets.h"
#include "program_fixture.h"

#include "forms/base_form.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/render_device.h"
#include "richtext/edit_fontmap.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/platform_handler.h"
#include "widgets/combo_box.h"
#include "widgets/font_map.h"
#include "widgets/list_box.h"
#include "widgets/scroll_bar.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Matrix;
using qx::pdfcore::Object;
using qx::test::deviceRect;
using qx::test::displayMatrix;
using qx::test::firstPageView;
using qx::test::PageViewProvider;
using qx::test::ProgramFixture;

const CPWL_WidgetColor kBlack(COLORTYPE_GRAY, 0);
const CPWL_WidgetColor kWhite(COLORTYPE_GRAY, 1);
// Inside the window at the view's opening zoom and clear of each other.
const PWL_FloatRect kComboRect {40, 340, 160, 358};
const PWL_FloatRect kListRect {180, 240, 280, 300};
// The order matters to the combo test: index 0 is apple, one Down gives banana, and index 2 is
// cherry.
const QStringList kItems {QStringLiteral("apple"), QStringLiteral("banana"),
    QStringLiteral("cherry"), QStringLiteral("damson")};

// The owner's form-filler side: opens the list on its chosen side at the full height asked.
class ChoiceFiller : public IPWL_Filler_Notify {
public:
    void QueryWherePopup(void*, float, float maxHeight, std::int32_t& where, float& height) override
    {
        // Counting the calls lets the test show that one opening asks exactly once.
        ++queries;
        where = side;
        // Granting the whole height means the list is not cut short by the filler.
        height = maxHeight;
    }
    void OnBeforeKeyStroke(bool, void*, std::int32_t, QString&, QString&, std::int32_t,
        std::int32_t, bool, bool&, bool&) override
    {}
    void OnAfterKeyStroke(bool, void*, bool&) override {}
    void OnPopupPreOpen(void*, bool&) override {}
    void OnPopupPostOpen(void*, bool&) override {}

    // The test leaves this at 0, which it expects to open the list below the box.
    std::int32_t side = 0;
    int queries = 0;
};

// Draws the windows over the page and hands them the page window's mouse and keys.
class ChoiceTool : public IPDE_Tool {
public:
    QByteArray GetName() override { return QByteArrayLiteral("ChoiceTest"); }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter*, int) override
    {
        // Turning `draw` off hides the live windows, so that what remains on the page comes from
        // the document itself.
        if (!pv || !dc || !draw)
            return;
        qx::platform::RenderDevice device(dc);
        // The windows keep their geometry in page space; this matrix carries it to the device, so
        // they follow the view's zoom and scroll.
        const PWL_Matrix page = displayMatrix(pv);
        for (CPWL_Wnd* root : roots)
            root->DrawAppearance(&device, &page);
    }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return route(&CPWL_Wnd::OnLButtonDown, pv, pt);
    }
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return route(&CPWL_Wnd::OnLButtonUp, pv, pt);
    }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return route(&CPWL_Wnd::OnMouseMove, pv, pt);
    }
    BOOL OnKeyDown(unsigned key, unsigned) override
    {
        // Two arrow keys are translated from Qt's codes to the widgets' own. Anything else becomes
        // 0 and is reported as not handled, as is any key pressed before a window was clicked.
        const std::uint32_t code = key == Qt::Key_Down ? PWL_VK_DOWN
            : key == Qt::Key_Up                        ? PWL_VK_UP
                                                       : 0;
        return code && keyTarget && keyTarget->OnKeyDown(code);
    }

    BOOL route(bool (CPWL_Wnd::*op)(const PWL_FloatPoint&), IPDE_PageView* pv, const QPoint& pt)
    {
        float x = 0;
        float y = 0;
        // Mouse points arrive in device pixels, while the hit test and the handlers work in page
        // points with y growing upwards.
        pv->DevicePointToPage(pt.x(), pt.y(), &x, &y);
        for (CPWL_Wnd* root : roots) {
            // The window that holds the mouse gets it wherever it is.
            if (root->GetInputControl()->GetCapturedWindow() || root->WndHitTest({x, y})) {
                if (op == &CPWL_Wnd::OnLButtonDown)
                    keyTarget = root;  // the last window pressed takes the keys
                return (root->*op)({x, y});
            }
        }
        // Reached when no window wants the point; the mouse event is then reported as not handled.
        return 0;
    }

    // Borrowed pointers: the test owns the windows and must empty this list before destroying
    // them.
    std::vector<CPWL_Wnd*> roots;
    CPWL_Wnd* keyTarget = nullptr;
    bool draw = true;
};

int countColor(const QImage& image, const QRect& area, QRgb color)
{
    int n = 0;
    // Clipping keeps pixel() inside the image; an area wholly outside it yields 0.
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each channel may be up to 23 off, which absorbs smoothing. For the selection colour
            // (0, 51, 113) that accepts green from 28 to 74 and blue from 90 to 136.
            n += std::abs(qRed(p) - qRed(color)) < 24 && std::abs(qGreen(p) - qGreen(color)) < 24 &&
                std::abs(qBlue(p) - qBlue(color)) < 24;
        }
    return n;
}

// A choice field's widget on page 1 with `stream` as its normal appearance in page space,
// its fonts taken from the font map by their resource names.
void addChoiceWidget(Document& doc, IPWL_FontMap* fonts, const char* name, int flags,
    const PWL_FloatRect& rect, const QByteArray& stream, const QString& value)
{
    auto numbers = [&doc](std::initializer_list<double> values) {
        return qx::test::numberArray(doc, values);
    };
    Object fontDict = Object::newDictionary(doc);
    // The index names the same font in both calls. The stream refers to fonts by these resource
    // names, so the dictionary must hold them under exactly those keys. The walk ends at the name
    // "FXFX" or at the first index without a font.
    for (int i = 0;; ++i) {
        std::string resource;
        fonts->GetFontResourceName(resource, i);
        CPDF_Font* font = fonts->GetPDFFontObject(i, {}, 0);
        if (resource == "FXFX" || !font)
            break;
        fontDict.set(resource, font->dictionary());
    }
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fontDict);
    Object form = Object::newDictionary(doc);
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    // /BBox equals the widget's /Rect below, so a viewer maps the appearance onto itself and the
    // stream, already in page space, needs no shift or scaling.
    form.set("BBox", numbers({rect.x0, rect.y0, rect.x1, rect.y1}));
    form.set("Resources", resources);
    Object ap = Object::newDictionary(doc);
    ap.set("N", Object::newStream(doc, stream, qx::pdfcore::StreamEncoding::Flate, form));

    Object options = Object::newArray(doc);
    for (const QString& item : kItems)
        options.append(Object::textString(item));
    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object widget = Object::newDictionary(doc);
    widget.set("Type", Object::name("Annot"));
    widget.set("Subtype", Object::name("Widget"));
    widget.set("FT", Object::name("Ch"));
    widget.set("Ff", Object::integer(flags));
    widget.set("T", Object::string(name));
    widget.set("Opt", options);
    widget.set("V", Object::textString(value));
    widget.set("Rect", numbers({rect.x0, rect.y0, rect.x1, rect.y1}));
    // 4 is the Print flag, which lets the field appear on paper too.
    widget.set("F", Object::integer(4));
    widget.set("AP", ap);
    widget.set("P", page);
    // Made indirect because the page's annotations and the form's fields must both point to the
    // same object.
    const Object ref = Object::addIndirect(doc, widget);
    qx::test::appendPageAnnot(doc, ref);
    // The one-page document may have no form yet. The first call creates it with an empty /Fields
    // array; the second finds it there and appends, so "Fruit" and "Entries" share one form.
    Object acroForm = qx::pdfcore::catalog(doc).get("AcroForm");
    if (!acroForm.isDictionary()) {
        acroForm = Object::newDictionary(doc);
        acroForm.set("Fields", Object::newArray(doc));
        qx::pdfcore::catalog(doc).set("AcroForm", acroForm);
    }
    Object(acroForm.get("Fields")).append(ref);
}

TEST(ProgramChoiceWidgets, AComboOverAChoiceFieldOpensWhereTheFillerSaysAndSavesItsLook)
{
    ChoiceTool tool;  // outlives the program
    PageViewProvider provider;
    ChoiceFiller filler;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    // The program's tint over form fields would colour the reopened page and spoil the pixel
    // comparison with the widgets' own drawing.
    if (IBaseForm* forms = GetBaseFormInterface(program.Host()))
        forms->SetHighlightFields(false);
    IPDE_PageView* pv = firstPageView(program);
    ASSERT_NE(pv, nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);

    PWL_CREATEPARAM cp;
    // One parameter block serves both windows; whatever is changed between the two Create calls
    // applies to the list box alone.
    cp.dwFlags = PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PWL_STYLE_BACKGROUND;
    cp.pSystemHandler = GetSystemHandler(program.Host());
    ASSERT_NE(cp.pSystemHandler, nullptr);
    cp.pProvider = &provider;
    cp.pAttachedData = pv;
    cp.hAttachedWnd = program.PageWindow();
    cp.pFontMap = program.Host()->GetFontMap(doc->GetPDFDocument());
    ASSERT_NE(cp.pFontMap, nullptr);
    cp.sBorderColor = kBlack;
    cp.sBackgroundColor = kWhite;
    cp.sTextColor = kBlack;
    cp.fFontSize = 11;
    cp.rcRectWnd = kComboRect;
    auto combo = std::make_unique<CPWL_ComboBox>();
    combo->Create(cp);
    cp.rcRectWnd = kListRect;
    // Added after the combo was created, so the scroll bar and multiple selection belong to the
    // list box.
    cp.dwFlags |= PWL_STYLE_VSCROLL | PLBS_MULTIPLESEL;
    auto list = std::make_unique<CPWL_ListBox>();
    list->Create(cp);
    // The windows go before the program they paint into, whatever way the test ends.
    struct TreeGuard {
        // Declared after the two owners, so on any early exit it is destroyed before them. Its
        // destroy() takes the windows away from the tool first, because a paint in between would
        // otherwise reach a dead window, and empties its own list, so calling it by hand and again
        // from the destructor is harmless.
        ChoiceTool& tool;
        std::vector<CPWL_Wnd*> roots;
        void destroy()
        {
            tool.roots.clear();
            tool.keyTarget = nullptr;
            for (CPWL_Wnd* root : roots)
                root->Destroy();
            roots.clear();
        }
        ~TreeGuard() { destroy(); }
    } guard {tool, {combo.get(), list.get()}};
    for (const QString& item : kItems)
        combo->AddString(item);
    combo->SetSelect(0);
    combo->SetFillerNotify(&filler);
    // Twelve rows of 11-point text need well over the 60 points between y 240 and 300, which is
    // what makes the scroll bar appear.
    for (int i = 0; i < 12; ++i)
        list->AddString(QStringLiteral("entry %1").arg(i));
    ASSERT_TRUE(list->GetVScrollBar()->IsVisible());

    tool.roots = {combo.get(), list.get()};
    CPE_AppImpl* app = program.Host();
    ASSERT_TRUE(app->RegisterTool(&tool));
    app->SetCurrentTool(&tool, 0, 0);
    // Without the focus on the page window the arrow key sent later would not reach the tool.
    program.PageWindow()->setFocus();
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();

    // The button opens the list below, as the filler answers, and the page shows it there.
    const PWL_FloatRect button = combo->GetButton()->GetWindowRect();
    // The centre of the button is turned from page points into a window position, so the click
    // holds at whatever zoom the page opened.
    const QPoint onButton =
        program.ClientPoint(0, (button.x0 + button.x1) / 2, (button.y0 + button.y1) / 2);
    program.Click(onButton);
    ASSERT_TRUE(combo->IsPopup());
    EXPECT_EQ(filler.queries, 1);
    EXPECT_EQ(combo->GetPopupPos(), 0);
    const PWL_FloatRect open = combo->GetWindowRect();
    // The combo's own window grows to hold the list: its top stays at 358 while its bottom must
    // drop below 310, more than 30 points under the field's lower edge of 340.
    EXPECT_FLOAT_EQ(open.y1, kComboRect.y1);
    EXPECT_LT(open.y0, kComboRect.y0 - 30);
    EXPECT_TRUE(combo->GetList()->IsVisible());

    // Down copies the next item into the edit part; its row is drawn selected below the box.
    program.Key(Qt::Key_Down);
    // The press on the button made the combo the key target, and apple at index 0 was selected, so
    // one Down reaches banana.
    EXPECT_EQ(combo->GetText(), QStringLiteral("banana"));
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    // Covers the part below the field's lower edge, so a highlight inside the edit part cannot be
    // counted as a selected row.
    const PWL_FloatRect listArea {open.x0, open.y0, open.x1, kComboRect.y0};
    const QImage opened = program.PageWindow()->grab().toImage();
    // (0, 51, 113) is the selection colour that the appearance stream writes as 0 0.2 0.443137:
    // 0.2 x 255 is 51 and 0.443137 x 255 is 113.
    EXPECT_GT(countColor(opened, deviceRect(pv, listArea), qRgb(0, 51, 113)), 50);

    // A click on an item copies it and closes the list back to the field's rectangle.
    const PWL_FloatRect third = combo->GetList()->GetList()->GetItemRect(2);
    // The x of 80 lies inside the box, which spans 40 to 160; the height is the middle of the
    // cherry row, read while the list is still open.
    program.Click(program.ClientPoint(0, 80, (third.y0 + third.y1) / 2));
    EXPECT_FALSE(combo->IsPopup());
    EXPECT_EQ(combo->GetWindowRect(), kComboRect);
    EXPECT_EQ(combo->GetText(), QStringLiteral("cherry"));

    // The list box scrolls with its bar's lower arrow.
    EXPECT_EQ(list->GetTopVisibleIndex(), 0);
    const PWL_FloatRect bar = list->GetVScrollBar()->GetWindowRect();
    // Page y grows upwards, so y0 is the bar's lower end and 3 points above it falls on the lower
    // arrow.
    const QPoint arrow = program.ClientPoint(0, (bar.x0 + bar.x1) / 2, bar.y0 + 3);
    QTest::mousePress(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, arrow);
    QTest::mouseRelease(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, arrow);
    // Once scrolled, the first row's upper edge must lie above 299, one point under the list's top
    // edge of 300.
    EXPECT_GT(list->GetList()->GetItemRect(0).y1, kListRect.y1 - 1);
    // Read after the scrolling, since a rectangle taken earlier would point to where the row used
    // to be.
    const PWL_FloatRect item = list->GetList()->GetItemRect(3);
    program.Click(program.ClientPoint(0, 210, (item.y0 + item.y1) / 2));
    EXPECT_TRUE(list->IsItemSelected(3));

    // Both appearances as written by the widgets, saved and reopened.
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    // The reference picture has to be taken while the live windows still draw; they are gone by
    // the time the copy is reopened.
    const QImage drawn = program.PageWindow()->grab().toImage();
    const QRect comboArea = deviceRect(pv, kComboRect);
    const QRect listAreaOnDevice = deviceRect(pv, kListRect);
    QByteArray comboStream;
    combo->GetAppearanceStream(comboStream);
    QByteArray listStream;
    list->GetAppearanceStream(listStream);
    // /Tx BMC opens the marked part in which a form field's variable text stands. For the list
    // box, the check below looks for the fill colour of the selected row instead.
    ASSERT_TRUE(comboStream.contains("/Tx BMC")) << comboStream.constData();
    ASSERT_TRUE(listStream.contains("0 0.2 0.443137 rg")) << listStream.constData();
    Document& pdf = *doc->GetPDFDocument();
    // In the flags of a choice field 0x20000 marks a combo box, and 0x200000 in the next call
    // allows several selections, matching the style the list box was created with.
    addChoiceWidget(
        pdf, cp.pFontMap, "Fruit", 0x20000, kComboRect, comboStream, QStringLiteral("cherry"));
    addChoiceWidget(
        pdf, cp.pFontMap, "Entries", 0x200000, kListRect, listStream, QStringLiteral("entry 3"));
    const QString copy = program.Folder() + QStringLiteral("/choices.pdf");
    ASSERT_TRUE(qx::test::saveAsCopy(program, copy));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // The live windows stop drawing and are destroyed before the copy opens, so the picture taken
    // next shows the saved appearances and cannot succeed through leftover windows.
    tool.draw = false;
    guard.destroy();
    ASSERT_TRUE(qx::test::reopenUntinted(program, copy));
    IPDE_PageView* reopened = firstPageView(program);
    ASSERT_NE(reopened, nullptr);
    const QImage shown = program.PageWindow()->grab().toImage();
    for (const auto& [field, before] :
        {std::pair {kComboRect, comboArea}, std::pair {kListRect, listAreaOnDevice}}) {
        const QRect area = deviceRect(reopened, field);
        // Equal rectangles are a precondition of the loop below, which reads both pictures at the
        // same coordinates; a different zoom or scroll would compare unrelated pixels.
        ASSERT_EQ(area, before);
        int differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                differing += std::abs(qGray(shown.pixel(x, y)) - qGray(drawn.pixel(x, y))) > 96;
        // Text smoothing may differ a little, so a pixel counts when its grey is more than 96
        // levels off, and fewer than a tenth may do so. At one pixel per point the combo's 120 x
        // 18 area has 2160 pixels, which gives a limit of 216.
        EXPECT_LT(differing, area.width() * area.height() / 10) << field.x0;
    }
    // The tolerance above could hide a lost highlight, so the selected row's colour is looked for
    // on its own.
    EXPECT_GT(countColor(shown, deviceRect(reopened, kListRect), qRgb(0, 51, 113)), 50);

    for (const auto& r : qx::test::compareWithOtherRenderers(copy, 0, 72, 0.15)) {
        // Results from gs are left out, and a renderer that did not run is passed over, so the
        // test does not depend on which ones the machine has.
        if (r.tool == QLatin1String("gs") || !r.ran)
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

}  // namespace

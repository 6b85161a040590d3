// Page-space widgets in the running program: a tool draws widget parts through the render
// device over page 1 of the open document and writes them as a check box's appearance that the
// view shows after Save As and reopening; a root window on the page view's own matrix gets the
// page window's real mouse events (a check box and a window with a scroll bar) and repaints
// through the platform handler.
#include "check_box_widget.h"
#include "page_widgets.h"
#include "program_fixture.h"

#include "forms/base_form.h"

#include "host/app_impl.h"
#include "host/pe_document.h"
#include "host/tool.h"
#include "interop.h"
#include "pdfcore/document.h"
#include "pdfcore/font.h"
#include "pdfcore/object.h"
#include "pdfcore/page.h"
#include "platform/messages.h"
#include "platform/prompts.h"
#include "platform/render_device.h"
#include "shell/main_frame.h"
#include "ui/ui_types.h"
#include "view/page_view.h"
#include "view/page_wnd.h"
#include "view/view.h"
#include "viewer/platform_handler.h"
#include "widgets/appearance_stream.h"
#include "widgets/button.h"
#include "widgets/caret.h"
#include "widgets/device_draw.h"
#include "widgets/edit.h"
#include "widgets/font_map.h"
#include "widgets/scroll_bar.h"
#include "widgets/wnd.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEvent>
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
const CPWL_WidgetColor kHalf(COLORTYPE_GRAY, 0.5f);
const PWL_FloatRect kBox {0, 0, 40, 40};  // the appearance's own space
// Above the sample page's text, near the top of the window at the view's opening zoom (the
// page's upper half is shown): clear of the bars that may take the window's lower edge when the
// saved form opens (their height follows the interface font).
const PWL_FloatRect kOnPage {150, 330, 190, 370};

QByteArray boxAppearance()
{
    return GetBorderAppStream(kBox, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {3, 0, 0}) +
        GetCheckBoxAppStream(DeflateFloatRect(kBox, 2), PCS_CHECK, kBlack);
}

// The m, l and c operators of a mark path as device path points.
qx::platform::PathData markPath(const QByteArray& text)
{
    qx::platform::PathData path;
    std::vector<float> operands;
    for (const QByteArray& token : text.simplified().split(' ')) {
        bool number = false;
        const float value = token.toFloat(&number);
        if (number) {
            operands.push_back(value);
            continue;
        }
        const size_t n = operands.size();
        if (token == "m" && n == 2)
            path.moveTo(operands[0], operands[1]);
        else if (token == "l" && n == 2)
            path.lineTo(operands[0], operands[1]);
        else if (token == "c" && n == 6)
            path.bezierTo(
                operands[0], operands[1], operands[2], operands[3], operands[4], operands[5]);
        operands.clear();
    }
    return path;
}

// A window that keeps the positions its scroll bar reports.
class ScrolledWnd : public CPWL_Wnd {
public:
    void OnNotify(
        CPWL_Wnd* child, std::uint32_t msg, std::intptr_t wParam, std::intptr_t lParam) override
    {
        CPWL_Wnd::OnNotify(child, msg, wParam, lParam);
        if (msg == PWL_MSG_SCROLLWINDOW && lParam)
            positions.push_back(*reinterpret_cast<const float*>(lParam));
    }
    std::vector<float> positions;
};

// The test tool: draws the widget parts over the page through the render device, or hands the
// page window's mouse to a root window in page space and draws that window.
class WidgetTool : public IPDE_Tool {
public:
    QByteArray GetName() override { return QByteArrayLiteral("WidgetTest"); }
    void Draw(IPDE_PageView* pv, QPainter* dc, QPainter*, int) override
    {
        if (!pv || !dc)
            return;
        qx::platform::RenderDevice device(dc);
        const PWL_Matrix page = displayMatrix(pv);
        if (drawParts) {
            const Matrix toDevice = Matrix::concat(Matrix::translate(kOnPage.x0, kOnPage.y0), page);
            DrawBorderOnDevice(
                &device, &toDevice, kBox, 2, kBlack, kWhite, kHalf, PBS_BEVELED, {3, 0, 0}, 255);
            const QTransform t = ToDeviceTransform(toDevice);
            device.drawPath(
                markPath(GetCheckMarkPath(GetCenteredSquare(DeflateFloatRect(kBox, 2)))), &t,
                nullptr, 0xFF000000, 0, qx::platform::FillRule::Winding);
        }
        if (root)
            root->DrawAppearance(&device, &page);
    }
    BOOL OnLButtonDown(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return root && root->OnLButtonDown(pagePoint(pv, pt));
    }
    BOOL OnLButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        if (!root)
            return 0;
        const bool was = box && box->IsChecked();
        root->OnLButtonUp(pagePoint(pv, pt));
        if (box && box->IsChecked() != was)
            box->InvalidateRect();  // the owner repaints the mark it draws
        return 1;
    }
    BOOL OnMouseMove(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return root && root->OnMouseMove(pagePoint(pv, pt));
    }
    BOOL OnChar(unsigned key, unsigned) override { return root && root->OnChar(key); }
    BOOL OnRButtonUp(IPDE_PageView* pv, unsigned, const QPoint& pt) override
    {
        return root && root->OnRButtonUp(pagePoint(pv, pt));
    }

    static PWL_FloatPoint pagePoint(IPDE_PageView* pv, const QPoint& pt)
    {
        float x = 0;
        float y = 0;
        pv->DevicePointToPage(pt.x(), pt.y(), &x, &y);
        return {x, y};
    }

    bool drawParts = false;
    CPWL_Wnd* root = nullptr;
    CPWL_CheckBox* box = nullptr;
};

// The regions the page window paints.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return QObject::eventFilter(watched, event);
    }
};

// The bounding box of dark pixels inside `area` of the image.
QRect darkArea(const QImage& image, const QRect& area)
{
    QRect dark;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                dark |= QRect(x, y, 1, 1);
    return dark;
}

// A checked check box on page 1 whose /Yes appearance is `stream`, added to the open document.
void addCheckBox(Document& doc, const QByteArray& stream)
{
    qx::test::addCheckBoxWidget(doc, "Drawn", kBox, kOnPage, stream);
}

void useTool(ProgramFixture& program, WidgetTool& tool)
{
    CPE_AppImpl* app = program.Host();
    ASSERT_TRUE(app->RegisterTool(&tool));
    app->SetCurrentTool(&tool, 0, 0);
    ASSERT_EQ(app->GetCurrentTool(), &tool);
}

TEST(ProgramWidgets, PartsDrawnOnThePageAndSavedAsACheckBoxShowInTheSamePlace)
{
    WidgetTool tool;  // outlives the program
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    useTool(program, tool);
    tool.drawParts = true;
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    IPDE_PageView* pv = firstPageView(program);
    ASSERT_NE(pv, nullptr);
    const QRect box = deviceRect(pv, kOnPage);
    ASSERT_GT(box.width(), 20);
    const QRect around = box.adjusted(-6, -6, 6, 6);
    ASSERT_TRUE(program.PageWindow()->rect().contains(around)) << "the box is off the window";
    const QImage drawn = program.PageWindow()->grab().toImage();
    ASSERT_TRUE(drawn.rect().contains(around));
    const QRect drawnArea = darkArea(drawn, around);
    ASSERT_FALSE(drawnArea.isEmpty()) << "the tool drew nothing";
    EXPECT_LE(std::abs(drawnArea.left() - box.left()), 1);
    EXPECT_LE(std::abs(drawnArea.right() - box.right()), 1);
    EXPECT_LE(std::abs(drawnArea.top() - box.top()), 1);
    EXPECT_LE(std::abs(drawnArea.bottom() - box.bottom()), 1);

    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);
    addCheckBox(*doc->GetPDFDocument(), boxAppearance());
    const QString copy = program.Folder() + QStringLiteral("/box.pdf");
    ASSERT_TRUE(qx::test::saveAsCopy(program, copy));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    // A new start of the program opens the saved file (the copy is the open document now),
    // the box compared untinted.
    tool.drawParts = false;
    ASSERT_TRUE(qx::test::reopenUntinted(program, copy));
    IPDE_PageView* reopened = firstPageView(program);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(deviceRect(reopened, kOnPage), box);
    const QImage shown = program.PageWindow()->grab().toImage();
    ASSERT_TRUE(shown.rect().contains(around)) << "the box is off the reopened window";
    const QRect shownArea = darkArea(shown, around);
    ASSERT_FALSE(shownArea.isEmpty()) << "the saved box is not shown";
    EXPECT_LE(std::abs(shownArea.left() - drawnArea.left()), 1);
    EXPECT_LE(std::abs(shownArea.right() - drawnArea.right()), 1);
    EXPECT_LE(std::abs(shownArea.top() - drawnArea.top()), 1);
    EXPECT_LE(std::abs(shownArea.bottom() - drawnArea.bottom()), 1);
    int differing = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            differing += std::abs(qGray(shown.pixel(x, y)) - qGray(drawn.pixel(x, y))) > 64;
    EXPECT_LT(differing, box.width() * box.height() / 25);

    for (const auto& r : qx::test::compareWithOtherRenderers(copy, 0, 72, 0.15)) {
        if (r.tool == QLatin1String("gs"))
            continue;
        EXPECT_TRUE(r.passed) << r.tool.toStdString() << ": " << r.message.toStdString();
    }
}

TEST(ProgramWidgets, ARootWindowOnThePageViewTakesThePageWindowsMouse)
{
    WidgetTool tool;
    PageViewProvider provider;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PageView* pv = firstPageView(program);
    ASSERT_NE(pv, nullptr);

    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 300, 400};
    cp.dwFlags = PWL_STYLE_VISIBLE;
    cp.pSystemHandler = GetSystemHandler(program.Host());
    ASSERT_NE(cp.pSystemHandler, nullptr);
    cp.pProvider = &provider;
    cp.pAttachedData = pv;
    cp.hAttachedWnd = program.PageWindow();
    auto root = std::make_unique<CPWL_Wnd>();
    root->Create(cp);
    // Taken from the tool before the tree goes, whatever way the test ends.
    struct TreeGuard {
        WidgetTool& tool;
        CPWL_Wnd* root;
        ~TreeGuard()
        {
            tool.root = nullptr;
            tool.box = nullptr;
            root->Destroy();
        }
    } guard {tool, root.get()};

    PWL_CREATEPARAM child = cp;
    child.pParentWnd = root.get();
    child.pMsgControl = root->GetInputControl();
    child.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_BORDER;
    child.sBorderColor = kBlack;
    child.rcRectWnd = {150, 340, 170, 360};
    auto* box = new CPWL_CheckBox;
    box->Create(child);
    child.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_VSCROLL;
    child.rcRectWnd = {150, 230, 250, 330};
    auto* scrolled = new ScrolledWnd;
    scrolled->Create(child);
    CPWL_ScrollBar* bar = scrolled->GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    bar->SetVisible(true);
    CPWL_ScrollInfo info {0, 300, 100, 10, 1};
    bar->OnNotify(
        scrolled, PWL_MSG_SETSCROLLINFO, SBT_VSCROLL, reinterpret_cast<std::intptr_t>(&info));

    tool.root = root.get();
    tool.box = box;
    useTool(program, tool);
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();

    // Clicks toggle the box and leave no window of the tree holding the mouse; each toggle
    // repaints the box's clip rectangle (its window grown by 1) on the device, grown by 2
    // pixels, and nothing else. The page window has the focus first: gaining it repaints all.
    program.PageWindow()->setFocus();
    ProgramFixture::ProcessEvents();
    PaintRecorder paints;
    program.PageWindow()->installEventFilter(&paints);
    const QRect boxDevice = deviceRect(pv, {149, 339, 171, 361}).adjusted(-3, -3, 3, 3);
    for (bool expected : {true, false}) {
        paints.painted = QRegion();
        program.Click(program.ClientPoint(0, 160, 350));
        EXPECT_EQ(box->IsChecked(), expected);
        EXPECT_EQ(root->GetInputControl()->GetCapturedWindow(), nullptr);
        ASSERT_TRUE(ProgramFixture::WaitFor([&] { return !paints.painted.isEmpty(); }));
        ProgramFixture::ProcessEvents();
        EXPECT_TRUE(boxDevice.contains(paints.painted.boundingRect()))
            << paints.painted.boundingRect().x() << "," << paints.painted.boundingRect().y() << " "
            << paints.painted.boundingRect().width() << "x"
            << paints.painted.boundingRect().height();
    }
    program.PageWindow()->removeEventFilter(&paints);

    // The bar is at the window's right (x 238 to 250); its lower arrow steps forward on the
    // press and again on each repeat while it is held.
    const QPoint arrow = program.ClientPoint(0, 244, 234);
    QTest::mousePress(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_TRUE(bar->GetMaxButton()->IsPressed());
    ASSERT_FALSE(scrolled->positions.empty());
    EXPECT_EQ(scrolled->positions.front(), 299);
    ASSERT_TRUE(ProgramFixture::WaitFor([&] { return scrolled->positions.size() >= 3; }));
    QTest::mouseRelease(program.PageWindow(), Qt::LeftButton, Qt::NoModifier, arrow);
    EXPECT_EQ(scrolled->positions[1], 298);
    EXPECT_EQ(scrolled->positions[2], 297);
    EXPECT_FALSE(bar->GetMaxButton()->IsPressed());
    EXPECT_EQ(bar->GetTimerID(), 0u);
    const size_t afterRelease = scrolled->positions.size();
    ProgramFixture::ProcessEvents();
    EXPECT_EQ(scrolled->positions.size(), afterRelease);
}

// Upper-cases every typed change, as a field's keystroke rule may.
class UpperFiller : public IPWL_Filler_Notify {
public:
    void QueryWherePopup(void*, float, float, std::int32_t&, float&) override {}
    void OnBeforeKeyStroke(bool, void*, std::int32_t, QString& change, QString&, std::int32_t,
        std::int32_t, bool, bool&, bool&) override
    {
        change = change.toUpper();
    }
    void OnAfterKeyStroke(bool, void*, bool&) override {}
    void OnPopupPreOpen(void*, bool&) override {}
    void OnPopupPostOpen(void*, bool&) override {}
};

// The menu texts a field's owner gives its edit.
class MenuTextProvider : public PageViewProvider {
public:
    QString LoadPopupMenuString(CPWL_Wnd*, std::int32_t index) override
    {
        static const char* const texts[] = {
            "&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "&Delete", "&Select All"};
        return index >= 0 && index < 7 ? QString::fromUtf8(texts[index]) : QString();
    }
};

// A text field on page 1 at `onPage` whose normal appearance is `stream` (page space), with the
// fonts of `map` that the stream names.
void addTextField(Document& doc, const PWL_FloatRect& onPage, const QByteArray& stream,
    const QString& value, IPWL_FontMap* map)
{
    auto numbers = [&doc](std::initializer_list<double> values) {
        return qx::test::numberArray(doc, values);
    };
    Object fonts = Object::newDictionary(doc);
    for (int index = 0; index < 8; ++index) {
        const QByteArray name = "FXF" + QByteArray::number(index);
        if (!stream.contains("/" + name + " "))
            continue;
        if (qx::pdfcore::PdfFont* font = map->GetPDFFontObject(index, {}, 0))
            fonts.set(name.toStdString(), font->dictionary());
    }
    Object resources = Object::newDictionary(doc);
    resources.set("Font", fonts);
    Object form = Object::newDictionary(doc);
    form.set("Type", Object::name("XObject"));
    form.set("Subtype", Object::name("Form"));
    form.set("BBox", numbers({onPage.x0, onPage.y0, onPage.x1, onPage.y1}));
    form.set("Resources", resources);
    Object ap = Object::newDictionary(doc);
    ap.set("N", Object::newStream(doc, stream, qx::pdfcore::StreamEncoding::Flate, form));

    const Object page = qx::pdfcore::pageDictionary(doc, 0);
    Object widget = Object::newDictionary(doc);
    widget.set("Type", Object::name("Annot"));
    widget.set("Subtype", Object::name("Widget"));
    widget.set("FT", Object::name("Tx"));
    widget.set("T", Object::string("Name"));
    widget.set("V", Object::string(value.toLatin1()));
    widget.set("DA", Object::string("/FXF0 12 Tf 0 g"));
    widget.set("Rect", numbers({onPage.x0, onPage.y0, onPage.x1, onPage.y1}));
    widget.set("F", Object::integer(4));
    widget.set("AP", ap);
    widget.set("P", page);
    const Object ref = Object::addIndirect(doc, widget);
    qx::test::appendPageAnnot(doc, ref);
    Object fields = Object::newArray(doc);
    fields.append(ref);
    Object acroForm = Object::newDictionary(doc);
    acroForm.set("Fields", fields);
    qx::pdfcore::catalog(doc).set("AcroForm", acroForm);
}

// Dark pixels of `image` inside `area`.
int darkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    const QRect within = area.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// Page 1 of `pdf` drawn by an other program at 72 dpi ("pdftoppm" or "mutool"); null when it
// cannot run.
QImage otherRender(const QString& tool, const QString& pdf, const QString& folder)
{
    const QString base = folder + QStringLiteral("/other-") + tool;
    QStringList args;
    QString out = base + QStringLiteral(".png");
    if (tool == QLatin1String("pdftoppm")) {
        args = {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
            QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
            QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, base};
    } else {
        args = {QStringLiteral("draw"), QStringLiteral("-r"), QStringLiteral("72"),
            QStringLiteral("-o"), out, pdf, QStringLiteral("1")};
    }
    if (QProcess::execute(tool, args) != 0)
        return {};
    return QImage(out);
}

TEST(ProgramWidgets, AnEditOnThePageTakesTypedKeysAndTheSystemClipboard)
{
    WidgetTool tool;
    MenuTextProvider provider;
    UpperFiller filler;
    ProgramFixture program;
    ASSERT_TRUE(program.OpenPdf(1));
    ASSERT_TRUE(program.WaitForRendering());
    IPDE_PageView* pv = firstPageView(program);
    ASSERT_NE(pv, nullptr);
    IPDE_PEDocument* doc = program.ActiveView()->GetDocFacade();
    ASSERT_NE(doc, nullptr);

    PWL_CREATEPARAM cp;
    cp.rcRectWnd = {0, 0, 300, 400};
    cp.dwFlags = PWL_STYLE_VISIBLE;
    cp.pSystemHandler = GetSystemHandler(program.Host());
    ASSERT_NE(cp.pSystemHandler, nullptr);
    cp.pProvider = &provider;
    cp.pAttachedData = pv;
    cp.hAttachedWnd = program.PageWindow();
    cp.pFontMap = program.Host()->GetFontMap(doc->GetPDFDocument());
    ASSERT_NE(cp.pFontMap, nullptr);
    auto root = std::make_unique<CPWL_Wnd>();
    root->Create(cp);
    struct TreeGuard {
        WidgetTool& tool;
        CPWL_Wnd* root;
        ~TreeGuard()
        {
            tool.root = nullptr;
            root->Destroy();
        }
    } guard {tool, root.get()};

    // The edit stands over the text field's rectangle (the field joins the document with the
    // edit's appearance at the end).
    const PWL_FloatRect field {40, 340, 200, 370};
    PWL_CREATEPARAM child = cp;
    child.pParentWnd = root.get();
    child.pMsgControl = root->GetInputControl();
    child.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PES_UNDO;
    child.sBorderColor = kBlack;
    child.sTextColor = kBlack;
    child.fFontSize = 12;
    child.rcRectWnd = field;
    auto* edit = new CPWL_Edit;
    edit->Create(child);
    edit->SetFillerNotify(&filler);
    tool.root = root.get();
    useTool(program, tool);
    program.PageWindow()->setFocus();
    program.PageWindow()->update();
    ASSERT_TRUE(program.WaitForRendering());
    ProgramFixture::ProcessEvents();
    const QRect inside = deviceRect(pv, field).adjusted(3, 3, -3, -3);
    ASSERT_TRUE(program.PageWindow()->rect().contains(inside)) << "the field is off the window";
    EXPECT_EQ(darkPixels(program.PageWindow()->grab().toImage(), inside), 0);

    // A click in the field gives it the focus and the caret; typed keys go in upper-cased and
    // show at once.
    program.Click(program.ClientPoint(0, 100, 355));
    EXPECT_TRUE(edit->IsFocused());
    ASSERT_NE(edit->GetCaretWindow(), nullptr);
    EXPECT_TRUE(edit->GetCaretWindow()->IsVisible());
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B})
        program.Key(key);
    EXPECT_EQ(edit->GetText(), QStringLiteral("AB"));
    EXPECT_TRUE(edit->GetCaretWindow()->IsVisible());
    ProgramFixture::ProcessEvents();
    const int typedInk = darkPixels(program.PageWindow()->grab().toImage(), inside);
    EXPECT_GT(typedInk, 20) << "the typed text is not shown";

    // With Ctrl held (read from the keyboard by the platform handler), the owner hands the edit
    // the control characters of Ctrl+A, Ctrl+C and Ctrl+V: the system clipboard is used.
    QWidget* window = program.PageWindow();
    auto controlChars = [&](std::initializer_list<std::uint32_t> chars) {
        QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
        for (std::uint32_t ch : chars)
            tool.OnChar(ch, 0);
        QTest::keyRelease(window, Qt::Key_Control, Qt::NoModifier);
        ProgramFixture::ProcessEvents();
    };
    controlChars({1, 3});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));
    QGuiApplication::clipboard()->setText(QStringLiteral("cd"));
    edit->SetCaret(2);
    controlChars({22});
    EXPECT_EQ(edit->GetText(), QStringLiteral("ABCD"));

    // A right click opens the edit's menu through the program's context menus; Paste is taken
    // from it (the filler upper-cases the clipboard's text).
    QGuiApplication::clipboard()->setText(QStringLiteral("e"));
    const QStringList items = program.CaptureMenu(
        [&] { program.Click(program.ClientPoint(0, 150, 355), Qt::RightButton); },
        QStringLiteral("&Paste"));
    EXPECT_TRUE(items.contains(QStringLiteral("&Paste"))) << items.join(u'|').toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("&Select All"))) << items.join(u'|').toStdString();
    EXPECT_EQ(edit->GetText(), QStringLiteral("ABCDE"));

    // The field's written appearance, in the document's font, survives Save and a new start.
    edit->KillFocus();
    ProgramFixture::ProcessEvents();
    QByteArray stream;
    edit->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.contains("q\n/Tx BMC\n")) << stream.constData();
    EXPECT_TRUE(stream.contains(" Tf\n")) << stream.constData();
    const QImage typed = program.PageWindow()->grab().toImage();
    const QRect typedArea = darkArea(typed, inside);
    ASSERT_FALSE(typedArea.isEmpty());
    tool.root = nullptr;
    addTextField(*doc->GetPDFDocument(), field, stream, edit->GetText(), cp.pFontMap);
    const QString copy = program.Folder() + QStringLiteral("/field.pdf");
    ASSERT_TRUE(qx::test::saveAsCopy(program, copy));
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), copy}), 0);

    ASSERT_TRUE(qx::test::reopenUntinted(program, copy));
    IPDE_PageView* reopened = firstPageView(program);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(deviceRect(reopened, field).adjusted(3, 3, -3, -3), inside);
    const QRect shownArea = darkArea(program.PageWindow()->grab().toImage(), inside);
    ASSERT_FALSE(shownArea.isEmpty()) << "the saved field shows no text";
    EXPECT_LE(std::abs(shownArea.left() - typedArea.left()), 2);
    EXPECT_LE(std::abs(shownArea.right() - typedArea.right()), 2);
    EXPECT_LE(std::abs(shownArea.top() - typedArea.top()), 2);
    EXPECT_LE(std::abs(shownArea.bottom() - typedArea.bottom()), 2);

    // The other renderers draw the field's text where our view does (at 72 dpi, page space).
    const QImage ours = qx::test::renderOurs(copy, 0, 72);
    ASSERT_FALSE(ours.isNull());
    const QRect inPage(int(field.x0) + 3, ours.height() - int(field.y1) + 3,
        int(field.x1 - field.x0) - 6, int(field.y1 - field.y0) - 6);
    const QRect ourText = darkArea(ours, inPage);
    ASSERT_FALSE(ourText.isEmpty());
    for (const QString& tool : {QStringLiteral("pdftoppm"), QStringLiteral("mutool")}) {
        const QImage theirs = otherRender(tool, copy, program.Folder());
        if (theirs.isNull())
            continue;
        const QRect text = darkArea(theirs, inPage);
        ASSERT_FALSE(text.isEmpty()) << tool.toStdString() << " shows no field text";
        EXPECT_LE(std::abs(text.left() - ourText.left()), 2) << tool.toStdString();
        EXPECT_LE(std::abs(text.right() - ourText.right()), 2) << tool.toStdString();
        EXPECT_LE(std::abs(text.top() - ourText.top()), 2) << tool.toStdString();
        EXPECT_LE(std::abs(text.bottom() - ourText.bottom()), 2) << tool.toStdString();
    }
}

}  // namespace

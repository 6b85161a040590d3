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
// Clear of the sample page's text and inside the window at the view's opening zoom (the page's
// upper half is shown).
const PWL_FloatRect kOnPage {150, 220, 190, 260};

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

TEST(ProgramWidgets, AnEditOnThePageTakesTypedKeysAndTheSystemClipboard)
{
    WidgetTool tool;
    PageViewProvider provider;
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

    PWL_CREATEPARAM child = cp;
    child.pParentWnd = root.get();
    child.pMsgControl = root->GetInputControl();
    child.dwFlags = PWL_STYLE_CHILD | PWL_STYLE_VISIBLE | PWL_STYLE_BORDER | PES_UNDO;
    child.sBorderColor = kBlack;
    child.sTextColor = kBlack;
    child.fFontSize = 12;
    child.rcRectWnd = {40, 340, 200, 370};
    auto* edit = new CPWL_Edit;
    edit->Create(child);
    edit->SetFillerNotify(&filler);
    tool.root = root.get();
    useTool(program, tool);
    program.PageWindow()->setFocus();
    ProgramFixture::ProcessEvents();

    // A click in the field gives it the focus and the caret; typed keys go in upper-cased.
    program.Click(program.ClientPoint(0, 100, 355));
    EXPECT_TRUE(edit->IsFocused());
    ASSERT_NE(edit->GetCaretWindow(), nullptr);
    EXPECT_TRUE(edit->GetCaretWindow()->IsVisible());
    for (Qt::Key key : {Qt::Key_A, Qt::Key_B})
        program.Key(key);
    EXPECT_EQ(edit->GetText(), QStringLiteral("AB"));

    // Copy and paste go through the system clipboard.
    edit->SelectAll();
    edit->CopyText();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("AB"));
    QGuiApplication::clipboard()->setText(QStringLiteral("cd"));
    edit->SetCaret(2);
    edit->PasteText();
    EXPECT_EQ(edit->GetText(), QStringLiteral("ABCD"));

    // The field's stream is valid content in the document's font.
    QByteArray stream;
    edit->GetAppearanceStream(stream);
    EXPECT_TRUE(stream.contains("/Tx BMC")) << stream.constData();
    EXPECT_TRUE(stream.contains(" Tf\n")) << stream.constData();
}

}  // namespace

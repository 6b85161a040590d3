/*
 * Builds the objects of the annotation framework, registers them with the host application and
 * passes calls from outside on to them. The dispatcher m_handlerMgr is at the centre: selection,
 * deletion, drag marks and the subtype handlers go through it, and the forwarding methods use it
 * unchecked, so Load() has to run first. The event handlers refresh the property box, draw the
 * drag marks and end a drag when the application is deactivated. The free functions at the end
 * find the module by name, load menu texts and read the page and zoom mode of a destination.
 */
#include "annot/annot_module.h"

#include "annot/action_handler.h"
#include "annot/annot_iterator.h"
#include "annot/annot_props.h"
#include "annot/select_tool.h"
#include "annot/spell_check.h"

#include "editing/global_wnd.h"
#include "editing/property_box.h"

#include "host/app.h"
#include "host/lang.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "ui/ui_manager.h"
#include "view/page_view.h"

#include <QCursor>
#include <QMenu>

#include <algorithm>
#include <iterator>

namespace {

// The text of the annotation context menu's properties entry.
constexpr int kPropertiesText = 6399;

// The cursor shapes of the kinds 0..11.
constexpr Qt::CursorShape kCursorShapes[12] = {Qt::PointingHandCursor, Qt::ArrowCursor,
    Qt::CrossCursor, Qt::CrossCursor, Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
    Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::ArrowCursor, Qt::ArrowCursor, Qt::ArrowCursor};

bool intersects(const qx::pdfcore::IntRect& a, const qx::pdfcore::IntRect& b)
{
    return !a.intersected(b).isEmpty();
}

}  // namespace

// Takes the handlers out of the host's lists while they still exist, since the members are
// destroyed only after this body. If Load() never ran or got no application, the first block is
// skipped.
CPDE_AnnotModule::~CPDE_AnnotModule()
{
    m_grids.reset();
    if (m_pApp && m_handlerMgr) {
        m_pApp->UnregisterAppEventHandler(m_appEvents.get());
        m_pApp->UnregisterPageEventHandler(m_pageEvents.get());
        // m_docEvents was registered in two roles, so it has to leave both lists.
        m_pApp->UnregisterPOEventHandler(m_docEvents.get());
        m_pApp->UnregisterDocEventHandler(m_docEvents.get());
        m_pApp->UnregisterMousePtHandler(m_combinedPointHandler.get());
        m_pApp->UnregisterMousePtHandler(m_pointHandler.get());
        m_pApp->UnregisterCaptureHandler(m_captureHandler.get());
        m_pApp->UnregisterSelectionHandler(m_handlerMgr.get());
        // A shared slot is cleared only if it still holds this module's object, so one that was
        // set by someone else stays in place. The handler manager and the action handler below get
        // the same test.
        if (IPDE_FormatTools* format = GetFormatTools(m_pApp);
            format && format->GetNotify() == m_handlerMgr.get())
            format->SetNotify(nullptr);
        m_pApp->UnregisterDocViewEventHandler(m_handlerMgr.get());
        m_pApp->UnregisterPOEventHandler(&m_poEvents);
        if (m_pApp->GetAnnotHandlerMgr() == m_handlerMgr.get())
            m_pApp->SetAnnotHandlerMgr(nullptr);
    }
    if (m_actionHandler) {
        if (m_pApp && m_pApp->GetActionHandler() == m_actionHandler)
            m_pApp->SetActionHandler(nullptr);
        // The action handler is held by a raw pointer, so it has to be given up here by hand.
        m_actionHandler->Release();
    }
}

// Answers 1 in every case. Without an application only the dispatcher is made and the other
// objects stay null, which GetSpellChecker() and the grid methods test for.
BOOL CPDE_AnnotModule::Load(PDE_HINSTANCE instance, IPDE_App* app)
{
    m_hInstance = instance;
    m_pApp = app;
    // The objects of the framework join here in their order as they are built: the dispatcher
    // first, its document-view part, the module's own page-organizer part.
    m_handlerMgr = std::make_unique<CPDE_AnnotHandlerMgr>(app, this);
    if (app) {
        app->SetAnnotHandlerMgr(m_handlerMgr.get());
        app->RegisterDocViewEventHandler(m_handlerMgr.get());
        app->RegisterPOEventHandler(&m_poEvents);
        app->RegisterSelectionHandler(m_handlerMgr.get());
        m_actionHandler = new CPDE_ActionHandlerImpl(app);
        app->SetActionHandler(m_actionHandler);
        // The order of creation matters: later objects receive raw pointers to earlier ones. The
        // capture handler and the select tool must exist before m_appEvents, and m_propertySrc
        // before m_propertyNotify.
        m_captureHandler = std::make_unique<CPDE_AnnotCaptureHandler>(app, m_handlerMgr.get());
        app->RegisterCaptureHandler(m_captureHandler.get());
        m_pointHandler = std::make_unique<CPDE_AnnotMousePointHandler>(m_handlerMgr.get());
        app->RegisterMousePtHandler(m_pointHandler.get());
        m_combinedPointHandler = std::make_unique<CPDE_AnnotMousePointHandlerMgr>(app);
        app->RegisterMousePtHandler(m_combinedPointHandler.get());
        m_docEvents = std::make_unique<CPDE_AnnotDocEventHandler>(app, m_handlerMgr.get());
        app->RegisterDocEventHandler(m_docEvents.get());
        app->RegisterPOEventHandler(m_docEvents.get());
        m_pageEvents = std::make_unique<CPDE_AnnotPageEventHandler>(app, m_handlerMgr.get());
        app->RegisterPageEventHandler(m_pageEvents.get());
        m_preferences = std::make_unique<CPDE_AnnotPrefereneHandler>(app, this);
        app->RegisterPreferenceHandler(m_preferences.get());
        m_propertySrc = std::make_unique<CPDE_AnnotPropertySrc>(app, m_handlerMgr.get());
        m_propertyNotify = std::make_unique<CPDE_AnnotPropertyNotify>(
            app, m_handlerMgr.get(), m_propertySrc.get());
        // Without a property box the source and its notifier are still made but stay unregistered.
        if (IPropertyBox* box = ::GetPropertyBox(app))
            box->RegisterSource(0, 1, m_propertySrc.get(), m_propertyNotify.get());
        // The select tool lives with the module: the host releases its tools before its modules.
        m_selectTool = std::make_unique<CPDE_AnnotSelectToolHandler>(app, m_handlerMgr.get(), this);
        app->RegisterTool(m_selectTool.get());
        m_appEvents = std::make_unique<CPDE_AnnotAppEventHandler>(
            app, m_captureHandler.get(), m_selectTool.get());
        app->RegisterAppEventHandler(m_appEvents.get());
        m_grids = std::make_unique<CPDE_AnnotGrids>(app);
        m_spellCheck = std::make_unique<CBA_SpellCheckMgr>(app);
    }
    return 1;
}

CBA_SpellCheckEngine* CPDE_AnnotModule::GetSpellChecker()
{
    return m_spellCheck ? m_spellCheck->GetEngine() : nullptr;
}

// Uses the dispatcher unchecked, so it may be called only after Load(). The same holds for the
// other plain forwards below.
void CPDE_AnnotModule::RegisterAnnotHandler(IPDE_AnnotHandler* handler)
{
    m_handlerMgr->RegisterAnnotHandler(handler);
}

IPDE_AnnotActPageHandler* CPDE_AnnotModule::SetActionPageHandler(
    int index, IPDE_AnnotActPageHandler* handler)
{
    // There are three slots, 0 to 2. The answer is the handler just stored, not the one it
    // replaces; an index out of range stores nothing and gives null.
    if (index < 0 || index > 2)
        return nullptr;
    return m_actionPageHandlers[size_t(index)] = handler;
}

IPDE_AnnotMarkupHandler* CPDE_AnnotModule::SetMarkupHandler(IPDE_AnnotMarkupHandler* handler)
{
    return m_handlerMgr->SetMarkupHandler(handler);
}

IPDE_AnnotMarkupHandler* CPDE_AnnotModule::GetMarkupHandler()
{
    return m_handlerMgr->GetMarkupHandler();
}

// Answers 1 on every path, also when no menu appears because there is no document, no property box
// or no selected annotation.
BOOL CPDE_AnnotModule::ShowContextMenu(IPDE_PageView* pageView, const QPoint& point)
{
    // One entry: the properties window for the annotation selection.
    constexpr int kCmdProperties = 1;
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    IPropertyBox* box = ::GetPropertyBox(m_pApp);
    if (!doc || !box || doc->CountSelectedAnnots() == 0)
        return 1;
    QString text;
    m_pApp->LoadString(text, nullptr, QByteArrayLiteral("BaseAnnot"), kPropertiesText);
    // Keeps the entry readable when the language data yields no text.
    if (text.isEmpty())
        text = QStringLiteral("&Properties");
    // The menu that is shown is the unnamed submenu. The local menu owns it, so both go away on
    // return.
    QMenu menu;
    QMenu* popup = menu.addMenu(QString());
    qx::host::SetMenuCommandId(popup->addAction(text), kCmdProperties);
    // Entries of the subtype handlers (the line handler's "Flip") run their own actions.
    if (IReader_UIMgr* ui = m_pApp->GetUIMgr())
        ui->FireContextMenuAdditions(popup, QByteArrayLiteral("Annot"));
    int x = 0;
    int y = 0;
    // The point arrives in the view's client coordinates, but the menu is placed in screen
    // coordinates.
    pageView->ClientToScreen(point.x(), point.y(), &x, &y);
    // Only the properties command needs work here; with any other result nothing more is done.
    if (m_pApp->ShowContextMenu(popup, x, y, 1, pageView->GetWindow(), nullptr, 1) ==
        kCmdProperties)
        box->ShowForType(0);
    return 1;
}

// The caller owns the result and ends it with Release(), which deletes it. The order is a
// snapshot, so a new iterator is needed after the page's annotations change.
IPDE_AnnotIterator* CPDE_AnnotModule::CreateAnnotIterator(
    IPDE_PEPage* page, const QByteArray& subtype, const QByteArray& kind)
{
    return new CPDE_AnnotIterator(page, subtype, kind);
}

IPropertyBox* CPDE_AnnotModule::GetPropertyBox()
{
    return ::GetPropertyBox(m_pApp);
}

const QCursor* CPDE_AnnotModule::GetCursor(int kind)
{
    // The bound comes from m_hCursors but the shape from kCursorShapes, so the array must not be
    // longer than the table's 12 entries.
    if (kind < 0 || kind >= int(m_hCursors.size()))
        return nullptr;
    // Each cursor is made on first use and kept. The caller gets a pointer that the module still
    // owns and must not delete it.
    auto& cursor = m_hCursors[size_t(kind)];
    if (!cursor)
        cursor = std::make_unique<QCursor>(kCursorShapes[kind]);
    return cursor.get();
}

// Adds to the selection and never removes from it. The focus goes to the first annotation newly
// added, in the page's index order.
void CPDE_AnnotModule::SelectAnnotsInRect(IPDE_PageView* pageView, const IntRect& rect)
{
    IPDE_PEPage* page = pageView ? pageView->GetPage() : nullptr;
    IPDE_PEDocument* doc = page ? page->GetDocument() : nullptr;
    if (!doc)
        return;
    CPDE_Annot* first = nullptr;
    for (int i = 0; i < page->CountAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(page->GetAnnot(i));
        // Annotations already selected are passed over, so they are not added twice and cannot
        // become the focus candidate.
        if (!annot || annot->IsSelected() || !m_handlerMgr->IsInteractiveForTool(annot))
            continue;
        IntRect box;
        // The annotation's rectangle is converted to device space first, because rect is given in
        // that space. Partial overlap is enough to select.
        annot->GetDeviceRect(pageView, annot->GetRect(), &box);
        if (!intersects(box, rect))
            continue;
        AddToSelection(doc, annot);
        if (!first)
            first = annot;
    }
    // If nothing new was hit, the focus stays where it was.
    if (!first)
        return;
    IPDE_AnnotMarkupHandler* markup = m_handlerMgr->GetMarkupHandler();
    // For a markup annotation the focus moves to the owner of its thread, if there is one, even
    // when that owner lies outside the rectangle.
    if (markup && markup->IsMarkupAnnot(first))
        if (CPDE_Annot* head = markup->GetThreadOwner(first))
            first = head;
    doc->SetFocusAnnot(first, 0);
}

void CPDE_AnnotModule::AddToSelection(IPDE_PEDocument* document, CPDE_Annot* annot)
{
    m_handlerMgr->AddToSelection(document, annot);
}

// One annotation without a handler, or whose handler refuses, blocks the whole selection. A null
// document or an empty selection answers 1, as nothing stands in the way.
BOOL CPDE_AnnotModule::CanDeleteSelection(IPDE_PEDocument* document)
{
    if (!document)
        return 1;
    for (int i = 0; i < document->CountSelectedAnnots(); ++i) {
        auto* annot = dynamic_cast<CPDE_Annot*>(document->GetSelectedAnnot(i));
        IPDE_AnnotHandler* handler = m_handlerMgr->GetHandlerForAnnot(annot);
        if (!handler || !handler->CanDelete(annot))
            return 0;
    }
    return 1;
}

BOOL CPDE_AnnotModule::CanDeleteAnnot(CPDE_Annot* annot)
{
    return m_handlerMgr->CanDeleteAnnot(annot);
}

// All or nothing: the selection is deleted only if every selected annotation may go. Otherwise the
// call does nothing and reports nothing.
void CPDE_AnnotModule::DeleteSelection(IPDE_PEDocument* document)
{
    if (!document || !CanDeleteSelection(document))
        return;
    m_handlerMgr->DeleteSelection(document, false);
}

BOOL CPDE_AnnotModule::DeleteAnnot(CPDE_Annot* annot)
{
    return m_handlerMgr->DeleteAnnotation(annot);
}

IGlobalWnd* CPDE_AnnotModule::GetCommonControls()
{
    return GetGlobalWndInterface(m_pApp);
}

// Marks added here are kept by the dispatcher and painted by
// CPDE_AnnotDocEventHandler::OnEndDraw().
void CPDE_AnnotModule::AddDragMarkRect(IPDE_PageView* pageView, const IntRect& rect)
{
    m_handlerMgr->DragMark().AddRect(pageView, rect);
}

int CPDE_AnnotModule::AddDragMarkPoint(
    IPDE_PageView* pageView, const QPoint& point, int pointType, int kind)
{
    return m_handlerMgr->DragMark().AddPoint(pageView, point, pointType, kind);
}

void CPDE_AnnotModule::ClearDragMarks()
{
    m_handlerMgr->DragMark().Clear();
}

// ---- Document and application events ----

void CPDE_AnnotDocEventHandler::refreshPropertyBox(bool currentType)
{
    // A hidden box is left alone. Switching documents keeps the type that is on show, while
    // changed document objects send the box back to type 0.
    IPropertyBox* box = GetPropertyBox(m_app);
    if (box && box->IsBoxVisible())
        box->ShowType(currentType ? box->GetCurrentType() : 0);
}

void CPDE_AnnotDocEventHandler::OnDocumentActivated(CPE_Document* doc)
{
    (void)doc;
    refreshPropertyBox(true);
}

void CPDE_AnnotDocEventHandler::OnDocumentDeactivated(IPDE_PEDocument* doc)
{
    (void)doc;
    refreshPropertyBox(true);
}

// Draws the marks at the end of a view's drawing, so that they lie on top of the content.
void CPDE_AnnotDocEventHandler::OnEndDraw(IPDE_DocView* view, QPainter* dc)
{
    m_mgr->DragMark().Draw(view, dc);
}

void CPDE_AnnotDocEventHandler::OnDocObjectsChanged()
{
    refreshPropertyBox(false);
}

// Runs before the page changes and drops the document's whole selection, whichever page is
// affected.
void CPDE_AnnotDocEventHandler::OnWillChangePage(IPDE_PEDocument* doc, int pageIndex,
    const qx::pdfcore::Rect* mediaBox, const qx::pdfcore::Rect* cropBox)
{
    (void)pageIndex;
    (void)mediaBox;
    (void)cropBox;
    if (doc)
        doc->ClearSelectedAnnots();
}

// Acts only on deactivation. The mouse button may then be released over another application, so a
// drag or marquee still open is brought to an end here. Either pointer may be null.
void CPDE_AnnotAppEventHandler::OnActivateApp(BOOL active)
{
    if (active)
        return;
    if (m_capture)
        m_capture->FinishInterruptedDrag();
    if (m_tool)
        m_tool->EndMarquee();
}

IPDE_AnnotSelectionListener* CPDE_AnnotModule::AddSelectionListener(
    IPDE_AnnotSelectionListener* listener)
{
    return m_handlerMgr->AddSelectionListener(listener);
}

// Gives the same key for every a and b; LoadPopupMenuText() tells the texts apart by their number.
// out must not be null, since it is written unchecked.
QString* CPDE_AnnotModule::GetPopupMenuStringKey(QString* out, int a, int b)
{
    (void)a;
    (void)b;
    *out = QStringLiteral("BasicAnnotModule::LoadPopupMenuString");
    return out;
}

// Without the grids object the answer is 0 and both lists stay as they were.
BOOL CPDE_AnnotModule::GetGridLines(
    IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y)
{
    return m_grids ? m_grids->GetGridLines(pageView, x, y) : 0;
}

BOOL CPDE_AnnotModule::GetMajorGridLines(
    IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y)
{
    return m_grids ? m_grids->GetMajorGridLines(pageView, x, y) : 0;
}

// Without the grids object the point is converted without snapping and still counts as success. A
// null view answers 0 and leaves px and py untouched.
int CPDE_AnnotModule::DeviceToPageSnapped(
    IPDE_PageView* pageView, int x, int y, float* px, float* py)
{
    if (!pageView)
        return 0;
    if (m_grids)
        return m_grids->DeviceToPageSnapped(pageView, x, y, px, py);
    pageView->DevicePointToPage(x, y, px, py);
    return 1;
}

int CPDE_AnnotModule::DeviceRectToPageSnapped(
    IPDE_PageView* pageView, int left, int top, int right, int bottom, Rect* out)
{
    if (!pageView || !out)
        return 0;
    if (m_grids) {
        m_grids->DeviceRectToPageSnapped(pageView, left, top, right, bottom, out);
        return 1;
    }
    pageView->DeviceRectToPage(left, top, right, bottom, *out);
    return 1;
}

namespace {

// Removes leading ASCII white space only; trailing blanks stay, as they can be part of a file
// name.
QString trimmedStart(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() &&
        (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\n' || s[i] == u'\v' || s[i] == u'\f' ||
            s[i] == u'\r'))
        ++i;
    return s.mid(i);
}

}  // namespace

// Expresses target relative to the folder that holds base. With base /a/b/c.pdf and target
// /a/d/e.pdf the folders are /a/b and /a/d, they share one part, and the result is ../d/e.pdf.
QString* CPDE_AnnotModule::MakeRelativePath(
    QString* out, const QString& base, const QString& target)
{
    QString b = trimmedStart(base);
    QString t = trimmedStart(target);
    // Paths with different first characters, such as two drive letters, have no common root, so
    // the target is given back with only its leading blanks removed. This comes before the slashes
    // are unified, so its backslashes remain.
    if (b.isEmpty() || t.isEmpty() || b[0] != t[0]) {
        *out = t;
        return out;
    }
    b.replace(u'\\', u'/');
    t.replace(u'\\', u'/');
    // The last part of base counts as a file name, so a folder passed as base needs a closing
    // slash. A path without a slash gives -1, which is raised to 0 because left() with a negative
    // length would return the whole string.
    const QString baseFolder = b.left(std::max<qsizetype>(b.lastIndexOf(u'/'), 0));
    const qsizetype cut = t.lastIndexOf(u'/');
    const QString targetFolder = t.left(std::max<qsizetype>(cut, 0));
    // With no slash cut is -1, so mid(0) takes the whole target as the file name.
    const QString fileName = t.mid(cut + 1);
    // File names on Linux are case-sensitive: folders are compared exactly.
    if (baseFolder == targetFolder) {
        *out = fileName;
        return out;
    }
    // Skipping empty parts keeps a leading or doubled slash from counting as a folder.
    const QStringList from = baseFolder.split(u'/', Qt::SkipEmptyParts);
    const QStringList to = targetFolder.split(u'/', Qt::SkipEmptyParts);
    qsizetype common = 0;
    while (common < from.size() && common < to.size() && from[common] == to[common])
        ++common;
    // One step up for each base folder beyond the common ones, then down into the target's. From
    // a/b/c to a/d this gives ../../d/ before the file name.
    QString result;
    for (qsizetype i = common; i < from.size(); ++i)
        result += QStringLiteral("../");
    for (qsizetype i = common; i < to.size(); ++i)
        result += to[i] + u'/';
    *out = result + fileName;
    return out;
}

// ---- Factory and look-ups ----

IPDE_Module* CreateBaseAnnotModule(PDE_HINSTANCE instance, IPDE_App* app)
{
    return qx::host::plainModuleFactory<CPDE_AnnotModule>(instance, app);
}

// Gives null if there is no application, no module of that name, or one of another class.
IPDE_Annot* GetBaseAnnotInterface(IPDE_App* app)
{
    if (!app)
        return nullptr;
    return dynamic_cast<CPDE_AnnotModule*>(app->GetModuleByName(QByteArrayLiteral("BaseAnnot")));
}

void* GetBaseAnnotFormatPanel(IPDE_App* app)
{
    (void)app;
    return nullptr;
}

QString LoadPopupMenuText(IPDE_App* app, int index)
{
    // "Undo", "Redo", "Cu&t", "&Copy", "P&aste", "&Delete", "&Select All".
    static constexpr int kTexts[] = {19745, 19746, 19747, 19748, 19749, 19750, 19792};
    // A null app already ends here, since GetBaseAnnotInterface() answers null for it, so
    // LoadString() below has an application to call. The valid indexes are 0 to 6; index 2, for
    // example, loads text 19747.
    IPDE_Annot* annots = GetBaseAnnotInterface(app);
    if (!annots || index < 0 || index >= int(std::size(kTexts)))
        return {};
    QString key;
    annots->GetPopupMenuStringKey(&key, 0, index);
    QString out;
    app->LoadString(out, nullptr, key.toUtf8(), kTexts[index]);
    return out;
}

// Writes out only on success, so the caller has to set a default first. The first element of the
// destination is either a page number, taken as it is, or a page dictionary, which is looked up in
// the document.
void GetDestPageIndex(IPDE_PEDocument* document, const qx::pdfcore::Object& dest, int* out)
{
    if (!out || !dest.isArray())
        return;
    const qx::pdfcore::Object first = dest.at(0);
    if (first.isNumber()) {
        *out = int(first.toInt());
        return;
    }
    // Only the dictionary form needs a document; a numeric page works with a null one.
    qx::pdfcore::Document* pdf = document ? document->GetPDFDocument() : nullptr;
    if (!pdf || !first.isDictionary())
        return;
    try {
        *out = qx::pdfcore::pageIndexOf(*pdf, first);
    } catch (const qx::pdfcore::PdfError&) {}
}

// Answers the position of the mode's name in the table plus one, so XYZ gives 1 and FitR gives 5.
// An unknown name leaves out unchanged, so the caller should preset it.
void GetDestZoomMode(const qx::pdfcore::Object& dest, int* out)
{
    static const char* const modes[] = {
        "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
    if (!out)
        return;
    const std::string name = dest.at(1).toName();
    for (int i = 0; i < 8; ++i)
        if (name == modes[i]) {
            *out = i + 1;
            return;
        }
}

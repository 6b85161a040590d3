/*
 * Lets the user type into a text field on the page and writes the result back to the form. The
 * field's flags become window styles, an edit window is created from them and filled with the
 * stored value, and keys and commands go to that edit. Until SaveData runs, typed text lives only
 * in the edit; SaveData then stores the value, rebuilds the appearances and adds an undo item to
 * the document. While the edit has the focus, CFFL_EditFocus connects the input method and opens
 * an undo context of its own for typing, and both are closed again when the focus leaves.
 */
#include "forms/text_field.h"

#include "annot/edit_input.h"
#include "editing/undo.h"
#include "forms/auto_complete.h"
#include "forms/form_filler.h"
#include "forms/undo_items.h"
#include "host/app.h"
#include "host/input_method.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"
#include "pdfcore/context.h"
#include "pdfcore/form.h"
#include "pdfcore/textpage.h"
#include "view/doc_view.h"
#include "view/page_view.h"

#include <QPainter>
#include <QRegularExpression>

namespace {

// Field flags read here.
constexpr int kFlagMultiline = 0x1000;
// PDF counts flag bits from 1, so Password, bit 14, is 1 << 13 = 0x2000, and Comb, bit 25, is 1 <<
// 24 = 0x1000000.
constexpr int kFlagPassword = 0x2000;
constexpr int kFlagDoNotSpellCheck = 0x400000;
constexpr int kFlagDoNotScroll = 0x800000;
constexpr int kFlagComb = 0x1000000;
constexpr int kFlagRichText = 0x2000000;

IPDE_PEDocument* documentOf(CBF_Widget* widget)
{
    IPDE_PEPage* page = widget ? widget->GetPage() : nullptr;
    return page ? page->GetDocument() : nullptr;
}

}  // namespace

// Finds the text area of a multiline field and answers false, with *out untouched, when not even
// one line fits inside the border. Width 100, height 20, border 1 and font 12 give an inner height
// of 18, above 14. The top drops by 3 + 1 to 15, which leaves exactly 14, so the border is given
// back and the result is {2, 1, 99, 16}.
bool TextFieldPlateRect(
    float width, float height, float border, float fontSize, qx::pdfcore::Rect* out)
{
    // A font size of 0 means automatic size in PDF; 8 stands in for it so that the margins have
    // something to be measured by.
    const float f = fontSize <= 0 ? 8 : fontSize;
    const qx::pdfcore::Rect inner {border, border, width - border, height - border};
    if (!(inner.height() > f + 2))
        return false;
    qx::pdfcore::Rect box = inner;
    box.x0 += border;
    box.y1 -= f / 4 + border;
    if (!(box.height() > f + 2)) {
        box.y1 += border;
        // The last step when the top margin leaves too little room. With height 17, border 1 and
        // font 12 the box would be 12 high, less than 14, so the whole inner rectangle of height
        // 15 is used.
        if (box.height() < f + 2)
            box = inner;
    }
    *out = box;
    return true;
}

// Judges by the normal appearance as it is drawn, not by the field's value: the text is read back
// from the stream and compared with its box. Without an appearance, or for a field that is not
// multiline or must not scroll, the answer is false.
bool TextFieldOverflows(CBF_Widget* widget)
{
    const int flags = widget ? widget->GetFieldFlags() : 0;
    if (!(flags & kFlagMultiline) || (flags & kFlagDoNotScroll))
        return false;
    IPDE_PEDocument* doc = documentOf(widget);
    qx::pdfcore::Document* pdf = doc ? doc->GetPDFDocument() : nullptr;
    const qx::pdfcore::Object form = widget->GetAppearanceStream("N");
    if (!pdf || !form.isDictionary())
        return false;
    const qx::pdfcore::Object bbox = form.get("BBox");
    if (!bbox.isArray() || bbox.size() < 4)
        return false;
    // The corners of a PDF rectangle may come in either order, so they are sorted before use.
    const float left = std::min(bbox.at(0).toReal(), bbox.at(2).toReal());
    const float right = std::max(bbox.at(0).toReal(), bbox.at(2).toReal());
    const float bottom = std::min(bbox.at(1).toReal(), bbox.at(3).toReal());
    const float top = std::max(bbox.at(1).toReal(), bbox.at(3).toReal());
    if (!(left < right && bottom < top))
        return false;
    try {
        const qx::pdfcore::TextPage text =
            qx::pdfcore::TextPage::loadForm(*pdf, form, qx::pdfcore::Matrix::identity(), false);
        // The y axis points up in form space, so text that runs out of the field goes below the
        // bottom edge. One character whose box starts lower is enough. A stream that cannot be
        // read counts as not overflowing.
        for (const qx::pdfcore::TextChar& c : text.chars())
            if (c.box.y0 < bottom)
                return true;
    } catch (const qx::pdfcore::PdfError&) {}
    return false;
}

void DrawOverflowMarker(QPainter* painter, const qx::pdfcore::IntRect& device)
{
    if (!painter)
        return;
    // The device rectangle may be flipped, so the larger coordinates give the right and bottom
    // edges. The marker is a 15 by 15 square in that corner.
    const int right = std::max(device.x0, device.x1);
    const int bottom = std::max(device.y0, device.y1);
    const QRect square(right - 15, bottom - 15, 15, 15);
    painter->save();
    // The rectangle is already in device pixels, so the painter's own transform has to be off
    // while the marker is drawn; restore brings it back.
    painter->resetTransform();
    painter->fillRect(square, Qt::black);
    // Insets of 6 and 2 leave a bar 3 wide and 11 high; the next line turns it on its side, and
    // together they form a white plus.
    painter->fillRect(square.adjusted(6, 2, -6, -2), Qt::white);
    painter->fillRect(square.adjusted(2, 6, -2, -6), Qt::white);
    painter->restore();
}

bool FillerRightToLeft(IPDE_App* app)
{
    // The language of the application is just the default; a stored direction wins over it.
    const int rtlDefault = app && app->IsRightToLeftLanguage() ? 1 : 0;
    IReader_RegistryManager* registry = app ? app->GetRegistryManager() : nullptr;
    return (registry ? registry->GetProfileInt(QStringLiteral("ContentEditor\\Editing"),
                           QStringLiteral("MPDirection"), rtlDefault)
                     : rtlDefault) != 0;
}

CFFL_TextField::CFFL_TextField(IPDE_App* app, CBF_Widget* widget)
    : CFFL_FormFiller(app, widget)
    , m_focus(app, this, this)
    , m_autoComplete(GetAutoCompleteService(app))
{}

CFFL_TextField::~CFFL_TextField()
{
    // The edits go before the bridge and the undo context they refer to.
    DestroyWindows();
}

PWL_CREATEPARAM CFFL_TextField::GetCreateParam()
{
    // Starts from the base filler's parameters and adds styles, so what the base has set is kept.
    PWL_CREATEPARAM cp = CFFL_FormFiller::GetCreateParam();
    const int flags = m_widget->GetFieldFlags();
    if (flags & kFlagPassword)
        cp.dwFlags |= PES_PASSWORD;
    if (!(flags & kFlagDoNotSpellCheck)) {
        cp.dwFlags |= PES_SPELLCHECK;
        // Created once and kept by the filler, because the edit gets a plain pointer to it.
        // Windows created later share the same object.
        if (!m_spellCheck)
            m_spellCheck =
                std::make_unique<CPDE_AnnotSpellCheck>(m_app, QStringLiteral("FormFiller"));
        cp.pSpellCheck = m_spellCheck.get();
    }
    if (flags & kFlagMultiline) {
        // Multiline text starts at the top and wraps, while a single line is centred vertically by
        // PES_CENTER. The horizontal position is set apart from this, from the field's alignment,
        // where PES_MIDDLE is the centre.
        cp.dwFlags |= PES_MULTILINE | PES_AUTORETURN | PES_TOP;
        if (!(flags & kFlagDoNotScroll))
            cp.dwFlags |= PES_AUTOSCROLL | PWL_STYLE_VSCROLL;
    } else {
        cp.dwFlags |= PES_CENTER;
        if (!(flags & kFlagDoNotScroll))
            cp.dwFlags |= PES_AUTOSCROLL;
    }
    if (flags & kFlagComb)
        cp.dwFlags |= PES_CHARARRAY;
    if (flags & kFlagRichText)
        cp.dwFlags |= PES_RICH;
    cp.dwFlags |= PES_UNDO;
    switch (m_widget->GetAlignment()) {
    case 1:
        cp.dwFlags |= PES_MIDDLE;
        break;
    case 2:
        cp.dwFlags |= PES_RIGHT;
        break;
    default:
        cp.dwFlags |= PES_LEFT;
        break;
    }
    if (FillerRightToLeft(m_app))
        cp.dwFlags |= PWL_STYLE_RTL;
    // Focus changes of the edit come back to this filler, which passes them on to m_focus.
    cp.pFocusHandler = this;
    return cp;
}

namespace {

// A rich-text entry of the field ("RV", "DS"): a text string or a stream of UTF-8 text.
QString richEntry(CBF_Widget* widget, const char* key)
{
    CPDF_FormField* field = widget ? widget->GetFormField() : nullptr;
    if (!field)
        return {};
    try {
        const qx::pdfcore::Object value = field->dictionary().get(key);
        // The PDF standard allows both forms for these entries. Other types, a missing entry and a
        // read error give an empty string, which callers take as no rich text or no style.
        if (value.isString())
            return value.toText();
        if (value.isStream())
            return QString::fromUtf8(value.readDecoded());
    } catch (const qx::pdfcore::PdfError&) {}
    return {};
}

// Text compared without the surrounding blanks and without line breaks.
QString comparable(QString text)
{
    // Line breaks are dropped and not unified, so "one\r\ntwo" and "one\rtwo" both become "onetwo"
    // and match.
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text.trimmed();
}

// Plain text as rich content: one paragraph a line.
QString richOfPlain(const QString& text)
{
    QString body;
    // "\r\n" stands first in the pattern so that it counts as one break: "a\r\nb" gives two
    // paragraphs, not three with an empty one between. Escaping keeps a "<" in the value from
    // being read as markup.
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        body += QStringLiteral("<p>") + line.toHtmlEscaped() + QStringLiteral("</p>");
    return QStringLiteral("<body xmlns=\"http://www.w3.org/1999/xhtml\">") + body +
        QStringLiteral("</body>");
}

}  // namespace

CPWL_Wnd* CFFL_TextField::NewPDFWindow(const PWL_CREATEPARAM& cp, IPDE_PageView* pageView)
{
    (void)pageView;
    auto* edit = new CPWL_Edit;
    edit->Create(cp);
    const Rect rect = m_widget->GetRect();
    // The edit works in the upright space of the text. A widget 20 wide and 200 high that is
    // turned by 90 gets an area of 200 by 20. The absolute value is enough, since -90 and 90 both
    // swap the sides.
    const int rotation = std::abs(m_widget->GetFormControl() ? m_widget->GetRotation() : 0) % 360;
    float width = rect.width();
    float height = rect.height();
    if (rotation == 90 || rotation == 270)
        std::swap(width, height);
    float border = float(m_widget->GetBorderWidth());
    const int style = m_widget->GetBorderStyle();
    // Beveled and inset borders take twice the width, because their shading lies inside the line,
    // so the text has to start further in.
    if (style == PBS_BEVELED || style == PBS_INSET)
        border *= 2;
    const int flags = m_widget->GetFieldFlags();
    IPDE_PEDocument* doc = documentOf(m_widget);
    if (flags & kFlagMultiline) {
        if (doc && doc->GetXFAType() > 0) {
            edit->GetEdit()->SetPlateRect({0, 0, width, height}, true);
        } else {
            Rect plate;
            // When no line fits, no plate rectangle is set and the edit keeps the one it was
            // created with.
            if (TextFieldPlateRect(width, height, border, m_widget->GetFontSize(), &plate))
                edit->GetEdit()->SetPlateRect(plate, false);
        }
    }
    if (CFFL_IFormFiller* dispatcher = GetFormFillerInterface(m_app))
        edit->SetFillerNotify(dispatcher);
    const int maxLen = m_widget->GetMaxLen();
    if (maxLen > 0) {
        // The maximum length means two things: for a comb field it is the number of cells that
        // share the width, otherwise a limit on typing. A comb flag without a length has no effect
        // here.
        if (flags & kFlagComb) {
            edit->SetCharArray(maxLen);
            edit->SetAlignFormatV(1, true);
        } else {
            edit->SetLimitChar(maxLen);
        }
    }
    if (m_widget->IsRichText()) {
        // The rich value, unless another writer changed "V" so that it no longer matches it.
        QString rich = richEntry(m_widget, "RV");
        if (rich.isEmpty())
            rich = m_widget->GetValue();
        const QString style = richEntry(m_widget, "DS");
        IFX_Edit* engine = edit->GetEdit();
        engine->SetRichTextXML(rich, &style, 0, true);
        const QString value = m_widget->GetValue();
        // The comparison needs the plain text as the engine reads it, so the rich value is loaded
        // first and replaced if it disagrees with "V". Plain text wins, at the price of the
        // formatting.
        if (comparable(value) != comparable(engine->GetText()))
            engine->SetRichTextXML(richOfPlain(value), &style, 0, true);
    } else {
        edit->SetText(m_widget->GetValue());
    }
    return edit;
}

CPWL_Edit* CFFL_TextField::GetEdit(IPDE_PageView* pageView, bool create)
{
    // Null when there is no window for this view or the window is not an edit, so callers test the
    // result.
    return dynamic_cast<CPWL_Edit*>(GetPDFWindow(pageView, create));
}

BOOL CFFL_TextField::OnChar(CPDE_Annot* annot, unsigned ch, unsigned flags)
{
    IPDE_PageView* pageView = GetCurPageView();
    if (ch == 13 && !(m_widget->GetFieldFlags() & kFlagMultiline)) {
        // Enter switches a single-line field between editing and closed. If it was open, the data
        // are committed before the window is destroyed, since the typed text exists only there. If
        // it was closed, the window is opened and focused, and the key goes on to the base
        // handler.
        m_valid = !m_valid;
        InvalidateViewBox(pageView);
        if (!m_valid) {
            CommitData(pageView);
            DestroyPDFWindow(pageView);
            if (m_autoComplete)
                m_autoComplete->Close();
            return 1;
        }
        if (CPWL_Wnd* wnd = GetPDFWindow(pageView, true)) {
            wnd->SetFocus();
            if (m_autoComplete)
                m_autoComplete->Attach(m_widget, pageView, GetEdit(pageView));
        }
    }
    if (ch == 27) {
        // Escape gives up the edit without a commit, and the key goes no further.
        EscapeFiller(pageView, true);
        if (m_autoComplete)
            m_autoComplete->Close();
        return 1;
    }
    const BOOL handled = CFFL_FormFiller::OnChar(annot, ch, flags);
    if (handled && m_autoComplete)
        if (CPWL_Edit* edit = GetEdit(pageView)) {
            // Suggestions are updated after the base handler, so that the edit already contains
            // the new character. The full field name is the key, the same one that SaveData
            // records values under.
            QString name;
            m_widget->GetFieldFullName(&name);
            m_autoComplete->UpdateFrom(name, edit, false);
        }
    return handled;
}

BOOL CFFL_TextField::OnSetFocus(CPDE_Annot* annot)
{
    const BOOL answer = CFFL_FormFiller::OnSetFocus(annot);
    IPDE_PageView* pageView = GetCurPageView();
    CPWL_Edit* edit = GetEdit(pageView);
    // When a key is down as the focus arrives, the whole text is selected, so that typing replaces
    // it.
    if (edit && CFFL_InputTracker::KeyDown())
        edit->SelectAll();
    if (edit && m_autoComplete)
        m_autoComplete->Attach(m_widget, pageView, edit);
    return answer;
}

BOOL CFFL_TextField::OnKillFocus(CPDE_Annot* annot)
{
    const BOOL answer = CFFL_FormFiller::OnKillFocus(annot);
    if (m_autoComplete)
        m_autoComplete->Close();
    return answer;
}

BOOL CFFL_TextField::OnLButtonUp(
    IPDE_PageView* pageView, CPDE_Annot* annot, unsigned nFlags, const QPoint& point)
{
    // The base handler goes first, so that an edit it opens for the click can be attached to
    // auto-complete.
    const BOOL answer = CFFL_FormFiller::OnLButtonUp(pageView, annot, nFlags, point);
    if (CPWL_Edit* edit = GetEdit(pageView); edit && m_autoComplete)
        m_autoComplete->Attach(m_widget, pageView, edit);
    return answer;
}

// ---- Edit commands ----

CPWL_Edit* CFFL_TextField::editForCommand()
{
    // Menu commands come without a page view, so one is derived: the view of the page that holds
    // the focused annotation, or the current page view when nothing has the focus. Null means that
    // the command has nothing to work on.
    IPDE_PEDocument* doc = documentOf(m_widget);
    IPDE_DocView* view = doc ? doc->GetCurrentDocView() : nullptr;
    if (!view)
        return nullptr;
    IPDE_PageView* pageView = nullptr;
    auto* focus = dynamic_cast<CPDE_Annot*>(doc->GetFocusAnnot());
    if (focus && focus->GetPage())
        pageView = view->GetPageView(focus->GetPage()->GetPageIndex());
    else
        pageView = view->GetCurrentPageView();
    return GetEdit(pageView);
}

BOOL CFFL_TextField::CanSelectAll()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanSelectAll();
}

BOOL CFFL_TextField::CanDelete()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanClear();
}

// A password field never hands its text to the clipboard.
BOOL CFFL_TextField::CanCopy()
{
    CPWL_Edit* edit = editForCommand();
    return edit && !m_widget->IsPassword() && edit->CanCopy();
}

BOOL CFFL_TextField::CanCut()
{
    CPWL_Edit* edit = editForCommand();
    return edit && !m_widget->IsPassword() && edit->CanCut();
}

BOOL CFFL_TextField::CanPaste()
{
    CPWL_Edit* edit = editForCommand();
    return edit && edit->CanPaste();
}

void CFFL_TextField::SelectAll()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->SelectAll();
}

void CFFL_TextField::DeleteSelection()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->Clear();
}

void CFFL_TextField::Copy()
{
    // CanCopy answers true only with an edit at hand, so the second lookup is used without a test.
    // Cut relies on CanCut in the same way, and both inherit the password rule from there.
    if (CanCopy())
        editForCommand()->CopyText();
}

void CFFL_TextField::Cut()
{
    if (CanCut())
        editForCommand()->CutText();
}

void CFFL_TextField::Paste()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->PasteText();
}

void CFFL_TextField::DeselectAll()
{
    if (CPWL_Edit* edit = editForCommand())
        edit->SetSel(-1, -1);
}

// ---- Action data and state ----

void CFFL_TextField::GetActionData(IPDE_PageView* pageView, int trigger, PDE_FieldActionData& data)
{
    switch (trigger) {
    case 4:
    case 5:
        // Triggers 4 and 5 get the stored field value, while 12 and 14 get what the edit shows
        // now, which may not be committed yet.
        data.value = m_widget->GetValue();
        break;
    case 12:
        if (CPWL_Edit* edit = GetEdit(pageView)) {
            data.fieldFull = edit->IsTextFull() ? 1 : 0;
            data.value = edit->GetText();
            // A full edit has no room for the new text, so the change is emptied before the action
            // sees it.
            if (data.fieldFull) {
                data.change.clear();
                data.changeEx.clear();
            }
        }
        break;
    case 14:
        if (CPWL_Edit* edit = GetEdit(pageView))
            data.value = edit->GetText();
        break;
    default:
        break;
    }
}

void CFFL_TextField::SetActionData(
    IPDE_PageView* pageView, int trigger, const PDE_FieldActionData& data)
{
    // Trigger 12 is the one whose result flows back: the selection the action left is replaced by
    // its change text. For the others the edit stays as it is.
    if (trigger != 12)
        return;
    if (CPWL_Edit* edit = GetEdit(pageView)) {
        edit->SetFocus();
        edit->SetSel(data.selStart, data.selEnd);
        edit->ReplaceSel(data.change);
    }
}

void CFFL_TextField::SaveState(IPDE_PageView* pageView)
{
    if (CPWL_Edit* edit = GetEdit(pageView)) {
        // Without an edit the state saved earlier stays as it was.
        edit->GetSel(m_savedStart, m_savedEnd);
        m_savedText = edit->GetText();
    }
}

void CFFL_TextField::RestoreState(IPDE_PageView* pageView)
{
    // The edit is created if needed, because the window may have been destroyed since SaveState.
    // The text goes in before the selection, whose positions refer to it.
    if (CPWL_Edit* edit = GetEdit(pageView, true)) {
        edit->SetText(m_savedText);
        edit->SetSel(m_savedStart, m_savedEnd);
    }
}

CPWL_Wnd* CFFL_TextField::ResetPDFWindow(IPDE_PageView* pageView, bool keepValue)
{
    return RecreatePDFWindow(pageView, keepValue);
}

BOOL CFFL_TextField::IsDataChanged(IPDE_PageView* pageView)
{
    CPWL_Edit* edit = GetEdit(pageView);
    if (!edit)
        return 0;
    QString value = m_widget->GetValue();
    const int maxLen = m_widget->GetMaxLen();
    // An edit limited to the maximum length cannot show more than that. With a length of 3 the
    // stored value "ABCDE" is compared as "ABC", so a field that was merely opened does not count
    // as changed.
    if (maxLen > 0 && maxLen < value.size())
        value.truncate(maxLen);
    return value != edit->GetText() ? 1 : 0;
}

void CFFL_TextField::SaveData(IPDE_PageView* pageView)
{
    CPWL_Edit* edit = GetEdit(pageView);
    if (!edit)
        return;
    // The old value, and for rich fields the old "RV", must be read before SetFieldValue
    // overwrites them; the undo item needs both sides. Plain fields leave the rich strings empty.
    const QString oldValue = m_widget->GetValue();
    const QString newValue = edit->GetText();
    QString oldRich;
    QString newRich;
    if (m_widget->IsRichText()) {
        oldRich = richEntry(m_widget, "RV");
        const QString style = richEntry(m_widget, "DS");
        edit->GetEdit()->GetRichTextXML(newRich, &style, false);
        m_widget->SetFieldValue(newValue, false, newRich.toUtf8());
    } else {
        m_widget->SetFieldValue(newValue, false);
    }
    // The value is stored first, then the appearances are rebuilt from it, then the widgets are
    // repainted. Another order would show the old text.
    m_widget->ResetFieldAppearances(1);
    m_widget->InvalidateFieldWidgets();
    IPDE_PEDocument* doc = documentOf(m_widget);
    if (doc)
        doc->SetModified();
    // The text of a password field is kept out of the auto-complete store.
    if (m_autoComplete && !m_widget->IsPassword()) {
        QString name;
        m_widget->GetFieldFullName(&name);
        m_autoComplete->Record(name, newValue);
    }
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc)
        undo->AddItem(doc,
            new CFFL_UndoItem_TextField(m_app, m_widget->GetPage(), m_widget->GetAnnotDict(),
                oldValue, newValue, oldRich, newRich),
            kUndoDocumentStack);
}

BOOL CFFL_TextField::IsFieldFull(IPDE_PageView* pageView)
{
    CPWL_Edit* edit = GetEdit(pageView);
    return edit && edit->IsTextFull() ? 1 : 0;
}

// ---- Focus of the edit: input method and the typing undo context ----

CFFL_EditFocus::CFFL_EditFocus(IPDE_App* app, CFFL_FormFiller* filler, IPWL_Edit_Notify* notify)
    : m_app(app)
    , m_filler(filler)
    , m_notify(notify)
{}

CFFL_EditFocus::~CFFL_EditFocus()
{
    // The open context holds the address of this object for its callback, so it has to be popped
    // before the object goes.
    if (m_undoContext)
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->PopUndoContext(m_undoContext);
}

IPDE_PEDocument* CFFL_EditFocus::document() const
{
    return documentOf(m_filler->GetWidget());
}

// The document's own undo reached an open field: what was typed is dropped with the window, as
// an undo of the document does with a focused field.
void CFFL_EditFocus::undoContextEnded(std::uintptr_t value)
{
    // The value is the address passed to PushUndoContext. Escaping the filler drops the typed
    // text, then the document's focus is taken away so that the closed field does not keep it.
    auto* self = reinterpret_cast<CFFL_EditFocus*>(value);
    IPDE_PEDocument* doc = self ? self->document() : nullptr;
    if (!doc)
        return;
    self->m_filler->EscapeFiller(self->m_filler->GetCurPageView(), true);
    doc->SetFocusAnnot(nullptr, 0);
}

void CFFL_EditFocus::OnSetFocus(CPWL_Wnd* wnd)
{
    auto* edit = dynamic_cast<CPWL_Edit*>(wnd);
    // The class name is compared as well as the type, so an edit of a derived class that reports
    // another name gets neither the input bridge nor the undo context.
    if (!edit || wnd->GetClassName() != "CPWL_Edit")
        return;
    m_inputBridge = std::make_unique<CPDE_AnnotEditInputMethod>(edit);
    if (IPDE_InputMethod* input = m_app ? m_app->GetActiveInputMethod() : nullptr) {
        input->SetHandler(m_inputBridge.get());
        input->Activate();
    }
    IPDE_PEDocument* doc = document();
    // The test of m_undoContext keeps repeated focus events from pushing a second context, as one
    // loss of focus pops just one.
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc && !m_undoContext) {
        undo->PushUndoContext(doc, &CFFL_EditFocus::undoContextEnded, std::uintptr_t(this));
        m_undoContext = doc;
    }
    edit->SetEditNotify(m_notify);
}

void CFFL_EditFocus::OnKillFocus(CPWL_Wnd* wnd)
{
    auto* edit = dynamic_cast<CPWL_Edit*>(wnd);
    if (!edit || wnd->GetClassName() != "CPWL_Edit")
        return;
    if (IPDE_InputMethod* input = m_app ? m_app->GetActiveInputMethod() : nullptr) {
        input->ClearHandler();
    }
    auto* bridge = static_cast<CPDE_AnnotEditInputMethod*>(m_inputBridge.get());
    // The bridge goes only if it still serves the edit that loses the focus; one already made for
    // another edit stays. The input method has let go of its handler before this.
    if (bridge && bridge->GetEdit() == edit)
        m_inputBridge.reset();
    if (m_undoContext) {
        IPDE_PEDocument* doc = m_undoContext;
        // Cleared before the pop, so that code run by the pop finds no open context and cannot pop
        // it again.
        m_undoContext = nullptr;
        if (IPDE_Undo* undo = GetUndoInterface(m_app))
            undo->PopUndoContext(doc);
    }
    edit->SetEditNotify(nullptr);
}

// Each closed typing run of the edit is one step of the field's own undo context.
void CFFL_EditFocus::OnAddUndo(CPWL_EditCtrl* edit)
{
    IPDE_PEDocument* doc = document();
    if (IPDE_Undo* undo = GetUndoInterface(m_app); undo && doc && edit)
        undo->AddItem(
            doc, new CFFL_EditUndoItem(edit, QStringLiteral("Input Data")), kUndoContextStack);
}

void CFFL_TextField::OnSetFocus(CPWL_Wnd* wnd)
{
    m_focus.OnSetFocus(wnd);
}

void CFFL_TextField::OnKillFocus(CPWL_Wnd* wnd)
{
    m_focus.OnKillFocus(wnd);
}

void CFFL_TextField::OnAddUndo(CPWL_EditCtrl* edit)
{
    m_focus.OnAddUndo(edit);
}

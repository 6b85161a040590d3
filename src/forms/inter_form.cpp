/*
 * Ties the core form of a document to the widget objects on its pages. FindWidgetAnnot turns a
 * control into its page object and remembers the pair in m_widgets, which the appearance, repaint
 * and hide steps rely on. Changes in the core form come back as After... notifications, which
 * recalculate, rebuild appearances where needed and then repaint. Reset and import raise
 * m_resetNesting around their work, so that calculation waits until the end.
 */
#include "forms/inter_form.h"

#include "annot/annot_handler.h"
#include "annot/annot_module.h"
#include "document/core_annot.h"
#include "forms/appearance.h"
#include "forms/base_form.h"
#include "forms/widget.h"
#include "host/app.h"
#include "host/pe_document.h"
#include "pdfcore/page.h"
#include "view/doc_view.h"

#include <QApplication>
#include <QCursor>
#include <QFile>

using qx::pdfcore::Object;

namespace {

// Two indirect objects are the same when their numbers agree, which holds only within one
// document. Otherwise the objects themselves are compared.
bool sameDict(const Object& a, const Object& b)
{
    if (a.isIndirect() && b.isIndirect())
        return a.objectNumber() == b.objectNumber();
    return a == b;
}

}  // namespace

CBF_InterForm::CBF_InterForm(IBaseForm* module, IPDE_PEDocument* document, IBF_FormNotify* notify)
    : m_document(document)
    , m_module(module)
    , m_notify(notify)
{
    qx::pdfcore::Document* pdf = document ? document->GetPDFDocument() : nullptr;
    // Without a PDF document the form is built on an empty one, so m_form is set in either case
    // and the methods use it unchecked.
    m_form = std::make_unique<CPDF_InterForm>(pdf ? *pdf : qx::pdfcore::Document());
    m_form->setNotify(this);
}

CBF_InterForm::~CBF_InterForm()
{
    // The core form holds this object as its notification target, so it goes first, while the
    // other members still exist. The widget objects in the map are not deleted here.
    m_form.reset();
    m_widgets.clear();
}

int CBF_InterForm::ImportComments(const QString& path)
{
    // The comments of a form-data file: an FDF file's through the markup handler, an XFDF
    // file's through the comments service; both into this form's document.
    IPDE_App* app = m_document ? m_document->GetApp() : nullptr;
    QFile file(path);
    if (!app || path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray head = file.read(20);
    file.close();
    // The mark may stand anywhere in the first 20 bytes, so a few stray bytes before it do no
    // harm. Whatever lacks it is handed on as XFDF.
    if (head.contains("%FDF")) {
        IPDE_Annot* annots = GetBaseAnnotInterface(app);
        IPDE_AnnotMarkupHandler* markup = annots ? annots->GetMarkupHandler() : nullptr;
        return markup ? markup->ImportFdfComments(path, m_document) : 0;
    }
    IPDE_CommentsAnnot* comments = app->GetCommentsService();
    return comments ? comments->ImportXfdf(m_document, path, 1) : 0;
}

BOOL CBF_InterForm::IsHighlightFields()
{
    return m_module ? m_module->IsHighlightFields() : 0;
}

std::uint32_t CBF_InterForm::GetHighlightColor()
{
    return m_module ? m_module->GetHighlightColor() : 0;
}

// ---- Widget objects ----

CPDE_Annot* CBF_InterForm::FindWidgetAnnot(CPDF_FormControl* control)
{
    if (!control || !m_document)
        return nullptr;
    if (auto it = m_widgets.find(control); it != m_widgets.end())
        return it->second;
    qx::pdfcore::Document* pdf = m_document->GetPDFDocument();
    if (!pdf)
        return nullptr;
    const Object widget = control->widget();
    IPDE_PEPage* page = nullptr;
    // /P names the page only while the page's /Annots still holds the widget.
    const Object p = widget.get("P");
    if (p.isDictionary()) {
        const int index = qx::pdfcore::pageIndexOf(*pdf, p);
        const Object annots = index >= 0 ? p.get("Annots") : Object();
        for (int a = 0; a < annots.size() && !page; ++a)
            if (sameDict(annots.at(a), widget))
                page = m_document->GetPage(index);
    }
    // Reached when /P is missing or out of date. Every page's /Annots is searched in turn, which
    // is slow in a long document, but a successful lookup is remembered.
    if (!page) {
        const std::vector<Object> pages = qx::pdfcore::pageDictionaries(*pdf);
        for (int i = 0; i < int(pages.size()) && !page; ++i) {
            const Object annots = pages[i].get("Annots");
            for (int a = 0; a < annots.size(); ++a) {
                if (sameDict(annots.at(a), widget)) {
                    page = m_document->GetPage(i);
                    break;
                }
            }
        }
    }
    if (!page)
        return nullptr;
    page->GetPDFPage();
    // Loading the page may have registered the widget already.
    if (auto it = m_widgets.find(control); it != m_widgets.end())
        return it->second;
    CReader_Annot* annot = page->FindAnnotByDict(widget);
    if (!annot)
        annot = page->AddAnnotDict(widget, -1);
    auto* object = dynamic_cast<CPDE_Annot*>(annot);
    if (!object)
        return nullptr;
    m_widgets[control] = object;
    return object;
}

// The map is keyed by control, so the widget has to be searched by value. It must be called before
// a widget object goes away, or FindWidgetAnnot would hand out a dead pointer. The pointer is only
// compared, not followed.
void CBF_InterForm::ForgetWidgetAnnot(const CPDE_Annot* widget)
{
    for (auto it = m_widgets.begin(); it != m_widgets.end();)
        it = it->second == widget ? m_widgets.erase(it) : std::next(it);
}

void CBF_InterForm::RemoveWidgetControl(const qx::pdfcore::Object& widget)
{
    CPDF_InterForm* form = GetInterForm();
    CPDF_FormControl* control = form ? form->controlByWidget(widget) : nullptr;
    if (!control)
        return;
    // The map entry is dropped first, while the control that serves as its key still belongs to
    // the form.
    m_widgets.erase(control);
    form->removeControl(widget);
}

int CBF_InterForm::RenameControl(CPDF_FormControl*& control, const QString& name)
{
    CPDF_FormControl* old = control;
    const int result = m_form->renameControl(control, name);
    // Renaming may replace the control object and changes the caller's pointer through the
    // reference. The widget entry is then moved to the new key; left under the old one, it would
    // be missed by the next lookup.
    if (control != old) {
        if (auto it = m_widgets.find(old); it != m_widgets.end()) {
            CPDE_Annot* widget = it->second;
            m_widgets.erase(it);
            m_widgets[control] = widget;
        }
    }
    return result;
}

// Rebuilds every control of the field. `value` may be null, and a widget that reports a formatted
// display text uses that text instead.
void CBF_InterForm::ResetFieldAppearance(
    CPDF_FormField* field, const QString* value, BOOL valueChanged)
{
    if (!field)
        return;
    for (int i = 0; i < field->countControls(); ++i) {
        CPDF_FormControl* control = field->control(i);
        auto* widget = dynamic_cast<CBF_Widget*>(FindWidgetAnnot(control));
        if (!widget) {
            // No widget object: the builders work on the dictionary alone.
            qx::forms::BuildContext context;
            context.form = m_form.get();
            context.service = m_module;
            context.document = m_document ? m_document->GetPDFDocument() : nullptr;
            context.widget = control->widget();
            qx::forms::BuildWidgetAppearance(context, field->type(), value, valueChanged != 0);
            continue;
        }
        QString display;
        BOOL formatted = 0;
        widget->GetDisplayValue(&display, &formatted);
        widget->ResetAppearance(formatted ? &display : value, valueChanged);
    }
}

// Only asks for a repaint, so a rebuilt appearance has to be in place before the call.
void CBF_InterForm::UpdateField(CPDF_FormField* field)
{
    if (!field)
        return;
    for (int i = 0; i < field->countControls(); ++i) {
        CPDE_Annot* widget = FindWidgetAnnot(field->control(i));
        if (widget && widget->GetPage())
            widget->GetPage()->InvalidateAnnotInOtherViews(nullptr, widget);
    }
}

void CBF_InterForm::CalculateFields(CPDF_FormField* field)
{
    (void)field;
    // During a reset or import this returns at once. If a reset changes 50 text fields, the 50
    // notifications calculate nothing, and AfterFormReset then makes one call that counts.
    if (m_resetNesting > 0)
        return;
    ++m_resetNesting;
    ++m_calculations;
    // No calculation scripts run: the program has no script engine for form fields. The wait
    // cursor of the original step is left out, as nothing waits.
    --m_resetNesting;
}

QString CBF_InterForm::GetDisplayValue(CPDF_FormField* field, int reserved, BOOL* formatted)
{
    (void)reserved;
    if (formatted)
        *formatted = 0;
    if (!field)
        return {};
    QString value = field->value();
    if (field->type() == qx::pdfcore::kFieldComboBox && field->countOptions() > 0) {
        // A combo box stores the export value but shows the label: for an option with value "DE"
        // and label "Germany" the result is "Germany". Text that matches no option has no selected
        // index and is returned as stored.
        const int selected = field->selectedIndex(0);
        if (selected >= 0)
            value = field->optionLabel(selected);
    }
    // This reports that the field has a format action; the text returned is not changed by it.
    if (formatted && field->additionalActions().get("F").isDictionary())
        *formatted = 1;
    return value;
}

// ---- Notifications ----

void CBF_InterForm::synchronize(CPDF_FormField* field)
{
    if (!field || m_suppressed.count(field))
        return;
    // Called for the side effect: each lookup creates and registers the widget object if it is not
    // there yet.
    for (int i = 0; i < field->countControls(); ++i)
        FindWidgetAnnot(field->control(i));
}

int CBF_InterForm::AfterValueChange(CPDF_FormField* field)
{
    synchronize(field);
    const int kind = field ? field->type() : 0;
    // The order matters: calculation first, then the appearance from the resulting text, then the
    // repaint that shows it. Other field types are handled by the two notifications below.
    if (kind == qx::pdfcore::kFieldComboBox || kind == qx::pdfcore::kFieldText) {
        CalculateFields(field);
        BOOL formatted = 0;
        const QString display = GetDisplayValue(field, 0, &formatted);
        ResetFieldAppearance(field, formatted ? &display : nullptr, 1);
        UpdateField(field);
    }
    return 0;
}

int CBF_InterForm::AfterSelectionChange(CPDF_FormField* field)
{
    synchronize(field);
    if (field && field->type() == qx::pdfcore::kFieldListBox) {
        CalculateFields(field);
        ResetFieldAppearance(field, nullptr, 1);
        UpdateField(field);
    }
    return 0;
}

// Unlike the two notifications above, this one repaints without rebuilding the appearance.
int CBF_InterForm::AfterCheckedStatusChange(CPDF_FormField* field)
{
    synchronize(field);
    const int kind = field ? field->type() : 0;
    if (kind == qx::pdfcore::kFieldCheckBox || kind == qx::pdfcore::kFieldRadioButton) {
        CalculateFields(field);
        UpdateField(field);
    }
    return 0;
}

int CBF_InterForm::BeforeFormReset(CPDF_InterForm* form)
{
    (void)form;
    // Raised before anything else, so that value changes from here on do not start a calculation.
    // Each Before call needs its After call, or calculation would stay blocked.
    ++m_resetNesting;
    // For this XFA type all widget objects are created before the listener and the reset run.
    if (m_document && m_document->GetXFAType() == 2) {
        for (int i = 0; i < m_form->countFields(); ++i) {
            CPDF_FormField* field = m_form->field(i);
            for (int c = 0; c < field->countControls(); ++c)
                FindWidgetAnnot(field->control(c));
        }
    }
    if (m_notify)
        m_notify->BeforeFormReset(this);
    return 0;
}

int CBF_InterForm::AfterFormReset(CPDF_InterForm* form)
{
    (void)form;
    // The count has to drop before CalculateFields, which would otherwise return without doing
    // anything. The listener is told last.
    --m_resetNesting;
    CalculateFields(nullptr);
    if (m_notify)
        m_notify->AfterFormReset(this);
    return 0;
}

int CBF_InterForm::BeforeFormImportData(CPDF_InterForm* form)
{
    (void)form;
    ++m_resetNesting;
    return 0;
}

int CBF_InterForm::AfterFormImportData(CPDF_InterForm* form)
{
    (void)form;
    // As after a reset, the count drops first so that the one calculation for the whole import
    // gets through.
    --m_resetNesting;
    CalculateFields(nullptr);
    return 0;
}

// ---- Actions ----

std::vector<CPDF_FormField*> CBF_InterForm::GetActionFields(const Object& action)
{
    std::vector<CPDF_FormField*> out;
    const bool hide = action.get("S").isName("Hide");
    Object list = action.get(hide ? "T" : "Fields");
    std::vector<Object> entries;
    if (list.isArray()) {
        for (int i = 0; i < list.size(); ++i)
            entries.push_back(list.at(i));
    } else if (!list.isNull()) {
        entries.push_back(list);
    }
    for (const Object& entry : entries) {
        CPDF_FormField* field = nullptr;
        if (entry.isString())
            field = m_form->fieldByFullName(entry.toText());
        else if (entry.isDictionary())
            field = m_form->fieldByDict(entry);
        if (field)
            out.push_back(field);
    }
    return out;
}

BOOL CBF_InterForm::HideFields(const Object& action)
{
    // A missing "H" means hide.
    const bool hide = action.get("H").toBool(true);
    BOOL found = 0;
    for (CPDF_FormField* field : GetActionFields(action)) {
        for (int i = 0; i < field->countControls(); ++i) {
            auto* widget = dynamic_cast<CPDE_Annot*>(FindWidgetAnnot(field->control(i)));
            if (!widget)
                continue;
            // The result says that at least one widget was found, even if its flags were already
            // as wanted.
            found = 1;
            // All three hiding flags are cleared first, so showing a field works whichever of them
            // had hidden it. Other flags keep their state.
            int flags =
                widget->GetFlags() & ~(kAnnotFlagInvisible | kAnnotFlagHidden | kAnnotFlagNoView);
            if (hide)
                flags |= kAnnotFlagHidden;
            widget->SetFlags(flags);
            if (widget->GetPage())
                widget->GetPage()->InvalidateAnnotInOtherViews(nullptr, widget);
        }
    }
    return found;
}

BOOL CBF_InterForm::ResetFields(const Object& action)
{
    if (!action.contains("Fields"))
        return m_form->resetForm(true) ? 1 : 0;
    // Bit 0 turns the list round: with Flags 1 and a list of "a" and "b", every field but those
    // two is reset. Without "Fields" the whole form is reset above.
    const bool exclude = (action.get("Flags").toInt(0) & 1) != 0;
    return m_form->resetForm(GetActionFields(action), exclude, true) ? 1 : 0;
}

// ---- The catalog's field list ----

void CBF_InterForm::RepairFieldsArray(CPE_CorePage* page)
{
    if (!page)
        return;
    // This runs first because it can add fields found on the page, and the count and the loop
    // below must see them.
    m_form->fixPageFields(page->dictionary());
    if (m_form->hadAcroForm())
        return;
    const qx::pdfcore::Document& doc = m_form->document();
    Object root = qx::pdfcore::catalog(doc);
    if (!root.get("AcroForm").isDictionary()) {
        // A document without fields gets no form.
        if (m_form->countFields() == 0)
            return;
        root.set("AcroForm", Object::newDictionary(doc));
    }
    // Read again from the catalog, since the dictionary may only just have been added. An existing
    // "Fields" array is left as it is.
    Object acroForm = root.get("AcroForm");
    if (acroForm.get("Fields").isArray())
        return;
    Object fields = Object::newArray(doc);
    for (int i = 0; i < m_form->countFields(); ++i) {
        Object dict = m_form->field(i)->dictionary();
        // Entries go in as references. A dictionary that is already indirect keeps its object
        // number, and a direct one is made an object of the document first.
        fields.append(dict.isIndirect() ? dict : Object::addIndirect(doc, dict));
    }
    acroForm.set("Fields", fields);
}

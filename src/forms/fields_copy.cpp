/*
 * Rebuilds the form fields of copied pages in the target document's form. CopyPagesWidgets first
 * maps every usable source page to its target page, then walks the source pages' widget
 * annotations and hands each control to CopyControl. That makes a control under the same full
 * name, copies the shared properties, then merges options, value and default by field type. One
 * copier serves the whole run, so its page mappings hold for all widgets. The caller links each
 * new widget to its page, because the copy itself carries no page entry.
 */
#include "forms/fields_copy.h"

#include "document/page_structure.h"
#include "pdfcore/object_copier.h"
#include "pdfcore/page.h"

#include <algorithm>

using qx::pdfcore::Document;
using qx::pdfcore::FormControl;
using qx::pdfcore::FormField;
using qx::pdfcore::FormFieldType;
using qx::pdfcore::Object;

namespace qx::forms {

// Copies what a widget and its field hold: page-tree nodes and pages that were not copied
// alongside are dropped, as are other widgets and fields reached through "Parent" or "Kids".
class FieldObjectCopier : public qx::pdfcore::ObjectCopier {
public:
    using ObjectCopier::ObjectCopier;

protected:
    // An object counts as a field or widget by its "Subtype" or by having "FT"; refusing these
    // keeps an action that names another field from pulling that field into the target.
    bool accepts(Object object) override
    {
        const Object type = object.get("Type");
        if (type.isName("Pages") || type.isName("Page"))
            return false;
        return !object.get("Subtype").isName("Widget") && !object.contains("FT");
    }
    // Cuts the links that lead upwards, whatever they hold. Otherwise copying one small dictionary
    // could climb to its field or page and from there reach much of the source document.
    Object copyEntry(Object dictionary, std::string_view key, Object value) override
    {
        if (key == "Parent" || key == "P")
            return {};
        return ObjectCopier::copyEntry(dictionary, key, value);
    }
};

}  // namespace qx::forms

namespace {

// Pairs are label first, value second; copyOptions builds its pairs in the same order, so the two
// can be compared directly.
std::vector<std::pair<QString, QString>> optionPairs(const FormField* field)
{
    std::vector<std::pair<QString, QString>> out;
    for (int i = 0; i < field->countOptions(); ++i)
        out.emplace_back(field->optionLabel(i), field->optionValue(i));
    return out;
}

// Builds one "Opt" entry. Equal label and value give a plain string; otherwise the array holds the
// value before the label, so label "Red" with value "r" becomes [(r) (Red)].
Object optionEntry(const Document& doc, const QString& label, const QString& value)
{
    if (label == value)
        return Object::textString(value);
    Object pair = Object::newArray(doc);
    pair.append(Object::textString(value));
    pair.append(Object::textString(label));
    return pair;
}

constexpr int kFieldFlagMultiSelect = 0x200000;

}  // namespace

// m_copies is built from the member m_target, not from the moved-from parameter. This relies on
// m_target being declared before m_copies in the class.
CBF_FiledsCopy::CBF_FiledsCopy(Document target, Document source, CPDF_InterForm* targetForm)
    : m_targetForm(targetForm)
    , m_target(std::move(target))
    , m_source(std::move(source))
    , m_copies(std::make_unique<qx::forms::FieldObjectCopier>(m_target))
{}

// Defined here because the header only forward-declares FieldObjectCopier, and the unique_ptr
// needs the complete type to delete it.
CBF_FiledsCopy::~CBF_FiledsCopy() = default;

// The mapping is keyed by object number, so a pair in which either page is a direct object is
// ignored. Map pages before copying anything that may refer to them.
void CBF_FiledsCopy::MapPage(const Object& sourcePage, const Object& targetPage)
{
    if (sourcePage.isIndirect() && targetPage.isIndirect())
        m_copies->map(sourcePage.objectNumber(), targetPage.objectNumber());
}

Object CBF_FiledsCopy::CopyObject(const Object& source)
{
    if (source.isNull())
        return Object::null();
    return m_copies->copy(source);
}

Object CBF_FiledsCopy::newWidget(const QString& fullName, FormFieldType type, FormField* existing)
{
    (void)existing;
    FormControl* control = m_targetForm->newControl(type, fullName);
    return control ? control->widget() : Object();
}

// Writes through the widget and field handles, although they are passed by value. "Ff" and "DA"
// are looked up with inheritance and stored directly, since the source's parent fields are not
// copied along.
void CBF_FiledsCopy::copyCommon(FormControl* source, Object widget, Object field)
{
    const Object from = source->widget();
    const Object fromField = source->field()->dictionary();
    const Object tu = fromField.get("TU");
    if (tu.isString() && !tu.toText().isEmpty())
        field.set("TU", CopyObject(tu));
    const Object ff = qx::pdfcore::inheritedFieldAttribute(fromField, "Ff");
    if (ff.isInteger())
        field.set("Ff", Object::integer(ff.toInt()));
    for (const char* key : {"F", "BS", "Border", "MK", "Rect", "A", "AA", "H", "AP"}) {
        const Object value = from.get(key);
        if (value.isNull())
            continue;
        Object copy = CopyObject(value);
        if (copy.isNull())
            continue;
        // Actions are stored by reference.
        if ((std::string_view(key) == "A" || std::string_view(key) == "AA") && !copy.isIndirect())
            copy = Object::addIndirect(m_target, copy);
        widget.set(key, copy);
    }
    const Object da = qx::pdfcore::inheritedFieldAttribute(from, "DA");
    if (da.isString()) {
        widget.set("DA", Object::string(da.toBytes()));
        // The font the text names goes into the target's default resources.
        const QList<QByteArray> tokens = da.toBytes().simplified().split(' ');
        // Looks for a name, a size and the Tf operator in a row. In "/Helv 12 Tf 0 g", i = 0
        // matches and the name is "Helv"; the search ends at the first match.
        for (int i = 0; i + 2 < tokens.size(); ++i) {
            if (tokens[i].startsWith('/') && tokens[i + 2] == "Tf") {
                const std::string name = tokens[i].mid(1).toStdString();
                const Object font =
                    qx::pdfcore::catalog(m_source).getPath("AcroForm/DR/Font").get(name);
                if (font.isNull())
                    break;
                Object form = qx::pdfcore::catalog(m_target).get("AcroForm");
                if (!form.get("DR").isDictionary())
                    form.set("DR", Object::newDictionary(m_target));
                Object dr = form.get("DR");
                if (!dr.get("Font").isDictionary())
                    dr.set("Font", Object::newDictionary(m_target));
                Object fonts = dr.get("Font");
                // A font the target already has under this name is kept, so fields already using
                // it do not change.
                if (!fonts.contains(name))
                    fonts.set(name, CopyObject(font));
                break;
            }
        }
    }
}

// Appends the source options that are not in `before`, the target's options from before this
// control was added. With (A, a) there and (A, a), (B, b) in the source, only (B, b) is added.
// With `select`, the new entry, now the last one, takes the source's selection state.
void CBF_FiledsCopy::copyOptions(FormField* source, FormField* target,
    const std::vector<std::pair<QString, QString>>& before, bool select)
{
    Object field = target->dictionary();
    if (!field.get("Opt").isArray())
        field.set("Opt", Object::newArray(m_target));
    Object opt = field.get("Opt");
    for (int i = 0; i < source->countOptions(); ++i) {
        const std::pair<QString, QString> pair(source->optionLabel(i), source->optionValue(i));
        if (std::find(before.begin(), before.end(), pair) != before.end())
            continue;
        opt.append(optionEntry(m_target, pair.first, pair.second));
        if (select)
            target->setOptionSelection(
                target->countOptions() - 1, source->isOptionSelected(i), true);
    }
}

FormControl* CBF_FiledsCopy::CopyControl(FormControl* source)
{
    if (!source || !m_targetForm)
        return nullptr;
    FormField* from = source->field();
    const QString name = from->fullName();
    const FormFieldType type = from->type();
    // A signature field that has a value is signed, and it is not copied.
    if (type == qx::pdfcore::kFieldSignature &&
        !qx::pdfcore::inheritedFieldAttribute(from->dictionary(), "V").isNull())
        return nullptr;
    // Both lookups must come before newWidget: afterwards the name would also find a field that
    // was only just created, and `existing` could no longer tell a merge from a new field.
    FormField* existing = m_targetForm->fieldByFullName(name);
    const std::vector<std::pair<QString, QString>> before =
        existing ? optionPairs(existing) : std::vector<std::pair<QString, QString>>();
    Object widget = newWidget(name, type, existing);
    if (widget.isNull())
        return nullptr;
    FormControl* control = m_targetForm->controlByWidget(widget);
    if (!control)
        return nullptr;
    FormField* target = control->field();
    Object field = target->dictionary();
    copyCommon(source, widget, field);
    const Object fromDict = from->dictionary();
    const Object value = qx::pdfcore::inheritedFieldAttribute(fromDict, "V");
    const Object defaultValue = qx::pdfcore::inheritedFieldAttribute(fromDict, "DV");
    switch (type) {
    case qx::pdfcore::kFieldCheckBox:
    case qx::pdfcore::kFieldRadioButton: {
        // "AS" is not among the keys copyCommon takes over, so the state that picks the widget's
        // appearance is carried here.
        const Object as = source->widget().get("AS");
        if (as.isName())
            widget.set("AS", Object::name(as.toName()));
        // The default is written only by the control whose on state it names. For a radio group
        // with default "B", copying the button "A" leaves "DV" alone and copying "B" sets it.
        if (defaultValue.isName() &&
            QByteArray::fromStdString(defaultValue.toName()) == source->onStateName())
            field.set("DV", Object::name(defaultValue.toName()));
        if (source->isChecked())
            target->checkControl(target->controlIndex(control), true, false);
        else if (!existing)
            field.set("V", Object::name("Off"));
        break;
    }
    case qx::pdfcore::kFieldComboBox:
        copyOptions(from, target, before, false);
        if (!defaultValue.isNull())
            field.set("DV", CopyObject(defaultValue));
        // Set after the options are merged, so that the source's choices are already in the
        // target's list.
        target->setValue(from->value(), true);
        break;
    case qx::pdfcore::kFieldListBox:
        // An existing list that allows one selection is cleared first, so the source's selection
        // replaces the old one; a multi-select list keeps its own and gains the source's.
        if (existing && !(target->flags() & kFieldFlagMultiSelect))
            target->clearSelection(false);
        if (!defaultValue.isNull())
            field.set("DV", CopyObject(defaultValue));
        if (!value.isNull()) {
            for (int i = 0; i < from->countOptions(); ++i)
                if (from->isOptionSelected(i))
                    target->setValue(from->optionValue(i), true);
        }
        copyOptions(from, target, before, true);
        break;
    case qx::pdfcore::kFieldText:
        if (!defaultValue.isNull())
            field.set("DV", CopyObject(defaultValue));
        if (!value.isNull())
            field.set("V", CopyObject(value));
        break;
    case qx::pdfcore::kFieldSignature: {
        const Object lock = fromDict.get("Lock");
        if (!lock.isNull()) {
            Object copy = CopyObject(lock);
            // The lock dictionary is stored by reference, so a direct copy is first made an
            // indirect object of the target.
            field.set("Lock", copy.isIndirect() ? copy : Object::addIndirect(m_target, copy));
        }
        break;
    }
    default:
        break;
    }
    // Several widgets now share one field, and an appearance copied with one of them may show a
    // value the field no longer has; the flag asks viewers to rebuild appearances.
    if (target->countControls() > 1 && !m_targetForm->needAppearances())
        m_targetForm->setNeedAppearances(true);
    return control;
}

int qx::forms::CopyPagesWidgets(CPDF_InterForm* target, int targetFirst, const Document& source,
    const std::vector<int>& sourcePages)
{
    if (!target || source.isNull())
        return 0;
    const Document& doc = target->document();
    // The source's form, read once while a scope of it lives (the parts of a split).
    const std::shared_ptr<CPDF_InterForm> fromForm = qx::document::scopedTable<CPDF_InterForm>(
        source, "Fields", [&] { return std::make_shared<CPDF_InterForm>(source); });
    CPDF_InterForm& from = *fromForm;
    CBF_FiledsCopy copier(doc, source, target);
    // Pages are paired in a pass of their own, before any widget is copied, so an action on the
    // first page that leads to the last one finds its copy.
    std::vector<std::pair<Object, Object>> pairs;
    for (size_t i = 0; i < sourcePages.size(); ++i) {
        const Object sourcePage = qx::pdfcore::pageDictionary(source, sourcePages[i]);
        // The target index follows the position in the list even when a pair is skipped: with
        // targetFirst 5 and source pages {2, 0}, page 2 goes with page 5 and page 0 with page 6.
        const Object targetPage = qx::pdfcore::pageDictionary(doc, targetFirst + int(i));
        if (!sourcePage.isDictionary() || !targetPage.isDictionary())
            continue;
        copier.MapPage(sourcePage, targetPage);
        pairs.emplace_back(sourcePage, targetPage);
    }
    int copied = 0;
    for (auto& [sourcePage, targetPage] : pairs) {
        from.fixPageFields(sourcePage);
        if (!targetPage.get("Annots").isArray())
            targetPage.set("Annots", Object::newArray(doc));
        Object annots = targetPage.get("Annots");
        const Object sourceAnnots = sourcePage.get("Annots");
        for (int a = 0; a < sourceAnnots.size(); ++a) {
            const Object annot = sourceAnnots.at(a);
            if (!annot.isDictionary() || !annot.get("Subtype").isName("Widget"))
                continue;
            FormControl* control = from.controlByWidget(annot);
            // A widget the source form has no control for is offered to addControl, and is passed
            // over if that gives none either.
            if (!control)
                control = from.addControl(annot);
            if (!control)
                continue;
            // A signature field is not merged into one of the same name. This also means that of
            // several widgets of one unsigned signature field, only the first is copied.
            if (control->field()->type() == qx::pdfcore::kFieldSignature &&
                target->fieldByFullName(control->field()->fullName()))
                continue;
            FormControl* copy = copier.CopyControl(control);
            if (!copy)
                continue;
            Object widget = copy->widget();
            annots.append(widget);
            // The copy has no "P" of its own, so the link back to the page is set here, to the
            // target page whose "Annots" now lists the widget.
            widget.set("P", Object::reference(doc, targetPage.objectNumber()));
            ++copied;
        }
    }
    return copied;
}

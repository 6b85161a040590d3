/*
 * Models a document's interactive form as fields and their widgets, on top of the PDF
 * dictionaries. InterForm walks /Fields once when constructed and owns the FormFields, which own
 * their FormControls; getters read the dictionaries at each call and setters write to them
 * directly. Lookups go through maps keyed by object number and a name index built on demand, so
 * adding or removing a field must keep these in step. Where a change is announced, a negative
 * answer from a Before handler cancels it before anything is written, and the After handler runs
 * once the dictionaries are updated.
 */
#include "pdfcore/form.h"

#include "pdfcore/document_internal.h"

#include <algorithm>

namespace qx::pdfcore {

namespace {

// Bounds both the climb through /Parent and the descent through /Kids, for chains of direct
// dictionaries that have no object number to remember.
constexpr int kMaxTreeDepth = 64;

// Two indirect objects are the same when their numbers are, whatever they hold. An indirect and a
// direct one never match, and two direct ones are compared with ==.
bool sameDict(const Object& a, const Object& b)
{
    if (a.isIndirect() || b.isIndirect())
        return a.isIndirect() && b.isIndirect() && a.objectNumber() == b.objectNumber();
    return a == b;
}

// Walks the /Parent chain from `dict`, stopping at a dictionary met before.
template <class Visit> void walkParents(const Object& dict, Visit visit)
{
    std::set<int> seen;
    Object node = dict;
    for (int depth = 0; depth < kMaxTreeDepth && node.isDictionary(); ++depth) {
        if (node.isIndirect() && !seen.insert(node.objectNumber()).second)
            return;
        // The visitor returns true to end the walk and false to go on to the parent.
        if (visit(node))
            return;
        node = node.get("Parent");
    }
}

// An array gives the text of its first entry, so a list box with several values shows only the
// first here. Numbers, null and an empty array give an empty string.
QString objectText(const Object& value)
{
    if (value.isName())
        return QString::fromStdString(value.toName());
    if (value.isString())
        return value.toText();
    if (value.isArray() && value.size() > 0)
        return objectText(value.at(0));
    return {};
}

bool isWidgetDict(const Object& dict)
{
    return dict.get("Subtype").isName("Widget");
}

// A kid is a field (not just a widget) when it has a name, or kids of its own without being a
// widget.
bool isFieldNode(const Object& kid)
{
    return kid.contains("T") || (!isWidgetDict(kid) && kid.contains("Kids"));
}

}  // namespace

// Returns the value nearest to `dict`, starting with its own, so a field's entry overrides its
// parent's. A null entry counts as absent, and the result is null when no node of the chain has
// the key.
Object inheritedFieldAttribute(const Object& dict, std::string_view key)
{
    Object found;
    walkParents(dict, [&](const Object& node) {
        Object value = node.get(key);
        if (value.isNull())
            return false;
        found = value;
        return true;
    });
    return found;
}

QString fieldFullName(const Object& field)
{
    QStringList parts;
    // The visitor never stops the walk, and prepending puts the outermost name first: a field
    // "city" under "address" gives "address.city". Nodes without a text /T, such as plain widgets,
    // add nothing.
    walkParents(field, [&](const Object& node) {
        Object t = node.get("T");
        if (t.isString())
            parts.prepend(t.toText());
        return false;
    });
    return parts.join(QLatin1Char('.'));
}

// ---- FormControl ----

QByteArray FormControl::onStateName() const
{
    // The on state has no fixed name; it is the first appearance key other than "Off". A stream
    // here is a single appearance with no states, so it is passed over, and the down appearances
    // are tried when the normal ones name no state.
    Object n = m_widget.getPath("AP/N");
    if (n.isDictionary() && !n.isStream()) {
        for (const std::string& key : n.keys())
            if (key != "Off")
                return QByteArray::fromStdString(key);
    }
    Object d = m_widget.getPath("AP/D");
    if (d.isDictionary() && !d.isStream()) {
        for (const std::string& key : d.keys())
            if (key != "Off")
                return QByteArray::fromStdString(key);
    }
    return QByteArrayLiteral("Yes");
}

bool FormControl::isChecked() const
{
    const std::string as = m_widget.get("AS").toName();
    // A missing /AS counts as unchecked, and so does a state that is not this widget's own on
    // state.
    return !as.empty() && as != "Off" && QByteArray::fromStdString(as) == onStateName();
}

bool FormControl::isDefaultChecked() const
{
    // /DV belongs to the field, so in a radio group it marks just the buttons whose on state it
    // names.
    Object dv = inheritedFieldAttribute(m_field->dictionary(), "DV");
    return dv.isName() && QByteArray::fromStdString(dv.toName()) == onStateName();
}

int FormControl::alignment() const
{
    // The widget's own entry wins, then the field and its parents, then the form's default. A
    // value outside 0 to 2 falls back to 0, which is left-aligned.
    Object q = m_widget.get("Q");
    if (!q.isInteger())
        q = inheritedFieldAttribute(m_field->dictionary(), "Q");
    if (!q.isInteger())
        q = m_field->form()->acroForm().get("Q");
    const int value = int(q.toInt(0));
    return value >= 0 && value <= 2 ? value : 0;
}

QByteArray FormControl::defaultAppearance() const
{
    Object da = m_widget.get("DA");
    // The same three steps as for the alignment, but a value that is not a string is passed over
    // at each.
    if (!da.isString())
        da = inheritedFieldAttribute(m_field->dictionary(), "DA");
    if (!da.isString())
        da = m_field->form()->acroForm().get("DA");
    return da.toBytes();
}

int FormControl::rotation() const
{
    Object r = mk().get("R");
    if (!r.isNumber())
        return 0;
    // The remainder keeps its sign in C++, so -90 stays -90 and becomes 270 below, while 450 gives
    // 90. The result lies in 0 to 359 but need not be a multiple of 90.
    int value = int(r.toInt()) % 360;
    return value < 0 ? value + 360 : value;
}

int FormControl::highlightingMode() const
{
    const std::string h = m_widget.get("H").toName();
    if (h == "N")
        return 0;
    if (h == "O")
        return 2;
    if (h == "P")
        return 3;
    if (h == "T")
        return 4;
    // Invert, the PDF default, also stands for a missing or unknown /H.
    return 1;
}

QString FormControl::exportValue() const
{
    // For check boxes and radio buttons /Opt runs parallel to the widgets, so the control's
    // position in its field picks the entry. The on state name serves when the array is missing or
    // too short.
    Object opt = inheritedFieldAttribute(m_field->dictionary(), "Opt");
    const int index = m_field->controlIndex(this);
    if (opt.isArray() && index >= 0 && index < opt.size())
        return objectText(opt.at(index));
    return QString::fromLatin1(onStateName());
}

// ---- FormField ----

FormField::FormField(InterForm* form, Object dict)
    : m_form(form)
    , m_dict(std::move(dict))
{}

FormField::~FormField() = default;

FormNotify* FormField::notify() const
{
    return m_form->notify();
}

FormFieldType FormField::type() const
{
    const std::string ft = inheritedFieldAttribute(m_dict, "FT").toName();
    const int ff = flags();
    // The push button bit is tested first and wins if the radio bit is set too; a button with
    // neither is a check box.
    if (ft == "Btn") {
        if (ff & kFieldFlagPushButton)
            return kFieldPushButton;
        return (ff & kFieldFlagRadio) ? kFieldRadioButton : kFieldCheckBox;
    }
    if (ft == "Ch")
        return (ff & kFieldFlagCombo) ? kFieldComboBox : kFieldListBox;
    if (ft == "Tx")
        return kFieldText;
    if (ft == "Sig")
        return kFieldSignature;
    return kFieldUnknown;
}

int FormField::flags() const
{
    return int(inheritedFieldAttribute(m_dict, "Ff").toInt(0));
}

QString FormField::alternateName() const
{
    return m_dict.get("TU").toText();
}

FormControl* FormField::control(int index) const
{
    return index >= 0 && index < countControls() ? m_controls[index].get() : nullptr;
}

int FormField::controlIndex(const FormControl* control) const
{
    for (int i = 0; i < countControls(); ++i)
        if (m_controls[i].get() == control)
            return i;
    return -1;
}

QString FormField::value() const
{
    return objectText(inheritedFieldAttribute(m_dict, "V"));
}

QString FormField::defaultValue() const
{
    return objectText(inheritedFieldAttribute(m_dict, "DV"));
}

int FormField::maxLen() const
{
    Object v = inheritedFieldAttribute(m_dict, "MaxLen");
    // A widget's own integer /MaxLen overrides the field's, and with several such widgets the last
    // one counts. A missing or negative limit gives 0.
    for (const auto& c : m_controls)
        if (Object own = c->widget().get("MaxLen"); own.isInteger())
            v = own;
    return std::max(0, int(v.toInt(0)));
}

bool FormField::setValue(const QString& value, bool notify)
{
    const FormFieldType kind = type();
    // A list box takes only values that match an option's export value. It goes through
    // setOptionSelection, which writes /I and /V together and sends the notifications itself.
    if (kind == kFieldListBox) {
        for (int i = 0; i < countOptions(); ++i)
            if (optionValue(i) == value)
                return setOptionSelection(i, true, notify);
        return false;
    }
    if (kind != kFieldText && kind != kFieldComboBox)
        return false;
    // Asked before the first write, so a refusal leaves the dictionary untouched.
    if (notify && this->notify() && this->notify()->BeforeValueChange(this, value) < 0)
        return false;
    m_dict.set("V", Object::textString(value));
    m_form->m_changed = true;
    // /I must follow /V, because selectedIndices trusts /I first: an old index would still report
    // the former option. Text that matches no option therefore removes /I.
    if (kind == kFieldComboBox) {
        int index = -1;
        for (int i = 0; i < countOptions() && index < 0; ++i)
            if (optionValue(i) == value)
                index = i;
        if (index >= 0) {
            Object indices = Object::newArray(m_form->document());
            indices.append(Object::integer(index));
            m_dict.set("I", indices);
        } else {
            m_dict.remove("I");
        }
    }
    if (notify && this->notify())
        this->notify()->AfterValueChange(this);
    return true;
}

int FormField::countOptions() const
{
    Object opt = inheritedFieldAttribute(m_dict, "Opt");
    return opt.isArray() ? opt.size() : 0;
}

QString FormField::optionLabel(int index) const
{
    Object item = inheritedFieldAttribute(m_dict, "Opt").at(index);
    // An option is either one text or a pair of export value and label. The label is the second
    // entry, or the first when the array has just one.
    if (item.isArray())
        return objectText(item.at(item.size() > 1 ? 1 : 0));
    return objectText(item);
}

QString FormField::optionValue(int index) const
{
    Object item = inheritedFieldAttribute(m_dict, "Opt").at(index);
    // The export value is the first entry of a pair: for ["DE", "Germany"] this gives "DE" and
    // optionLabel gives "Germany".
    return item.isArray() ? objectText(item.at(0)) : objectText(item);
}

std::vector<int> FormField::selectedIndices() const
{
    std::vector<int> out;
    // /I comes first because it can tell apart options that share an export value. Indices outside
    // the option list are dropped, and if none are left the selection is worked out from /V.
    Object indices = m_dict.get("I");
    if (indices.isArray()) {
        for (int i = 0; i < indices.size(); ++i) {
            const int index = int(indices.at(i).toInt(-1));
            if (index >= 0 && index < countOptions())
                out.push_back(index);
        }
        if (!out.empty())
            return out;
    }
    Object v = inheritedFieldAttribute(m_dict, "V");
    QStringList values;
    if (v.isArray()) {
        for (int i = 0; i < v.size(); ++i)
            values << objectText(v.at(i));
    } else if (!v.isNull()) {
        values << objectText(v);
    }
    // The match is by export value, so every option that has one of the values is reported, in
    // option order.
    for (int i = 0; i < countOptions(); ++i)
        if (values.contains(optionValue(i)))
            out.push_back(i);
    return out;
}

int FormField::countSelectedOptions() const
{
    return int(selectedIndices().size());
}

int FormField::selectedIndex(int n) const
{
    const std::vector<int> indices = selectedIndices();
    return n >= 0 && n < int(indices.size()) ? indices[n] : -1;
}

bool FormField::isOptionSelected(int index) const
{
    const std::vector<int> indices = selectedIndices();
    return std::find(indices.begin(), indices.end(), index) != indices.end();
}

// Keeps /I and /V in agreement. /V holds export values: a plain string for one option, an array
// for several, and both keys go when nothing is selected.
void FormField::writeSelection(const std::vector<int>& indices)
{
    if (indices.empty()) {
        m_dict.remove("I");
        m_dict.remove("V");
        return;
    }
    Object array = Object::newArray(m_form->document());
    for (int index : indices)
        array.append(Object::integer(index));
    m_dict.set("I", array);
    if (indices.size() == 1) {
        m_dict.set("V", Object::textString(optionValue(indices[0])));
    } else {
        Object values = Object::newArray(m_form->document());
        for (int index : indices)
            values.append(Object::textString(optionValue(index)));
        m_dict.set("V", values);
    }
}

bool FormField::clearSelection(bool notify)
{
    // The empty text tells the handler that no option will be left selected.
    if (notify && this->notify() && this->notify()->BeforeSelectionChange(this, {}) < 0)
        return false;
    writeSelection({});
    m_form->m_changed = true;
    if (notify && this->notify())
        this->notify()->AfterSelectionChange(this);
    return true;
}

bool FormField::setOptionSelection(int index, bool selected, bool notify)
{
    if (index < 0 || index >= countOptions())
        return false;
    if (notify && this->notify() &&
        this->notify()->BeforeSelectionChange(this, optionValue(index)) < 0)
        return false;
    // Starts from the selection as it stands, so options chosen earlier survive in a multi-select
    // list.
    std::vector<int> indices = selectedIndices();
    auto at = std::find(indices.begin(), indices.end(), index);
    // The multiple selection bit counts for a list box alone; a combo box holds one option at
    // most.
    const bool multi = type() == kFieldListBox && (flags() & 0x200000);
    // With [0, 3] selected, choosing 1 gives [0, 1, 3] in a multi-select list and [1] elsewhere.
    // The sort keeps /I ascending, as the PDF format wants. If the option is already in the wanted
    // state, the same selection is written again.
    if (selected && at == indices.end()) {
        if (!multi)
            indices.clear();
        indices.push_back(index);
        std::sort(indices.begin(), indices.end());
    } else if (!selected && at != indices.end()) {
        indices.erase(at);
    }
    writeSelection(indices);
    m_form->m_changed = true;
    if (notify && this->notify()) {
        if (type() == kFieldComboBox)
            this->notify()->AfterValueChange(this);
        else
            this->notify()->AfterSelectionChange(this);
    }
    return true;
}

int FormField::topVisibleIndex() const
{
    return int(m_dict.get("TI").toInt(0));
}

void FormField::setTopVisibleIndex(int index)
{
    m_dict.set("TI", Object::integer(index));
}

bool FormField::checkControl(int index, bool checked, bool notify)
{
    FormControl* target = control(index);
    const FormFieldType kind = type();
    if (!target || (kind != kFieldCheckBox && kind != kFieldRadioButton))
        return false;
    const QByteArray on = target->onStateName();
    for (const auto& c : m_controls) {
        // Widgets that share the target's on state switch with it, and all others go off. With
        // states A, A and B, checking the first sets /AS to A, A and Off, and /V to A. Unchecking
        // turns every widget off.
        const bool isOn = checked && (c.get() == target || c->onStateName() == on);
        c->m_widget.set("AS", Object::name(isOn ? c->onStateName().toStdString() : "Off"));
    }
    // /V names the same state as /AS, since isChecked reads the widget while value() reads the
    // field.
    m_dict.set("V", Object::name(checked ? on.toStdString() : "Off"));
    m_form->m_changed = true;
    if (notify && this->notify())
        this->notify()->AfterCheckedStatusChange(this);
    return true;
}

bool FormField::resetField(bool notify)
{
    switch (type()) {
    case kFieldCheckBox:
    case kFieldRadioButton: {
        Object dv = inheritedFieldAttribute(m_dict, "DV");
        // Without a name in /DV the default is "Off", which clears every widget.
        const std::string state = dv.isName() ? dv.toName() : "Off";
        for (const auto& c : m_controls) {
            const bool isOn = state != "Off" && c->onStateName().toStdString() == state;
            c->m_widget.set("AS", Object::name(isOn ? state : "Off"));
        }
        m_dict.set("V", Object::name(state));
        m_form->m_changed = true;
        if (notify && this->notify())
            this->notify()->AfterCheckedStatusChange(this);
        return true;
    }
    case kFieldListBox: {
        Object dv = inheritedFieldAttribute(m_dict, "DV");
        // Without /I, selectedIndices works the selection out from the restored /V.
        m_dict.remove("I");
        if (dv.isNull())
            m_dict.remove("V");
        else
            m_dict.set("V", copyScalar(dv).isNull() ? dv : copyScalar(dv));
        m_form->m_changed = true;
        if (notify && this->notify())
            this->notify()->AfterSelectionChange(this);
        return true;
    }
    case kFieldText:
    case kFieldComboBox: {
        Object dv = inheritedFieldAttribute(m_dict, "DV");
        // The handler is given the value about to be restored and can refuse it.
        if (notify && this->notify() && this->notify()->BeforeValueChange(this, objectText(dv)) < 0)
            return false;
        if (dv.isNull())
            m_dict.remove("V");
        else
            m_dict.set("V", Object::textString(objectText(dv)));
        // An index left from before the reset would outweigh the restored value in
        // selectedIndices.
        m_dict.remove("I");
        m_form->m_changed = true;
        if (notify && this->notify())
            this->notify()->AfterValueChange(this);
        return true;
    }
    // Push buttons, signatures and fields of unknown type have nothing to reset.
    default:
        return false;
    }
}

// ---- InterForm ----

InterForm::InterForm(Document document)
    : m_doc(std::move(document))
{
    // Read before anything else, because newControl may create an /AcroForm later; this records
    // whether the document came with one.
    m_hadAcroForm = acroForm().isDictionary();
    load();
}

InterForm::~InterForm() = default;

Object InterForm::acroForm() const
{
    Object form = catalog(m_doc).get("AcroForm");
    // Anything but a dictionary becomes a null Object, so callers test one case.
    return form.isDictionary() ? form : Object();
}

long long InterForm::keyOf(const Object& dict)
{
    // The key for the maps. Direct dictionaries have no number and get -1; they stay out of the
    // maps and are found by comparing them one by one.
    return dict.isIndirect() ? dict.objectNumber() : -1;
}

void InterForm::load()
{
    Object fields = acroForm().get("Fields");
    for (int i = 0; i < fields.size(); ++i)
        loadNode(fields.at(i), 0);
}

void InterForm::loadNode(const Object& node, int depth)
{
    if (depth > kMaxTreeDepth || !node.isDictionary())
        return;
    // A node listed twice or reached through a loop is loaded once.
    if (node.isIndirect() && !m_seen.insert(node.objectNumber()).second)
        return;
    Object kids = node.get("Kids");
    bool fieldKids = false;
    // One kid that is a field makes this node a mere group, and all its kids are walked as nodes.
    // Otherwise the node is a field and its kids are its widgets: "address" over "street" and
    // "city" gives two fields, while a field over two unnamed widgets gives one field with two
    // controls.
    for (int i = 0; i < kids.size() && !fieldKids; ++i)
        fieldKids = isFieldNode(kids.at(i).resolved());
    if (fieldKids) {
        for (int i = 0; i < kids.size(); ++i)
            loadNode(kids.at(i), depth + 1);
        return;
    }
    FormField* field = addField(node);
    // Field and widget share one dictionary here, so the same key leads to the field in one map
    // and to the control in the other.
    if (kids.size() == 0) {
        addWidget(field, node);
        return;
    }
    for (int i = 0; i < kids.size(); ++i) {
        Object kid = kids.at(i);
        if (!kid.isDictionary())
            continue;
        if (kid.isIndirect() && !m_seen.insert(kid.objectNumber()).second)
            continue;
        addWidget(field, kid);
    }
}

FormField* InterForm::addField(const Object& dict)
{
    // Makes the call repeatable: a dictionary that is already known gives its existing field.
    if (FormField* known = fieldByDict(dict))
        return known;
    // Fields and controls are held by unique_ptr, so the raw pointers in the maps and the name
    // index stay valid when the vectors grow.
    m_fields.push_back(std::make_unique<FormField>(this, dict));
    FormField* field = m_fields.back().get();
    if (const long long key = keyOf(dict); key >= 0)
        m_fieldByKey[key] = field;
    // A name index that is still current is extended instead of rebuilt. The first field with a
    // name keeps it, as in the rebuild in fieldByFullName; an outdated index is dropped.
    if (m_byNameAt && m_byNameAt == nameStamp()) {
        const QString name = field->fullName();
        if (!m_byName.contains(name))
            m_byName.insert(name, field);
    } else {
        dropNameIndex();
    }
    return field;
}

std::optional<std::uint64_t> InterForm::nameStamp() const
{
    // Reads the document's counter under its lock. An equal stamp means that the indexed names
    // still hold; when the counter cannot be read, nullopt makes fieldByFullName search without
    // the index.
    try {
        const auto core = detail::coreOf(m_doc);
        detail::DocLock l(core);
        return l.core().nameChanges;
    } catch (const PdfError&) {
        return std::nullopt;
    }
}

void InterForm::dropNameIndex() const
{
    m_byName.clear();
    m_byNameAt.reset();
}

void InterForm::addWidget(FormField* field, const Object& widget)
{
    // A widget belongs to one field at most; adding it again changes nothing.
    if (controlByWidget(widget))
        return;
    field->m_controls.push_back(std::make_unique<FormControl>(field, widget));
    if (const long long key = keyOf(widget); key >= 0)
        m_controlByKey[key] = field->m_controls.back().get();
}

int InterForm::countFields(const QString& name) const
{
    if (name.isEmpty())
        return int(m_fields.size());
    int count = 0;
    // Asks for match 0, 1, 2 and so on until there is none, so counting and field() share one rule
    // for what matches.
    for (int i = 0; field(count, name); ++i)
        ++count;
    return count;
}

FormField* InterForm::field(int index, const QString& name) const
{
    if (index < 0)
        return nullptr;
    if (name.isEmpty())
        return index < int(m_fields.size()) ? m_fields[index].get() : nullptr;
    // The dot makes whole name parts match: "addr" finds "addr" and "addr.city" but not "address".
    const QString prefix = name + QLatin1Char('.');
    for (const auto& f : m_fields) {
        const QString full = f->fullName();
        // `index` goes down only on a match, since && skips the decrement otherwise; the match
        // that finds it at 0 is the one asked for.
        if ((full == name || full.startsWith(prefix)) && index-- == 0)
            return f.get();
    }
    return nullptr;
}

FormField* InterForm::fieldByDict(const Object& dict) const
{
    if (const long long key = keyOf(dict); key >= 0) {
        auto it = m_fieldByKey.find(key);
        return it == m_fieldByKey.end() ? nullptr : it->second;
    }
    for (const auto& f : m_fields)
        if (sameDict(f->dictionary(), dict))
            return f.get();
    return nullptr;
}

FormField* InterForm::fieldByFullName(const QString& name) const
{
    if (m_fields.empty())
        return nullptr;
    const std::optional<std::uint64_t> now = nameStamp();
    if (!now) {
        for (const auto& f : m_fields)
            if (f->fullName() == name)
                return f.get();
        return nullptr;
    }
    // Also true when there is no index yet. Names are compared through this stamp rather than
    // tracked field by field, so a change anywhere makes the next lookup rebuild everything.
    if (m_byNameAt != now) {
        m_byName.clear();
        m_byName.reserve(qsizetype(m_fields.size()));
        for (const auto& f : m_fields) {
            const QString full = f->fullName();
            // When several fields share a full name the first in m_fields wins, as in the plain
            // search above.
            if (!m_byName.contains(full))
                m_byName.insert(full, f.get());
        }
        m_byNameAt = now;
    }
    return m_byName.value(name, nullptr);
}

FormControl* InterForm::controlByWidget(const Object& widget) const
{
    if (const long long key = keyOf(widget); key >= 0) {
        auto it = m_controlByKey.find(key);
        return it == m_controlByKey.end() ? nullptr : it->second;
    }
    for (const auto& f : m_fields)
        for (const auto& c : f->m_controls)
            if (sameDict(c->widget(), widget))
                return c.get();
    return nullptr;
}

FormControl* InterForm::addControl(const Object& widget)
{
    if (!widget.isDictionary())
        return nullptr;
    if (FormControl* known = controlByWidget(widget))
        return known;
    // A widget with no field type on itself or its parents is not part of a form.
    if (inheritedFieldAttribute(widget, "FT").isNull())
        return nullptr;
    // The field is the widget itself when it carries a name or a type, else its parent.
    Object fieldDict = widget;
    if (!widget.contains("T") && !widget.contains("FT") && widget.get("Parent").isDictionary())
        fieldDict = widget.get("Parent");
    FormField* field = addField(fieldDict);
    addWidget(field, widget);
    // addWidget returns nothing, so the control, new or already present, is looked up again.
    return controlByWidget(widget);
}

// Takes the widget out of this model only; the dictionaries in the document are left as they are.
bool InterForm::removeControl(const Object& widget)
{
    FormControl* control = controlByWidget(widget);
    if (!control)
        return false;
    FormField* field = control->field();
    // The map entries go before the erase below destroys the control they point to. Clearing
    // m_seen lets the same object be loaded again.
    if (const long long key = keyOf(widget); key >= 0) {
        m_controlByKey.erase(key);
        m_seen.erase(key);
    }
    auto& controls = field->m_controls;
    controls.erase(std::remove_if(controls.begin(), controls.end(),
                       [control](const auto& c) { return c.get() == control; }),
        controls.end());
    // The field lives on while it has another widget and is removed together with its last one.
    if (!controls.empty())
        return true;
    // The name index holds plain pointers to fields, so it must not outlive this one.
    dropNameIndex();
    if (const long long key = keyOf(field->dictionary()); key >= 0) {
        m_fieldByKey.erase(key);
        m_seen.erase(key);
    }
    m_fields.erase(std::remove_if(m_fields.begin(), m_fields.end(),
                       [field](const auto& f) { return f.get() == field; }),
        m_fields.end());
    return true;
}

void InterForm::fixPageFields(const Object& page)
{
    Object annots = page.get("Annots");
    for (int i = 0; i < annots.size(); ++i) {
        Object annot = annots.at(i);
        // Adopts widgets that the page shows but /Fields does not lead to; those already known
        // come back from addControl unchanged.
        if (annot.isDictionary() && isWidgetDict(annot))
            addControl(annot);
    }
}

bool InterForm::needAppearances() const
{
    return acroForm().get("NeedAppearances").toBool(false);
}

void InterForm::setNeedAppearances(bool need)
{
    Object form = acroForm();
    // The flag is not worth creating a form for, so a document without one is left alone.
    if (form.isNull())
        return;
    if (need)
        form.set("NeedAppearances", Object::boolean(true));
    else
        form.remove("NeedAppearances");
}

Object InterForm::defaultResources() const
{
    return acroForm().get("DR");
}

bool InterForm::resetForm(bool notify)
{
    // An empty list of exceptions means that every field is reset.
    std::vector<FormField*> none;
    return resetForm(none, true, notify);
}

bool InterForm::resetForm(const std::vector<FormField*>& fields, bool exclude, bool notify)
{
    if (notify && m_notify && m_notify->BeforeFormReset(this) < 0)
        return false;
    for (const auto& f : m_fields) {
        const bool listed = std::find(fields.begin(), fields.end(), f.get()) != fields.end();
        // With `exclude` false the listed fields are reset, with true all the others. The result
        // of each reset is ignored, so a handler that refuses one field does not stop the rest.
        if (listed != exclude)
            f->resetField(notify);
    }
    if (notify && m_notify)
        m_notify->AfterFormReset(this);
    return true;
}

int InterForm::renameControl(FormControl*& control, const QString& name)
{
    if (!control || name.isEmpty())
        return 0;
    FormField* field = control->field();
    if (FormField* other = fieldByFullName(name); other && other != field) {
        if (other->type() != field->type())
            return 0;
    }
    const QString last = name.section(QLatin1Char('.'), -1);
    field->m_dict.set("T", Object::textString(last));
    return 1;
}

FormField* InterForm::firstEmptyRequiredField() const
{
    for (const auto& f : m_fields) {
        if (!(f->flags() & kFieldFlagRequired))
            continue;
        // A push button keeps no value, so it can never be filled in and is passed over.
        const FormFieldType kind = f->type();
        if (kind == kFieldPushButton)
            continue;
        // An unchecked box has the value "Off", which is not empty text but still counts as
        // unfilled.
        if (f->value().isEmpty() ||
            ((kind == kFieldCheckBox || kind == kFieldRadioButton) &&
                f->value() == QLatin1String("Off")))
            return f.get();
    }
    return nullptr;
}

namespace {

// The keys that describe the field rather than one widget; newControl moves them when it splits a
// merged dictionary. /DA and /Q are left out and stay with the widget, where FormControl looks
// first.
constexpr const char* kFieldKeys[] = {
    "FT", "T", "TU", "TM", "Ff", "V", "DV", "Opt", "TI", "I", "MaxLen", "Lock", "SV"};

const char* fieldTypeName(FormFieldType type)
{
    switch (type) {
    case kFieldPushButton:
    case kFieldCheckBox:
    case kFieldRadioButton:
        return "Btn";
    case kFieldComboBox:
    case kFieldListBox:
        return "Ch";
    case kFieldText:
        return "Tx";
    // Only signatures get here from newControl, which rejects types outside its range beforehand.
    default:
        return "Sig";
    }
}

int fieldTypeFlags(FormFieldType type)
{
    switch (type) {
    case kFieldPushButton:
        return kFieldFlagPushButton;
    case kFieldRadioButton:
        return kFieldFlagRadio;
    case kFieldComboBox:
        return kFieldFlagCombo;
    // Check boxes, list boxes and text fields are what FormField::type() reads when no flag is
    // set.
    default:
        return 0;
    }
}

// Replaces `from` by `to` in `array`.
void replaceEntry(Object array, const Object& from, const Object& to)
{
    // Entries are matched by object number, so `from` has to be an indirect object; newControl
    // makes sure of that before it calls.
    for (int i = 0; i < array.size(); ++i)
        if (array.at(i).objectNumber() == from.objectNumber())
            array.set(i, to);
}

}  // namespace

FormControl* InterForm::newControl(FormFieldType type, const QString& fullName)
{
    // Relies on the order of the enum, with push button first and signature last.
    if (fullName.isEmpty() || type < kFieldPushButton || type > kFieldSignature)
        return nullptr;
    Object root = catalog(m_doc);
    if (!root.get("AcroForm").isDictionary())
        root.set("AcroForm", Object::addIndirect(m_doc, Object::newDictionary(m_doc)));
    Object form = root.get("AcroForm");
    if (!form.get("Fields").isArray())
        form.set("Fields", Object::newArray(m_doc));
    Object widget = Object::newDictionary(m_doc, 8);
    widget.set("Type", Object::name("Annot"));
    widget.set("Subtype", Object::name("Widget"));
    // Made indirect before it is linked anywhere, so that /Kids, /Fields and the maps all refer to
    // it by one object number.
    widget = Object::addIndirect(m_doc, widget);

    // The index of names, made or checked just now, holds past the names given below: they are
    // those of the new widget and new parent nodes, and the one moved with a field's keys.
    FormField* existing = fieldByFullName(fullName);
    const bool indexed = m_byNameAt.has_value();
    // Writing /T below moves the stamp on. Without this step each new control would cost a full
    // rebuild of the index at the next lookup.
    const auto restamp = [&] {
        if (indexed && m_byNameAt)
            m_byNameAt = nameStamp();
    };
    if (existing) {
        // A name can gain further widgets but cannot change its type.
        if (existing->type() != type)
            return nullptr;
        Object dict = existing->m_dict;
        // The dictionary is about to be referred to from /Kids and /Parent and matched by number,
        // which a direct one does not allow.
        if (!dict.isIndirect())
            return nullptr;
        if (isWidgetDict(dict)) {
            // A field that is its own widget: the field moves into a dictionary of its own with
            // the old dictionary as its first widget.
            Object field = Object::addIndirect(m_doc, Object::newDictionary(m_doc));
            for (const char* key : kFieldKeys) {
                if (dict.contains(key)) {
                    field.set(key, dict.get(key));
                    dict.remove(key);
                }
            }
            // Read before /Parent is overwritten below. The new field takes the old dictionary's
            // place in its parent's /Kids or in /Fields, so the order of the fields stays the
            // same.
            Object parent = dict.get("Parent");
            if (parent.isDictionary()) {
                field.set("Parent", parent);
                replaceEntry(parent.get("Kids"), dict, field);
            } else {
                replaceEntry(form.get("Fields"), dict, field);
            }
            Object kids = Object::newArray(m_doc);
            kids.append(dict);
            field.set("Kids", kids);
            dict.set("Parent", field);
            // The field moves to the new key while the old dictionary keeps its entry as a widget.
            // `existing` is the same object throughout, so pointers to it stay valid.
            m_fieldByKey.erase(keyOf(dict));
            existing->m_dict = field;
            m_fieldByKey[keyOf(field)] = existing;
            m_seen.insert(field.objectNumber());
        }
        Object fieldDict = existing->m_dict;
        if (!fieldDict.get("Kids").isArray())
            fieldDict.set("Kids", Object::newArray(m_doc));
        // The new widget gets no /FT or /T of its own; it takes the type and name from the field
        // through /Parent.
        widget.set("Parent", fieldDict);
        Object kids = fieldDict.get("Kids");
        kids.append(widget);
        addWidget(existing, widget);
        restamp();
        return controlByWidget(widget);
    }

    // The parent nodes of a dotted name, found or created.
    const QStringList parts = fullName.split(QLatin1Char('.'));
    Object level = form.get("Fields");
    Object parent;
    // Covers every part but the last, which names the field itself: "address.city" makes one pass,
    // for "address". `level` is the array to search and to append to, first /Fields and then each
    // node's /Kids.
    for (int p = 0; p + 1 < parts.size(); ++p) {
        Object node;
        for (int i = 0; i < level.size() && node.isNull(); ++i) {
            Object kid = level.at(i);
            if (kid.isDictionary() && kid.get("T").toText() == parts[p])
                node = kid;
        }
        if (node.isNull()) {
            node = Object::addIndirect(m_doc, Object::newDictionary(m_doc));
            node.set("T", Object::textString(parts[p]));
            node.set("Kids", Object::newArray(m_doc));
            if (!parent.isNull())
                node.set("Parent", parent);
            level.append(node);
        } else if (!node.get("Kids").isArray() || isWidgetDict(node)) {
            // Once a node has been created its /Kids are empty and all deeper ones are created
            // too, so this exit is taken before any parent node is added.
            return nullptr;  // a terminal field holds the name of a parent
        }
        parent = node;
        level = node.get("Kids");
    }
    // The first widget of a new field is the field as well: type, name and flags go into the one
    // dictionary. It becomes split only when a second widget is added under the same name.
    widget.set("FT", Object::name(fieldTypeName(type)));
    widget.set("T", Object::textString(parts.last()));
    if (const int flags = fieldTypeFlags(type))
        widget.set("Ff", Object::integer(flags));
    if (!parent.isNull())
        widget.set("Parent", parent);
    level.append(widget);
    m_seen.insert(widget.objectNumber());
    // Must come before addField, which extends the name index only if its stamp is current and
    // drops it otherwise.
    restamp();
    FormField* field = addField(widget);
    addWidget(field, widget);
    return controlByWidget(widget);
}

}  // namespace qx::pdfcore

// The interactive form of a document on its object tree: the field tree with its widgets
// (controls), inherited field attributes, values, options, check states and their setters with
// before/after notifications, reset, rename, NeedAppearances and the default resources.
//
// Field values are written straight into the dictionaries: no field events run and no
// appearance is generated here (the notification receiver decides what to regenerate).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

class InterForm;
class FormField;

// Field kinds (the numbers the form subsystem passes around).
enum FormFieldType : int {
    kFieldUnknown = 0,
    kFieldPushButton = 1,
    kFieldCheckBox = 2,
    kFieldRadioButton = 3,
    kFieldComboBox = 4,
    kFieldListBox = 5,
    kFieldText = 6,
    kFieldSignature = 7,
};

// Field flags (/Ff).
inline constexpr int kFieldFlagReadOnly = 0x1;
inline constexpr int kFieldFlagRequired = 0x2;
inline constexpr int kFieldFlagNoExport = 0x4;
inline constexpr int kFieldFlagMultiline = 0x1000;
inline constexpr int kFieldFlagPassword = 0x2000;
inline constexpr int kFieldFlagNoToggleToOff = 0x4000;
inline constexpr int kFieldFlagRadio = 0x8000;
inline constexpr int kFieldFlagPushButton = 0x10000;
inline constexpr int kFieldFlagCombo = 0x20000;
inline constexpr int kFieldFlagFileSelect = 0x100000;
inline constexpr int kFieldFlagComb = 0x1000000;
inline constexpr int kFieldFlagRichText = 0x2000000;
inline constexpr int kFieldFlagRadiosInUnison = 0x2000000;

// The entry `key` of the dictionary or of the nearest ancestor through /Parent that has it;
// a /Parent chain that loops ends at the first dictionary met again.
Object inheritedFieldAttribute(const Object& dict, std::string_view key);
// The /T entries from the root down, joined by '.'; loops end as above.
QString fieldFullName(const Object& field);

// The receiver of a form's changes. Every operation answers 0 to let a change proceed.
class FormNotify {
public:
    virtual ~FormNotify() = default;
    virtual int BeforeValueChange(FormField* field, const QString& value)
    {
        (void)field;
        (void)value;
        return 0;
    }
    virtual int AfterValueChange(FormField* field)
    {
        (void)field;
        return 0;
    }
    virtual int BeforeSelectionChange(FormField* field, const QString& value)
    {
        (void)field;
        (void)value;
        return 0;
    }
    virtual int AfterSelectionChange(FormField* field)
    {
        (void)field;
        return 0;
    }
    virtual int AfterCheckedStatusChange(FormField* field)
    {
        (void)field;
        return 0;
    }
    virtual int BeforeFormReset(InterForm* form)
    {
        (void)form;
        return 0;
    }
    virtual int AfterFormReset(InterForm* form)
    {
        (void)form;
        return 0;
    }
    virtual int BeforeFormImportData(InterForm* form)
    {
        (void)form;
        return 0;
    }
    virtual int AfterFormImportData(InterForm* form)
    {
        (void)form;
        return 0;
    }
};

// One widget of a field.
class FormControl {
public:
    FormControl(FormField* field, Object widget)
        : m_field(field)
        , m_widget(std::move(widget))
    {}
    FormField* field() const { return m_field; }
    const Object& widget() const { return m_widget; }

    // The name of the widget's "on" appearance state (the first state of /AP /N that is not
    // "Off"; "Yes" when there is none).
    QByteArray onStateName() const;
    bool isChecked() const;         // /AS is the on state
    bool isDefaultChecked() const;  // the field's /DV is the on state
    // /Q of the widget, field chain or /AcroForm: 0 left, 1 centre, 2 right.
    int alignment() const;
    // /DA of the widget, field chain or /AcroForm.
    QByteArray defaultAppearance() const;
    Object mk() const { return m_widget.get("MK"); }
    // /MK /R modulo 360 (0 without one).
    int rotation() const;
    // /H: 0 none, 1 invert (the default), 2 outline, 3 push, 4 toggle.
    int highlightingMode() const;
    // The export value of the control: the /Opt entry of its index, else its on state.
    QString exportValue() const;

private:
    friend class FormField;
    friend class InterForm;
    FormField* m_field;
    Object m_widget;
};

class FormField {
public:
    FormField(InterForm* form, Object dict);
    ~FormField();
    FormField(const FormField&) = delete;
    FormField& operator=(const FormField&) = delete;

    InterForm* form() const { return m_form; }
    const Object& dictionary() const { return m_dict; }
    FormFieldType type() const;
    int flags() const;  // the inherited /Ff
    QString fullName() const { return fieldFullName(m_dict); }
    QString alternateName() const;  // /TU
    int countControls() const { return int(m_controls.size()); }
    FormControl* control(int index) const;
    int controlIndex(const FormControl* control) const;

    // Text and choice values: /V as text (an array's first element); a name's text for buttons.
    QString value() const;
    QString defaultValue() const;
    // Sets /V (text and combo fields; list boxes select the matching option). Notifies around
    // the change when asked; answers false when the receiver refused it.
    bool setValue(const QString& value, bool notify);
    int maxLen() const;  // inherited /MaxLen, 0 when none

    // Choice fields.
    int countOptions() const;
    QString optionLabel(int index) const;
    QString optionValue(int index) const;
    int countSelectedOptions() const;
    int selectedIndex(int n) const;  // -1 when none
    bool isOptionSelected(int index) const;
    bool clearSelection(bool notify);
    bool setOptionSelection(int index, bool selected, bool notify);
    int topVisibleIndex() const;  // /TI
    void setTopVisibleIndex(int index);

    // Buttons.
    bool checkControl(int index, bool checked, bool notify);

    // Back to /DV (notifying as a value, selection or check change).
    bool resetField(bool notify);
    // /AA of the field (inherited from no ancestor).
    Object additionalActions() const { return m_dict.get("AA"); }

private:
    friend class InterForm;
    std::vector<int> selectedIndices() const;
    void writeSelection(const std::vector<int>& indices);
    FormNotify* notify() const;

    InterForm* m_form;
    Object m_dict;
    std::vector<std::unique_ptr<FormControl>> m_controls;
};

class InterForm {
public:
    // Reads the field tree of the /AcroForm /Fields array.
    explicit InterForm(Document document);
    ~InterForm();
    InterForm(const InterForm&) = delete;
    InterForm& operator=(const InterForm&) = delete;

    const Document& document() const { return m_doc; }
    void setNotify(FormNotify* notify) { m_notify = notify; }
    FormNotify* notify() const { return m_notify; }
    // Whether the catalog had an /AcroForm dictionary when the form was read.
    bool hadAcroForm() const { return m_hadAcroForm; }
    Object acroForm() const;

    // Fields whose full name is `name` or starts with "name." (all fields for an empty name), in
    // tree order.
    int countFields(const QString& name = {}) const;
    FormField* field(int index, const QString& name = {}) const;
    FormField* fieldByDict(const Object& dict) const;
    FormField* fieldByFullName(const QString& name) const;
    FormControl* controlByWidget(const Object& widget) const;
    // The control of a widget that is not in the tree yet: added under its field (the widget or
    // an ancestor with /FT); null when neither has /FT.
    FormControl* addControl(const Object& widget);
    // Forgets the control of a widget that left the document (and its field when that was the
    // field's last control); pointers to them are no longer valid. False when none was known.
    bool removeControl(const Object& widget);
    // Takes in the widgets of a page that the tree does not know.
    void fixPageFields(const Object& page);

    // The changed mark: set by every change of a field's value, selection or check state
    // (reset and imported data included), cleared when the document is saved.
    bool isChanged() const { return m_changed; }
    void clearChanged() { m_changed = false; }

    bool needAppearances() const;
    void setNeedAppearances(bool need);
    Object defaultResources() const;  // /DR

    // Resets every field, or the listed ones (every other one when `exclude`), with the form
    // notifications around it when asked.
    bool resetForm(bool notify);
    bool resetForm(const std::vector<FormField*>& fields, bool exclude, bool notify);
    // Gives the control's field the full name `name` (its last part as /T); 1 on success, 0
    // when the name is empty or held by a field of another kind.
    int renameControl(FormControl*& control, const QString& name);
    // The first required field without a value; null when none.
    FormField* firstEmptyRequiredField() const;
    // A new widget (indirect, on no page yet) of a field of `type` named `fullName`: a further
    // widget of the field of that name, else a new field (with the parent nodes its name needs,
    // creating /AcroForm and /Fields when missing). Null for an empty name, a type outside 1 to
    // 7, or a name held by a field of another kind.
    FormControl* newControl(FormFieldType type, const QString& fullName);

private:
    friend class FormField;
    void load();
    void loadNode(const Object& node, int depth);
    FormField* addField(const Object& dict);
    void addWidget(FormField* field, const Object& widget);
    static long long keyOf(const Object& dict);
    // The document's count of changes to names (/T, /Parent); null when it cannot be read.
    std::optional<std::uint64_t> nameStamp() const;
    void dropNameIndex() const;

    Document m_doc;
    FormNotify* m_notify = nullptr;
    bool m_hadAcroForm = false;
    bool m_changed = false;
    std::vector<std::unique_ptr<FormField>> m_fields;
    std::map<long long, FormField*> m_fieldByKey;
    std::map<long long, FormControl*> m_controlByKey;
    std::set<long long> m_seen;
    // Full name -> the first field of that name in tree order: made on the first look-up by
    // name, kept while no /T or /Parent changes (the stamp it was made at), grown as fields are
    // added, dropped when one is removed.
    mutable QHash<QString, FormField*> m_byName;
    mutable std::optional<std::uint64_t> m_byNameAt;
};

}  // namespace qx::pdfcore

using CPDF_InterForm = qx::pdfcore::InterForm;
using CPDF_FormField = qx::pdfcore::FormField;
using CPDF_FormControl = qx::pdfcore::FormControl;
using CPDF_FormNotify = qx::pdfcore::FormNotify;

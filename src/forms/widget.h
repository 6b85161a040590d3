// CBF_Widget: the annotation object of one form-field widget. It answers for its control and
// field (kind, flags, names, value, options, colours, rotation and geometry), runs the field's
// actions, shows the field's tooltip, draws its appearance (a gray outline for a button without
// one, the drop button of a combo box) and regenerates its appearance streams.
#pragma once

#include "annot/annot.h"
#include "annot/annot_handler.h"
#include "pdfcore/form.h"
#include "widgets/widget_color.h"

#include <QByteArray>
#include <QString>

class CBF_InterForm;
class IPDE_PEDocument;
class CPopup_Hint;
class IBaseForm;

// The event data of a field action.
struct PDE_FieldActionData {
    int modifier = 0;
    int shift = 0;
    int commitKey = 0;  // 0 other, 1 mouse, 2 Enter, 3 Tab
    QString change;
    QString changeEx;
    int keyDown = 0;
    int selEnd = 0;
    int selStart = 0;
    QString value;
    int willCommit = 0;
    int fieldFull = 0;
    BOOL result = 1;
};

class CBF_Widget : public CPDE_Annot {
public:
    CBF_Widget(
        CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page, CBF_InterForm* form, IBaseForm* service);
    ~CBF_Widget() override;

    // ---- CPDE_Annot ----
    QByteArray GetKindName() override { return GetTypeName(); }
    int GetCategory() override { return kAnnotLayerWidget; }
    void EnsureName() override {}  // widgets never get an /NM
    Object GetAAction(int trigger) override;
    BOOL HasAppearance() override;
    BOOL DrawAppearance(QPainter* device, const Matrix& matrix, int mode,
        const ViewerRenderOptions* options) override;
    BOOL IsAppearanceShared(int objectNumber) override;

    // "PushButton", "CheckBox", "RadioButton", "ComboBox", "ListBox", "TextField", "Signature"
    // or empty.
    QByteArray GetTypeName();
    int GetAnnotKind() { return 3; }
    virtual BOOL IsSameRadioGroup(CPDE_Annot* other);

    // ---- Control and field ----
    // The control of a widget dictionary in the core form, added when the dictionary or an
    // ancestor has /FT; null otherwise.
    static CPDF_FormControl* FindFormControl(CPDF_InterForm* form, const Object& widget);
    CPDF_FormControl* GetFormControl();
    CPDF_FormField* GetFormField();
    CBF_InterForm* GetInterForm() const { return m_form; }
    int GetFieldType();
    int GetFieldFlags();
    BOOL IsReadOnly() { return (GetFieldFlags() & 0x1) != 0; }
    BOOL IsMultiLine() { return (GetFieldFlags() & 0x1000) != 0; }
    BOOL IsPassword() { return (GetFieldFlags() & 0x2000) != 0; }
    BOOL IsRichText() { return (GetFieldFlags() & 0x2000000) != 0; }
    int GetMEOptions();
    void GetFieldFullName(QString* out);
    void RenameField(const QString& name);
    QString GetValue();
    int GetMaxLen();
    int GetAlignment();
    BOOL IsChecked();
    int CountOptions();
    QString GetOptionLabel(int index);
    QString GetOptionValue(int index);
    BOOL IsOptionSelected(int index);
    int CountSelectedOptions();
    int GetSelectedIndex(int n);
    int GetTopVisibleIndex();
    void SetTopVisibleIndex(int index);
    void ClearSelection(bool notify);
    void SetOptionSelection(int index, bool selected, bool notify);
    void SetRotation(int degrees);
    QString GetAlternateName();
    QString GetNormalCaption();
    void CheckControl(bool checked, bool notify);
    void GetDisplayValue(QString* value, BOOL* formatted);
    // Drops line feeds, puts a blank between two carriage returns in a row, and stores the value
    // (and /RV of a rich-text field).
    void SetFieldValue(const QString& value, bool notify, const QByteArray& richText = {});
    void ResetFieldAppearances(BOOL changed);
    void InvalidateFieldWidgets();
    int GetAppearanceAge() const { return m_appearanceAge; }
    int GetValueAge() const { return m_valueAge; }

    // ---- Geometry and look ----
    int GetRotation();
    Rect GetRotatedRect();
    Matrix GetMatrix();
    Rect GetClientRect();
    BOOL GetBorderColor(COLORREF* out);
    BOOL GetFillColor(COLORREF* out);
    CPWL_WidgetColor GetBorderPWLColor();
    CPWL_WidgetColor GetFillPWLColor();
    CPWL_WidgetColor GetTextPWLColor();
    QByteArray GetDAFontName();
    float GetFontSize();
    QByteArray GetBackgroundAppStream();
    QByteArray GetBorderAppStream();
    Object GetAppearanceStream(const QByteArray& type, const QByteArray& state = {});
    void RemoveAppearance(const QByteArray& type);
    void AddImageToAppearance(const QByteArray& type, const Object& image);
    BOOL IsAppearanceValid(int mode);

    // ---- Actions and tooltip ----
    BOOL HasAAction(int trigger);
    BOOL OnAAction(int trigger, PDE_FieldActionData* data);
    // The record of the field action that runs now (what a script reads and answers through);
    // null outside an action.
    static PDE_FieldActionData* RunningActionData();
    // Tints the widget in the highlight colour (the required-field colour for required fields)
    // while fields are highlighted and the document lets them be changed.
    void DrawHighlight(const PDE_AnnotDrawArgs& args);
    void ShowHint(IPDE_PageView* pageView, const QPoint& point, const QString& text = {});
    void CloseHint();
    CPopup_Hint* GetHint() const { return m_hint; }

    // ---- Appearance ----
    void ResetAppearance(const QString* value, BOOL changed);
    void ResetAppearanceWithValue();
    void BuildSignatureAppearance();

private:
    IBaseForm* m_service;
    CBF_InterForm* m_form;
    IPDE_PEDocument* m_document;
    int m_appearanceAge = 0;
    int m_valueAge = 0;
    CPopup_Hint* m_hint = nullptr;
};

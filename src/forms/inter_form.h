// CBF_InterForm: the form of one open document. It owns the core form, answers its change
// notifications (appearance regeneration and repaint of the changed field), keeps the map from
// controls to widget annotation objects, and runs hide and reset-form actions.
#pragma once

#include "host/reader_interform.h"
#include "pdfcore/form.h"

#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

class CPDE_Annot;
class IBF_FormNotify;
class IBaseForm;
class IPDE_PEDocument;

class CBF_InterForm : public CPDF_FormNotify, public CReader_InterForm {
public:
    CBF_InterForm(IBaseForm* module, IPDE_PEDocument* document, IBF_FormNotify* notify);
    ~CBF_InterForm() override;
    CBF_InterForm(const CBF_InterForm&) = delete;
    CBF_InterForm& operator=(const CBF_InterForm&) = delete;

    // ---- CReader_InterForm ----
    void Release() override { delete this; }
    CPDF_InterForm* GetInterForm() override { return m_form.get(); }
    int ImportComments(const QString& path) override;
    void SetCalculateEnabled(int enabled) override { m_calculate = enabled; }
    int IsCalculateEnabled() override { return m_calculate; }
    BOOL IsHighlightFields() override;
    std::uint32_t GetHighlightColor() override;
    void RepairFieldsArray(CPE_CorePage* page) override;

    // ---- CPDF_FormNotify ----
    int AfterValueChange(CPDF_FormField* field) override;
    int AfterSelectionChange(CPDF_FormField* field) override;
    int AfterCheckedStatusChange(CPDF_FormField* field) override;
    int BeforeFormReset(CPDF_InterForm* form) override;
    int AfterFormReset(CPDF_InterForm* form) override;
    int BeforeFormImportData(CPDF_InterForm* form) override;
    int AfterFormImportData(CPDF_InterForm* form) override;

    IBaseForm* GetModule() const { return m_module; }
    IPDE_PEDocument* GetDocument() const { return m_document; }

    // The widget object of a control, created through its page when needed; null when the
    // widget lies on no page.
    CPDE_Annot* FindWidgetAnnot(CPDF_FormControl* control);
    void AddWidget(CPDF_FormControl* control, CPDE_Annot* widget) { m_widgets[control] = widget; }
    void ForgetWidget(CPDF_FormControl* control) { m_widgets.erase(control); }
    int RenameControl(CPDF_FormControl*& control, const QString& name);
    void ResetFieldAppearance(CPDF_FormField* field, const QString* value, BOOL valueChanged);
    void UpdateField(CPDF_FormField* field);
    void CalculateFields(CPDF_FormField* field);
    QString GetDisplayValue(CPDF_FormField* field, int reserved, BOOL* formatted);
    BOOL HideFields(const qx::pdfcore::Object& action);
    BOOL ResetFields(const qx::pdfcore::Object& action);
    // The fields an action names ("T" of a hide action, "Fields" otherwise), in its order.
    std::vector<CPDF_FormField*> GetActionFields(const qx::pdfcore::Object& action);
    // The reset nesting (above 0 while a reset or import runs).
    int GetResetNesting() const { return m_resetNesting; }
    int GetCalculationCount() const { return m_calculations; }

private:
    void synchronize(CPDF_FormField* field);

    IPDE_PEDocument* m_document;
    IBaseForm* m_module;
    std::unique_ptr<CPDF_InterForm> m_form;
    std::map<CPDF_FormControl*, CPDE_Annot*> m_widgets;
    std::set<CPDF_FormField*> m_suppressed;
    int m_calculate = 1;
    int m_resetNesting = 0;
    int m_calculations = 0;  // recalculations that ran
    IBF_FormNotify* m_notify;
};

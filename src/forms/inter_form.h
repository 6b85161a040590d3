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
    BOOL ImportFromFDF(const QString& path) override { return ImportFDFFile(path, 1); }
    BOOL ImportFromXFDF(const QString& path) override { return ImportXFDFFile(path); }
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
    // Every control entry whose widget object is `widget`.
    void ForgetWidgetAnnot(const CPDE_Annot* widget);
    void RemoveWidgetControl(const qx::pdfcore::Object& widget) override;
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

    // ---- Form data files (form_data.cpp) ----
    // Writers answer FALSE when nothing could be written. `fields` with `include` 1 writes only
    // the listed fields, with 0 every field except them.
    BOOL ExportToFDF(const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL ExportToFDF(const QString& path);
    BOOL ExportToXFDF(
        const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL ExportToXML(const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL ExportToText(
        const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL ExportToURLEncoded(
        const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL ExportToXDP(const QString& path);
    BOOL ImportFDFFile(const QString& path, BOOL notify);
    BOOL ImportFDFBuffer(const QByteArray& bytes);
    BOOL ImportXFDFFile(const QString& path);
    BOOL ImportXMLFile(const QString& path);
    BOOL ImportTextFile(const QString& path);
    // The import-data action: reads the file it names by its extension after the user agreed.
    BOOL ImportFormData(const qx::pdfcore::Object& action);
    static QString EscapeXML(const QString& text);
    // The XML element name of a field name; *same tells whether it is the field name itself.
    static QString MakeXMLElementName(const QString& name, bool* same);
    // The value a data file holds for a field (the text of "V" for rich-text fields).
    QString GetExportValue(CPDF_FormField* field) const;

    // ---- Submission (form_submit.cpp) ----
    BOOL SubmitForm(const qx::pdfcore::Object& action);
    BOOL SubmitFields(int format, const QString& address,
        const std::vector<CPDF_FormField*>& fields, BOOL include, QByteArray& service);
    BOOL SubmitAll(int format, const QString& address, QByteArray& service);
    static BOOL IsMailAddress(const QString& address);
    // The temporary file of a submission: the document's file name with `extension`, in a
    // private folder of this user.
    QString MakeTempDataPath(const QString& extension);

private:
    void synchronize(CPDF_FormField* field);
    bool exportedToFile(
        int format, const QString& path, const std::vector<CPDF_FormField*>& fields, BOOL include);
    BOOL sendFile(
        const QString& file, const QString& address, BOOL attachDocument, QByteArray& service);
    int messageBox(const QString& text, unsigned style);
    // Tells why form data are not imported (formDataProblem()); true when `problem` is one.
    bool refusedImport(const QString& problem);

    IPDE_PEDocument* m_document;
    IBaseForm* m_module;
    std::unique_ptr<CPDF_InterForm> m_form;
    std::map<CPDF_FormControl*, CPDE_Annot*> m_widgets;
    std::set<CPDF_FormField*> m_suppressed;
    int m_calculate = 1;
    int m_resetNesting = 0;
    int m_calculations = 0;        // recalculations that ran
    bool m_importRefused = false;  // the last import was past the form-data bounds and told
    IBF_FormNotify* m_notify;
};

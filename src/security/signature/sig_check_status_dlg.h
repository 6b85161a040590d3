// CSG_SigCheckStatusDlg: "Signature Validation Status" (dialog 20122), the short report after a
// signature field was validated: the field's status icon and the sentences on validity, changes
// and the signer's identity. "Signature Properties..." closes it and asks for the properties.
#pragma once

#include "editing/dialog_base.h"
#include "security/signature/sig_prop_dlg.h"

class CSG_Module;
class CSG_SignatureF;
class QLabel;

inline constexpr int kSigCheckStatusDlgId = 20122;

class CSG_SigCheckStatusDlg : public CPDE_DialogEx {
    Q_OBJECT
public:
    CSG_SigCheckStatusDlg(CSG_SignatureF* field, CSG_Module* module, QWidget* parent);

    BOOL OnInitDialog() override;
    // The report for the facts of a result.
    static QString ReportText(IPDE_App* app, const SG_ResultFacts& facts);
    // The report as built, line breaks "\r\n".
    const QString& GetReportText() const { return m_report; }
    // "Signature Properties..." was pressed (the caller then shows the properties).
    bool IsPropertiesRequested() const { return m_propertiesRequested; }

private:
    CSG_SignatureF* m_field;
    CSG_Module* m_module;
    CSG_Static* m_icon;
    QLabel* m_text;
    QString m_report;
    bool m_propertiesRequested = false;
};

// CReLoadPromptDlg: asks whether a document whose file another program changed is reloaded.
// Yes ends with OK, No with Cancel; the document keeps the answer and whether to remember it.
#pragma once

#include "editing/dialog_base.h"
#include "shell/shell_document.h"

class QCheckBox;
class QLabel;

class CReLoadPromptDlg : public CPDE_Dialog {
    Q_OBJECT
public:
    CReLoadPromptDlg(IPE_ReloadPromptDocument* document, QWidget* parent);

    BOOL OnInitDialog() override;
    // The answers: the document records the check box and the choice.
    void OnYes();
    void OnNo();

    QLabel* FileText() const { return m_fileText; }
    QLabel* QuestionText() const { return m_question; }
    QCheckBox* RememberBox() const { return m_remember; }

private:
    void record(int choice);

    IPE_ReloadPromptDocument* m_document;
    QLabel* m_fileText;
    QLabel* m_question;
    QCheckBox* m_remember;
};

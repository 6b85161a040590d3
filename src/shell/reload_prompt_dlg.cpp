#include "shell/reload_prompt_dlg.h"

#include "document/document.h"
#include "host/app_impl.h"
#include "host/lang.h"
#include "host/shell_routines.h"
#include "shell/shell_text.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CReLoadPromptDlg::CReLoadPromptDlg(IPE_ReloadPromptDocument* document, QWidget* parent)
    : CPDE_Dialog(1802, parent, CPE_AppImpl::Get(), nullptr, qx::host::kProgramSection, 1, 0, 1)
    , m_document(document)
    , m_fileText(new QLabel(
          QStringLiteral("The document has been modified outside of the application."), this))
    , m_question(
          new QLabel(QStringLiteral("Do you want to reload it and lose the changes made? "), this))
    , m_remember(new QCheckBox(QStringLiteral("Remember my choice for this document"), this))
{
    qx::host::SetDlgCtrlID(m_fileText, 1806);
    m_fileText->setWordWrap(true);
    m_fileText->setTextFormat(Qt::PlainText);
    qx::host::SetDlgCtrlID(m_question, 1807);
    m_question->setTextFormat(Qt::PlainText);
    qx::host::SetDlgCtrlID(m_remember, 1808);
    auto* yes = new QPushButton(QStringLiteral("&Yes"), this);
    qx::host::SetDlgCtrlID(yes, 1);
    yes->setDefault(true);
    auto* no = new QPushButton(QStringLiteral("&No"), this);
    qx::host::SetDlgCtrlID(no, 2);
    connect(yes, &QPushButton::clicked, this, [this] { OnYes(); });
    connect(no, &QPushButton::clicked, this, [this] { OnNo(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fileText);
    layout->addWidget(m_question);
    layout->addWidget(m_remember);
    layout->addLayout(buttons);
}

BOOL CReLoadPromptDlg::OnInitDialog()
{
    CPDE_Dialog::OnInitDialog();
    QString product;
    setWindowTitle(GetProductName(product));
    if (!m_document)
        return 1;
    CPE_Document* model = m_document->GetDocument();
    QString text = qx::shell::ShellText(
        6117, "The document \"%s\" has been modified outside of the application.");
    text.replace(QLatin1String("%s"), QDir::toNativeSeparators(model->GetDisplayPath(1, 0)));
    m_fileText->setText(text);
    if (!m_document->IsModified())
        m_question->setText(qx::shell::ShellText(6118, "Do you want to reload it?"));
    return 1;
}

void CReLoadPromptDlg::record(int choice)
{
    if (!m_document)
        return;
    m_document->RecordReloadAnswer(m_remember->isChecked() ? 1 : 0, choice);
}

void CReLoadPromptDlg::OnYes()
{
    record(1);
    accept();
}

void CReLoadPromptDlg::OnNo()
{
    record(0);
    reject();
}

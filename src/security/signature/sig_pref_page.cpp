/*
 * Shows three signing preferences and the titles of the stored appearance styles in one widget.
 * The constructor builds the controls and fills them through LoadSettings; nothing reaches the
 * module until ApplySettings is called.
 */
#include "security/signature/sig_pref_page.h"

#include "security/signature/sig_module.h"
#include "security/signature/sig_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CSG_BasePreDlg::CSG_BasePreDlg(CSG_Module* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module)
{
    auto* layout = new QVBoxLayout(this);
    static const char* const kLabels[] = {"Sign at once when a signature is placed",
        "Propose a file name ending in \"_signed\"", "Verify signatures when a document opens"};
    // The index ties label, check box and preference together, so the order here must match
    // LoadSettings and ApplySettings.
    for (int i = 0; i < 3; ++i) {
        m_options[i] = new QCheckBox(QString::fromLatin1(kLabels[i]), this);
        layout->addWidget(m_options[i]);
    }
    layout->addWidget(new QLabel(QStringLiteral("Appearance styles:"), this));
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    LoadSettings();
}

CSG_BasePreDlg::~CSG_BasePreDlg() = default;

QCheckBox* CSG_BasePreDlg::OptionBox(int index) const
{
    return index >= 0 && index < 3 ? m_options[index] : nullptr;
}

void CSG_BasePreDlg::LoadSettings()
{
    if (!m_module)
        return;
    m_options[0]->setChecked(m_module->IsInstantlySign());
    m_options[1]->setChecked(m_module->IsNameSigned());
    m_options[2]->setChecked(m_module->IsOpenWithCheck());
    // A new style object is loaded on each call, so unsaved changes in the old one are dropped.
    m_styles = std::make_unique<CSG_SigStyleData>(m_module);
    m_styles->Load();
    m_list->clear();
    for (int i = 0; i < m_styles->GetCount(); ++i)
        m_list->addItem(m_styles->GetAt(i)->sTitle);
}

BOOL CSG_BasePreDlg::ApplySettings()
{
    if (!m_module)
        return 0;
    m_module->SetInstantlySign(m_options[0]->isChecked() ? 1 : 0);
    m_module->SetNameSigned(m_options[1]->isChecked() ? 1 : 0);
    m_module->SetOpenWithCheck(m_options[2]->isChecked() ? 1 : 0);
    // Saving is skipped for an unchanged list; a failed save is reported after the three options
    // have already been written.
    return m_styles && m_styles->IsModified() ? m_styles->Save() : 1;
}

// CSG_BasePreDlg: the signature preference page: the three signing options of the module and
// the list of stored appearance styles.
#pragma once

#include "host/host_types.h"

#include <QWidget>

#include <memory>

class CSG_Module;
class CSG_SigStyleData;
class QCheckBox;
class QListWidget;

inline constexpr char kSignaturePreferencePage[] = "Signature";

class CSG_BasePreDlg : public QWidget {
public:
    CSG_BasePreDlg(CSG_Module* module, QWidget* parent);
    ~CSG_BasePreDlg() override;

    // Shows the module's values and the stored styles again.
    void LoadSettings();
    // Writes the options to the module and, when it changed, the style list to its file; 1 when
    // everything is stored.
    BOOL ApplySettings();

    QListWidget* StyleList() const { return m_list; }
    // 0 InstantlySign, 1 NameSigned, 2 OpenWithCheck.
    QCheckBox* OptionBox(int index) const;

private:
    CSG_Module* m_module;
    std::unique_ptr<CSG_SigStyleData> m_styles;
    QCheckBox* m_options[3] = {};
    QListWidget* m_list = nullptr;
};

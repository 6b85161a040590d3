// The "Create Link" dialog that both link tools show for a new link: its look (thickness,
// highlight, border style, colour) applied to the link at once, and what the link does. Its
// result tells the tool how to go on; Cancel deletes the link. The look and the last choice are
// kept in "Annotation\Link". The "Go to a Named Position" dialog lists the named destinations.
#pragma once

#include "editing/dialog_base.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

class CPDE_Annot;
class CPDE_LinkAnnot;
class IPDE_App;
class IPDE_PEDocument;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace qx::pdfcore {
class Document;
}

namespace qx::annot::link {
inline constexpr char16_t kLinkSettingsSection[] = u"Annotation\\Link";
inline constexpr int kCreateLinkDialogId = 6690;
inline constexpr int kNamedPositionDialogId = 6709;
// Results of the Create Link dialog.
enum CreateLinkResult {
    kCreateCancelled = -1,
    kCreatePageView = 0,
    kCreateNamedPosition = 1,
    kCreateFile = 2,
    kCreateWebLink = 3,
    kCreateOthers = 4,
};
}  // namespace qx::annot::link

// The named destinations of a document: {1 the PDF document, 2 the names to fill}.
struct PDE_NamedPositionBundle {
    const qx::pdfcore::Document* document = nullptr;
    std::vector<std::pair<QString, QByteArray>>* names = nullptr;
};

class CPDE_LinkAnnotBusyBoxNotify {
public:
    virtual ~CPDE_LinkAnnotBusyBoxNotify() = default;
    virtual void FillNamedPositions(const PDE_NamedPositionBundle& bundle) = 0;
};

class CPDE_LinkAnnotDlgNamedPosition : public CPDE_DialogEx {
    Q_OBJECT
public:
    CPDE_LinkAnnotDlgNamedPosition(IPDE_App* app, QWidget* parent);

    BOOL OnInitDialog() override;
    void accept() override;

    std::vector<QString> m_names;  // filled by the caller before DoModal
    const QString& GetChosenName() const { return m_chosen; }

private:
    IPDE_App* m_app;
    QListWidget* m_list;
    QPushButton* m_ok;
    QString m_chosen;
};

class CPDE_LinkAnnotDlgCreate : public CPDE_DialogEx, public CPDE_LinkAnnotBusyBoxNotify {
    Q_OBJECT
public:
    using COLORREF = std::uint32_t;

    CPDE_LinkAnnotDlgCreate(IPDE_App* app, CPDE_Annot* link, QWidget* parent);

    BOOL OnInitDialog() override;
    void accept() override { OnNext(); }
    void reject() override { OnCancelLink(); }
    void done(int result) override;

    void FillNamedPositions(const PDE_NamedPositionBundle& bundle) override;
    void OnNext();
    void OnCancelLink();
    void OnThicknessChanged();
    // The up-down control: position + delta, wrapping at 0 and 12.
    void OnDeltaPos(int delta);
    void OnBorderStyleChanged();
    void OnHighlightChanged();
    void OnColorButton();

    void LoadDefaults();
    void SaveDefaults();
    COLORREF GetCurrentColor() const { return m_color; }

private:
    void applyLook();
    void refreshLink();
    void repaintSwatch();
    CPDE_LinkAnnot* link() const;
    int checkedAction() const;
    BOOL runNamedPosition();
    BOOL runFile();
    BOOL runWebLink();
    void runOthers();

    IPDE_App* m_app;
    IPDE_PEDocument* m_doc = nullptr;
    CPDE_Annot* m_link;
    COLORREF m_color = 255;
    BOOL m_initialised = 0;
    int m_lastThickness = -1;
    int m_position = 1;

    QLineEdit* m_thickness;
    QComboBox* m_highlight;
    QComboBox* m_borderStyle;
    QPushButton* m_colorButton;
    QRadioButton* m_radios[5];
    QPushButton* m_next;
    QPushButton* m_cancel;
};

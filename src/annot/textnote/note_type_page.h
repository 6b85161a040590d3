// CPDE_TextAnnotPageTextType: the "Note Type" page of the property box for a selection of sticky
// notes: the fifteen standard icons in a list, the icon the selected notes share marked, and a
// picked icon given to every selected note in one undo group "Change Note Properties".
#pragma once

#include "annot/annot_handler.h"
#include "editing/property_box.h"
#include "widgets/icon_list.h"

#include <cstdint>

class CPDE_TextAnnotTextTypeList;
class IPDE_App;

using COLORREF = std::uint32_t;

class CPDE_TextAnnotPageTextType : public IRP_PropertyPage,
                                   public IPWL_IconList_Notify,
                                   public IPDE_MarkupAnnotHandlerNotify {
public:
    static constexpr int kOrder = 20;

    explicit CPDE_TextAnnotPageTextType(IPDE_App* app)
        : m_app(app)
    {}
    virtual ~CPDE_TextAnnotPageTextType();
    CPDE_TextAnnotPageTextType(const CPDE_TextAnnotPageTextType&) = delete;
    CPDE_TextAnnotPageTextType& operator=(const CPDE_TextAnnotPageTextType&) = delete;

    // ---- IRP_PropertyPage ----
    void SetPropertyBox(IPropertyBox*) override {}
    void GetTitle(QString& out) override { out = QStringLiteral("Note Type"); }
    void GetName(QString& out) override { out = QStringLiteral("Note Type"); }
    int GetOrder() override { return kOrder; }
    // Annotations (type 0) whose selected kinds are "Text" only.
    int AppliesTo(int type, IRP_PropertySource* source) override;
    void Refresh() override;
    QWidget* GetWindow() override;
    void CreatePageWindow(QWidget* parent) override;
    int CanDeactivate() override { return 1; }
    void OnUpdateUIText() override {}

    // ---- IPWL_IconList_Notify ----
    void OnSelectionChanged(std::int32_t index) override { OnIconSelected(index); }

    // ---- IPDE_MarkupAnnotHandlerNotify ----
    void OnAnnotBlocked(CPDE_Annot*, BOOL) override {}

    // Gives every selected note icon `index`; one undo step for the notes that changed.
    void OnIconSelected(int index);
    // The icon of every selected note; -1 when they differ or nothing is selected.
    int GetCommonIconType();
    // The colour of every selected note; 0 when they differ, 0xFFFFFF without a document.
    COLORREF GetCommonColor();
    CPDE_TextAnnotTextTypeList* GetList() const { return m_list; }

private:
    IPDE_App* m_app;
    CPDE_TextAnnotTextTypeList* m_list = nullptr;  // owned by its parent window
};

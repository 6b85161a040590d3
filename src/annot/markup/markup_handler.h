// CPDE_MarkupAnnotMarkupHandler: what the "MarkupAnnot" module tells the annotation framework
// about comments (installed in "BaseAnnot" with IPDE_Annot::SetMarkupHandler): the comment test,
// group walks, the note filter, blocking, relinking pasted replies, saving tool defaults, FDF
// comment import; the property-toolbar changes act through the comment selection model.
#pragma once

#include "annot/annot_handler.h"

#include <vector>

class CPDE_MarkupAnnotEventHandlerMgr;
class IPDE_App;

class CPDE_MarkupAnnotMarkupHandler : public IPDE_AnnotMarkupHandler,
                                      public IPDE_MarkupAnnotHandler {
public:
    explicit CPDE_MarkupAnnotMarkupHandler(IPDE_App* app)
        : m_app(app)
    {}

    void SetEventHandlerMgr(CPDE_MarkupAnnotEventHandlerMgr* mgr) { m_eventMgr = mgr; }

    // ---- IPDE_AnnotMarkupHandler ----
    BOOL IsMarkupAnnot(CPDE_Annot* annot) override;
    CPDE_Annot* GetThreadOwner(CPDE_Annot* annot) override;
    int CountGroupMembers(CPDE_Annot* head) override;
    CPDE_Annot* GetGroupMember(CPDE_Annot* head, int index) override;
    BOOL IsNoteShown(CPDE_Annot* annot) override;
    void OnAnnotBlocked(CPDE_Annot* annot, BOOL blocked) override;
    // One or two selected comments that may all save tool defaults, two forming a replacement
    // pair.
    BOOL CanSaveAsDefaults(IPDE_PEDocument* document) override;
    void SaveAsDefaults(int options, int action) override;
    BOOL QuerySelectionState() override { return 0; }
    BOOL RefreshFocusedComment(IPDE_PageView* pageView, int a, int b) override;
    std::vector<CPDE_Annot*> RelinkPastedAnnots(
        const std::vector<pugi::xml_node>& items, const std::vector<CPDE_Annot*>& pasted) override;
    BOOL ImportFdfComments(const QString& path, IPDE_PEDocument* document = nullptr) override;
    // Property-toolbar changes to the selected comments of the active document.
    void SetOpacity(int percent) override;
    void SetFillColor(std::uint32_t color, int none) override;
    void SetColor(std::uint32_t color, int unused) override;
    void SetBorderWidth(int width) override;

    // ---- IPDE_MarkupAnnotHandler ----
    void AddNotify(IPDE_MarkupAnnotHandlerNotify* notify) override;
    int RemoveNotify(IPDE_MarkupAnnotHandlerNotify* notify) override;

private:
    IPDE_App* m_app;
    CPDE_MarkupAnnotEventHandlerMgr* m_eventMgr = nullptr;   // not owned
    std::vector<IPDE_MarkupAnnotHandlerNotify*> m_notifies;  // not owned
};

// The replacement-pair rule of two selected comments: a strike-out answering the second, or a
// caret the second answers.
BOOL IsReplacementPair(CPDE_Annot* first, CPDE_Annot* second);

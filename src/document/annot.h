// The viewer-side annotation object of the page facades and the handler manager that makes and
// releases them. The annotation framework derives its annotation class (CPDE_Annot) from
// CReader_Annot and installs its manager with IPDE_App::SetAnnotHandlerMgr; without a manager
// pages list no annotation objects.
#pragma once

#include "host/host_types.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <utility>

class CPE_CoreAnnot;
class IPDE_PEPage;
class IPDE_PageView;
class QPoint;

class CReader_Annot;

namespace qx::pdfcore {
class Object;
}

namespace qx::document {

// The annotation object of `page` whose dictionary is `dict` (equal as Object::operator== has
// it), from an index of the page's annotation objects by their dictionaries, made at the page's
// first look-up and kept as objects are made, move to another page and go; null when none is.
// Where two objects of the page have the dictionary, IPDE_PEPage::FindAnnotByDict decides.
CReader_Annot* FindAnnotOfDict(IPDE_PEPage* page, const qx::pdfcore::Object& dict);

// The annotations whose box in a page view may have changed (moved, resized, shown, hidden,
// selected), in the order told: the page windows' box indexes compute those boxes again.
// Annotations are changed on the UI thread only.
void NoteAnnotBoxChanged(const CReader_Annot* annot);
// How many changes were told so far.
std::uint64_t AnnotBoxChangeCount();
// Calls `each` with the annotations told after the first `since` changes; false (calling
// nothing) when the record no longer reaches back that far.
bool ForEachAnnotBoxChangeSince(
    std::uint64_t since, const std::function<void(const CReader_Annot*)>& each);

}  // namespace qx::document

// Categories (display layers): lower numbers are drawn on top.
inline constexpr int kAnnotLayerLink = 2;
inline constexpr int kAnnotLayerWidget = 3;
inline constexpr int kAnnotLayerOther = 5;

class CReader_Annot : public CDataType {
public:
    CReader_Annot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    // A box index must not take a later object at the same address for this one.
    ~CReader_Annot() override;
    CReader_Annot(const CReader_Annot&) = delete;
    CReader_Annot& operator=(const CReader_Annot&) = delete;

    QByteArray GetDataType() override { return QByteArrayLiteral("Annotation"); }
    virtual CPE_CoreAnnot* GetPDFAnnot() { return m_coreAnnot; }
    virtual BOOL IsXFAWidget() { return GetXFAWidget() != nullptr; }
    virtual IPDE_PEPage* GetPage() { return m_page; }
    virtual int SetPage(IPDE_PEPage* page);
    // The integer /F of the dictionary (0 when absent or without a dictionary).
    virtual int GetFlags();
    virtual int IsSelected() { return m_selected; }
    virtual int SetSelected(int selected)
    {
        if (selected != m_selected)
            qx::document::NoteAnnotBoxChanged(this);
        return m_selected = selected;
    }
    virtual int GetTabIndex() { return m_tabIndex; }
    virtual void SetTabIndex(int index) { m_tabIndex = index; }
    // The /Subtype of the dictionary; empty without a PDF-core annotation.
    virtual QByteArray GetSubtype();
    virtual QByteArray GetKindName() { return {}; }
    virtual BOOL IsSameGroup(CReader_Annot* other)
    {
        (void)other;
        return 0;
    }
    virtual int GetCategory() { return -1; }
    virtual void Reserved(void* argument) { (void)argument; }
    virtual void ScrollIntoView(IPDE_PageView* pageView) { (void)pageView; }

    // The XFA widget an annotation without a PDF object stands for, or null.
    virtual void* GetXFAWidget() { return nullptr; }
    // qx::pdfcore::identityKey() of the dictionary, taken when made; (0, 0) without one.
    const std::pair<int, std::uintptr_t>& DictIdentity() const { return m_dictKey; }

protected:
    CPE_CoreAnnot* m_coreAnnot;  // not owned
    IPDE_PEPage* m_page;         // not owned
    int m_selected = 0;
    int m_tabIndex = -1;

private:
    std::pair<int, std::uintptr_t> m_dictKey {};
};

// The host-facing side of the annotation dispatcher. The drawing pass and the device box of an
// annotation are asked through the view's IPE_AnnotViewDrawer, which the dispatcher also is.
class CReader_AnnotHandlerMgr {
public:
    virtual ~CReader_AnnotHandlerMgr() = default;
    // The object of an XFA widget (the "XFAWidget" handler), or null.
    virtual CReader_Annot* CreateXFAAnnotObject(void* widget, IPDE_PEPage* page)
    {
        (void)widget;
        (void)page;
        return nullptr;
    }
    // The annotation object for a PDF-core annotation of a page, or null.
    virtual CReader_Annot* CreateAnnotObject(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    {
        (void)coreAnnot;
        (void)page;
        return nullptr;
    }
    // Tells the subtype handler and destroys the object.
    virtual void ReleaseAnnotObject(CReader_Annot* annot) { delete annot; }
    virtual void OnAnnotAdded(CReader_Annot* annot) { (void)annot; }
    virtual void OnAnnotLoaded(CReader_Annot* annot) { (void)annot; }
    virtual void OnAnnotDeselected(CReader_Annot* annot) { (void)annot; }
    virtual void OnAnnotSelected(CReader_Annot* annot) { (void)annot; }
    virtual void* GetAccessibleObject(IPDE_PageView* pageView, CReader_Annot* annot)
    {
        (void)pageView;
        (void)annot;
        return nullptr;
    }
    virtual void ShowPopup(IPDE_PageView* pageView, CReader_Annot* annot)
    {
        (void)pageView;
        (void)annot;
    }
    virtual void HidePopup(IPDE_PageView* pageView, CReader_Annot* annot)
    {
        (void)pageView;
        (void)annot;
    }
    virtual BOOL HitTest(IPDE_PageView* pageView, CReader_Annot* annot, const QPoint& point)
    {
        (void)pageView;
        (void)annot;
        (void)point;
        return 0;
    }
    virtual BOOL SetFocus(CReader_Annot* annot)
    {
        (void)annot;
        return 1;
    }
    virtual BOOL KillFocus(CReader_Annot* annot)
    {
        (void)annot;
        return 1;
    }
    virtual BOOL CanChangeFocus(CReader_Annot* newAnnot, CReader_Annot* oldAnnot)
    {
        (void)newAnnot;
        (void)oldAnnot;
        return 1;
    }
    virtual void SetAnnotVisible(CReader_Annot* annot, BOOL visible)
    {
        (void)annot;
        (void)visible;
    }
};

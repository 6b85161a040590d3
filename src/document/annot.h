// The annotation objects of the page facades and the handler manager that makes and releases
// them. The annotation framework derives its annotation classes from CPDE_Annot and installs its
// manager with IPDE_App::SetAnnotHandlerMgr; without a manager pages list no annotation objects.
#pragma once

#include "host/host_types.h"

#include <QByteArray>

class CPE_CoreAnnot;
class IPDE_PEPage;

// Display layers: lower numbers are drawn on top.
inline constexpr int kAnnotLayerLink = 2;
inline constexpr int kAnnotLayerWidget = 3;
inline constexpr int kAnnotLayerOther = 5;

class CPDE_Annot {
public:
    CPDE_Annot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
        : m_coreAnnot(coreAnnot)
        , m_page(page)
    {}
    virtual ~CPDE_Annot() = default;
    CPDE_Annot(const CPDE_Annot&) = delete;
    CPDE_Annot& operator=(const CPDE_Annot&) = delete;

    virtual CPE_CoreAnnot* GetPDFAnnot() { return m_coreAnnot; }
    virtual void* GetXFAWidget() { return nullptr; }
    virtual BOOL IsSelected() { return m_selected; }
    virtual void SetSelected(BOOL selected) { m_selected = selected; }
    virtual int GetTabOrder() { return m_tabOrder; }
    virtual void SetTabOrder(int order) { m_tabOrder = order; }
    virtual IPDE_PEPage* GetPage() { return m_page; }
    virtual int SetPage(IPDE_PEPage* page)
    {
        m_page = page;
        return 0;
    }
    virtual int GetLayer() { return kAnnotLayerOther; }

    // The /Subtype of the dictionary; empty without a PDF-core annotation.
    QByteArray GetSubtype();

private:
    CPE_CoreAnnot* m_coreAnnot;
    IPDE_PEPage* m_page;
    BOOL m_selected = 0;
    int m_tabOrder = 0;
};

class CReader_AnnotHandlerMgr {
public:
    virtual ~CReader_AnnotHandlerMgr() = default;
    // The annotation object for a PDF-core annotation of a page, or null.
    virtual CPDE_Annot* CreateAnnot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page)
    {
        (void)coreAnnot;
        (void)page;
        return nullptr;
    }
    // The object of an XFA widget (the "XFAWidget" handler), or null.
    virtual CPDE_Annot* CreateXFAWidgetAnnot(void* widget, IPDE_PEPage* page)
    {
        (void)widget;
        (void)page;
        return nullptr;
    }
    // Tells the subtype handler and destroys the object.
    virtual void ReleaseAnnot(CPDE_Annot* annot) { delete annot; }
    virtual void OnAnnotAdded(CPDE_Annot* annot) { (void)annot; }
    virtual void OnAnnotLoaded(CPDE_Annot* annot) { (void)annot; }
    virtual void OnAnnotSelected(CPDE_Annot* annot) { (void)annot; }
    virtual void OnAnnotDeselected(CPDE_Annot* annot) { (void)annot; }
    virtual BOOL CanChangeFocus(CPDE_Annot* newAnnot, CPDE_Annot* oldAnnot)
    {
        (void)newAnnot;
        (void)oldAnnot;
        return 1;
    }
    virtual BOOL SetFocus(CPDE_Annot* annot)
    {
        (void)annot;
        return 1;
    }
    virtual BOOL KillFocus(CPDE_Annot* annot)
    {
        (void)annot;
        return 1;
    }
};

// The annotation services of the "BaseAnnot" module (IPDE_Annot) as the other modules and the
// module's own parts reach them, without the module's class.
#pragma once

#include "host/host_types.h"
#include "host/module.h"
#include "pdfcore/geometry.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CBA_SpellCheckEngine;
class CPDE_Annot;
class IGlobalWnd;
class IPDE_AnnotActPageHandler;
class IPDE_AnnotHandler;
class IPDE_AnnotIterator;
class IPDE_AnnotMarkupHandler;
class IPDE_AnnotSelectionListener;
class IPDE_App;
class IPDE_PageView;
class IPDE_PEDocument;
class IPDE_PEPage;
class IPropertyBox;
class QCursor;
class QPoint;

namespace qx::pdfcore {
class Object;
}

// The annotation services of the module.
class IPDE_Annot {
public:
    using Rect = qx::pdfcore::Rect;
    using IntRect = qx::pdfcore::IntRect;

    virtual ~IPDE_Annot() = default;
    virtual void RegisterAnnotHandler(IPDE_AnnotHandler* handler) = 0;
    virtual IPDE_AnnotActPageHandler* SetActionPageHandler(
        int index, IPDE_AnnotActPageHandler* handler) = 0;
    virtual IPDE_AnnotMarkupHandler* SetMarkupHandler(IPDE_AnnotMarkupHandler* handler) = 0;
    virtual IPDE_AnnotMarkupHandler* GetMarkupHandler() = 0;
    virtual BOOL ShowContextMenu(IPDE_PageView* pageView, const QPoint& point) = 0;
    virtual IPDE_AnnotIterator* CreateAnnotIterator(
        IPDE_PEPage* page, const QByteArray& subtype, const QByteArray& kind) = 0;
    virtual IPropertyBox* GetPropertyBox() = 0;
    virtual IGlobalWnd* GetCommonControls() = 0;
    // The cursor of a kind 0..11 (the same object on every call), null for any other kind.
    virtual const QCursor* GetCursor(int kind) = 0;
    virtual void* GetAuxObject(int which) = 0;
    virtual void SelectAnnotsInRect(IPDE_PageView* pageView, const IntRect& rect) = 0;
    virtual void AddToSelection(IPDE_PEDocument* document, CPDE_Annot* annot) = 0;
    virtual BOOL CanDeleteSelection(IPDE_PEDocument* document) = 0;
    virtual BOOL CanDeleteAnnot(CPDE_Annot* annot) = 0;
    virtual void DeleteSelection(IPDE_PEDocument* document) = 0;
    virtual BOOL DeleteAnnot(CPDE_Annot* annot) = 0;
    virtual void AddDragMarkRect(IPDE_PageView* pageView, const IntRect& rect) = 0;
    virtual int AddDragMarkPoint(
        IPDE_PageView* pageView, const QPoint& point, int pointType, int kind) = 0;
    virtual void ClearDragMarks() = 0;
    virtual IPDE_AnnotSelectionListener* AddSelectionListener(
        IPDE_AnnotSelectionListener* listener) = 0;
    // The spell-check engine once its dictionaries are loaded (the first call loads them).
    virtual CBA_SpellCheckEngine* GetSpellChecker() = 0;
    virtual QString* GetPopupMenuStringKey(QString* out, int a, int b) = 0;
    virtual BOOL IsGridSnapEnabled() = 0;
    virtual BOOL GetGridLines(
        IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y) = 0;
    virtual BOOL GetMajorGridLines(
        IPDE_PageView* pageView, std::vector<int>* x, std::vector<int>* y) = 0;
    virtual int DeviceToPageSnapped(
        IPDE_PageView* pageView, int x, int y, float* px, float* py) = 0;
    virtual int DeviceRectToPageSnapped(
        IPDE_PageView* pageView, int left, int top, int right, int bottom, Rect* out) = 0;
    virtual QString* MakeRelativePath(QString* out, const QString& base, const QString& target) = 0;
};

// Creates the module and loads it.
IPDE_Module* CreateBaseAnnotModule(PDE_HINSTANCE instance, IPDE_App* app);
// The annotation services of the loaded "BaseAnnot" module, or null.
IPDE_Annot* GetBaseAnnotInterface(IPDE_App* app);
// Always null: the host never runs a ribbon.
void* GetBaseAnnotFormatPanel(IPDE_App* app);
// The text of item `index` of a page widget's context menu (0 undo, 1 redo, 2 cut, 3 copy,
// 4 paste, 5 delete, 6 select all): the language file's entry under the module's menu-string key
// (`IPDE_Annot::GetPopupMenuStringKey`), else the program's string table. Empty for other
// items and without the module: the widget then shows its own text.
QString LoadPopupMenuText(IPDE_App* app, int index);

// The page index a destination array names: its first element as a number, or the index of the
// page object it refers to. `out` is left unchanged when neither can be had.
void GetDestPageIndex(IPDE_PEDocument* document, const qx::pdfcore::Object& dest, int* out);
// The position (from 1) of the destination's fit name in "XYZ", "Fit", "FitH", "FitV", "FitR",
// "FitB", "FitBH", "FitBV"; `out` unchanged for any other name.
void GetDestZoomMode(const qx::pdfcore::Object& dest, int* out);

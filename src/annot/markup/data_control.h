// CPDE_MarkupAnnotDataControl: the selected comments of one document for one operation: common
// values over them, the property sections that apply to all, writes with one undo item per
// changed comment, tool defaults and the review history lines.
#pragma once

#include "annot/date_time.h"
#include "annot/markup/dash_pattern.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class CPDE_Annot;
class CPDE_MarkupAnnot;
class IPDE_App;
class IPDE_PEDocument;
class IPDE_PEPage;
class QTreeWidget;
class QTreeWidgetItem;

using COLORREF = std::uint32_t;

// A comment's opacity and modification date before a live preview.
struct PDE_MarkupOriginal {
    int opacity = 100;
    CPDE_DateTime date;
};
using PDE_MarkupOriginals = std::map<CPDE_Annot*, PDE_MarkupOriginal>;

class CPDE_MarkupAnnotDataControl {
public:
    explicit CPDE_MarkupAnnotDataControl(IPDE_PEDocument* document);
    virtual ~CPDE_MarkupAnnotDataControl() = default;

    unsigned CountAnnots();
    CPDE_Annot* GetAnnot(int index);
    int CountPages();
    BOOL IsOneGroup();

    int GetMissingAppearanceBits();
    int GetMissingGeneralBits();
    int GetMissingHistoryBit();
    BOOL CanAllSaveDefaults();

    BOOL GetCommonAuthor(QString* out);
    BOOL GetCommonSubject(QString* out);
    BOOL GetCommonColor(COLORREF* out);
    BOOL GetCommonFillColor(COLORREF* out, BOOL* none);
    BOOL GetCommonOpacity(int* out);
    BOOL GetCommonBorderWidth(int* out);
    BOOL GetCommonBorderStyle(int* out);
    BOOL GetCommonBorderEffect(int* out);
    BOOL GetCommonCloudIntensity(int* out);
    BOOL GetCommonDashPattern(CPDE_MarkupAnnotDashPattern* out);
    BOOL GetCommonLineStart(int* out);
    BOOL GetCommonLineEnd(int* out);
    BOOL GetCommonCaption(BOOL* out);
    BOOL GetCommonCreationDate(CPDE_DateTime* out);
    BOOL GetCommonModifiedDate(CPDE_DateTime* out);

    // With `originals`, a comment's earlier opacity and date come from there (a live preview
    // before); nothing happens for a comment whose earlier opacity is `percent`.
    BOOL SetOpacity(int percent, BOOL recordUndo, const PDE_MarkupOriginals* originals);
    BOOL SetColor(COLORREF color, BOOL hasColor);
    BOOL SetFillColor(COLORREF color, BOOL none);
    BOOL SetBorderWidth(int width);
    BOOL SetBorderEffect(int cloudy, BOOL repaint);
    BOOL SetBorderStyle(int style);
    BOOL SetDashPattern(const CPDE_MarkupAnnotDashPattern& pattern);
    BOOL SetCloudIntensity(int intensity);
    BOOL SetLineStart(int style);
    BOOL SetLineEnd(int style);

    void CollectOriginals(PDE_MarkupOriginals& out);
    BOOL SaveAsDefaults();
    // The history lines of the first comment under `parent` (the tree's top level when null).
    BOOL FillHistory(const QByteArray& model, QTreeWidget* tree, QTreeWidgetItem* parent);

private:
    struct Change {
        int kind = 0;
        int oldValue = 0, oldFlag = 0, newValue = 0, newFlag = 0;
    };
    // Steps 1 to 7 of one write: `apply` writes and answers the change for the undo item.
    template <typename Apply>
    void write(CPDE_MarkupAnnot* annot, bool repaintBefore, bool regenerate, Apply apply);
    void addUndo(CPDE_MarkupAnnot* annot, const Change& change, const CPDE_DateTime& oldDate,
        const CPDE_DateTime& newDate, const CPDE_MarkupAnnotDashPattern* oldPattern = nullptr,
        const CPDE_MarkupAnnotDashPattern* newPattern = nullptr);
    std::vector<CPDE_MarkupAnnot*> markups();

    IPDE_App* m_app = nullptr;
    IPDE_PEDocument* m_document = nullptr;
    std::vector<CPDE_Annot*> m_annots;
    std::vector<IPDE_PEPage*> m_pages;
    int m_stale = 1;
};

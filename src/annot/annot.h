// CPDE_Annot: the editor's object for one annotation of one page. It reads and writes the entries
// every annotation shares (rectangle, flags, border, colour, contents, unique name, author,
// modification date, appearance state and streams, actions), maps the annotation between page
// and device space (NoZoom and NoRotate included), draws its appearance streams and writes and
// reads the XFDF attributes every annotation shares. Every annotation class derives from it.
#pragma once

#include "document/annot.h"
#include "pdfcore/geometry.h"
#include "pdfcore/object.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <cstdint>
#include <vector>

class IPDE_AnnotHandler;
class IPDE_App;
class IPDE_PageView;
class QPainter;
struct PDE_SystemTime;
struct ViewerRenderOptions;

// A colour as the annotation interfaces pass it: red in the low byte, then green and blue.
using COLORREF = std::uint32_t;
inline constexpr COLORREF MakeColorRef(int red, int green, int blue)
{
    return COLORREF(red & 0xff) | (COLORREF(green & 0xff) << 8) | (COLORREF(blue & 0xff) << 16);
}

// Annotation flags (/F).
inline constexpr int kAnnotFlagInvisible = 0x1;
inline constexpr int kAnnotFlagHidden = 0x2;
inline constexpr int kAnnotFlagPrint = 0x4;
inline constexpr int kAnnotFlagNoZoom = 0x8;
inline constexpr int kAnnotFlagNoRotate = 0x10;
inline constexpr int kAnnotFlagNoView = 0x20;
inline constexpr int kAnnotFlagReadOnly = 0x40;
inline constexpr int kAnnotFlagLocked = 0x80;

class CPDE_Annot : public CReader_Annot {
public:
    using Rect = qx::pdfcore::Rect;
    using IntRect = qx::pdfcore::IntRect;
    using Matrix = qx::pdfcore::Matrix;
    using Object = qx::pdfcore::Object;

    CPDE_Annot(CPE_CoreAnnot* coreAnnot, IPDE_PEPage* page);
    ~CPDE_Annot() override;

    // ---- The viewer-side operations ----
    QByteArray GetSubtype() override;
    int GetCategory() override { return kAnnotLayerOther; }
    void ScrollIntoView(IPDE_PageView* pageView) override;

    // ---- The editor's operations ----
    virtual float GetMinWidth() { return 1.0f; }
    virtual float GetMinHeight() { return 1.0f; }
    virtual BOOL HasContentRect() { return 0; }
    virtual Rect GetContentRect() { return GetRect(); }
    virtual float GetMinFrameWidth() { return 0.0f; }
    virtual float GetMinFrameHeight() { return 0.0f; }
    virtual BOOL CanEdit();
    virtual void EnsureModDate();
    virtual void EnsureFlags();
    virtual void EnsureName();
    virtual void ExportToXfdf(pugi::xml_node element);
    virtual void ImportFromXfdf(pugi::xml_node element);
    virtual void SetAuthor(const QString& author);
    virtual BOOL GetAuthor(QString* out);
    // The /AA action of the trigger (0 enter, 1 exit, 2 down, 3 up, 4 focus, 5 blur, 6 to 11
    // page triggers, 12 keystroke, 13 format, 14 validate, 15 calculate); /A for trigger 3
    // without one; null otherwise.
    virtual Object GetAAction(int trigger);
    virtual Object GetDestArray() { return {}; }
    virtual BOOL HasAppearance();
    // Draws the appearance of the mode (0 normal, 1 rollover, 2 down) through the painter's
    // page-to-device `matrix`; 0 when there is nothing to draw.
    virtual BOOL DrawAppearance(
        QPainter* device, const Matrix& matrix, int mode, const ViewerRenderOptions* options);
    virtual void UpdateAppearance() {}
    // A stamp without an appearance gets one drawn from its icon name ("Approved" as a green
    // framed "APPROVED", the other standard names in red); FALSE for anything else.
    BOOL WriteNamedStampAppearance();
    virtual int InvalidateOtherViews();
    virtual BOOL IsAppearanceShared(int objectNumber)
    {
        (void)objectNumber;
        return 0;
    }

    // ---- The dictionary ----
    Object GetAnnotDict();
    // The normalised /Rect (x0 left, y0 bottom, x1 right, y1 top); zero without a dictionary.
    Rect GetRect();
    void SetRect(const Rect& rect);
    void SetFlags(int flags);
    BOOL IsVisible();
    QString GetContents();
    void SetContents(const QString& text);
    void GetUniqueName(QString* out);
    void SetUniqueName(const QString& name);
    void GetModifiedDate(PDE_SystemTime& out);
    void SetModifiedDate(const PDE_SystemTime& time);
    BOOL GetColor(COLORREF* out);
    void SetColor(COLORREF color);
    void RemoveColor();
    int GetBorderStyle();
    void SetBorderStyle(int style);
    int GetBorderWidth();
    void SetBorderWidth(int width);
    void GetDashArray(std::vector<int>& out);
    void SetDashArray(const std::vector<int>& dashes);
    Object GetAction();
    void SetAction(const Object& action);
    void RemoveAction();
    Object GetAADict();
    // Nothing is cached: every drawing reads /AP again.
    void ClearCachedAppearance() {}
    // The border of /Border or /BS in the colour /C, as the core draws a border without an
    // appearance.
    void DrawBorder(QPainter* device, const Matrix& matrix);
    // Writes one appearance stream: `type` "N", "R" or "D", under `state` when not empty; a
    // stream other annotations share is replaced, not rewritten, when `checkShared` is set.
    Object WriteAppearance(const QByteArray& type, const Rect& bbox, const Matrix& matrix,
        const QByteArray& content, const QByteArray& state, BOOL checkShared);

    // ---- Page and device space ----
    // The page view's display matrix adjusted for NoZoom and NoRotate; false without one.
    bool GetAnnotDisplayMatrix(IPDE_PageView* pageView, Matrix& out);
    void PageToDevicePoint(IPDE_PageView* pageView, float x, float y, int* outX, int* outY);
    void GetDeviceRect(IPDE_PageView* pageView, const Rect& rect, IntRect* out);
    void WindowRectToPDFRect(
        IPDE_PageView* pageView, int left, int top, int right, int bottom, Rect* out);

    // Reports the first change since the last XFDF transfer to the comments service.
    void NotifyCommentsService();

    // ---- Editing state (the dispatcher's) ----
    IPDE_AnnotHandler* m_pHandler = nullptr;  // cached by the dispatcher's lookup
    int m_bEditable = 1;
    int m_bVisible = 1;
    int m_bChangeReported = 0;
};

// The display matrix of an annotation with the fixed-size flags: NoZoom keeps one page unit per
// device pixel, NoRotate keeps it upright, both about its top-left corner; Text annotations
// count as having both. `matrix` unchanged otherwise.
qx::pdfcore::Matrix AnnotDisplayMatrix(const qx::pdfcore::Matrix& matrix,
    const qx::pdfcore::Rect& rect, int flags, const QByteArray& subtype);

// A new unique name: a random (version 4) UUID in its 36-character lower-case form; empty when
// no random bytes could be had.
QString CreateAnnotName();

// Free functions on a dictionary, for code that holds only a dictionary.
int GetAnnotBorderStyle(const qx::pdfcore::Object& dict);
int GetAnnotBorderWidth(const qx::pdfcore::Object& dict);
QByteArray GetAppearanceState(const qx::pdfcore::Object& dict);
void SetAppearanceState(qx::pdfcore::Object dict, const QByteArray& state);
BOOL HasAppearanceDict(const qx::pdfcore::Object& dict);
void SetOpacityGraphicsState(qx::pdfcore::Object streamDict, const QByteArray& name, float opacity);
qx::pdfcore::Object WriteAnnotAppearanceStream(const qx::pdfcore::Document& document,
    qx::pdfcore::Object annotDict, const QByteArray& type, const qx::pdfcore::Rect& bbox,
    const qx::pdfcore::Matrix& matrix, const QByteArray& content, const QByteArray& state,
    BOOL forceNew);
// The author of new annotations: the identity name, else the user's login name; in author mode
// 1 with an e-mail address, "(address)" appended (and handed back through `suffix`).
QString GetDefaultAuthor(IPDE_App* app, QString* suffix = nullptr);

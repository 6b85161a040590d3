// The formatting services of the module "Toolbar": the format tools (the state the Format toolbar
// shows and the receiver its changes go to), the property tools, and the system font list.
// Colours are COLORREF values (red in the low byte, then green, then blue).
#pragma once

#include "host/host_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class IPDE_App;
class IPDE_Module;
class CReader_ToolbarHandler;

using COLORREF = std::uint32_t;

// A font description as the font lists hand it out.
struct LOGFONTW {
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = 0;  // 100 to 900, 0 for the default
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 1;  // 1: the default character set
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    QString lfFaceName;
};

// The faces IPDE_SysFont::EnumFaceStyles reports.
class CPDE_FormatToolLogFontsImpl {
public:
    QList<LOGFONTW> fonts;
};

// A comment style record handed to a receiver (no field is read by the toolbar).
struct PDE_AnnotStyle {
    COLORREF color = 0;
    int opacity = 100;
};

// The receiver of the Format toolbar's changes, implemented by the module whose editing target
// has the focus. An operation a receiver does not support does nothing.
class IPDE_FormatToolsNotify {
public:
    virtual void SetFontName(QString faceName, QString englishName) = 0;
    virtual void SetFontSize(float size) = 0;
    virtual void SetTextColor(COLORREF color) = 0;
    virtual void SetBorderColor(COLORREF color, int flag) = 0;
    virtual void SetFillColor(COLORREF color, int flag) = 0;
    virtual void SetBold(int bold, int uniform) = 0;
    virtual void SetItalic(int italic, int uniform) = 0;
    virtual void SetAlignment(int alignment) = 0;
    virtual void SetCharSpacing(float spacing) = 0;
    virtual void SetHorzScale(int percent) = 0;
    virtual void SetLineLeading(float leading) = 0;
    virtual void SetUnderline(int on) = 0;
    virtual void SetStrikeOut(int on) = 0;
    virtual void SetSuperscript(int on) = 0;
    virtual void SetSubscript(int on) = 0;
    virtual void IncreaseIndent() = 0;
    virtual void DecreaseIndent() = 0;
    virtual void SetWordSpacing(float spacing) = 0;
    virtual void AlignObjects(int how) = 0;
    virtual void CenterObjects(int how) = 0;
    virtual void DistributeObjects(int how) = 0;
    virtual void SetWritingDirection(int direction) = 0;
    virtual void QueryObjectCommand(int kind, int* enabled) = 0;
    virtual void OnBorderColorClicked(int* which) = 0;
    virtual void OnFillColorClicked(int* which) = 0;
    virtual void ApplyAnnotStyle(PDE_AnnotStyle style) = 0;
    virtual void ReservedHook(int value) = 0;

protected:
    ~IPDE_FormatToolsNotify() = default;
};

class IPDE_FormatTools {
public:
    virtual void SetNotify(IPDE_FormatToolsNotify* notify) = 0;
    virtual IPDE_FormatToolsNotify* GetNotify() = 0;
    virtual void SetFontName(QString name) = 0;
    virtual void SetFontNameFlag(int flag) = 0;
    virtual void SetFontSize(float size) = 0;
    virtual void SetFontSizeFlag(int flag) = 0;
    virtual void SetTextColor(COLORREF color) = 0;
    virtual void SetBorderColor(COLORREF color, int flag) = 0;
    virtual void SetFillColor(COLORREF color, int flag) = 0;
    virtual void SetPropertyToolValue(int value) = 0;
    virtual void SetBold(int bold, int uniform) = 0;
    virtual void SetItalic(int italic, int uniform) = 0;
    virtual void SetAlignment(int alignment) = 0;
    virtual void SetCharSpacing(float spacing) = 0;
    virtual void SetHorzScale(int percent) = 0;
    virtual void SetLineLeading(float leading) = 0;
    virtual void SetSuperscript(int on) = 0;
    virtual void SetSubscript(int on) = 0;
    virtual void SetUnderline(int on) = 0;
    virtual void SetStrikeOut(int on) = 0;
    virtual void SetWordSpacing(float spacing) = 0;
    virtual void SetWritingDirection(int direction) = 0;
    virtual int NormalizeFontName(QString& name) = 0;
    virtual QString& GetFontName(QString& out) = 0;
    virtual float GetFontSize() = 0;
    virtual int GetTextColor(COLORREF* color) = 0;
    virtual int GetBorderColor(COLORREF* color) = 0;
    virtual int GetFillColor(COLORREF* color) = 0;
    virtual int GetPropertyToolValue() = 0;
    virtual int GetAlignment() = 0;
    virtual float GetCharSpacing() = 0;
    virtual int GetHorzScale() = 0;
    virtual float GetLineLeading() = 0;
    virtual int IsUnderline() = 0;
    virtual int IsStrikeOut() = 0;
    virtual int IsSuperscript() = 0;
    virtual int IsSubscript() = 0;
    virtual int IsBold() = 0;
    virtual int IsItalic() = 0;
    virtual float GetWordSpacing() = 0;
    virtual int GetModuleValue(int* out) = 0;
    virtual int IsFormatToolbarVisible() = 0;
    virtual void ShowFormatToolbar(int show, int which) = 0;
    virtual void SetToolbarText(QString text) = 0;
    virtual IPDE_Module* GetToolbarModule() = 0;
    virtual int AreAllFeaturesEnabled() = 0;
    virtual void EnableAllFeatures(int on) = 0;
    virtual int IsAvailable(int what) = 0;
    virtual void ShowFeatureButton(int feature, int show) = 0;
    virtual void ShowCommentFormatPanels(int show) = 0;
    virtual int IsFeatureEnabled(int feature) = 0;
    virtual void EnableFeature(int feature, int on) = 0;
    virtual void AddFontNames(const QStringList& names) = 0;
    virtual void RemoveFontNames(const QStringList& names) = 0;
    virtual int FindFontName(QString name) = 0;
    virtual int GetFontNameCount() = 0;
    virtual QString& GetFontNameAt(QString& out, int index) = 0;
    virtual void SetBusy() = 0;
    virtual void ClearBusy() = 0;
    virtual CReader_ToolbarHandler* GetFormatToolbarHandler() = 0;
    virtual ~IPDE_FormatTools() = default;
    virtual IPDE_Module* GetModule() = 0;
    virtual void QueryObjectCommand(int kind, int* enabled) = 0;
    virtual void AlignObjects(int how) = 0;
    virtual void CenterObjects(int how) = 0;
    virtual void DistributeObjects(int how) = 0;
};

// The receiver of the property tools (kept for the modules; the tools never call it).
// The receiver of the property tools' picks; a continuous opacity change is bracketed by the
// tracking notifications.
class IPDE_PropertyToolsNotify {
public:
    virtual void OnColorChanged(COLORREF color) = 0;
    virtual void OnOpacityChanged(int percent) = 0;
    virtual void Reserved(int value) = 0;
    virtual void OnTrackingBegin() = 0;
    virtual void OnTrackingEnd() = 0;

protected:
    ~IPDE_PropertyToolsNotify() = default;
};

class IPDE_PropertyTools {
public:
    virtual void SetNotify(IPDE_PropertyToolsNotify* notify) = 0;
    virtual IPDE_PropertyToolsNotify* GetNotify() = 0;
    virtual void SetColor(COLORREF color) = 0;
    virtual int GetColor(COLORREF* color) = 0;
    virtual void SetValue(int value) = 0;
    virtual int GetValue() = 0;
    virtual int IsPropertyToolbarVisible() = 0;
    virtual void ShowPropertyToolbar(int show, int forComments) = 0;
    virtual void Reserved8(int a, int b) = 0;
    virtual void Reserved9(int a) = 0;
    virtual int IsEnabled() = 0;
    virtual void SetEnabled(int on) = 0;
    virtual ~IPDE_PropertyTools() = default;
};

// The installed TrueType faces, sorted by face name.
class IPDE_SysFont {
public:
    virtual int GetCount() = 0;
    virtual void GetAt(int index, QString& face, QString& english) = 0;
    virtual QString& GetEnglishName(QString& out, QString face) = 0;
    virtual QString& NormalizeFontName(QString& out, QString name) = 0;
    virtual void EnumFaceStyles(QString name, CPDE_FormatToolLogFontsImpl* out) = 0;
    virtual int Contains(QString face) = 0;
    virtual void GetCharset(int* charset, QString name) = 0;
    virtual QString& FindByTag(QString& out, QString tag) = 0;
    virtual ~IPDE_SysFont() = default;
};

// The font service object of the module "Toolbar".
class IPDE_Toolbar {
public:
    virtual IPDE_SysFont* GetSysFont() = 0;
    virtual ~IPDE_Toolbar() = default;
};

// The objects of the module "Toolbar"; null when the module or the object is missing.
IPDE_FormatTools* GetFormatTools(IPDE_App* app);
IPDE_PropertyTools* GetPropertyTools(IPDE_App* app);
IPDE_Toolbar* GetToolbarInterface(IPDE_App* app);

// Copies the first installed TrueType face of the family (and character set, unless the default)
// that `font` names over it; 0 when there is none. An empty face name takes the first family.
int FindFontFamily(LOGFONTW* font);

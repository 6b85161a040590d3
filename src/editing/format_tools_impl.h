// CPDE_FormatToolsImpl: the formatting state the Format toolbar shows and the receiver of its
// changes. It never edits a document.
#pragma once

#include "editing/format_tools.h"

class QComboBox;
class CReader_Toolbar;
class CReader_ToolbarButton;
class CPDE_FormatToolModule;

// Command ids of the Format toolbar's controls.
enum PDE_FormatCommand : int {
    // The ids run without a gap from 3338 to 3357, twenty in all. Convert between a command and a
    // feature with formatFeatureCommand and formatCommandFeature, not by subtracting 3338, since
    // this list does not promise the order of the feature numbers.
    kCmdFormatFontName = 3338,
    kCmdFormatFontSize = 3339,
    kCmdFormatTextColor = 3340,
    kCmdFormatBorderColor = 3341,
    kCmdFormatFillColor = 3342,
    kCmdFormatBold = 3343,
    kCmdFormatItalic = 3344,
    kCmdFormatAlignLeft = 3345,
    kCmdFormatAlignCenter = 3346,
    kCmdFormatAlignRight = 3347,
    kCmdFormatCharSpacing = 3348,
    kCmdFormatHorzScale = 3349,
    kCmdFormatLineLeading = 3350,
    kCmdFormatUnderline = 3351,
    kCmdFormatStrikeOut = 3352,
    kCmdFormatSuperscript = 3353,
    kCmdFormatSubscript = 3354,
    kCmdFormatIncreaseIndent = 3355,
    kCmdFormatDecreaseIndent = 3356,
    kCmdFormatWordSpacing = 3357,
};

namespace qx::editing {
// The command of a feature 1 to 20; 0 for another number.
int formatFeatureCommand(int feature);
// The feature whose switch enables a command; 0 for another command.
int formatCommandFeature(int command);
}  // namespace qx::editing

// Most state sits in plain fields. The setters written inline below only store their argument:
// they check no range, leave the toolbar as it is and do not call m_notify. Flags and switches are
// ints, as the interface passes them.
class CPDE_FormatToolsImpl final : public IPDE_FormatTools {
public:
    explicit CPDE_FormatToolsImpl(IPDE_App* app);
    // The defaulted destructor deletes neither m_app nor m_notify; both are borrowed pointers.
    ~CPDE_FormatToolsImpl() override = default;
    CPDE_FormatToolsImpl(const CPDE_FormatToolsImpl&) = delete;
    CPDE_FormatToolsImpl& operator=(const CPDE_FormatToolsImpl&) = delete;

    // Replaces the earlier receiver, so there is one at a time. Because the pointer is borrowed, a
    // receiver that goes first has to be taken out with a null.
    void SetNotify(IPDE_FormatToolsNotify* notify) override { m_notify = notify; }
    IPDE_FormatToolsNotify* GetNotify() override { return m_notify; }
    void SetFontName(QString name) override;
    void SetFontNameFlag(int flag) override { m_fontNameFlag = flag; }
    void SetFontSize(float size) override;
    void SetFontSizeFlag(int flag) override { m_fontSizeFlag = flag; }
    void SetTextColor(COLORREF color) override;
    void SetBorderColor(COLORREF color, int flag) override;
    void SetFillColor(COLORREF color, int flag) override;
    void SetPropertyToolValue(int value) override;
    void SetBold(int bold, int uniform) override;
    void SetItalic(int italic, int uniform) override;
    void SetAlignment(int alignment) override { m_alignment = alignment; }
    void SetCharSpacing(float spacing) override { m_charSpacing = spacing; }
    void SetHorzScale(int percent) override { m_horzScale = percent; }
    void SetLineLeading(float leading) override { m_lineLeading = leading; }
    // Superscript and subscript are stored independently: turning one on leaves the other as it
    // was, so a caller that switches between them sets both.
    void SetSuperscript(int on) override { m_superscript = on; }
    void SetSubscript(int on) override { m_subscript = on; }
    void SetUnderline(int on) override { m_underline = on; }
    void SetStrikeOut(int on) override { m_strikeOut = on; }
    void SetWordSpacing(float spacing) override { m_wordSpacing = spacing; }
    void SetWritingDirection(int) override {}
    int NormalizeFontName(QString& name) override;
    QString& GetFontName(QString& out) override;
    float GetFontSize() override { return m_fontSize; }
    int GetTextColor(COLORREF* color) override;
    int GetBorderColor(COLORREF* color) override;
    int GetFillColor(COLORREF* color) override;
    int GetPropertyToolValue() override;
    int GetAlignment() override { return m_alignment; }
    float GetCharSpacing() override { return m_charSpacing; }
    int GetHorzScale() override { return m_horzScale; }
    float GetLineLeading() override { return m_lineLeading; }
    int IsUnderline() override { return m_underline; }
    int IsStrikeOut() override { return m_strikeOut; }
    int IsSuperscript() override { return m_superscript; }
    int IsSubscript() override { return m_subscript; }
    // Answers 1 only for a selection that is bold throughout. With m_bold 1 and m_boldUniform 0
    // the result is 0, the same as for plain text; BoldUniform tells the two cases apart. IsItalic
    // works the same way.
    int IsBold() override { return m_boldUniform ? m_bold : 0; }
    int IsItalic() override { return m_italicUniform ? m_italic : 0; }
    float GetWordSpacing() override { return m_wordSpacing; }
    // The pointer is not written to, so the caller's variable keeps its value.
    int GetModuleValue(int*) override { return 0; }
    int IsFormatToolbarVisible() override;
    void ShowFormatToolbar(int show, int which) override;
    void SetToolbarText(QString) override {}
    IPDE_Module* GetToolbarModule() override;
    // Reports a flag of its own and does not look at the single feature switches.
    int AreAllFeaturesEnabled() override { return m_allFeatures; }
    void EnableAllFeatures(int on) override;
    int IsAvailable(int) override { return 1; }
    void ShowFeatureButton(int feature, int show) override;
    void ShowCommentFormatPanels(int) override {}
    int IsFeatureEnabled(int feature) override;
    void EnableFeature(int feature, int on) override;
    void AddFontNames(const QStringList& names) override;
    void RemoveFontNames(const QStringList& names) override;
    int FindFontName(QString name) override;
    int GetFontNameCount() override;
    QString& GetFontNameAt(QString& out, int index) override;
    // Busy is a flag and not a counter: after two SetBusy calls one ClearBusy already ends it, so
    // nested users cannot rely on it staying set.
    void SetBusy() override { m_busy = 1; }
    void ClearBusy() override { m_busy = 0; }
    CReader_ToolbarHandler* GetFormatToolbarHandler() override;
    IPDE_Module* GetModule() override { return GetToolbarModule(); }
    void QueryObjectCommand(int kind, int* enabled) override;
    void AlignObjects(int how) override;
    void CenterObjects(int how) override;
    void DistributeObjects(int how) override;

    // For the toolbar handler.
    int FontNameFlag() const { return m_fontNameFlag; }
    int FontSizeFlag() const { return m_fontSizeFlag; }
    int BoldState(int* uniform) const;
    int ItalicState(int* uniform) const;
    int BoldUniform() const { return m_boldUniform; }
    int ItalicUniform() const { return m_italicUniform; }
    int IsBusy() const { return m_busy; }

private:
    CPDE_FormatToolModule* Module();
    CReader_Toolbar* FormatToolbar();
    // The drop-down list of the font-name control; null without the toolbar or its list.
    QComboBox* FontNameList();
    void RecolorButton(int command, COLORREF color);
    int* FeatureSwitch(int feature);

    // Has no default value, unlike the other pointer and number fields, so the constructor must
    // set it.
    IPDE_App* m_app;
    IPDE_FormatToolsNotify* m_notify = nullptr;
    QString m_fontName;
    int m_fontNameFlag = 1;
    float m_fontSize = 0;
    int m_fontSizeFlag = 1;
    // COLORREF keeps red in the low byte, so 0xFF0000 is pure blue and the border's 0x0000FF below
    // is pure red, the reverse of the usual RGB notation.
    COLORREF m_textColor = 0xFF0000;
    int m_textColorFlag = 0;
    COLORREF m_borderColor = 0x0000FF;
    int m_borderFlag = 0;
    COLORREF m_fillColor = 0;
    int m_fillFlag = 1;
    int m_bold = 0;
    // Starts at 1 together with m_bold 0, which reads as "not bold throughout" and not as a mixed
    // selection.
    int m_boldUniform = 1;
    int m_italic = 0;
    int m_italicUniform = 1;
    int m_alignment = 0;
    float m_charSpacing = 0;
    // A percentage: 100 leaves the glyph width unchanged.
    int m_horzScale = 100;
    float m_lineLeading = 0;
    int m_allFeatures = 0;
    // The switches are separate ints, declared out of numeric order and mixed with other state, so
    // a feature number cannot serve as an offset from the first one; FeatureSwitch takes the
    // number instead. Features 4, 18, 19 and 20 start off, the other sixteen start on.
    int m_feature4 = 0, m_feature5 = 1, m_feature6 = 1, m_feature7 = 1, m_feature8 = 1,
        m_feature10 = 1, m_feature9 = 1, m_feature11 = 1, m_feature12 = 1, m_feature13 = 1;
    int m_underline = 0;
    int m_feature14 = 1;
    int m_strikeOut = 0;
    int m_feature15 = 1;
    int m_superscript = 0;
    int m_feature16 = 1;
    int m_subscript = 0;
    int m_feature17 = 1, m_feature19 = 0, m_feature18 = 0;
    float m_wordSpacing = 0;
    int m_feature20 = 0, m_feature1 = 1, m_feature2 = 1, m_feature3 = 1;
    int m_busy = 0;
};

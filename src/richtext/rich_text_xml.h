// Rich text as XHTML: the edit's words and sections written as <body><p><span style=...>, read
// back into runs and filled into an edit, and turned into plain text.
#pragma once

#include "richtext/vt_types.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFX_Edit;
class IFX_Edit;
class IFX_Edit_FontMap;

namespace pugi {
class xml_node;
}

// Flags of CFX_Edit_RichTextStyle::nGiven: which properties a declaration set.
inline constexpr int kRTS_TextAlign = 0x1;
inline constexpr int kRTS_VertAlign = 0x2;
inline constexpr int kRTS_FontSize = 0x4;
inline constexpr int kRTS_FontStyle = 0x8;
inline constexpr int kRTS_FontWeight = 0x10;
inline constexpr int kRTS_FontFamily = 0x20;
inline constexpr int kRTS_Color = 0x40;
inline constexpr int kRTS_TextDecoration = 0x80;
inline constexpr int kRTS_LineHeight = 0x400;
inline constexpr int kRTS_LetterSpacing = 0x800;
inline constexpr int kRTS_HorzScale = 0x1000;
inline constexpr int kRTS_ScriptType = 0x2000;

// The style in force at one point of a rich text.
struct CFX_Edit_RichTextStyle {
    QString sTextAlign = QStringLiteral("left");
    float fVertOffset = 0;
    float fFontSize = 12;
    QString sFontStyle = QStringLiteral("normal");
    QString sFontWeight = QStringLiteral("normal");
    QStringList FontFamilies;
    std::int32_t dwColor = 0;  // 0x00BBGGRR
    QString sTextDecoration;
    float fLineHeight = 0;
    float fLetterSpacing = 0;
    float fHorzScale = 100;  // percent
    int nScriptType = 0;     // 0 normal, 1 superscript, 2 subscript
    int nGiven = 0;
};

// One piece of a read rich text: text, or a paragraph start or end marker (text "\n").
struct CFX_Edit_RichTextRun {
    enum Kind { Text = 0, ParagraphStart = 1, ParagraphEnd = 2 };
    QString sText;
    CFX_Edit_RichTextStyle Style;
    int nKind = Text;
};

// The state of one read or write.
class CFX_Edit_RichTextXML {
public:
    CFX_Edit_RichTextXML() = default;
    CFX_Edit_RichTextXML(const CFX_Edit_RichTextXML&) = delete;
    CFX_Edit_RichTextXML& operator=(const CFX_Edit_RichTextXML&) = delete;

    // The edit's content as UTF-8 XHTML; empty without iterator or font map.
    void Write(std::string& out, IFX_Edit* edit, const QString* defaultStyle, bool flavour);
    void Load(const QString& text, const QString* defaultStyle);
    void ParseXML();
    void ReadElement(const pugi::xml_node& element, const CFX_Edit_RichTextStyle* parent,
        CFX_Edit_RichTextStyle* target, int depth = 0);
    void ReadStyleAttr(const pugi::xml_node& element, CFX_Edit_RichTextStyle& style);
    void ParseStyle(const QString& declarations, CFX_Edit_RichTextStyle& style);
    // Inserts the runs at the caret without undo items.
    void FillEdit(CFX_Edit* edit, IFX_Edit_FontMap* fontMap, bool applyAlignment);
    void GetPlainText(QString& out) const;
    void ClearRuns() { m_Runs.clear(); }
    void GetSpanStyle(QString& out, const CFVT_WordProps& props, IFX_Edit_FontMap* fontMap,
        const CFX_Edit_RichTextStyle& defaultStyle);

    const std::vector<std::unique_ptr<CFX_Edit_RichTextRun>>& Runs() const { return m_Runs; }
    const QString& SpecVersion() const { return m_sSpec; }
    const QString& APIVersion() const { return m_sAPIVersion; }
    const CFX_Edit_RichTextStyle& DefaultStyle() const { return m_DefaultStyle; }

private:
    void AppendRun(const QString& text, const CFX_Edit_RichTextStyle& style, int kind);
    void TidyRuns();

    std::string m_Source;
    QString m_sSpec = QStringLiteral("2.1");
    QString m_sAPIVersion = QStringLiteral("Acroform:2.7.0.0");
    CFX_Edit_RichTextStyle m_DefaultStyle;
    bool m_bRTL = false;
    bool m_bCentered = false;
    std::vector<std::unique_ptr<CFX_Edit_RichTextRun>> m_Runs;
};

// The paragraph part of a span's style; always ends with ";".
void GetParagraphStyle(QString& out, const CFVT_SectionProps& section, IFX_Edit_FontMap* fontMap,
    const CFVT_WordProps& word);
// A "#RRGGBB" or "rgb(r,g,b)" colour value as 0x00BBGGRR; false for anything else.
bool ParseStyleColor(const QString& value, std::int32_t& color);
// The number at the start of a value, as the C library reads a double; 0 when none.
float ParseStyleNumber(const QString& value);

// The plain text of a rich text, paragraph breaks as CR.
QString& RichTextToPlainText(QString& out, const QString& xhtml);

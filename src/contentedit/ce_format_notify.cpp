/*
 * Passes each format change on to the content-editing tools that exist at that moment. The setters
 * wrap one tool call in a small function and give it to ForEachTool, which asks Targets for a
 * fresh list, so a tool that came or went since the last change needs no registration. Bold and
 * italic first read the font name and the other style back from the format tools, because the edit
 * tools take both styles in one call. Without a content-editing module the list is empty and a
 * change does nothing.
 */
#include "contentedit/ce_format_notify.h"

#include "contentedit/ce_edit_tool.h"
#include "contentedit/ce_module.h"

std::vector<CPDE_CE_EditToolHandler*> CPDE_CE_Notify::Targets() const
{
    std::vector<CPDE_CE_EditToolHandler*> out;
    CPDE_CE_Module* module = GetContentEditModule(m_app);
    if (!module)
        return out;
    if (module->m_editTool)
        out.push_back(module->m_editTool);
    // The add-text tool takes the commands when it is an edit tool itself.
    auto* addText = dynamic_cast<CPDE_CE_EditToolHandler*>(
        static_cast<CPDE_CE_ToolBase*>(module->m_addTextTool));
    // A handler that fills both roles is listed once; without the comparison it would get every
    // change twice.
    if (addText && addText != module->m_editTool)
        out.push_back(addText);
    return out;
}

namespace {

// Gives an empty name when there are no format tools; the style change is forwarded all the same.
QString toolsFontName(IPDE_App* app)
{
    QString name;
    if (IPDE_FormatTools* tools = GetFormatTools(app))
        tools->GetFontName(name);
    return name;
}

// Takes the getter as a member pointer, so one helper serves both styles. Without format tools it
// gives 0, which the callers read as "style off".
int toolsValue(IPDE_App* app, int (IPDE_FormatTools::*get)())
{
    IPDE_FormatTools* tools = GetFormatTools(app);
    return tools ? (tools->*get)() : 0;
}

}  // namespace

void CPDE_CE_Notify::SetFontName(QString faceName, QString englishName)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangFont(faceName, englishName); });
}

void CPDE_CE_Notify::SetFontSize(float size)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangFontSize(size); });
}

void CPDE_CE_Notify::SetTextColor(COLORREF color)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangFontClr(color); });
}

void CPDE_CE_Notify::SetBold(int bold, int uniform)
{
    (void)uniform;
    const QString name = toolsFontName(m_app);
    // ChangFontStyle takes bold and italic together, so the italic state in force is read back and
    // passed on unchanged beside the new bold state.
    const bool italic = toolsValue(m_app, &IPDE_FormatTools::IsItalic) != 0;
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangFontStyle(name, bold != 0, italic, 1); });
}

void CPDE_CE_Notify::SetItalic(int italic, int uniform)
{
    (void)uniform;
    const QString name = toolsFontName(m_app);
    // The mirror of SetBold: here bold is read back and italic comes from the argument.
    const bool bold = toolsValue(m_app, &IPDE_FormatTools::IsBold) != 0;
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangFontStyle(name, bold, italic != 0, 0); });
}

void CPDE_CE_Notify::SetAlignment(int alignment)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangAlign(alignment); });
}

void CPDE_CE_Notify::SetCharSpacing(float spacing)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangCharSpace(spacing); });
}

void CPDE_CE_Notify::SetHorzScale(int percent)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangTextHScale(percent); });
}

void CPDE_CE_Notify::SetLineLeading(float leading)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->ChangLineLeading(leading); });
}

void CPDE_CE_Notify::SetUnderline(int on)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->UseUnderLine(on != 0); });
}

void CPDE_CE_Notify::SetStrikeOut(int on)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->UseStrikeOut(on != 0); });
}

void CPDE_CE_Notify::SetSuperscript(int on)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->UseSuperScript(on != 0); });
}

void CPDE_CE_Notify::SetSubscript(int on)
{
    ForEachTool([&](CPDE_CE_EditToolHandler* t) { t->UseSubScript(on != 0); });
}

void CPDE_CE_Notify::IncreaseIndent()
{
    ForEachTool([](CPDE_CE_EditToolHandler* t) { t->IncreaseIndent(); });
}

void CPDE_CE_Notify::DecreaseIndent()
{
    ForEachTool([](CPDE_CE_EditToolHandler* t) { t->DecreaseIndent(); });
}

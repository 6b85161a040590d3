// A static text window: text laid out and drawn by an edit engine, without input, caret or undo.
#pragma once

#include "widgets/wnd.h"

class IFX_Edit;

// Label style bit: automatic font size tries every step.
inline constexpr std::uint32_t PLS_AUTOSIZEALLSTEPS = 0x00010000;

class CPWL_Label : public CPWL_Wnd {
public:
    CPWL_Label();
    ~CPWL_Label() override;

    QByteArray GetClassName() const override;
    float GetFontSize() const override;
    void SetFontSize(float size) override;
    virtual void SetTextDirection(bool rtl, bool wholeText);

    void SetText(const QString& text);
    QString GetText() const;
    std::int32_t GetTotalWords() const;
    PWL_FloatRect GetContentRect() const;
    void SetLimitChar(std::int32_t limit);
    QByteArray GetTextAppearanceStream(const PWL_FloatPoint& offset) const;
    IFX_Edit* GetEdit() const { return m_pEdit; }

protected:
    void RePosChildWnd() override;
    void GetThisAppearanceStream(QByteArray& buffer) override;
    void DrawThisAppearance(
        qx::platform::RenderDevice* device, const PWL_Matrix* user2Device) override;
    void OnCreated() override;

private:
    void SetParamByFlag();

    IFX_Edit* m_pEdit;
};

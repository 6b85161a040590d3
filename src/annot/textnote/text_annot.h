// CPDE_TextAnnot: the editor object of a sticky note (a Text annotation): its icon ("Name"), the
// colour "C" that is also its fill, its XFDF attributes, the note defaults and the appearance
// streams "N" and "D" it writes itself.
#pragma once

#include "annot/markup/markup_annot.h"

inline const QString kNoteDefaultsSection = QStringLiteral("Annotation\\Text");

// The stored default icon number of the section ("TextType").
int ReadDefaultNoteIcon(IReader_RegistryManager* store, const QString& section, int def);

class CPDE_TextAnnot : public CPDE_MarkupAnnot {
public:
    using CPDE_MarkupAnnot::CPDE_MarkupAnnot;

    // The width and height of the note icon, as the note tool makes it.
    static constexpr float kIconSize = 20;

    QByteArray GetSubtype() override { return QByteArrayLiteral("Text"); }
    QString GetMarkupTypeName() override { return QStringLiteral("Text"); }
    void ExportToXfdf(pugi::xml_node element) override;
    void ImportFromXfdf(pugi::xml_node element) override;
    void UpdateAppearance() override;
    int GetAppearancePropertyMask() override { return 0x880; }
    int GetGeneralPropertyMask() override { return 0x43; }
    void SetInteriorColor(COLORREF color, int remove) override;
    BOOL GetInteriorColor(COLORREF* out, BOOL* noFill) override;
    int GetIconType() override { return GetIconIndexOfNote(); }
    BOOL SaveToolDefaults(IReader_RegistryManager* store, const QString& flag) override;

    // "Name"; a note without "Name" and "NM" is given an "NM" first.
    QByteArray GetIconName();
    void SetIconName(const QByteArray& name);
    void SetIconByIndex(int index);
    int GetIconIndexOfNote();
    BOOL WriteDefaultIcon(IReader_RegistryManager* store, const QString& section);

    // (0, 0, width, height) of "Rect", width and height exchanged for a quarter turn.
    Rect GetAppearanceBBox();
    // The counter-rotation of "Rotate" (none with NoRotate).
    Matrix GetAppearanceMatrix();
    // The colour prologue, the graphics state below full opacity and the icon.
    QByteArray BuildAppearanceContent(COLORREF fill, COLORREF stroke, float opacity);

private:
    int appearanceRotation();
};

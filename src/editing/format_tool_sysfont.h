// The system font list (CPDE_FormatToolSysFontImpl) and the font service object (CTB_Toolbar)
// of the module "Toolbar".
#pragma once

#include "editing/format_tools.h"

#include <string>
#include <vector>

// One installed face: the name the system lists, its English name, its first four characters.
struct TB_SYSFONTDATA {
    QString faceName;
    QString englishName;
    QString tag;
};

class CPDE_FormatToolSysFontImpl final : public IPDE_SysFont {
public:
    CPDE_FormatToolSysFontImpl() = default;
    ~CPDE_FormatToolSysFontImpl() override;
    CPDE_FormatToolSysFontImpl(const CPDE_FormatToolSysFontImpl&) = delete;
    CPDE_FormatToolSysFontImpl& operator=(const CPDE_FormatToolSysFontImpl&) = delete;

    // Builds the list once from the PDF core's installed faces; nothing when records exist.
    void Build();
    // Builds from a face-name list of the core's form (UTF-8; " " + English before a localised
    // name); nothing when records exist.
    void Build(const std::vector<std::string>& entries);

    int GetCount() override { return static_cast<int>(m_records.size()); }
    void GetAt(int index, QString& face, QString& english) override;
    QString& GetEnglishName(QString& out, QString face) override;
    QString& NormalizeFontName(QString& out, QString name) override;
    void EnumFaceStyles(QString name, CPDE_FormatToolLogFontsImpl* out) override;
    int Contains(QString face) override;
    void GetCharset(int* charset, QString name) override;
    QString& FindByTag(QString& out, QString tag) override;

    const QStringList& FaceNames() const { return m_faceNames; }

private:
    std::vector<TB_SYSFONTDATA*> m_records;
    QStringList m_faceNames;
};

class CPDE_FormatToolModule;

class CTB_Toolbar final : public IPDE_Toolbar {
public:
    explicit CTB_Toolbar(CPDE_FormatToolModule* module)
        : m_module(module)
    {}
    IPDE_SysFont* GetSysFont() override;

private:
    CPDE_FormatToolModule* m_module;
};

namespace qx::editing {

// A name without its blanks and hyphens, as the font lists compare names.
QString strippedFontName(const QString& name);
// Orders by UTF-16 code units, case-sensitive.
bool utf16Less(const QString& a, const QString& b);
// The character set of the screen's text: the one of the process locale's language, else 0.
int screenTextCharset();

}  // namespace qx::editing

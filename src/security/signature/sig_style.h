// Signature appearance styles: the style record (tagSG_SIGSTYLE), the built-in "Standard Style"
// and the list of the user's styles (CSG_SigStyleData), kept in "style.qelpdfdata" in the
// signature folder: a PDF of one page per style whose page dictionary holds the style under
// /QelSignStyle, with the imported image drawn on the page.
#pragma once

#include "host/host_types.h"
#include "pdfcore/bitmap.h"
#include "pdfcore/document.h"
#include "pdfcore/object.h"

#include <QString>

#include <memory>
#include <vector>

class CSG_Module;

inline constexpr char kSigStyleFileName[] = "style.qelpdfdata";
inline constexpr int kStandardStyleTitleId = 20052;

// Graphic kinds.
inline constexpr int kSigIconTypeNone = 0;
inline constexpr int kSigIconTypeImage = 1;
inline constexpr int kSigIconTypeName = 2;

// Text directions.
inline constexpr int kSigTextDirAuto = 0;
inline constexpr int kSigTextDirLeftToRight = 1;
inline constexpr int kSigTextDirRightToLeft = 2;

struct tagSG_SIGSTYLE {
    int nTextDirection = kSigTextDirAuto;
    int nIconType = kSigIconTypeNone;
    QString sTitle;
    int bShowDN = 0;
    int bShowDate = 0;
    int bShowLabels = 0;
    int bShowLocation = 0;
    int bShowLogo = 0;
    int bShowName = 0;
    int bShowReason = 0;
    // The imported graphic, possibly with alpha; null when none.
    std::unique_ptr<qx::pdfcore::Bitmap> pImage;
    int nOpacity = 100;  // percent
    // Packed RGB: red in the low byte, green in the second, blue in the third.
    int nTextColor = 0;
    QString sFontName = QStringLiteral("Helvetica");
    int nReserved = 0;
};

class CSG_SigStyleData {
public:
    explicit CSG_SigStyleData(CSG_Module* module);
    virtual ~CSG_SigStyleData();
    CSG_SigStyleData(const CSG_SigStyleData&) = delete;
    CSG_SigStyleData& operator=(const CSG_SigStyleData&) = delete;

    // Appends the styles of the file; 1 when it was parsed, 0 otherwise (the list unchanged).
    int Load();
    // Writes the list to the file, replacing the old one only once the new one is whole; an
    // empty list removes the file. 1 when the file is as the list says.
    BOOL Save();

    int GetCount() const { return int(m_styles.size()); }
    // 0 <= index < GetCount(); the record stays the list's.
    tagSG_SIGSTYLE* GetAt(int index) const { return m_styles[size_t(index)].get(); }
    // A new record (empty title, every flag on, the name as graphic) at the end; counted as a
    // change.
    tagSG_SIGSTYLE* AddNewStyle();
    // Takes back the record AddNewStyle appended.
    void RemoveLastStyle();
    // A stored style other than `skip` has exactly this title.
    int IsTitleUsed(const QString& title, const tagSG_SIGSTYLE* skip) const;
    int IsModified() const { return m_changes != 0 ? 1 : 0; }
    // The built-in style, titled string 20052 "Standard Style"; the caller owns it.
    std::unique_ptr<tagSG_SIGSTYLE> CreateDefaultStyle() const;

    // The styles file's path in the module's signature folder.
    QString GetFilePath() const;

    // One style from a page dictionary of a parsed styles file; null without /QelSignStyle.
    static std::unique_ptr<tagSG_SIGSTYLE> ReadStyle(
        const qx::pdfcore::Object& page, const qx::pdfcore::Document& document, int pageIndex);
    // The style into the page dictionary of `pageIndex` (its image as the page's content).
    static void WriteStyle(const qx::pdfcore::Object& page, const tagSG_SIGSTYLE& style,
        const qx::pdfcore::Document& document, int pageIndex);

private:
    std::vector<std::unique_ptr<tagSG_SIGSTYLE>> m_styles;
    CSG_Module* m_module;
    int m_changes = 0;
};

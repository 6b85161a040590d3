// The header/footer settings: six text boxes (0 header left, 1 header centre, 2 header right,
// 3 footer left, 4 footer centre, 5 footer right) in one font, the margins and appearance, the
// HeaderFooterSettings XML, and the text macros between "<<" and ">>": page numbers in five
// styles, the date in 21 formats and Bates numbers with counters that continue across files.
#pragma once

#include "pagedesign/pd_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>

namespace pugi {
class xml_node;
}

// A Bates series: minimum digits, first number, prefix and suffix.
struct BatesFormat {
    std::int32_t digits = 0;
    std::int64_t start = 0;
    QString prefix;
    QString suffix;

    bool operator==(const BatesFormat& other) const
    {
        return digits == other.digits && start == other.start && prefix == other.prefix &&
            suffix == other.suffix;
    }
    bool operator!=(const BatesFormat& other) const { return !(*this == other); }
};

// `base` is added to every page's relative index; `last` is the last value used, -1 for none.
struct BatesCounter {
    std::int64_t base = 0;
    std::int64_t last = -1;
};

namespace qx::pagedesign {

inline constexpr int kHFBoxCount = 6;
inline constexpr int kPageStyleBates = 5;

// Date formats 0 to 20.
bool GetDateFormatName(int index, QString& name);
bool GetDateFormatXML(int index, QByteArray& out);
int FindDateFormat(const QString& name);
bool FormatDate(int index, const QDateTime& local, QString& out);
bool ReadDateElement(const pugi::xml_node& element, QString& name);

// Page-number styles 0 to 5 (5 is the Bates style, which has no output of its own).
void GetPageStyleName(int index, QString& name);
// Replaces the current name of a style (the format dialog's language); an empty name restores
// the built-in one.
void SetPageStyleName(int index, const QString& name);
void GetPageStyleXML(int index, int offset, QByteArray& out);
int FindPageStyle(const QString& name);
bool FormatPageNumber(int style, int page, int total, QString& out);
void ReadPageElement(const pugi::xml_node& element, QString& name);

// "Bates Number#digits#start[#prefix[#suffix]]"; the format is written when given.
bool ParseBatesToken(const QString& token, BatesFormat* format);
void FormatBatesNumber(const BatesFormat& format, std::int64_t value, QString& out);
// Whether a token of the text is a page-number style or a Bates token.
bool HasPageMacro(const QString& text);

// Box text escaping of the settings XML: & < and " become entities.
QByteArray EscapeBoxText(const QString& text);

}  // namespace qx::pagedesign

struct _tagPDE_PD_HAFSETTINGS : _tagPDE_PD_SETTINGS {
    QString fontName;
    float fontSize = 0;
    std::int32_t underline = 0;
    std::int32_t embedFont = 0;
    float topMargin = 36;
    float leftMargin = 72;
    float bottomMargin = 36;
    float rightMargin = 72;
    std::uint32_t color = 0;  // 0x00BBGGRR
    std::int32_t shrink = 0;
    std::int32_t fixedPrint = 0;
    std::int32_t pageOffset = 0;
    std::int32_t pageNumberStyle = 0;
    std::int32_t dateStyle = 0;
    QString headerLeft;
    QString headerRight;
    QString headerCenter;
    QString footerLeft;
    QString footerRight;
    QString footerCenter;
    std::map<QString, std::unique_ptr<BatesCounter>> batesCounters;
    BatesFormat batesFormat;

    explicit _tagPDE_PD_HAFSETTINGS(CPDE_PageDesignModule* module);
    _tagPDE_PD_HAFSETTINGS(const _tagPDE_PD_HAFSETTINGS&) = delete;
    _tagPDE_PD_HAFSETTINGS& operator=(const _tagPDE_PD_HAFSETTINGS&) = delete;

    void WriteXML(QByteArray& out, CPDE_PageDesignModule* module) override;
    void Reset(CPDE_PageDesignModule* module) override;
    bool ReadXML(const char* data, int length, CPDE_PageDesignModule* module) override;
    bool Equals(const _tagPDE_PD_SETTINGS* other) override;
    bool IsEmpty() override;
    void CopyPageRange(const _tagPDE_PD_SETTINGS* other) override;
    _tagPDE_PD_SETTINGS* Clone() override;
    ~_tagPDE_PD_HAFSETTINGS() override;

    // The text of box 0 to 5 (empty for another index).
    const QString& GetBoxText(int index) const;
    QString& BoxText(int index);
    QByteArray WriteBoxXML(const QString& text) const;
    static QString ReadBoxXML(const pugi::xml_node& element);

    // The text with its macros replaced for the page; a dry run leaves the Bates state alone.
    QString ExpandMacros(const QString& text, int pageIndex, int pageCount, bool dryRun);
    int GetBatesRelativeIndex(int pageIndex) const;
    static QString GetBatesKey(const BatesFormat& format);
    std::int64_t GetFirstBatesNumber() const;
    std::int64_t GetLastBatesNumber() const;
    // Continues the other settings' Bates series after the last number they used.
    void ContinueBatesFrom(const _tagPDE_PD_HAFSETTINGS* other);

private:
    QString batesNumber(const QString& token, int pageIndex, bool dryRun);
};

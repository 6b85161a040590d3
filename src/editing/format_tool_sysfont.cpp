/*
 * Turns the PDF core's installed face names into sorted records and answers name, style and
 * character-set questions from them or from the core's face data. The module builds the list on
 * the first request; callers reach it through GetToolbarInterface and the service object's
 * GetSysFont. The records are owned by the list and are not rebuilt once there are any. Lookups
 * differ in strictness: some need the exact name, while NormalizeFontName ignores blanks and
 * hyphens.
 */
#include "editing/format_tool_sysfont.h"

#include "editing/format_tool_module.h"
#include "host/app.h"
#include "pdfcore/font.h"
#include "pdfcore/installed_faces.h"

#include <QLocale>

#include <algorithm>

namespace qx::editing {

// Case is kept: "Times New Roman" gives "TimesNewRoman", which does not equal "timesnewroman".
QString strippedFontName(const QString& name)
{
    QString out = name;
    out.remove(u' ');
    out.remove(u'-');
    return out;
}

// Capitals sort before small letters, so "Zapf" comes before "arial"; a name that is the start of
// another comes first.
bool utf16Less(const QString& a, const QString& b)
{
    return std::lexicographical_compare(
        a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
}

int screenTextCharset()
{
    const QString name = QLocale::system().name().toLower().replace(u'_', u'-');
    for (int cs : qx::pdfcore::kKnownCharsets) {
        const char* lang = qx::pdfcore::languageOfCharset(cs);
        if (!lang || cs == 0)
            continue;
        const QString l = QString::fromLatin1(lang);
        // A locale "de_AT" has become "de-at" here and matches a language "de" by its prefix; a
        // language with a region of its own must match in full. The added hyphen keeps a short
        // code from matching a longer one that merely begins with it.
        if (name == l || (!l.contains(u'-') && name.startsWith(l + u'-')))
            return cs;
    }
    return 0;
}

}  // namespace qx::editing

using qx::editing::strippedFontName;

CPDE_FormatToolSysFontImpl::~CPDE_FormatToolSysFontImpl()
{
    for (TB_SYSFONTDATA* r : m_records)
        delete r;
}

void CPDE_FormatToolSysFontImpl::Build()
{
    if (m_records.empty())
        Build(qx::pdfcore::installedTrueTypeFaceNames());
}

void CPDE_FormatToolSysFontImpl::Build(const std::vector<std::string>& entries)
{
    if (!m_records.empty())
        return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QString entry = QString::fromStdString(entries[i]);
        if (entry == u"MicrosoftYaHei")
            entry.insert(9, u' ');
        auto* record = new TB_SYSFONTDATA;
        // A leading blank marks an English name whose localised name is the next entry, so one
        // record uses up two entries. If such an entry is the last one, the face name stays empty.
        if (entry.startsWith(u' ')) {
            record->englishName = entry.trimmed();
            record->faceName =
                i + 1 < entries.size() ? QString::fromStdString(entries[++i]) : QString();
        } else {
            record->faceName = entry;
            record->englishName = entry;
        }
        record->tag = record->faceName.left(4);
        m_records.push_back(record);
    }
    // Sorting waits until the pairs are joined, as it would tear them apart before. m_faceNames is
    // filled afterwards and so has the same indexes as GetAt.
    std::stable_sort(
        m_records.begin(), m_records.end(), [](const TB_SYSFONTDATA* a, const TB_SYSFONTDATA* b) {
            return qx::editing::utf16Less(a->faceName, b->faceName);
        });
    for (const TB_SYSFONTDATA* r : m_records)
        m_faceNames.append(r->faceName);
}

// An index out of range leaves both strings as they were.
void CPDE_FormatToolSysFontImpl::GetAt(int index, QString& face, QString& english)
{
    if (index < 0 || index >= GetCount())
        return;
    face = m_records[static_cast<std::size_t>(index)]->faceName;
    english = m_records[static_cast<std::size_t>(index)]->englishName;
}

// Needs the exact face name and gives an empty string when there is none. The name is taken by
// value, so clearing out is harmless even if the caller passes the same string twice.
QString& CPDE_FormatToolSysFontImpl::GetEnglishName(QString& out, QString face)
{
    out.clear();
    for (const TB_SYSFONTDATA* r : m_records)
        if (r->faceName == face) {
            out = r->englishName;
            break;
        }
    return out;
}

// Accepts either the English or the face name and gives the listed face name; an unknown name
// comes back unchanged.
QString& CPDE_FormatToolSysFontImpl::NormalizeFontName(QString& out, QString name)
{
    const QString wanted = strippedFontName(name);
    for (const TB_SYSFONTDATA* r : m_records)
        if (strippedFontName(r->englishName) == wanted || strippedFontName(r->faceName) == wanted) {
            out = r->faceName;
            return out;
        }
    out = name;
    return out;
}

void CPDE_FormatToolSysFontImpl::EnumFaceStyles(QString name, CPDE_FormatToolLogFontsImpl* out)
{
    if (!out)
        return;
    // The style after a comma is cut off: "Arial,Bold" asks for "Arial".
    const QString family = name.section(u',', 0, 0);
    if (family.isEmpty() || family.startsWith(u'@'))
        return;
    for (const qx::pdfcore::InstalledFace& face :
        qx::pdfcore::installedTrueTypeFaces(family.toStdString())) {
        LOGFONTW font;
        font.lfWeight = face.weight;
        font.lfItalic = face.italic ? 1 : 0;
        font.lfFaceName = family;
        // One report per character set the face serves.
        const std::vector<int> charsets =
            face.charsets.empty() ? std::vector<int> {0} : face.charsets;
        // A face with three character sets adds three entries, one without any adds a single entry
        // with 0. Entries are appended; out is not cleared.
        for (int cs : charsets) {
            font.lfCharSet = static_cast<std::uint8_t>(cs);
            out->fonts.append(font);
        }
    }
}

int CPDE_FormatToolSysFontImpl::Contains(QString face)
{
    return m_faceNames.contains(face) ? 1 : 0;
}

void CPDE_FormatToolSysFontImpl::GetCharset(int* charset, QString name)
{
    if (!charset)
        return;
    const int screen = qx::editing::screenTextCharset();
    CPDE_FormatToolLogFontsImpl faces;
    EnumFaceStyles(name, &faces);
    if (faces.fonts.size() == 1) {
        *charset = faces.fonts.front().lfCharSet;
        return;
    }
    if (faces.fonts.isEmpty()) {
        *charset = screen;
        return;
    }
    // With several reports the order is the screen's set, then 0, then the last report: for 128
    // and 134 with a screen set of 0, the result is 134.
    auto has = [&](int cs) {
        return std::any_of(faces.fonts.begin(), faces.fonts.end(),
            [cs](const LOGFONTW& f) { return f.lfCharSet == cs; });
    };
    *charset = has(screen) ? screen : has(0) ? 0 : faces.fonts.back().lfCharSet;
}

// Tags are at most four characters, so a longer one finds nothing. "Aria" gives the first face in
// sorted order that starts with it.
QString& CPDE_FormatToolSysFontImpl::FindByTag(QString& out, QString tag)
{
    out.clear();
    for (const TB_SYSFONTDATA* r : m_records)
        if (r->tag == tag) {
            out = r->faceName;
            break;
        }
    return out;
}

IPDE_SysFont* CTB_Toolbar::GetSysFont()
{
    return m_module ? m_module->GetSysFont() : nullptr;
}

// The service belongs to the module, which deletes it; callers must not.
IPDE_Toolbar* GetToolbarInterface(IPDE_App* app)
{
    IPDE_Module* found = app ? app->GetModuleByName(QByteArrayLiteral("Toolbar")) : nullptr;
    if (auto* module = dynamic_cast<CPDE_FormatToolModule*>(found))
        return module->GetFontService();
    // A module of that name that is its own font service.
    return dynamic_cast<IPDE_Toolbar*>(found);
}

// Completes the font from the first installed face that fits and returns 1; on 0 the caller's
// structure is unchanged. An empty name stands for the first installed name with no leading blank
// or "@".
int FindFontFamily(LOGFONTW* font)
{
    if (!font)
        return 0;
    std::string family = font->lfFaceName.toStdString();
    if (family.empty()) {
        for (const std::string& entry : qx::pdfcore::installedTrueTypeFaceNames())
            if (!entry.empty() && entry[0] != ' ' && entry[0] != '@') {
                family = entry;
                break;
            }
    }
    if (family.empty() || family[0] == '@')
        return 0;
    for (const qx::pdfcore::InstalledFace& face : qx::pdfcore::installedTrueTypeFaces(family)) {
        // Character set 1 accepts any face and is then replaced by the face's first set, or 0 if
        // it has none; other values must be among the face's sets.
        const bool anyCharset = font->lfCharSet == 1;
        if (!anyCharset &&
            std::find(face.charsets.begin(), face.charsets.end(), font->lfCharSet) ==
                face.charsets.end())
            continue;
        LOGFONTW found = *font;
        found.lfFaceName = QString::fromStdString(family);
        found.lfWeight = face.weight;
        found.lfItalic = face.italic ? 1 : 0;
        if (anyCharset)
            found.lfCharSet =
                static_cast<std::uint8_t>(face.charsets.empty() ? 0 : face.charsets.front());
        *font = found;
        return 1;
    }
    return 0;
}

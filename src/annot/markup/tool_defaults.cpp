#include "annot/markup/tool_defaults.h"

#include "annot/markup/markup_annot.h"
#include "host/pe_document.h"
#include "host/registry_manager.h"

#include <QStringList>

#include <vector>

namespace {

int readInt(IReader_RegistryManager* store, const QString& section, const char* name, int def)
{
    return store ? store->GetProfileInt(section, QString::fromLatin1(name), def) : def;
}

QString readString(
    IReader_RegistryManager* store, const QString& section, const char* name, const QString& def)
{
    return store ? store->GetProfileString(section, QString::fromLatin1(name), def) : def;
}

int lineEndingOf(const QString& name, int def)
{
    if (name.isEmpty())
        return def;
    if (name == QLatin1String("None"))
        return 0;
    const int style = LineEndingFromName(name.toLatin1());
    return style ? style : def;
}

}  // namespace

int BorderTypeFromName(const QString& name)
{
    static const char* const names[] = {
        "Solid", "Dashed", "Beveled", "Inset", "Underline", "Cloudy"};
    for (int i = 0; i < 6; ++i)
        if (name == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

void LoadAnnotDefaultAuthor(QString* out, IPDE_PEDocument* document, IReader_RegistryManager* store,
    const QString& section, const QString& def)
{
    if (!out)
        return;
    if (document && document->GetApp() && document->GetAuthorMode() != 0) {
        *out = def;
        return;
    }
    *out = readString(store, section, "Author", def);
}

int LoadAnnotDefaultBorderType(IReader_RegistryManager* store, const QString& section, int def)
{
    const int type = BorderTypeFromName(readString(store, section, "BorderType", {}));
    return type ? type : def;
}

int LoadAnnotDefaultCloudyPattern(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "CloudyPattern", def);
}

int LoadAnnotDefaultColor(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "Color", def);
}

CPDE_MarkupAnnotDashPattern LoadAnnotDefaultDashPattern(
    IReader_RegistryManager* store, const QString& section, const CPDE_MarkupAnnotDashPattern& def)
{
    QString text = QString::number(def.m_nPhase);
    for (int i = 0; def.m_pEntries && i < def.m_nCount; ++i)
        text += QStringLiteral(" %1 %2").arg(def.m_pEntries[i].dash).arg(def.m_pEntries[i].gap);
    text = readString(store, section, "DashPattern", text);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    CPDE_MarkupAnnotDashPattern pattern;
    if (words.isEmpty())
        return pattern;
    const int pairs = int((words.size() - 1) / 2);
    if (pairs > 0) {
        pattern.SetCount(pairs);
        for (int i = 0; pattern.m_pEntries && i < pairs; ++i) {
            pattern.m_pEntries[i].dash = words[1 + 2 * i].toInt();
            pattern.m_pEntries[i].gap = words[2 + 2 * i].toInt();
        }
    }
    pattern.m_nPhase = words[0].toInt();
    pattern.Normalize();
    return pattern;
}

int LoadAnnotDefaultFillColor(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "FillColor", def);
}

int ReadLineEndingSetting(IReader_RegistryManager* store, const QString& section, int def)
{
    return lineEndingOf(readString(store, section, "LineEnding", {}), def);
}

int LoadAnnotDefaultLineStarting(IReader_RegistryManager* store, const QString& section, int def)
{
    return lineEndingOf(readString(store, section, "LineStarting", {}), def);
}

int LoadAnnotDefaultOpacity(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "Opacity", def);
}

void LoadAnnotDefaultSubject(
    QString* out, IReader_RegistryManager* store, const QString& section, const QString& def)
{
    if (out)
        *out = readString(store, section, "Subject", def);
}

int LoadAnnotDefaultThickness(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "Thickness", def);
}

BOOL LoadAnnotDefaultHasSetting(IReader_RegistryManager* store, const QString& section, int def)
{
    return readInt(store, section, "HasSetting", def) != 0 ? 1 : 0;
}

// ---- Font names ----

BOOL IsBoldFontName(const QByteArray& name)
{
    return name.contains("Bold") ? 1 : 0;
}

BOOL IsItalicFontName(const QByteArray& name)
{
    return name.endsWith("Italic") || name.endsWith("Oblique") ? 1 : 0;
}

BOOL GetStandardFontFamily(const QByteArray& name, QByteArray* family)
{
    auto answer = [&](const char* value) {
        if (family)
            *family = value;
        return BOOL(1);
    };
    if (name.contains("CourierNew") || name.contains("Courier New"))
        return 0;
    if (name.contains("Courier"))
        return answer("Courier");
    if (name.contains("Helvetica"))
        return answer("Helvetica");
    if (name.contains("Symbol"))
        return answer("Symbol");
    if (name.contains("TimesNewRoman") || name.contains("Times New Roman"))
        return 0;
    if (name.contains("Times"))
        return answer("Times Roman");
    if (name.contains("ZapfDingbats"))
        return answer("ZapfDingbats");
    return 0;
}

BOOL IsStandardFontName(const QByteArray& name)
{
    if (name.contains("Courier New") || name.contains("CourierNew"))
        return 0;
    if (name.contains("Courier") || name.contains("Helvetica"))
        return 1;
    if (name.contains("Times New Roman"))
        return 0;
    return name.contains("Times") ? 1 : 0;
}

/*
 * Reads the content editor's settings from one section of the application's registry manager.
 * Nothing is cached, so a changed setting counts at the next call. Without an application or a
 * registry manager the callers get the built-in defaults.
 */
#include "contentedit/ce_settings.h"

#include "contentedit/ce_utils.h"
#include "host/app.h"
#include "host/registry_manager.h"

#include <QString>

#include <charconv>

namespace qx::contentedit {

namespace {

// A plain decimal number with a point, whatever the locale; 0 for anything else.
float parseDecimal(const QString& text)
{
    const QByteArray bytes = text.trimmed().toLatin1();
    float value = 0;
    const char* end = bytes.constData() + bytes.size();
    // The whole text must be consumed: "0,33" stops at the comma and "1e2" at the e, so both give
    // 0 instead of a partly read number.
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, value, std::chars_format::fixed);
    return ec == std::errc() && ptr == end ? value : 0;
}

int readDirection(IPDE_App* app, const char* name)
{
    if (!app)
        return 0;
    // A right-to-left interface makes 1 the default, but a stored value takes precedence.
    const int fallback = app->IsRightToLeftLanguage() ? 1 : 0;
    IReader_RegistryManager* reg = app->GetRegistryManager();
    return reg ? reg->GetProfileInt(
                     QString::fromLatin1(kEditingSection), QString::fromLatin1(name), fallback)
               : fallback;
}

}  // namespace

float IndentStepPoints(IPDE_App* app)
{
    QString value = QStringLiteral("0.33");
    QString unit = QStringLiteral("inch");
    IReader_RegistryManager* reg = app ? app->GetRegistryManager() : nullptr;
    if (reg) {
        const QString section = QString::fromLatin1(kEditingSection);
        value = reg->GetProfileString(section, QStringLiteral("EditContentINV"), value);
        unit = reg->GetProfileString(section, QStringLiteral("EditContentIUnit"), unit);
    }
    float step = parseDecimal(value);
    // Starts as points, so a unit name that sets no code leaves the step unconverted. The
    // defaults, 0.33 inch, come to about 23.76 points.
    int code = kUnitPoint;
    UnitCodeFromName(unit, code);
    if (code != kUnitPoint && app)
        step = app->ConvertUnits(step, code, kUnitPoint);
    return step;
}

int ReadMPDirection(IPDE_App* app)
{
    return readDirection(app, "MPDirection");
}

int ReadMPDirectionEnabled(IPDE_App* app)
{
    return readDirection(app, "MPDirectionEnabled");
}

TypingSettings ReadTypingSettings(IPDE_App* app)
{
    TypingSettings out;
    IReader_RegistryManager* reg = app ? app->GetRegistryManager() : nullptr;
    if (!reg)
        return out;
    const QString section = QString::fromLatin1(kEditingSection);
    out.contentColor =
        reg->GetProfileInt(section, QStringLiteral("EditContentColor"), out.contentColor);
    out.contentUse = reg->GetProfileInt(section, QStringLiteral("EditContentUse"), out.contentUse);
    return out;
}

bool IsRightToLeftTextInForce(IPDE_App* app)
{
    // With nothing stored, both follow the interface language; a single stored 0 is enough to turn
    // this off.
    return ReadMPDirection(app) != 0 && ReadMPDirectionEnabled(app) != 0;
}

}  // namespace qx::contentedit

// Readers of the comment tools' defaults in the settings store (one section per tool, for
// example "Annotation\Circle"), and the tests that classify font names as standard PDF fonts.
#pragma once

#include "annot/markup/dash_pattern.h"
#include "host/host_types.h"

#include <QByteArray>
#include <QString>

class IPDE_PEDocument;
class IReader_RegistryManager;

// Border types: 1 "Solid", 2 "Dashed", 3 "Beveled", 4 "Inset", 5 "Underline", 6 "Cloudy".
int BorderTypeFromName(const QString& name);

// Each answers the stored value of its setting, else `def` (also without a store).
// The default when the document has a host and a nonzero author mode; else "Author".
void LoadAnnotDefaultAuthor(QString* out, IPDE_PEDocument* document, IReader_RegistryManager* store,
    const QString& section, const QString& def);
// "BorderType" by its exact (case-sensitive) name; `def` for an empty or unknown name.
int LoadAnnotDefaultBorderType(IReader_RegistryManager* store, const QString& section, int def);
int LoadAnnotDefaultCloudyPattern(IReader_RegistryManager* store, const QString& section, int def);
int LoadAnnotDefaultColor(IReader_RegistryManager* store, const QString& section, int def);
// "DashPattern" as "phase dash gap ...", normalised (a phase without pairs gives the empty
// pattern).
CPDE_MarkupAnnotDashPattern LoadAnnotDefaultDashPattern(
    IReader_RegistryManager* store, const QString& section, const CPDE_MarkupAnnotDashPattern& def);
int LoadAnnotDefaultFillColor(IReader_RegistryManager* store, const QString& section, int def);
// "LineEnding" by style name ("None" 0 ... "Slash" 9); `def` for an empty or unknown name.
int ReadLineEndingSetting(IReader_RegistryManager* store, const QString& section, int def);
int LoadAnnotDefaultLineStarting(IReader_RegistryManager* store, const QString& section, int def);
int LoadAnnotDefaultOpacity(IReader_RegistryManager* store, const QString& section, int def);
void LoadAnnotDefaultSubject(
    QString* out, IReader_RegistryManager* store, const QString& section, const QString& def);
int LoadAnnotDefaultThickness(IReader_RegistryManager* store, const QString& section, int def);
BOOL LoadAnnotDefaultHasSetting(IReader_RegistryManager* store, const QString& section, int def);

// Font names, exact case: "Bold" anywhere; "Italic", else "Oblique", at the end.
BOOL IsBoldFontName(const QByteArray& name);
BOOL IsItalicFontName(const QByteArray& name);
// The standard family ("Courier", "Helvetica", "Symbol", "Times Roman", "ZapfDingbats") the
// name contains; 0 (family unchanged) for Courier New, Times New Roman and other names.
BOOL GetStandardFontFamily(const QByteArray& name, QByteArray* family);
// Courier, Helvetica and Times (also "TimesNewRoman"); not Courier New, Times New Roman,
// Symbol or ZapfDingbats.
BOOL IsStandardFontName(const QByteArray& name);

// Host services for the printing code, which has no facade pointer of its own: each routine
// finds the application's CPE_AppImpl and forwards.
#pragma once

#include "host/host_types.h"

#include <QByteArray>
#include <QString>

class IReader_ResourceProvider;

// The measurement-unit preference (0 points, 1 inches, 2 centimetres, 3 picas, 4 millimetres).
int GetUnitType();
// The preference for printing text as graphics.
int IsPrintTextAsGraphics();
// Always 1: the comment summary is available.
int IsCommentSummaryAvailable();
QString& ReadSettingString(
    QString& out, const QString& section, const QString& name, const QString& def);
BOOL WriteSettingString(const QString& section, const QString& name, const QString& text);
void FixDecimalSeparator(QString* text, BOOL toPointOnly);
QString& LoadLocalizedStringW(QString& out, unsigned id, const QByteArray& section);
void ApplyDialogLanguage(
    IReader_ResourceProvider* provider, const QByteArray& section, PDE_HWND dialog, int dialogId);
// The localised unit name; empty for an unknown unit.
QString& GetMeasureUnitName(QString& out, int unit);
// A message box of the program; returns the ID* result.
int ShowMessageBox(const QString& text, unsigned style, const QString& caption);

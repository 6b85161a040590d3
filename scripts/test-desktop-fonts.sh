#!/usr/bin/env bash
# Runs the font-sensitive test programs (page design, printing and its journeys, forms, widgets,
# creation, the fonts the editing embeds, right-to-left page text) once more on a desktop's fonts
# (Noto the sans-serif, Liberation and a CJK set beside DejaVu), through a private fontconfig
# file. Expects a build from scripts/test.sh or build.sh; QX_TEST_JOBS caps the parallel tests
# (all cores by default), arguments go to CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
conf=$(bash scripts/desktop-fonts.sh)
export FONTCONFIG_FILE="$conf" QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j"${QX_TEST_JOBS:-$(nproc)}" --timeout 600 \
  -L '^test_(pagedesign|fxc_printcore|print|printer_drv|printer_ui|journey_printer|forms|widgets|creator|pdfcore)$' "$@"
# The widget parts and note windows drawn in the running program.
ctest --output-on-failure -j"${QX_TEST_JOBS:-$(nproc)}" --timeout 600 -R '^(ProgramWidgets|ProgramNoteWindow)\.' "$@"
# Right-to-left text other programs wrote with the desktop's fallback fonts (LibreOffice sets
# Arabic spaces in Lohit Devanagari where it is installed), copied and found; the words of
# every script (Indic, Thai, emoji need these fonts) double-clicked, copied and found.
ctest --output-on-failure -j"${QX_TEST_JOBS:-$(nproc)}" --timeout 600 -R '^(ArabicJourney|ProducerText|Producers/WordsJourney)\.' "$@"

// Locale-independent number and string writers for content streams and other PDF text.
#pragma once

#include <string>

#include <QByteArray>

namespace qx::pdfcore {

// `value` with `precision` digits after the point ("%.*f" in the C locale). With trimZeros,
// trailing zeros and a trailing point go ("1.50" -> "1.5", "2.00" -> "2"); "-0" becomes "0".
std::string formatReal(double value, int precision, bool trimZeros = true);

// Appends a literal string "(...)", escaping \ ( ) and control bytes; zero bytes are kept.
void appendLiteralString(std::string& out, const QByteArray& bytes);
// Appends a hex string "<...>" in upper case.
void appendHexString(std::string& out, const QByteArray& bytes);

}  // namespace qx::pdfcore

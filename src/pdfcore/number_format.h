// Locale-independent number and string writers for content streams and other PDF text.
#pragma once

#include <string>

#include <QByteArray>

namespace qx::pdfcore {

// `value` with `precision` digits after the point ("%.*f" in the C locale). With trimZeros,
// trailing zeros and a trailing point go ("1.50" -> "1.5", "2.00" -> "2"); "-0" becomes "0".
std::string formatReal(double value, int precision, bool trimZeros = true);
// Appends formatReal's text.
void appendReal(QByteArray& out, double value, int precision, bool trimZeros = true);

// The core's float form of content-stream numbers: the magnitude is scaled by 10 (at most six
// times) until its rounded value reaches 100000, then written as plain decimal without exponent
// and without trailing zeros; whole values have no point ("27.44772" -> "27.4477", "30" -> "30",
// "0.5" -> "0.5"). Zero, -0, values that round to zero and non-finite values give "0".
std::string formatFloat(float value);

// The C library's "%.*g" and "%.*f" in the C locale, whatever the process locale.
std::string formatG(double value, int precision = 6);
std::string formatF(double value, int precision = 6);

// Appends a literal string "(...)", escaping \ ( ) and control bytes; zero bytes are kept.
void appendLiteralString(std::string& out, const QByteArray& bytes);
// Appends a hex string "<...>" in upper case.
void appendHexString(std::string& out, const QByteArray& bytes);

}  // namespace qx::pdfcore

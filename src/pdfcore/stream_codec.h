// Stream data codecs beyond the object layer's plain read and write: reading a stream decoded
// up to a final image filter, and the Flate and ASCII85 encoders.
#pragma once

#include <string>

#include <QByteArray>

#include "pdfcore/object.h"

namespace qx::pdfcore {

struct PartlyDecodedStream {
    QByteArray data;
    // The image filter still applied to `data` ("DCTDecode", "JPXDecode", "JBIG2Decode" or
    // "CCITTFaxDecode", abbreviations spelled out); empty when every filter was undone.
    std::string imageFilter;
};

// Undoes every filter of the stream but a final image filter. Throws PdfError (Damaged for data
// that does not decode, InvalidArgument for an object that is not a stream).
PartlyDecodedStream readStreamUpToImageFilter(const Object& stream);

// Whether a filter name is one of the image filters readStreamUpToImageFilter leaves in place;
// `fullName` (optional) receives the name with abbreviations spelled out.
bool isImageFilter(std::string_view filter, std::string* fullName = nullptr);

// Zlib (FlateDecode) compressed data.
QByteArray encodeFlate(const QByteArray& data);
// ASCII85 (ASCII85Decode) text on one line, "z" for zero groups, ending with "~>".
QByteArray encodeAscii85(const QByteArray& data);

}  // namespace qx::pdfcore

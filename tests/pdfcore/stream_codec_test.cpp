/*
 * Checks the stream encoders and the reading of filtered streams against each other. A helper
 * stores bytes that are already encoded in a stream of a blank document and names the filters that
 * undo them, so the reader has to do all the decoding. One test encodes inputs and expects them
 * back, then pins exact ASCII85 output. The other expects decoding to stop before an image filter
 * and report its name.
 */
#include "pdfcore/stream_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdfcore/save.h"
#include "pdfcore_fixture.h"

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Object;
using qx::pdfcore::PdfError;
using qx::pdfcore::Status;
using qx::pdfcore::StreamEncoding;

// A stream of `doc` storing `raw` under `filter` (a name, an array of names, or none).
Object rawStream(const Document& doc, const QByteArray& raw, const std::vector<std::string>& filter,
    bool asArray = true)
{
    Object stream = Object::newStream(doc, {}, StreamEncoding::None);
    // The name form needs exactly one filter; several filters become an array whatever asArray
    // says, and an empty list leaves Filter unset.
    if (filter.size() == 1 && !asArray) {
        stream.set("Filter", Object::name(filter.front()));
    } else if (!filter.empty()) {
        Object names = Object::newArray(doc);
        for (const std::string& name : filter)
            names.append(Object::name(name));
        stream.set("Filter", names);
    }
    stream.writeRawStream(raw);
    return stream;
}

// The factor 37 is odd, so the values run through all 256 bytes before repeating; 1000 bytes
// therefore hold every value.
QByteArray sampleBytes(int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += char((i * 37 + 11) & 0xff);
    return out;
}

TEST(StreamCodec, EncodersRoundTripThroughTheDecoders)
{
    // Lengths 0, 1, 4, 9 and 1000 cover no group, a partial group, one whole group, and whole
    // groups with and without a remainder.
    const QByteArray inputs[] = {QByteArray(), QByteArray("a"), QByteArray(4, '\0'),
        QByteArray("four"), QByteArray(9, '\xff'), sampleBytes(1000)};
    Document doc = Document::createBlank();
    for (const QByteArray& input : inputs) {
        SCOPED_TRACE(input.size());
        const QByteArray a85 = qx::pdfcore::encodeAscii85(input);
        EXPECT_TRUE(a85.endsWith("~>"));
        for (char c : a85)
            EXPECT_TRUE((c >= '!' && c <= 'u') || c == 'z' || c == '~' || c == '>');
        EXPECT_EQ(rawStream(doc, a85, {"ASCII85Decode"}, false).readDecoded(), input);
        const QByteArray flate = qx::pdfcore::encodeFlate(input);
        EXPECT_EQ(rawStream(doc, flate, {"FlateDecode"}, false).readDecoded(), input);
        // Filters are listed in decoding order: ASCII85 was applied last, so it comes first. The
        // short names must work like the full ones.
        EXPECT_EQ(
            rawStream(doc, qx::pdfcore::encodeAscii85(flate), {"A85", "Fl"}).readDecoded(), input);
    }
    EXPECT_EQ(qx::pdfcore::encodeAscii85(QByteArray(4, '\0')), QByteArray("z~>"));
    // Nine bytes make two full groups of five characters, and the one left over gives two, "rr".
    EXPECT_EQ(qx::pdfcore::encodeAscii85(QByteArray(9, '\xff')), QByteArray("s8W-!s8W-!rr~>"));
    // Only a full group of zeros shortens to z; the fifth zero byte is written as "!!".
    EXPECT_EQ(qx::pdfcore::encodeAscii85(QByteArray(5, '\0')), QByteArray("z!!~>"));
    EXPECT_TRUE(qx::pdfcore::test::qpdfCheck(qx::pdfcore::saveToMemory(doc)).ok);
}

TEST(StreamCodec, ReadingStopsAtAFinalImageFilter)
{
    const QByteArray image = "\xff\xd8\xff\xe0 not really a JPEG \xff\xd9";
    const QByteArray flated = qx::pdfcore::encodeFlate(image);
    // The expected imageFilter is the full name even where the stream stores DCT, and empty when
    // no image filter ends the chain.
    const struct {
        QByteArray raw;
        std::vector<std::string> filter;
        bool asArray;
        QByteArray data;
        std::string imageFilter;
    } cases[] = {
        {flated, {"FlateDecode", "DCTDecode"}, true, image, "DCTDecode"},
        {qx::pdfcore::encodeAscii85(flated), {"ASCII85Decode", "FlateDecode", "DCTDecode"}, true,
            image, "DCTDecode"},
        {image, {"DCT"}, false, image, "DCTDecode"},
        {image, {"JPXDecode"}, true, image, "JPXDecode"},
        {flated, {"FlateDecode"}, false, image, ""},
        {qx::pdfcore::encodeAscii85(image), {"ASCII85Decode"}, false, image, ""},
        {image, {}, false, image, ""},
    };
    Document doc = Document::createBlank();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter.empty() ? std::string("none") : c.filter.front());
        const auto read =
            qx::pdfcore::readStreamUpToImageFilter(rawStream(doc, c.raw, c.filter, c.asArray));
        EXPECT_EQ(read.data, c.data);
        EXPECT_EQ(read.imageFilter, c.imageFilter);
    }
    try {
        qx::pdfcore::readStreamUpToImageFilter(Object::integer(3));
        ADD_FAILURE() << "no error for a number";
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::InvalidArgument);
    }
}

}  // namespace

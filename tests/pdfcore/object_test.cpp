/*
 * Checks the object layer on blank documents: typed values and their fallbacks, containers,
 * references, streams, and the text, date and number encodings they are written with. Values are
 * made through the `Object` factories, read back through the accessors, and in places saved and
 * reopened so that the parser's view is compared too. Reads of a wrong kind give a fallback, while
 * writes to a wrong kind or place throw `PdfError`.
 */
#include "pdfcore/object.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <algorithm>
#include <vector>

#include "pdfcore/number_format.h"
#include "pdfcore/save.h"
#include "pdfcore/text_string.h"
#include "pdfcore_fixture.h"

using namespace qx::pdfcore;
using qx::pdfcore::test::MiniPdf;

TEST(Object, TypesAndValues)
{
    // Arrays, dictionaries and streams are made in a document; the scalar values need none.
    Document d = Document::createBlank();
    struct Case {
        const char* name;
        Object obj;
        ObjectType type;
    } cases[] = {
        {"null", Object::null(), ObjectType::Null},
        {"bool", Object::boolean(true), ObjectType::Boolean},
        {"int", Object::integer(-7), ObjectType::Integer},
        {"real", Object::real(2.5), ObjectType::Real},
        {"name", Object::name("Type"), ObjectType::Name},
        {"string", Object::string(QByteArray("a\0b", 3)), ObjectType::String},
        {"array", Object::newArray(d), ObjectType::Array},
        {"dict", Object::newDictionary(d), ObjectType::Dictionary},
        {"stream", Object::newStream(d, "data"), ObjectType::Stream},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.obj.resolvedType(), c.type);
    }
    // `newStream` hands back a reference to the stream, so `type()` says Reference where
    // `resolvedType()` above looked through it and said Stream.
    EXPECT_EQ(cases[8].obj.type(), ObjectType::Reference);
    EXPECT_TRUE(Object::boolean(true).toBool());
    // 1 << 40 does not fit in 32 bits, so a narrowing anywhere on the way would show.
    EXPECT_EQ(Object::integer(1LL << 40).toInt(), 1LL << 40);
    EXPECT_DOUBLE_EQ(Object::real(2.5).toReal(), 2.5);
    EXPECT_DOUBLE_EQ(Object::integer(3).toReal(), 3.0);
    // The name is taken as plain text: `#20` is not decoded to a space here.
    EXPECT_EQ(Object::name("A#20B").toName(), "A#20B");
    EXPECT_EQ(Object::string(QByteArray("a\0b", 3)).toBytes(), QByteArray("a\0b", 3));
    // Wrong kinds give the fallback rather than garbage.
    EXPECT_EQ(Object::name("X").toInt(42), 42);
    EXPECT_EQ(Object::integer(1).toName(), "");
    EXPECT_FALSE(Object::string("x").toBool());
    // A value that is no string gives a null array, a stricter condition than the merely empty one
    // expected for an empty string.
    EXPECT_TRUE(Object::integer(1).toBytes().isNull());
    EXPECT_TRUE(Object::string(QByteArray()).toBytes().isEmpty());
    EXPECT_TRUE(Object::name("Type").isName("Type"));
    EXPECT_FALSE(Object::name("Type").isName("Typ"));
    EXPECT_FALSE(Object::string("Type").isName("Type"));
    // `toName()` gives "" for what is no name, so comparing that result with "" would wrongly
    // match. `isName` has to check the kind first, for the null object too.
    EXPECT_FALSE(Object::integer(0).isName(""));
    EXPECT_FALSE(Object().isName(""));
    // Through a reference.
    const Object named = Object::addIndirect(d, Object::name("Annot"));
    EXPECT_EQ(named.toName(), "Annot");
    EXPECT_TRUE(named.isName("Annot"));
    EXPECT_EQ(Object::addIndirect(d, Object::string("abc")).toBytes(), QByteArray("abc"));
}

TEST(Object, DictionariesArraysAndIndirects)
{
    Document d = Document::createBlank();
    Object dict = Object::newDictionary(d);
    dict.set("A", Object::integer(1));
    dict.set("B", Object::name("N"));
    // Setting an existing key replaces its value, so the size stays at 2.
    dict.set("A", Object::integer(2));
    EXPECT_EQ(dict.size(), 2);
    EXPECT_EQ(dict.get("A").toInt(), 2);
    EXPECT_TRUE(dict.get("Missing").isNull());
    dict.remove("B");
    EXPECT_FALSE(dict.contains("B"));
    EXPECT_EQ(dict.keys(), std::vector<std::string> {"A"});

    // The steps give [1 3], then [1 2 3], then [0.5 2 3]; removing index 0 below leaves [2 3],
    // which the path look-up `C/0` relies on further down.
    Object arr = Object::newArray(d);
    arr.append(Object::integer(1));
    arr.append(Object::integer(3));
    arr.insert(1, Object::integer(2));
    arr.set(0, Object::real(0.5));
    ASSERT_EQ(arr.size(), 3);
    EXPECT_DOUBLE_EQ(arr.at(0).toReal(), 0.5);
    EXPECT_EQ(arr.at(1).toInt(), 2);
    arr.removeAt(0);
    EXPECT_EQ(arr.at(0).toInt(), 2);
    // Reading past the end gives null, whereas `set` and `removeAt` outside the array throw.
    EXPECT_TRUE(arr.at(99).isNull());
    EXPECT_THROW(arr.set(5, Object::null()), PdfError);
    EXPECT_THROW(arr.removeAt(-1), PdfError);
    EXPECT_THROW(Object::integer(1).set("K", Object::null()), PdfError);
    EXPECT_THROW(dict.append(Object::integer(1)), PdfError);
    EXPECT_THROW(Object().append(Object::integer(1)), PdfError);
    EXPECT_THROW(Object::newArray(d).set("K", Object::null()), PdfError);
    EXPECT_THROW(dict.set("", Object::null()), PdfError);
    // A whole real reads as an integer; the two lines after it show the caller's fallback for null
    // and for a name.
    EXPECT_EQ(Object::real(6.0).toInt(), 6);
    EXPECT_DOUBLE_EQ(Object().toReal(1.5), 1.5);
    EXPECT_DOUBLE_EQ(Object::name("N").toReal(1.5), 1.5);

    // Indirect objects resolve through references; the handle stays the same object.
    Object ref = Object::addIndirect(d, dict);
    EXPECT_TRUE(ref.isIndirect());
    EXPECT_GT(ref.objectNumber(), 0);
    EXPECT_EQ(Object::reference(d, ref.objectNumber()).get("A").toInt(), 2);
    // Writing through the reference reaches the dictionary itself, so the entry is found later by
    // object number.
    ref.set("C", arr);
    // Numbers and containers are reached through references.
    Object number = Object::addIndirect(d, Object::real(4.25));
    EXPECT_DOUBLE_EQ(number.toReal(), 4.25);
    // The fraction is dropped: 4.25 reads as 4.
    EXPECT_EQ(number.toInt(), 4);
    Object list = Object::addIndirect(d, Object::newArray(d));
    list.append(number);
    EXPECT_EQ(list.size(), 1);
    // Numbers read and written in one step: what is no number, or past the end, reads as 0.
    list.appendReals(std::vector<double> {1.5, -2}.data(), 2);
    list.append(Object::name("N"));
    list.append(Object::integer(7));
    // Filled with 9 so that a slot `readReals` leaves untouched would stand out from one it sets
    // to 0.
    double read[6] = {9, 9, 9, 9, 9, 9};
    // The list is now [4.25 1.5 -2 /N 7], its first item a reference. The result is the array's
    // length, 5, not the 6 slots asked for; the name and the sixth slot read as 0.
    EXPECT_EQ(list.readReals(read, 6), 5);
    const double expected[6] = {4.25, 1.5, -2, 0, 7, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(read[i], expected[i]) << i;
    // Starts at index 3, so the two slots get /N as 0 and then 7; the result is still the full
    // length.
    EXPECT_EQ(list.readReals(read, 2, 3), 5);
    EXPECT_DOUBLE_EQ(read[0], 0);
    EXPECT_DOUBLE_EQ(read[1], 7);
    // What is no array has length 0, yet the output is still cleared.
    EXPECT_EQ(Object::integer(1).readReals(read, 2), 0);
    EXPECT_DOUBLE_EQ(read[0], 0);
    EXPECT_EQ(Object::realArray(d, {1, 2, 3}).size(), 3);
    EXPECT_EQ(objectByNumber(d, ref.objectNumber()).getPath("C/0").toInt(), 2);
    EXPECT_EQ(ref, objectByNumber(d, ref.objectNumber()));
    // A number beyond the object table gives null instead of throwing.
    EXPECT_TRUE(objectByNumber(d, 100000).isNull());

    // Objects of one document do not go into another.
    Document other = Document::createBlank();
    Object foreign = Object::newDictionary(other);
    // Written out instead of `EXPECT_THROW` because the status code is checked as well as the
    // type.
    try {
        dict.set("X", foreign);
        FAIL();
    } catch (const PdfError& e) {
        EXPECT_EQ(e.code(), Status::InvalidArgument);
    }
}

TEST(Object, BuiltInAndOwnNamesAlikeAsKeysAndValues)
{
    // Names MuPDF has as constants and names of the file's own, near ones among them; the keys
    // are also read back after a save, where the parser made them.
    const std::vector<std::string> keys = {
        "Type", "QuadPoints", "1.2", "Adobe.PPKLite", "MyOwnKey", "Typ", "TypeX", "Z"};
    Document d = Document::createBlank();
    Object dict = Object::newDictionary(d);
    for (size_t i = 0; i < keys.size(); ++i) {
        // An integer goes in first so that the name set next has something to replace. Were it
        // added as a second entry, the size below would be twice the number of keys.
        dict.set(keys[i], Object::integer(int64_t(i)));
        dict.set(keys[i], Object::name(keys[i]));  // replaces, never adds
    }
    catalog(d).set("Extra", Object::addIndirect(d, dict));
    OpenResult reopened = Document::openMemory(saveToMemory(d, {}));
    ASSERT_TRUE(reopened);
    // The same checks run on the dictionary built here and on the one the parser made from the
    // saved bytes.
    for (const Object& read : {dict, catalog(reopened.document).get("Extra")}) {
        EXPECT_EQ(read.size(), int(keys.size()));
        for (const std::string& key : keys) {
            SCOPED_TRACE(key);
            EXPECT_TRUE(read.get(key).isName(key));
            EXPECT_EQ(read.get(key).toName(), key);
        }
        // Keys that are the beginning of a longer text.
        EXPECT_FALSE(read.contains(std::string_view("Typo", 2)));
        // The views are shorter than the text behind them: "Ty" is no key, but "Typ" and "Type"
        // are. A look-up that read on to the terminating zero would see "Typo", "Type" and "TypeX"
        // instead and fail the first or pass for the wrong key.
        EXPECT_TRUE(read.contains(std::string_view("Type", 3)));
        EXPECT_TRUE(read.contains(std::string_view("TypeX", 4)));
    }
    // Both sides are sorted, so the test does not depend on the order in which `keys()` gives
    // them.
    std::vector<std::string> sorted = dict.keys();
    std::sort(sorted.begin(), sorted.end());
    std::vector<std::string> expected = keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

TEST(Object, StreamsRawDecodedAndRewritten)
{
    Document d = Document::createBlank();
    // 17 bytes repeated 50 times make 850, repetitive enough that Flate must come out shorter.
    const QByteArray text = QByteArray("BT (hello) Tj ET\n").repeated(50);
    Object flate = Object::newStream(d, text, StreamEncoding::Flate);
    Object plain = Object::newStream(d, text, StreamEncoding::None);
    EXPECT_EQ(flate.get("Filter").toName(), "FlateDecode");
    EXPECT_LT(flate.readRaw().size(), text.size());
    EXPECT_EQ(flate.readDecoded(), text);
    EXPECT_EQ(plain.readRaw(), text);
    EXPECT_FALSE(plain.contains("Filter"));

    // Rewriting switches the filter and drops stale parameters.
    flate.set("DecodeParms", Object::newDictionary(d));
    // The parameters set just above belong to the old filter; left behind, they would describe
    // data that is no longer there.
    flate.writeStream("new", StreamEncoding::None);
    EXPECT_FALSE(flate.contains("Filter"));
    EXPECT_FALSE(flate.contains("DecodeParms"));
    EXPECT_EQ(flate.readDecoded(), QByteArray("new"));
    plain.writeStream("packed", StreamEncoding::Flate);
    EXPECT_EQ(plain.readDecoded(), QByteArray("packed"));
    // Raw write keeps the filter: hex data under ASCIIHexDecode.
    plain.set("Filter", Object::name("ASCIIHexDecode"));
    // The bytes are stored as given: hex 41 42 43 decodes to ABC, and `>` ends the data.
    plain.writeRawStream("414243>");
    EXPECT_EQ(plain.readDecoded(), QByteArray("ABC"));

    // Survives a save and reopen.
    catalog(d).set("Test", plain);
    Document back = Document::openMemory(saveToMemory(d)).document;
    EXPECT_EQ(catalog(back).get("Test").readDecoded(), QByteArray("ABC"));

    // A plain dictionary has no stream data to read, which is an error and not an empty result.
    EXPECT_THROW(Object::newDictionary(d).readRaw(), PdfError);
    // Undecodable data is an error, not a crash.
    Object broken = Object::newStream(d, "not flate data", StreamEncoding::None);
    broken.set("Filter", Object::name("FlateDecode"));
    try {
        const QByteArray out = broken.readDecoded();
        EXPECT_TRUE(out.isEmpty());  // MuPDF may also just warn and give nothing
    } catch (const PdfError&) {}
}

TEST(TextString, PdfDocEncodingAndUtf16)
{
    // Text that fits PDFDocEncoding takes one byte a character, so the euro sign becomes A0.
    // Anything else turns the whole string into UTF-16BE after the mark FE FF: U+1F600 becomes the
    // surrogate pair D83D DE00. That last array needs its length given, since it ends in a zero
    // byte.
    struct Case {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Hello"), "Hello"},
        {QStringLiteral("caf\u00e9 \u20ac \u2022 \u2014 \ufb01"), "caf\xe9 \xa0 \x80 \x84 \x93"},
        {QStringLiteral("\u02d8\u02dc"), "\x18\x1f"},
        {QStringLiteral("\u65e5\u672c"), QByteArray("\xfe\xff\x65\xe5\x67\x2c", 6)},
        {QStringLiteral("\U0001F600"), QByteArray("\xfe\xff\xd8\x3d\xde\x00", 6)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(encodeTextString(c.text), c.bytes);
        EXPECT_EQ(decodeTextString(c.bytes), c.text);
        EXPECT_EQ(Object::textString(c.text).toText(), c.text);
    }
    // Soft hyphen and undefined codes are not PDFDocEncoding: they force UTF-16BE.
    EXPECT_FALSE(encodePdfDocEncoding(QStringLiteral("a\u00adb")).has_value());
    // One character outside the encoding is enough to switch the whole string, plain letters
    // included.
    EXPECT_TRUE(encodeTextString(QStringLiteral("a\u00adb")).startsWith("\xfe\xff"));
    EXPECT_EQ(
        decodeTextString("\xef\xbb\xbf\xc3\xa9"), QStringLiteral("\u00e9"));  // UTF-8 with BOM
}

TEST(PdfDate, ParseAndFormat)
{
    const QDate date(2023, 4, 5);
    // Offsets are in seconds: +02'00' is 2 * 3600 = 7200 and -05'30 is -(5 * 3600 + 30 * 60) =
    // -19800. Without a zone the value is local time. Missing month and day count as 1 and a
    // missing time as midnight, but month 13, a two-digit year, trailing text and an empty string
    // give no value.
    struct Case {
        QByteArray text;
        std::optional<QDateTime> value;
    } cases[] = {
        {"D:20230405061530+02'00'", QDateTime(date, QTime(6, 15, 30), QTimeZone(7200))},
        {"D:20230405061530-05'30", QDateTime(date, QTime(6, 15, 30), QTimeZone(-19800))},
        {"D:20230405061530Z", QDateTime(date, QTime(6, 15, 30), Qt::UTC)},
        {"20230405", QDateTime(date, QTime(0, 0))},
        {"D:2023", QDateTime(QDate(2023, 1, 1), QTime(0, 0))},
        {"D:20231305", std::nullopt},
        {"D:20", std::nullopt},
        {"D:20230405061530+02'00'junk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const auto v = parsePdfDate(c.text);
        // Fatal on a mismatch, because the expected value is dereferenced below.
        ASSERT_EQ(v.has_value(), c.value.has_value());
        if (v) {
            EXPECT_EQ(*v, *c.value);
            // `QDateTime` equality compares instants, so two values with different offsets can be
            // equal; the offset needs its own check.
            EXPECT_EQ(v->offsetFromUtc(), c.value->offsetFromUtc());
        }
    }
    const QDateTime t(date, QTime(6, 15, 30), QTimeZone(-19800));
    // The minutes are written with a closing apostrophe, though the parser also accepts the form
    // without it; UTC is written as Z.
    EXPECT_EQ(formatPdfDate(t), QByteArray("D:20230405061530-05'30'"));
    EXPECT_EQ(
        formatPdfDate(QDateTime(date, QTime(1, 2, 3), Qt::UTC)), QByteArray("D:20230405010203Z"));
    EXPECT_EQ(*Object::date(t).toDate(), t);
}

TEST(NumberFormat, LocaleIndependent)
{
    // When the locale is not installed, `setlocale` changes nothing and the same expectations hold
    // in the current one.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a comma locale, when installed
    EXPECT_EQ(formatReal(1.5, 2), "1.5");
    EXPECT_EQ(formatReal(2.0, 3), "2");
    EXPECT_EQ(formatReal(2.0, 3, false), "2.000");
    EXPECT_EQ(formatReal(-0.0001, 2), "0");
    // 0.125 and -3.25 are exact in binary, so they are true ties and go to the even digit: 0.12
    // and -3.2.
    EXPECT_EQ(formatReal(0.125, 2), "0.12");
    EXPECT_EQ(formatReal(-3.25, 1), "-3.2");
    // The locale belongs to the whole process, so later tests would otherwise inherit the comma.
    std::setlocale(LC_NUMERIC, "C");
    std::string s;
    // The length 7 takes in the final zero byte. Parentheses and the backslash get a backslash,
    // the newline becomes `\n`, and the zero byte three octal digits.
    appendLiteralString(s, QByteArray("a(b)\\\n\0", 7));
    EXPECT_EQ(s, "(a\\(b\\)\\\\\\n\\000)");
    s.clear();
    appendHexString(s, QByteArray("\x00\xff", 2));
    EXPECT_EQ(s, "<00FF>");
}

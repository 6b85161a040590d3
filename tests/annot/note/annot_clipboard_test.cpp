// The annotation serializer: keys, Base64, the element layout, filters, references, streams and
// their files, and damaged input.
#include "note_fixture.h"

#include <QFile>

#include <string>
#include <vector>

namespace qx::annot::note::test {
namespace {

// A serializer that also copies the appearance, as the free-text comment does.
class AppearanceCopier : public CPDE_AnnotClipboard {
public:
    using CPDE_AnnotClipboard::CPDE_AnnotClipboard;
    BOOL IsKeyCopied(const QByteArray& key) override
    {
        // Widens the base filter by one key and leaves the other decisions to it. The base
        // serializer drops "AP", as the filter test below shows.
        return key == "AP" || CPDE_AnnotClipboard::IsKeyCopied(key);
    }
};

TEST(AnnotClipboardKeys, EncodeAndDecode)
{
    struct Case {
        QByteArray key;
        QByteArray encoded;
    };
    // A key of letters, digits and underscores that starts with a letter is kept. Others become
    // the prefix plus two lowercase hex digits per byte: "3D" is the bytes 33 and 44. The prefix
    // itself contains dots, so a key equal to it is encoded too and cannot be mistaken for an
    // encoded key.
    const std::vector<Case> cases {
        {"Rect", "Rect"},
        {"A_1b", "A_1b"},
        {"", ""},
        {"3D", "HEX_Tovane.._3344"},
        {"a.b", "HEX_Tovane.._612e62"},
        {"_a", "HEX_Tovane.._5f61"},
        {"x\x80\xff", "HEX_Tovane.._7880ff"},
        {"HEX_Tovane.._", "HEX_Tovane.._4845585f546f76616e652e2e5f"},
    };
    CPDE_AnnotClipboard serializer;
    for (const Case& c : cases) {
        QByteArray key = c.key;
        serializer.EncodeKey(key);
        EXPECT_EQ(key, c.encoded) << c.key.toStdString();
        // Both calls change the key in place, so decoding here starts from the encoder's own
        // result.
        serializer.DecodeKey(key);
        EXPECT_EQ(key, c.key) << c.encoded.toStdString();
    }
    // Keys that only look encoded read back as written.
    for (const QByteArray& written : {QByteArray("HEX_Tovane.._334"), QByteArray("HEX_Tovane.._"),
             QByteArray("HEX_Tovane.._zz")}) {
        // The three fail in different ways: an odd number of digits, no digits at all, and
        // characters that are not hex. DecodeKey then leaves the whole key alone instead of
        // decoding part of it.
        QByteArray key = written;
        serializer.DecodeKey(key);
        EXPECT_EQ(key, written);
    }
}

TEST(AnnotClipboardBase64, StrictDecoding)
{
    struct Case {
        const char* text;
        QByteArray data;
    };
    // Padding ends a group but not the text: "QQ==QUJD" gives "A" and then "ABC". Line breaks and
    // blanks are skipped. A bad or incomplete group voids everything, so "QUJDQQ" gives nothing
    // rather than "ABC".
    const std::vector<Case> cases {
        {"QUJD", "ABC"},
        {"QUI=", "AB"},
        {"QQ==", "A"},
        {"QQ==QUJD", "AABC"},
        {"QU\r\nJ D", "ABC"},
        {"QUJD!QUJD", "ABC"},  // stops at the first character outside the alphabet
        {"", ""},
        {"QUJ", ""},   // incomplete group
        {"QU=J", ""},  // a character after "="
        {"Q===", ""},
        {"QUJDQQ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeClipboardBase64(c.text), c.data) << c.text;
    // Covers each byte value once. 256 is 85 groups of three plus one byte, so the text also ends
    // in a padded group.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    EXPECT_EQ(DecodeClipboardBase64(EncodeClipboardBase64(all)), all);
}

TEST_F(NoteTest, ElementLayoutOfEntries)
{
    Object annot = addAnnot(source, "Square");
    annot.set("Rect", numberArray(source, {10, 20, 30, 40}));
    annot.set("Open", Object::boolean(true));
    annot.set("CA", Object::real(0.5));
    annot.set("3D", Object::name("Yes"));
    annot.set("RT", Object::name("Group"));
    CPDE_AnnotClipboard writer;
    copy(annot, writer, nullptr);

    const pugi::xml_node it = item();
    EXPECT_STREQ(it.name(), "Annot");
    EXPECT_EQ(it.attribute("ObjNum").as_int(), annot.objectNumber());
    // "RT" travels as an attribute of the item, beside the object number, not as a child element
    // like the ordinary keys.
    EXPECT_STREQ(it.attribute("RT").value(), "Group");
    const pugi::xml_node rect = it.child("Rect");
    // Type tells the reader which kind of object to build; here 5 is an array, 2 a number and 4 a
    // name.
    EXPECT_EQ(rect.attribute("Type").as_int(), 5);
    std::vector<std::string> values;
    for (pugi::xml_node n : rect.children("Item")) {
        EXPECT_EQ(n.attribute("Type").as_int(), 2);
        values.push_back(n.attribute("Value").value());
    }
    // The array holds integers, yet each is written with six decimals. The reader therefore has to
    // restore integers itself, which ValuesSurviveTheCopy checks.
    EXPECT_EQ(
        values, (std::vector<std::string> {"10.000000", "20.000000", "30.000000", "40.000000"}));
    EXPECT_STREQ(it.child("Subtype").attribute("Type").value(), "4");
    EXPECT_STREQ(it.child("Subtype").attribute("Value").value(), "Square");
    EXPECT_STREQ(it.child("Open").attribute("Value").value(), "1");
    EXPECT_STREQ(it.child("CA").attribute("Value").value(), "0.500000");
    // The key "3D" cannot be an XML element name because it starts with a digit, so the element
    // carries the encoded form.
    EXPECT_STREQ(it.child("HEX_Tovane.._3344").attribute("Value").value(), "Yes");
    // The clipboard text: no declaration, CR LF after each element.
    EXPECT_FALSE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.startsWith("<QelPDF>\r\n<Annot ")) << text.left(40).toStdString();
    EXPECT_TRUE(text.endsWith("</QelPDF>\r\n"));
    EXPECT_FALSE(text.contains("\n\n"));

    EXPECT_EQ(GetClipboardItemSubtype(it), QByteArray("Square"));
    // The four items are read in order as x0, y0, x1 and y1.
    const qx::pdfcore::Rect r = ReadRectElement(it);
    EXPECT_EQ(r.x0, 10);
    EXPECT_EQ(r.y0, 20);
    EXPECT_EQ(r.x1, 30);
    EXPECT_EQ(r.y1, 40);
}

TEST_F(NoteTest, ValuesSurviveTheCopy)
{
    Object annot = addAnnot(source, "Square");
    // Line breaks, tabs, quotes and markup characters are the ones XML changes or rejects in an
    // attribute value unless they are escaped, so this text fails if any escaping is lost.
    const QString contents = QStringLiteral("Line one\r\nLine \"two\" <&> \u00e9\u4e2d\t!");
    annot.set("Contents", Object::textString(contents));
    // The length is given because the bytes contain zeros, which would otherwise end the literal
    // early.
    annot.set("T", Object::string(QByteArray("\xfe\xff\x00\x41\x00\x42", 6)));  // UTF-16 "AB"
    // Eight bytes that do not form plain text and three ordinary characters, 11 in all. The writer
    // stores such a string as hex and marks the element with Hex="1".
    const QByteArray binary("\x00\x01\xfe\xff\x7f\x9f\xad\x80 zz", 11);
    annot.set("ID", Object::string(binary));
    annot.set("Odd", Object::name("A\xb0#"));
    // This is 2 to the power 25 plus 1, which a 32-bit float cannot hold: it would come back as
    // 33554432. The value thus shows that integers do not pass through single precision.
    annot.set("Ff", Object::integer(33554433));
    annot.set("Four", Object::integer(4));
    annot.set("Big", Object::integer(-2147483647));
    // The fraction must keep the number real on the way back, while "Four" must return as an
    // integer although both are written as numbers.
    annot.set("Half", Object::real(-1.25));
    annot.set("No", Object::boolean(false));
    Object indirect = Object::addIndirect(source, Object::textString(QStringLiteral("far")));
    annot.set("Far", indirect);
    CPDE_AnnotClipboard writer;
    BOOL ok = 0;
    const Object pasted = copy(annot, writer, nullptr, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pasted.get("Contents").toText(), contents);
    EXPECT_EQ(pasted.get("T").toText(), QStringLiteral("AB"));
    EXPECT_EQ(pasted.get("ID").toBytes(), binary);
    EXPECT_EQ(item().child("ID").attribute("Hex").as_int(), 1);
    EXPECT_EQ(pasted.get("Odd").toName(), std::string("A\xb0#"));
    EXPECT_TRUE(pasted.get("Ff").isInteger());
    EXPECT_EQ(pasted.get("Ff").toInt(), 33554433);
    EXPECT_TRUE(pasted.get("Four").isInteger());
    EXPECT_EQ(pasted.get("Four").toInt(), 4);
    EXPECT_EQ(pasted.get("Big").toInt(), -2147483647);
    EXPECT_FALSE(pasted.get("Half").isInteger());
    EXPECT_DOUBLE_EQ(pasted.get("Half").toReal(), -1.25);
    EXPECT_TRUE(pasted.get("No").isBoolean());
    EXPECT_FALSE(pasted.get("No").toBool(true));
    // The entry must stay a reference to an object of its own in the target, not be folded into
    // the annotation as a direct string.
    EXPECT_TRUE(pasted.get("Far").isIndirect());
    EXPECT_EQ(pasted.get("Far").toText(), QStringLiteral("far"));
    // Saves the target and runs qpdf on it, which finds structural damage that reading single keys
    // would miss.
    expectTargetChecks();
}

TEST_F(NoteTest, FiltersAndReferences)
{
    Object page = qx::pdfcore::pageDictionary(source, 0);
    Object annot = addAnnot(source, "Square");
    Object popup = addAnnot(source, "Popup");
    // The popup and the annotation now refer to each other, so following both links without a
    // filter would go round in a circle.
    popup.set("Parent", annot);
    annot.set("P", page);
    annot.set("M", Object::string("D:20240101000000Z"));
    annot.set("CreationDate", Object::string("D:20240101000000Z"));
    annot.set("NM", Object::textString(QStringLiteral("name-1")));
    annot.set("Popup", popup);
    annot.set("Reply", Object::boolean(true));
    annot.set("IRT", popup);
    // The appearance is left out by the plain serializer.
    Object ap = Object::newDictionary(source);
    // The appearance is present in the source, so its absence from the first paste is the filter's
    // doing; the second serializer below copies the same annotation with it.
    ap.set("N", Object::newStream(source, "0 0 m 1 1 l S", qx::pdfcore::StreamEncoding::None));
    annot.set("AP", ap);
    // A dictionary under "IF" gets every key it was copied with; others lose the filtered ones.
    Object fit = Object::newDictionary(source);
    fit.set("IRT", Object::name("Keep"));
    fit.set("RT", Object::name("KeptToo"));
    annot.set("IF", fit);
    // This dictionary has the same "RT" key as the one above but sits under an ordinary name, so
    // the pair shows that the exception depends on the parent key "IF".
    Object nested = Object::newDictionary(source);
    nested.set("RT", Object::name("Dropped"));
    nested.set("Page", page);  // a page is never copied: its dictionary arrives empty
    annot.set("Nested", nested);
    // Two keys that refer to one object keep referring to one object.
    Object shared = Object::newDictionary(source);
    shared.set("W", Object::integer(3));
    const Object sharedRef = Object::addIndirect(source, shared);
    annot.set("BS", sharedRef);
    annot.set("BS2", sharedRef);

    CPDE_AnnotClipboard writer;
    const Object pasted = copy(annot, writer, nullptr);
    for (const char* key : {"P", "M", "CreationDate", "NM", "Popup", "Reply", "AP", "IRT"})
        EXPECT_FALSE(pasted.contains(key)) << key;
    // The link to the other annotation is not pasted as a key. Its source object number stays on
    // the item, where a caller can still find it.
    EXPECT_EQ(item().attribute("IRT").as_int(), popup.objectNumber());
    EXPECT_EQ(pasted.get("IF").get("IRT").toName(), "Keep");
    EXPECT_EQ(pasted.get("IF").get("RT").toName(), "KeptToo");
    EXPECT_FALSE(pasted.get("Nested").contains("RT"));
    const Object pastedPage = pasted.get("Nested").get("Page");
    EXPECT_TRUE(pastedPage.isDictionary());
    EXPECT_EQ(pastedPage.size(), 0);
    ASSERT_TRUE(pasted.get("BS").isIndirect());
    EXPECT_EQ(pasted.get("BS").get("W").toInt(), 3);
    // Both keys must lead to the one object made in the target. Two equal copies would pass the
    // check on "W" but fail here.
    EXPECT_EQ(pasted.get("BS2"), pasted.get("BS"));
    EXPECT_NE(pasted.get("BS").objectNumber(), sharedRef.objectNumber());
    // The second reference is written without a copy of the object.
    const pugi::xml_node second = item().child("BS2");
    // Type 9 is a reference. With no child element here, the reader can resolve it only through
    // the object it already built for "BS", so the order of the elements matters.
    EXPECT_EQ(second.attribute("Type").as_int(), 9);
    EXPECT_FALSE(second.first_child());

    // A serializer that copies the appearance carries its stream.
    AppearanceCopier withAppearance;
    // No reader is passed, so copy() reads with the plain serializer. The appearance still
    // arrives: the filter on "AP" works when writing, not when reading.
    const Object withAp = copy(annot, withAppearance, nullptr);
    ASSERT_TRUE(withAp.get("AP").get("N").isStream());
    EXPECT_EQ(withAp.get("AP").get("N").readDecoded(), QByteArray("0 0 m 1 1 l S"));
    expectTargetChecks();
}

TEST_F(NoteTest, StreamsInlineUpToTheLimitAndInFilesBeyond)
{
    struct Case {
        int size;
        int type;
    };
    // The limit itself still counts as inline: at that size the data has type 7, and one byte more
    // gives type 99, a file.
    for (const Case c : {Case {CPDE_AnnotClipboard::kInlineStreamLimit, 7},
             Case {CPDE_AnnotClipboard::kInlineStreamLimit + 1, 99}}) {
        QByteArray raw(c.size, '\0');
        // Varied bytes make a shifted or cut stream visible: index 1 gives 7919 >> 3 = 989, stored
        // as 221.
        for (int i = 0; i < c.size; ++i)
            raw[i] = char((i * 7919) >> 3);
        Object annot = addAnnot(source, "FreeText");
        Object stream = Object::newStream(source, {}, qx::pdfcore::StreamEncoding::None);
        stream.set("Filter", Object::name("FlateDecode"));
        stream.writeRawStream(raw);  // stored as it stands, whatever its filter says
        Object ap = Object::newDictionary(source);
        ap.set("N", stream);
        annot.set("AP", ap);
        AppearanceCopier writer;
        const Object pasted = copy(annot, writer, nullptr);
        // The first "N" is the reference in the appearance dictionary, the second the stream
        // object it leads to, and "Stream" holds that object's data.
        const pugi::xml_node data = item().child("AP").child("N").child("N").child("Stream");
        ASSERT_TRUE(data) << c.size;
        EXPECT_EQ(data.attribute("Type").as_int(), c.type);
        // Size counts what the element refers to: Base64 characters when inline, where 3 bytes
        // take 4 characters, but raw bytes when the data is in a file.
        const qlonglong expected = c.type == 7 ? EncodeClipboardBase64(raw).size() : c.size;
        EXPECT_EQ(data.attribute("Size").as_llong(), expected);
        const Object n = pasted.get("AP").get("N");
        ASSERT_TRUE(n.isStream());
        // The bytes are compared undecoded, since they are not valid Flate data; the filter name
        // must survive without being applied.
        EXPECT_EQ(n.readRaw(), raw);
        EXPECT_TRUE(n.get("Filter").isName("FlateDecode"));
        EXPECT_EQ(n.get("Length").toInt(), c.size);
    }
    // Only the stream over the limit made a file. Removing the files empties both the list and the
    // folder.
    EXPECT_EQ(ClipboardFiles::written().size(), 1);
    ClipboardFiles::removeAll();
    EXPECT_TRUE(ClipboardFiles::written().isEmpty());
    EXPECT_TRUE(QDir(ClipboardFiles::folder()).entryList(QDir::Files).isEmpty());
}

TEST_F(NoteTest, StreamFilesAreReadOnlyFromThePrivateFolder)
{
    const QString folder = ClipboardFiles::folder();
    ASSERT_FALSE(folder.isEmpty());
    // Neither the folder nor a file in it may be readable by the group or by others.
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther), 0);
    const QByteArray secret(CPDE_AnnotClipboard::kInlineStreamLimit + 10, 'k');
    const QString made = ClipboardFiles::write(secret);
    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(QFile::permissions(made) & (QFile::ReadGroup | QFile::ReadOther), 0);
    // This file gets the same bytes as the one in the folder, so a refusal can come only from its
    // location.
    const QString outside = filesRoot.path() + QStringLiteral("/key.pem");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(secret);
    }
    // The link's own path lies inside the folder but leads out of it, so comparing the start of
    // the path is not enough to refuse it.
    const QString link = folder + QStringLiteral("/QelPDFlink");
    ASSERT_TRUE(QFile::link(outside, link));

    struct Case {
        QString path;
        qlonglong size;
        bool pasted;
    };
    // The size must match the file exactly; one byte less or more is refused. The path with "/../"
    // starts with the folder's name but resolves to the outside file, one level above.
    const std::vector<Case> cases {
        {made, secret.size(), true},
        {made, secret.size() - 1, false},
        {made, secret.size() + 1, false},
        {outside, secret.size(), false},
        {link, secret.size(), false},
        {folder + QStringLiteral("/../key.pem"), secret.size(), false},
        {folder + QStringLiteral("/missing"), secret.size(), false},
    };
    for (const Case& c : cases) {
        // The tree is built by hand so that the path and size can be chosen freely. It follows the
        // writer's layout: a dictionary (6) holds a reference (9) to a stream (7), which has its
        // own dictionary (6) and data kept in a file (99).
        pugi::xml_document doc;
        pugi::xml_node it = doc.append_child("Annot");
        pugi::xml_node ap = it.append_child("AP");
        ap.append_attribute("Type") = 6;
        pugi::xml_node n = ap.append_child("N");
        n.append_attribute("Type") = 9;
        pugi::xml_node s = n.append_child("N");
        s.append_attribute("Type") = 7;
        pugi::xml_node d = s.append_child("N");
        d.append_attribute("Type") = 6;
        pugi::xml_node data = s.append_child("Stream");
        data.append_attribute("Type") = 99;
        data.append_attribute("Size") = c.size;
        data.append_attribute("Value") = c.path.toUtf8().constData();
        const Object pasted = addAnnot(target, "FreeText");
        CPDE_AnnotClipboard reader(target);
        // One refused stream makes the whole read report 0, and no stream may be left under the
        // appearance.
        EXPECT_EQ(reader.ReadAnnot(it, pasted), c.pasted ? 1 : 0) << c.path.toStdString();
        const Object stream = pasted.get("AP").get("N");
        EXPECT_EQ(stream.isStream(), c.pasted) << c.path.toStdString();
        if (stream.isStream()) {
            EXPECT_EQ(stream.readRaw(), secret);
        }
    }
}

TEST_F(NoteTest, CyclesAndDeepNestingEnd)
{
    // An array that holds itself, reached only through array elements.
    Object annot = addAnnot(source, "Ink");
    // The array is made indirect first, because it can contain itself only through a reference.
    Object loop = Object::addIndirect(source, Object::newArray(source));
    loop.append(Object::integer(1));
    loop.append(loop);
    annot.set("InkList", loop);
    CPDE_AnnotClipboard writer;
    BOOL ok = 0;
    const Object pasted = copy(annot, writer, nullptr, &ok);
    EXPECT_TRUE(ok);
    // Reaching this line at all shows that the copy ended; the array need only arrive as an array.
    EXPECT_TRUE(pasted.get("InkList").isArray());

    // Damaged clipboard data nested far deeper than any object is read without running away.
    std::string xml = "<Annot>";
    // The text is built by two flat loops, so only the parser and the reader meet the nesting.
    const int depth = 50000;
    xml += "<K Type=\"5\">";
    for (int i = 0; i < depth; ++i)
        xml += "<Item Type=\"5\">";
    for (int i = 0; i < depth; ++i)
        xml += "</Item>";
    xml += "</K></Annot>";
    // The text has no closing zero byte here, unlike the text copy() passes, and ParseXml accepts
    // both.
    auto tree = CPDE_Clipboard::ParseXml(QByteArray::fromStdString(xml));
    ASSERT_TRUE(tree);
    const Object deep = addAnnot(target, "Ink");
    CPDE_AnnotClipboard reader(target);
    // The excess depth must not count as a failure: the read still reports success, and the target
    // must remain a sound document.
    EXPECT_TRUE(reader.ReadAnnot(tree->document_element(), deep));
    expectTargetChecks();
}

TEST(AnnotClipboardItems, SubtypeIntentAndRect)
{
    struct Case {
        const char* xml;
        QByteArray subtype;
        QByteArray intent;
        qx::pdfcore::Rect rect;
    };
    // For a widget the intent comes from the field type: "Sig" becomes "Signature", "Tx" stays as
    // it is, and "IT" is ignored. Other subtypes use "IT". A rectangle takes its first four items
    // and drops the fifth; with only 7 given it reads 7, 0, 7, 0, so x1 does not fall below x0.
    const std::vector<Case> cases {
        {"<Annot><Subtype Type='4' Value='Widget'/><FT Type='4' Value='Sig'/>"
         "<IT Type='4' Value='X'/></Annot>",
            "Widget", "Signature", {}},
        {"<Annot><Subtype Type='4' Value='Widget'/><FT Type='4' Value='Tx'/></Annot>", "Widget",
            "Tx", {}},
        {"<Annot><Subtype Type='4' Value='FreeText'/><IT Type='4' Value='FreeTextCallout'/>"
         "<Rect Type='5'><Item Type='2' Value='1.5'/><Item Type='2' Value='2'/>"
         "<Item Type='2' Value='3'/><Item Type='2' Value='4'/><Item Type='2' Value='9'/></Rect>"
         "</Annot>",
            "FreeText", "FreeTextCallout", {1.5f, 2, 3, 4}},
        {"<Annot><Rect Type='5'><Item Type='2' Value='7'/></Rect></Annot>", "", "", {7, 0, 7, 0}},
        {"<Annot/>", "", "", {}},
    };
    for (const Case& c : cases) {
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(c.xml));
        const pugi::xml_node it = doc.document_element();
        EXPECT_EQ(GetClipboardItemSubtype(it), c.subtype) << c.xml;
        EXPECT_EQ(GetClipboardItemIntent(it), c.intent) << c.xml;
        const qx::pdfcore::Rect r = ReadRectElement(it);
        EXPECT_EQ(r.x0, c.rect.x0) << c.xml;
        EXPECT_EQ(r.y0, c.rect.y0) << c.xml;
        EXPECT_EQ(r.x1, c.rect.x1) << c.xml;
        EXPECT_EQ(r.y1, c.rect.y1) << c.xml;
    }
}

}  // namespace
}  // namespace qx::annot::note::test

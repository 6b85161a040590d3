// Form data files and submission on a document opened through the real document model: the
// XFDF, XML, text, URL-encoded and FDF writers and readers, the import-data and submit actions
// with the host's transfer and mail routines standing in for the network and the mail program.
#include "forms_fixture.h"

#include "host/form_transfer.h"
#include "host/preferences.h"
#include "pdfcore/form_data.h"
#include "platform/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <functional>

namespace {

using qx::forms::test::formObjects;
using qx::pdfcore::Object;

// The trailing blank lets each object append its own keys directly. /P 3 0 R ties the widget to
// object 3, the page, so this prefix fits only forms whose page is object 3.
const std::string kWidget = "/Type /Annot /Subtype /Widget /P 3 0 R /Rect [0 0 10 10] ";

// 4 "a<b" x, 5 "1st" one, 6 "xmlData" d, 7 "???" q, 8 addr (9 street Main, 10 city Rome),
// 11 check box agree (two unnamed widgets 12, 13), 14 note (empty), 15 must (required, empty),
// 16 amp ("& =\u00e9"), 17 push button send.
std::vector<std::string> dataForm()
{
    // The first list is the form's top-level fields, the second the page's widgets. They differ
    // where a field has kids: 8 and 11 stand in the first, their widgets 9, 10, 12 and 13 in the
    // second.
    std::vector<std::string> objects =
        formObjects("4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 11 0 R 14 0 R 15 0 R "
                    "16 0 R 17 0 R",
            "4 0 R 5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R");
    // Both states of the check box point at one empty appearance stream, object 18. That is the
    // last string pushed below, so an object added before it moves the number and this text must
    // follow.
    const std::string ap = "/AP << /N << /Yes 18 0 R /Off 18 0 R >> >> ";
    for (const std::string& o : {
             "<< " + kWidget + "/FT /Tx /T (a<b) /V (x) >>",
             "<< " + kWidget + "/FT /Tx /T (1st) /V (one) >>",
             "<< " + kWidget + "/FT /Tx /T (xmlData) /V (d) >>",
             "<< " + kWidget + "/FT /Tx /T (\?\?\?) /V (q) >>",
             std::string("<< /T (addr) /Kids [9 0 R 10 0 R] >>"),
             "<< " + kWidget + "/FT /Tx /Parent 8 0 R /T (street) /V (Main) >>",
             "<< " + kWidget + "/FT /Tx /Parent 8 0 R /T (city) /V (Rome) >>",
             std::string("<< /FT /Btn /T (agree) /V /Yes /Kids [12 0 R 13 0 R] >>"),
             "<< " + kWidget + ap + "/Parent 11 0 R /AS /Yes >>",
             "<< " + kWidget + ap + "/Parent 11 0 R /AS /Yes >>",
             "<< " + kWidget + "/FT /Tx /T (note) /V () >>",
             "<< " + kWidget + "/FT /Tx /T (must) /Ff 2 /V () >>",
             "<< " + kWidget + "/FT /Tx /T (amp) /V <FEFF00260020003D00E9> >>",
             "<< " + kWidget + "/FT /Btn /Ff 65536 /T (send) >>",
             std::string("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 "
                         ">>stream\n\nendstream"),
         })
        objects.push_back(o);
    return objects;
}

// 4 kept (kept-value), 5 secret (NoExport, hidden-one), 6 group (NoExport) with 7 inner
// (hidden-two), 8 check box optin (NoExport, on).
std::vector<std::string> noExportForm()
{
    // Object 6 is only a parent node, so it is in the field list while its widget 7 is in the
    // page's list.
    std::vector<std::string> objects =
        formObjects("4 0 R 5 0 R 6 0 R 8 0 R", "4 0 R 5 0 R 7 0 R 8 0 R");
    // /Ff 4 is the NoExport flag. Object 7 carries neither /Ff nor /FT and takes both from its
    // parent 6, which is how the tests reach the inherited flag.
    for (const std::string& o : {
             "<< " + kWidget + "/FT /Tx /T (kept) /V (kept-value) >>",
             "<< " + kWidget + "/FT /Tx /T (secret) /Ff 4 /V (hidden-one) >>",
             std::string("<< /FT /Tx /T (group) /Ff 4 /Kids [7 0 R] >>"),
             "<< " + kWidget + "/Parent 6 0 R /T (inner) /V (hidden-two) >>",
             "<< " + kWidget + "/FT /Btn /T (optin) /Ff 4 /V /Yes /AS /Yes >>",
         })
        objects.push_back(o);
    return objects;
}

QByteArray readFile(const QString& path)
{
    // A file that cannot be opened gives the same empty array as an empty file, so an empty result
    // alone does not tell a caller which it was.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// qpdf reads an FDF as a PDF: the only complaints allowed are the "%FDF" header and the
// catalog without a page tree.
bool fdfPassesQpdf(const QString& file)
{
    // Needs the qpdf program on the search path. With -1 the wait has no time limit, and it
    // returns false when the program could not be started. Exit code 0 means no complaint and 3
    // means warnings only; any other code fails here.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), file});
    if (!qpdf.waitForFinished(-1) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3))
        return false;
    // An exit code of 3 does not say which warnings came, so the error output is checked line by
    // line. Blank lines and qpdf's closing summary carry no complaint of their own.
    for (const QByteArray& line : qpdf.readAllStandardError().split('\n')) {
        if (line.isEmpty() || line.startsWith("qpdf: operation succeeded with warnings"))
            continue;
        // One line that mentions neither the header nor /Pages is enough to fail the file.
        if (!line.contains("can't find PDF header") && !line.contains("/Pages"))
            return false;
    }
    return true;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // ASSERT_TRUE needs a function returning void and leaves only this helper: the failure is
    // recorded, but the calling test runs on. The file is flushed and closed when f goes out of
    // scope, before the caller reads it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Opens the form of dataForm() for each test and holds the comparison the round trips share: a
// test exports, empties the fields with clearValues(), imports and calls expectRestored().
class FormDataTest : public qx::forms::test::FormsTestBase {
protected:
    void SetUp() override
    {
        FormsTestBase::SetUp();
        open(dataForm());
        page();
        ASSERT_NE(form(), nullptr);
    }
    QString value(const char* name)
    {
        CPDF_FormField* field = core()->fieldByFullName(QString::fromUtf8(name));
        return field ? field->value() : QStringLiteral("<none>");
    }
    // The fields of dataForm() have no default value, so a reset leaves the texts empty and the
    // check box at "Off". Without this step an import that does nothing would still find the old
    // values.
    void clearValues() { ASSERT_TRUE(core()->resetForm(false)); }
    // Lists the fields that start with a value. "note" and "must" start empty and "send" is a push
    // button, so they could not show whether an import worked.
    void expectRestored()
    {
        EXPECT_EQ(value("a<b"), "x");
        EXPECT_EQ(value("1st"), "one");
        EXPECT_EQ(value("xmlData"), "d");
        EXPECT_EQ(value("???"), "q");
        EXPECT_EQ(value("addr.street"), "Main");
        EXPECT_EQ(value("addr.city"), "Rome");
        EXPECT_EQ(value("agree"), "Yes");
        EXPECT_EQ(value("amp"), QString::fromUtf8("& =\u00e9"));
    }
};

// The arguments {} and 0 mean "all fields except those listed", and with nothing listed that is
// the whole form. The checks compare pieces of the file with their line breaks, so a change of
// layout in the writer shows up here too.
TEST_F(FormDataTest, XfdfWritesEscapedNestedFieldsOnceAndReadsThemBack)
{
    const QString file = dir.filePath(QStringLiteral("out.xfdf"));
    ASSERT_TRUE(form()->ExportToXFDF(file, {}, 0));
    const QString text = QString::fromUtf8(readFile(file));
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xfdf "
                                       "xmlns=\"http://ns.adobe.com/xfdf/\" "
                                       "xml:space=\"preserve\">\n<f href=\"doc.pdf\"/>\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<field name=\"a&lt;b\">\n<value>x</value>\n</field>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral(
        "<field name=\"addr\">\n<field name=\"street\">\n<value>Main</value>\n</field>\n<field "
        "name=\"city\">\n<value>Rome</value>\n</field>\n</field>\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("<field name=\"agree\">\n<value>Yes</value>\n</field>\n")));
    // "agree" has two checked widgets, yet its value is written once, because the writer goes by
    // fields and not by widgets.
    EXPECT_EQ(text.count(QStringLiteral("<value>Yes</value>")), 1);
    // "note" and "must" are both empty. The optional one is written with an empty value element,
    // the required one is left out together with its name.
    EXPECT_TRUE(text.contains(QStringLiteral("<field name=\"note\">\n<value/>\n</field>\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"must\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("\"send\"")));
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("</fields>\n<ids original=\"\" modified=\"\"/>\n</xfdf>")));

    clearValues();
    // Confirms that the reset really unchecked the box, so the "Yes" found after the import can
    // only come from the file.
    EXPECT_EQ(value("agree"), "Off");
    ASSERT_TRUE(form()->ImportXFDFFile(file));
    expectRestored();
}

TEST_F(FormDataTest, XmlDerivesElementNamesKeepsOriginalsAndReadsThemBack)
{
    const QString file = dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(form()->ExportToXML(file, {}, 0));
    const QString text = QString::fromUtf8(readFile(file));
    // The whole file is compared, so it also proves what is absent: the empty "note" and "must"
    // and the button "send". A name that cannot be an element name is shortened ("1st" gives st,
    // "xmlData" gives Data) and the full name is kept in xfdf:original; names used unchanged, such
    // as agree, carry no such attribute.
    EXPECT_EQ(text,
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<fields "
                       "xmlns:xfdf=\"http://ns.adobe.com/xfdf-transition/\">\n"
                       "<ab xfdf:original=\"a&lt;b\">x</ab>\n"
                       "<st xfdf:original=\"1st\">one</st>\n"
                       "<Data xfdf:original=\"xmlData\">d</Data>\n"
                       "<qeltag xfdf:original=\"???\">q</qeltag>\n"
                       "<addr><street>Main</street>\n<city>Rome</city>\n</addr>\n"
                       "<agree>Yes</agree>\n") +
            QString::fromUtf8("<amp>&amp; =\u00e9</amp>\n</fields>\n"));
    clearValues();
    ASSERT_TRUE(form()->ImportXMLFile(file));
    expectRestored();
}

// "xml1" and "xml-2" lose all their characters and both become qeltag; "XML_3" becomes _3. Two
// equal element names can only be told apart by the original name in their attribute, which the
// values read back at the end prove.
TEST_F(FormDataTest, XmlNamesThatLoseTheirStartParseAndReadBack)
{
    // The document opened by SetUp() is closed first, since this test needs a form of its own. Its
    // objects are numbered by position from 1, the catalog, to 6, the third field.
    closeDocument();
    open({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] "
          "/DA (/Helv 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Annots [4 0 R 5 0 R 6 0 R] >>",
        "<< " + kWidget + "/FT /Tx /T (xml1) /V (one) >>",
        "<< " + kWidget + "/FT /Tx /T (xml-2) /V (two) >>",
        "<< " + kWidget + "/FT /Tx /T (XML_3) /V (three) >>"});
    page();
    ASSERT_NE(form(), nullptr);
    const QString file = dir.filePath(QStringLiteral("names.xml"));
    ASSERT_TRUE(form()->ExportToXML(file, {}, 0));
    // A strict reader takes every element.
    QXmlStreamReader xml(readFile(file));
    int elements = 0;
    // atEnd() also becomes true after a parse error, so the loop ends on a broken file as well,
    // and only hasError() below tells the two apart.
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    // The root element and one element for each of the three fields.
    EXPECT_EQ(elements, 4);
    ASSERT_TRUE(core()->resetForm(false));
    EXPECT_EQ(value("xml1"), "");
    ASSERT_TRUE(form()->ImportXMLFile(file));
    EXPECT_EQ(value("xml1"), "one");
    EXPECT_EQ(value("xml-2"), "two");
    EXPECT_EQ(value("XML_3"), "three");
}

TEST_F(FormDataTest, ElementNamesAndEscaping)
{
    // The prefix "xml" goes in any letter case, then leading characters that may not start a name:
    // "xml-2b" loses "xml", "-" and "2" and leaves "b", while "xml_1" keeps "_1" because an
    // underscore may start a name. Dots, hyphens and colons further inside stay. When nothing is
    // left the name is "qeltag".
    const struct {
        const char* name;
        const char* element;
        bool same;
    } cases[] = {{"1st", "st", false}, {"xmlData", "Data", false}, {"???", "qeltag", false},
        {"a<b", "ab", false}, {"street", "street", true}, {"_a.b-c:d", "_a.b-c:d", true},
        {"XmL", "qeltag", false}, {"xm", "xm", true}, {"xml1", "qeltag", false},
        {"xml-2b", "b", false}, {"XML.x", "x", false}, {"xml_1", "_1", false}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the check.
        bool same = !c.same;
        EXPECT_EQ(CBF_InterForm::MakeXMLElementName(QString::fromUtf8(c.name), &same), c.element)
            << c.name;
        EXPECT_EQ(same, c.same) << c.name;
    }
    // Holds the five characters XML reserves. The ampersand must be handled so that those in the
    // new entities are not escaped again.
    EXPECT_EQ(CBF_InterForm::EscapeXML(QStringLiteral("<a & 'b' \"c\">")),
        QStringLiteral("&lt;a &amp; &apos;b&apos; &quot;c&quot;&gt;"));
}

TEST_F(FormDataTest, TextFileWithCrLfRestoresEveryFieldIncludingTheLast)
{
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    ASSERT_TRUE(form()->ExportToText(file, {}, 0));
    const QByteArray bytes = readFile(file);
    // The file is two lines, tab-separated names and then tab-separated values, so the first CR LF
    // divides them. The values start two bytes after it.
    const qsizetype split = bytes.indexOf("\r\n");
    ASSERT_GT(split, 0);
    const QList<QByteArray> names = bytes.left(split).split('\t');
    const QList<QByteArray> values = bytes.mid(split + 2).split('\t');
    // A name and its value are matched by position alone, so the lists must have equal length; a
    // field left out has to be missing from both.
    ASSERT_EQ(names.size(), values.size());
    EXPECT_FALSE(names.contains("must"));
    EXPECT_FALSE(names.contains("send"));
    EXPECT_EQ(values.at(names.indexOf("amp")), QString::fromUtf8("& =\u00e9").toUtf8());
    // No line end follows the last value, so the reader has to take that value up to the end of
    // the file.
    EXPECT_FALSE(bytes.endsWith('\n'));
    clearValues();
    ASSERT_TRUE(form()->ImportTextFile(file));
    expectRestored();
}

TEST_F(FormDataTest, UrlEncodedPairsEscapeEveryReservedCharacterInUtf8)
{
    const QString file = dir.filePath(QStringLiteral("out.tmp"));
    ASSERT_TRUE(form()->ExportToURLEncoded(file, {}, 0));
    const QByteArray bytes = readFile(file);
    // The "&" after the value separates two pairs. A "<" in the field name is escaped as %3C just
    // as it would be in a value.
    EXPECT_TRUE(bytes.contains("a%3Cb=x&"));
    EXPECT_TRUE(bytes.contains("amp=%26%20%3D%C3%A9"));
    EXPECT_TRUE(bytes.contains("agree=Yes"));
    EXPECT_FALSE(bytes.contains("must="));
    EXPECT_FALSE(bytes.contains("send="));
    // Only the listed field, or every other one.
    CPDF_FormField* amp = core()->fieldByFullName(QStringLiteral("amp"));
    // The last argument turns the list's meaning: 1 writes only the listed fields, 0 writes the
    // others. The file from the first export is reused, so the exact comparison also proves that
    // it is replaced and not appended to, and that a lone pair has no "&" after it.
    ASSERT_TRUE(form()->ExportToURLEncoded(file, {amp}, 1));
    EXPECT_EQ(readFile(file), QByteArray("amp=%26%20%3D%C3%A9"));
    ASSERT_TRUE(form()->ExportToURLEncoded(file, {amp}, 0));
    EXPECT_FALSE(readFile(file).contains("amp="));
}

TEST_F(FormDataTest, FdfRoundTripPassesQpdfAndIsFoundBesideTheDocument)
{
    const QString file = dir.filePath(QStringLiteral("data.fdf"));
    ASSERT_TRUE(form()->ExportToFDF(file));
    const QByteArray bytes = readFile(file);
    EXPECT_TRUE(bytes.startsWith("%FDF-1.2\n"));
    EXPECT_TRUE(fdfPassesQpdf(file));
    // An empty optional means the bytes were not taken as an FDF, so it is asserted before the
    // value is used. The form data hang under /FDF in the catalog, and /F there names the document
    // they came from.
    std::optional<qx::pdfcore::Document> fdf = qx::pdfcore::parseFdf(bytes);
    ASSERT_TRUE(fdf.has_value());
    const Object root = qx::pdfcore::catalog(*fdf).get("FDF");
    EXPECT_EQ(root.get("F").toText(), path);
    EXPECT_FALSE(QString::fromUtf8(bytes).contains(QStringLiteral("must")));

    clearValues();
    // A name relative to the document's folder, read while the current folder is elsewhere.
    const QString cwd = QDir::currentPath();
    // The current folder belongs to the whole process. In the root folder "data.fdf" can only be
    // found if the name is resolved against the document's folder. The import uses EXPECT and not
    // ASSERT, so a failure still reaches the line that sets the folder back.
    QDir::setCurrent(QDir::rootPath());
    EXPECT_TRUE(form()->ImportFDFFile(QStringLiteral("data.fdf"), 1));
    QDir::setCurrent(cwd);
    expectRestored();
    // A server's answer held in memory; bytes that are no FDF are refused.
    clearValues();
    EXPECT_TRUE(form()->ImportFDFBuffer(bytes));
    expectRestored();
    EXPECT_FALSE(form()->ImportFDFBuffer("<html>no</html>"));
    EXPECT_FALSE(form()->ImportFDFFile(QStringLiteral("missing.fdf"), 1));
}

// 4 a > 5 b > 6 c (a text field three levels down) and 5 b > 7 e > 11 f (four levels), 8 pick
// (a multi-select list showing red and green), 9 tick (a checked box).
std::vector<std::string> deepForm()
{
    // Only 4, 8 and 9 are top-level fields. Objects 5 and 7 are inner nodes without a widget and
    // appear in neither list.
    std::vector<std::string> objects = formObjects("4 0 R 8 0 R 9 0 R", "6 0 R 11 0 R 8 0 R 9 0 R");
    const std::string ap = "/AP << /N << /Yes 10 0 R /Off 10 0 R >> >> ";
    // The order again gives the numbers: the empty stream is the seventh string and so object 10,
    // and "f" comes after it as 11. /Ff 2097152 allows several selections in "pick", and /I [0 1]
    // agrees with its two values red and green.
    for (const std::string& o : {
             std::string("<< /T (a) /Kids [5 0 R] >>"),
             std::string("<< /T (b) /Parent 4 0 R /Kids [6 0 R 7 0 R] >>"),
             "<< " + kWidget + "/FT /Tx /T (c) /Parent 5 0 R /V (old) >>",
             std::string("<< /T (e) /Parent 5 0 R /Kids [11 0 R] >>"),
             "<< " + kWidget +
                 "/FT /Ch /Ff 2097152 /T (pick) /Opt [(red) (green) (blue)] /V [(red) (green)] "
                 "/I [0 1] >>",
             "<< " + kWidget + ap + "/FT /Btn /T (tick) /V /Yes /AS /Yes >>",
             std::string("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Length 0 "
                         ">>stream\n\nendstream"),
             "<< " + kWidget + "/FT /Tx /T (f) /Parent 7 0 R /V (older) >>",
         })
        objects.push_back(o);
    return objects;
}

// Opens deepForm() where FormDataTest opens dataForm(). The test reopens the same form for each
// format, so field pointers are looked up by name each time and not kept.
class FormDataImportTest : public qx::forms::test::FormsTestBase {
protected:
    void SetUp() override
    {
        FormsTestBase::SetUp();
        open(deepForm());
        page();
        ASSERT_NE(form(), nullptr);
    }
    CPDF_FormField* field(const char* name)
    {
        return core()->fieldByFullName(QString::fromUtf8(name));
    }
    // Gives the indexes of the selected options in rising order, empty when none is selected. The
    // field must exist, as the pointer is used without a check; the test asserts the result before
    // the import.
    std::vector<int> selected(const char* name)
    {
        std::vector<int> out;
        for (int i = 0; i < field(name)->countOptions(); ++i)
            if (field(name)->isOptionSelected(i))
                out.push_back(i);
        return out;
    }
};

// Values reach fields nested three and four levels deep (a.b.c, a.b.e.f) from XFDF's nested
// elements and FDF's /Kids; a list's new selection replaces the old one; "Off" clears a box.
TEST_F(FormDataImportTest, NestedFieldsListSelectionsAndOffReachTheForm)
{
    const QByteArray xfdf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields>"
                            "<field name=\"a\"><field name=\"b\"><field name=\"c\">"
                            "<value>deep</value></field><field name=\"e\"><field name=\"f\">"
                            "<value>deeper</value></field></field></field></field>"
                            "<field name=\"pick\"><value>blue</value></field>"
                            "<field name=\"tick\"><value>Off</value></field>"
                            "</fields></xfdf>";
    // The same changes as in the XFDF text, so both formats must end in the same state. The
    // selection is an array with one string and "Off" a name, and there is no cross-reference
    // table, so the reader has to find the object without one.
    const QByteArray fdf = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields ["
                           "<< /T (a) /Kids [<< /T (b) /Kids [<< /T (c) /V (deep) >> "
                           "<< /T (e) /Kids [<< /T (f) /V (deeper) >>] >>] >>] >> "
                           "<< /T (pick) /V [(blue)] >> << /T (tick) /V /Off >>] >> >>\nendobj\n"
                           "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    // XFDF is imported from a file and FDF from memory; the lambdas hide that difference from the
    // loop. They capture by reference and are called only while this test runs.
    const struct {
        const char* format;
        std::function<bool()> import;
    } cases[] = {
        {"XFDF",
            [&] {
                const QString file = dir.filePath(QStringLiteral("deep.xfdf"));
                writeFile(file, xfdf);
                return form()->ImportXFDFFile(file) != 0;
            }},
        {"FDF", [&] { return form()->ImportFDFBuffer(fdf) != 0; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        // A fresh document for each format keeps the result of the first import from passing as
        // that of the second.
        open(deepForm());
        page();
        ASSERT_NE(form(), nullptr);
        ASSERT_NE(field("a.b.c"), nullptr);
        ASSERT_NE(field("a.b.e.f"), nullptr);
        // The starting state is asserted so that the later checks prove a change: options 0 and 1
        // before, only option 2 afterwards.
        ASSERT_EQ(selected("pick"), (std::vector<int> {0, 1}));
        ASSERT_TRUE(field("tick")->control(0)->isChecked());
        ASSERT_TRUE(c.import());
        EXPECT_EQ(field("a.b.c")->value(), QStringLiteral("deep"));
        EXPECT_EQ(field("a.b.e.f")->value(), QStringLiteral("deeper"));
        EXPECT_EQ(selected("pick"), (std::vector<int> {2}));
        EXPECT_EQ(field("pick")->value(), QStringLiteral("blue"));
        EXPECT_EQ(field("tick")->value(), QStringLiteral("Off"));
        // The widget's own state is checked besides the field's value, because the two are stored
        // separately, in /AS and /V.
        EXPECT_FALSE(field("tick")->control(0)->isChecked());
    }
}

TEST_F(FormDataTest, WrongRootsMissingFilesAndUnwritableTargetsFail)
{
    const QString xfdf = dir.filePath(QStringLiteral("bad.xfdf"));
    // Each reader gets the other format's root element: "fields" for the XFDF reader, "xfdf" for
    // the XML reader. Both hold a value for "note", so the check that it is still empty shows that
    // a refused file sets nothing.
    writeFile(xfdf, "<fields><field name=\"note\"><value>v</value></field></fields>");
    EXPECT_FALSE(form()->ImportXFDFFile(xfdf));
    const QString xml = dir.filePath(QStringLiteral("bad.xml"));
    writeFile(xml, "<xfdf><note>v</note></xfdf>");
    EXPECT_FALSE(form()->ImportXMLFile(xml));
    EXPECT_EQ(value("note"), "");
    EXPECT_FALSE(form()->ImportXFDFFile(dir.filePath(QStringLiteral("none.xfdf"))));
    EXPECT_FALSE(form()->ImportTextFile(dir.filePath(QStringLiteral("none.txt"))));
    const QString txt = dir.filePath(QStringLiteral("oneline.txt"));
    // A single line has names but no line of values, so there is nothing to pair them with.
    writeFile(txt, "note");
    EXPECT_FALSE(form()->ImportTextFile(txt));

    // The folder does not exist. The writers do not create it; they report failure.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/out"));
    EXPECT_FALSE(form()->ExportToXFDF(nowhere + ".xfdf", {}, 0));
    EXPECT_FALSE(form()->ExportToXML(nowhere + ".xml", {}, 0));
    EXPECT_FALSE(form()->ExportToText(nowhere + ".txt", {}, 0));
    EXPECT_FALSE(form()->ExportToURLEncoded(nowhere + ".tmp", {}, 0));
    EXPECT_FALSE(form()->ExportToFDF(nowhere + ".fdf"));
    // No XFA engine: its data are never reported as written.
    EXPECT_FALSE(form()->ExportToXDP(dir.filePath(QStringLiteral("out.xdp"))));
}

class FormDataBoundsTest : public FormDataTest {
protected:
    // Must be declared before "scoped", which takes its address: members are built in this order
    // and destroyed in reverse, so the prompter outlives its registration.
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scoped {&prompter};
};

TEST_F(FormDataBoundsTest, ValuesAndFieldCountsPastTheBoundsAreRefusedWholeAndTold)
{
    // One byte more than the largest value allowed.
    const QByteArray big(qx::pdfcore::kMaxFormDataValue + 1, 'a');
    QByteArray manyXfdf, manyXml, manyNames, manyValues, manyFdf;
    // With "<=" the loop runs one time more than the limit, so these fields alone pass it, and
    // "1st" in front of them adds another.
    for (qsizetype i = 0; i <= qx::pdfcore::kMaxFormDataFields; ++i) {
        manyXfdf += "<field name=\"f" + QByteArray::number(i) + "\"><value>v</value></field>";
        manyXml += "<f" + QByteArray::number(i) + ">v</f" + QByteArray::number(i) + ">";
        // Each entry starts with a tab because it is appended to "1st" in the names and to
        // "changed" in the values.
        manyNames += "\tf" + QByteArray::number(i);
        manyValues += "\tv";
        manyFdf += "<< /T (f" + QByteArray::number(i) + ") /V (v) >>";
    }
    // Places a valid change of "1st" ahead of the part under test. A reader that set values while
    // still reading would leave "changed" behind before it met the bound.
    auto xfdf = [](const QByteArray& fields) {
        return "<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"><fields><field "
               "name=\"1st\"><value>changed</value></field>" +
            fields + "</fields></xfdf>";
    };
    auto fdf = [](const QByteArray& fields) {
        const QByteArray body =
            "<< /FDF << /Fields [<< /T (1st) /V (changed) >> " + fields + "] >> >>";
        return "%FDF-1.2\n1 0 obj\n" + body + "\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    };
    // The two bounds are spelled out in these messages, so the texts have to change together with
    // kMaxFormDataValue and kMaxFormDataFields.
    const QString tooLarge = QStringLiteral("a field value is larger than 32 MB");
    const QString tooMany = QStringLiteral("it holds more than 100000 fields");
    const struct {
        const char* name;
        const char* extension;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"XFDF value", "xfdf", xfdf("<field name=\"note\"><value>" + big + "</value></field>"),
            tooLarge},
        {"XFDF fields", "xfdf", xfdf(manyXfdf), tooMany},
        {"XML value", "xml", "<fields><_1st>changed</_1st><note>" + big + "</note></fields>",
            tooLarge},
        {"XML fields", "xml", "<fields><_1st>changed</_1st>" + manyXml + "</fields>", tooMany},
        {"text value", "txt", "1st\tnote\nchanged\t" + big, tooLarge},
        {"text fields", "txt", "1st" + manyNames + "\nchanged" + manyValues, tooMany},
        {"FDF value", "fdf", fdf("<< /T (note) /V (" + big + ") >>"), tooLarge},
        {"FDF fields", "fdf", fdf(manyFdf), tooMany},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the boxes of the case before, so that the count of exactly one below belongs to
        // this file.
        prompter.clear();
        const QString file = dir.filePath(QStringLiteral("big.") + QLatin1String(c.extension));
        writeFile(file, c.bytes);
        const QString ext = QLatin1String(c.extension);
        // The extension picks the reader. FDF is the last branch, so a case with a new extension
        // would go to the FDF reader unless a branch is added for it.
        const BOOL done = ext == u"xfdf" ? form()->ImportXFDFFile(file)
            : ext == u"xml"              ? form()->ImportXMLFile(file)
            : ext == u"txt"              ? form()->ImportTextFile(file)
                                         : form()->ImportFDFFile(file, 1);
        EXPECT_FALSE(done);
        // Nothing of the file is set, also what came before the value or field past the bound.
        EXPECT_EQ(value("1st"), "one");
        EXPECT_EQ(value("note"), "");
        const auto boxes = prompter.records(qx::platform::PromptKind::MessageBox);
        // An assertion and not an expectation, because the first box is read next.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].text.startsWith(
            QStringLiteral("The form data cannot be imported: ") + c.message))
            << boxes[0].text.toStdString();
    }
    // Within the bounds a large value is set whole.
    const QByteArray large(qsizetype(1) << 20, 'b');
    const QString file = dir.filePath(QStringLiteral("large.xfdf"));
    writeFile(file, xfdf("<field name=\"note\"><value>" + large + "</value></field>"));
    prompter.clear();
    ASSERT_TRUE(form()->ImportXFDFFile(file));
    EXPECT_EQ(value("note").size(), large.size());
    EXPECT_EQ(value("1st"), "changed");
    EXPECT_TRUE(prompter.records(qx::platform::PromptKind::MessageBox).isEmpty());
}

// ---- Submission ----

struct Sent {
    // One record for each call of the send routine, filled while the call lasts.
    QString address;
    QString extension;
    QByteArray bytes;
    bool fileExisted = false;
};

// Replaces the host's transfer and mail routines with ones that record their arguments. A test
// builds an action, passes it to SubmitForm() and then reads "sent" or "mails": the data take one
// way or the other, depending on the address. What "answer" holds is handed back as the server's
// reply.
class FormSubmitTest : public FormDataTest {
protected:
    void SetUp() override
    {
        FormDataTest::SetUp();
        qx::host::SetFileSendRoutine(
            [this](const QString& address, const QString& file, QByteArray& reply, int* service) {
                // The contents are copied during the call, since the temporary file is gone once
                // the submission returns. "lastFile" keeps its path so that a test can check this.
                sent.push_back(
                    {address, QFileInfo(file).suffix(), readFile(file), QFileInfo::exists(file)});
                lastFile = file;
                // The caller may pass no pointer for the service, so it is tested before it is
                // written.
                if (service)
                    *service = 3;
                reply = answer;
                return 1;
            });
        qx::host::SetMailHandOffRoutine(
            [this](const QString& to, const QString& cc, const QString& bcc, const QString& subject,
                const QString& body, const QString& attachment, BOOL showDialog) {
                (void)cc;
                (void)bcc;
                // The values follow the member order of Mail. Only the attachment's file name is
                // kept, because its folder is a temporary one.
                mails.push_back({to, subject, body, QFileInfo(attachment).fileName(), showDialog});
                return 1;
            });
        // The preferences are shared by the whole process. Their values are saved and then set to
        // 0, so that the outcome does not depend on settings left by the machine or by another
        // test.
        restriction = thePreferences().documentActionRestriction;
        thePreferences().documentActionRestriction = 0;
        webAccess = thePreferences().webAccessMode;
        thePreferences().webAccessMode = 0;
        // The required field is filled unless a test empties it.
        core()->fieldByFullName(QStringLiteral("must"))->setValue(QStringLiteral("ok"), false);
    }
    void TearDown() override
    {
        // Both routines hold a pointer to this fixture, so they are removed before it is
        // destroyed. TearDown() also runs after a failed assertion, which makes it the place to
        // restore the preferences.
        qx::host::SetFileSendRoutine({});
        qx::host::SetMailHandOffRoutine({});
        thePreferences().documentActionRestriction = restriction;
        thePreferences().webAccessMode = webAccess;
        FormDataTest::TearDown();
    }
    // A submit action to `address` with `flags` and the field list `fields` (PDF syntax).
    Object action(const QString& address, int flags, const char* fields = nullptr)
    {
        Object a = Object::newDictionary(pdf());
        a.set("S", Object::name("SubmitForm"));
        a.set("F", Object::textString(address));
        a.set("Flags", Object::integer(flags));
        // Without a list the action has no /Fields at all, which is a different case from a list
        // that names no existing field. The names are split at commas, so a name given here cannot
        // contain one.
        if (fields) {
            Object list = Object::newArray(pdf());
            for (const QString& name : QString::fromUtf8(fields).split(QLatin1Char(',')))
                list.append(Object::textString(name));
            a.set("Fields", list);
        }
        return a;
    }
    struct Mail {
        QString to, subject, body, attachment;
        BOOL showDialog;
    };
    std::vector<Sent> sent;
    std::vector<Mail> mails;
    QString lastFile;
    QByteArray answer;
    qx::platform::ScriptedPrompter prompter;
    qx::platform::ScopedPrompter scoped {&prompter};
    int restriction = 0;
    int webAccess = 0;
};

TEST_F(FormSubmitTest, MailAddressesAndTheTemporaryFileInAPrivateFolder)
{
    // With the "mailto:" prefix, in any letter case, something must follow it; blanks at the end
    // do no harm. Without the prefix the table wants an "@" and no slash, blank or question mark
    // in the text.
    const struct {
        const char* address;
        bool mail;
    } cases[] = {{"name@host", true}, {"mailto:a@b.c", true}, {"MAILTO:x  ", true},
        {"mailto:", false}, {"mailto:a@b.c  ", true}, {"http://host/a@b", false},
        {"dir/name@host", false}, {"a b@host", false}, {"who?x@y", false}, {"plain", false},
        {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(CBF_InterForm::IsMailAddress(QString::fromUtf8(c.address)) != 0, c.mail)
            << c.address;
    // The name is that of the document with the extension exchanged: doc.pdf gives doc.xfdf. As
    // this name can be foreseen, the file lies in a folder of its own and not directly in the
    // shared temporary folder.
    const QString temp = form()->MakeTempDataPath(QStringLiteral(".xfdf"));
    EXPECT_EQ(QFileInfo(temp).fileName(), "doc.xfdf");
    const QFileInfo folder(QFileInfo(temp).absolutePath());
    EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    // Masks out the read and write bits of group and others and expects none of them to be set.
    EXPECT_EQ(folder.permissions() &
            (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                QFileDevice::WriteOther),
        QFileDevice::Permissions());
}

TEST_F(FormSubmitTest, FormatsByFlagsWithTheirExtensionsAndNoFileLeftBehind)
{
    // The flags choose the format: 0 is FDF, 0x20 XFDF and 4 URL-encoded, whose file has the
    // extension tmp. The marker is a piece of text that only the expected format contains.
    const struct {
        int flags;
        const char* extension;
        const char* marker;
    } cases[] = {{0, "fdf", "%FDF-1.2"}, {0x20, "xfdf", "<xfdf"}, {4, "tmp", "a%3Cb=x"}};
    for (const auto& c : cases) {
        sent.clear();
        EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/submit"), c.flags)));
        ASSERT_EQ(sent.size(), 1u) << c.flags;
        EXPECT_EQ(sent[0].extension, c.extension);
        EXPECT_TRUE(sent[0].bytes.startsWith(c.marker) || sent[0].bytes.contains(c.marker))
            << c.flags;
        // The path was recorded while the file existed; after SubmitForm() has returned the file
        // must be deleted.
        EXPECT_FALSE(QFileInfo::exists(lastFile)) << c.flags;
    }
}

TEST_F(FormSubmitTest, RequiredFieldsBlockUnlessExcludedAndEmptyListsSubmitAll)
{
    // "must" is required and empty: all fields, and a list naming nothing, are blocked.
    core()->fieldByFullName(QStringLiteral("must"))->setValue(QString(), false);
    EXPECT_FALSE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s"), 0x20)));
    // No field is called "nothing", so the list is treated as if it were absent and the whole form
    // is submitted, which brings the empty "must" back in.
    EXPECT_FALSE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s"), 0x20, "nothing")));
    EXPECT_TRUE(sent.empty());
    // Excluded (bit 1), it does not block; the rest is written.
    EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s"), 0x20 | 1, "must")));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].bytes.contains("name=\"note\""));
    // Filled in, a list naming nothing submits every field.
    core()->fieldByFullName(QStringLiteral("must"))->setValue(QStringLiteral("ok"), false);
    EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s"), 0x20, "nothing")));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(sent[1].bytes.contains("name=\"must\""));
    EXPECT_TRUE(sent[1].bytes.contains("name=\"addr\""));
    // Listed alone, only it goes.
    EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s"), 4, "must")));
    ASSERT_EQ(sent.size(), 3u);
    // The comparison is exact, so it fails if any other field, or a separator after the pair, is
    // written.
    EXPECT_EQ(sent[2].bytes, QByteArray("must=ok"));
}

TEST_F(FormSubmitTest, AServersFdfAnswerFillsTheForm)
{
    const QString fdfPath = dir.filePath(QStringLiteral("answer.fdf"));
    // The reply is made with the form's own writer: "note" is filled, exported and emptied again.
    // Without the emptying, the value found at the end could be the one set here.
    core()->fieldByFullName(QStringLiteral("note"))->setValue(QStringLiteral("received"), false);
    ASSERT_TRUE(form()->ExportToFDF(fdfPath));
    core()->fieldByFullName(QStringLiteral("note"))->setValue(QString(), false);
    answer = readFile(fdfPath);
    // The data go out as XFDF while the reply is an FDF, so the format sent does not decide how
    // the reply is read.
    EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("http://127.0.0.1/s#FDF"), 0x20)));
    EXPECT_EQ(value("note"), "received");
}

TEST_F(FormSubmitTest, MailQueryGivesSubjectAndDialogFlagTheSettingsTheBody)
{
    // The question is asked inside SubmitForm(), so its answer has to be queued before the call,
    // one for each mail.
    prompter.answerMessageBox(qx::platform::IDYES);
    EXPECT_TRUE(form()->SubmitForm(
        action(QStringLiteral("mailto:orders@example.test?subject=Order%20form&ui=false"), 0x20)));
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].to, "orders@example.test");
    // The subject comes from the address's query with %20 decoded to a blank, and ui=false turns
    // the dialog off. The query is no longer part of the recipient.
    EXPECT_EQ(mails[0].subject, "Order form");
    EXPECT_EQ(mails[0].body,
        "The attached file contains data which was filled into a form. It's not the form itself. "
        "\nThe recipient of this data file should save it locally with a unique name. ");
    EXPECT_EQ(mails[0].attachment, "doc.xfdf");
    EXPECT_EQ(mails[0].showDialog, 0);
    EXPECT_TRUE(sent.empty());
    // A bare address is mailed as well, with the default title and the dialog.
    prompter.answerMessageBox(qx::platform::IDYES);
    EXPECT_TRUE(form()->SubmitForm(action(QStringLiteral("clerk@example.test"), 0)));
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].subject, "Data from doc.pdf");
    EXPECT_EQ(mails[1].showDialog, 1);
    // Refused by the user: nothing is mailed and the submission fails.
    prompter.answerMessageBox(qx::platform::IDNO);
    EXPECT_FALSE(form()->SubmitForm(action(QStringLiteral("clerk@example.test"), 0)));
    EXPECT_EQ(mails.size(), 2u);
    // While document actions are restricted no mail leaves.
    thePreferences().documentActionRestriction = 1;
    EXPECT_FALSE(form()->SubmitForm(action(QStringLiteral("clerk@example.test"), 0)));
    EXPECT_EQ(mails.size(), 2u);
}

// Fields flagged NoExport, by their own flags or their parent's, stay out of every form-data file
// and every submission, whether the field list names them or not; the other fields go.
TEST_F(FormSubmitTest, NoExportFieldsStayOutOfEveryFileAndSubmission)
{
    closeDocument();
    open(noExportForm());
    page();
    ASSERT_NE(form(), nullptr);
    // Looked up only after the new document is open, since pointers from the form of SetUp() would
    // belong to the closed one.
    CPDF_FormField* kept = core()->fieldByFullName(QStringLiteral("kept"));
    CPDF_FormField* secret = core()->fieldByFullName(QStringLiteral("secret"));
    CPDF_FormField* inner = core()->fieldByFullName(QStringLiteral("group.inner"));
    ASSERT_TRUE(kept && secret && inner);
    // Takes the bytes by value because it rewrites them: hexadecimal strings are turned into plain
    // text first, so that one search for the names and values works for all the formats.
    auto expectOnlyTheKeptField = [](QByteArray bytes) {
        // FDF writes its texts as hexadecimal strings.
        static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
        const QString text = QString::fromLatin1(bytes);
        // The matches run over "text", a separate copy, so replacing inside "bytes" does not
        // disturb them. For example <6B657074> is captured with its brackets, which mid() cuts
        // off, and becomes "kept".
        for (auto m = hex.globalMatch(text); m.hasNext();) {
            const QByteArray token = m.next().captured(0).toLatin1();
            bytes.replace(token, QByteArray::fromHex(token.mid(1, token.size() - 2)));
        }
        EXPECT_TRUE(bytes.contains("kept-value")) << bytes.constData();
        for (const char* left : {"hidden-one", "hidden-two", "secret", "group", "inner", "optin"})
            EXPECT_FALSE(bytes.contains(left)) << left << " in " << bytes.constData();
    };
    using Writer = std::function<BOOL(const QString&, const std::vector<CPDF_FormField*>&, BOOL)>;
    // The writers are wrapped to one signature, so that each format meets each field list in the
    // same loop.
    const struct {
        const char* name;
        Writer write;
    } writers[] = {
        {"FDF",
            [&](const QString& p, const auto& f, BOOL i) { return form()->ExportToFDF(p, f, i); }},
        {"XFDF",
            [&](const QString& p, const auto& f, BOOL i) { return form()->ExportToXFDF(p, f, i); }},
        {"XML",
            [&](const QString& p, const auto& f, BOOL i) { return form()->ExportToXML(p, f, i); }},
        {"text",
            [&](const QString& p, const auto& f, BOOL i) { return form()->ExportToText(p, f, i); }},
        {"URL-encoded",
            [&](const QString& p, const auto& f, BOOL i) {
                return form()->ExportToURLEncoded(p, f, i);
            }},
    };
    // The "listed" case names "secret" and "group.inner" outright and asks for the listed fields
    // only. The flag must win over the list, so the result is again just "kept".
    const struct {
        const char* name;
        std::vector<CPDF_FormField*> fields;
        BOOL include;
    } lists[] = {
        {"every field", {}, 0}, {"listed", {kept, secret, inner}, 1}, {"all but none", {}, 0}};
    int n = 0;
    for (const auto& w : writers)
        for (const auto& l : lists) {
            SCOPED_TRACE(std::string(w.name) + ", " + l.name);
            // The counter gives each combination its own file, export0 to export14 for five
            // writers and three lists, so no check can read what an earlier writer left.
            const QString file = dir.filePath(QStringLiteral("export%1").arg(n++));
            ASSERT_TRUE(w.write(file, l.fields, l.include));
            expectOnlyTheKeptField(readFile(file));
        }
    const QString whole = dir.filePath(QStringLiteral("whole.fdf"));
    ASSERT_TRUE(form()->ExportToFDF(whole));
    expectOnlyTheKeptField(readFile(whole));

    // "group" names only the parent, which tests that its child is not drawn in through it. In the
    // last case the list excludes "optin", and the fields it does not mention must still be held
    // back by their flag.
    const struct {
        int flags;
        const char* fields;
    } submissions[] = {{0, nullptr}, {0x20, nullptr}, {4, nullptr}, {0, "kept,secret,group"},
        {0x20, "kept,secret,group"}, {4, "kept,secret,group"}, {1, "optin"}};
    for (const auto& c : submissions) {
        SCOPED_TRACE(std::to_string(c.flags) + (c.fields ? std::string(" ") + c.fields : ""));
        sent.clear();
        EXPECT_TRUE(form()->SubmitForm(
            action(QStringLiteral("http://127.0.0.1/submit"), c.flags, c.fields)));
        ASSERT_EQ(sent.size(), 1u);
        expectOnlyTheKeptField(sent[0].bytes);
    }
}

}  // namespace

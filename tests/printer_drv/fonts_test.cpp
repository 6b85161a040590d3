// Text through the driver's text hook: the engine's font objects, simple fonts (charsets,
// custom encodings, TJ strings), the embedding rights, the standard faces of mode 3, Type 1 and
// CFF programs, ToUnicode CMaps and widths, bad font programs; every file passes qpdf and every
// embedded font program loads in FreeType.
#include "drv_fixture.h"
#include "font_objects.h"

#include "../common/interop.h"
#include "fxc_printcore/fxc_data_exchange.h"
#include "printer_drv/fxc_charsets.h"
#include "printer_drv/fxc_drv_draw.h"
#include "printer_drv/fxc_font.h"
#include "printer_drv/fxc_glyph_names.h"
#include "printer_drv/fxc_status_channel.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;

// Drives the printer driver's entry points in-process and checks the PDF that comes out, first
// through the driver's own job objects and then through the written file. The fixture points the
// home and runtime folders at the test folder, and a test then runs startPage, show and finish in
// that order. Between show and finish a test inspects the font classes and page content the job
// holds, and notes the PDF object numbers it will need later. After finish the saved path feeds
// qpdf, pdftotext and FreeType, which judge the file independently of the driver. A small socket
// server on its own thread stands in for the program that answers message boxes.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kUrwType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* const kCollection = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const char* const kUrwCff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // occurs twice in "aaa". An empty result means zero, which tests use to show that something
    // was not written.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Every n-th character of the font's cmap from `from` on that has a glyph, `count` of them.
std::u16string cmapCharacters(const TestFontObject& font, char16_t from, int step, int count)
{
    std::u16string text;
    int seen = 0;
    // The counter advances just for characters that have a glyph, because the glyph test comes
    // first in the condition. With step 2 the 1st, 3rd, 5th such character is taken, so two taken
    // characters are never neighbouring code points. Fewer than `count` come back when the font
    // runs out, hence the size checks by callers.
    for (unsigned u = from; u < 0xFFFF && int(text.size()) < count; ++u)
        if (font.glyphOf(char16_t(u)) && seen++ % step == 0)
            text.push_back(char16_t(u));
    return text;
}

// Answers the driver's message boxes on the status socket with OK and keeps their texts.
class MessageBoxAnswerer {
public:
    // Binds and listens before the thread starts, so a client that connects straight after a true
    // return is queued even if run() has not polled yet. The caller must have the socket's folder
    // in place, because bind does not create it.
    bool start(const std::string& path)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0)
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~MessageBoxAnswerer()
    {
        // The order matters: the flag ends the loop, the join waits for the thread, and the
        // listener is closed last because run() still polls it until then. The wait is normally no
        // longer than one poll timeout of 50 ms.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }
    QStringList texts()
    {
        // Returns a copy taken under the lock, so a test can read the texts while the thread is
        // still appending.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_texts;
    }

private:
    void run()
    {
        std::vector<std::pair<int, std::string>> clients;
        while (!m_stop) {
            // The poll list is rebuilt each round with the listener at index 0, which makes fds[i]
            // belong to clients[i - 1]. Both the accept and the removal of closed clients below
            // are arranged to keep that pairing valid within a round.
            std::vector<pollfd> fds {{m_listener, POLLIN, 0}};
            for (const auto& c : clients)
                fds.push_back({c.first, POLLIN, 0});
            // The 50 ms timeout bounds how long a quiet thread takes to notice m_stop. Timeouts
            // and interrupted calls both just start the next round.
            if (::poll(fds.data(), fds.size(), 50) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                // The new client lands behind the entries already polled. The loop below stops at
                // the old fds.size(), so the client is first read in the next round.
                if (fd >= 0)
                    clients.push_back({fd, {}});
            }
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                auto& client = clients[i - 1];
                char buffer[4096];
                const ssize_t n = ::read(client.first, buffer, sizeof buffer);
                // Zero is the peer's hang-up and a negative value an error; either ends the
                // connection.
                if (n <= 0) {
                    ::close(client.first);
                    // The entry is marked rather than erased here, since erasing inside the loop
                    // would shift later clients against their poll entries.
                    client.first = -1;
                    continue;
                }
                client.second.append(buffer, std::size_t(n));
                // A read may carry half a line or several. Complete lines are cut off one by one,
                // and the rest stays in the client's buffer until more bytes arrive.
                for (std::size_t end; (end = client.second.find('\n')) != std::string::npos;) {
                    const std::string line = client.second.substr(0, end);
                    client.second.erase(0, end + 1);
                    if (line.rfind("MessageBox ", 0) != 0)
                        continue;
                    {
                        std::lock_guard<std::mutex> guard(m_lock);
                        // The text is what follows the first tab, percent-decoded. Without a tab,
                        // find returns npos, and npos + 1 wraps to 0, so the entire line is kept.
                        m_texts << QUrl::fromPercentEncoding(
                            QByteArray::fromStdString(line.substr(line.find('\t') + 1)));
                    }
                    // The text is stored before the answer goes out, so once the driver has its
                    // reply, texts() already contains that message. The length passed to write
                    // leaves off the terminating zero.
                    const char answer[] = "MessageBoxResult 1\n";
                    (void)::write(client.first, answer, sizeof answer - 1);
                }
            }
            std::erase_if(clients, [](const auto& c) { return c.first < 0; });
        }
        for (const auto& c : clients)
            ::close(c.first);
    }
    // The listener is touched by run() while the thread lives and by the destructor after the
    // join. m_stop is atomic and m_texts sits behind m_lock, because these two are used from both
    // threads at once.
    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    std::mutex m_lock;
    QStringList m_texts;
};

// Carries one print job at a time through a test: startPage sets device and job, show adds text,
// pageText and font<T> look into the open job, and finish writes the file and sets path. The
// helpers that run outside tools read path, so they belong after finish.
class Fonts : public DrvFixture {
protected:
    void SetUp() override
    {
        // The old values are read before anything is changed, so TearDown can put back what the
        // process started with.
        m_oldHome = qgetenv("HOME");
        m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
        DrvFixture::SetUp();
        qputenv("HOME", Folder().toUtf8());
        const QString runtime = Folder() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // The runtime folder is open to its owner alone, as the XDG convention requires for
        // XDG_RUNTIME_DIR.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    void TearDown() override
    {
        // The base class cleans up first, while both variables still point into the test folder;
        // later tests then see the old values again.
        DrvFixture::TearDown();
        qputenv("HOME", m_oldHome);
        qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    }
    // Returns the surface with a document and its first page open, or nullptr as soon as one step
    // fails, so callers assert on the result. The settings are stored before the device is made;
    // the device then has its own value in settings.fontEmbed. The form is A4 in tenths of a
    // millimetre, 2100 by 2970.
    SURFOBJ* startPage(int fontEmbed)
    {
        EXPECT_TRUE(WriteUserDwordSetting(u"GDIPunt", 0));
        EXPECT_TRUE(WriteUserDwordSetting(u"FontEmbed", std::uint32_t(fontEmbed)));
        device = makeDevice(devMode(2100, 2970));
        if (!device)
            return nullptr;
        SURFOBJ* surface = surfaceOf(device);
        if (!surface || !DrvStartDoc(surface, u"doc", 1) || !DrvStartPage(surface))
            return nullptr;
        // The job is owned by the device, and this is a plain pointer into it. Calling startPage
        // again replaces both pointers.
        job = device->job.get();
        return surface;
    }
    // Shows one run in black. `extra` holds position offsets per glyph, in pixels, and an empty
    // list leaves the glyphs at their advances. A failed assertion here leaves just this helper,
    // so the calling test goes on to its own checks.
    void show(SURFOBJ* surface, TestFontObject& font, const std::u16string& text, int x = 300,
        int y = 600, const std::vector<int>& extra = {})
    {
        TestGlyphRun run(font, text, x, y, extra);
        BRUSHOBJ brush {0x000000, nullptr, 0};
        ASSERT_TRUE(DrvTextOut(surface, run.so(), font.fo(), nullptr, nullptr, nullptr, &brush,
            nullptr, nullptr, 0x0D0D));
    }
    // The job's font of `index`, as its class.
    template <class T> T* font(std::size_t index) const
    {
        // Returns nullptr both for an index past the list and for a font of another class. Tests
        // rely on this to ask which class the driver chose. Fonts stand in the order in which they
        // were first shown.
        return index < job->Fonts().size() ? dynamic_cast<T*>(job->Fonts()[index].get()) : nullptr;
    }
    // Sends the open page, ends the document and returns the raw bytes of the file. Compressed
    // streams are therefore not searchable in the result; streamData decodes those.
    std::string finish(SURFOBJ* surface)
    {
        // Clearing path first keeps a failed finish from leaving the previous file's name behind,
        // which would let the tool checks pass on an old file.
        path.clear();
        if (!DrvSendPage(surface) || !DrvEndDoc(surface, 0))
            return {};
        path = job->OutputPath();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    bool qpdfCheck() const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        // qpdf exits with 0 only for a file without errors or warnings, so a file it merely warns
        // about fails this check as well.
        return qpdf.waitForFinished(20000) && qpdf.exitCode() == 0;
    }
    // The decoded data of a stream object of the written file.
    std::string streamData(std::uint32_t number) const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
            {QStringLiteral("--show-object=%1").arg(number),
                QStringLiteral("--filtered-stream-data"), path});
        // A failed or slow run gives an empty string, which loadsInFreeType rejects, so a stream
        // that cannot be read fails the test.
        if (!qpdf.waitForFinished(20000) || qpdf.exitCode() != 0)
            return {};
        const QByteArray bytes = qpdf.readAllStandardOutput();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    // The text of object `number` of the written file.
    std::string objectText(std::uint32_t number) const
    {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-object=%1").arg(number), path});
        // Empty on failure, so a search for a key in the result fails instead of matching
        // something stale.
        if (!qpdf.waitForFinished(20000) || qpdf.exitCode() != 0)
            return {};
        return qpdf.readAllStandardOutput().toStdString();
    }
    // The page's text as pdftotext reads it (empty when the tool is missing).
    std::string extractedText() const
    {
        QProcess tool;
        tool.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        if (!tool.waitForFinished(20000) || tool.exitCode() != 0)
            return {};
        return tool.readAllStandardOutput().toStdString();
    }
    // The font program loads in FreeType with more than its .notdef.
    static bool loadsInFreeType(const std::string& program)
    {
        FT_Library library = nullptr;
        if (FT_Init_FreeType(&library) != 0)
            return false;
        FT_Face face = nullptr;
        // The conditions run left to right: an empty program is never opened, and num_glyphs is
        // read only after the face has loaded. FreeType uses the caller's memory without copying
        // it, so the face is released before the function returns.
        const bool ok = !program.empty() &&
            FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(program.data()),
                FT_Long(program.size()), 0, &face) == 0 &&
            face->num_glyphs > 1;
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        return ok;
    }
    // The text written so far, the pending text object closed.
    std::string pageText()
    {
        // Reading has a side effect: the text object is ended, and text shown afterwards begins a
        // new one. Without this the latest run could still be pending and absent from Content().
        job->EndText();
        return job->Content();
    }

    // Both are set by startPage and do not own anything. After a test has disabled the devices
    // they must not be used until the next startPage.
    CFXC_PDevice* device = nullptr;
    CFXC_Converter* job = nullptr;
    QString path;
    QByteArray m_oldHome, m_oldRuntime;
};

TEST(FontObjects, MetricsNamesGlyphSetsAndGlyphRunBatches)
{
    IFIMETRICS m {};
    m.fwdUnitsPerEm = 2048;
    const BYTE list[16] = {0, 204, 1};
    IfiMetricsBlock block(m, u"Family", u"Bold", u"Face", u"Face Bold 1.0", list);
    const IFIMETRICS* ifi = block.get();
    ASSERT_NE(ifi, nullptr);
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, ifi->dpwszFamilyName)), u"Family");
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, ifi->dpwszUniqueName)), u"Face Bold 1.0");
    // Offsets inside the structure or past the block read as empty.
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, 4)), u"");
    EXPECT_EQ(std::u16string(IFIMETRICS_String(ifi, PTRDIFF(ifi->cjThis))), u"");
    ASSERT_NE(IFIMETRICS_CharSets(ifi), nullptr);
    EXPECT_EQ(IFIMETRICS_CharSets(ifi)[1], 204);

    // The input is unsorted and names A twice. A, B and C form one run and Z another, which gives
    // 2 runs and 4 glyphs, and the first entry for A wins: handle 5, not 99.
    FdGlyphSetBlock set({{u'B', 7}, {u'A', 5}, {u'C', 9}, {u'Z', 3}, {u'A', 99}});
    ASSERT_EQ(set.get()->cRuns, 2u);
    EXPECT_EQ(set.get()->cGlyphsSupported, 4u);
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'A'), 5u);
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'C'), 9u);
    // D lies in the gap between the two runs, so it must be reported as invalid and not as a
    // neighbour's handle.
    EXPECT_EQ(FD_GLYPHSET_Handle(set.get(), u'D'), HGLYPH_INVALID);
    EngFontObject font;
    font.glyphSet = set.get();
    HGLYPH handles[4] = {};
    ASSERT_EQ(FONTOBJ_cGetAllGlyphHandles(&font.fo, handles), 4u);
    // Handles come in character order A, B, C, Z, that is 5, 7, 9, 3, so the last one is Z's.
    EXPECT_EQ(handles[3], 3u);
    // Preset to a nonzero value so the check below proves that the call cleared it, not that it
    // was zero from the start.
    ULONG size = 1;
    EXPECT_EQ(FONTOBJ_pvTrueTypeFontFile(&font.fo, &size), nullptr);
    EXPECT_EQ(size, 0u);

    std::vector<GLYPHPOS> glyphs(7);
    EngStrObject run;
    run.so.cGlyphs = 7;
    run.so.pgp = glyphs.data();
    run.batchSize = 3;
    STROBJ_vEnumStart(&run.so);
    std::vector<std::pair<ULONG, BOOL>> batches;
    BOOL more = 0;
    // The flag tells whether more batches follow, so the last batch arrives together with a zero
    // flag. A loop testing the flag before using the batch would lose it. Seven glyphs in batches
    // of three give 3, 3 and 1.
    do {
        ULONG count = 0;
        GLYPHPOS* at = nullptr;
        more = STROBJ_bEnumPositionsOnly(&run.so, &count, &at);
        batches.push_back({count, more});
    } while (more);
    const std::vector<std::pair<ULONG, BOOL>> expected {{3, 1}, {3, 1}, {1, 0}};
    EXPECT_EQ(batches, expected);
}

TEST(FontObjects, ListedFacesAndGlyphNames)
{
    const QByteArray listed =
        EncodeFontFaces({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    // The length is passed explicitly so that zero bytes inside the encoded value do not cut the
    // string short.
    const std::string ffaces(listed.constData(), std::size_t(listed.size()));
    // A face matches by its whole name and exact case: "DejaVu" is not "DejaVu Sans", and "arial"
    // is not "Arial". A value with no names in it and an empty value match nothing.
    struct Case {
        std::string value;
        std::u16string family;
        bool listed;
    } cases[] = {
        {ffaces, u"DejaVu Sans", true},
        {ffaces, u"Arial", true},
        {ffaces, u"DejaVu", false},
        {ffaces, u"arial", false},
        {std::string("\x04\0\0\0", 4), u"", false},
        {std::string(), u"Arial", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsListedFace(c.value, c.family), c.listed)
            << QString::fromStdU16String(c.family).toStdString();
    EXPECT_STREQ(StandardGlyphName(u'A'), "A");
    EXPECT_STREQ(StandardGlyphName(0x20AC), "Euro");
    EXPECT_STREQ(StandardGlyphName(0x0416), "Zhecyrillic");
    // A character without a standard name gives nullptr. The custom-encoding test below uses this
    // to pick characters that can be named in /Differences.
    EXPECT_EQ(StandardGlyphName(0x4E00), nullptr);
    const std::uint8_t code[] = {0x28, 0x41, 0x5C, 0x0A, 0x29, 0xE9, 0x00, 0x0D, 0x01};
    // Five of the nine bytes get a backslash: both parentheses, the backslash itself, line feed
    // and carriage return. That makes 14 bytes. The high byte, the zero and 0x01 pass unchanged,
    // and the explicit length keeps the embedded zero in the expected string.
    EXPECT_EQ(EscapeCodeBytes(code, 9), std::string("\\(A\\\\\\n\\)\xE9\0\\r\x01", 14));
}

TEST_F(Fonts, GlyphModeFollowsTheEmbeddingSettings)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    IFIMETRICS m {};
    // The last four rows vary one thing at a time for TrueType. With fontEmbed 2, an fsType of 0
    // gives glyph handles while 2, which forbids embedding, gives paths; with fontEmbed 0 or 1 the
    // same restricted font gives handles again. A device font gets handles regardless of the
    // restriction.
    struct Case {
        FLONG type;
        USHORT fsType;
        std::uint32_t fontEmbed;
        ULONG mode;
    } cases[] = {
        {0, 2, 2, FO_PATHOBJ},
        {FO_TYPE_DEVICE, 2, 2, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 0, 2, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 2, 2, FO_PATHOBJ},
        {FO_TYPE_TRUETYPE, 2, 0, FO_HGLYPHS},
        {FO_TYPE_TRUETYPE, 2, 1, FO_HGLYPHS},
    };
    for (const Case& c : cases) {
        m.fsType = c.fsType;
        // Built inside the loop, after fsType has been set, so that the block carries this row's
        // rights.
        IfiMetricsBlock block(m, u"DejaVu Sans", u"", u"DejaVu Sans", u"u", nullptr);
        EngFontObject font;
        font.fo.flFontType = c.type;
        font.ifi = block.get();
        // Changes the open device directly, which lets a single page serve all the rows instead of
        // a new device for each.
        device->settings.fontEmbed = c.fontEmbed;
        EXPECT_EQ(DrvGetGlyphMode(device, &font.fo), c.mode) << c.type << " " << c.fsType;
    }
    finish(surface);
}

TEST_F(Fonts, SimpleFontsChooseCharsetsAndSubFonts)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    FontObjectOptions listing204;
    listing204.charsets = {0, 204};
    TestFontObject latin(readFontFile(kDejaVu), listing204);
    ASSERT_TRUE(latin.ok());

    show(surface, latin, u"Hello");
    auto* unicodeFont = font<CFXC_UnicodeFont>(0);
    ASSERT_NE(unicodeFont, nullptr);
    ASSERT_EQ(unicodeFont->SubFonts().size(), 1u);
    EXPECT_EQ(unicodeFont->SubFonts()[0]->GetEncoding(), "/WinAnsiEncoding");
    EXPECT_GT(unicodeFont->SubFonts()[0]->GetWidth(u'H', 'H'), 500);

    // A Cyrillic character switches to 204, and Latin text after it stays there.
    show(surface, latin, u"\u0416a", 300, 700);
    EXPECT_EQ(unicodeFont->CurrentCharset(), 204);
    // Sub-fonts are appended in the order they are needed: the Latin one from "Hello" stays at
    // index 0 and charset 204 joins it at index 1.
    ASSERT_EQ(unicodeFont->SubFonts().size(), 2u);
    EXPECT_EQ(unicodeFont->SubFonts()[1]->Charset(), 204);
    EXPECT_NE(unicodeFont->SubFonts()[1]->GetEncoding().find("/Zhecyrillic"), std::string::npos);
    // The same font object again is the same resource.
    show(surface, latin, u"x", 300, 800);
    EXPECT_EQ(job->Fonts().size(), 1u);

    // Characters no charset of the font holds take custom codes; the 256th opens a second
    // custom sub-font.
    FontObjectOptions latinOnly;
    // The program is the same file as before; the different face name is what makes it a second
    // font of the job, at index 1.
    latinOnly.faceName = u"Probe Custom";
    TestFontObject custom(readFontFile(kDejaVu), latinOnly);
    std::u16string named;
    for (unsigned u = 0x100; u < 0x500 && named.size() < 256; ++u) {
        std::uint32_t code = 0;
        int length = 0;
        // Takes characters that have a standard glyph name but no code in charset 0. Those cannot
        // go into the WinAnsi sub-font, yet they can still be named in an encoding. The code and
        // length outputs are not needed here.
        if (StandardGlyphName(char16_t(u)) && !UnicodeToCharsetCode(char16_t(u), 0, code, length))
            named.push_back(char16_t(u));
    }
    ASSERT_EQ(named.size(), 256u);
    show(surface, custom, named, 300, 900);
    auto* customFont = font<CFXC_UnicodeFont>(1);
    ASSERT_NE(customFont, nullptr);
    ASSERT_EQ(customFont->SubFonts().size(), 2u);
    auto* first = dynamic_cast<CFXC_CustomSubFont*>(customFont->SubFonts()[0].get());
    auto* second = dynamic_cast<CFXC_CustomSubFont*>(customFont->SubFonts()[1].get());
    ASSERT_TRUE(first && second);
    // Custom codes start at 1, and Count includes the unused code 0. The first sub-font thus holds
    // 255 characters in codes 1 to 255 and counts 256; the one left over takes code 1 of the
    // second, which counts 2.
    EXPECT_EQ(first->Count(), 256);
    EXPECT_EQ(second->Count(), 2);
    EXPECT_EQ(
        second->GetEncoding().rfind("<</BaseEncoding /WinAnsiEncoding /Differences [1 ", 0), 0u);

    // A glyph-index call finds its characters through the glyph set.
    TestGlyphRun byGlyph(latin, u"Hi", 300, 1000);
    // With this flag set and the string pointer cleared below, the run offers glyph handles alone.
    // The driver has to map them back to H and i before it can choose character codes.
    byGlyph.record.so.flAccel |= SO_GLYPHINDEX_TEXTOUT;
    byGlyph.record.so.pwszOrg = nullptr;
    // Colours carry red in the low byte, so 0x0000FF must appear as "1 0 0" in the content checked
    // below.
    BRUSHOBJ brush {0x0000FF, nullptr, 0};
    ASSERT_TRUE(DrvTextOut(surface, byGlyph.so(), latin.fo(), nullptr, nullptr, nullptr, &brush,
        nullptr, nullptr, 0x0D0D));

    const std::string content = pageText();
    EXPECT_EQ(content.rfind("/CS1 cs /CS1 CS BT ", 0), 0u) << content.substr(0, 80);
    EXPECT_NE(content.find("(Hello)]TJ"), std::string::npos);
    // 0xC6 is the Cyrillic letter's code in charset 204, and the "a" after it shares the string
    // because the charset did not switch back. The literal is split in two because "\xC6a" would
    // read the "a" as a third hex digit.
    EXPECT_NE(content.find("(\xC6"
                           "a)]TJ"),
        std::string::npos);
    EXPECT_NE(content.find("1 0 0 sc 1 0 0 SC "), std::string::npos);
    EXPECT_NE(content.find("(Hi)]TJ ET"), std::string::npos);
    // Two sub-fonts of the first face, Latin and Cyrillic, and two custom ones of the second make
    // four font resources on the page.
    EXPECT_EQ(job->PageFonts().size(), 4u);

    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    EXPECT_NE(file.find("/Encoding /WinAnsiEncoding"), std::string::npos);
    EXPECT_NE(file.find("/Subtype /TrueType"), std::string::npos);
    EXPECT_NE(file.find("/Differences [1 "), std::string::npos);
    EXPECT_EQ(file.find("/FontFile"), std::string::npos);
    // The four font resources come from two faces, and the sub-fonts of a face share its
    // descriptor, so two are expected and not four.
    EXPECT_EQ(occurrences(file, "/Type /FontDescriptor"), 2);
    const std::string words = extractedText();
    for (const char* line : {"Hello", "\u0416a", "Hi", "\u0100\u0101"})
        EXPECT_NE(words.find(line), std::string::npos) << line << " in " << words;
}

TEST_F(Fonts, GlyphsAtTheirAdvanceShareAStringAnOffsetAddsOneNumber)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    // 240 points at 300 dpi: 1000 pixels to the em, so advances are whole pixels.
    FontObjectOptions big;
    big.points = 240;
    TestFontObject font(readFontFile(kDejaVu), big);
    ASSERT_TRUE(font.ok());
    // `numbers` is how many adjustments the TJ array should contain. An offset on the third or the
    // fourth glyph breaks the run once, whether it moves the glyph forward by 3 or back by 4.
    struct Case {
        std::vector<int> extra;
        int numbers;
    } cases[] = {{{}, 0}, {{0, 0, 3}, 1}, {{0, 0, 0, -4}, 1}};
    int y = 1200;
    for (const Case& c : cases) {
        // Closing the text object first puts earlier output before the mark, so the substring
        // taken below holds this case's run and nothing else.
        job->EndText();
        const std::size_t before = job->Content().size();
        show(surface, font, u"HHHH", 100, y += 1100, c.extra);
        const std::string run = pageText().substr(before);
        // Matches a number standing between two strings, as in "(HH)-3(HH)". A run whose glyphs
        // all sit at their advances is a single string and has no match.
        static const QRegularExpression number(QStringLiteral("\\)-?[0-9.]+\\("));
        EXPECT_EQ(QString::fromStdString(run).count(number), c.numbers) << run;
        // One "TD [(" shows that the run was positioned once. An offset has to be expressed inside
        // the array, not by starting the text again.
        EXPECT_EQ(occurrences(run, "TD [("), 1) << run;
    }
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(Fonts, EmbeddingFollowsTheFontsRights)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    // Bit 0x0002 alone refuses embedding. Beside a more generous right, 0x0004 in 0x0006 or 0x0008
    // in 0x000A, the font is embedded after all; 0x0200 beside it grants nothing. No bits set
    // means no restriction.
    struct Case {
        std::uint16_t fsType;
        bool embedded;
    } cases[] = {{0x0002, false}, {0x0006, true}, {0x0000, true}, {0x000A, true}, {0x0202, false}};
    std::vector<std::unique_ptr<TestFontObject>> fonts;
    std::size_t index = 0;
    for (const Case& c : cases) {
        // Loaded afresh for each row, because patchFsType changes the bytes in place and they are
        // then moved into the font object.
        std::vector<std::uint8_t> bytes = readFontFile(kDejaVu);
        ASSERT_TRUE(patchFsType(bytes, c.fsType));
        FontObjectOptions options;
        // The letter makes each face name unique. Without it the rows would not get a job font
        // each, and `index` would no longer lead to the row's own font.
        options.faceName = u"Probe Rights " + std::u16string(1, char16_t(u'A' + index));
        fonts.push_back(std::make_unique<TestFontObject>(std::move(bytes), options));
        show(surface, *fonts.back(), u"Rights");
        auto* embedded = font<CFXC_CIDEmbedFont>(index);
        EXPECT_EQ(embedded != nullptr, c.embedded) << c.fsType;
        if (embedded)
            EXPECT_NE(dynamic_cast<CFXC_CIDEmbedTTFont*>(embedded->SubFont()), nullptr);
        else
            EXPECT_NE(font<CFXC_UnicodeFont>(index), nullptr);
        ++index;
    }
    // The object numbers are collected while the job's fonts are at hand; after finish they locate
    // the same programs in the written file.
    std::vector<std::uint32_t> files;
    for (std::size_t i = 0; i < index; ++i)
        if (auto* embedded = font<CFXC_CIDEmbedFont>(i))
            files.push_back(embedded->SubFont()->GetFontFileNumber());
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    // Three rows allow embedding: 0x0006, 0x0000 and 0x000A. The two refused faces must not add a
    // program.
    EXPECT_EQ(occurrences(file, "/FontFile2"), 3);
    EXPECT_EQ(occurrences(file, "+WBGK"), 3 * 3);  // descriptor, Type 0 and CIDFont names
    for (const std::uint32_t number : files)
        EXPECT_TRUE(loadsInFreeType(streamData(number))) << number;
}

TEST_F(Fonts, StandardFacesOfModeThreeAreNamedAndOtherTextEmbedded)
{
    // The first round needs only characters that the standard face can write; the second adds two
    // Greek letters, which must go through an embedded fallback font.
    for (const bool greek : {false, true}) {
        SURFOBJ* surface = startPage(3);
        ASSERT_NE(surface, nullptr);
        FontObjectOptions arial;
        arial.faceName = u"Arial";
        TestFontObject face(readFontFile(kDejaVu), arial);
        show(surface, face, greek ? u"Caf\u00E9 \u03B1\u03B2" : u"Caf\u00E9 au lait");
        auto* embedded = font<CFXC_CIDEmbedFont>(0);
        ASSERT_NE(embedded, nullptr);
        auto* standard = dynamic_cast<CFXC_CIDEmbedStandardFont*>(embedded->SubFont());
        ASSERT_NE(standard, nullptr);
        // The fallback comes into being only when a character needs it. Pure Latin text leaves it
        // null, and the file then carries neither a font program nor a Type 0 font.
        EXPECT_EQ(standard->Fallback() != nullptr, greek);
        const std::uint32_t fontFile = standard->GetFontFileNumber();
        const std::string content = pageText();
        // The accented letter is a single WinAnsi byte, 0xE9, in both rounds: Greek text in the
        // same run does not push the Latin part into the fallback.
        EXPECT_NE(content.find("(Caf\xE9 "), std::string::npos) << content;
        const std::string file = finish(surface);
        EXPECT_TRUE(qpdfCheck());
        EXPECT_NE(file.find("/BaseFont /Helvetica \n/Encoding /WinAnsiEncoding \n/Subtype /Type1 "),
            std::string::npos);
        EXPECT_EQ(file.find("/FontFile2") != std::string::npos, greek);
        EXPECT_EQ(file.find("/Subtype /Type0") != std::string::npos, greek);
        if (greek)
            EXPECT_TRUE(loadsInFreeType(streamData(fontFile)));
        // A renderer that did not run does not count against the test; one that ran must agree
        // with the page.
        for (const qx::test::InteropResult& result :
            qx::test::compareWithOtherRenderers(path, 0, 72, 0.15))
            EXPECT_TRUE(result.passed || !result.ran)
                << result.tool.toStdString() << ": " << result.message.toStdString();
        // The surface goes before its device, and the list is emptied so the same handles are not
        // disabled twice. The next round then starts with a new job whose fonts count from 0
        // again.
        for (ddi::DHPDEV d : devices)
            DrvDisableSurface(d), DrvDisablePDEV(d);
        devices.clear();
    }
}

TEST_F(Fonts, ToUnicodeMapsAndWidths)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    TestFontObject runs(readFontFile(kDejaVu));
    ASSERT_TRUE(runs.ok());
    show(surface, runs, u"1357ABC");
    auto* sub = font<CFXC_CIDEmbedFont>(0)->SubFont();
    // Entry 0 is there from the start, and the seven characters take CIDs 1 to 7 in order of use:
    // the digits 1 to 4, the letters 5 to 7.
    ASSERT_EQ(sub->Entries().size(), 8u);
    EXPECT_EQ(sub->Entries()[5].cid, 5);
    EXPECT_EQ(sub->Entries()[7].cid, 7);
    std::string cmap = sub->ToUnicodeText();
    // The digits 1, 3, 5 and 7 have consecutive CIDs but not consecutive characters, so they
    // cannot form a range and are listed singly. A, B and C advance in both and collapse into one
    // range from CID 5 to 7 starting at U+0041.
    EXPECT_NE(cmap.find("4 beginbfchar \n<0001><0031> \n"), std::string::npos) << cmap;
    EXPECT_NE(cmap.find("1 beginbfrange \n<0005><0007><0041> \nendbfrange \n"), std::string::npos)
        << cmap;
    // Outside CJK the widths form one array beginning at CID 0. A "] " would mean that the list
    // had been broken into several pieces.
    EXPECT_EQ(sub->WidthsLiteral().rfind("[0[", 0), 0u);
    EXPECT_EQ(sub->WidthsLiteral().find("] "), std::string::npos) << sub->WidthsLiteral();
    // The same glyph for another character: one CID, two entries.
    {
        TestGlyphRun same(runs, u"A\u0391", 300, 700);
        // Gives the Greek capital alpha the handle of Latin A, which makes one glyph stand for two
        // characters. CID 5 is reused, while a ninth entry remembers the second character.
        same.glyphs[1].hg = same.glyphs[0].hg;
        BRUSHOBJ brush {0, nullptr, 0};
        ASSERT_TRUE(DrvTextOut(surface, same.so(), runs.fo(), nullptr, nullptr, nullptr, &brush,
            nullptr, nullptr, 0x0D0D));
        ASSERT_EQ(sub->Entries().size(), 9u);
        EXPECT_EQ(sub->Entries()[8].cid, 5);
        EXPECT_EQ(sub->Entries()[8].unicode, 0x0391);
    }
    // Glyphs without characters (a font without a glyph set) are listed once each.
    FontObjectOptions bareName;
    bareName.faceName = u"Probe Bare";
    TestFontObject bareFont(readFontFile(kDejaVu), bareName);
    // The run still carries handles, but with the glyph set gone nothing can turn them back into
    // characters.
    bareFont.record.glyphSet = nullptr;
    for (int i = 0; i < 2; ++i) {
        TestGlyphRun bare(bareFont, u"xyx", 300, 750);
        bare.record.so.flAccel |= SO_GLYPHINDEX_TEXTOUT;
        bare.record.so.pwszOrg = nullptr;
        BRUSHOBJ brush {0, nullptr, 0};
        ASSERT_TRUE(DrvTextOut(surface, bare.so(), bareFont.fo(), nullptr, nullptr, nullptr, &brush,
            nullptr, nullptr, 0x0D0D));
    }
    ASSERT_EQ(job->Fonts().size(), 2u);
    // Entry 0 plus x and y make three. Neither the second x in the run nor the second pass adds
    // anything.
    EXPECT_EQ(font<CFXC_CIDEmbedFont>(1)->SubFont()->Entries().size(), 3u);
    EXPECT_EQ(occurrences(font<CFXC_CIDEmbedFont>(1)->SubFont()->ToUnicodeText(), "beginbf"), 0);

    FontObjectOptions options;
    options.faceName = u"Probe Many";
    TestFontObject many(readFontFile(kDejaVu), options);
    // Step 2 leaves out every other available character, so no two neighbours remain that could be
    // joined into a range. All 250 therefore have to appear in bfchar blocks.
    const std::u16string text = cmapCharacters(many, 0x21, 2, 250);
    ASSERT_EQ(text.size(), 250u);
    show(surface, many, text, 300, 800);
    cmap = font<CFXC_CIDEmbedFont>(2)->SubFont()->ToUnicodeText();
    // A CMap block may hold at most 100 entries, so 250 are split into 100, 100 and 50.
    EXPECT_EQ(occurrences(cmap, "100 beginbfchar \n"), 2);
    EXPECT_EQ(occurrences(cmap, "\n50 beginbfchar \n"), 1);
    EXPECT_EQ(occurrences(cmap, "beginbfchar"), 3);
    EXPECT_EQ(occurrences(cmap, "beginbfrange"), 0);

    // Glyphs encoded while the charset is a CJK one write runs of equal widths.
    FontObjectOptions japanese;
    japanese.faceName = u"Probe Japanese";
    japanese.charset = 128;
    TestFontObject cjk(readFontFile(kDejaVu), japanese);
    show(surface, cjk, u"AAB", 300, 900);
    auto* cjkSub = font<CFXC_CIDEmbedFont>(3)->SubFont();
    EXPECT_TRUE(cjkSub->Cjk());
    // The CJK form is first CID, last CID, width. "[0 0 " is a run covering just CID 0, where the
    // other form would open an inner array.
    EXPECT_EQ(cjkSub->WidthsLiteral().rfind("[0 0 ", 0), 0u) << cjkSub->WidthsLiteral();

    const std::uint32_t toUnicodeOwner =
        font<CFXC_CIDEmbedFont>(0)->SubFont()->GetFontNumber(false);
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    EXPECT_NE(objectText(toUnicodeOwner).find("/ToUnicode"), std::string::npos);
    EXPECT_EQ(file.find("/Identity-V"), std::string::npos);
}

TEST_F(Fonts, Type1AndCffProgramsAreEmbedded)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    // Both programs are "Nimbus Sans": unique names keep them apart.
    FontObjectOptions cffName;
    cffName.faceName = u"Nimbus Sans CFF";
    TestFontObject type1(readFontFile(kUrwType1), {});
    TestFontObject cff(readFontFile(kUrwCff), cffName);
    TestFontObject trueType(readFontFile(kDejaVu), {});
    ASSERT_TRUE(type1.ok() && cff.ok() && trueType.ok());
    show(surface, type1, u"Type 1 text", 300, 600);
    show(surface, cff, u"CFF text", 300, 800);
    show(surface, trueType, u"TrueType \u0416\u03B1", 300, 1000);
    // The "CFF " table alone, as a PDF embeds a Type1C font.
    FT_ULong cffLength = 0;
    // The first call passes no buffer and a length of 0, which makes FreeType report the table's
    // size; the second call copies the table.
    ASSERT_EQ(
        FT_Load_Sfnt_Table(cff.face, FT_MAKE_TAG('C', 'F', 'F', ' '), 0, nullptr, &cffLength), 0);
    std::vector<std::uint8_t> table(cffLength);
    ASSERT_EQ(
        FT_Load_Sfnt_Table(cff.face, FT_MAKE_TAG('C', 'F', 'F', ' '), 0, table.data(), &cffLength),
        0);
    FontObjectOptions bareName;
    bareName.faceName = u"Nimbus Sans Bare";
    TestFontObject bare(readFontFile(kUrwCff), bareName);
    // Replaces only the program handed to the driver. Metrics and glyph set still come from the
    // complete OpenType file, so the driver has to recognise a program without the surrounding
    // table directory.
    bare.handOver(table);
    show(surface, bare, u"Bare CFF", 300, 1200);
    // Indices follow the order of the show calls: Type 1 is 0, CFF 1, TrueType 2 and the bare
    // table 3.
    auto* bareFont = font<CFXC_CIDEmbedFont>(3);
    ASSERT_NE(bareFont, nullptr);
    ASSERT_NE(dynamic_cast<CFXC_CIDEmbedOTFont*>(bareFont->SubFont()), nullptr);
    const std::uint32_t bareFile = bareFont->SubFont()->GetFontFileNumber();
    auto* t1 = font<CFXC_CIDEmbedFont>(0);
    auto* ot = font<CFXC_CIDEmbedFont>(1);
    ASSERT_TRUE(t1 && ot);
    auto* t1Sub = dynamic_cast<CFXC_CIDEmbedT1Font*>(t1->SubFont());
    ASSERT_NE(t1Sub, nullptr);
    // Name-keyed glyphs in one simple font: "Type 1 text" has eight distinct glyphs.
    ASSERT_EQ(t1Sub->SimpleFonts().size(), 1u);
    EXPECT_EQ(t1Sub->SimpleFonts()[0].names.size(), 8u);
    // Codes are given out from 1 in order of first use, so names[0] belongs to code 1. That is why
    // the map below starts with <01> for T, and why the /Differences array lists the names in the
    // order of the text.
    EXPECT_EQ(t1Sub->SimpleFonts()[0].names[0], "T");
    EXPECT_NE(CFXC_CIDEmbedT1Font::SimpleToUnicodeText(t1Sub->SimpleFonts()[0])
                  .find("8 beginbfchar \n<01><0054> \n"),
        std::string::npos);
    const std::uint32_t t1Font = t1Sub->SimpleFonts()[0].number;
    ASSERT_NE(dynamic_cast<CFXC_CIDEmbedOTFont*>(ot->SubFont()), nullptr)
        << typeid(*ot->SubFont()).name();
    const std::uint32_t t1File = t1->SubFont()->GetFontFileNumber();
    const std::uint32_t cffFile = ot->SubFont()->GetFontFileNumber();
    const std::uint32_t ttFile = font<CFXC_CIDEmbedFont>(2)->SubFont()->GetFontFileNumber();
    const std::string file = finish(surface);
    // An assertion, not an expectation, since the object lookups that follow depend on a file qpdf
    // can read.
    ASSERT_TRUE(qpdfCheck());
    // The descriptor key has to suit the kind of program: /FontFile for Type 1, /FontFile3 with a
    // subtype for CFF.
    EXPECT_NE(file.find("/FontFile " + std::to_string(t1File) + " 0 R"), std::string::npos);
    EXPECT_NE(file.find("/FontFile3 " + std::to_string(cffFile) + " 0 R"), std::string::npos);
    EXPECT_NE(objectText(cffFile).find("/Subtype /CIDFontType0C"), std::string::npos);
    EXPECT_NE(objectText(t1File).find("/Length1"), std::string::npos);
    EXPECT_NE(objectText(t1Font).find("/Differences [ 1 /T /y /p /e /space /one /t /x ]"),
        std::string::npos)
        << objectText(t1Font);
    // The bare program keeps only its shown glyphs' outlines (the renderers below draw them).
    EXPECT_LT(streamData(bareFile).size(), table.size() * 2 / 3);
    const std::string words = extractedText();
    for (const char* line : {"Type 1 text", "CFF text", "TrueType \u0416\u03B1", "Bare CFF"})
        EXPECT_NE(words.find(line), std::string::npos) << line << " in " << words;
    for (const std::uint32_t number : {t1File, cffFile, ttFile, bareFile})
        EXPECT_TRUE(loadsInFreeType(streamData(number))) << number;
    for (const qx::test::InteropResult& result :
        qx::test::compareWithOtherRenderers(path, 0, 72, 0.15))
        EXPECT_TRUE(result.passed || !result.ran)
            << result.tool.toStdString() << ": " << result.message.toStdString();
}

TEST_F(Fonts, BadFontProgramsKeepTheJobGoing)
{
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    const std::vector<std::uint8_t> good = readFontFile(kDejaVu);
    ASSERT_FALSE(good.empty());

    // A glyph whose location table entry runs backwards: the subset fails at the end and the
    // whole font stands in, its glyphs reached through a CID-to-glyph map.
    std::vector<std::uint8_t> lying = good;
    {
        // An object built from the good bytes serves only to find the glyph number of B, which the
        // damage below is aimed at.
        TestFontObject probe(good);
        const HGLYPH glyph = probe.glyphOf(u'B');
        std::uint32_t loca = 0, length = 0, head = 0, headLength = 0;
        ASSERT_TRUE(findTable(lying, "loca", loca, length));
        ASSERT_TRUE(findTable(lying, "head", head, headLength));
        // The two-byte index-to-location format begins at byte 50 of the head table, so byte 51 is
        // its low half: 0 means 2-byte location entries, 1 means 4-byte ones.
        const bool longOffsets = lying[head + 51] != 0;
        // A glyph's data runs from its own entry to the next one, so entry glyph + 1 is where B
        // ends. For glyph 10 with 4-byte offsets that is loca + 44. Zeroing it puts the end before
        // the start.
        const std::size_t entry = loca + (glyph + 1) * (longOffsets ? 4 : 2);
        for (int i = 0; i < (longOffsets ? 4 : 2); ++i)
            lying[entry + std::size_t(i)] = 0;
    }
    // The first two programs, one cut off after 3000 bytes and one of filler bytes, must be
    // refused when the text is shown. The third opens normally and is accepted; its damage matters
    // only once the subset is made.
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool embedded;
    } cases[] = {
        {std::vector<std::uint8_t>(good.begin(), good.begin() + 3000), false},
        {std::vector<std::uint8_t>(4096, 0x5A), false},
        {lying, true},
    };
    std::vector<std::unique_ptr<TestFontObject>> fonts;
    std::size_t index = 0;
    for (const Case& c : cases) {
        // The good font's metrics and glyph set with the bad program.
        FontObjectOptions options;
        // A separate name per row keeps the fonts apart, so `index` also finds the row's entry in
        // the job's font list.
        options.faceName = u"Probe Bad " + std::u16string(1, char16_t(u'A' + index));
        fonts.push_back(std::make_unique<TestFontObject>(good, options));
        fonts.back()->handOver(c.bytes);
        show(surface, *fonts.back(), u"ABC", 300, int(600 + 200 * index));
        EXPECT_EQ(font<CFXC_CIDEmbedFont>(index) != nullptr, c.embedded) << index;
        ++index;
    }
    const std::uint32_t whole = font<CFXC_CIDEmbedFont>(2)->SubFont()->GetFontFileNumber();
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    const std::string program = streamData(whole);
    // Equal size shows that the complete program was written in place of a subset.
    EXPECT_EQ(program.size(), lying.size());
    EXPECT_TRUE(loadsInFreeType(program));
    EXPECT_NE(file.find("/FontFile2 " + std::to_string(whole) + " 0 R"), std::string::npos);
    // In the whole font the glyph numbers are the original ones while CIDs were given out in order
    // of use, so an identity map would show the wrong glyphs.
    EXPECT_EQ(file.find("/CIDToGIDMap /Identity"), std::string::npos);
    EXPECT_EQ(occurrences(file, "/Type /Page "), 1);
}

TEST_F(Fonts, AFontThatCannotBeEmbeddedWarnsOnce)
{
    MessageBoxAnswerer agent;
    // The server has to be listening before the refused font is first shown, because that is when
    // the driver can raise its message box and wait for an answer.
    ASSERT_TRUE(agent.start(CFXC_StatusChannel::SocketPath()));
    SURFOBJ* surface = startPage(2);
    ASSERT_NE(surface, nullptr);
    std::vector<std::uint8_t> bytes = readFontFile(kDejaVu);
    ASSERT_TRUE(patchFsType(bytes, 0x0002));
    FontObjectOptions options;
    options.faceName = u"Probe Refused";
    TestFontObject refused(std::move(bytes), options);
    TestFontObject allowed(readFontFile(kDejaVu));
    // The refused font is shown four times, twice on each of two pages and with an embeddable font
    // in between, yet only one message may result. Neither a change of font nor a new page may
    // raise it again.
    for (int page = 0; page < 2; ++page) {
        show(surface, refused, u"one", 300, 600);
        show(surface, allowed, u"two", 300, 700);
        show(surface, refused, u"three", 300, 800);
        ASSERT_TRUE(DrvSendPage(surface));
        // finish sends a page itself, so a new one is opened here at the end of both rounds.
        ASSERT_TRUE(DrvStartPage(surface));
    }
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
    const QStringList texts = agent.texts();
    // Exactly one text also shows that the embeddable font raised no message.
    ASSERT_EQ(texts.size(), 1) << texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(texts[0],
        QStringLiteral("Probe Refused font can't be embedded. The results depend on the "
                       "availability of fonts in the environment."));
}

TEST_F(Fonts, CollectionFacesAndCjkText)
{
    const std::vector<std::uint8_t> bytes = readFontFile(kCollection);
    if (bytes.empty())
        GTEST_SKIP() << "no font collection installed";
    for (const int fontEmbed : {0, 2}) {
        SCOPED_TRACE(fontEmbed);
        SURFOBJ* surface = startPage(fontEmbed);
        ASSERT_NE(surface, nullptr);
        FontObjectOptions mono;
        mono.faceName = u"WenQuanYi Micro Hei Mono";
        // Index 1 picks the second face of the collection. The checks below confirm that the
        // driver works with that index and not with the first face.
        mono.faceIndex = 1;
        mono.charset = 128;
        TestFontObject face(bytes, mono);
        ASSERT_TRUE(face.ok());
        // The round with fontEmbed 0 covers the predefined Japanese CMaps, the one with 2 the
        // embedded program under identity CMaps.
        show(surface, face, u"\u65E5\u672C");
        // The vertical face writes its CJK characters with the rotated matrix.
        mono.type |= FO_VERT_FACE;
        // The options are reused for the vertical face, so file, face index and charset are the
        // same and just the type flag and the name differ.
        mono.faceName = u"@WenQuanYi Micro Hei Mono";
        TestFontObject vertical(bytes, mono);
        show(surface, vertical, u"\u65E5", 300, 900);
        ASSERT_EQ(job->Fonts().size(), 2u) << "a leading @ names another unique font";
        EXPECT_EQ(job->Fonts()[0]->FaceIndex(), 1);
        EXPECT_EQ(job->Fonts()[0]->FontName(), "WenQuanYi Micro Hei Mono");
        std::uint32_t program = 0;
        if (fontEmbed == 2) {
            auto* embedded = font<CFXC_CIDEmbedFont>(0);
            ASSERT_NE(embedded, nullptr);
            EXPECT_TRUE(embedded->SubFont()->Cjk());
            // Noted before finish, and used afterwards only in the embedding round; in the other
            // round it stays 0.
            program = embedded->SubFont()->GetFontFileNumber();
        } else {
            auto* simple = font<CFXC_UnicodeFont>(0);
            ASSERT_NE(simple, nullptr);
            ASSERT_EQ(simple->SubFonts().size(), 1u);
            EXPECT_EQ(simple->SubFonts()[0]->Charset(), 128);
            // UCS-2 codes, high byte first.
            EXPECT_NE(pageText().find("(\x65\xE5\x67\x2C)"), std::string::npos);
        }
        const std::string file = finish(surface);
        EXPECT_TRUE(qpdfCheck());
        if (fontEmbed == 2) {
            EXPECT_TRUE(loadsInFreeType(streamData(program)));
            // The upright face needs the horizontal CMap and the vertical face the vertical one,
            // so both must be in the file.
            EXPECT_NE(file.find("/Identity-H"), std::string::npos);
            EXPECT_NE(file.find("/Identity-V"), std::string::npos);
        } else {
            EXPECT_NE(file.find("/UniJIS-UCS2-H"), std::string::npos);
            EXPECT_NE(file.find("/UniJIS-UCS2-V"), std::string::npos);
            EXPECT_NE(file.find("/Ordering (Japan1) /Supplement 5"), std::string::npos);
        }
        for (ddi::DHPDEV d : devices)
            DrvDisableSurface(d), DrvDisablePDEV(d);
        devices.clear();
    }
}

TEST_F(Fonts, ModeOneEmbedsTheListedFamiliesOnly)
{
    const QByteArray listed =
        EncodeFontFaces({QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
    struct Case {
        std::string ffaces;
        bool embedded;
    } cases[] = {
        {std::string(listed.constData(), std::size_t(listed.size())), true},
        {std::string(), false},
    };
    for (const Case& c : cases) {
        SURFOBJ* surface = startPage(1);
        ASSERT_NE(surface, nullptr);
        // The list is set before the first text, since the choice between embedding and a simple
        // font is made when a face is first shown.
        job->SetFontFaces(c.ffaces);
        TestFontObject face(readFontFile(kDejaVu));
        show(surface, face, u"Listed");
        // Both rounds use the same face and program; only the list differs, so it alone decides
        // the class. An empty list embeds nothing in this mode.
        EXPECT_EQ(font<CFXC_CIDEmbedFont>(0) != nullptr, c.embedded);
        finish(surface);
        EXPECT_TRUE(qpdfCheck());
        for (ddi::DHPDEV d : devices)
            DrvDisableSurface(d), DrvDisablePDEV(d);
        devices.clear();
    }
}

TEST_F(Fonts, TheFontTransformGivesTheTextMatrix)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    TestFontObject face(readFontFile(kDejaVu));
    ASSERT_TRUE(face.ok());
    // 12 points at 300 dpi: 50 pixels to the em.
    const float e = float(50.0 / face.unitsPerEm);
    // The matrix is the transform times units per em times 72/300, with the vertical direction
    // flipped: -0.4 becomes 0.4 * 12 = 4.8. Simulated italic adds 0.342 * 12 = 4.104 to the slant,
    // so an already slanted font reaches 8.904. Simulated bold leaves the matrix alone and
    // switches to mode 2, fill and stroke.
    struct Case {
        XFORML xform;
        FLONG simulation;
        const char* matrix;
        const char* mode;
    } cases[] = {
        {{e, 0, 0, e, 0, 0}, 0, "12 0 0 12 0 0 Tm ", "0 Tr "},
        {{0, -e, e, 0, 0, 0}, 0, "0 12 -12 0 0 0 Tm ", "0 Tr "},
        // Notional y points down: a forward slant is a negative eM21, a rising baseline a
        // negative eM12.
        {{e, 0, -0.4f * e, e, 0, 0}, 0, "12 0 4.8 12 0 0 Tm ", "0 Tr "},
        {{e, -e / 3, 0, e, 0, 0}, 0, "12 4 0 12 0 0 Tm ", "0 Tr "},
        {{e, 0, -0.4f * e, e, 0, 0}, FO_SIM_ITALIC, "12 0 8.904 12 0 0 Tm ", "0 Tr "},
        {{e, 0, 0, e, 0, 0}, FO_SIM_ITALIC, "12 0 4.104 12 0 0 Tm ", "0 Tr "},
        {{e, 0, 0, e, 0, 0}, FO_SIM_BOLD, "12 0 0 12 0 0 Tm ", "2 Tr "},
    };
    for (const Case& c : cases) {
        XFORMOBJ* xform = EngCreateXform(c.xform);
        // The font record only borrows the transform. It is cleared again before EngDeleteXform,
        // so the face does not keep a pointer to a deleted object.
        face.record.xform = xform;
        face.record.fo.flFontType = FO_TYPE_TRUETYPE | c.simulation;
        // Ends the previous case's text object, so this case has to write its own matrix and mode
        // after the mark instead of relying on what is already in force.
        job->EndText();
        const std::size_t before = job->Content().size();
        show(surface, face, u"Tm", 600, 600);
        const std::string text = pageText().substr(before);
        EXPECT_NE(text.find(c.matrix), std::string::npos) << text;
        EXPECT_NE(text.find(c.mode), std::string::npos) << text;
        face.record.xform = nullptr;
        EngDeleteXform(xform);
    }
    {
        // A vertical face turns its characters from U+0100 on a quarter turn, slant and all.
        XFORMOBJ* xform = EngCreateXform(XFORML {e, 0, -0.4f * e, e, 0, 0});
        // T lies below U+0100 and keeps the upright matrix; the omega is turned. A quarter turn
        // takes (x, y) to (-y, x), so the rows (12, 0) and (4.8, 12) become (0, 12) and (-12,
        // 4.8).
        face.record.xform = xform;
        face.record.fo.flFontType = FO_TYPE_TRUETYPE | FO_VERT_FACE;
        job->EndText();
        const std::size_t before = job->Content().size();
        show(surface, face, u"T\u03A9", 600, 600);
        const std::string text = pageText().substr(before);
        EXPECT_NE(text.find("12 0 4.8 12 0 0 Tm "), std::string::npos) << text;
        EXPECT_NE(text.find("0 12 -12 4.8 0 0 Tm "), std::string::npos) << text;
        face.record.xform = nullptr;
        // Restores the plain type, so the face leaves this block without the vertical flag or a
        // transform.
        face.record.fo.flFontType = FO_TYPE_TRUETYPE;
        EngDeleteXform(xform);
    }
    // The glyph origin lands where the device put it: (600, 600) pixels at 300 dpi is
    // (144, 697.68) points on an A4 page of 3507 pixels, or (12, 58.14) in text space.
    const std::string text = job->Content();
    EXPECT_NE(text.find("12 0 0 12 0 0 Tm /F"), std::string::npos);
    // The TD operands are scaled by the 12 in the text matrix: (3507 - 600) * 72 / 300 = 697.68
    // points, and 697.68 / 12 = 58.14.
    EXPECT_NE(text.find("12 58.14 TD [("), std::string::npos) << text;
    finish(surface);
    EXPECT_TRUE(qpdfCheck());
}

TEST_F(Fonts, SymbolFontsWriteTheLowByte)
{
    SURFOBJ* surface = startPage(0);
    ASSERT_NE(surface, nullptr);
    FontObjectOptions symbol;
    symbol.faceName = u"Probe Symbol";
    symbol.charset = SYMBOL_CHARSET;
    TestFontObject face(readFontFile(kDejaVu), symbol);
    ASSERT_TRUE(face.ok());
    TestGlyphRun run(face, u"\uF041\uF028", 300, 600);
    BRUSHOBJ brush {0, nullptr, 0};
    ASSERT_TRUE(DrvTextOut(
        surface, run.so(), face.fo(), nullptr, nullptr, nullptr, &brush, nullptr, nullptr, 0x0D0D));
    ASSERT_NE(font<CFXC_SymbolFont>(0), nullptr);
    const std::string content = pageText();
    // U+F041 is written as its low byte 0x41, the letter A. U+F028 gives 0x28, an opening
    // parenthesis, which has to be escaped inside a PDF string, hence the backslash in the next
    // check.
    EXPECT_NE(content.find("[(A"), std::string::npos) << content;
    EXPECT_NE(content.find("(\\()]TJ"), std::string::npos) << content;
    const std::string file = finish(surface);
    EXPECT_TRUE(qpdfCheck());
    // Flag value 4 marks the font as symbolic in its descriptor. Such a font is written without an
    // /Encoding, so the codes go to the font's own built-in mapping.
    EXPECT_NE(file.find("/Flags 4 "), std::string::npos);
    EXPECT_EQ(file.find("/Encoding"), std::string::npos);
}

}  // namespace
}  // namespace qx::fxc::test

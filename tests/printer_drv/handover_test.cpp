// The printing program's hand-over block: its output path, named destinations, outlines and
// links in the job's PDF; the bounded reading of damaged blocks; blocks already claimed or of
// another user.
#include "drv_fixture.h"

#include <QFile>
#include <QProcess>

#include <climits>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace qx::fxc::test {
namespace {

using namespace qx::ddi;

// Appends values in the block's byte form, low byte first whatever the host's own order is, with
// no padding or alignment between them.
struct BlockWriter {
    QByteArray bytes;
    void i32(int v)
    {
        // The cast to unsigned makes the shifts well defined for negative values: -1 is written as
        // FF FF FF FF, and 100 as 64 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes.append(char((std::uint32_t(v) >> (8 * i)) & 0xFF));
    }
    void str(const std::u16string& text)
    {
        // Two bytes per UTF-16 unit and a two-byte zero at the end, so "A" takes four bytes and an
        // empty string takes two. No length is stored; a reader must find the terminator.
        for (const char16_t c : text) {
            bytes.append(char(c & 0xFF));
            bytes.append(char(c >> 8));
        }
        bytes.append(2, '\0');
    }
};

// Lays out a whole block: four integers (the byte sizes of the three parts, then the claimed
// flag), the destinations, outlines and links, and last the page total and the path. Outline
// relations are indexes into the outline list, with -1 for none.
QByteArray block(const std::vector<std::pair<std::u16string, FXC_NamedDest>>& dests,
    const std::vector<FXC_Outline>& outlines, const std::vector<FXC_Link>& links, int total,
    const std::u16string& path, int claimed = 0)
{
    // The parts are built apart from the result because their sizes in bytes have to stand in
    // front of them.
    BlockWriter d, o, l;
    for (const auto& [name, dest] : dests) {
        d.str(name);
        d.i32(dest.page);
        d.i32(dest.y);
    }
    for (const FXC_Outline& item : outlines) {
        o.str(item.title);
        o.str(item.dest);
        // The order of these five integers is part of the format, as is that of the six in a link;
        // swapping two would still give a block of the right size but with other relations.
        for (const int v : {item.parent, item.prev, item.next, item.first, item.last})
            o.i32(v);
    }
    for (const FXC_Link& link : links) {
        l.str(link.target);
        for (const int v : {link.kind, link.left, link.top, link.right, link.bottom, link.page})
            l.i32(v);
    }
    BlockWriter all;
    all.i32(int(d.bytes.size()));
    all.i32(int(o.bytes.size()));
    all.i32(int(l.bytes.size()));
    // As the fourth integer this flag starts at byte 12, the offset the tests read back through
    // shared().
    all.i32(claimed);
    all.bytes += d.bytes + o.bytes + l.bytes;
    all.i32(total);
    all.str(path);
    return all.bytes;
}

// The block is a shared memory object whose name depends on the user's id alone, so it outlives a
// test process and two runs by one user at the same time would meet in it.
class HandOver : public DrvFixture {
protected:
    void TearDown() override
    {
        ::shm_unlink(HandOverName().c_str());
        DrvFixture::TearDown();
    }
    // Replaces whatever block exists with the given bytes. A failed ASSERT here leaves only this
    // helper, so the calling test goes on with its next line.
    void share(const QByteArray& bytes, uid_t owner = ::geteuid())
    {
        ::shm_unlink(HandOverName().c_str());
        // The unlink before it and O_EXCL together guarantee a new object, with no owner, mode or
        // longer content left from an earlier block. Mode 0600 matters too: a block that others
        // may write is refused, as a later test shows.
        const int fd = ::shm_open(HandOverName().c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), std::size_t(bytes.size())), bytes.size());
        // Ownership is changed after the write, and only for a foreign owner, since giving a file
        // away needs root.
        if (owner != ::geteuid())
            ASSERT_EQ(::fchown(fd, owner, owner), 0);
        ::close(fd);
    }
    QByteArray shared()
    {
        // When there is no block to open, the 64 zero bytes are returned as they are, so byte 12
        // then reads as not claimed.
        const int fd = ::shm_open(HandOverName().c_str(), O_RDONLY, 0);
        QByteArray bytes(64, '\0');
        if (fd >= 0) {
            bytes.resize(qsizetype(::read(fd, bytes.data(), std::size_t(bytes.size()))));
            ::close(fd);
        }
        return bytes;
    }
    // Prints a job of empty pages through the driver's calls in their required order: document
    // start, then start and send for each page, then document end. It returns 0 at the first call
    // that fails.
    BOOL print(int pages)
    {
        CFXC_PDevice* device = makeDevice(devMode(2159, 2795));  // 792 points high
        SURFOBJ* surface = surfaceOf(device);
        if (!DrvStartDoc(surface, u"doc", 1))
            return 0;
        for (int i = 0; i < pages; ++i)
            if (!DrvStartPage(surface) || !DrvSendPage(surface))
                return 0;
        return DrvEndDoc(surface, 0);
    }
    static QByteArray read(const QString& path)
    {
        // A missing file gives an empty array, which the callers turn into a failure with their
        // check for an empty PDF.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(HandOver, DestinationsOutlinesAndLinksInTheFile)
{
    // The input mixes good and bad records: "Chapter" twice, "Gone" on page 5 of a two-page job,
    // and an outline whose last child is 77 in a list of three. Going by the checks below, link
    // kind 0 is a destination, 1 a file to launch, 2 a URI and 3 a named action.
    const QString path = Folder() + QStringLiteral("/handed.pdf");
    share(block({{u"Chapter", {1, 100}}, {u"Gone", {5, 0}}, {u"Chapter", {2, 0}}},
        {{u"", u"", -1, -1, -1, 1, 2}, {u"One (1)", u"Chapter", 0, -1, 2, -1, -1},
            {u"Two", u"Gone", 0, 1, -1, -1, 77}},
        {{u"https://example.com/a(b)", 2, 10, 100, 50, 120, 1}, {u"Chapter", 0, 0, 0, 20, 20, 1},
            {u"NextPage x", 3, 0, 0, 10, 10, 2}, {u"notes.txt", 1, 0, 0, 10, 10, 2}},
        2, path.toStdU16String()));
    ASSERT_EQ(print(2), 1);
    EXPECT_EQ(shared().at(12), '\x01');  // claimed
    const QByteArray pdf = read(path);
    ASSERT_FALSE(pdf.isEmpty());
    // execute returns a negative number if qpdf cannot be started, so this test needs the tool
    // installed and fails without it.
    EXPECT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}), 0);
    // The block measures from the top of the page, PDF from the bottom. With a page 792 points
    // high, top 100 becomes 792 - 100 = 692 and bottom 120 becomes 792 - 120 = 672.
    EXPECT_TRUE(pdf.contains("/Rect [10 672 50 692]"));
    EXPECT_TRUE(pdf.contains("/URI (https://example.com/a\\(b\\))"));
    EXPECT_TRUE(pdf.contains("/N /NextPage"));
    EXPECT_TRUE(pdf.contains("/S /Launch"));
    EXPECT_TRUE(pdf.contains("/Dest (Chapter)"));
    // The URI action is written before its annotation.
    EXPECT_LT(pdf.indexOf("/S /URI"), pdf.indexOf("/Rect [10 672 50 692]"));
    // The four links lie two on each page, and each page carries one array for all of its links.
    EXPECT_EQ(pdf.count("/Annots"), 2);
    // The first "Chapter" record counts; "Gone" names an unwritten page.
    EXPECT_TRUE(pdf.contains("/XYZ 0 692 null]"));
    EXPECT_FALSE(pdf.contains("(Gone) ["));
    EXPECT_TRUE(pdf.contains("/Dests"));
    EXPECT_TRUE(pdf.contains("/Type /Outlines"));
    // The 77 must not end up as a reference to an object.
    EXPECT_FALSE(pdf.contains(" 77 0 R"));
    // The titles are looked for in qpdf's JSON, where strings are decoded, so the check does not
    // depend on how the file encodes them.
    const QString tree = [&] {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"),
            {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
        qpdf.waitForFinished(20000);
        return QString::fromUtf8(qpdf.readAllStandardOutput());
    }();
    EXPECT_TRUE(tree.contains(QStringLiteral("One (1)"))) << tree.toStdString();
    EXPECT_TRUE(tree.contains(QStringLiteral("\"Two\""))) << tree.toStdString();
}

// Each refused block must leave the job printing under a name of its own. The running number shows
// it: Untitled1, Untitled2 and Untitled3 appear in turn, so the parts of this test depend on their
// order.
TEST_F(HandOver, ClaimedOrForeignBlocks)
{
    // A block another job took is left alone: the job chooses its own file.
    share(block({}, {}, {}, 1, (Folder() + QStringLiteral("/x.pdf")).toStdU16String(), 1));
    ASSERT_EQ(print(1), 1);
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/x.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Untitled1.pdf")));
    // The name carries the user's id.
    EXPECT_EQ(HandOverName(1234), std::string(kHandOverName) + "-1234");
    EXPECT_EQ(HandOverName(), std::string(kHandOverName) + "-" + std::to_string(::geteuid()));
    // A block others may write is no block of ours either.
    share(block({}, {}, {}, 1, (Folder() + QStringLiteral("/w.pdf")).toStdU16String()));
    {
        const int fd = ::shm_open(HandOverName().c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        // fchmod sets the mode exactly, whereas a mode passed at creation would be narrowed by the
        // process's umask.
        ASSERT_EQ(::fchmod(fd, 0666), 0);
        ::close(fd);
    }
    ASSERT_EQ(print(1), 1);
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/w.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Untitled2.pdf")));
    // The skip ends the test here, after the checks above have already counted.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the block to another user";
    // Another user's block under the job's name is passed over: the job chooses its own file
    // and leaves the stranger's block as it was.
    share(block({}, {}, {}, 1, (Folder() + QStringLiteral("/y.pdf")).toStdU16String()), 65534);
    // Root can open the block whatever its mode is, so a failed open cannot be what protects it;
    // the owner has to be looked at.
    EXPECT_EQ(print(1), 1);
    EXPECT_FALSE(QFile::exists(Folder() + QStringLiteral("/y.pdf")));
    EXPECT_TRUE(QFile::exists(out + QStringLiteral("/Untitled3.pdf")));
    EXPECT_EQ(shared().at(12), '\0');
}

TEST(HandOverBlocks, OutOfRangeCoordinatesAndOutlineCycles)
{
    // A link at INT_MIN, a destination beyond the limit; outlines 1 -> 2 -> 1 in a Next cycle,
    // 3 its own first child, 4 reached from nowhere.
    const QByteArray bytes = block({{u"Far", {1, INT_MIN}}, {u"Near", {1, 10}}},
        {{u"", u"", -1, -1, -1, 1, 2}, {u"One", u"", 0, -1, 2, 3, 3},
            {u"Two", u"", 0, 1, 1, -1, -1}, {u"Three", u"", 1, -1, -1, 3, 3},
            {u"Lost", u"", 0, -1, -1, -1, -1}},
        {{u"u", 2, 0, 0, 10, INT_MIN, 1}, {u"v", 2, INT_MAX, 0, 10, 10, 1},
            {u"w", 2, 0, 0, 10, 10, 1}},
        1, u"/p.pdf");
    // The outlines are walked from the root: One, then its child Three, then its next sibling Two.
    // Two's next is One again, already visited, so the chain ends there; Three's child is itself,
    // so it is dropped. Lost is reached by no link and disappears.
    FXC_HandOver h;
    ASSERT_TRUE(ReadHandOver(
        reinterpret_cast<const unsigned char*>(bytes.constData()), std::size_t(bytes.size()), h));
    EXPECT_EQ(h.dests.size(), 1u);
    EXPECT_EQ(h.dests.count(u"Near"), 1u);
    ASSERT_EQ(h.links.size(), 1u);
    // Only "w" has all its coordinates in range; "u" and "v" each fail on a single one and are
    // dropped whole.
    EXPECT_EQ(h.links.begin()->second.target, u"w");
    ASSERT_EQ(h.outlines.size(), 4u);  // the root, One, Three, Two
    const std::u16string titles[] = {u"", u"One", u"Three", u"Two"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(h.outlines[i].title, titles[i]);
    // The relations are renumbered to the new positions: Three was 3 and is now 2, Two was 2 and
    // is now 3. So the root's last child, given as 2, reads 3 here.
    const auto& o = h.outlines;
    EXPECT_EQ(o[0].first, 1);
    EXPECT_EQ(o[0].last, 3);
    EXPECT_EQ(o[1].next, 3);
    EXPECT_EQ(o[3].prev, 1);
    EXPECT_EQ(o[3].next, -1);
    EXPECT_EQ(o[1].first, 2);
    EXPECT_EQ(o[1].last, 2);
    EXPECT_EQ(o[2].parent, 1);
    EXPECT_EQ(o[2].first, -1);  // its own child no more
}

TEST(HandOverBlocks, BoundedReading)
{
    // This block has 98 bytes: 16 of header, 12 for the destination, 24 for the outline, 28 for
    // the link, 4 for the total and 14 for the path. The cuts below are chosen from these sizes.
    const QByteArray good = block({{u"A", {1, 5}}}, {{u"", u"", -1, -1, -1, -1, -1}},
        {{u"u", 2, 1, 2, 3, 4, 1}}, 3, u"/p.pdf");
    FXC_HandOver h;
    ASSERT_TRUE(ReadHandOver(
        reinterpret_cast<const unsigned char*>(good.constData()), std::size_t(good.size()), h));
    EXPECT_EQ(h.dests.size(), 1u);
    EXPECT_EQ(h.outlines.size(), 1u);
    EXPECT_EQ(h.links.size(), 1u);
    EXPECT_EQ(h.totalPages, 3);
    EXPECT_EQ(h.path, u"/p.pdf");

    // A header of under 16 bytes is the one thing refused; after it, a record cut short is left
    // out and reading still succeeds. Cutting 30 bytes leaves 68, so the link, which starts at 52,
    // has 16 of its 28 bytes and is not counted. Cutting at 18 leaves the name "A" without its
    // terminator, so that destination is not counted.
    const struct {
        const char* name;
        QByteArray bytes;
        bool ok;
        std::size_t dests;
        std::size_t links;
    } cases[] = {
        {"short header", good.left(10), false, 0, 0},
        {"header only", good.left(16), true, 0, 0},
        // Every record cut off at any byte: nothing read past the block.
        {"cut in the links", good.left(good.size() - 30), true, 1, 0},
        {"cut in a name", good.left(18), true, 0, 0},
    };
    for (const auto& c : cases) {
        FXC_HandOver r;
        EXPECT_EQ(ReadHandOver(reinterpret_cast<const unsigned char*>(c.bytes.constData()),
                      std::size_t(c.bytes.size()), r),
            c.ok)
            << c.name;
        EXPECT_EQ(r.dests.size(), c.dests) << c.name;
        EXPECT_EQ(r.links.size(), c.links) << c.name;
    }
    // A part declared larger than the block ends at the block.
    QByteArray big = good;
    // The first size changes from 12 to 65535. The destinations then take everything up to the end
    // of the block, which leaves nothing for the path.
    big[0] = '\xFF';
    big[1] = '\xFF';
    FXC_HandOver r;
    EXPECT_TRUE(ReadHandOver(
        reinterpret_cast<const unsigned char*>(big.constData()), std::size_t(big.size()), r));
    EXPECT_TRUE(r.path.empty());
    // Every cut of the block reads without running past it.
    for (qsizetype n = 0; n <= good.size(); ++n) {
        // No result is checked. Below the full length each cut is an array of its own with n
        // bytes, so a read beyond it can show as a crash or in a memory checker.
        const QByteArray cut = good.left(n);
        FXC_HandOver any;
        ReadHandOver(reinterpret_cast<const unsigned char*>(cut.constData()), std::size_t(n), any);
    }
}

}  // namespace
}  // namespace qx::fxc::test

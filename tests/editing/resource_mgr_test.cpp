/*
 * Builds resource packs in memory and checks how CPDE_ResourceMgrEx finds, decodes and rejects
 * their entries. TestPack keeps a table of four 32-bit words per entry beside one data block; add
 * encodes plain bytes, while addStored takes them as they are, so a test can plant damaged data.
 * The helpers loadAt and lookup read an entry back by handle or by id and type, and return the
 * memory with FreeEntry. Later tests lay string blocks, bitmaps and accelerator records into the
 * same kind of pack. Entries are added before a manager is built on the pack.
 */
#include "editing/resource_mgr.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QImage>

#include <cstdint>
#include <vector>

namespace {

// Low byte first, whatever the host's byte order: 0x8D becomes 8D 00. Bits above the sixteenth are
// dropped.
void putU16(QByteArray& out, unsigned v)
{
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

void putU32(QByteArray& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// The table records only the stored length, so the manager has to find the plain length while it
// inflates.
QByteArray zlibStream(const QByteArray& plain)
{
    return qCompress(plain).mid(4);  // without Qt's length prefix
}

// Copy-only run-length stream: literal runs of up to 128 bytes, then the end marker.
QByteArray runLengthStream(const QByteArray& plain)
{
    QByteArray out;
    // 300 bytes become runs of 128, 128 and 44 with length bytes 127, 127 and 43. Empty input
    // yields the end marker alone.
    for (qsizetype at = 0; at < plain.size(); at += 128) {
        const QByteArray run = plain.mid(at, 128);
        // A length byte n means n + 1 bytes follow. The run's limit of 128 keeps n at 127 or less,
        // clear of the end marker 128.
        out.append(char(run.size() - 1));
        out.append(run);
    }
    out.append(char(128));
    return out;
}

// A pack built entry by entry: the table as little-endian bytes over one data block.
class TestPack : public IPDE_ResourcePack {
public:
    void addStored(std::uint32_t id, std::uint32_t type, const QByteArray& stored)
    {
        putU32(m_table, id);
        putU32(m_table, type);
        // The offset is the block's size before the append below, which is where the new bytes
        // will start. Swapping the two would make each entry point past its own data.
        putU32(m_table, std::uint32_t(m_data.size()));
        putU32(m_table, std::uint32_t(stored.size()));
        m_data.append(stored);
    }
    // Stored as the manager expects: run-length for bitmaps, zlib otherwise.
    void add(std::uint32_t id, std::uint32_t type, const QByteArray& plain)
    {
        addStored(id, type, type == kResTypeBitmap ? runLengthStream(plain) : zlibStream(plain));
    }
    const void* GetEntryTable() override { return m_table.constData(); }
    // The length counts 32-bit words, not bytes or entries: five entries give 20. A non-zero
    // override lets a test claim a shorter table than the bytes hold.
    std::uint32_t GetEntryTableLength() override
    {
        return m_wordsOverride ? m_wordsOverride : std::uint32_t(m_table.size() / 4);
    }
    const void* GetDataBlock() override { return m_nullData ? nullptr : m_data.constData(); }
    std::uintptr_t GetReserved() override { return 7; }

    QByteArray m_table;
    QByteArray m_data {"\0", 1};  // offset 0 is never a real entry's
    bool m_nullData = false;
    std::uint32_t m_wordsOverride = 0;
};

// Loads by handle and copies the bytes before the entry is freed, since the pointer is not to be
// used afterwards. A failed load gives an empty array. Locking has to return the same pointer.
QByteArray loadAt(CPDE_ResourceMgrEx& mgr, CFX_ResourceHandle handle)
{
    void* data = mgr.LoadEntry(handle);
    if (!data)
        return {};
    QByteArray bytes(static_cast<const char*>(data), mgr.GetEntrySize(handle));
    EXPECT_EQ(mgr.LockEntry(data), data);
    EXPECT_EQ(mgr.FreeEntry(data), 1);
    return bytes;
}

QByteArray lookup(CPDE_ResourceMgrEx& mgr, std::uint32_t id, std::uint32_t type)
{
    void* data = nullptr;
    std::uint32_t size = 0;
    if (!mgr.LookupEntry(id, type, &data, &size))
        return "<none>";
    QByteArray bytes(static_cast<const char*>(data), size);
    mgr.FreeEntry(data);
    return bytes;
}

TEST(RunLengthDecode, FollowsTheLengthByteRules)
{
    struct Case {
        QByteArray input;
        bool ok;
        QByteArray output;
    };
    // Lengths are given because a zero byte would otherwise end the literal. The literals are
    // split because a hex escape swallows following hex digits: "\x02abc" would be read as one
    // escape. Worked repeats: 0xFE is 254, so 257 - 254 = 3 copies; 0x81 is 129, so 128 copies.
    const Case cases[] = {
        {QByteArray("\x02"
                    "abc"
                    "\x80",
             5),
            true, "abc"},  // 0..127: copy n+1
        {QByteArray("\x7f") + QByteArray(128, 'k') + "\x80", true, QByteArray(128, 'k')},
        {QByteArray("\xfe"
                    "x"
                    "\x80",
             3),
            true, "xxx"},  // 129..255: repeat 257-n
        {QByteArray("\x81"
                    "y",
             2),
            true, QByteArray(128, 'y')},
        {QByteArray("\xff"
                    "z",
             2),
            true, "zz"},
        {QByteArray("\x00"
                    "q"
                    "\x80"
                    "\x00"
                    "r",
             5),
            true, "q"},  // 128 ends
        {QByteArray("\x00"
                    "a",
             2),
            true, "a"},  // the input's end ends too
        {QByteArray(), true, QByteArray()},
        {QByteArray("\x01"
                    "a",
             2),
            false, QByteArray()},                      // literal cut short
        {QByteArray("\xfe", 1), false, QByteArray()},  // repeat without its byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toHex().toStdString());
        // The output starts filled, so a decoder that appended instead of replacing would fail,
        // even on empty input.
        QByteArray out("junk");
        const bool ok = qx::editing::runLengthDecode(
            reinterpret_cast<const unsigned char*>(c.input.constData()),
            std::size_t(c.input.size()), out);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(out, c.output);
        }
    }
}

TEST(ResourceMgr, ReadsLittleEndianEntriesAndSearchesIdsUnsigned)
{
    TestPack pack;
    // The ids lie on both sides of the sign bit. Compared as signed numbers, 0x80000000 would sort
    // before 1 and a search in the ascending table could miss it.
    const std::uint32_t ids[] = {1, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu};
    for (std::uint32_t id : ids)
        pack.add(id, kResTypeDialog, "dialog " + QByteArray::number(id));
    pack.add(3, kResTypeBitmap, "pixels");
    // The first entry's bytes as laid down.
    QByteArray first = QByteArray::fromHex("01000000"
                                           "05000000"
                                           "01000000");
    // The fourth word is computed because the compressed length depends on the zlib in use. The
    // three before it are id 1, type 5 and offset 1, just behind the filler byte.
    putU32(first, std::uint32_t(zlibStream("dialog 1").size()));
    EXPECT_EQ(pack.m_table.left(16).toHex(), first.toHex());

    CPDE_ResourceMgrEx mgr(&pack);
    EXPECT_EQ(mgr.CountEntries(), 5u);
    for (std::uint32_t id : ids)
        EXPECT_EQ(lookup(mgr, id, kResTypeDialog), "dialog " + QByteArray::number(id)) << id;
    EXPECT_EQ(lookup(mgr, 2, kResTypeDialog), "<none>");
    EXPECT_EQ(lookup(mgr, 1, kResTypeString), "<none>");
    EXPECT_EQ(lookup(mgr, 3, kResTypeBitmap), "pixels");  // run-length, not zlib

    // Handles count from 1 in table order, so the third entry is 3 and 0 is free to mean "not
    // found".
    EXPECT_EQ(mgr.FindEntry(0x80000000u, kResTypeDialog), 3u);
    // The language makes no difference: the same handle comes back.
    EXPECT_EQ(mgr.FindEntryForLanguage(0x80000000u, kResTypeDialog, 0x409), 3u);
    // Id 3 exists, but as a bitmap. Type and id must both match.
    EXPECT_EQ(mgr.FindEntry(3, kResTypeDialog), 0u);
    EXPECT_EQ(loadAt(mgr, 5), "pixels");
    // The size is that of the plain text "dialog 1", not of its compressed form.
    EXPECT_EQ(mgr.GetEntrySize(1), 8u);
}

// Damaged or missing entries give null and size 0 through handles, and no result through ids,
// while the good entry beside them still loads.
TEST(ResourceMgr, LoadersFailCleanly)
{
    TestPack pack;
    pack.add(1, kResTypeDialog, "ok");
    pack.addStored(2, kResTypeDialog, QByteArray());         // stored empty
    pack.addStored(3, kResTypeDialog, "not a zlib stream");  // undecodable
    pack.addStored(4, kResTypeBitmap,
        QByteArray("\x05"
                   "ab",
            3));  // run cut short
    CPDE_ResourceMgrEx mgr(&pack);
    EXPECT_EQ(lookup(mgr, 1, kResTypeDialog), "ok");
    for (std::uint32_t id : {2u, 3u})
        EXPECT_EQ(lookup(mgr, id, kResTypeDialog), "<none>") << id;
    EXPECT_EQ(lookup(mgr, 4, kResTypeBitmap), "<none>");
    // Covers the null handle, the three bad entries, the first handle past the table and one far
    // beyond it.
    for (CFX_ResourceHandle handle :
        {CFX_ResourceHandle(0), CFX_ResourceHandle(2), CFX_ResourceHandle(3), CFX_ResourceHandle(4),
            CFX_ResourceHandle(5), CFX_ResourceHandle(99)}) {
        EXPECT_EQ(mgr.LoadEntry(handle), nullptr) << handle;
        EXPECT_EQ(mgr.GetEntrySize(handle), 0u) << handle;
    }
    EXPECT_EQ(mgr.FreeEntry(nullptr), 0);
    EXPECT_TRUE(mgr.GetBitmap(4).isNull());

    // Without a data block even the good entry fails, by id as well as by handle.
    pack.m_nullData = true;
    CPDE_ResourceMgrEx noData(&pack);
    EXPECT_EQ(lookup(noData, 1, kResTypeDialog), "<none>");
    EXPECT_EQ(noData.LoadEntry(1), nullptr);

    pack.m_nullData = false;
    // 6 / 4 leaves one entry. The second must not be found, although its bytes do follow in the
    // table.
    pack.m_wordsOverride = 6;  // one whole entry and half of the next
    CPDE_ResourceMgrEx shortTable(&pack);
    EXPECT_EQ(shortTable.CountEntries(), 1u);
    EXPECT_EQ(shortTable.FindEntry(2, kResTypeDialog), 0u);
}

// The dialogs lie in two runs, at entries 1 to 2 and 4, with a string entry between them.
// FindEntry sees both runs, but LookupEntry goes through an index by type that holds one run, so
// the two can disagree on the same id.
TEST(ResourceMgr, DuplicatesAndSplitRunsOfAType)
{
    TestPack pack;
    pack.add(10, kResTypeDialog, "first");
    pack.add(10, kResTypeDialog, "second");
    pack.add(1, kResTypeString, "strings");
    pack.add(20, kResTypeDialog, "later run");
    CPDE_ResourceMgrEx mgr(&pack);

    EXPECT_EQ(mgr.FindEntry(10, kResTypeDialog), 1u);  // the first
    EXPECT_EQ(lookup(mgr, 20, kResTypeDialog), "later run");
    EXPECT_EQ(
        lookup(mgr, 10, kResTypeDialog), "<none>");  // the index keeps only the later run of 5

    std::vector<std::uint32_t> types;
    // Each type is reported once despite the split run. The callback is a plain function pointer
    // and cannot capture, so the vector travels through the user pointer.
    EXPECT_EQ(mgr.EnumEntryTypes(
                  [](std::uint32_t type, void* user) {
                      static_cast<std::vector<std::uint32_t>*>(user)->push_back(type);
                  },
                  &types),
        0);
    EXPECT_EQ(types, (std::vector<std::uint32_t> {5, 6}));

    std::vector<std::uint32_t> ids;
    EXPECT_EQ(mgr.EnumEntryIds(
                  kResTypeDialog,
                  [](std::uint32_t, std::uint32_t id, void* user) {
                      static_cast<std::vector<std::uint32_t>*>(user)->push_back(id);
                  },
                  &ids),
        1);
    // Enumerating ids walks both runs and keeps duplicates, unlike the lookup above.
    EXPECT_EQ(ids, (std::vector<std::uint32_t> {10, 10, 20}));
    EXPECT_EQ(mgr.EnumEntryLanguages(kResTypeDialog, 10, nullptr, nullptr), 0);
}

// With equal ids in one run the search may land on either, so callers must not rely on which one
// they get.
TEST(ResourceMgr, DuplicateIdsInOneRunAreFoundBySearch)
{
    TestPack pack;
    pack.add(10, kResTypeDialog, "a");
    pack.add(10, kResTypeDialog, "b");
    CPDE_ResourceMgrEx mgr(&pack);
    const QByteArray found = lookup(mgr, 10, kResTypeDialog);
    EXPECT_TRUE(found == "a" || found == "b") << found.toStdString();
}

// Sixteen strings, each a 16-bit count followed by that many UTF-16 units, with no terminator.
// Slots without a string get a count of 0, because a reader reaches a slot only by stepping over
// those before it. "s16" is stored as 3, 's', '1', '6'.
QByteArray stringBlock(const std::vector<QString>& strings)
{
    QByteArray block;
    for (int i = 0; i < 16; ++i) {
        const QString s = i < int(strings.size()) ? strings[std::size_t(i)] : QString();
        putU16(block, unsigned(s.size()));
        for (QChar c : s)
            putU16(block, c.unicode());
    }
    return block;
}

// A string's block is id / 16 + 1 and its slot id % 16: 31 gives block 2, slot 15, and 5 gives
// block 1, slot 5.
TEST(ResourceMgr, StringsComeFromTheirBlockOfSixteen)
{
    std::vector<QString> block2;
    for (int i = 0; i < 16; ++i)
        block2.push_back(QString("s%1").arg(16 + i));
    // An empty string in the middle shows that a zero count still moves the reader on: id 18 must
    // yield "s18".
    block2[1].clear();
    block2[15] = QString::fromUtf8("sixteenth \u00e9");
    TestPack pack;
    pack.add(2, kResTypeString, stringBlock(block2));
    // The count promises five units, but only one byte follows.
    pack.add(3, kResTypeString,
        QByteArray("\x05\x00"
                   "a",
            3));  // cut short
    CPDE_ResourceMgrEx mgr(&pack);

    struct Case {
        std::uint32_t id;
        QString text;
    };
    const Case cases[] = {
        {31, QString::fromUtf8("sixteenth \u00e9")}, {16, "s16"}, {17, ""},  // empty string
        {18, "s18"}, {5, ""},                                                // block 1 is absent
        {32, ""},                                                            // block 3 is malformed
    };
    for (const Case& c : cases) {
        // The argument comes in filled, so a failed lookup has to return an empty string rather
        // than old text.
        QString out = "junk";
        EXPECT_EQ(mgr.GetString(out, c.id), c.text) << c.id;
    }
}

// The 40-byte header of an uncompressed bitmap. A colorsUsed of 0 means the full table for the
// depth, 16 entries at 4 bits, and no table at 24 bits.
QByteArray dibHeader(int width, int height, int bitCount, std::uint32_t colorsUsed)
{
    QByteArray h;
    putU32(h, 40);
    putU32(h, std::uint32_t(width));
    putU32(h, std::uint32_t(height));
    putU16(h, 1);
    putU16(h, unsigned(bitCount));
    putU32(h, 0);  // BI_RGB
    putU32(h, 0);
    putU32(h, 2835);
    putU32(h, 2835);
    putU32(h, colorsUsed);
    putU32(h, 0);
    return h;
}

// The pixel data starts after the header and 4 bytes per table colour: at 40 for the 24-bit image,
// at 40 + 2 * 4 = 48 for the 8-bit one and at 40 + 16 * 4 = 104 for the 4-bit one. A wrong table
// size would show as wrong colours.
TEST(ResourceMgr, BitmapsFindTheirBitsPastTheColourTable)
{
    // 24 bits: no colour table; rows bottom-up, padded to 4 bytes.
    QByteArray rgb = dibHeader(1, 2, 24, 0);
    rgb.append(QByteArray("\x00\x00\xff\x00", 4));  // bottom row: red (B, G, R)
    rgb.append(QByteArray("\xff\x00\x00\x00", 4));  // top row: blue
    // 8 bits with two colours used: a table of 2 entries, not 256.
    QByteArray indexed = dibHeader(2, 1, 8, 2);
    indexed.append(QByteArray("\x00\xff\x00\x00"
                              "\xff\xff\xff\x00",
        8));  // green, white
    // Pixels 1 and 0 pick white and then green, so swapped or shifted entries are noticed. Two
    // zero bytes pad the row to four.
    indexed.append(QByteArray("\x01\x00\x00\x00", 4));
    // 4 bits with no count: sixteen entries.
    QByteArray sixteen = dibHeader(1, 1, 4, 0);
    // Only entry 3 differs from black, so the pixel comes out dark red only if the index and the
    // table's start are both right.
    for (int i = 0; i < 16; ++i)
        sixteen.append(i == 3 ? QByteArray("\x00\x00\x80\x00", 4) : QByteArray(4, '\0'));
    // The first pixel sits in the high half of the byte: 0x30 selects entry 3.
    sixteen.append(QByteArray("\x30\x00\x00\x00", 4));

    TestPack pack;
    pack.add(1, kResTypeBitmap, rgb);
    pack.add(2, kResTypeBitmap, indexed);
    pack.add(3, kResTypeBitmap, sixteen);
    pack.add(4, kResTypeBitmap, QByteArray(12, 'x'));  // too short for a header
    CPDE_ResourceMgrEx mgr(&pack);

    const QImage a = mgr.GetBitmap(1);
    ASSERT_EQ(a.size(), QSize(1, 2));
    EXPECT_EQ(QColor(a.pixel(0, 0)), QColor(Qt::blue));
    EXPECT_EQ(QColor(a.pixel(0, 1)), QColor(Qt::red));
    const QImage b = mgr.GetBitmap(2);
    ASSERT_EQ(b.size(), QSize(2, 1));
    EXPECT_EQ(QColor(b.pixel(0, 0)), QColor(Qt::white));
    EXPECT_EQ(QColor(b.pixel(1, 0)), QColor(Qt::green));
    const QImage c = mgr.GetBitmap(3);
    ASSERT_EQ(c.size(), QSize(1, 1));
    EXPECT_EQ(QColor(c.pixel(0, 0)), QColor(0x80, 0, 0));
    EXPECT_TRUE(mgr.GetBitmap(4).isNull());
    EXPECT_TRUE(mgr.GetBitmap(9).isNull());
}

TEST(ResourceMgr, AcceleratorsEndAtTheMarkedRecord)
{
    QByteArray table;
    // One record is four 16-bit words, eight bytes in all, of which the last is filler.
    auto record = [&table](unsigned flags, unsigned key, unsigned command) {
        putU16(table, flags);
        putU16(table, key);
        putU16(table, command);
        putU16(table, 0);
    };
    record(0x09, 'Z', 100);
    // The bit 0x80 in the flags marks the last record: 0x8D is 0x80 + 0x0D. This record still
    // counts, and its flags come back with the mark left in.
    record(0x8D, 'Y', 101);
    record(0x01, 'X', 102);  // past the last
    TestPack pack;
    pack.add(7, kResTypeAccelerator, table);
    CPDE_ResourceMgrEx mgr(&pack);
    const auto entries = mgr.GetAccelerators(7);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, 'Z');
    EXPECT_EQ(entries[0].command, 100);
    EXPECT_EQ(entries[1].flags, 0x8D);
    EXPECT_EQ(entries[1].command, 101);
    EXPECT_TRUE(mgr.GetAccelerators(8).empty());
}

}  // namespace

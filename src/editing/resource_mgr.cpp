/*
 * Reads resources out of an in-memory pack. The constructor indexes the table's type runs;
 * LookupEntry then searches one run by id, decodes the stored bytes and hands out a block that
 * FreeEntry must release. The readers for bitmaps, strings and accelerators go through lookup,
 * which copies such a block into a QByteArray and frees it, and then parse the Windows binary
 * layout. Handles are a second way in: FindEntry gives one, and LoadEntry and GetEntrySize decode
 * through it. Decoded data is not cached, so a repeated request decodes again.
 */
#include "editing/resource_mgr.h"

#include <QBuffer>
#include <QDialog>
#include <QWidget>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

constexpr std::uint32_t kEntryBytes = 16;

// Assembled byte by byte, so p needs no alignment and the host's byte order does not matter: 28 00
// 00 00 (hex) reads as 40.
std::uint32_t readU32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
        std::uint32_t(p[3]) << 24;
}

std::uint16_t readU16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void putU16(QByteArray& out, std::uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void putU32(QByteArray& out, std::uint32_t v)
{
    // The low half goes first, which keeps the output little-endian.
    putU16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    putU16(out, static_cast<std::uint16_t>(v >> 16));
}

}  // namespace

namespace qx::editing {

bool runLengthDecode(const unsigned char* data, std::size_t size, QByteArray& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < size) {
        const unsigned length = data[i++];
        if (length == 128)
            break;
        if (length < 128) {
            // A length byte of 2 copies 3 bytes. The test is written as size - i, which cannot
            // wrap because i never exceeds size.
            const std::size_t n = length + 1;
            if (size - i < n)
                return false;
            out.append(reinterpret_cast<const char*>(data + i), static_cast<qsizetype>(n));
            i += n;
        } else {
            if (i >= size)
                return false;
            // A length byte of 254 appends the next byte 257 - 254 = 3 times.
            out.append(static_cast<qsizetype>(257 - length), static_cast<char>(data[i++]));
        }
    }
    return true;
}

bool zlibDecode(const unsigned char* data, std::size_t size, QByteArray& out)
{
    out.clear();
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK)
        return false;
    // zlib declares next_in without const by default, though inflate only reads through it.
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(size);
    char chunk[16384];
    int code = Z_OK;
    // inflate answers Z_OK as long as it makes progress, so the loop ends at Z_STREAM_END or at an
    // error. Input that stops early ends it with Z_BUF_ERROR, and the partial output is dropped
    // below.
    while (code == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        code = inflate(&stream, Z_NO_FLUSH);
        if (code == Z_OK || code == Z_STREAM_END)
            out.append(chunk, static_cast<qsizetype>(sizeof chunk - stream.avail_out));
    }
    inflateEnd(&stream);
    if (code != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

}  // namespace qx::editing

CPDE_ResourceMgrEx::CPDE_ResourceMgrEx(IPDE_ResourcePack* pack)
    : m_table(pack ? static_cast<const unsigned char*>(pack->GetEntryTable()) : nullptr)
    , m_tableLength(pack ? pack->GetEntryTableLength() : 0)
    , m_data(pack ? static_cast<const unsigned char*>(pack->GetDataBlock()) : nullptr)
    , m_reserved(pack ? pack->GetReserved() : 0)
    , m_entryCount(m_table ? m_tableLength / 4 : 0)
{
    // A type that occurs in two separate runs keeps the later run.
    TypeRun* run = nullptr;
    std::uint32_t previousType = 0;
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        const std::uint32_t type = entryAt(i).type;
        // The i == 0 test opens the first run even when its type equals the initial previousType
        // of 0; without it run would still be null in the else branch. Types 2, 2, 6 give {0, 2}
        // for type 2 and {2, 1} for type 6. The pointer survives later insertions, since
        // unordered_map does not move its elements.
        if (i == 0 || type != previousType) {
            run = &m_typeIndex[type];
            *run = {i, 1};
        } else {
            ++run->count;
        }
        previousType = type;
    }
}

CPDE_ResourceMgrEx::Entry CPDE_ResourceMgrEx::entryAt(std::uint32_t index) const
{
    // The caller keeps index below m_entryCount; there is no check here. The index is widened
    // first so that the product is formed in size_t.
    const unsigned char* p = m_table + std::size_t(index) * kEntryBytes;
    return {readU32(p), readU32(p + 4), readU32(p + 8), readU32(p + 12)};
}

BOOL CPDE_ResourceMgrEx::decode(const Entry& entry, void** data, std::uint32_t* size) const
{
    if (!m_data || entry.size == 0)
        return 0;
    const unsigned char* stored = m_data + entry.offset;
    QByteArray decoded;
    const bool ok = entry.type == kResTypeBitmap
        ? qx::editing::runLengthDecode(stored, entry.size, decoded)
        : qx::editing::zlibDecode(stored, entry.size, decoded);
    if (!ok || decoded.isEmpty())
        return 0;
    // The block comes from malloc because FreeEntry calls free. Both outputs are written only on
    // success, so a failed call leaves the caller's variables as they were.
    void* block = std::malloc(static_cast<std::size_t>(decoded.size()));
    if (!block)
        return 0;
    std::memcpy(block, decoded.constData(), static_cast<std::size_t>(decoded.size()));
    *data = block;
    if (size)
        *size = static_cast<std::uint32_t>(decoded.size());
    return 1;
}

BOOL CPDE_ResourceMgrEx::LookupEntry(
    std::uint32_t id, std::uint32_t type, void** data, std::uint32_t* size)
{
    if (!m_data || !data)
        return 0;
    auto it = m_typeIndex.find(type);
    if (it == m_typeIndex.end())
        return 0;
    // A binary search over a half-open range, which relies on ids ascending within the run: a run
    // {4, 3} covers positions 4 to 6 and tries 5 first.
    std::uint32_t low = it->second.first;
    std::uint32_t high = it->second.first + it->second.count;  // exclusive
    while (low < high) {
        const std::uint32_t middle = low + (high - low) / 2;
        const Entry entry = entryAt(middle);
        if (entry.id == id)
            return decode(entry, data, size);
        if (entry.id < id)
            low = middle + 1;
        else
            high = middle;
    }
    return 0;
}

BOOL CPDE_ResourceMgrEx::LoadEntryAt(std::uint32_t index, void** data, std::uint32_t* size)
{
    // Takes the zero-based position, not a handle, which is one higher.
    if (index >= m_entryCount || !data)
        return 0;
    return decode(entryAt(index), data, size);
}

QByteArray CPDE_ResourceMgrEx::lookup(std::uint32_t id, std::uint32_t type)
{
    void* data = nullptr;
    std::uint32_t size = 0;
    // An absent and an undecodable entry both become an empty array, so the readers below need
    // only check sizes.
    if (!LookupEntry(id, type, &data, &size))
        return {};
    QByteArray bytes(static_cast<const char*>(data), static_cast<qsizetype>(size));
    FreeEntry(data);
    return bytes;
}

BOOL CPDE_ResourceMgrEx::EnumEntryIds(std::uint32_t type, EnumIdProc callback, void* user)
{
    // Walks the whole table rather than the indexed run, so the ids of a type split into separate
    // runs are all reported, in table order.
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        const Entry entry = entryAt(i);
        if (entry.type == type && callback)
            callback(type, entry.id, user);
    }
    return 1;
}

BOOL CPDE_ResourceMgrEx::EnumEntryTypes(EnumTypeProc callback, void* user)
{
    // A set rather than a comparison with the previous entry, so a type with two separate runs is
    // still reported once, where it first appears.
    std::unordered_set<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        const std::uint32_t type = entryAt(i).type;
        if (seen.insert(type).second && callback)
            callback(type, user);
    }
    return 0;
}

CFX_ResourceHandle CPDE_ResourceMgrEx::FindEntry(std::uint32_t id, std::uint32_t type)
{
    // Scans without decoding: a handle says that a record exists, not that its data can be
    // decoded. The first match wins, and position 0 becomes handle 1, which leaves 0 free for
    // "none".
    for (std::uint32_t i = 0; i < m_entryCount; ++i) {
        const Entry entry = entryAt(i);
        if (entry.id == id && entry.type == type)
            return CFX_ResourceHandle(i) + 1;
    }
    return 0;
}

CFX_ResourceHandle CPDE_ResourceMgrEx::FindEntryForLanguage(
    std::uint32_t id, std::uint32_t type, std::uint16_t language)
{
    (void)language;
    // Entries record no language, so the answer is the same for each one.
    return FindEntry(id, type);
}

void* CPDE_ResourceMgrEx::LoadEntry(CFX_ResourceHandle handle)
{
    // Tested before the subtraction, which would wrap for handle 0. The upper limit also makes the
    // cast to 32 bits lossless.
    if (handle == 0 || handle > m_entryCount)
        return nullptr;
    void* data = nullptr;
    return LoadEntryAt(static_cast<std::uint32_t>(handle - 1), &data, nullptr) ? data : nullptr;
}

BOOL CPDE_ResourceMgrEx::FreeEntry(void* data)
{
    if (!data)
        return 0;
    std::free(data);
    return 1;
}

std::uint32_t CPDE_ResourceMgrEx::GetEntrySize(CFX_ResourceHandle handle)
{
    if (handle == 0 || handle > m_entryCount)
        return 0;
    // The table holds only the stored size, so the entry is decoded in full to measure it; asking
    // for the size costs as much as loading.
    void* data = nullptr;
    std::uint32_t size = 0;
    if (!LoadEntryAt(static_cast<std::uint32_t>(handle - 1), &data, &size))
        return 0;
    FreeEntry(data);
    return size;
}

QImage CPDE_ResourceMgrEx::GetBitmap(std::uint32_t id)
{
    const QByteArray dib = lookup(id, kResTypeBitmap);
    // The header fields read below end at byte 36, within these 40.
    if (dib.size() < 40)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(dib.constData());
    const std::uint32_t headerSize = readU32(p);
    const std::uint16_t bitCount = readU16(p + 14);
    const std::uint32_t colorsUsed = readU32(p + 32);
    if (headerSize < 40 || headerSize > std::uint32_t(dib.size()))
        return {};
    std::uint32_t colors = colorsUsed;
    // A count of 0 means a full palette at 8 bits and below. With 8 bits that is 256 colours, so
    // the bits start at 40 + 256 * 4 = 1064 in the resource and at 1078 in the file built below.
    if (colors == 0 && bitCount <= 8)
        colors = 1u << bitCount;
    // Added in 64 bits, so a huge colour count fails the range test instead of wrapping past it.
    const std::uint64_t bitsOffset = std::uint64_t(headerSize) + std::uint64_t(colors) * 4;
    if (bitsOffset > std::uint64_t(dib.size()))
        return {};
    // The same bitmap as a file: a file header in front of the header, colour table and bits.
    QByteArray file("BM");
    putU32(file, static_cast<std::uint32_t>(14 + dib.size()));
    putU32(file, 0);
    putU32(file, static_cast<std::uint32_t>(14 + bitsOffset));
    file.append(dib);
    return QImage::fromData(file, "BMP");
}

QString& CPDE_ResourceMgrEx::GetString(QString& out, std::uint32_t id)
{
    out.clear();
    // Strings sit sixteen to a block and block ids start at 1: id 35 is in block 35 / 16 + 1 = 3,
    // behind 35 % 16 = 3 others.
    const QByteArray block = lookup(id / 16 + 1, kResTypeString);
    const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
    const std::size_t size = static_cast<std::size_t>(block.size());
    std::size_t at = 0;
    for (std::uint32_t skip = id % 16; skip > 0; --skip) {
        if (size - at < 2)
            return out;
        // A string is a 16-bit length followed by that many UTF-16 units, so a length of 5 moves
        // at by 12. The test after each step keeps size - at from wrapping.
        at += 2 + std::size_t(readU16(p + at)) * 2;
        if (at > size)
            return out;
    }
    if (size - at < 2)
        return out;
    const std::size_t length = readU16(p + at);
    at += 2;
    // A string cut short leaves out empty rather than partly filled.
    if ((size - at) / 2 < length)
        return out;
    out.resize(static_cast<qsizetype>(length));
    for (std::size_t i = 0; i < length; ++i)
        out[static_cast<qsizetype>(i)] = QChar(readU16(p + at + 2 * i));
    return out;
}

void* CPDE_ResourceMgrEx::InitModalDialog(QDialog* dialog, std::uint32_t id, QWidget* parent)
{
    void* templateMemory = nullptr;
    if (!dialog || !LookupEntry(id, kResTypeDialog, &templateMemory, nullptr))
        return nullptr;
    // The flags are passed back in because setParent with the parent alone clears the window flags
    // and would turn the dialog into an embedded child.
    if (parent != dialog->parentWidget())
        dialog->setParent(parent, dialog->windowFlags());
    return templateMemory;
}

BOOL CPDE_ResourceMgrEx::CreateDialogPage(QDialog* dialog, std::uint32_t id, QWidget* parent)
{
    void* templateMemory = nullptr;
    if (!dialog || !LookupEntry(id, kResTypeDialog, &templateMemory, nullptr))
        return 0;
    // The template is decoded only to prove that it is there. Qt::Widget then makes the page a
    // child inside the parent instead of a window of its own.
    FreeEntry(templateMemory);
    dialog->setParent(parent, Qt::Widget);
    return 1;
}

std::vector<CFX_AcceleratorEntry> CPDE_ResourceMgrEx::GetAccelerators(std::uint32_t id)
{
    const QByteArray table = lookup(id, kResTypeAccelerator);
    const auto* p = reinterpret_cast<const unsigned char*>(table.constData());
    std::vector<CFX_AcceleratorEntry> entries;
    // Records are 8 bytes long, of which the first 6 are used. A partial record at the end is
    // ignored, and a table without the last-record mark ends with its bytes.
    for (qsizetype at = 0; at + 8 <= table.size(); at += 8) {
        const CFX_AcceleratorEntry entry {
            readU16(p + at), readU16(p + at + 2), readU16(p + at + 4)};
        entries.push_back(entry);
        if (entry.flags & 0x80)
            break;
    }
    return entries;
}

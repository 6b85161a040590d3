/*
 * Builds, checks and copies device-mode blocks, moves text in and out of their fixed fields, and
 * translates paper codes, PWG media names and sizes through one table.
 */
#include "platform/printer_devmode.h"

#include <cstdlib>
#include <cstring>

namespace qx::platform {

namespace {

// Sizes in tenths of a millimetre.
constexpr PaperKind kPapers[] = {
    {1, "na_letter_8.5x11in", "Letter", 2159, 2794},
    {3, "na_ledger_11x17in", "Tabloid", 2794, 4318},
    {5, "na_legal_8.5x14in", "Legal", 2159, 3556},
    {7, "na_executive_7.25x10.5in", "Executive", 1842, 2667},
    {8, "iso_a3_297x420mm", "A3", 2970, 4200},
    {9, "iso_a4_210x297mm", "A4", 2100, 2970},
    {11, "iso_a5_148x210mm", "A5", 1480, 2100},
    {13, "jis_b5_182x257mm", "B5 (JIS)", 1820, 2570},
};

}  // namespace

QByteArray newDevMode(std::uint16_t driverExtra)
{
    QByteArray block(int(sizeof(DevMode)) + driverExtra, '\0');
    DevMode* dm = devModeOf(block);
    dm->dmSpecVersion = 0x0401;
    dm->dmSize = sizeof(DevMode);
    dm->dmDriverExtra = driverExtra;
    return block;
}

QByteArray copyDevMode(const QByteArray& block)
{
    const DevMode* dm = devModeOf(block);
    if (!dm || dm->dmSize < sizeof(DevMode))
        return {};
    const int size = int(dm->dmSize) + int(dm->dmDriverExtra);
    // A block that claims more bytes than it holds is refused, and bytes past the claimed size are
    // dropped: 220 public and 520 private bytes give 740.
    if (size > block.size())
        return {};
    return block.left(size);
}

void setDevModeText(char16_t (&field)[32], const QString& text)
{
    std::memset(field, 0, sizeof(field));
    // Longer text is cut to 31 units, so the last one stays zero and ends the text.
    const int n = std::min<int>(int(text.size()), 31);
    for (int i = 0; i < n; ++i)
        field[i] = text.at(i).unicode();
}

QString devModeText(const char16_t (&field)[32])
{
    // The bound of 32 ends the scan in a field filled without a closing zero.
    int n = 0;
    while (n < 32 && field[n])
        ++n;
    return QString::fromUtf16(field, n);
}

PaperKind paperKind(std::int16_t code)
{
    for (const PaperKind& kind : kPapers)
        if (kind.code == code)
            return kind;
    return {};
}

std::int16_t paperCodeOfMedia(const QString& media)
{
    for (const PaperKind& kind : kPapers)
        if (media == QLatin1String(kind.media))
            return kind.code;
    return 0;
}

std::int16_t paperCodeOfSize(int widthHundredthsMm, int lengthHundredthsMm)
{
    // Table sizes times 10 are hundredths, and 100 of those are 1 mm: A4's width of 2100 becomes
    // 21000 and accepts 20900 to 21100. Sides are not swapped, so A4 given as 29700 by 21000
    // yields 0.
    for (const PaperKind& kind : kPapers)
        if (std::abs(kind.width * 10 - widthHundredthsMm) <= 100 &&
            std::abs(kind.length * 10 - lengthHundredthsMm) <= 100)
            return kind.code;
    return 0;
}

}  // namespace qx::platform

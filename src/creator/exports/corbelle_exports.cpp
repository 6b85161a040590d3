// The C exports of libCorbelle.so; strings are UTF-16 with a terminating zero.
#include "creator/corbelle.h"
#include "creator/creator.h"

#include <new>

// Create hands its result out as a plain int, so the C header's numbers and the enum's have to
// agree; changing one side alone stops the build here.
static_assert(CORBELLE_DONE == qx::creator::kCreateDone &&
    CORBELLE_BAD_EXTENSION == qx::creator::kCreateBadExtension &&
    CORBELLE_NO_EXTENSION == qx::creator::kCreateNoExtension &&
    CORBELLE_FAILED == qx::creator::kCreateFailed &&
    CORBELLE_NO_WORD == qx::creator::kCreateNoWord &&
    CORBELLE_NO_EXCEL == qx::creator::kCreateNoExcel &&
    CORBELLE_NO_POWERPOINT == qx::creator::kCreateNoPowerPoint);

namespace {

// Copies up to the terminating zero, so the caller may reuse its buffer once the export returns; a
// null pointer gives a null QString.
QString textOf(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) void* CreateCreator()
{
    // Null when memory runs out, so no exception crosses the C boundary; the other exports accept
    // that null.
    return new (std::nothrow) qx::creator::CorbelleCreator;
}

__attribute__((visibility("default"))) void SetFileInfo(
    void* creator, const char16_t* source, const char16_t* output, int flag1, int flag2, int flag3)
{
    if (!creator)
        return;
    // Only the low eight bits of each flag survive: 256 arrives as 0, -1 as 255.
    qx::creator::SetFileInfo(*static_cast<qx::creator::CorbelleCreator*>(creator), textOf(source),
        textOf(output), std::uint8_t(flag1), std::uint8_t(flag2), std::uint8_t(flag3));
}

__attribute__((visibility("default"))) void SetPrinterName(void* creator, const char16_t* printer)
{
    if (creator)
        static_cast<qx::creator::CorbelleCreator*>(creator)->printer = textOf(printer);
}

// A null creator converts nothing: the empty-source answer.
__attribute__((visibility("default"))) int Create(void* creator)
{
    if (!creator)
        return qx::creator::kCreateBadExtension;
    return qx::creator::Create(*static_cast<const qx::creator::CorbelleCreator*>(creator));
}

__attribute__((visibility("default"))) void DestroyCreator(void* creator)
{
    // The cast restores the type CreateCreator made, so the record's strings are freed with it.
    delete static_cast<qx::creator::CorbelleCreator*>(creator);
}
}

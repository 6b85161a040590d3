#include "document/annot.h"

#include "document/core_annot.h"

#include <array>

namespace qx::document {

namespace {

// The last changes told, in a ring; older ones are forgotten (an index that missed them
// computes every box again).
constexpr std::uint64_t kKeptChanges = 4096;

struct ChangeRecord {
    std::array<const CReader_Annot*, kKeptChanges> ring {};
    std::uint64_t count = 0;
};

ChangeRecord& changeRecord()
{
    static ChangeRecord record;
    return record;
}

}  // namespace

void NoteAnnotBoxChanged(const CReader_Annot* annot)
{
    ChangeRecord& record = changeRecord();
    record.ring[record.count % kKeptChanges] = annot;
    ++record.count;
}

std::uint64_t AnnotBoxChangeCount()
{
    return changeRecord().count;
}

bool ForEachAnnotBoxChangeSince(
    std::uint64_t since, const std::function<void(const CReader_Annot*)>& each)
{
    const ChangeRecord& record = changeRecord();
    if (since > record.count || record.count - since > kKeptChanges)
        return false;
    for (std::uint64_t i = since; i < record.count; ++i)
        each(record.ring[i % kKeptChanges]);
    return true;
}

}  // namespace qx::document

int CReader_Annot::GetFlags()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? int(core->dictionary().get("F").toInt()) : 0;
}

QByteArray CReader_Annot::GetSubtype()
{
    CPE_CoreAnnot* core = GetPDFAnnot();
    return core ? core->subtype() : QByteArray();
}

// The owner-file-type filters that the host's Save As lists after its own PDF entry.
#pragma once

#include <functional>

#include <QString>

namespace qx::host {

// The filters the active document can be saved in, each followed by "|", in the order the
// host's SaveWithFormatHandler numbers them (from 2); empty without a host.
QString OwnerSaveFilters();
// Set by the host when its first handler is registered.
void SetOwnerSaveFiltersSource(std::function<QString()> source);

}  // namespace qx::host

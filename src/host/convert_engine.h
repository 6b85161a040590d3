// IReader_ConvertEngine: a converter of the active document into other file types, set on the
// host by a component outside the program (the program itself sets none).
#pragma once

#include <vector>

#include <QString>

#include "host/host_types.h"

class IReader_ConvertEngine {
public:
    virtual ~IReader_ConvertEngine() = default;
    // Converts the pages (0-based; empty for all) of the saved active document into `path`;
    // `type` is a conversion type (-1 Word 97-2003, 0 RTF, 1 HTML, 2 Excel 97-2003, 7 Word,
    // 8 Excel, 9 PowerPoint). 0 when the conversion failed.
    virtual BOOL ConvertDocument(int type, const QString& path, const std::vector<int>& pages,
        int flag, const QString& options) = 0;
};

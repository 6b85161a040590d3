// A PDF file made of the given object bodies, numbered from 1, with object 1 as the catalog.
#pragma once

#include <QByteArray>

#include <cstdio>
#include <string>
#include <vector>

namespace qx::test {

// Each object's byte offset is noted just before it is appended, since the cross-reference table
// must point at its "N 0 obj" line. The table has one entry more than there are objects, for the
// free entry 0.
inline QByteArray pdfFromObjects(const std::vector<std::string>& objects)
{
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[32];
        // An entry must be exactly 20 bytes, hence the space before the newline; the first object
        // gives 0000000009.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
        " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return QByteArray(out.data(), qsizetype(out.size()));
}

}  // namespace qx::test

// A PDF written from numbered objects, with a correct cross-reference table.
#pragma once

#include <QByteArray>

#include <string>
#include <vector>

namespace qx::forms::test {

// A PDF of the objects 1..n (object i is objects[i - 1]). Object 1 is the catalog; a stream is
// written as "<<dict>>stream\n...\nendstream".
inline QByteArray makePdf(const std::vector<std::string>& objects)
{
    QByteArray out = "%PDF-1.7\n";
    std::vector<int> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(int(out.size()));
        out += QByteArray::number(int(i + 1)) + " 0 obj\n" + QByteArray::fromStdString(objects[i]) +
            "\nendobj\n";
    }
    const int xref = int(out.size());
    out += "xref\n0 " + QByteArray::number(int(objects.size() + 1)) + "\n0000000000 65535 f \n";
    for (int offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(int(objects.size() + 1)) +
        " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

}  // namespace qx::forms::test

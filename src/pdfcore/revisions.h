// The revisions of a loaded file: its bytes as read, the objects a byte region of it defines,
// the deep comparison of objects and the check of its signed revisions.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <utility>
#include <vector>

#include "pdfcore/document.h"
#include "pdfcore/object.h"

namespace qx::pdfcore {

// The bytes the document was read from (the file as loaded or last saved); empty for a
// document without any, such as a blank one.
QByteArray loadedFileBytes(const Document& document);

// The numbers of the indirect objects whose definitions begin in [begin, end) of the loaded
// file, by the offsets of its cross-reference sections (every revision's), ascending and each
// once. An object kept in an object stream counts where that stream is defined.
std::vector<int> objectNumbersInRegion(const Document& document, int64_t begin, int64_t end);

// Where the latest definition of indirect object `number` begins in the bytes the document was
// read from, and those bytes up to and including its "endobj"; false when the object is not
// stored there on its own (free, in an object stream, or no bytes were read).
bool objectInLoadedFile(const Document& document, int number, int64_t* offset, QByteArray* raw);

// The values are equal through every level: dictionaries key by key, arrays element by element,
// numbers within `tolerance`, strings and names by their bytes, two references to one object
// number alike and otherwise by what they point at, streams by their decoded data and their
// dictionaries (less the entries that only describe the encoding). The objects may come from
// two documents.
bool objectsDeepEqual(const Object& a, const Object& b, double tolerance = 0);

// One cross-reference section of the loaded file: where it ends (the first "%%EOF" line after
// its start, included; -1 when it has none) and the objects it defines (number and offset; a member of an object stream at
// its stream's offset).
struct XrefSection {
    int64_t end = 0;
    std::vector<std::pair<int, int64_t>> objects;
};
// The sections from the oldest to the latest, and whether the file had to be repaired (its
// cross-reference data did not describe it), in which case they do not describe the file.
struct FileLayout {
    bool repaired = false;
    std::vector<XrefSection> sections;
};
FileLayout fileLayout(const Document& document);

// The number of the indirect object the value is (a reference, or the resolved object itself);
// 0 for a direct value inside another object.
int indirectNumberOf(const Object& value);

// The file has more than one revision and a later one changes what a signature of an earlier
// one locks.
bool hasUnsafeSignature(const Document& document);

}  // namespace qx::pdfcore

// Writing documents: full rewrite or incremental append, to a file or to memory.
#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QString>

#include "pdfcore/document.h"

namespace qx::pdfcore {

enum class Encryption {
    Keep,     // as the document is (none for an unencrypted one)
    None,     // remove encryption
    Rc4_40,   // revision 2
    Rc4_128,  // revision 3
    Aes128,   // revision 4
    Aes256,   // revision 6
};

struct SaveOptions {
    bool incremental = false;  // append the changes to the original bytes
    // Full save only: object streams and a cross-reference stream, written by qpdf from MuPDF's
    // file; when qpdf reads that file with other pages than MuPDF, MuPDF's file is the result.
    bool objectStreams = false;
    bool compress = true;         // Flate-compress streams stored uncompressed
    bool garbageCollect = false;  // full save only: drop unreachable objects and renumber
    Encryption encryption = Encryption::Keep;
    QString userPassword;
    QString ownerPassword;
    uint32_t permissions = 0xFFFFFFFFu;  // Permission bits granted; the reserved bits are fixed up
    // Called at the steps of the writing with the share done so far (0-100), never while the
    // document is locked; answering false stops the save with PdfError(Aborted), before a file
    // is replaced.
    std::function<bool(int percent)> progress;
    // saveToFile: the file is flushed to disk before it replaces the target. Without, it is
    // renamed into place unflushed (one flush of the folder later keeps many files safe).
    bool flush = true;
};

// What a save did beyond writing the bytes asked for.
struct SaveReport {
    // An incremental save wrote the whole file instead: the document had to be repaired when it
    // was read, or the file last written has object streams (an append would not match it).
    bool wroteInFull = false;
};

// After a save the document reads from what was written, so full, incremental and encrypting
// saves can follow one another: an incremental save appends to the output of the last save
// (the bytes first read before any save). An encrypting save leaves the document encrypted
// that way, unlocked with the new owner password (the user password when no owner password
// was given).
//
// Throws PdfError: Aborted when the progress callback stops the save, InvalidArgument for
// impossible combinations (incremental with a change of encryption or with object streams,
// incremental of a document that has no original bytes), FileError when the file cannot be
// written, Damaged when what would be written does not read back with every page the document
// has (a document that lost its catalog to damage, or one whose objects MuPDF can only read as
// different pages), Failed otherwise. A save never hands out a file that does not reopen.
QByteArray saveToMemory(
    const Document& document, const SaveOptions& options = {}, SaveReport* report = nullptr);
// Writes atomically: the file is replaced only once the whole output is ready.
void saveToFile(const Document& document, const QString& path, const SaveOptions& options = {},
    SaveReport* report = nullptr);

// False when an incremental save would write the whole file (see SaveReport::wroteInFull).
bool canAppendIncrementally(const Document& document);

}  // namespace qx::pdfcore

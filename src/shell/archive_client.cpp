// libarchive, loaded when the OCR add-on is first unpacked: it brings the compression and XML
// libraries of every format it reads, which a start does not need.

#include "platform/lazy_library.h"

#include <archive.h>
#include <archive_entry.h>

#ifndef QX_ARCHIVE_SONAME
// Used only when the build does not define the name itself. The suffix is the library's ABI
// number, so it has to fit the archive.h this file is compiled against.
#define QX_ARCHIVE_SONAME "libarchive.so.13"
#endif

// Supplies the library name to every forwarder below, so a declaration gives just the return type,
// name, parameters, arguments to pass on, and the failed value.
#define QX_ARCHIVE(ret, name, params, args, failed)                                                \
    QX_LAZY_FORWARD(QX_ARCHIVE_SONAME, ret, name, params, args, failed)

// The failed values follow libarchive's own error results: nullptr for a handle, ARCHIVE_FATAL for
// a status. ARCHIVE_FATAL is negative, so from archive_read_data it cannot be mistaken for a byte
// count or for 0, the end of the data.
QX_ARCHIVE(struct archive*, archive_read_new, (void), (), nullptr)
QX_ARCHIVE(int, archive_read_free, (struct archive * a), (a), ARCHIVE_OK)
QX_ARCHIVE(int, archive_read_support_format_7zip, (struct archive * a), (a), ARCHIVE_FATAL)
QX_ARCHIVE(int, archive_read_support_format_zip, (struct archive * a), (a), ARCHIVE_FATAL)
QX_ARCHIVE(int, archive_read_support_filter_all, (struct archive * a), (a), ARCHIVE_FATAL)
QX_ARCHIVE(int, archive_read_open_filename,
    (struct archive * a, const char* filename, size_t blockSize), (a, filename, blockSize),
    ARCHIVE_FATAL)
QX_ARCHIVE(int, archive_read_next_header, (struct archive * a, struct archive_entry** entry),
    (a, entry), ARCHIVE_FATAL)
QX_ARCHIVE(la_ssize_t, archive_read_data, (struct archive * a, void* buffer, size_t size),
    (a, buffer, size), ARCHIVE_FATAL)
QX_ARCHIVE(int, archive_read_data_skip, (struct archive * a), (a), ARCHIVE_FATAL)
QX_ARCHIVE(la_int64_t, archive_filter_bytes, (struct archive * a, int n), (a, n), 0)
QX_ARCHIVE(const char*, archive_entry_pathname, (struct archive_entry * entry), (entry), nullptr)
QX_ARCHIVE(mode_t, archive_entry_filetype, (struct archive_entry * entry), (entry), 0)
QX_ARCHIVE(int, archive_entry_mtime_is_set, (struct archive_entry * entry), (entry), 0)
QX_ARCHIVE(time_t, archive_entry_mtime, (struct archive_entry * entry), (entry), 0)

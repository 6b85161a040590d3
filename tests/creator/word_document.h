// A small Word document made by the test: one paragraph per text, zipped by libarchive. The
// text names its font (DejaVu Sans, which the tests' machines have) so that the office program
// lays it out alike whatever the machine's default font is.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QStringList>

#include <utility>

namespace qx::creator::test {

// Builds the bytes of a small Word file in memory and hands them back without touching the disk.
// The paragraphs become the body's XML, which goes into the last of three parts; libarchive then
// writes the parts one after another into a zip held in a byte array, cut at the end to what was
// used. The texts enter the markup as they are, so a caller gives them already escaped for XML. An
// empty list gives a document with an empty body.
inline QByteArray wordDocument(const QStringList& paragraphs)
{
    QByteArray body;
    for (const QString& p : paragraphs)
        body += "<w:p><w:r><w:rPr><w:rFonts w:ascii=\"DejaVu Sans\" w:hAnsi=\"DejaVu Sans\" "
                "w:cs=\"DejaVu Sans\"/></w:rPr><w:t>" +
            p.toUtf8() + "</w:t></w:r></w:p>";
    const std::pair<const char*, QByteArray> parts[] = {
        {"[Content_Types].xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
            "Extension=\"rels\" "
            "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default "
            "Extension=\"xml\" ContentType=\"application/xml\"/><Override "
            "PartName=\"/word/document.xml\" "
            "ContentType=\"application/"
            "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
        {"_rels/.rels",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
            "Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
            "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"word/document.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
                body + "</w:body></w:document>"},
    };
    // The whole archive has to fit these 65536 bytes, since libarchive fills the memory it is
    // given and does not grow it.
    QByteArray zip(1 << 16, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, zip.data(), size_t(zip.size()), &used);
    for (const auto& [name, data] : parts) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        // The size goes into the entry before its header is written, and is the count of bytes
        // that archive_write_data then delivers.
        archive_entry_set_size(e, data.size());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    // The close writes the zip's central directory, so the count in used is final only after it,
    // and the array is cut below, not earlier.
    archive_write_close(a);
    archive_write_free(a);
    zip.resize(qsizetype(used));
    return zip;
}

}  // namespace qx::creator::test

#include "pdfcore/save.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryFile>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfcore/document_internal.h"

namespace qx::pdfcore {

using detail::DocLock;
using detail::guarded;

namespace {

struct Output {
    fz_buffer* buf = nullptr;
    fz_output* out = nullptr;
    ~Output()
    {
        fz_context* ctx = Context::ctx();
        if (out)
            fz_drop_output(ctx, out);
        if (buf)
            fz_drop_buffer(ctx, buf);
    }
};

int mupdfEncryption(Encryption e)
{
    switch (e) {
    case Encryption::Keep:
        return PDF_ENCRYPT_KEEP;
    case Encryption::None:
        return PDF_ENCRYPT_NONE;
    case Encryption::Rc4_40:
        return PDF_ENCRYPT_RC4_40;
    case Encryption::Rc4_128:
        return PDF_ENCRYPT_RC4_128;
    case Encryption::Aes128:
        return PDF_ENCRYPT_AES_128;
    case Encryption::Aes256:
        return PDF_ENCRYPT_AES_256;
    }
    return PDF_ENCRYPT_KEEP;
}

void copyPassword(char (&dst)[128], const QString& pw)
{
    const QByteArray utf8 = pw.toUtf8();
    if (utf8.size() >= 128)
        throw PdfError(Status::InvalidArgument, std::string("password too long"));
    std::memcpy(dst, utf8.constData(), utf8.size());
    dst[utf8.size()] = 0;
}

// The bytes MuPDF read the document from.
QByteArray originalBytes(pdf_document* doc)
{
    if (!doc->file)
        throw PdfError(
            Status::InvalidArgument, std::string("the document has no original file to append to"));
    fz_stream* file = doc->file;
    Output o;
    o.buf = guarded(
        [&](fz_context* ctx) {
            fz_seek(ctx, file, 0, SEEK_SET);
            return fz_read_all(ctx, file, 1 << 16);
        },
        Status::FileError);
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(Context::ctx(), o.buf, &data);
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
}

// Tells the callback; a false answer aborts.
void step(const SaveOptions& options, int percent)
{
    if (options.progress && !options.progress(percent))
        throw PdfError(Status::Aborted, std::string("the save was cancelled"));
}

// Forwards qpdf's percentages (mapped into 50-95) and remembers a stop.
class QpdfProgress : public QPDFWriter::ProgressReporter {
public:
    explicit QpdfProgress(const SaveOptions& options)
        : options_(options)
    {}
    void reportProgress(int percent) override
    {
        if (options_.progress && !options_.progress(50 + percent * 45 / 100)) {
            aborted = true;
            throw std::runtime_error("cancelled");
        }
    }
    bool aborted = false;

private:
    const SaveOptions& options_;
};

// Rewrites a PDF with object streams and a cross-reference stream, keeping its encryption.
QByteArray withObjectStreams(
    const QByteArray& pdf, const QByteArray& password, const SaveOptions& options)
{
    auto reporter = std::make_shared<QpdfProgress>(options);
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processMemoryFile(
            "document", pdf.constData(), static_cast<size_t>(pdf.size()), password.constData());
        QPDFWriter w(q);
        w.setOutputMemory();
        w.setObjectStreamMode(qpdf_o_generate);
        w.setDecodeLevel(qpdf_dl_none);
        w.setPreserveEncryption(true);
        if (options.progress)
            w.registerProgressReporter(reporter);
        w.write();
        auto buffer = w.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
            static_cast<qsizetype>(buffer->getSize()));
    } catch (const std::exception& e) {
        if (reporter->aborted)
            throw PdfError(Status::Aborted, std::string("the save was cancelled"));
        throw PdfError(Status::Failed, std::string("writing object streams failed: ") + e.what());
    }
}

// MuPDF appends only to a file it can read back: the original bytes go to a temporary file,
// the update is appended there, and the whole file is the result.
QByteArray appendIncrementally(pdf_document* doc, const pdf_write_options& opts)
{
    const QByteArray original = originalBytes(doc);
    QTemporaryFile tmp(QDir::tempPath() + QStringLiteral("/qx-incremental-XXXXXX.pdf"));
    if (!tmp.open() || tmp.write(original) != original.size() || !tmp.flush())
        throw PdfError(Status::FileError, std::string("cannot write a temporary file"));
    const QByteArray path = QFile::encodeName(tmp.fileName());
    guarded([&](fz_context* c) { pdf_save_document(c, doc, path.constData(), &opts); });
    QFile in(tmp.fileName());
    if (!in.open(QIODevice::ReadOnly))
        throw PdfError(Status::FileError, std::string("cannot read a temporary file"));
    return in.readAll();
}

}  // namespace

namespace {

// The MuPDF part of a save, with the document locked. `qpdfPassword` receives the password that
// the object-stream pass needs to keep or apply the encryption.
QByteArray serialise(const Document& document, const SaveOptions& options, QByteArray* qpdfPassword)
{
    DocLock l(detail::coreOf(document));
    pdf_document* doc = l.doc();
    fz_context* ctx = Context::ctx();
    if (document.needsPassword())
        throw PdfError(Status::NeedsPassword, std::string("the document is locked"));
    if (options.incremental) {
        if (options.encryption != Encryption::Keep)
            throw PdfError(Status::InvalidArgument,
                std::string("an incremental save cannot change the encryption"));
        if (options.objectStreams || options.garbageCollect)
            throw PdfError(Status::InvalidArgument,
                std::string("object streams and garbage collection need a full save"));
        if (!pdf_can_be_saved_incrementally(ctx, doc))
            throw PdfError(Status::InvalidArgument,
                std::string("the document cannot be saved incrementally (repaired)"));
    }
    const bool encrypting =
        options.encryption != Encryption::Keep && options.encryption != Encryption::None;
    const bool keepsEncryption = options.encryption == Encryption::Keep && doc->crypt != nullptr;

    pdf_write_options opts = pdf_default_write_options;
    opts.do_incremental = options.incremental ? 1 : 0;
    opts.do_compress = options.compress ? 1 : 0;
    opts.do_compress_images = options.compress ? 1 : 0;
    opts.do_compress_fonts = options.compress ? 1 : 0;
    opts.do_garbage = options.garbageCollect ? 2 : 0;
    opts.do_encrypt = mupdfEncryption(options.encryption);
    if (encrypting) {
        copyPassword(opts.upwd_utf8, options.userPassword);
        copyPassword(opts.opwd_utf8,
            options.ownerPassword.isEmpty() ? options.userPassword : options.ownerPassword);
        // Bits 1-2 clear, 7-8 and 13-32 set (ISO 32000 table 22).
        opts.permissions = static_cast<int>((options.permissions & ~3u) | 0xFFFFF0C0u);
    }
    if (keepsEncryption && options.objectStreams && !l.core().password)
        throw PdfError(
            Status::InvalidArgument, std::string("the password of the document is not known"));
    if (keepsEncryption && l.core().password)
        *qpdfPassword = l.core().password->toUtf8();
    else if (encrypting)
        *qpdfPassword = QByteArray(opts.opwd_utf8[0] ? opts.opwd_utf8 : opts.upwd_utf8);
    if (options.incremental)
        return appendIncrementally(doc, opts);

    Output o;
    o.buf = guarded([](fz_context* c) { return fz_new_buffer(c, 64 * 1024); });
    fz_buffer* buf = o.buf;
    o.out = guarded([&](fz_context* c) { return fz_new_output_with_buffer(c, buf); });
    fz_output* out = o.out;
    guarded([&](fz_context* c) {
        pdf_write_document(c, doc, out, &opts);
        fz_close_output(c, out);
    });
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(len));
}

}  // namespace

QByteArray saveToMemory(const Document& document, const SaveOptions& options)
{
    step(options, 0);
    QByteArray qpdfPassword;
    QByteArray result = serialise(document, options, &qpdfPassword);
    step(options, 50);
    if (options.incremental || !options.objectStreams)
        return result;
    return withObjectStreams(result, qpdfPassword, options);
}

void saveToFile(const Document& document, const QString& path, const SaveOptions& options)
{
    const QByteArray bytes = saveToMemory(document, options);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw PdfError(
            Status::FileError, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size())
        throw PdfError(
            Status::FileError, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    step(options, 99);  // the last chance to stop: the file is replaced below
    if (!file.commit())
        throw PdfError(
            Status::FileError, QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace qx::pdfcore

// The end of a print job after the PDF file is written: the printer's plug-ins stamp it, the
// security settings of the job encrypt it (passwords, or certificate recipients), the secrets
// are erased from the job's settings, and the proxy program beside the driver gets the path.
#pragma once

#include "fxc_printcore/fxc_core_module.h"
#include "platform/files/file_writer.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace qx::fxc {

// The /P value of the permission settings (PrintAllow 0-2, ChangeAllow 0-4, TextAccess and
// CopyContext 0-1; other values leave their bits unchanged).
std::int32_t PermissionBits(int printAllow, int changeAllow, int textAccess, int copyContext);

// What the run did.
enum class PostProcessResult {
    Done,         // rewritten or left as it was; the proxy program was started
    Skipped,      // no settings core, the file did not parse, or no store: nothing more done
    OutputFailed  // the protected file could not be written: the output was removed (emptied
                  // and made unreadable where its folder keeps it)
};

// Erases the job's passwords and document key from its settings file (a job that fails or is
// cancelled keeps none of them).
void EraseJobSecrets(IFXC_CoreModule* core);

// The proxy program: "QelPrinter_Proxy" in the folder of the library holding this code.
QString ProxyProgramPath();

// Whether RunPostProcessing rewrites the job's file: the job has its own settings file and a
// plug-in is enabled or the settings ask for encryption.
bool PostProcessingRewrites(IFXC_CoreModule* core);

// Runs the post-processing on the written file `output` with the process's settings core. The
// file is reparsed when a plug-in is enabled or the job's settings ask for encryption.
// `proxy` is the program started at the end ("-o", "1", "-c", output), waited for; an empty
// path or one that cannot be started is passed over. The rewritten file replaces the output
// atomically (a new file in the same folder, flushed, renamed over it): a stamp that cannot be
// written leaves the output as it was and no temporary beside it.
// `written`, when given, is the file the driver wrote in place of `output` (in the user's private
// folder, while `output` held an empty file): it is read instead, the result replaces `output`
// atomically with the mode `output` has, and `written` is removed whatever happens. A file left
// as written (nothing to rewrite, a stamp that failed) is moved to `output` the same way; a
// protected file that fails leaves neither file readable. `outputOptions` go to each write of
// `output` (mustBeNew: a name someone else took meanwhile is left to them).
PostProcessResult RunPostProcessing(IFXC_CoreModule* core, const QString& output,
    const QString& proxy, const QString& written = {},
    const qx::platform::FileWriteOptions& outputOptions = {});

// A job's certificate encryption as read from its settings. It is written as /Filter
// /Adobe.PubSec, /SubFilter /adbe.pkcs7.s5, /V 4, /R 131102, the default crypt filter (/AESV2 or
// /V2) with the envelopes as /Recipients in order, /StmF and /StrF, /EncryptMetadata.
struct PublicKeySettings {
    bool aes = false;
    bool encryptMetadata = true;
    QByteArray fileKey;  // 16 bytes
    std::vector<QByteArray> envelopes;
};

}  // namespace qx::fxc

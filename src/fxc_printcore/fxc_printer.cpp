/*
 * Answers questions about a CUPS queue: whether it exists and which paper forms it offers. Open
 * checks the name with CUPS but keeps just the name, so EnumForms looks the queue up again and
 * reports its state at that moment. A form list set for testing replaces both lookups for the
 * whole process. The last error is held per thread, and the printer methods here do not set it.
 */
#include "fxc_printcore/fxc_printer.h"

#include "platform/printer_devmode.h"

#include <QByteArray>

#include <cups/cups.h>
#include <cups/pwg.h>

namespace qx::fxc {

namespace {

thread_local std::uint32_t t_lastError = 0;
std::optional<std::vector<FXC_Form>>& formsForTesting()
{
    static auto& forms = *new std::optional<std::vector<FXC_Form>>;  // outlives the unload
    return forms;
}

// The medium's self-describing name without what CUPS adds after its size ("_borderless" when
// the queue prints to the edges, a type or source): "iso_a4_210x297mm".
QByteArray mediumKey(const char* media)
{
    // Finds the third underscore and cuts there: in "iso_a4_210x297mm_borderless" they stand at 3,
    // 6 and 16, so the first 16 characters stay. A name with fewer than three comes back whole.
    const QByteArray name(media);
    qsizetype at = -1;
    for (int part = 0; part < 3; ++part) {
        at = name.indexOf('_', at + 1);
        if (at < 0)
            return name;
    }
    return name.left(at);
}

}  // namespace

void SetLastError(std::uint32_t error)
{
    t_lastError = error;
}

std::uint32_t GetLastError()
{
    return t_lastError;
}

std::unique_ptr<CFXC_Printer> CFXC_Printer::Open(const QString& name, bool allAccess)
{
    if (name.isEmpty())
        return nullptr;
    // With a test list set, a printer of whatever non-empty name opens without asking CUPS.
    if (!formsForTesting()) {
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.toUtf8().constData(), nullptr);
        if (!dest)
            return nullptr;
        cupsFreeDests(1, dest);
    }
    auto printer = std::unique_ptr<CFXC_Printer>(new CFXC_Printer);
    printer->m_name = name;
    printer->m_allAccess = allAccess;
    return printer;
}

void CFXC_Printer::SetFormsForTesting(std::optional<std::vector<FXC_Form>> forms)
{
    formsForTesting() = std::move(forms);
}

std::optional<std::vector<FXC_Form>> CFXC_Printer::EnumForms() const
{
    if (formsForTesting())
        return formsForTesting();
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, m_name.toUtf8().constData(), nullptr);
    if (!dest)
        return std::nullopt;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        cupsFreeDests(1, dest);
        return std::nullopt;
    }
    std::vector<FXC_Form> forms;
    const int count =
        cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; ++i) {
        cups_size_t size {};
        if (!cupsGetDestMediaByIndex(
                CUPS_HTTP_DEFAULT, dest, info, i, CUPS_MEDIA_FLAGS_DEFAULT, &size))
            continue;
        FXC_Form form;
        const QByteArray key = mediumKey(size.media);
        const pwg_media_t* pwg = pwgMediaForPWG(key.constData());
        form.name = QString::fromUtf8(pwg && pwg->ppd ? pwg->ppd : size.media);
        // A named medium has its exact size; the queue's may be rounded to points.
        form.width = (pwg && pwg->width > 0 ? pwg->width : size.width) / 10;
        // CUPS gives hundredths of a millimetre, so A4's length of 29700 becomes 2970 tenths.
        form.length = (pwg && pwg->length > 0 ? pwg->length : size.length) / 10;
        // The name is tried first; the queue's own size decides when the name has no code, and 256
        // stands for neither.
        std::int16_t code = qx::platform::paperCodeOfMedia(QString::fromUtf8(key));
        if (!code)
            code = qx::platform::paperCodeOfSize(size.width, size.length);
        form.paper = code ? code : 256;
        // Variants of one medium, such as plain and borderless A4, share a form name; the first
        // one listed is kept.
        bool seen = false;
        for (const FXC_Form& f : forms)
            seen = seen || f.name == form.name;
        if (!seen)
            forms.push_back(form);
    }
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return forms;
}

}  // namespace qx::fxc

// A printer handle on a CUPS queue, its form list (the queue's media) and the thread's last
// error, in place of the spooler's printer functions.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace qx::fxc {

inline constexpr std::uint32_t ERROR_INVALID_PARAMETER = 87;
inline constexpr std::uint32_t ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr std::uint32_t ERROR_MORE_DATA = 234;

// The calling thread's last error.
void SetLastError(std::uint32_t error);
std::uint32_t GetLastError();

// One form: its name and size in tenths of a millimetre, and its paper code (the device-mode
// paper size of the medium, 256 for one without a code).
struct FXC_Form {
    QString name;
    int width = 0;
    int length = 0;
    int paper = 256;
};

// An open printer.
class CFXC_Printer {
public:
    // Null when the queue does not exist.
    static std::unique_ptr<CFXC_Printer> Open(const QString& name, bool allAccess = false);
    const QString& name() const { return m_name; }
    bool allAccess() const { return m_allAccess; }
    // The queue's media in its order ("A4", "Letter"... as the PPD names them); nullopt when
    // the queue cannot be asked.
    std::optional<std::vector<FXC_Form>> EnumForms() const;

    // Sets the form list every printer gives; nullopt asks the queues again (tests).
    static void SetFormsForTesting(std::optional<std::vector<FXC_Form>> forms);

private:
    QString m_name;
    bool m_allAccess = false;
};

using HANDLE = void*;
// The handle of a printer as the driver interface passes it.
inline HANDLE ToHandle(CFXC_Printer* printer)
{
    return printer;
}
inline CFXC_Printer* FromHandle(HANDLE handle)
{
    return static_cast<CFXC_Printer*>(handle);
}

}  // namespace qx::fxc

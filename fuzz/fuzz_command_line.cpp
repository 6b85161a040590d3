// The command line, as the program gets it and as other processes hand theirs over: the input
// split at NUL bytes into arguments is parsed, and every switch answers its values.
#include "fuzz_common.h"
#include "shell/command_line.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QStringList arguments {QStringLiteral("QuorixPDF")};
    for (const QByteArray& part : qx::fuzz::bytesOf(data, size).split('\0'))
        arguments << QString::fromUtf8(part);
    CPE_CommandLine line;
    line.Parse(arguments);
    (void)IsEmbeddingCommandLine(arguments.join(u' '));
    for (const QString& name : line.SwitchNames()) {
        const int count = line.CountSwitchValues(name);
        for (int i = -1; i <= count; ++i) {
            QString value;
            line.GetSwitchValue(value, name, i, QString());
            try {
                line.GetSwitchValueAt(value, name, i);
            } catch (int) {}
        }
    }
    // A second command line parsed into the same object, as from another process.
    CPE_CommandLine again;
    again.CopyFrom(line);
    again.Parse(arguments);
    return 0;
}

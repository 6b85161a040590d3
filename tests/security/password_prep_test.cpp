// AES-256 passwords prepared as SASLprep says: the non-ASCII spaces become a space, some
// characters nothing, and a file pyHanko (which prepares them too) protected opens with the
// password as typed and as prepared.
#include "pyhanko.h"

#include "pdfcore/document.h"
#include "pdfcore/standard_security.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qx::pdfcore::Document;
using qx::pdfcore::Status;
using namespace qx::security::test;

QString around(char32_t c)
{
    const char32_t text[3] = {U'a', c, U'b'};
    return QString::fromUcs4(text, 3);
}

TEST(PasswordPreparation, NonAsciiSpacesAreSpacesAndTheirNeighboursAreNot)
{
    const struct {
        char32_t c;
        const char* prepared;
    } cases[] = {
        // Every non-ASCII space, the ends of the U+2000 block included.
        {0x00A0, "a b"},
        {0x1680, "a b"},
        {0x2000, "a b"},
        {0x2003, "a b"},
        {0x200A, "a b"},
        {0x200B, "a b"},
        {0x202F, "a b"},
        {0x205F, "a b"},
        {0x3000, "a b"},
        // Mapped to nothing: the soft hyphen, the zero-width joiners, the word joiner.
        {0x00AD, "ab"},
        {0x200C, "ab"},
        {0x200D, "ab"},
        {0x2060, "ab"},
        // Beside them, kept as they are.
        {0x0020, "a b"},
        {0x2010,
            "a\xe2\x80\x90"
            "b"},
        {0x205E,
            "a\xe2\x81\x9e"
            "b"},
        {0x3001,
            "a\xe3\x80\x81"
            "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(unsigned(c.c));
        EXPECT_EQ(qx::pdfcore::detail::saslPrep(around(c.c)), QByteArray(c.prepared));
    }
}

TEST(PasswordPreparation, AFileAPeerProtectedWithANonAsciiSpaceOpens)
{
    const QString python = pyhankoPython();
    if (python.isEmpty())
        GTEST_SKIP() << "pyHanko is not installed (scripts/setup.sh installs it, or set "
                        "QX_PYHANKO to its virtual environment)";
    QTemporaryDir dir;
    for (const char32_t space : {char32_t(0x00A0), char32_t(0x2003), char32_t(0x3000)}) {
        SCOPED_TRACE(unsigned(space));
        const QString typed = around(space);
        const QString path = dir.filePath(QStringLiteral("protected.pdf"));
        const std::map<QString, QString> out =
            runPyhankoScript(python, QStringLiteral(QX_SECURITY_TESTS_DIR "/pyhanko_protect.py"),
                {path, QString::fromLatin1(typed.toUtf8().toHex())});
        ASSERT_EQ(out.count(QStringLiteral("written")), 1u);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(Document::openMemory(bytes).status, Status::NeedsPassword);
        EXPECT_EQ(Document::openMemory(bytes, typed).status, Status::Ok);
        EXPECT_EQ(Document::openMemory(bytes, QStringLiteral("a b")).status, Status::Ok);
        EXPECT_EQ(Document::openMemory(bytes, QStringLiteral("ab")).status, Status::WrongPassword);
    }
}

}  // namespace

// The language-file reader: the input is the plain text of a language file, enciphered as the
// files are shipped, read back, and its texts looked up.
#include "fuzz_common.h"
#include "host/arc4.h"
#include "host/lang.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
// Set once by LLVMFuzzerInitialize before the first input; each run then rewrites the same
// lang.xml in this folder.
QTemporaryDir* g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qx::fuzz::quietLogging();
    g_dir = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes = qx::fuzz::bytesOf(data, size);
    // RC4 is its own inverse, so the loader's deciphering gives back the fuzz input and the
    // mutations reach the XML reader instead of turning into noise.
    qx::host::arc4Crypt(bytes, qx::host::kLanguageFileKey);
    const QString path = g_dir->path() + QStringLiteral("/lang.xml");
    {
        // The inner scope closes the file, which flushes it, before LoadLanguageXml opens it by
        // path.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(bytes);
    }
    qx::host::LanguageTreePtr tree = LoadLanguageXml(path);
    if (!tree)
        return 0;
    const qx::host::LanguageTree* root = tree.get();
    QString out;
    for (const char* category : {"Strings", "Dialogs", "Menus"})
        for (const char* id : {"5238", "100", "128", "|1", "0"})
            LookupLanguageText(out, root, "QelPDF", category, QString::fromLatin1(id),
                QStringLiteral("5"), "text");
    // The lookups through root come first, because this move gives the tree away; LoadLangString
    // takes no tree and works on the one set here.
    SetLanguageTree(std::move(tree));
    for (unsigned id : {5238u, 61698u, 5131u, 0u})
        LoadLangString(out, "QelPDF", id);
    (void)qx::host::UnescapeLanguageText(out);
    UnloadLanguageXml();
    return 0;
}

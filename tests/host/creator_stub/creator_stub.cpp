// A stand-in for the PDF creation library: each call is appended as a line to the file named by
// QX_CREATOR_LOG; CreateCreator answers null while QX_CREATOR_NULL is set, and Create answers
// QX_CREATOR_RESULT (0 without it).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Creator {
    int calls = 0;
};

std::string narrow(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s)
        out += *s < 0x80 ? char(*s) : '?';
    return out;
}

void log(const std::string& line)
{
    const char* path = std::getenv("QX_CREATOR_LOG");
    if (!path)
        return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fputs((line + "\n").c_str(), f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" {

void* CreateCreator()
{
    log("CreateCreator");
    return std::getenv("QX_CREATOR_NULL") ? nullptr : new Creator;
}

void SetFileInfo(void* creator, const char16_t* source, const char16_t* output, int a, int b, int c)
{
    log("SetFileInfo " + std::string(creator ? "creator " : "null ") + narrow(source) + " " +
        narrow(output) + " " + std::to_string(a) + std::to_string(b) + std::to_string(c));
}

void SetPrinterName(void* creator, const char16_t* name)
{
    (void)creator;
    log("SetPrinterName " + narrow(name));
}

int Create(void* creator)
{
    (void)creator;
    log("Create");
    const char* result = std::getenv("QX_CREATOR_RESULT");
    return result ? std::atoi(result) : 0;
}

void DestroyCreator(void* creator)
{
    log("DestroyCreator");
    delete static_cast<Creator*>(creator);
}
}

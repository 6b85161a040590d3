// Every bench answers --help (or -h) with its usage, before it makes or runs anything.
#pragma once

#include <cstdio>
#include <cstring>

namespace qx::bench {

// True (after printing `usage`) when the arguments ask for help.
inline bool answerHelp(int argc, char** argv, const char* usage)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return true;
        }
    return false;
}

}  // namespace qx::bench

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/objects.h>

#include <QByteArray>

#include <thread>
#include <vector>

// Each test runs in a process of its own: these are the functions' first calls, made by several
// threads at once, with all six argument registers in use.
TEST(CryptoLibrary, FirstCallsFromManyThreadsAtOnceGetTheLibrarysAnswers)
{
    constexpr int kThreads = 8;
    std::vector<QByteArray> digests(kThreads);
    std::vector<std::string> names(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            unsigned char md[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            if (EVP_Digest("abc", 3, md, &size, EVP_sha256(), nullptr) == 1)
                digests[i] = QByteArray(reinterpret_cast<const char*>(md), int(size)).toHex();
            names[i] = OBJ_nid2sn(NID_sha256);
        });
    for (std::thread& t : threads)
        t.join();
    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(digests[i], "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(names[i], "SHA256");
    }
}

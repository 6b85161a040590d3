/* The creation library's exports used from C through its plain header: an image made into a
 * PDF, and an output that is the source itself (by name, through a link, through a hard link)
 * refused with the source left as it was. */
#include "creator/corbelle.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond);                     \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

static void toUtf16(const char* text, char16_t* out, size_t size)
{
    size_t i = 0;
    for (; text[i] && i + 1 < size; ++i)
        out[i] = (char16_t)(unsigned char)text[i];
    out[i] = 0;
}

static long readFile(const char* path, unsigned char* buf, long size)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return -1;
    const long n = (long)fread(buf, 1, (size_t)size, f);
    fclose(f);
    return n;
}

/* A 2 x 2 pixel, 24-bit BMP. */
static int writeBmp(const char* path)
{
    static const unsigned char bmp[70] = {/* file header: "BM", size 70, pixels at 54 */
        'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,
        /* information header: 2 x 2, one plane, 24 bits, 16 bytes of pixels, 2835 per metre */
        40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0,
        0x13, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        /* two rows of two pixels (blue-green-red), each padded to four bytes */
        0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
    FILE* f = fopen(path, "wb");
    if (!f)
        return 0;
    const int ok = fwrite(bmp, 1, sizeof bmp, f) == sizeof bmp;
    return fclose(f) == 0 && ok;
}

static int create(const char* source, const char* output)
{
    char16_t s[1024], o[1024];
    toUtf16(source, s, 1024);
    toUtf16(output, o, 1024);
    void* creator = CreateCreator();
    if (!creator)
        return 99;
    SetFileInfo(creator, s, o, 0, 0, 0);
    const int answer = Create(creator);
    DestroyCreator(creator);
    return answer;
}

int main(void)
{
    char folder[] = "/tmp/corbelle-c-XXXXXX";
    if (!mkdtemp(folder))
        return 2;
    /* The library's settings stay in the test's own folder. */
    setenv("HOME", folder, 1);
    setenv("XDG_CONFIG_HOME", folder, 1);
    setenv("XDG_DATA_HOME", folder, 1);
    char image[256], output[256], linked[256], hard[256], noExtension[256];
    snprintf(image, sizeof image, "%s/picture.bmp", folder);
    snprintf(output, sizeof output, "%s/picture.pdf", folder);
    snprintf(linked, sizeof linked, "%s/link.bmp", folder);
    snprintf(hard, sizeof hard, "%s/hard.bmp", folder);
    snprintf(noExtension, sizeof noExtension, "%s/picture", folder);
    CHECK(writeBmp(image));
    CHECK(symlink(image, linked) == 0);
    CHECK(link(image, hard) == 0);

    unsigned char bytes[4096];
    CHECK(create(image, output) == CORBELLE_DONE);
    CHECK(readFile(output, bytes, sizeof bytes) > 5 && memcmp(bytes, "%PDF-", 5) == 0);

    const char* sameAsSource[] = {image, linked, hard};
    for (int i = 0; i < 3; ++i) {
        CHECK(create(image, sameAsSource[i]) == CORBELLE_FAILED);
        CHECK(readFile(image, bytes, sizeof bytes) == 70 && bytes[0] == 'B' && bytes[1] == 'M');
    }
    CHECK(create(linked, image) == CORBELLE_FAILED);
    CHECK(create(noExtension, output) == CORBELLE_NO_EXTENSION);
    CHECK(Create(NULL) == CORBELLE_BAD_EXTENSION);

    char command[512];
    snprintf(command, sizeof command, "rm -rf '%s'", folder);
    if (system(command) != 0)
        ++failures;
    if (failures == 0)
        printf("all checks passed\n");
    return failures == 0 ? 0 : 1;
}

// Preloaded into a process that saves: records the real fsync, fdatasync and rename calls (the
// renameat forms too, with the files they concern) in $QX_SHIM_LOG; $QX_SHIM_NO_ROOM=1 makes
// posix_fallocate answer ENOSPC; $QX_SHIM_STOP_AFTER_WRITE names a file: after the first write to it the process stops
// itself (SIGSTOP) so that a test acts at that moment; $QX_SHIM_STOP_AFTER_FSYNC does the same
// after the first fsync of a file whose name ends so; $QX_SHIM_KILL_AT=N kills the process
// (SIGKILL) at the Nth of these calls (writes then take at most 64 KiB at a time, so that a kill
// may come in the middle of a file).
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// Counts a call; the Nth of $QX_SHIM_KILL_AT is the process's last.
static void countCall(void)
{
    static long calls = 0;
    const char* at = getenv("QX_SHIM_KILL_AT");
    if (at && ++calls >= atol(at))
        raise(SIGKILL);
}

static void pathOf(int fd, char* out, size_t n)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t got = readlink(link, out, n - 1);
    out[got > 0 ? got : 0] = 0;
}

static void note(const char* line)
{
    const char* log = getenv("QX_SHIM_LOG");
    if (!log)
        return;
    const int fd = open(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return;
    (void)!write(fd, line, strlen(line));
    close(fd);
}

static int endsWith(const char* s, const char* end)
{
    const size_t a = strlen(s), b = strlen(end);
    return a >= b && strcmp(s + a - b, end) == 0;
}

static void noteFd(const char* call, int fd)
{
    char path[4096], line[4200];
    pathOf(fd, path, sizeof path);
    snprintf(line, sizeof line, "%s %s\n", call, path);
    note(line);
    const char* stop = getenv("QX_SHIM_STOP_AFTER_FSYNC");
    static int stopped = 0;
    if (stop && !stopped && endsWith(path, stop)) {
        stopped = 1;
        raise(SIGSTOP);
    }
}

int fsync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    countCall();
    const int r = real(fd);
    noteFd("fsync", fd);
    return r;
}

int fdatasync(int fd)
{
    static int (*real)(int);
    if (!real)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    const int r = real(fd);
    noteFd("fdatasync", fd);
    return r;
}

int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (!real)
        real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    char line[8300];
    snprintf(line, sizeof line, "rename %s %s\n", from, to);
    note(line);
    countCall();
    return real(from, to);
}

// `name` in the folder open at `dir` (or the current one), as a path.
static void pathAt(int dir, const char* name, char* out, size_t n)
{
    if (name[0] == '/' || dir == AT_FDCWD) {
        snprintf(out, n, "%s", name);
        return;
    }
    char folder[4096];
    pathOf(dir, folder, sizeof folder);
    snprintf(out, n, "%s/%s", folder, name);
}

static void noteRenameAt(int fromDir, const char* from, int toDir, const char* to)
{
    char a[4096], b[4096], line[8300];
    pathAt(fromDir, from, a, sizeof a);
    pathAt(toDir, to, b, sizeof b);
    snprintf(line, sizeof line, "rename %s %s\n", a, b);
    note(line);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    static int (*real)(int, const char*, int, const char*);
    if (!real)
        real = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    noteRenameAt(fromDir, from, toDir, to);
    countCall();
    return real(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    noteRenameAt(fromDir, from, toDir, to);
    countCall();
    return real(fromDir, from, toDir, to, flags);
}

int posix_fallocate(int fd, off_t offset, off_t len)
{
    static int (*real)(int, off_t, off_t);
    if (!real)
        real = (int (*)(int, off_t, off_t))dlsym(RTLD_NEXT, "posix_fallocate");
    noteFd("fallocate", fd);
    countCall();
    const char* noRoom = getenv("QX_SHIM_NO_ROOM");
    if (noRoom && strcmp(noRoom, "1") == 0)
        return ENOSPC;
    return real(fd, offset, len);
}

int posix_fallocate64(int fd, off_t offset, off_t len)
{
    return posix_fallocate(fd, offset, len);
}

ssize_t write(int fd, const void* buf, size_t n)
{
    static ssize_t (*real)(int, const void*, size_t);
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (getenv("QX_SHIM_KILL_AT") && fd > 2) {
        countCall();
        if (n > 65536)
            n = 65536;
    }
    const ssize_t r = real(fd, buf, n);
    const char* stop = getenv("QX_SHIM_STOP_AFTER_WRITE");
    static int stopped = 0;
    if (stop && !stopped) {
        char path[4096];
        pathOf(fd, path, sizeof path);
        if (strcmp(path, stop) == 0) {
            stopped = 1;
            raise(SIGSTOP);
        }
    }
    return r;
}

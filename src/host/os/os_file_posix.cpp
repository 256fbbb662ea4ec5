/*
 * Puts the file calls over POSIX descriptors, stdio streams and directory streams. Most calls pass
 * straight through and only bring the system's answer to the header's results, leaving errno as
 * the system set it. A folder listing is an os_dir that owns its DIR from os_dir_open until
 * os_dir_close.
 */
#include "host/os/os_file.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

struct os_dir {
    DIR* d;
};

int os_open(const char* path, int flags)
{
    // The low two bits hold the access mode, and a value that is neither write nor read-write
    // opens for reading. The other flags are separate bits: OS_WRITE | OS_CREATE is 9, and 9 & 3
    // gives OS_WRITE again.
    int mode = (flags & 3) == OS_WRITE ? O_WRONLY : (flags & 3) == OS_READ_WRITE ? O_RDWR : O_RDONLY;
    if (flags & OS_APPEND)
        mode |= O_APPEND;
    if (flags & OS_CREATE)
        mode |= O_CREAT;
    if (flags & OS_TRUNCATE)
        mode |= O_TRUNC;
    if (flags & OS_EXCLUSIVE)
        mode |= O_EXCL;
    if (flags & OS_NO_FOLLOW)
        mode |= O_NOFOLLOW;
    int fd = open(path, mode | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == ENOENT ? OS_NOT_FOUND : -1;
    return fd;
}

int os_close(int fd)
{
    return close(fd) == 0 ? 0 : -1;
}

int64_t os_read(int fd, void* to, size_t count)
{
    for (;;) {
        ssize_t r = read(fd, to, count);
        // Only an interrupted call is repeated. A short count goes back as it is, so callers that
        // need all the bytes must loop.
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

int64_t os_write(int fd, const void* from, size_t count)
{
    for (;;) {
        ssize_t r = write(fd, from, count);
        if (r < 0 && errno == EINTR)
            continue;
        return r;
    }
}

int64_t os_seek(int fd, int64_t offset, int whence)
{
    // An unknown whence counts as SEEK_SET.
    int how = whence == SEEK_CUR ? SEEK_CUR : whence == SEEK_END ? SEEK_END : SEEK_SET;
    off_t at = lseek(fd, off_t(offset), how);
    return at < 0 ? -1 : int64_t(at);
}

int64_t os_file_size(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

int os_is_folder(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

int os_is_terminal(int fd)
{
    return isatty(fd) ? 1 : 0;
}

int os_sync(int fd)
{
    return fsync(fd) == 0 ? 0 : -1;
}

int os_unlink(const char* path)
{
    return unlink(path) == 0 ? 0 : -1;
}

int os_exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

int os_path_kind(const char* path)
{
    struct stat st;
    // ENOTDIR means a file stands where the path needs a folder, as in "a.txt/b", so nothing can
    // be there.
    if (stat(path, &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? OS_NOTHING : -1;
    return S_ISDIR(st.st_mode) ? OS_FOLDER : S_ISREG(st.st_mode) ? OS_FILE : OS_OTHER;
}

int64_t os_stream_tell(FILE* stream)
{
    off_t at = ftello(stream);
    return at < 0 ? -1 : int64_t(at);
}

int os_stream_seek(FILE* stream, int64_t offset, int whence)
{
    return fseeko(stream, off_t(offset), whence) == 0 ? 0 : -1;
}

os_dir* os_dir_open(const char* path)
{
    DIR* d = opendir(path);
    return d ? new os_dir{d} : nullptr;
}

const char* os_dir_next(os_dir* dir)
{
    dirent* e = readdir(dir->d);
    return e ? e->d_name : nullptr;
}

void os_dir_close(os_dir* dir)
{
    closedir(dir->d);
    delete dir;
}

int os_program_dir(char* out, size_t size)
{
    if (size == 0)
        return -1;
    out[0] = 0;
    char path[PATH_MAX];
    // readlink adds no NUL, so one byte is kept back for it.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return -1;
    path[n] = 0;
    char* slash = strrchr(path, '/');
    // The + 2 covers the slash and the NUL: in "/opt/game/run" the last slash is at 9, and
    // "/opt/game/" needs 11 bytes.
    if (!slash || size_t(slash - path) + 2 > size)
        return -1;
    slash[1] = 0;
    memcpy(out, path, size_t(slash - path) + 2);
    return 0;
}

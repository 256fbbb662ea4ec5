// Files by host descriptor, folder listings and the program's own folder:
// what the emulated file functions, the settings and the disc image need.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// os_open flags: one access mode, then any of the others.
constexpr int OS_READ = 0;
constexpr int OS_WRITE = 1;
constexpr int OS_READ_WRITE = 2;
constexpr int OS_APPEND = 4;
constexpr int OS_CREATE = 8;
constexpr int OS_TRUNCATE = 16;
constexpr int OS_EXCLUSIVE = 32;
constexpr int OS_NO_FOLLOW = 64; // a symbolic link as the last component is refused

// What os_open answers when nothing is at the path.
constexpr int OS_NOT_FOUND = -2;

// A descriptor, not inherited by child processes; a file it makes gets mode
// 0644. On failure -1, or OS_NOT_FOUND, with errno telling why.
int os_open(const char* path, int flags);
int os_close(int fd);
// One read or write, taken again when a signal interrupts it: the bytes
// moved (0 at the end of a file), or -1.
int64_t os_read(int fd, void* to, size_t count);
int64_t os_write(int fd, const void* from, size_t count);
// whence is SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1.
int64_t os_seek(int fd, int64_t offset, int whence);
// The size of an open file, or -1.
int64_t os_file_size(int fd);
// 1 when the descriptor is a folder, or a terminal; else 0.
int os_is_folder(int fd);
int os_is_terminal(int fd);
// Puts a file's written bytes on the disk: 0 or -1.
int os_sync(int fd);
// 0 or -1.
int os_unlink(const char* path);
// 1 when something is at the path.
int os_exists(const char* path);

// What is at a path: one of these, or -1 with errno telling why it cannot be
// reached.
constexpr int OS_NOTHING = 0;
constexpr int OS_FILE = 1;
constexpr int OS_FOLDER = 2;
constexpr int OS_OTHER = 3; // a device, FIFO or socket
int os_path_kind(const char* path);

// 64-bit positions of a stdio stream: the position or -1, and 0 or -1.
int64_t os_stream_tell(FILE* stream);
int os_stream_seek(FILE* stream, int64_t offset, int whence);

// A folder's entries in the folder's own order, "." and ".." among them.
struct os_dir;
os_dir* os_dir_open(const char* path);
// The next entry's name, valid until the next call; null after the last.
const char* os_dir_next(os_dir* dir);
void os_dir_close(os_dir* dir);

// The folder of the running program with a closing '/', written into out;
// 0, or -1 with out empty when it is not known or does not fit.
int os_program_dir(char* out, size_t size);

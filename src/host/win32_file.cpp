/*
 * Builds host paths by starting from the data folder and adding the game path one component at a
 * time. Each component is looked up in the folder reached so far, ignoring case, and the spelling
 * on disk replaces the game's, since host file systems may tell case apart. What is not found
 * keeps the game's spelling, so a path for a new file still comes out. The buffer out is both the
 * result and the folder searched next, so components must be added in order.
 */
#include "host/win32_file.h"

#include "host/loader.h"
#include "host/settings.h"

#include <cctype>
#include <cstring>
#include <dirent.h>
#include <string>

namespace {

// Appends '/' and name when the result and its terminator fit in size bytes.
void append(char* out, size_t size, const char* name, size_t len)
{
    size_t have = strlen(out);
    // The two ones are the slash and the terminator: with "data" in an 8-byte buffer, a two-letter
    // name just fits, 4 + 1 + 2 + 1 = 8.
    if (have + 1 + len + 1 > size)
        return;
    out[have] = '/';
    memcpy(out + have + 1, name, len);
    out[have + 1 + len] = 0;
}

bool same_name(const char* a, const char* b, size_t len, bool dash_is_underscore)
{
    // b is a piece of a longer path with no terminator of its own, so the lengths must agree
    // before the bytes are compared.
    if (strlen(a) != len)
        return false;
    for (size_t i = 0; i < len; i++) {
        char x = char(tolower((unsigned char)a[i])), y = char(tolower((unsigned char)b[i]));
        if (dash_is_underscore) {
            if (x == '-')
                x = '_';
            if (y == '-')
                y = '_';
        }
        if (x != y)
            return false;
    }
    return true;
}

// The entry of the folder dir matching the component, as spelled on disk.
bool find_entry(const char* dir, const char* comp, size_t len, bool dash_is_underscore, std::string& found)
{
    DIR* d = opendir(dir);
    if (!d)
        return false;
    bool ok = false;
    while (dirent* e = readdir(d)) {
        if (same_name(e->d_name, comp, len, dash_is_underscore)) {
            found = e->d_name;
            ok = true;
            break;
        }
    }
    closedir(d);
    return ok;
}

} // namespace

char* w32_host_path(const char* path, char* out, size_t size)
{
    if (size == 0)
        return out;
    snprintf(out, size, "%s", data_dir());
    if (!path)
        return out;
    // The drive letter is dropped, so "C:\cars\a.dat" and "\cars\a.dat" give the same host path.
    if (isalpha((unsigned char)path[0]) && path[1] == ':')
        path += 2;
    while (*path == '\\' || *path == '/')
        path++;
    while (path[0] == '.' && (path[1] == '\\' || path[1] == '/'))
        path += 2;
    const char* p = path;
    while (*p) {
        while (*p == '\\' || *p == '/')
            p++;
        const char* start = p;
        while (*p && *p != '\\' && *p != '/')
            p++;
        size_t len = size_t(p - start);
        if (len == 0 || (len == 1 && start[0] == '.'))
            continue;
        // p is already past the whole component, so the cut tail is dropped and does not become a
        // component of its own.
        if (len > 255)
            len = 255;
        std::string found;
        // When the folder cannot be opened there is no spelling to take from disk, and the
        // component goes in as the game wrote it.
        DIR* d = opendir(out);
        if (!d) {
            append(out, size, start, len);
            continue;
        }
        closedir(d);
        bool has_dash = memchr(start, '-', len) || memchr(start, '_', len);
        // The strict pass comes first so that an exact "a-b" wins over an "a_b" beside it; only
        // then may "my-car" find "MY_CAR".
        if (find_entry(out, start, len, false, found) || (has_dash && find_entry(out, start, len, true, found)))
            append(out, size, found.c_str(), found.size());
        else
            append(out, size, start, len);
    }
    return out;
}

const char* w32_data_root()
{
    return data_dir();
}

char w32_cd_letter()
{
    const char* s = settings_str("debug.cd_letter", "D");
    return char(toupper((unsigned char)(s && s[0] ? s[0] : 'D')));
}

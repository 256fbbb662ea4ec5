#include "host/runtime/host_path.h"

#include "host/os/os_file.h"
#include "host/runtime/loader.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends '/' and name when the result and its terminator fit in size bytes.
bool append(char* out, size_t size, const char* name, size_t len)
{
    size_t have = strlen(out);
    if (have + 1 + len + 1 > size)
        return false;
    out[have] = '/';
    memcpy(out + have + 1, name, len);
    out[have + 1 + len] = 0;
    return true;
}

bool same_name(const char* a, const char* b, size_t len, bool dash_is_underscore)
{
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

// One reading of the folder: the first entry equal to the component ignoring
// case, else (when the component has '-' or '_') the first one equal with '-'
// and '_' taken as the same. Returns false when the folder cannot be read.
bool find_entry(const char* dir, const char* comp, size_t len, std::string& found)
{
    os_dir* d = os_dir_open(dir);
    if (!d)
        return false;
    bool dashes = memchr(comp, '-', len) || memchr(comp, '_', len);
    std::string loose;
    bool exact = false;
    while (const char* e = os_dir_next(d)) {
        if (same_name(e, comp, len, false)) {
            found = e;
            exact = true;
            break;
        }
        if (dashes && loose.empty() && same_name(e, comp, len, true))
            loose = e;
    }
    os_dir_close(d);
    if (!exact)
        found = loose;
    return true;
}

} // namespace

char* w32_host_path_whole(const char* path, char* out, size_t size, bool* whole)
{
    *whole = true;
    if (size == 0)
        return out;
    // A buffer too small for the data folder holds "": the folder's path cut
    // short would name a folder above it.
    if (strlen(data_dir()) >= size) {
        out[0] = 0;
        *whole = false;
        return out;
    }
    snprintf(out, size, "%s", data_dir());
    if (!path)
        return out;
    if (isalpha((unsigned char)path[0]) && path[1] == ':')
        path += 2;
    while (*path == '\\' || *path == '/')
        path++;
    while (path[0] == '.' && (path[1] == '\\' || path[1] == '/'))
        path += 2;
    // Length of out before each component taken so far, for "..".
    std::vector<size_t> taken;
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
        if (len == 2 && start[0] == '.' && start[1] == '.') {
            // Climbing above the data folder is refused, so no game path,
            // registry value or movie name reaches a file outside it.
            if (taken.empty()) {
                out[0] = 0;
                return out;
            }
            out[taken.back()] = 0;
            taken.pop_back();
            continue;
        }
        if (len > 255)
            len = 255;
        taken.push_back(strlen(out));
        std::string found;
        bool ok;
        if (find_entry(out, start, len, found) && !found.empty())
            ok = append(out, size, found.c_str(), found.size());
        else
            ok = append(out, size, start, len);
        if (!ok)
            *whole = false;
    }
    return out;
}

char* w32_host_path(const char* path, char* out, size_t size)
{
    bool whole;
    return w32_host_path_whole(path, out, size, &whole);
}

const char* w32_data_root()
{
    return data_dir();
}

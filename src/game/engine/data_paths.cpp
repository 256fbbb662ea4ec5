/*
 * Fills seven folder texts from the registry at start and joins them with file names afterwards.
 * paths_setup has to run first, because it writes the folder entries and the marker name that the
 * disc search needs. Kinds 0 to 5 use their stored entry, while kind 6 searches the disc drives
 * again for every path. Temporary texts live in the callback's frame, at offsets that differ
 * between the set-up and the path functions.
 */
#include "game/engine/data_paths.h"

#include "game/engine/calls.h"
#include "game/engine/registry.h"
#include "host/runtime/game_functions.h"

namespace {

// The set-up's frame: custom folder, install folder, base folder, size word,
// value word, key word.
constexpr uint32_t F_CUSTOM = 0, F_INSTALL = 300, F_BASE = 900, F_SIZE = 1200, F_VALUE = 1204, F_KEY = 1208;
// The path functions' frame: the probed file, the drive root, the name's copy.
constexpr uint32_t F_PROBE = 0, F_ROOT = 304, F_COPY = 320;
// The copy takes what is left of 2048 bytes: 2048 - 320 = 1728.
constexpr uint32_t COPY_ROOM = 2048 - F_COPY;

constexpr uint32_t T_BASE_FMT = 0x4e2fff;
constexpr uint32_t T_FALLBACK = 0x4e3066; // seven one-character texts, 2 bytes apart
constexpr uint32_t T_INSTALL = 0x4e3001;
constexpr uint32_t T_FLAG[6] = {0x4e3013, 0x4e301e, 0x4e3024, 0x4e302d, 0x4e3037, 0x4e3045};
constexpr uint32_t T_FLAG6 = 0x4e304c, T_CUSTOM6 = 0x4e3053;
constexpr uint32_t T_CUSTOM_MISSING = 0x4e3063, T_OTHER6 = 0x4e3064, T_NO_FLAG6 = 0x4e3065;
constexpr uint32_t T_ABOVE6 = 0x4e3079, T_NO_DISC = 0x4e307e;
constexpr uint32_t T_ROOT_FMT = 0x4e2fef, T_FILE_FMT = 0x4e2ff4, T_DISC_FMT = 0x4e307a;
constexpr uint32_t T_PATH_FMT = 0x4e3073, T_IN_PLACE_FMT = 0x4e307f;

constexpr uint32_t DRIVE_CDROM = 5;
constexpr uint32_t INVALID_HANDLE = 0xffffffff;

uint32_t entry(int k)
{
    return EN_FOLDERS + EN_FOLDER_SIZE * uint32_t(k);
}

// Folder texts are at most 299 characters: a longer text from the registry or
// a custom folder is cut rather than run into the next entry.
void copy_str(uint32_t dst, uint32_t src)
{
    char text[EN_FOLDER_SIZE];
    g_strget(src, text, sizeof text);
    g_strput(dst, text, EN_FOLDER_SIZE);
}

// Kind 6 is looked up on the disc drive that holds the marker file.
uint32_t dir_for(const rt_callbacks* cb)
{
    const uint32_t root = cb->frame + F_ROOT, probe = cb->frame + F_PROBE;
    for (uint32_t letter = 'A'; letter <= 'Z'; letter++) {
        en_win(cb, "wsprintfA", {root, T_ROOT_FMT, letter});
        // The drive type is checked before the marker is opened, so other drives are never probed.
        if (en_win(cb, "GetDriveTypeA", {root}) != DRIVE_CDROM)
            continue;
        en_win(cb, "wsprintfA", {probe, T_FILE_FMT, letter, EN_MARKER_NAME});
        uint32_t h = en_win(cb, "CreateFileA", {probe, 0x80000000, 1, 0, 3, 0x10000080, 0});
        // A disc drive without the marker is passed over; if D and E both hold it, D wins.
        if (h == INVALID_HANDLE)
            continue;
        en_win(cb, "GetFileSize", {h, 0});
        en_win(cb, "CloseHandle", {h});
        path_words::disc_letter = letter;
        en_win(cb, "wsprintfA", {entry(6), T_DISC_FMT, letter});
        return entry(6);
    }
    // Entry 6 keeps its previous text when the search fails; the caller gets a separate fixed text
    // instead.
    path_words::disc_letter = 0xffffffff;
    return T_NO_DISC;
}

uint32_t folder_of(const rt_callbacks* cb, uint32_t kind)
{
    // Only the low byte counts, so 0x106 is treated as kind 6.
    const uint32_t k = kind & 0xff;
    if (k < 6)
        return entry(int(k));
    if (k == 6)
        return dir_for(cb);
    return T_ABOVE6;
}

} // namespace

uint32_t paths_setup(const rt_callbacks* cb, uint32_t name)
{
    const uint32_t f = cb->frame;
    const uint32_t key = f + F_KEY, size = f + F_SIZE, value = f + F_VALUE;
    const guest::ref<uint32_t> size_word{size}, value_word{value};
    const uint32_t custom = f + F_CUSTOM, install = f + F_INSTALL, base = f + F_BASE;
    en_call(cb, gf::reg_set_path, key, 0);
    copy_str(EN_MARKER_NAME, name);
    en_win(cb, "wsprintfA", {base, T_BASE_FMT});
    // Non-zero means the key did not open. Every entry then gets its own fallback text, entry 3
    // the one at T_FALLBACK + 6, and the result is still 1.
    if (en_call(cb, gf::reg_open, key, EN_HKLM, 0) != 0) {
        for (int k = 0; k < EN_KINDS; k++)
            en_win(cb, "lstrcpyA", {entry(k), T_FALLBACK + 2 * uint32_t(k)});
        return 1;
    }
    size_word = EN_FOLDER_SIZE;
    if (en_call(cb, gf::reg_read_data, key, T_INSTALL, install, size) != 0)
        en_win(cb, "lstrcpyA", {install, base});
    for (int k = 0; k < 6; k++) {
        // The value word is shared by all the flag reads, so it is looked at only after a
        // successful read; otherwise the previous flag's value could count.
        bool installed = en_call(cb, gf::reg_read_int, key, T_FLAG[k], value) == 0 && value_word == 1;
        copy_str(entry(k), installed ? install : base);
    }
    uint32_t six;
    if (en_call(cb, gf::reg_read_int, key, T_FLAG6, value) != 0) {
        six = T_NO_FLAG6;
    } else {
        const uint32_t v = value_word;
        // Flag 1 selects the install folder, 99 the custom one and 0 the base; other values get a
        // fixed text.
        if (v == 1) {
            six = install;
        } else if (v == 99) {
            // Set again because the install read was handed the same size word and may have
            // changed it.
            size_word = EN_FOLDER_SIZE;
            six = en_call(cb, gf::reg_read_data, key, T_CUSTOM6, custom, size) == 0 ? custom : T_CUSTOM_MISSING;
        } else {
            six = v ? T_OTHER6 : base;
        }
    }
    // The path functions take kind 6 from dir_for, so they do not use this text.
    copy_str(entry(6), six);
    en_call(cb, gf::reg_flush, key);
    return 1;
}

uint32_t file_build_path(const rt_callbacks* cb, uint32_t buffer, uint32_t name, uint32_t kind)
{
    // The name must not overlap the buffer, which is written while the name is read. For kind 6 it
    // must also stay clear of the frame's probe and root texts, which the search rewrites.
    en_win(cb, "wsprintfA", {buffer, T_PATH_FMT, folder_of(cb, kind), name});
    return buffer;
}

uint32_t file_path_in_place(const rt_callbacks* cb, uint32_t buffer, uint32_t kind)
{
    // The name is copied aside first, so the formatted path may overwrite it.
    const uint32_t copy = cb->frame + F_COPY;
    // The copy sits behind the probe and root texts, so a kind 6 search cannot overwrite it before
    // the path is formatted.
    char text[COPY_ROOM];
    g_strget(buffer, text, sizeof text);
    g_strput(copy, text, COPY_ROOM);
    en_win(cb, "wsprintfA", {buffer, T_IN_PLACE_FMT, folder_of(cb, kind), copy});
    return buffer;
}

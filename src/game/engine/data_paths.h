// Data folders: the table of seven folder texts filled from the game's
// registry key at start, and the paths of game files by data kind.
#pragma once
#include "host/runtime/bind.h"
#include "host/runtime/guest_record.h"

#include <cstdint>

constexpr uint32_t EN_FOLDERS = 0xa39c68; // 7 texts of 300 bytes, one per data kind
constexpr uint32_t EN_FOLDER_SIZE = 300;
constexpr int EN_KINDS = 7;
constexpr uint32_t EN_MARKER_NAME = 0xa3a49c; // the disc's marker file
constexpr uint32_t EN_DISC_LETTER = 0xa3a5d0; // drive of the last kind-6 look-up, -1 none
namespace path_words {
constexpr guest::ref<uint32_t> disc_letter{EN_DISC_LETTER};
} // namespace path_words

uint32_t paths_setup(const rt_callbacks* cb, uint32_t name);
uint32_t file_build_path(const rt_callbacks* cb, uint32_t buffer, uint32_t name, uint32_t kind);
uint32_t file_path_in_place(const rt_callbacks* cb, uint32_t buffer, uint32_t kind);

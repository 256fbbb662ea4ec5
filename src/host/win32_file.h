// Files and host paths: every game path maps to a path inside the data folder.
#pragma once
#include <cstddef>

char* w32_host_path(const char* game_path, char* out, size_t size);
const char* w32_data_root();
char w32_cd_letter();

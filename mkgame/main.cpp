// pellvane-mkgame FOLDER: writes the synthetic game's folder, so that the
// program can be run on it as on the game's own files.
// pellvane-mkgame --duel FOLDER: the same with the duel's start points.
// pellvane-mkgame --choices: lists what the synthetic game chose where the
// game's own data is not known.
// pellvane-mkgame --seeds DIR: the game's files as seeds of the readers' fuzz
// targets, one folder per target.
#include "mkgame/game.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Which reader takes which of the game's files; prefix bytes where the
// target reads its first bytes as choices of its own (the terrain reader: the
// arena and the file kind; the route reader: the arena).
const struct {
    const char* target;
    const char* file;
    std::vector<uint8_t> prefix;
} SEEDS[] = {
    {"pe_reader", "KX5.EXE", {}},          {"image_loader", "KX5.EXE", {}},
    {"sound_bank", "SHELL.BNK", {}},       {"tim_image", "SHELLDB1/TITLE.TIM", {}},
    {"bg_picture", "SHELLDB1/TITLE.TIM", {}}, {"dpc_container", "SHELLDB1/CARSEL.DPC", {}},
    {"dpc_container", "LEVELS/L1.DPC", {}},  {"dpc_container", "CARSDB/SC.DPC", {}},
    {"tpc_container", "SHELLDB1/TITLE.TPC", {0}}, {"avi_reader", "MOVIES/INTRO.AVI", {}},
    {"cue_sheet", "KX5.CUE", {}},          {"car_stats", "KX5.EXE", {}},
    {"terrain_file", "TERRAIN/FWY.RMP", {0, 0}}, {"terrain_file", "TERRAIN/FWY.GRP", {0, 1}},
    {"pts_nodes", "TERRAIN/FWY.PTS", {0}},
};

bool write_seeds(const std::string& folder)
{
    const std::vector<mkgame::game_file> files = mkgame::game_files();
    for (const auto& s : SEEDS)
        for (const mkgame::game_file& f : files) {
            if (f.path != s.file)
                continue;
            const std::filesystem::path dir = std::filesystem::path(folder) / s.target;
            std::error_code ec;
            std::filesystem::create_directories(dir, ec);
            FILE* out = fopen((dir / ("game_" + std::filesystem::path(f.path).filename().string())).c_str(), "wb");
            if (!out)
                return false;
            bool ok = fwrite(s.prefix.data(), 1, s.prefix.size(), out) == s.prefix.size();
            ok = ok && fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
            if (fclose(out) != 0 || !ok)
                return false;
        }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--choices") == 0) {
        for (int i = 0; i < mkgame::GAME_CHOICE_COUNT; i++)
            printf("- %s: %s.\n", mkgame::GAME_CHOICES[i].what, mkgame::GAME_CHOICES[i].why);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--seeds") == 0)
        return write_seeds(argv[2]) ? 0 : 1;
    const bool duel = argc == 3 && strcmp(argv[1], "--duel") == 0;
    if (duel) {
        argv++;
        argc--;
    }
    if (argc != 2 || argv[1][0] == '-') {
        fprintf(stderr, "usage: pellvane-mkgame FOLDER\n       pellvane-mkgame --choices\n"
                        "       pellvane-mkgame --seeds FOLDER\n       pellvane-mkgame --duel FOLDER\n");
        return 2;
    }
    if (!mkgame::write_game(argv[1], duel ? mkgame::game_variant::duel : mkgame::game_variant::standard)) {
        fprintf(stderr, "pellvane-mkgame: cannot write the game into %s\n", argv[1]);
        return 1;
    }
    return 0;
}

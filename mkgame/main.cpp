// pellvane-mkgame: writes the synthetic game's folder, so that the program can
// be run on it as on the game's own files, and what tests and fuzz targets
// take from it; USAGE says how.
#include "mkgame/game.h"
#include "mkgame/game_arenas.h"

#include <algorithm>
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
    {"dpc_container", "LEVELS/L2.DPC", {}},  {"dpc_container", "LEVELS/L4.DPC", {}},
    // Every arena's terrain files, the prefix its index in the presets' order.
    {"terrain_file", "TERRAIN/FWY.RMP", {0, 0}},    {"terrain_file", "TERRAIN/FWY.GRP", {0, 1}},
    {"pts_nodes", "TERRAIN/FWY.PTS", {0}},          {"terrain_file", "TERRAIN/DISH.RMP", {1, 0}},
    {"terrain_file", "TERRAIN/DISH.GRP", {1, 1}},   {"pts_nodes", "TERRAIN/DISH.PTS", {1}},
    {"terrain_file", "TERRAIN/ICE.RMP", {2, 0}},    {"terrain_file", "TERRAIN/ICE.GRP", {2, 1}},
    {"pts_nodes", "TERRAIN/ICE.PTS", {2}},          {"terrain_file", "TERRAIN/LAVA.RMP", {3, 0}},
    {"terrain_file", "TERRAIN/LAVA.GRP", {3, 1}},   {"pts_nodes", "TERRAIN/LAVA.PTS", {3}},
    {"terrain_file", "TERRAIN/PARIS.RMP", {4, 0}},  {"terrain_file", "TERRAIN/PARIS.GRP", {4, 1}},
    {"pts_nodes", "TERRAIN/PARIS.PTS", {4}},        {"terrain_file", "TERRAIN/HKONG.RMP", {5, 0}},
    {"terrain_file", "TERRAIN/HKONG.GRP", {5, 1}},  {"pts_nodes", "TERRAIN/HKONG.PTS", {5}},
    {"terrain_file", "TERRAIN/ROOF.RMP", {6, 0}},   {"terrain_file", "TERRAIN/ROOF.GRP", {6, 1}},
    {"pts_nodes", "TERRAIN/ROOF.PTS", {6}},         {"terrain_file", "TERRAIN/DEN.RMP", {7, 0}},
    {"terrain_file", "TERRAIN/DEN.GRP", {7, 1}},    {"pts_nodes", "TERRAIN/DEN.PTS", {7}},
    {"terrain_file", "TERRAIN/SWAMP.RMP", {8, 0}},  {"terrain_file", "TERRAIN/SWAMP.GRP", {8, 1}},
    {"pts_nodes", "TERRAIN/SWAMP.PTS", {8}},        {"terrain_file", "TERRAIN/CYB.RMP", {9, 0}},
    {"terrain_file", "TERRAIN/CYB.GRP", {9, 1}},    {"pts_nodes", "TERRAIN/CYB.PTS", {9}},
    {"terrain_file", "TERRAIN/SROOF.RMP", {10, 0}}, {"terrain_file", "TERRAIN/SROOF.GRP", {10, 1}},
    {"pts_nodes", "TERRAIN/SROOF.PTS", {10}},
    // Every level's model and pages: the model reader, and the object list
    // as the level image gives it.
    {"tpc_container", "LEVELS/L1.TPC", {0}},
    {"dpc_container", "LEVELS/L3.DPC", {}},   {"dpc_container", "LEVELS/L5.DPC", {}},
    {"dpc_container", "LEVELS/L6.DPC", {}},   {"dpc_container", "LEVELS/L7.DPC", {}},
    {"dpc_container", "LEVELS/L8.DPC", {}},   {"dpc_container", "LEVELS/L10.DPC", {}},
    {"dpc_container", "LEVELS/L11.DPC", {}},  {"dpc_container", "LEVELS/L12.DPC", {}},
    {"level_objects", "LEVELS/L1.DPC", {}},   {"level_objects", "LEVELS/L2.DPC", {}},
    {"level_objects", "LEVELS/L3.DPC", {}},   {"level_objects", "LEVELS/L4.DPC", {}},
    {"level_objects", "LEVELS/L5.DPC", {}},   {"level_objects", "LEVELS/L6.DPC", {}},
    {"level_objects", "LEVELS/L7.DPC", {}},   {"level_objects", "LEVELS/L8.DPC", {}},
    {"level_objects", "LEVELS/L10.DPC", {}},  {"level_objects", "LEVELS/L11.DPC", {}},
    {"level_objects", "LEVELS/L12.DPC", {}},
};

const char USAGE[] =
    "usage: pellvane-mkgame FOLDER\n"
    "           writes the synthetic game into FOLDER (made when missing): a small KX5.EXE and the\n"
    "           data files, music disc image and movie of the game's formats, to run the program on\n"
    "       pellvane-mkgame --duel FOLDER\n"
    "           the same, with the arena's start points on one line (the network round with gunfire)\n"
    "       pellvane-mkgame --choices\n"
    "           lists what the synthetic game chose where the game's own data is not known, and why\n"
    "           (its keys among them)\n"
    "       pellvane-mkgame --seeds FOLDER\n"
    "           writes the synthetic game's files as seeds (first inputs) of the fuzz targets that\n"
    "           read them, into one folder per target below FOLDER\n";

uint32_t le(const std::vector<uint8_t>& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int k = bytes - 1; k >= 0; k--)
        v = v << 8 | (at + size_t(k) < b.size() ? b[at + size_t(k)] : 0);
    return v;
}

// The bytes of the image from guest address from up to to, as its sections
// hold them (zeros where no raw data lies).
std::vector<uint8_t> image_bytes(const std::vector<uint8_t>& exe, uint32_t from, uint32_t to)
{
    std::vector<uint8_t> out(to - from, 0);
    const size_t pe = le(exe, 0x3c, 4), table = pe + 24 + le(exe, pe + 20, 2);
    const uint32_t base = le(exe, pe + 52, 4);
    for (uint32_t s = 0; s < le(exe, pe + 6, 2); s++) {
        const size_t h = table + 40 * s;
        const uint32_t va = base + le(exe, h + 12, 4), raw = le(exe, h + 16, 4), at = le(exe, h + 20, 4);
        for (uint32_t a = from; a < to; a++)
            if (a >= va && a - va < raw && at + (a - va) < exe.size())
                out[a - from] = exe[at + (a - va)];
    }
    return out;
}

// The world tables' target: the warp set-up's code behind its length, then
// the collapse reset's, each up to the next function the game binds.
std::vector<uint8_t> world_tables_seed(const std::vector<uint8_t>& exe)
{
    const std::vector<uint8_t> warps = image_bytes(exe, 0x453fac, 0x454aa4),
                               collapse = image_bytes(exe, 0x454ae0, 0x454fb8);
    std::vector<uint8_t> seed = {uint8_t(warps.size()), uint8_t(warps.size() >> 8)};
    seed.insert(seed.end(), warps.begin(), warps.end());
    seed.insert(seed.end(), collapse.begin(), collapse.end());
    return seed;
}

const std::vector<uint8_t>& bytes_of(const std::vector<mkgame::game_file>& files, const std::string& path)
{
    static const std::vector<uint8_t> none;
    for (const mkgame::game_file& f : files)
        if (f.path == path)
            return f.bytes;
    return none;
}

// The targets that read an arena's three files together, each in its own
// layout. The zone edits: a zone and an edit byte, then the zone block up to
// its tile runs, the tiles, and the route block from the node count on (the
// count, the start points, two bytes the game leaves free, the nodes). The
// computer drivers: the node count (at most the 64 the target keeps), the
// nodes, then the zone block from its zone records on.
std::vector<uint8_t> route_zones_seed(const mkgame::arena_def& a, const std::vector<uint8_t>& grp,
                                      const std::vector<uint8_t>& rmp, const std::vector<uint8_t>& pts)
{
    std::vector<uint8_t> seed = {uint8_t(a.zones / 2), 0x31};
    seed.insert(seed.end(), grp.begin(), grp.begin() + std::min<size_t>(grp.size(), 6032));
    seed.resize(2 + 6032);
    seed.insert(seed.end(), rmp.begin(), rmp.begin() + std::min<size_t>(rmp.size(), 6300));
    seed.resize(2 + 6032 + 6300);
    std::vector<uint8_t> block(52, 0);
    block[0] = uint8_t(a.nodes);
    for (int k = 0; k < a.start_count; k++)
        block[4 + 2 * size_t(k)] = a.starts[k];
    block[4 + 45] = uint8_t(a.start_count);
    seed.insert(seed.end(), block.begin(), block.end());
    seed.insert(seed.end(), pts.begin(), pts.end());
    return seed;
}

std::vector<uint8_t> route_graph_seed(const mkgame::arena_def& a, const std::vector<uint8_t>& grp,
                                      const std::vector<uint8_t>& pts)
{
    const size_t count = std::min(a.nodes, 64);
    std::vector<uint8_t> seed = {uint8_t(count)};
    seed.insert(seed.end(), pts.begin(), pts.begin() + std::min(pts.size(), 24 * count));
    if (grp.size() > 12)
        seed.insert(seed.end(), grp.begin() + 12, grp.begin() + std::min<size_t>(grp.size(), 4737));
    return seed;
}

bool write_seed(const std::filesystem::path& dir, const std::string& name, const std::vector<uint8_t>& prefix,
                const std::vector<uint8_t>& bytes)
{
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    FILE* out = fopen((dir / name).c_str(), "wb");
    if (!out)
        return false;
    bool ok = fwrite(prefix.data(), 1, prefix.size(), out) == prefix.size();
    ok = ok && fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return fclose(out) == 0 && ok;
}

// The count of seeds written, or -1 when one could not be written.
int write_seeds(const std::string& folder)
{
    int written = 0;
    const std::vector<mkgame::game_file> files = mkgame::game_files();
    for (const auto& s : SEEDS)
        for (const mkgame::game_file& f : files) {
            if (f.path != s.file)
                continue;
            if (!write_seed(std::filesystem::path(folder) / s.target,
                            "game_" + std::filesystem::path(f.path).filename().string(), s.prefix, f.bytes))
                return -1;
            written++;
        }
    if (!write_seed(std::filesystem::path(folder) / "world_tables", "game_KX5.EXE", {},
                    world_tables_seed(files.front().bytes)))
        return -1;
    for (const mkgame::arena_def& a : mkgame::ARENAS) {
        const std::string stem = std::string("TERRAIN/") + a.stem;
        const std::vector<uint8_t>& grp = bytes_of(files, stem + ".GRP");
        const std::vector<uint8_t>& rmp = bytes_of(files, stem + ".RMP");
        const std::vector<uint8_t>& pts = bytes_of(files, stem + ".PTS");
        if (!write_seed(std::filesystem::path(folder) / "route_zones", std::string("game_") + a.stem, {},
                        route_zones_seed(a, grp, rmp, pts)) ||
            !write_seed(std::filesystem::path(folder) / "route_graph", std::string("game_") + a.stem, {},
                        route_graph_seed(a, grp, pts)))
            return -1;
        written += 2;
    }
    return written + 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && strcmp(argv[1], "--choices") == 0) {
        for (int i = 0; i < mkgame::GAME_CHOICE_COUNT; i++)
            printf("- %s: %s.\n", mkgame::GAME_CHOICES[i].what, mkgame::GAME_CHOICES[i].why);
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "--seeds") == 0) {
        const int written = write_seeds(argv[2]);
        if (written < 0) {
            fprintf(stderr, "pellvane-mkgame: cannot write the seeds into %s\n", argv[2]);
            return 1;
        }
        printf("pellvane-mkgame: wrote %d seeds of the fuzz targets into %s, one folder per target\n", written,
               argv[2]);
        return 0;
    }
    const bool duel = argc == 3 && strcmp(argv[1], "--duel") == 0;
    if (duel) {
        argv++;
        argc--;
    }
    if (argc != 2 || argv[1][0] == '-') {
        fputs(USAGE, stderr);
        return 2;
    }
    if (!mkgame::write_game(argv[1], duel ? mkgame::game_variant::duel : mkgame::game_variant::standard)) {
        fprintf(stderr, "pellvane-mkgame: cannot write the game into %s\n", argv[1]);
        return 1;
    }
    printf("pellvane-mkgame: wrote the synthetic game%s into %s\n",
           duel ? " with the duel's start points" : "", argv[1]);
    return 0;
}

// The data files of the synthetic game, and the folder written out.
#include "mkgame/avi.h"
#include "mkgame/bank.h"
#include "mkgame/font.h"
#include "mkgame/game.h"
#include "mkgame/game_art.h"
#include "mkgame/game_fonts.h"
#include "mkgame/game_names.h"
#include "mkgame/game_round.h"
#include "mkgame/game_net.h"
#include "mkgame/game_movies.h"
#include "mkgame/game_options.h"
#include "mkgame/game_saves.h"
#include "mkgame/game_scenes.h"
#include "mkgame/textures.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <filesystem>

namespace mkgame {

namespace {

std::string folder_path(const std::string& game_name)
{
    std::string p = game_name;
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

std::vector<uint8_t> sintab()
{
    std::vector<uint8_t> b;
    for (int32_t v : sintab_values())
        for (int i = 0; i < 4; i++)
            b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    return b;
}

// The shell's sound bank: one program per sound number, each one voice of one
// sample; the interface sounds 27 (leave), 28 (move) and 29 (accept) and the
// rest short tones of their own pitch.
std::vector<uint8_t> shell_bank()
{
    bank_def def;
    constexpr int SOUNDS = 64;
    for (int s = 0; s < SOUNDS; s++) {
        bank_program p;
        p.voices = 2;
        bank_sample smp;
        smp.block = s;
        p.samples.push_back(smp);
        def.programs.push_back(p);
        bank_block b;
        b.rate = 22050;
        b.bits = 8;
        b.wave = sound_effect(s, b.rate);
        def.blocks.push_back(b);
    }
    return bank_bytes(def);
}

} // namespace

std::vector<game_file> game_files(game_variant variant)
{
    std::vector<game_file> files;
    files.push_back({"KX5.EXE", game_exe().build()});
    files.push_back({"SINTAB.DAT", sintab()});
    files.push_back({"VGA8X8.FNT", vga_font()});
    files.push_back({SOUND_BANK, shell_bank()});
    // The engine's tables, which the game reads whole and nothing of it looks
    // into: a rising ramp of 4096 and of 2048 bytes.
    for (size_t size : {size_t(4096), size_t(2048)}) {
        std::vector<uint8_t> ramp(size);
        for (size_t i = 0; i < size; i++)
            ramp[i] = uint8_t(i * 256 / size);
        files.push_back({size == 4096 ? "TABLE1.DAT" : "TABLE2.DAT", ramp});
    }
    files.push_back({folder_path(FONT_FILE), font_picture()});
    for (int i = 0; i < 3; i++)
        files.push_back({folder_path(INTRO_PICTURES[i]), picture_tim(intro_picture(i))});
    for (int i = 0; i < SCREEN_COUNT; i++) {
        files.push_back({folder_path(SCREENS[i].picture), picture_tim(screen_picture(i))});
        scene_files scene = scene_for(i);
        files.push_back({folder_path(SCREENS[i].scene) + ".DPC", scene.model});
        files.push_back({folder_path(SCREENS[i].scene) + ".TPC", scene.pages});
    }
    // The line-up's picture of every further level (the line-up names it by
    // the level): level 1's a quarter across and down, in the top left of
    // the screen, so that the folder stays small.
    const picture lineup = screen_picture(SCREEN_LINEUP);
    picture small;
    small.width = lineup.width / 4;
    small.height = lineup.height / 4;
    for (int y = 0; y < small.height; y++)
        for (int x = 0; x < small.width; x++)
            small.pixels.push_back(lineup.pixels[size_t(4 * y * lineup.width + 4 * x)]);
    for (int level = 2; level <= LEVEL_COUNT; level++)
        files.push_back({"SHELLDB1/LINEUP" + std::to_string(level) + ".TIM", picture_tim(small)});
    files.push_back({folder_path(INTRO_MOVIE), intro_movie()});
    round_files(files, variant);
    for (game_file& f : disc_image())
        files.push_back(std::move(f));
    for (game_file& f : net_files())
        files.push_back(std::move(f));
    for (game_file& f : save_files())
        files.push_back(std::move(f));
    for (game_file& f : options_files())
        files.push_back(std::move(f));
    for (game_file& f : movie_files())
        files.push_back(std::move(f));
    return files;
}

bool write_game(const std::string& folder, game_variant variant)
{
    for (const game_file& f : game_files(variant)) {
        const std::filesystem::path path = std::filesystem::path(folder) / f.path;
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        FILE* out = fopen(path.string().c_str(), "wb");
        if (!out)
            return false;
        const bool ok = fwrite(f.bytes.data(), 1, f.bytes.size(), out) == f.bytes.size();
        if (fclose(out) != 0 || !ok)
            return false;
    }
    return true;
}

} // namespace mkgame

#include "game/shell/level_loader.h"

#include "game/cars/car_record.h"

#include "host/runtime/game_files.h"

#include <cstdio>
#include <string>

namespace {

// Arena file stems by arena number minus 1; any other number loads arena 9's.
constexpr uint32_t arena_stems[12] = {0x4e2241, 0x4e2249, 0x4e2264, 0x4e225c, 0x4e226a, 0x4e224e,
                                      0x4e226f, 0x4e2256, 0x4e2284, 0x4e2273, 0x4e2279, 0x4e227e};
constexpr uint32_t ARENA_STEM_OTHER = 0x4e2284;
// Car file stems by car 0..14 (12 and 13 lie the other way round in the image).
constexpr uint32_t car_stems[15] = {0x4e22bb, 0x4e22be, 0x4e22c1, 0x4e22c4, 0x4e22c7, 0x4e22ca, 0x4e22cd, 0x4e22d0,
                                    0x4e22d3, 0x4e22d6, 0x4e22d9, 0x4e22dc, 0x4e22e2, 0x4e22df, 0x4e22e5};
constexpr uint32_t CAR_STEM_OTHER = 0x4e22e8;

// A file name: its format and the two pieces around the stem.
struct name_form {
    uint32_t format, first, second;
};
constexpr name_form ARENA_TEXTURES{0x4e229f, 0x4e2296, 0x4e2292}, ARENA_MODEL{0x4e2239, 0x4e2230, 0x4e222c},
    CAR_TEXTURES{0x4e2300, 0x4e22f8, 0x4e22f4}, CAR_MODEL{0x4e22b3, 0x4e22ab, 0x4e22a7};
// A scene's model and texture names: a format joining name and ending, and the ending.
constexpr uint32_t SCENE_MODEL_FORMAT = 0x4e2209, SCENE_MODEL_END = 0x4e2205, SCENE_TEXTURE_FORMAT = 0x4e2213,
                   SCENE_TEXTURE_END = 0x4e220f;
constexpr uint32_t LEVEL_DATA = 2, SCENE_DATA = 1;
constexpr uint32_t FLOAT_ONE = 0x3f800000;

std::string guest_text(uint32_t at)
{
    std::string s;
    for (uint32_t i = 0; i < 300; i++) {
        const char ch = guest::ref<char>(at + i);
        if (!ch)
            break;
        s += ch;
    }
    return s;
}

// Reads the file at path whole into dest when it fits below end; the bytes
// read. A file that does not fit is not read, and its place starts with a
// zero word so that no reader takes the old bytes for a container.
uint32_t load_bounded(const ShellContext* c, uint32_t dest, uint32_t end, uint32_t path, uint32_t size_word)
{
    const uint32_t h = sh_call(c, gf::file_open, path, size_word);
    if (h == 0xffffffffu) {
        // As the engine's loader: the file reads as empty (the open has told the player).
        rt_file_loaded(dest, 0, guest_text(path).c_str(), false);
        return 0;
    }
    const uint32_t size = guest::ref<uint32_t>(size_word);
    uint32_t got = 0;
    if (uint64_t(dest) + size <= end) {
        got = sh_call(c, gf::file_read, h, dest, size);
    } else {
        static bool told;
        if (!told)
            fprintf(stderr, "kx5: %s does not fit the level buffer; it is left out\n", guest_text(path).c_str());
        told = true;
        if (uint64_t(dest) + 4 <= end)
            guest::ref<uint32_t>{dest} = 0;
    }
    sh_call(c, gf::close_handle, h);
    return got;
}

void build_name(const ShellContext* c, level_frame frame, const name_form& f, uint32_t stem)
{
    sh_call(c, gf::crt_sprintf, SH_PATH_BUFFER, f.format, f.first, stem, f.second);
    sh_call(c, gf::file_build_path, frame.path().address(), SH_PATH_BUFFER, LEVEL_DATA);
}

// A failed registration's negative code is no page index: the pages from 0 stand in.
uint32_t page_base(uint32_t registered)
{
    return int32_t(registered) < 0 ? 0 : registered;
}

struct cursor {
    uint32_t textures, models, set;
};

// One car: its texture pages after the last, its model after the last,
// relocated against its pages.
void load_car(const ShellContext* c, level_frame frame, uint32_t car, cursor& at, const guest::ref<uint32_t>& size,
              const guest::ref<uint32_t>& pages)
{
    const uint32_t stem = car < 15 ? car_stems[car] : CAR_STEM_OTHER;
    build_name(c, frame, CAR_TEXTURES, stem);
    const uint32_t t =
        load_bounded(c, at.textures, SH_TEXTURE_END, frame.path().address(), frame.open_size().address());
    size = t;
    level_textures_used += t;
    pages = sh_call(c, gf::tpc_register, at.textures, at.set);
    at.set++;
    build_name(c, frame, CAR_MODEL, stem);
    const uint32_t m = load_bounded(c, at.models, LEVEL_MODEL_END, frame.path().address(), frame.open_size().address());
    level_models_used += m;
    sh_call(c, gf::dpc_load_relocate, at.models, page_base(pages));
    at.models += m;
    sh_call(c, gf::dpc_set_base, at.models);
    at.textures += size;
}

// The opponent count as read: a count no one can choose loads and binds no opponents.
uint32_t opponents(uint32_t setup)
{
    const game_setup gs{setup};
    const uint32_t n = gs.opponent_count();
    return n <= SH_MAX_OPPONENTS ? n : 0;
}

} // namespace

uint32_t sh_car_type_id(uint32_t car)
{
    if (car < 12)
        return (car + 2) * 16;
    if (car == 12)
        return 16;
    if (car == 13)
        return 224;
    if (car == 14)
        return 240;
    return 0xffffffffu;
}

void level_load(const ShellContext* c, uint32_t at_frame, uint32_t setup)
{
    const game_setup gs{setup};
    const level_frame frame{at_frame};
    frame.setup() = setup;
    sh_call(c, gf::dpc_set_base, LEVEL_MODEL_BUFFER);
    const uint32_t level = gs.level();
    const uint32_t stem = level >= 1 && level <= 12 ? arena_stems[level - 1] : ARENA_STEM_OTHER;

    build_name(c, frame, ARENA_TEXTURES, stem);
    const uint32_t t =
        load_bounded(c, SH_TEXTURE_BUFFER, SH_TEXTURE_END, frame.path().address(), frame.open_size().address());
    frame.arena_textures() = t;
    level_textures_used = t;
    const uint32_t arena_pages = sh_call(c, gf::tpc_register, SH_TEXTURE_BUFFER, 0);

    build_name(c, frame, ARENA_MODEL, stem);
    const uint32_t m =
        load_bounded(c, LEVEL_MODEL_BUFFER, LEVEL_MODEL_END, frame.path().address(), frame.open_size().address());
    level_models_used = m;

    sh_call(c, gf::car_tables_clear, m, 4096);
    sh_call_each<sh_level_resets>(c);
    const uint32_t table = sh_call(c, gf::rt_screen_buffer);
    sh_call(c, gf::slot_list_init, table, 4096);
    // View 0 over the whole screen, as the arena set-up makes it.
    sh_call(c, gf::view_create, 0, 0, 0, FLOAT_ONE, FLOAT_ONE, 70, 35);
    sh_call(c, gf::view_select, 0);
    sh_call_each<sh_level_inits>(c);
    sh_call(c, gf::level_init_weapons, page_base(arena_pages));
    sh_call(c, gf::effects_reset);
    sh_call(c, gf::fx_sprites_reset);
    sh_call(c, gf::missiles_create_objects);
    sh_call(c, gf::missile_trails_init);

    cursor at{SH_TEXTURE_BUFFER + t, LEVEL_MODEL_BUFFER + m, 1};
    frame.player_index() = 0;
    sh_call(c, gf::dpc_set_base, at.models);
    frame.player_cursor() = setup;
    while (frame.player_index() < gs.player_count()) {
        load_car(c, frame, game_setup{frame.player_cursor()}.player_cars()[0], at, frame.player_textures(),
                 frame.player_pages());
        frame.player_cursor() += 1;
        frame.player_index() += 1;
    }
    frame.ai_cursor() = setup;
    frame.ai_index() = 0;
    while (frame.ai_index() < opponents(setup)) {
        load_car(c, frame, game_setup{frame.ai_cursor()}.opponent_cars()[0], at, frame.ai_textures(),
                 frame.ai_pages());
        frame.ai_cursor() += 1;
        frame.ai_index() += 1;
    }
    sh_call(c, gf::textures_load);
}

void session_cars(ShellContext52* c52, uint32_t setup)
{
    const game_setup gs{setup};
    const ShellContext* c = &c52->base;
    // The arena byte is the top byte of the word at +28, so it goes on sign-extended.
    sh_call(c, gf::arena_setup, uint32_t(int32_t(int8_t(gs.level()))));
    for (uint32_t k = 0; k < gs.player_count(); k++) {
        human_car{sh_call(c, gf::carsys_human_get, k)}.net_player() = int32_t(k);
        sh_call(c, gf::car_bind_human_slot, k, sh_car_type_id(gs.player_cars()[k]));
    }
    for (uint32_t j = 0; j < opponents(setup); j++)
        sh_call(c, gf::car_bind_ai_by_type, j, sh_car_type_id(gs.opponent_cars()[j]));
    if (uint8_t(sh_call(c, gf::net_is_multiplayer))) {
        sh_call(c, gf::net_flags_reset);
        sh_call(c, gf::net_flags_clear);
        sh_call(c, gf::session_copy_names);
        sh_call(c, gf::session_set_current, SH_SYNC_LOADED);
        while (sh_call(c, gf::net_wait_ready, SH_SYNC_LOADED) == 0) {
        }
    }
    sh_call(c, gf::detail_apply);
}

void level_files_load(ShellContext52* c52, uint32_t name)
{
    const ShellContext* c = &c52->base;
    const uint32_t g = uint32_t(c->frame);
    sh_call(c, gf::crt_sprintf, g + SF_MODEL_NAME, SCENE_MODEL_FORMAT, name, SCENE_MODEL_END);
    sh_call(c, gf::crt_sprintf, g + SF_TEXTURE_NAME, SCENE_TEXTURE_FORMAT, name, SCENE_TEXTURE_END);
    sh_call(c, gf::dpc_set_base, LEVEL_MODEL_BUFFER);
    sh_call(c, gf::file_path_in_place, g + SF_TEXTURE_NAME, SCENE_DATA);
    sh_call(c, gf::file_path_in_place, g + SF_MODEL_NAME, SCENE_DATA);
    load_bounded(c, SH_TEXTURE_BUFFER, SH_TEXTURE_END, g + SF_TEXTURE_NAME, g + SF_OPEN_SIZE);
    const uint32_t pages = page_base(sh_call(c, gf::tpc_register, SH_TEXTURE_BUFFER, 0));
    sh_call(c, gf::textures_load, pages);
    load_bounded(c, LEVEL_MODEL_BUFFER, LEVEL_MODEL_END, g + SF_MODEL_NAME, g + SF_OPEN_SIZE);
    sh_call(c, gf::fx_counter_clear);
    sh_call(c, gf::level_init_weapons, pages);
}

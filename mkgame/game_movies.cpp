#include "mkgame/game_movies.h"

#include "mkgame/avi.h"
#include "mkgame/game_data.h"
#include "mkgame/game_net.h"

#include <string>

namespace mkgame {

namespace {

// The names the game's texts give the movies and the pictures around them.
constexpr uint32_t HISTORY_MOVIE_AT = 0x4e2a8f, CREDITS_TEXT_AT = 0x4e2aa0, CREDITS_FORMAT_AT = 0x4e2ab0,
                   EARLY_END_AT = 0x4e2abb, SECOND_KIND_END_AT = 0x4e2acd, COMMON_ENDING_AT = 0x4e2ae0;
constexpr const char* HISTORY_MOVIE = "MOVIES\\HIST.AVI";
constexpr const char* COMMON_ENDING = "MOVIES\\ENDING.AVI";
constexpr const char* CREDITS_TEXT = "SHELLDB1\\CREDIT";
constexpr const char* EARLY_END = "SHELLDB1\\END4.TIM";
constexpr const char* SECOND_KIND_END = "SHELLDB1\\END8.TIM";
constexpr int CREDIT_PICTURES = 7;

// The ending movies' records, one of 12 bytes per car 0..14, each naming its
// car's movie; the names lie in free room of the image, below the
// initialiser table at 0x4ea5fc.
constexpr uint32_t ENDING_RECORDS = 0x4e81d0, ENDING_NAMES = 0x4ea500;
constexpr int CARS = 15;

std::string car_ending(int car)
{
    return "MOVIES\\E" + std::string(car < 10 ? "0" : "") + std::to_string(car) + ".AVI";
}

std::string file_path(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// A short movie: Indeo 3 key frames of 64 x 48 at 10 a second, its pictures
// drawn from the seed, and a tenth of a second of a steady tone for each.
std::vector<uint8_t> short_movie(int frames, uint32_t seed)
{
    avi_def d;
    d.us_per_frame = 100000;
    d.width = 64;
    d.height = 48;
    d.sound_tag = 1;
    d.rate = 11025;
    for (int f = 0; f < frames; f++) {
        d.chunks.push_back({"00dc", indeo3_frame(d.width, d.height, seed + uint32_t(f))});
        std::vector<uint8_t> sound(d.rate / 10);
        for (size_t i = 0; i < sound.size(); i++)
            sound[i] = uint8_t(i / (20 + seed % 8) % 2 ? 160 : 96);
        d.chunks.push_back({"01wb", sound});
    }
    return avi_bytes(d);
}

} // namespace

void movie_data(pe_builder& pe)
{
    put_text(pe, HISTORY_MOVIE_AT, HISTORY_MOVIE);
    put_text(pe, CREDITS_TEXT_AT, CREDITS_TEXT);
    put_text(pe, CREDITS_FORMAT_AT, "%s%d.TIM");
    put_text(pe, EARLY_END_AT, EARLY_END);
    put_text(pe, SECOND_KIND_END_AT, SECOND_KIND_END);
    put_text(pe, COMMON_ENDING_AT, COMMON_ENDING);
    uint32_t name = ENDING_NAMES;
    for (int car = 0; car < CARS; car++) {
        const std::string n = car_ending(car);
        put_text(pe, name, n);
        put_words(pe, ENDING_RECORDS + 12 * uint32_t(car), {name});
        name += uint32_t(n.size()) + 1;
    }
}

std::vector<game_file> movie_files()
{
    std::vector<game_file> files;
    files.push_back({file_path(HISTORY_MOVIE), short_movie(30, 100)});
    files.push_back({file_path(COMMON_ENDING), short_movie(20, 200)});
    for (int car = 0; car < CARS; car++)
        files.push_back({file_path(car_ending(car)), short_movie(10, 300 + 10 * uint32_t(car))});
    for (int i = 1; i <= CREDIT_PICTURES; i++)
        files.push_back({file_path(CREDITS_TEXT + std::to_string(i) + ".TIM"),
                         picture_tim(titled(640, 480, 3 * i, "CREDITS " + std::to_string(i)))});
    files.push_back({file_path(EARLY_END), picture_tim(titled(640, 480, 11, "WELL DRIVEN"))});
    files.push_back({file_path(SECOND_KIND_END), picture_tim(titled(640, 480, 17, "CHAMPION"))});
    return files;
}

void attract_demo_data(pe_builder& pe)
{
    constexpr uint32_t DEMO_LEVEL = 0x4e8020;
    pe.poke(DEMO_LEVEL, {2});
}

} // namespace mkgame

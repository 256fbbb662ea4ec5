#include "mkgame/game_movies.h"

#include "mkgame/avi.h"
#include "mkgame/game_art.h"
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
// car's movie: all name the one car ending, its name in free room of the
// image, below the initialiser table at 0x4ea5fc.
constexpr uint32_t ENDING_RECORDS = 0x4e81d0, CAR_ENDING_AT = 0x4ea500;
constexpr const char* CAR_ENDING = "MOVIES\\CAR.AVI";
constexpr int CARS = 15;

std::string file_path(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

// A short silent movie: Indeo 3 key frames of 16 x 16 (the smallest) at 10
// a second, its pictures drawn from the seed. The folder's every byte counts.
std::vector<uint8_t> short_movie(int frames, uint32_t seed)
{
    avi_def d;
    d.us_per_frame = 100000;
    d.width = 16;
    d.height = 16;
    for (int f = 0; f < frames; f++)
        d.chunks.push_back({"00dc", indeo3_frame(d.width, d.height, seed + uint32_t(f))});
    return avi_bytes(d);
}

// A small picture (drawn at the top left of the screen) with its caption in
// dots of one pixel.
std::vector<uint8_t> small_picture(int hue, const std::string& caption)
{
    return picture_tim(titled(int(caption.size()) * 6 + 10, 16, hue, caption, 1, 5));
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
    put_text(pe, CAR_ENDING_AT, CAR_ENDING);
    for (int car = 0; car < CARS; car++)
        put_words(pe, ENDING_RECORDS + 12 * uint32_t(car), {CAR_ENDING_AT});
}

std::vector<game_file> movie_files()
{
    std::vector<game_file> files;
    files.push_back({file_path(HISTORY_MOVIE), short_movie(8, 100)});
    files.push_back({file_path(COMMON_ENDING), short_movie(4, 200)});
    files.push_back({file_path(CAR_ENDING), short_movie(4, 300)});
    for (int i = 1; i <= CREDIT_PICTURES; i++)
        files.push_back({file_path(CREDITS_TEXT + std::to_string(i) + ".TIM"), small_picture(3 * i, "C" + std::to_string(i))});
    files.push_back({file_path(EARLY_END), small_picture(11, "END")});
    files.push_back({file_path(SECOND_KIND_END), small_picture(17, "WON")});
    return files;
}

void attract_demo_data(pe_builder& pe)
{
    constexpr uint32_t DEMO_LEVEL = 0x4e8020;
    pe.poke(DEMO_LEVEL, {2});
}

} // namespace mkgame

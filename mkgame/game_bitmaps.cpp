#include "mkgame/game_bitmaps.h"

#include "mkgame/game_art.h"
#include "mkgame/pe_resources.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace mkgame {

namespace {

// How a picture looks: a button's face, the face of a pressed button or of a
// label's highlight, a face that cannot be pressed, a small square of the
// lobby's image list.
enum look { plain, lit, greyed, square };

struct bitmap_picture {
    uint16_t id;
    int width, height;
    look face;
    const char* text;
};

// Each id as the screens load it, at the size of the button or label it is
// drawn on (the picture is stretched to the button). The buttons of the
// network, save and load screens have no caption: the picture carries the
// word. The save and load screens' slot buttons and the input
// configuration's rows show a name as their caption over a face without a
// word.
const bitmap_picture PICTURES[] = {
    // Shared by the network, save and load screens (140 x 23).
    {117, 140, 23, lit, "TITLE"},
    {118, 140, 23, plain, "TITLE"},
    {119, 140, 23, lit, "BACK"},
    {120, 140, 23, plain, "BACK"},
    // The save screen's button that goes on without saving; its slots.
    {114, 140, 23, lit, "GO ON"},
    {116, 140, 23, plain, "GO ON"},
    {211, 400, 25, lit, ""},
    {212, 400, 25, plain, ""},
    // The connection screen and the join screen.
    {121, 140, 23, lit, "JOIN"},
    {122, 140, 23, greyed, "JOIN"},
    {123, 140, 23, plain, "JOIN"},
    {124, 140, 23, lit, "HOST"},
    {125, 140, 23, plain, "HOST"},
    {209, 140, 23, greyed, "HOST"},
    // The host screen: hosting, the arena arrows (40 x 100) and the three
    // game types (260 x 19; the chosen one lit).
    {126, 140, 23, lit, "GO"},
    {127, 140, 23, plain, "GO"},
    {128, 40, 100, lit, ">"},
    {129, 40, 100, plain, ">"},
    {130, 40, 100, lit, "<"},
    {131, 40, 100, plain, "<"},
    {137, 260, 19, plain, "DEATHMATCH"},
    {138, 260, 19, lit, "DEATHMATCH"},
    {135, 260, 19, plain, "LAST CAR"},
    {136, 260, 19, lit, "LAST CAR"},
    {139, 260, 19, plain, "EVERY ARENA"},
    {140, 260, 19, lit, "EVERY ARENA"},
    // The lobby: start, ready, remove, the lock, the two ways of sending
    // (96 x 23) and the player list's image list (20 x 20).
    {144, 140, 23, lit, "START"},
    {145, 140, 23, greyed, "START"},
    {146, 140, 23, plain, "START"},
    {147, 140, 23, lit, "READY"},
    {148, 140, 23, plain, "READY"},
    {157, 140, 23, lit, "NOT READY"},
    {158, 140, 23, plain, "NOT READY"},
    {149, 140, 23, lit, "REMOVE"},
    {150, 140, 23, plain, "REMOVE"},
    {141, 140, 23, lit, "OPEN"},
    {142, 140, 23, plain, "OPEN"},
    {155, 140, 23, lit, "LOCKED"},
    {156, 140, 23, plain, "LOCKED"},
    {151, 96, 23, lit, "TO ALL"},
    {152, 96, 23, plain, "TO ALL"},
    {153, 96, 23, lit, "TO ONE"},
    {154, 96, 23, plain, "TO ONE"},
    {132, 20, 20, square, ""},
    {133, 20, 20, square, ""},
    {134, 20, 20, square, ""},
    {173, 20, 20, square, ""},
    // The input configuration: the device buttons (135 x 23; off, on, and
    // the joystick's when there is none), accept, the two columns' defaults,
    // the rows (140 x 20, the key's name their caption); the key dialog's OK.
    {180, 135, 23, plain, "KEYBOARD"},
    {181, 135, 23, lit, "KEYBOARD"},
    {176, 135, 23, plain, "JOYSTICK"},
    {177, 135, 23, lit, "JOYSTICK"},
    {213, 135, 23, greyed, "JOYSTICK"},
    {202, 140, 23, plain, "OK"},
    {199, 140, 23, lit, "OK"},
    {179, 140, 23, plain, "DEFAULTS"},
    {178, 140, 23, lit, "DEFAULTS"},
    {175, 140, 23, plain, "DEFAULTS"},
    {174, 140, 23, lit, "DEFAULTS"},
    {183, 140, 20, plain, ""},
    {182, 140, 20, lit, ""},
    {206, 140, 23, plain, "OK"},
    {205, 140, 23, lit, "OK"},
    // The audio dialog's labels (33 high, as wide as their places; the
    // highlight of the focused one lit).
    {224, 202, 33, lit, "DEVICE"},
    {225, 202, 33, plain, "DEVICE"},
    {220, 252, 33, lit, "SPEAKERS"},
    {221, 252, 33, plain, "SPEAKERS"},
    {218, 252, 33, lit, "WAVE"},
    {219, 252, 33, plain, "WAVE"},
    {216, 184, 33, lit, "CD"},
    {217, 184, 33, plain, "CD"},
    {214, 95, 33, lit, "BASS"},
    {215, 95, 33, plain, "BASS"},
    {226, 124, 33, lit, "TREBLE"},
    {227, 124, 33, plain, "TREBLE"},
    {222, 242, 33, lit, "DEFAULTS"},
    {223, 242, 33, plain, "DEFAULTS"},
};

// Where the resource section lies: above the import slots, below the heap.
constexpr uint32_t RESOURCES = 0xca0000;
constexpr uint32_t RT_BITMAP = 2;
constexpr uint16_t LANGUAGE = 0x409;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The picture as a bitmap resource: a BITMAPINFOHEADER, a table of its two
// colours (face, ink), then 8-bit rows bottom-up, each padded to four bytes.
std::vector<uint8_t> dib(const bitmap_picture& p)
{
    constexpr size_t TABLE = 40, COLOURS = 2, ROWS = TABLE + 4 * COLOURS;
    const int stride = (p.width + 3) & ~3;
    std::vector<uint8_t> b(ROWS + size_t(stride * p.height), 0);
    put32(b, 0, 40);
    put32(b, 4, uint32_t(p.width));
    put32(b, 8, uint32_t(p.height));
    b[12] = 1; // planes
    b[14] = 8; // bits per pixel
    put32(b, 32, COLOURS);
    // Each colour as blue, green, red, 0.
    const uint32_t face = p.face == lit      ? 0xfadc5a
                          : p.face == greyed ? 0x5a5a64
                          : p.face == square ? uint32_t(60 + p.id % 7 * 25) << 16 | uint32_t(200 - p.id % 5 * 30) << 8 |
                                                   uint32_t(80 + p.id % 3 * 60)
                                             : 0x283c96;
    const uint32_t ink = p.face == lit ? 0x1e140a : p.face == greyed ? 0x9696a0 : 0xf0f0fa;
    put32(b, TABLE, face);
    put32(b, TABLE + 4, ink);
    std::vector<uint8_t> pixels(size_t(p.width * p.height), 0);
    // A frame a pixel wide, then the text in the game's lettering, centred,
    // in dots of two pixels where it fits, else of one.
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (x == 0 || y == 0 || x == p.width - 1 || y == p.height - 1)
                pixels[size_t(y * p.width + x)] = 1;
    const std::string text = p.text;
    // An arrow: a triangle pointing its way, half the picture's width.
    if (text == "<" || text == ">") {
        const int half = p.width / 4, mid = p.height / 2;
        for (int y = mid - half; y <= mid + half; y++)
            for (int x = 0; x <= half - std::abs(y - mid); x++) {
                const int at = text == ">" ? p.width / 4 + x : p.width * 3 / 4 - x;
                pixels[size_t(y * p.width + at)] = 1;
            }
    }
    const int dot = int(text.size()) * 12 + 4 <= p.width && p.height >= 18 ? 2 : 1;
    const int x0 = (p.width - int(text.size()) * 6 * dot) / 2, y0 = (p.height - 7 * dot) / 2;
    for (size_t i = 0; i < text.size(); i++) {
        uint8_t rows[7];
        if (text.size() == 1 && (text[0] == '<' || text[0] == '>'))
            break;
        if (!letter_rows(text[i], rows))
            continue;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (rows[row] >> (4 - col) & 1)
                    for (int d = 0; d < dot * dot; d++) {
                        const int x = x0 + int(i) * 6 * dot + col * dot + d % dot, y = y0 + row * dot + d / dot;
                        if (x >= 0 && x < p.width && y >= 0 && y < p.height)
                            pixels[size_t(y * p.width + x)] = 1;
                    }
    }
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            b[ROWS + size_t((p.height - 1 - y) * stride + x)] = pixels[size_t(y * p.width + x)];
    return b;
}

} // namespace

void bitmap_resources(pe_builder& pe)
{
    pe_resources r;
    for (const bitmap_picture& p : PICTURES)
        r.add(RT_BITMAP, p.id, LANGUAGE, dib(p));
    r.add_to(pe, RESOURCES);
}

} // namespace mkgame

#include "mkgame/game_net.h"

#include "mkgame/game_art.h"
#include "mkgame/game_data.h"

#include <algorithm>
#include <initializer_list>
#include <string>

namespace mkgame {

namespace {

// The network screens' backgrounds: each name's text and the picture's caption.
struct net_picture {
    uint32_t at;
    const char* name;
    const char* caption;
};
const net_picture NET_PICTURES[] = {
    {0x4e28b1, "SHELLDB1\\NETWORK.PCX", "NETWORK"},
    {0x4e28c6, "SHELLDB1\\NETJOIN.PCX", "JOIN A GAME"},
    {0x4e28dc, "SHELLDB1\\NETHOST.PCX", "HOST A GAME"},
    {0x4e28f2, "SHELLDB1\\LOBBY.PCX", "LOBBY"},
};

// The arena pictures of the host and join screens: the name of arena a at
// the address held at the table's word a (the join screen's word 0 is its
// default picture). All arenas share one picture.
constexpr uint32_t HOST_ARENA_PICTURES = 0x4e7b20, JOIN_ARENA_PICTURES = 0x4e7b64, ARENA_PICTURE_NAME = 0x4ea400;
constexpr const char* ARENA_PICTURE = "SHELLDB1\\ARENA.PCX";
// The three arenas that typed codes unlock (10, 11 and 12) share a picture of
// their own, so that the screens show when one of them is chosen.
constexpr uint32_t HIDDEN_ARENA_PICTURE_NAME = 0x4ea480, FIRST_HIDDEN_ARENA = 10;
constexpr const char* HIDDEN_ARENA_PICTURE = "SHELLDB1\\HIDDEN.PCX";
constexpr int ARENAS = 12;

// Texts of the network screens, each within the room up to its neighbour.
const text_at NET_TEXTS[] = {
    // Connection screen: the value that remembers the connection, the
    // message when there is none.
    {0x4e1348, "Vorrhal 2"},
    {0x4e1368, "No network connection"},
    {0x4e13d6, "NetConnection"},
    {0x4e14d1, "NetConnection"},
    // Host screen: its registry values, the empty-name message.
    {0x4e16d8, "NetSessionName"},
    {0x4e16e8, "NetSessionName"},
    {0x4e16f7, "NetGameType"},
    {0x4e1703, "NetGameType"},
    {0x4e170f, "Vorrhal 2"},
    {0x4e171f, "Name the game"},
    // Lobby: the box that tells a member the host removed it (caption,
    // text), the player list's column titles (host, then member), the
    // chat's, and the information rows.
    {0x4e154e, "Vorrhal 2"},
    {0x4e155f, "The host removed you."},
    {0x4e1584, "CALLSIGN"},
    {0x4e1590, "NAME"},
    {0x4e159d, "STATE"},
    {0x4e15ab, "OK"},
    {0x4e15ae, "CALLSIGN"},
    {0x4e15ba, "NAME"},
    {0x4e15c7, "STATE"},
    {0x4e15d5, "OK"},
    {0x4e15d8, "FROM"},
    {0x4e15de, "MESSAGE"},
    {0x4e15e7, "TO"},
    {0x4e15ec, "NETWORK GAME"},
    {0x4e160d, "SESSION"},
    {0x4e161e, "ARENA"},
    {0x4e1630, "GAME TYPE"},
    {0x4e163a, "DEATHMATCH"},
    {0x4e164a, "TEAM PLAY"},
    {0x4e165a, "LAST CAR"},
    {0x4e166f, "GOOD LUCK"},
    // Join screen: game types, the two counts' labels, the placeholders
    // (each beside its compare text of the same length).
    {0x4e18d6, "DEATHMATCH"},
    {0x4e18f5, "TEAM PLAY"},
    {0x4e1914, "LAST CAR"},
    {0x4e1924, "MAX PLAYERS "},
    {0x4e1932, "PLAYERS NOW "},
    {0x4e1940, "CHOOSE AGAIN"},
    {0x4e194e, "CHOOSE AGAIN"},
    {0x4e195c, "NONE CHOSEN"},
    {0x4e196a, "NONE CHOSEN"},
    {0x4e1978, "NO SESSIONS"},
    {0x4e1986, "NO SESSIONS"},
    // The results table after a network round: rounds won, times
    // destroyed, kills.
    {0x4e27ad, "WON"},
    {0x4e27b2, "DEATHS"},
    {0x4e27b9, "KILLS"},
};

// The default names of the connection and host screens, where no text of
// the game's is known to hold them.
constexpr uint32_t DEFAULT_NAME_AT = 0x4e7ae8, DEFAULT_CALLSIGN_AT = 0x4e7aec, DEFAULT_SESSION_AT = 0x4e7afc;
constexpr uint32_t DEFAULT_NAMES = 0x4ea420;

// The lobby's state column: the text of each member kind (1 not ready, 2
// ready, 4 the host), from a table of their addresses.
constexpr uint32_t STATE_NAMES_AT = 0x4e8404, STATE_NAMES = 0x4ea440;
const char* const STATE_NAMES_TEXT[6] = {"", "WAITING", "READY", "", "HOST", ""};

// The picture class the network screens give their picture objects:
// load (object, path, in-memory flag), release the surface, decode, place
// (object, x, y), read the header.
void picture_class(pe_builder& pe)
{
    constexpr uint32_t TABLE = 0x4e50d8;
    put_words(pe, TABLE + 0, {0x4a2ea0});  // load: render_set_background
    put_words(pe, TABLE + 12, {0x4a2fdc}); // release: picture_release
    put_words(pe, TABLE + 16, {0x4a3494}); // decode: pcx_to_surface
    put_words(pe, TABLE + 28, {0x4a2ffc}); // place: background_blit
    put_words(pe, TABLE + 32, {0x4a3438}); // header: image_setup
}

void widget_classes(pe_builder& pe)
{
    // Base widget: no window of its own kind.
    widget_class(pe, 0x4e5f54, {});
    // The picture button draws its four pictures, or the focus frame, and
    // its caption itself.
    widget_class(pe, 0x4e5e70,
                 {
                     {160, 0x4a45f4}, // WM_DRAWITEM: text_button_draw_item
                     {172, 0x4a4204}, // disabled drawing: the face
                     {196, 0x4a4a24}, // create: the owner-drawn button
                     {204, 0x4a4a80}, // drawing state: button_state
                 });
    // Text button: the owner-drawn button, its drawing through its twelve
    // pictures, its press.
    widget_class(pe, 0x4e5d80,
                 {
                     {44, 0x4a6020},  // WM_KEYDOWN: Enter presses, else navigation
                     {156, 0x4a4b04}, // BN_CLICKED: the state cycle, then the handler
                     {160, 0x4a4e00}, // WM_DRAWITEM: widget_draw_item
                     {172, 0x4a4204}, // disabled drawing: the face
                     {192, 0x4aabc4}, // set-up: lighting_nop
                     {196, 0x4a4a24}, // create: the owner-drawn button
                     {204, 0x4a4a80}, // drawing state: button_state
                     {208, 0x4a4a94}, // slot 52: the pressed state
                     {224, 0x4a4478}, // slot 56: the press handler
                     {228, 0x4a4eb4}, // the picture
                     {232, 0x4a5060}, // the default picture: the focus frame, when focused
                     {236, 0x4a5110}, // the caption
                 });
    // List box: selection (event 1) and double click (event 2) handlers.
    widget_class(pe, 0x4e5ca8,
                 {
                     {156, 0x4a59b0}, // LBN_*: widget_fire_a
                     {196, 0x4a5344}, // create: create_listbox
                     {204, 0x4a595c}, // slot 51: the event-1 handler
                     {212, 0x4a5988}, // slot 53: the event-2 handler
                 });
    // Edit.
    widget_class(pe, 0x4e5b00,
                 {
                     {156, 0x4a5e6c}, // EN_*: widget_fire_b
                     {196, 0x4a5fa8}, // create: create_edit
                 });
    // List view.
    widget_class(pe, 0x4e5a38, {{196, 0x4a61c8}}); // slot 49: create: create_listview
}

// Each plane's shift from the file's 8 bits to its place in a pixel.
void pcx_shifts(pe_builder& pe)
{
    put_words(pe, 0x4e84c4, {8, 3, uint32_t(-3)}); // RGB565
    put_words(pe, 0x4e84b8, {7, 2, uint32_t(-3)}); // RGB555
}

uint16_t rgb15(int r, int g, int b)
{
    auto c = [](int v) { return uint16_t(std::min(31, std::max(0, v))); };
    return uint16_t(c(r) | c(g) << 5 | c(b) << 10);
}

std::string file_path(const char* game_name)
{
    std::string p = game_name;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

} // namespace

namespace {

constexpr uint32_t NOT_HANDLED = 0x462ff0;
constexpr uint32_t W_DESTROY = 0x4a3ff4, W_DISPATCH = 0x4a7154, W_NAVIGATE = 0x4a798c, W_TEXT_COLOUR = 0x4a4168,
                   W_FACE_COLOUR = 0x4a4174, W_BRUSH = 0x4a4180, W_PAINT_COLOURS = 0x4a41bc;

} // namespace

void widget_class(pe_builder& pe, uint32_t table, std::initializer_list<widget_slot> own)
{
    for (uint32_t offset = 16; offset <= 168; offset += 4)
        put_words(pe, table + offset, {NOT_HANDLED});
    const widget_slot common[] = {
        {0, W_DESTROY},         // slot 0: destroy (flags)
        {8, W_DISPATCH},        // the window's messages
        {44, W_NAVIGATE},       // WM_KEYDOWN: the navigation links
        {168, W_PAINT_COLOURS}, // WM_CTLCOLOR*: the widget's colours and brush
        {176, W_TEXT_COLOUR},   // slot 44: text colour
        {180, W_FACE_COLOUR},   // slot 45: face colour
        {184, W_BRUSH},         // slot 46: the brush of the face colour
    };
    for (const widget_slot& s : common)
        put_words(pe, table + s.offset, {s.fn});
    for (const widget_slot& s : own)
        put_words(pe, table + s.offset, {s.fn});
}

// A picture of the given size: a gradient of one hue, a frame, a caption
// in the game's lettering (each dot scale pixels square, its top y0 rows down).
picture titled(int width, int height, int hue, const std::string& caption, int scale, int y0)
{
    picture p;
    p.width = width;
    p.height = height;
    p.pixels.resize(size_t(width * height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int t = y * 16 / height;
            const bool edge = x < 4 || y < 4 || x >= width - 4 || y >= height - 4;
            p.pixels[size_t(y * width + x)] = edge ? rgb15(26, 26, 26) : rgb15(2 + hue % 5 + t / 2, 3 + t / 3, 8 + hue % 7);
        }
    const int x0 = (width - int(caption.size()) * 6 * scale) / 2;
    for (size_t i = 0; i < caption.size(); i++) {
        uint8_t rows[7];
        if (!letter_rows(caption[i], rows))
            continue;
        for (int row = 0; row < 7; row++)
            for (int col = 0; col < 5; col++)
                if (rows[row] >> (4 - col) & 1)
                    for (int d = 0; d < scale * scale; d++) {
                        const int x = x0 + int(i) * 6 * scale + col * scale + d % scale;
                        const int y = y0 + row * scale + d / scale;
                        if (x >= 0 && x < width && y < height)
                            p.pixels[size_t(y * width + x)] = rgb15(31, 30, 20);
                    }
    }
    return p;
}

std::vector<uint8_t> pcx_image(const picture& p)
{
    std::vector<uint8_t> b(128, 0);
    const int line = (p.width + 1) & ~1;
    b[0] = 10; // maker
    b[1] = 5;  // version
    b[2] = 1;  // run-length encoded
    b[3] = 8;  // bits per plane pixel
    auto put16 = [&](size_t at, int v) {
        b[at] = uint8_t(v);
        b[at + 1] = uint8_t(v >> 8);
    };
    put16(8, p.width - 1);
    put16(10, p.height - 1);
    put16(12, 72);
    put16(14, 72);
    b[65] = 3;
    put16(66, line);
    put16(68, 1);
    std::vector<uint8_t> plane(static_cast<size_t>(line));
    for (int y = 0; y < p.height; y++)
        for (int c = 0; c < 3; c++) {
            for (int x = 0; x < line; x++) {
                const uint16_t px = x < p.width ? p.pixels[size_t(y * p.width + x)] : 0;
                plane[size_t(x)] = uint8_t(((px >> (5 * c)) & 31) << 3);
            }
            // Runs of up to 63 never cross a plane's line; a single byte of
            // 192 or more still needs a run of one.
            for (int x = 0; x < line;) {
                int n = 1;
                while (x + n < line && n < 63 && plane[size_t(x + n)] == plane[size_t(x)])
                    n++;
                if (n > 1 || plane[size_t(x)] >= 192)
                    b.push_back(uint8_t(192 | n));
                b.push_back(plane[size_t(x)]);
                x += n;
            }
        }
    return b;
}

void net_data(pe_builder& pe)
{
    picture_class(pe);
    widget_classes(pe);
    pcx_shifts(pe);
    for (const net_picture& n : NET_PICTURES)
        put_text(pe, n.at, n.name);
    put_text(pe, ARENA_PICTURE_NAME, ARENA_PICTURE);
    put_text(pe, HIDDEN_ARENA_PICTURE_NAME, HIDDEN_ARENA_PICTURE);
    for (uint32_t a = 0; a <= uint32_t(ARENAS); a++) {
        const uint32_t name = a >= FIRST_HIDDEN_ARENA ? HIDDEN_ARENA_PICTURE_NAME : ARENA_PICTURE_NAME;
        put_words(pe, HOST_ARENA_PICTURES + 4 * a, {name});
        put_words(pe, JOIN_ARENA_PICTURES + 4 * a, {name});
    }
    for (const text_at& t : NET_TEXTS)
        put_text(pe, t.at, t.text);
    put_text(pe, DEFAULT_NAMES, "DRIVER");
    put_text(pe, DEFAULT_NAMES + 8, "ACE");
    put_text(pe, DEFAULT_NAMES + 12, "VORRHAL GAME");
    put_words(pe, DEFAULT_NAME_AT, {DEFAULT_NAMES});
    put_words(pe, DEFAULT_CALLSIGN_AT, {DEFAULT_NAMES + 8});
    put_words(pe, DEFAULT_SESSION_AT, {DEFAULT_NAMES + 12});
    for (uint32_t k = 0; k < 6; k++) {
        put_text(pe, STATE_NAMES + 8 * k, STATE_NAMES_TEXT[k]);
        put_words(pe, STATE_NAMES_AT + 4 * k, {STATE_NAMES + 8 * k});
    }
}

std::vector<game_file> net_files()
{
    std::vector<game_file> files;
    int hue = 0;
    for (const net_picture& n : NET_PICTURES)
        files.push_back({file_path(n.name), pcx_image(titled(640, 480, hue++, n.caption))});
    files.push_back({file_path(ARENA_PICTURE), pcx_image(titled(302, 228, 9, "ARENA"))});
    files.push_back({file_path(HIDDEN_ARENA_PICTURE), pcx_image(titled(302, 228, 11, "HIDDEN"))});
    return files;
}

} // namespace mkgame

#include "mkgame/game_options.h"

#include "mkgame/game_data.h"
#include "mkgame/game_net.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace mkgame {

namespace {

// The pictures of the input configuration screen, its key dialog and the
// audio settings dialog: the name's text, the file, its size and caption.
struct option_picture {
    uint32_t at;
    const char* name;
    int width, height;
    const char* caption;
    int caption_scale = 3, caption_y = 16;
};
const option_picture PICTURES[] = {
    {0x4e0700, "SHELLDB1\\INPUT.PCX", 640, 480, "CONTROLS"},
    // Drawn at (160, 77), under the dialog's widgets: its help panel begins 19
    // rows down, so the caption is smaller and in the strip above it.
    {0x4e071e, "SHELLDB1\\KEYDLG.PCX", 320, 340, "KEY", 2, 4},
    {0x4e2d31, "SHELLDB1\\AUDIO.PCX", 640, 480, "AUDIO"},
};

// The key dialog's help lines (keyboard, joystick, mouse), its status lines
// and the message about the keyboard, each within the room up to its
// neighbour. A refusal or a clash compares the status list's first line with
// one text and adds another: the two are the same words.
const text_at TEXTS[] = {
    {0x4e0739, "Press the key for this control."},
    {0x4e075a, "Return keeps it, Escape cancels."},
    {0x4e0781, "F1 leaves the control without key."},
    {0x4e07a7, "F2 gives it its first key again."},
    {0x4e07d0, "Esc: cancel"},
    {0x4e07dd, "Move the stick or press a button"},
    {0x4e07fe, "Arrows step through the inputs."},
    {0x4e0826, "Return keeps it, Escape cancels."},
    {0x4e0850, "F1 leaves the control unbound."},
    {0x4e0875, "F2 gives its first input again."},
    {0x4e0899, "Move the mouse or click."},
    {0x4e08b7, "Arrows step through the inputs."},
    {0x4e08df, "Return keeps it, Escape cancels."},
    {0x4e0909, "F1 leaves the control unbound."},
    {0x4e092e, "F2 gives its first input again."},
    {0x4e0952, "That key cannot be used."},
    {0x4e096e, "That key cannot be used."},
    {0x4e098a, "Also used by "},
    {0x4e0999, "No key clash."},
    {0x4e09a7, "No key clash."},
    {0x4e09b5, "That input does not exist."},
    {0x4e09d1, "That input does not exist."},
    {0x4e09ed, "Also used by "},
    {0x4e09fc, "No clash."},
    {0x4e0a0a, "No clash."},
    {0x4e0a7b, "Vorrhal 2"},
    {0x4e0a89, "The keyboard stays on."},
};

// The names of the keyboard's scan codes (256 words at 0x4e755c), the
// mouse's inputs (8 at 0x4e795c) and the joystick's (49 at 0x4e797c), and
// the screen's 16 control actions ({name, action} at 0x4e7a44).
constexpr uint32_t KEY_NAMES = 0x4e755c, MOUSE_NAMES = 0x4e795c, JOYSTICK_NAMES = 0x4e797c, ACTIONS = 0x4e7a44;
// Where the names' texts lie: two stretches of the data section nothing else takes.
constexpr uint32_t TEXTS_A = 0x4e9e00, TEXTS_A_END = 0x4ea000, TEXTS_B = 0x4ea000, TEXTS_B_END = 0x4ea200;

const struct {
    int code;
    const char* name;
} KEY_NAME_LIST[] = {
    {0, "NONE"},     {1, "ESCAPE"},   {2, "1"},          {3, "2"},          {4, "3"},         {5, "4"},
    {6, "5"},        {7, "6"},        {8, "7"},          {9, "8"},          {10, "9"},        {11, "0"},
    {12, "-"},       {13, "="},       {14, "BACKSPACE"}, {15, "TAB"},       {16, "Q"},        {17, "W"},
    {18, "E"},       {19, "R"},       {20, "T"},         {21, "Y"},         {22, "U"},        {23, "I"},
    {24, "O"},       {25, "P"},       {26, "["},         {27, "]"},         {28, "RETURN"},   {29, "CTRL"},
    {30, "A"},       {31, "S"},       {32, "D"},         {33, "F"},         {34, "G"},        {35, "H"},
    {36, "J"},       {37, "K"},       {38, "L"},         {39, ";"},         {40, "'"},        {41, "`"},
    {42, "SHIFT"},   {43, "\\"},      {44, "Z"},         {45, "X"},         {46, "C"},        {47, "V"},
    {48, "B"},       {49, "N"},       {50, "M"},         {51, ","},         {52, "."},        {53, "/"},
    {54, "RSHIFT"},  {55, "PAD *"},   {56, "ALT"},       {57, "SPACE"},     {58, "CAPS"},     {59, "F1"},
    {60, "F2"},      {61, "F3"},      {62, "F4"},        {63, "F5"},        {64, "F6"},       {65, "F7"},
    {66, "F8"},      {67, "F9"},      {68, "F10"},       {69, "NUM LOCK"},  {70, "SCROLL"},   {71, "PAD 7"},
    {72, "PAD 8"},   {73, "PAD 9"},   {74, "PAD -"},     {75, "PAD 4"},     {76, "PAD 5"},    {77, "PAD 6"},
    {78, "PAD +"},   {79, "PAD 1"},   {80, "PAD 2"},     {81, "PAD 3"},     {82, "PAD 0"},    {83, "PAD ."},
    {87, "F11"},     {88, "F12"},     {156, "ENTER"},    {157, "RCTRL"},    {181, "PAD /"},   {184, "RALT"},
    {199, "HOME"},   {200, "UP"},     {201, "PAGE UP"},  {203, "LEFT"},     {205, "RIGHT"},   {207, "END"},
    {208, "DOWN"},   {209, "PAGE DN"}, {210, "INSERT"},  {211, "DELETE"},
};

const char* const MOUSE_NAME_LIST[8] = {"NONE", "LEFT", "RIGHT", "UP", "DOWN", "BUTTON 1", "BUTTON 2", "BUTTON 3"};

// The joystick's inputs: none, 32 buttons, six axes each way (the positive
// half first), the hat's four in the engine's order: up, down, left, right.
std::string joystick_name(int code)
{
    static const char* const AXES[12] = {"X+", "X-", "Y+", "Y-", "Z+", "Z-", "RX+", "RX-", "RY+", "RY-", "RZ+", "RZ-"};
    static const char* const HAT[4] = {"HAT UP", "HAT DOWN", "HAT LEFT", "HAT RIGHT"};
    if (code == 0)
        return "NONE";
    if (code <= 32)
        return "B" + std::to_string(code);
    if (code <= 44)
        return AXES[code - 33];
    return HAT[code - 45];
}

// The actions of the round the screen binds, in its rows' order: the
// driving ones first, then weapons, then the views.
const struct {
    uint8_t action;
    const char* name;
} ACTION_LIST[16] = {
    {38, "ACCELERATE"}, {37, "BRAKE"},       {39, "REVERSE"},     {35, "LEFT"},        {34, "RIGHT"},
    {41, "TURBO"},      {40, "SLIDE"},       {36, "HANDBRAKE"},   {42, "GUNS"},        {43, "WEAPON"},
    {76, "ARM"},        {45, "NEXT WEAPON"}, {44, "PREV WEAPON"}, {70, "OWN VIEW"},    {71, "NEXT VIEW"},
    {72, "PREV VIEW"},
};

// Texts laid one after another in a stretch; the generator stops when one
// would not fit, so a longer list is seen at once.
struct text_room {
    uint32_t at, end;
    uint32_t put(pe_builder& pe, const std::string& s)
    {
        if (at + s.size() + 1 > end) {
            fprintf(stderr, "pellvane-mkgame: the option screens' names do not fit below 0x%x\n", end);
            abort();
        }
        const uint32_t here = at;
        put_text(pe, here, s);
        at += uint32_t(s.size()) + 1;
        return here;
    }
};

// The image widget's class (the key dialog's labels and the widgets built on
// the engine's base): the static control's creation and a set-up that takes
// its flag and does nothing more. The combo box's class: its notifications go
// to the handler the screen gives it. The trackbar's: nothing of its own. The text button reads
// its check state (the state index +196) through slot 200.
void widget_slots(pe_builder& pe)
{
    widget_class(pe, 0x4e50fc,
                 {
                     {192, 0x4aabc4}, // set-up flag: lighting_nop
                     {196, 0x4a60bc}, // create: create_static
                 });
    widget_class(pe, 0x4e5bd0, {{156, 0x4a59b0}}); // CBN_*: widget_fire_a
    widget_class(pe, 0x4e5970, {});                // the trackbar: read by its position
    put_words(pe, 0x4e5d80 + 200, {0x4a4a78});      // the check state: obj_get_c4
}

} // namespace

void options_data(pe_builder& pe)
{
    for (const option_picture& p : PICTURES)
        put_text(pe, p.at, p.name);
    for (const text_at& t : TEXTS)
        put_text(pe, t.at, t.text);
    text_room b{TEXTS_B, TEXTS_B_END};
    const uint32_t unnamed = b.put(pe, "?");
    for (uint32_t code = 0; code < 256; code++)
        put_words(pe, KEY_NAMES + 4 * code, {unnamed});
    for (const auto& k : KEY_NAME_LIST)
        put_words(pe, KEY_NAMES + 4 * uint32_t(k.code), {b.put(pe, k.name)});
    text_room a{TEXTS_A, TEXTS_A_END};
    for (uint32_t i = 0; i < 8; i++)
        put_words(pe, MOUSE_NAMES + 4 * i, {a.put(pe, MOUSE_NAME_LIST[i])});
    for (int code = 0; code < 49; code++)
        put_words(pe, JOYSTICK_NAMES + 4 * uint32_t(code), {a.put(pe, joystick_name(code))});
    for (uint32_t k = 0; k < 16; k++) {
        put_words(pe, ACTIONS + 8 * k, {a.put(pe, ACTION_LIST[k].name)});
        pe.poke(ACTIONS + 8 * k + 4, {ACTION_LIST[k].action, 0, 0, 0});
    }
    widget_slots(pe);
}

std::vector<game_file> options_files()
{
    std::vector<game_file> files;
    int hue = 3;
    for (const option_picture& p : PICTURES) {
        std::string path = p.name;
        for (char& c : path)
            if (c == '\\')
                c = '/';
        files.push_back({path, pcx_image(titled(p.width, p.height, hue++, p.caption, p.caption_scale, p.caption_y))});
    }
    return files;
}

} // namespace mkgame

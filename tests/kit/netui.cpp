#include "kit/netui.h"

#include "game/engine/dplay.h"
#include "game/engine/registry.h"
#include "game/engine/session.h"
#include "game/net/guest_state.h"
#include "host/runtime/guest_mem.h"
#include "host/runtime/loader.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kit {

namespace {

constexpr uint32_t CLASS_OPS = 0x41f400; // stand-ins of the widgets' class operations
constexpr uint32_t OPS[] = {0, 44, 45, 46, 51, 52, 53, 56};
constexpr uint32_t PICTURE_OPS = 0x41f600, PICTURE_CLASS = 0x4e50d8, ARENA_PICTURES = 0x4e7b20,
                   JOIN_PICTURES = 0x4e7b64;
constexpr uint32_t MAIN_HWND = 0x7777;
// The same bits as -1, so a list whose selected is -1 answers LB_ERR without a case of its own.
constexpr uint32_t LB_ERR = 0xffffffff;

constexpr uint32_t F_CREATE_LIST = 0x4a5290, F_CREATE_EDIT = 0x4a5f40, F_CREATE_BUTTON = 0x4a490c,
                   F_CREATE_VIEW = 0x4a616c;
// An address listed here that has no case in log.answer is still stood in for and answers 0.
constexpr uint32_t WIDGET_FNS[] = {F_CREATE_LIST, F_CREATE_EDIT, F_CREATE_BUTTON, 0x4a4bdc, 0x4a4de0, 0x4a70ac,
                                   0x4a6f08, 0x4a6ef4, 0x4a6ee4, 0x4a6f80, 0x4a6e0c, 0x4a6dd8, 0x4a6e2c,
                                   0x4a54b4, 0x4a54cc, 0x4a559c, 0x4a56f8, 0x4a5470, 0x4a5630, 0x4a5394,
                                   0x4a53c4, 0x4a8e6c, 0x4a8f34, 0x49ecf4, gf::input_check, 0x496184,
                                   0x4a5fe0, 0x4a4c00, 0x44eee4, 0x499408, 0x4a5430, 0x4a55f4,
                                   F_CREATE_VIEW, 0x4a6f9c, 0x4a54fc};
// The list-view routines: count, data, delete, insert, state, read and write a
// column, read the state, add a column, scroll to an item.
constexpr uint32_t VIEW_FNS[] = {0x4a63d8, 0x4a6390, 0x4a6244, 0x4a64c4, 0x4a6540, 0x4a641c,
                                 0x4a6564, 0x4a6404, 0x4a6480, 0x4a625c};

void over(call_log& log, uint32_t address, const std::string& name)
{
    kit::stand_in_anyway(log, address, name);
}

// Lowercase digits without a prefix, such as "4a5290". log.answer parses the name back with
// strtoul in base 16 to find the routine, so the two must keep the same form.
std::string hex(uint32_t a)
{
    char s[16];
    snprintf(s, sizeof s, "%x", a);
    return s;
}

} // namespace

void netui_process::SetUp()
{
    widgets.clear();
    views.clear();
    keys.clear();
    actions.clear();
    boxes.clear();
    unlocked.clear();
    pictures.clear();
    focus = 0;
    polls = 0;
    // A fatal failure in the base set-up returns from here, so none of the guest memory below is
    // touched after it.
    ASSERT_NO_FATAL_FAILURE(game_net_process::SetUp());
    for (uint32_t a : WIDGET_FNS)
        over(log, a, hex(a));
    for (uint32_t a : VIEW_FNS)
        over(log, a, hex(a));
    widget_class = alloc(256);
    for (uint32_t op : OPS) {
        log.stand_in(CLASS_OPS + 4 * op, "op" + std::to_string(op));
        g_wr32(widget_class + 4 * op, CLASS_OPS + 4 * op);
    }
    over(log, rt_import_slot("MessageBoxA"), "MessageBoxA");
    over(log, rt_import_slot("IsIconic"), "IsIconic");
    over(log, rt_import_slot("ShowWindow"), "ShowWindow");
    for (const char* f : {"LoadBitmapA", "ImageList_Create", "ImageList_Add", "ImageList_Destroy"})
        over(log, rt_import_slot(f), f);
    minimized = false;
    inserted = 0;
    // Unlike the widgets' table, this one lies at a fixed address, so its entries are overwritten
    // in place.
    for (uint32_t op : {0u, 3u, 7u}) {
        log.stand_in(PICTURE_OPS + 4 * op, "pic" + std::to_string(op));
        g_wr32(PICTURE_CLASS + 4 * op, PICTURE_OPS + 4 * op);
    }
    // Arena numbers start at 1 and slot 0 is left alone: arena 3 goes to 0x4e7b2c. The join
    // pictures below do use slot 0.
    for (uint32_t a = 1; a <= 12; a++)
        g_wr32(ARENA_PICTURES + 4 * a, scratch.str("ARENA" + std::to_string(a) + ".PCX"));
    for (uint32_t a = 0; a <= 12; a++)
        g_wr32(JOIN_PICTURES + 4 * a, scratch.str("JOIN" + std::to_string(a) + ".PCX"));
    net_session.provider_count() = 1;
    connections = alloc(32);
    net_session.player_slots() = connections;
    for (uint32_t at : {0x4e1406u, 0x4e1407u})
        g_wr8(at, 0);
    const std::pair<uint32_t, const char*> texts[] = {
        {0x4e1428, "Modem"},         {0x4e1449, "Warning"},        {0x4e145c, "modem play is slow"},
        {0x4e1348, "No connection"}, {0x4e1368, "none is usable"}, {0x4e13d6, "NetConnection"},
        {0x4e14d1, "NetConnection"}, {0x4e16d8, "NetSessionName"}, {0x4e16e8, "NetSessionName"},
        {0x4e16f7, "NetGameType"},   {0x4e1703, "NetGameType"},    {0x4e170f, "No name"},
        {0x4e171f, "name the game"}, {0x4e18b8, "Sessions"},     {0x4e18d6, "Team match"},
        {0x4e18f5, "Free for all"},  {0x4e1914, "Duel"},           {0x4e1924, "Most: "},
        {0x4e1932, "Now: "},         {0x4e1940, "Pick again"},     {0x4e194e, "Pick again"},
        {0x4e195c, "Pick one"},      {0x4e196a, "Pick one"},       {0x4e1978, "None found"},
        {0x4e1986, "None found"},    {0x4e154e, "Removed"},        {0x4e155f, "the host removed you"},
        {0x4e1584, "Name"},          {0x4e1590, "Callsign"},       {0x4e159d, "Host sees"},
        {0x4e15ab, "#"},             {0x4e15ae, "Player"},         {0x4e15ba, "Callsign"},
        {0x4e15c7, "State"},         {0x4e15d5, "n"},              {0x4e15d8, "From"},
        {0x4e15de, "Text"},          {0x4e15e7, "To"},             {0x4e15ec, "Lobby"},
        {0x4e1609, "-"},             {0x4e160d, "Game"},           {0x4e161a, "."},
        {0x4e161e, "Arena"},         {0x4e162c, "."},              {0x4e1630, "Type"},
        {0x4e163a, "Team"},          {0x4e164a, "Free"},           {0x4e165a, "Duel"},
        {0x4e166b, "."},             {0x4e166f, "Good luck"},      {0x4e167f, "!"},
        {0x4e1681, "."}};
    // The limit of 64 is wider than many gaps in the table, so a text must itself fit before the
    // next address. "NetGameType" at 0x4e1703 takes 12 bytes with its zero and ends exactly where
    // 0x4e170f begins.
    for (const auto& [at, text] : texts)
        g_strput(at, text, 64);
    // These three places hold pointers to strings, not the characters themselves as in the table
    // above.
    g_wr32(0x4e7ae8, scratch.str("Driver"));
    g_wr32(0x4e7aec, scratch.str("Sign"));
    g_wr32(0x4e7afc, scratch.str("Den"));
    win("RegCloseKey", {reg_open()});

    log.answer = [this](const std::string& name, const std::vector<uint32_t>& w) -> uint32_t {
        // An argument the caller did not pass reads as 0 instead of running past the vector.
        auto arg = [&](size_t i) { return i < w.size() ? w[i] : 0u; };
        const uint32_t a = arg(0);
        if (name.rfind("op", 0) == 0) {
            const int op = std::stoi(name.substr(2));
            netui_widget& x = widgets[a];
            // A destroyed widget keeps its record, so a test can still look at it while by_id
            // passes over it. Operation 56 stores the guest function that press() calls; 51 and 53
            // add to one list, in call order.
            if (op == 0)
                x.destroyed = true;
            else if (op == 56)
                x.press = arg(1);
            else if (op == 52)
                x.pressed = arg(1);
            else if (op == 51 || op == 53)
                x.on_select.push_back(arg(1));
            return 0;
        }
        if (name == "pic0") {
            // Only the part after the last slash is kept: "data/ARENA3.PCX" becomes "load
            // ARENA3.PCX". Without a slash, rfind gives npos, which plus 1 wraps to 0 and keeps
            // the whole name.
            const std::string path = g_str(arg(1), 260);
            pictures.push_back("load " + path.substr(path.rfind('/') + 1));
            return 0;
        }
        if (name == "pic7") {
            pictures.push_back("place " + std::to_string(arg(1)) + "," + std::to_string(arg(2)));
            return 0;
        }
        if (name == "pic3") {
            pictures.push_back("release");
            return 0;
        }
        if (name == "IsIconic")
            return minimized;
        if (name == "ShowWindow") {
            // 9 is SW_RESTORE; any other show command leaves the window as minimized as it was.
            if (arg(1) == 9)
                minimized = false;
            return 1;
        }
        if (name == "MessageBoxA") {
            // MessageBoxA takes the text before the caption, and the record turns them round to
            // "caption|text". The answer 1 is IDOK.
            boxes.push_back(g_str(arg(2), 200) + "|" + g_str(arg(1), 200));
            return 1;
        }
        char* end = nullptr;
        const uint32_t f = uint32_t(strtoul(name.c_str(), &end, 16));
        if (name.empty() || *end)
            return 0; // a stand-in of the test's own
        // The first argument is the widget's own address and the key of its record. Creating again
        // at the same address replaces the old record, destroyed flag included. Lists and views
        // take no text, and a view also gets an empty item table.
        if (f == F_CREATE_LIST || f == F_CREATE_EDIT || f == F_CREATE_BUTTON || f == F_CREATE_VIEW) {
            netui_widget x;
            x.id = arg(2);
            if (f == F_CREATE_VIEW)
                views[a] = {};
            else if (f != F_CREATE_LIST)
                x.text = g_str(arg(3), 200);
            widgets[a] = x;
            g_wr32(a + 52, widget_class);
            return a;
        }
        if (std::find(std::begin(VIEW_FNS), std::end(VIEW_FNS), f) != std::end(VIEW_FNS)) {
            netui_view& v = views[a];
            // Insert and column write take the text first and the item index second; the others
            // have the index right after the view. An index of -1 arrives as 0xffffffff and so
            // counts as not there.
            const uint32_t i = f == 0x4a64c4 || f == 0x4a6564 ? arg(2) : arg(1);
            const bool there = i < v.items.size();
            switch (f) {
            case 0x4a63d8: return uint32_t(v.items.size());
            case 0x4a6390: return there ? v.items[i].data : 0;
            case 0x4a6244:
                if (there)
                    v.items.erase(v.items.begin() + i);
                return there;
            case 0x4a64c4: {
                netui_view::item it;
                it.data = arg(3);
                it.columns[0] = g_str(arg(1), 256);
                // An index past the end appends: 5 with two items present inserts at 2 and answers
                // 2.
                const size_t at = std::min<size_t>(i, v.items.size());
                v.items.insert(v.items.begin() + long(at), it);
                return uint32_t(at);
            }
            case 0x4a6540:
                // Only bits in the mask change: state 1 with mask 3 and value 2 becomes 2, while
                // bits outside the mask stay.
                if (there)
                    v.items[i].state = (v.items[i].state & ~arg(2)) | (arg(3) & arg(2));
                return there;
            case 0x4a641c: // (view, item, column, buffer, capacity)
                // A missing item or a column above 2 still writes an empty string, so the caller's
                // buffer does not keep old text.
                return uint32_t(g_strput(arg(3), there && arg(2) < 3 ? v.items[i].columns[arg(2)].c_str() : "",
                                         arg(4)));
            case 0x4a6404: return there ? v.items[i].state : 0;
            case 0x4a6480: // (view, format, width, title, column)
                if (arg(4) < 8) {
                    // Columns may be added out of order: title 4 on a view with one title grows
                    // the vector to five and leaves the gap empty.
                    v.titles.resize(std::max<size_t>(v.titles.size(), arg(4) + 1));
                    v.titles[arg(4)] = g_str(arg(3), 64);
                }
                return 0;
            case 0x4a6564:
                // Counted before the check, so a write to a missing item counts too.
                v.texts_set++;
                if (there && arg(3) < 3)
                    v.items[i].columns[arg(3)] = g_str(arg(1), 256);
                return there;
            default: break;
            }
        }
        // Looked up with count because operator[] would make a record for an unknown address; the
        // cases below therefore have to handle null.
        netui_widget* x = widgets.count(a) ? &widgets[a] : nullptr;
        switch (f) {
        case 0x4a6f08: if (x) x->text = g_str(arg(1), 200); return 1;
        case 0x4a6ef4: return x ? uint32_t(g_strput(arg(1), x->text.c_str(), arg(2))) : 0;
        case 0x4a6ee4: if (x) x->shown = arg(1) != 0; return 0;
        case 0x4a6f80: focus = a; return 0;
        case 0x4a6f9c: return focus == a;
        case 0x4a6e0c: return x && x->enabled;
        case 0x4a6dd8: if (x) x->enabled = arg(1) != 0; return 0;
        case 0x4a54b4: return x ? uint32_t(x->items.size()) : LB_ERR;
        case 0x4a54cc: return x ? uint32_t(x->selected) : LB_ERR;
        case 0x4a559c:
            if (!x || arg(1) >= x->items.size())
                return LB_ERR;
            return uint32_t(g_strput(arg(2), x->items[arg(1)].first.c_str(), 256));
        case 0x4a56f8:
            // An index out of range, such as 0xffffffff, clears the selection.
            if (x)
                x->selected = arg(1) < x->items.size() ? int32_t(arg(1)) : -1;
            return 0;
        case 0x4a5470:
            // Matches the whole text exactly and starts at the first item whatever the second
            // argument says, so the first of several equal texts wins.
            if (x)
                for (size_t i = 0; i < x->items.size(); i++)
                    if (x->items[i].first == g_str(arg(2), 256))
                        return uint32_t(i);
            return LB_ERR;
        case 0x4a5630: if (x) x->items.clear(), x->selected = -1; return 0;
        case 0x4a54fc: // (list, index)
            return x && arg(1) < x->items.size() ? x->items[arg(1)].second : LB_ERR;
        case 0x4a5430: // (list, index)
            if (!x || arg(1) >= x->items.size())
                return LB_ERR;
            x->items.erase(x->items.begin() + long(arg(1)));
            return uint32_t(x->items.size());
        case 0x4a55f4: // (list, index, text)
            // An index equal to the size is allowed and appends; only a larger one is refused. The
            // new item's data word is 0, and inserted counts successful calls only.
            if (!x || arg(1) > x->items.size())
                return LB_ERR;
            inserted++;
            x->items.insert(x->items.begin() + long(arg(1)), {g_str(arg(2), 256), 0});
            return arg(1);
        case 0x4a5394:
            return x && x->selected >= 0 ? x->items[size_t(x->selected)].second : LB_ERR;
        case 0x4a53c4:
            if (!x)
                return LB_ERR;
            x->items.push_back({g_str(arg(1), 256), arg(2)});
            return uint32_t(x->items.size() - 1);
        case 0x4a8f34: return MAIN_HWND;
        case 0x49ecf4: return keys.count(a) ? 0x80 : 0;
        case gf::input_check: return actions.count(a) ? 1 : 0;
        case 0x4a5fe0: if (x) x->limit = arg(1); return 0;
        case 0x44eee4: return unlocked.count(a) ? 1 : 0;
        case 0x499408: // a data file's path
            // Writes into the caller's buffer and returns it: "ARENA3.PCX" becomes
            // "data/ARENA3.PCX", whose directory the picture load cuts off again.
            g_strput(a, ("data/" + g_str(arg(1), 64)).c_str(), 260);
            return a;
        default: return 0;
        }
    };
}

// Slots are numbered from 1 by the list's count, so the third connection gets slot 3. Returns the
// node's guest address.
uint32_t netui_process::add_connection(const std::string& name, uint32_t usable)
{
    const player_slot n{alloc(player_slot::size)};
    n.guid() = guest::ref<uint32_t>(provider);
    g_strput(n.name().address(), name.c_str(), 64);
    n.active() = usable;
    const player_slots list{connections};
    const int32_t count = list.count() + 1;
    n.slot() = uint32_t(count);
    list.count() = count;
    // The new node goes at the list's end.
    uint32_t at = list.first().address();
    // Here at is the address of a link, not of a node: first the list head's, then each node's
    // next. The walk stops at a link holding 0, so an empty list needs no special case.
    while (const uint32_t next = guest::ref<uint32_t>(at))
        at = player_slot{next}.next().address();
    guest::ref<uint32_t>{at} = n.address();
    return n.address();
}

// Skips destroyed widgets, so an id used again by a rebuilt screen finds the live one. Null when
// there is none.
netui_widget* netui_process::by_id(uint32_t id)
{
    for (auto& [a, w] : widgets)
        if (w.id == id && !w.destroyed)
            return &w;
    return nullptr;
}

// A disabled widget or one without a handler does nothing. An unknown id is a fatal failure, but
// that returns only from here, so the calling test goes on unless it checks.
void netui_process::press(uint32_t id)
{
    netui_widget* w = by_id(id);
    ASSERT_NE(w, nullptr) << id;
    if (w->enabled && w->press)
        pf_test::call(w->press);
}

uint32_t netui_process::reg_open()
{
    // The game's start-up has made its key before any screen runs.
    const uint32_t key = scratch.word(0), disposition = scratch.word(0);
    pf_test::call(0x4ac4b0, {key, 0});
    // RegCreateKeyExA opens the key if it already exists, so stored values survive repeated calls.
    // The handle is written to the key word, and the caller has to close it.
    EXPECT_EQ(win("RegCreateKeyExA", {EN_HKLM, EN_REG_PATH, 0, 0, 0, 0xf003f, 0, key, disposition}), 0u);
    return g_rd32(key);
}

std::string netui_process::reg_get(const std::string& name)
{
    // The size word carries the buffer's capacity in and the value's length out. A missing value
    // and one longer than 128 bytes both give "", as a stored empty string does.
    const uint32_t key = reg_open(), size = scratch.word(128), buffer = alloc(129);
    const uint32_t r = win("RegQueryValueExA", {key, scratch.str(name), 0, 0, buffer, size});
    win("RegCloseKey", {key});
    return r == 0 ? g_str(buffer, 128) : "";
}

void netui_process::reg_put(const std::string& name, const std::string& text)
{
    const uint32_t key = reg_open();
    // Type 1 is REG_SZ, whose length includes the terminating zero, hence the + 1.
    win("RegSetValueExA", {key, scratch.str(name), 0, 1, scratch.str(text), uint32_t(text.size() + 1)});
    win("RegCloseKey", {key});
}

void netui_process::reg_put_int(const std::string& name, uint32_t value)
{
    const uint32_t key = reg_open();
    // Type 4 is REG_DWORD, always four bytes.
    win("RegSetValueExA", {key, scratch.str(name), 0, 4, scratch.word(value), 4});
    win("RegCloseKey", {key});
}

// The wider result keeps -1 apart from every stored number: 0xffffffff comes back as 4294967295,
// and -1 means the query failed.
int64_t netui_process::reg_get_int(const std::string& name)
{
    const uint32_t key = reg_open(), size = scratch.word(4), out = scratch.word(0);
    const uint32_t r = win("RegQueryValueExA", {key, scratch.str(name), 0, 0, out, size});
    win("RegCloseKey", {key});
    return r == 0 ? int64_t(g_rd32(out)) : -1;
}

} // namespace kit

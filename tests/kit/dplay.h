// A stand-in for DirectPlay until network play emulates it: DirectPlayCreate
// at the game's import slot, an IDirectPlay object whose QueryInterface gives
// an IDirectPlay3A, and the methods the engine calls, each answered from the
// sessions and results a test sets and recorded as it was asked. Also doubles
// of the 3D pipeline's list helpers that the session code calls, and a game
// image with the imports and data of the engine's network functions.
#pragma once
#include "mkgame/pe_builder.h"
#include "kit/platform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace kit {

struct dplay_player {
    uint32_t id;
    std::string short_name, long_name;
};

struct dplay_session {
    uint32_t instance; // the first word of guidInstance; its other bytes are 0
    std::string name;
    uint32_t max_players = 8, current_players = 0;
    uint32_t user[4] = {};
    std::vector<dplay_player> players;
};

// The game's identifier of IDirectPlay3A lies here in the image; its first word.
constexpr uint32_t DPLAY_IID_AT = 0x4e51f4, DPLAY_IID3A = 0x133efe40;
// The game's application GUID as the tests place it.
constexpr uint32_t DPLAY_APP_GUID_AT = 0x4e5400, DPLAY_APP_GUID = 0x5eed0001;

// A message as Receive hands it out or Send was given it.
struct dplay_message {
    uint32_t from = 0, to = 0, flags = 0;
    std::vector<uint8_t> bytes;
};

struct dplay_standin {
    // What the stand-in answers.
    std::vector<dplay_message> inbox; // Receive hands these out, oldest first
    int busy_sends = 0;               // Send answers DPERR_BUSY this many times first
    // The players EnumPlayers lists when it is asked without a session's
    // GUID, in this order: the open session's.
    std::vector<dplay_player> session_players;
    std::vector<dplay_session> sessions;
    uint32_t create_result = 0, open_result = 0, create_player_result = 0, enum_sessions_result = 0,
             enable_result = 0;
    uint32_t next_player_id = 0x1001;
    // Run inside Open, as a join waits for the host.
    std::function<void()> during_open;
    // While set, EnumSessions waits outside the guest lock before it answers
    // (at most 10 s), as a slow network holds the browser's thread.
    std::atomic<bool> hold_enum{false};

    // What it was asked, one line a call: "Open(1)", "CreatePlayer(1001,312)",
    // "DestroyPlayer(1001)", "Close", "Release(3A)", "Release(dp)" ...
    std::vector<std::string> calls;
    std::vector<uint8_t> desc;             // the last description Open or EnumSessions got
    std::string desc_name, desc_password;  // the texts it pointed at
    std::string player_short, player_long; // the names CreatePlayer got
    std::vector<uint8_t> player_data;      // the bytes CreatePlayer was given, as many as it was told
    std::vector<dplay_message> sent;       // what Send was given, DPERR_BUSY answers included
    std::vector<dplay_message> data_set;   // SetPlayerData: the player in from, the bytes
    uint32_t enum_flags = 0, enum_timeout = 0;
    int enumerations = 0;
    uint32_t dplay = 0, dplay3 = 0; // the objects made last

    // Binds DirectPlayCreate, the methods and the list doubles; the program
    // must be started and bound. One stand-in at a time.
    void install();
    // Binds only the list doubles, leaving the program's own DirectPlay.
    static void install_list_doubles();
    // An IDirectPlay3A of the stand-in, as QueryInterface gives one.
    uint32_t make_dplay3();
    // An IDirectPlay of the stand-in, as DirectPlayCreate gives one.
    uint32_t make_dplay();
    // 1 while the object at the address is alive.
    static bool alive(uint32_t object);
    std::vector<std::string> calls_starting(const std::string& prefix) const;
};

// The platform image with DirectPlay's two imports, the further Win32 imports
// of the session browser and the network screens, the identifier of
// IDirectPlay3A and an application GUID.
pe_builder dplay_image();

// The program started on dplay_image() with every table bound and the
// stand-in installed, and the session object's records in the game's heap:
// the browser's record with its three mutexes, the eight-slot player record
// and the object itself, which has found one service provider. With emulated
// set before SetUp, the program's own DirectPlay answers instead of the
// stand-in, and provider leads to the TCP/IP service provider's GUID.
struct dplay_process : pf_test::Platform {
    dplay_standin dp;
    bool emulated = false;
    uint32_t session = 0, worker = 0, players = 0, provider = 0;

    void SetUp() override;
    // n zero bytes from the game's operator new.
    uint32_t alloc(uint32_t n);
    // Calls one of the image's imports by name.
    uint32_t win(const char* name, std::initializer_list<uint32_t> words);
    // Sleeps in steps through the game's Sleep, so game threads run, until
    // the condition holds; false when it still fails after bound_ms.
    bool run_until(const std::function<bool()>& condition, int bound_ms = 5000);
};

struct net_child;

// Another machine on loopback: an engine in a forked process that hosts a
// session of the game's application named "Kennel" (saying "hosting") or joins
// the first session it finds. It says "player <short name> <data size> <sum of
// the data after the id word>" of the first other machine's player, makes its
// own player "bob" with dplay_peer_data(), and stays until a message arrives:
// "message 1 <its first byte>". Fork it before this process starts its engine.
struct dplay_peer {
    dplay_peer(bool host, const std::vector<std::string>& env);
    ~dplay_peer();
    dplay_peer(const dplay_peer&) = delete;
    dplay_peer& operator=(const dplay_peer&) = delete;
    std::string line(int ms);
    int finish(int ms); // the exit code, or -1
    net_child* child;
};
std::vector<uint8_t> dplay_peer_data();
// The network engine as a fresh process has it, LAN discovery off and ports
// of the test's own: the first of them; and the engine reset after.
int dplay_net_begin(test_env& env, int ports);
void dplay_net_end();
// The game's own application GUID, which the program's DirectPlay discovers,
// written at the guest address.
void dplay_put_app_guid(uint32_t at);
uint32_t dplay_data_sum(const uint8_t* p, size_t n);

} // namespace kit

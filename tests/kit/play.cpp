/*
 * Runs the game program with scripted keys and checks what it leaves behind. play_round and
 * run_scripted pass the script and output paths as environment variables, and run_scripted then
 * gathers traces, logs and screenshots into one result. Screenshots are recognised by a pixel
 * hash, which find_pictures matches in order against reviewed values; text records go through
 * compare_reviewed. Threads share computed hashes through a locked map, and processes share
 * synthetic games through a cache folder under a file lock.
 */
#include "kit/play.h"

#include "kit/env.h"
#include "kit/picture.h"
#include "kit/process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// A screenshot's hash by its file (path, inode, size, change time) and mask:
// the checks of a run look through its screenshots several times, and a
// finished run's files do not change.
struct shot_key {
    std::string path;
    uint64_t inode, size;
    int64_t changed_ns;
    rect mask;
    bool masked;
    // The map's order comes from this tuple, so a field left out would let two different shots
    // share one entry. The masked flag tells a null mask from a rectangle of zeros.
    auto tie() const
    {
        return std::tie(path, inode, size, changed_ns, mask.left, mask.top, mask.right, mask.bottom, masked);
    }
    bool operator<(const shot_key& o) const { return tie() < o.tie(); }
};
// Guards the map only; it is not held while a picture is read and hashed, so threads can hash
// shots side by side.
std::mutex hashed_lock;
std::map<shot_key, shot_picture> hashed;

shot_picture hash_of(const bmp& b, const rect* mask)
{
    shot_picture p;
    if (b.width != 640 || b.height != 480 || b.bpp != 24)
        return p;
    const size_t stride = (size_t(b.width) * 3 + 3) & ~size_t(3);
    // The accessor checks nothing, so the whole pixel area must be present first: the stride is
    // 1920, so with a pixel offset of 54 the file needs 921,654 bytes.
    if (b.bytes.size() < b.off + stride * size_t(b.height))
        return p;
    p.read = true;
    p.hash = 0xcbf29ce484222325ull;
    // Each pixel's blue, green and red bytes, top row first, a masked pixel
    // as three zeros; a row at a time, as the e2e cases hash hundreds of shots.
    for (int y = 0; y < b.height; y++) {
        const uint8_t* row = b.at(0, y);
        const bool masked_row = mask && y >= mask->top && y < mask->bottom;
        for (int x = 0; x < b.width; x++) {
            // Right and bottom are exclusive: a mask from 10 to 20 covers columns 10 to 19.
            const bool masked = masked_row && x >= mask->left && x < mask->right;
            for (int k = 0; k < 3; k++) {
                p.hash ^= masked ? 0 : row[3 * x + k];
                p.hash *= 0x100000001b3ull;
            }
        }
    }
    return p;
}

shot_picture hash_shot(const std::string& path, const rect* mask)
{
    thread_local std::vector<uint8_t> storage;
    bmp b = read_bmp(path, std::move(storage));
    const shot_picture p = hash_of(b, mask);
    // Takes the buffer back for this thread's next shot; the hash must be finished by now because
    // b loses its bytes here.
    storage = std::move(b.bytes);
    return p;
}

} // namespace

shot_picture shot_hash(const std::string& path, const rect* mask)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return hash_shot(path, mask);
    const shot_key key{path,
                       uint64_t(st.st_ino),
                       uint64_t(st.st_size),
                       int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                       mask ? *mask : rect{},
                       mask != nullptr};
    {
        const std::lock_guard<std::mutex> hold(hashed_lock);
        const auto found = hashed.find(key);
        if (found != hashed.end())
            return found->second;
    }
    const shot_picture p = hash_shot(path, mask);
    const std::lock_guard<std::mutex> hold(hashed_lock);
    // Two threads may have hashed the same shot meanwhile; both store the same value, so the
    // second write changes nothing.
    hashed[key] = p;
    return p;
}


bool synthetic_game(const std::string& folder, mkgame::game_variant variant)
{
    namespace fs = std::filesystem;
    // The copy is this test program's own: its file's identity names it, so a
    // program built again writes it again.
    struct stat self;
    if (stat("/proc/self/exe", &self) != 0)
        return mkgame::write_game(folder, variant);
    const std::string kind = variant == mkgame::game_variant::duel ? "duel" : "standard";
    const std::string name = kind + "-" + std::to_string(self.st_ino) + "-" + std::to_string(self.st_size) + "-" +
                             std::to_string(int64_t(self.st_mtim.tv_sec) * 1000000000 + self.st_mtim.tv_nsec);
    const fs::path root = PELLVANE_GAME_CACHE, kept = root / name;
    std::error_code ec;
    fs::create_directories(root, ec);
    // Test processes run side by side: one at a time looks, writes and copies.
    const int lock = open((root / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // If the lock cannot be had, the cache is left alone and the game is written straight into the
    // caller's folder.
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        if (lock >= 0)
            close(lock);
        return mkgame::write_game(folder, variant);
    }
    bool ok = fs::is_directory(kept, ec);
    if (!ok) {
        // An earlier build's copy goes; the new one appears whole or not at all.
        for (const fs::directory_entry& e : fs::directory_iterator(root, ec))
            if (e.path().filename().string().starts_with(kind + "-"))
                fs::remove_all(e.path(), ec);
        // The unfinished folder carries the same kind prefix, so the loop above also sweeps one
        // left by a run that broke off. The lock file has no such prefix and stays.
        const fs::path part = root / (name + ".part");
        ok = mkgame::write_game(part.string(), variant);
        if (ok) {
            fs::rename(part, kept, ec);
            ok = !ec;
        }
    }
    if (ok) {
        // Copied while the lock is still held, so that no other process taking it can remove the
        // kept folder halfway.
        fs::copy(kept, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        ok = !ec;
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok;
}

std::vector<std::string> shot_files(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().string());
    // Directory order is unspecified, so the order of capture rests on file names that sort by
    // time.
    std::sort(names.begin(), names.end());
    return names;
}

std::string find_pictures(const std::string& folder, const std::vector<std::pair<const char*, uint64_t>>& screens,
                          const std::string& prefix, const rect* mask_of, const char* masked_screen)
{
    const std::vector<std::string> names = shot_files(folder);
    // The position carries over from screen to screen, which enforces the order. With shots X, A,
    // A, B, screen A stops at index 1 and B searches from there to index 3. The matched shot is
    // not skipped, so an equal next hash would match it again.
    size_t at = 0;
    for (const auto& [screen, reviewed] : screens) {
        const rect* mask = std::string(screen) == masked_screen ? mask_of : nullptr;
        const size_t from = at;
        while (at < names.size() && shot_hash(names[at], mask).hash != reviewed)
            at++;
        if (at < names.size())
            continue;
        std::error_code ec;
        std::filesystem::create_directories(test_output_dir(), ec);
        std::string kept;
        uint64_t last = 0;
        for (size_t i = from; i < names.size(); i++) {
            const shot_picture p = shot_hash(names[i], mask);
            // Neighbouring equal shots are copied once. The hash is in the file name, so a picture
            // that returns later overwrites its own copy.
            if (p.hash == last)
                continue;
            last = p.hash;
            char name[128];
            snprintf(name, sizeof name, "/%s_%s_%016llx.bmp", prefix.c_str(), screen, (unsigned long long)p.hash);
            std::filesystem::copy_file(names[i], test_output_dir() + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            kept += std::string(" ") + name;
        }
        return std::string(screen) + ": no screenshot shows its reviewed picture; kept in " + test_output_dir() + ":" +
               kept;
    }
    return "";
}

std::string compare_reviewed(const std::vector<std::string>& got, const std::string& path, const std::string& name)
{
    const std::vector<std::string> reviewed = read_lines(path);
    if (got == reviewed)
        return "";
    std::error_code ec;
    std::filesystem::create_directories(test_output_dir(), ec);
    const std::string kept = test_output_dir() + "/" + name;
    if (FILE* f = fopen(kept.c_str(), "w")) {
        for (const std::string& line : got)
            fprintf(f, "%s\n", line.c_str());
        fclose(f);
    }
    size_t i = 0;
    while (i < got.size() && i < reviewed.size() && got[i] == reviewed[i])
        i++;
    return name + ", line " + std::to_string(i + 1) + ": " + (i < got.size() ? got[i] : "(none)") + "; reviewed: " +
           (i < reviewed.size() ? reviewed[i] : "(none)") + "; the run's lines are in " + kept;
}

std::vector<std::vector<car_state>> car_trace(const std::string& path)
{
    std::vector<std::vector<car_state>> frames;
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return frames;
    char line[1024];
    while (fgets(line, sizeof line, f)) {
        std::vector<car_state> cars;
        // Text before the first bar is skipped; each bar starts one car, and a section without six
        // numbers is left out.
        for (const char* at = strchr(line, '|'); at; at = strchr(at + 1, '|')) {
            car_state c;
            if (sscanf(at + 1, "%d %d %d %d %d %d", &c.x, &c.y, &c.z, &c.heading, &c.speed, &c.health) == 6)
                cars.push_back(c);
        }
        // A line without cars still adds an empty frame, which keeps the frames in step with the
        // lines.
        frames.push_back(cars);
    }
    fclose(f);
    return frames;
}

// Each entry is start frame, key and frames held: 400:RETURN:30 holds the key from 400 to 430. The
// last two entries overlap, so the gun fires from 2500 to 2600 while the car accelerates.
const char* const ROUND_KEYS =
    "30:SPACE:30,400:RETURN:30,550:DOWN:30,620:RETURN:30,770:RETURN:30,1000:RETURN:30,1300:RETURN:30,1450:RETURN:30,"
    "1600:DOWN:30,1700:DOWN:30,1800:RETURN:30,2200:A:200,2400:RIGHT:40,2450:A:150,2500:F:100";

namespace {

// play_round stops on this text and reached_frame looks for it, so both build it here. The arrow
// after the number keeps frame 175 from matching frame 1750.
std::string reached_text(int last)
{
    return "kx5 host: frame " + std::to_string(last) + " -> ";
}

} // namespace

run_result play_round(const std::string& program, const std::string& game, int last, const std::vector<std::string>& more, int timeout_seconds, const char* keys)
{
    // The one screenshot at the last frame says on standard error that the
    // frame is reached.
    temp_dir shot;
    std::vector<std::string> vars = {"KX5_KEYS=" + std::string(keys), "KX5_SCALE=1", "KX5_VSYNC=0",
                                     "KX5_VBLANK=0", "KX5_MSGBOX=6", "KX5_FRAME_CLOCK=1",
                                     "KX5_SHOT=" + shot.file("last.bmp"), "KX5_SHOT_FRAME=" + std::to_string(last),
                                     "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    vars.insert(vars.end(), more.begin(), more.end());
    return run_program(program, {game}, vars, timeout_seconds, {reached_text(last)});
}

bool reached_frame(const run_result& r, int last)
{
    return r.err.find(reached_text(last)) != std::string::npos;
}

scripted_run run_scripted(const std::string& program, const std::string& game, const temp_dir& out,
                          const std::string& keys, int shot_every, const std::vector<std::string>& more,
                          int timeout_seconds)
{
    scripted_run r;
    r.shots = out.file("shots");
    const std::string trace = out.file("cars.txt"), log = out.file("frames.txt");
    std::filesystem::create_directories(r.shots);
    std::vector<std::string> vars = {"KX5_KEYS=" + keys, "KX5_FRAME_CLOCK=1", "KX5_SCALE=1", "KX5_VSYNC=0",
                                     "KX5_MSGBOX=6", "KX5_SHOT_EVERY=" + std::to_string(shot_every),
                                     "KX5_SHOT_DIR=" + r.shots, "KX5_CAR_TRACE=" + trace, "KX5_FRAME_LOG=" + log,
                                     "PELLVANE_CALL_COVERAGE=" + out.path, "SDL_VIDEODRIVER=dummy",
                                     "SDL_AUDIODRIVER=dummy"};
    vars.insert(vars.end(), more.begin(), more.end());
    r.run = run_program(program, {game}, vars, timeout_seconds);
    // The records are read once the run is over. The car trace keeps every line while the frame
    // log is filtered below, so equal indexes need not mean the same frame.
    r.cars = car_trace(trace);
    for (const std::string& line : read_lines(log))
        if (line.find(" | ") != std::string::npos)
            r.frames.push_back(line);
    r.calls = program_calls(out);
    return r;
}

void keep_outputs(const std::string& keep, const std::string& name, const temp_dir& out)
{
    if (keep.empty())
        return;
    const std::string to = keep + "/" + name;
    // Old files go first so that none of an earlier run mixes with this one.
    std::filesystem::remove_all(to);
    std::filesystem::copy(out.path, to, std::filesystem::copy_options::recursive);
}

void expect_quit_by_the_title(const run_result& run)
{
    const std::string& err = run.err;
    EXPECT_EQ(run.exit_code, 0) << err.substr(err.size() > 3000 ? err.size() - 3000 : 0);
    EXPECT_NE(err.find("kx5: MessageBox [Vorrhal 2] Quit Vorrhal 2?"), std::string::npos) << err;
    EXPECT_EQ(err.find("kx5: stop:"), std::string::npos) << err;
}

size_t count_text(const std::string& output, const std::string& text)
{
    size_t n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
        n++;
    return n;
}

std::string registry_with_a_save(int car, int event, int tries)
{
    const std::string key = "HKLM\\Software\\Quistmoor\\Vorrhal 2\\1.0.1";
    std::string record(160, '\0');
    record.replace(0, 3, "ACE");
    // Each number takes one byte, so values must fit 0 to 255; the bytes between them stay zero.
    record[128] = char(car);
    record[132] = char(event);
    record[136] = char(tries);
    static const char* const hex = "0123456789abcdef";
    std::string bytes;
    // The unsigned type keeps bytes from 0x80 up from giving negative table indexes: 200 becomes
    // c8. The 160 bytes give 320 digits.
    for (unsigned char c : record)
        bytes += {hex[c >> 4], hex[c & 15]};
    return "K\tHKLM\nK\tHKLM\\Software\nK\tHKLM\\Software\\Quistmoor\nK\tHKLM\\Software\\Quistmoor\\Vorrhal 2\n"
           "K\t" + key + "\nV\t" + key + "\tSAVE1\t3\t" + bytes + "\n";
}

} // namespace kit

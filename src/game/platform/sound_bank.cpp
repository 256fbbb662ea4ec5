/*
 * Reads a bank file into guest records and gives its samples DirectSound buffers. The load goes
 * over the file twice: first into host memory, where pf_bank_check proves the counts, indexes and
 * sizes, then again from the end of the header, where group_read, voice_read and
 * sample_read_header fill the program, voice and sample arrays in step with the file position. The
 * waveforms then pass through one temporary block into the buffers. A bank must be constructed
 * before it is loaded or freed, because freeing goes by which of its array pointers are nonzero.
 */
#include "game/platform/sound_bank.h"

#include "game/engine/calls.h"
#include "game/platform/sound.h"
#include "host/gamelib/watcom_crt.h"
#include "host/runtime/bytes.h"
#include "host/runtime/game_files.h"
#include "host/runtime/game_functions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t O_READ_BINARY = 0x200;
// The DirectSound bits add up as 0x02 + 0x08 + 0x20 + 0x40 + 0x80 = 0xEA. The frequency bit is
// needed by the load itself, which tunes each buffer right after making it.
constexpr uint32_t SAMPLE_FLAGS = 0xEA; // static, software, frequency, pan and volume control
constexpr uint32_t HEADER_BYTES = 20, ENTRY_BYTES = 32, BLOCK_HEADER = bank_block_header::size;
// A voice as the file holds it: the record's words up to its first sample,
// the sample count last.
constexpr uint32_t VOICE_ENTRY_BYTES = 20, VOICE_SAMPLE_COUNT = 16;
// The loader's frame: one word read, then a window the file is checked through.
constexpr uint32_t S_CHUNK = 512, CHUNK = 1536;
// The sample creation's frame: the lock's four out-values.
struct lock_outs : guest::record<lock_outs, 16> {
    using record::record;
    auto p1() const { return field<uint32_t, 0>(); }
    auto l1() const { return field<uint32_t, 4>(); }
    auto p2() const { return field<uint32_t, 8>(); }
    auto l2() const { return field<uint32_t, 12>(); }
};

// Reads four bytes into guest memory at the given address and returns the byte count. A failed
// read counts as 0, so the callers' running totals are never lowered by a -1.
uint32_t read_word(const rt_callbacks* cb, uint32_t file, uint32_t at)
{
    const uint32_t r = en_call(cb, gf::crt_read, file, at, 4);
    return r == uint32_t(-1) ? 0 : r;
}

// why: in the player's words, as the game's other files are told of.
int refuse(const rt_callbacks* cb, uint32_t file, const std::string& path, const std::string& why)
{
    rt_file_unread(path.c_str(), why.c_str());
    // The handle is -1 when the caller has already closed the file, so that it is not closed
    // twice.
    if (file != uint32_t(-1))
        en_call(cb, gf::crt_close, file);
    return -1;
}

// The whole file in host memory: the header words already read, then the
// rest through the game's reads, a window at a time.
bool read_rest(const rt_callbacks* cb, uint32_t file, uint64_t length, std::vector<uint8_t>& bytes)
{
    // The window starts 512 bytes into the frame, clear of the word at its start, and ends at 512
    // + 1536 = 2048, so the frame must offer at least that much.
    const uint32_t window = cb->frame + S_CHUNK;
    while (bytes.size() < length) {
        const uint32_t want = uint32_t(std::min<uint64_t>(CHUNK, length - bytes.size()));
        const uint32_t got = en_call(cb, gf::crt_read, file, window, want);
        // A read error comes back as 0xFFFFFFFF, which is above any window size, so the second
        // test catches it. A short read that is not empty is accepted and the loop asks for the
        // remainder.
        if (got == 0 || got > want)
            return false;
        const size_t at = bytes.size();
        bytes.resize(at + got);
        g_read(window, bytes.data() + at, got);
    }
    return true;
}

} // namespace

// Walks the file image with 64-bit offsets, so that a huge length in the file cannot wrap past a
// bounds test. On failure the reason is set and the layout must not be used: its counts are still
// unwritten, though some block offsets may already be stored.
int pf_bank_check(const uint8_t* file, size_t size, pf_bank_layout* out, const char** why)
{
    auto fail = [why](const char* reason) {
        *why = reason;
        return -1;
    };
    if (size < HEADER_BYTES || le32(file) != PF_BANK_MAGIC)
        return fail("no bank header");
    const int32_t np = int32_t(le32(file + 4)), nv = int32_t(le32(file + 8)), ns = int32_t(le32(file + 12)),
                  nd = int32_t(le32(file + 16));
    // The block cap also protects block_at, which has exactly that many entries.
    if (np < 0 || np > PF_BANK_MAX_PROGRAMS || nv < 0 || nv > PF_BANK_MAX_VOICES || ns < 0 ||
        ns > PF_BANK_MAX_SAMPLES || nd < 0 || nd > int32_t(PF_BANK_MAX_BLOCKS))
        return fail("a count beyond what a bank may hold");
    uint64_t at = HEADER_BYTES;
    int64_t voices = 0, samples = 0;
    for (int32_t j = 0; j < np; j++) {
        // A program opens with its voice count and one voice entry, 4 + 20 = 24 bytes, whatever
        // the voice count is. One program with three samples thus runs from 20 to 20 + 24 + 96 =
        // 140, and its data section starts at 141.
        if (at + 4 + HEADER_BYTES > size)
            return fail("a program beyond the end of the file");
        const int32_t v = int32_t(le32(file + at));
        const int32_t s = int32_t(le32(file + at + 4 + VOICE_SAMPLE_COUNT));
        at += 4 + HEADER_BYTES;
        if (v < 0 || v > PF_BANK_MAX_VOICES || s < 0 || s > PF_BANK_MAX_SAMPLES)
            return fail("a program with an impossible voice or sample count");
        if (at + uint64_t(s) * ENTRY_BYTES > size)
            return fail("a sample beyond the end of the file");
        // Indexes are checked even for a program with no voices, whose samples the load passes
        // over.
        for (int32_t i = 0; i < s; i++, at += ENTRY_BYTES) {
            const int32_t block = int32_t(le32(file + at));
            if (block < 0 || block >= nd)
                return fail("a sample whose data block does not exist");
        }
        voices += v;
        // The file lists the samples of one voice only, but each voice gets its own records: 2
        // voices with 3 samples take 6. The header must count these multiplied records, since the
        // arrays are allocated from it.
        samples += int64_t(v) * s;
        if (voices > nv || samples > ns)
            return fail("more voices or samples than the header counts");
    }
    // Equality matters because group_read lays out records by the programs' own counts, while the
    // arrays are sized by the header's.
    if (voices != nv || samples != ns)
        return fail("fewer voices or samples than the header counts");
    if (at + 1 > size)
        return fail("no data section");
    const uint64_t data = at + 1, bytes = size - data;
    if (bytes > PF_BANK_MAX_DATA)
        return fail("more waveform data than a bank may hold");
    uint64_t w = 0;
    for (int32_t k = 0; k < nd; k++) {
        if (w + BLOCK_HEADER > bytes)
            return fail("a data block header beyond the end of the file");
        // Offsets count from the data section, not from the file, so the load can add them
        // directly to its waveform block. With a first waveform of 1000 bytes, the second header
        // is at 28 + 1000 = 1028.
        out->block_at[k] = uint32_t(w);
        w += BLOCK_HEADER + uint64_t(le32(file + data + w + 24));
        if (w > bytes)
            return fail("a waveform beyond the end of the file");
    }
    out->programs = np;
    out->voices = nv;
    out->samples = ns;
    out->blocks = nd;
    out->data_offset = data;
    out->data_bytes = bytes;
    return 0;
}

uint32_t sound_bank_construct(const rt_callbacks*, uint32_t bank)
{
    // Zeroed pointers mark the arrays as absent, which is what sound_bank_free tests before
    // releasing them.
    g_fill(bank, 0, sound_bank::size);
    return bank;
}

// Reads one 32-byte sample entry and returns the bytes read. The file order differs from the
// record order: tuning and the word at 20 come before loop, which sits at 12, so one block read
// into the record would misplace them.
uint32_t sample_read_header(const rt_callbacks* cb, uint32_t sample, uint32_t file)
{
    const sound_sample s(sample);
    uint32_t total = 0;
    // The entry's words in file order.
    for (const guest::ref<int32_t>& w : {s.waveform_block(), s.volume(), s.file_word8(), s.tuning(), s.file_word20(),
                                         s.loop(), s.base_step(), s.top_step()})
        total += read_word(cb, file, w.address());
    s.span() = s.top_step() - s.base_step();
    return total;
}

// Reads the 20-byte voice entry, then its samples into consecutive records from sample_slot. The
// count must be read before the loop, as it decides how many entries follow; a voice with 3
// samples returns 20 + 96 = 116.
uint32_t voice_read(const rt_callbacks* cb, uint32_t voice, uint32_t file, uint32_t sample_slot)
{
    const sound_voice v(voice);
    uint32_t total = 0;
    for (const guest::ref<int32_t>& w : {v.volume(), v.file_word4(), v.rank1(), v.rank2(), v.sample_count()})
        total += read_word(cb, file, w.address());
    sound_voice(voice).first_sample() = sample_slot;
    const int32_t count = int32_t(sound_voice(voice).sample_count());
    for (int32_t i = 0; i < count; i++)
        total += sample_read_header(cb, guest::element<sound_sample>(sample_slot, int32_t(i)).address(), file);
    return total;
}

// Reads a program's one stored voice and clones it until the program has its full count. The
// caller must provide room for v voices and v times s samples at the two slots. Returns the bytes
// passed in the file, skipped ones included.
uint32_t group_read(const rt_callbacks* cb, uint32_t program, uint32_t file, uint32_t voice_slot,
                        uint32_t sample_slot)
{
    uint32_t total = read_word(cb, file, sound_program(program).voice_count().address());
    const int32_t v = int32_t(sound_program(program).voice_count());
    const uint32_t keys = en_call(cb, gf::crt_operator_new, uint32_t(v) * 4);
    // A cleared table: leftover heap bytes equal to a caller's key would hand
    // that caller a voice it never had.
    if (keys && v > 0)
        g_fill(keys, 0, uint64_t(v) * 4);
    sound_program(program).keys() = keys;
    sound_program(program).first_voice() = voice_slot;
    if (v <= 0) {
        // A program without voices owns no voice record to read its entry
        // into: the entry is passed over.
        const guest::ref<uint32_t> entry(cb->frame);
        for (uint32_t i = 0; i < 5; i++)
            total += read_word(cb, file, entry.address());
        // Three samples give a skip of 96 bytes, relative to the current position, which leaves
        // the file at the next program just as a normal read would.
        const uint32_t skip = entry * ENTRY_BYTES; // the last word read: the sample count
        en_call(cb, gf::crt_lseek, file, skip, 1);
        return total + skip;
    }
    total += voice_read(cb, voice_slot, file, sample_slot);
    const uint32_t s = sound_voice(voice_slot).sample_count();
    for (int32_t f = 1; f < v; f++) {
        const uint32_t voice = guest::element<sound_voice>(voice_slot, int32_t(f)).address();
        // The 20 bytes stop short of first_sample, which must differ for each voice.
        g_move(voice, voice_slot, VOICE_ENTRY_BYTES);
        // Voices keep their samples back to back. With 2 samples a voice, voice 2 starts at 2 * 2
        // * 68 = 272 bytes past the slot.
        const uint32_t first = sample_slot + uint32_t(f) * s * sound_sample::size;
        sound_voice(voice).first_sample() = first;
        for (uint32_t i = 0; i < s; i++) {
            const sound_sample from = guest::element<sound_sample>(sample_slot, int32_t(i)),
                               to = guest::element<sound_sample>(first, int32_t(i));
            // Every word of the first voice's sample but its base frequency
            // and its format, which the load makes.
            g_move(to.volume().address(), from.volume().address(), to.frequency().address() - to.volume().address());
            to.carried() = from.carried();
            to.waveform_block() = from.waveform_block();
        }
    }
    return total;
}

// Fills the sample's format from the block header, makes a buffer of the waveform's length and
// copies the waveform in under a lock. The format has to be complete before the buffer is created,
// because creation receives its address. Returns 0, or -1 when creation or locking fails.
uint32_t create_sample(const rt_callbacks* cb, uint32_t sample, uint32_t header, uint32_t waveform,
                           uint32_t index)
{
    const WAVEFORMATEX format = sound_sample(sample).format();
    format.wFormatTag() = 1;
    const bank_block_header h(header);
    format.nChannels() = h.channels();
    format.nSamplesPerSec() = h.samples_per_sec();
    format.nAvgBytesPerSec() = h.avg_bytes_per_sec();
    format.nBlockAlign() = h.block_align();
    format.cbSize() = 0;
    format.wBitsPerSample() = h.bits_per_sample();
    // An index of -1 keeps the waveform block the sample already has; the bank loader passes it
    // because the file supplied that number.
    if (index != uint32_t(-1))
        sound_sample(sample).waveform_block() = int32_t(index);
    const uint32_t length = h.length();
    if (en_call(cb, gf::dsound_create_buffer, PF_SOUND, sound_sample(sample).buffer().address(), length, format.address(),
                SAMPLE_FLAGS))
        return uint32_t(-1);
    const uint32_t buffer = sound_sample(sample).buffer();
    const lock_outs f(cb->frame);
    if (en_call(cb, gf::dsbuf_lock, PF_SOUND, buffer, length, f.p1().address(), f.l1().address(), f.p2().address(),
                f.l2().address()))
        return uint32_t(-1);
    // A lock of the whole buffer from offset 0 has an empty second region.
    g_move(f.p1(), waveform, std::min(f.l1().get(), length));
    en_call(cb, gf::dsbuf_unlock, PF_SOUND, buffer, f.p1(), f.l1(), f.p2(), f.l2());
    return 0;
}

// Returns 0, or -1 after reporting the reason. The header counts go straight into the bank, while
// the arrays are allocated only once the whole file has passed the check.
uint32_t load_sound_bank(const rt_callbacks* cb, uint32_t bank, uint32_t path)
{
    const std::string name = g_str(path, 260);
    const guest::ref<uint32_t> word(cb->frame);
    const sound_bank b(bank);
    const uint32_t file = en_call(cb, gf::crt_open, path, O_READ_BINARY);
    if (file == uint32_t(-1)) {
        rt_file_unread(name.c_str(), RT_FILE_MISSING);
        return uint32_t(-1);
    }
    const uint32_t length = en_call(cb, gf::crt_filelength, file);
    if (length == 0)
        return uint32_t(refuse(cb, file, name, RT_FILE_EMPTY));
    // A read of fewer than four bytes is not refused here: the count reads that follow fail in
    // turn and report the file as short.
    if (en_call(cb, gf::crt_read, file, word.address(), 4) == 4 && word != PF_BANK_MAGIC)
        return uint32_t(refuse(cb, file, name, "it is not a sound bank"));
    for (const guest::ref<int32_t>& count : {b.program_count(), b.voice_count(), b.sample_count(), b.block_count()})
        if (en_call(cb, gf::crt_read, file, count.address(), 4) != 4)
            return uint32_t(refuse(cb, file, name, RT_FILE_SHORT));

    // Everything the file says is checked before anything is made of it.
    if (length == uint32_t(-1) || length > PF_BANK_MAX_FILE)
        return uint32_t(refuse(cb, file, name, "it is larger than a sound bank may be"));
    std::vector<uint8_t> bytes(HEADER_BYTES);
    const int32_t head[5] = {int32_t(PF_BANK_MAGIC), b.program_count(), b.voice_count(), b.sample_count(),
                             b.block_count()};
    memcpy(bytes.data(), head, sizeof head);
    if (length < HEADER_BYTES || !read_rest(cb, file, length, bytes))
        return uint32_t(refuse(cb, file, name, RT_FILE_SHORT));
    pf_bank_layout layout;
    const char* why = "";
    if (pf_bank_check(bytes.data(), bytes.size(), &layout, &why) != 0)
        return uint32_t(refuse(cb, file, name, std::string("it is damaged: ") + why));
    // Back to the first program, just past the 20 header bytes, for the second pass.
    en_call(cb, gf::crt_lseek, file, HEADER_BYTES, 0);

    const uint32_t np = uint32_t(layout.programs), nv = uint32_t(layout.voices), ns = uint32_t(layout.samples);
    // The extra 4 bytes hold the element count that array new keeps before the first element. The
    // voice array has no such word, so its size has no extra and it is freed differently.
    uint32_t programs = en_call(cb, gf::crt_operator_new, np * sound_program::size + 4, np, PF_DESC_PROGRAM);
    programs = en_call(cb, gf::crt_new_array_init, programs, np, PF_DESC_PROGRAM);
    // Stored before the test and before later allocations, so that sound_bank_free can still find
    // this array if a later step fails.
    b.programs() = programs;
    if (!programs)
        return uint32_t(refuse(cb, file, name, "there is no memory for its programs"));
    uint32_t voices = en_call(cb, gf::crt_operator_new, nv * sound_voice::size, nv, PF_DESC_VOICE);
    voices = en_call(cb, gf::array_construct, voices, nv, PF_DESC_VOICE);
    b.voices() = voices;
    if (!voices)
        return uint32_t(refuse(cb, file, name, "there is no memory for its voices"));
    uint32_t samples = en_call(cb, gf::crt_operator_new, ns * sound_sample::size + 4, ns, PF_DESC_SAMPLE);
    samples = en_call(cb, gf::crt_new_array_init, samples, ns, PF_DESC_SAMPLE);
    b.samples() = samples;
    if (!samples)
        return uint32_t(refuse(cb, file, name, "there is no memory for its samples"));

    // vc and sc are the next free voice and sample records. They move by what a program used, so 2
    // voices with 3 samples advance them by 2 and 6 records; a program without voices moves
    // neither.
    uint32_t vc = voices, sc = samples;
    for (uint32_t j = 0; j < np; j++) {
        const uint32_t program = guest::element<sound_program>(programs, int32_t(j)).address();
        group_read(cb, program, file, vc, sc);
        const int32_t v = int32_t(sound_program(program).voice_count());
        if (v <= 0)
            continue;
        sc += uint32_t(v) * sound_voice(vc).sample_count() * sound_sample::size;
        vc += uint32_t(v) * sound_voice::size;
    }
    // Steps over the single byte between the programs and the data section, which works only
    // because the group reads ended exactly at the last program entry.
    en_call(cb, gf::crt_lseek, file, 1, 1);
    // The block has the fixed maximum size, and the check has already limited data_bytes to it, so
    // the read below fits.
    const uint32_t data = en_call(cb, gf::malloc, PF_BANK_MAX_DATA);
    if (!data)
        return uint32_t(refuse(cb, file, name, "there is no memory for its waveforms"));
    const uint32_t got = en_call(cb, gf::crt_read, file, data, uint32_t(layout.data_bytes));
    en_call(cb, gf::crt_close, file);
    if (got != uint32_t(layout.data_bytes)) {
        en_call(cb, gf::free, data);
        return uint32_t(refuse(cb, uint32_t(-1), name, "its waveforms changed while it was read"));
    }

    for (uint32_t i = 0; i < ns; i++) {
        const uint32_t sample = guest::element<sound_sample>(samples, int32_t(i)).address();
        const int32_t index = sound_sample(sample).waveform_block();
        // The records were read a second time; their indexes are checked again.
        if (index < 0 || index >= layout.blocks)
            continue;
        // Looks for the earliest sample using the same waveform, with 0 meaning none. Clones of a
        // voice repeat its indexes, so their samples find an earlier one here and share its
        // waveform memory.
        uint32_t first = 0;
        for (uint32_t k = 0; k < i && !first; k++)
            if (guest::element<sound_sample>(samples, int32_t(k)).waveform_block() == index)
                first = guest::element<sound_sample>(samples, int32_t(k)).address();
        if (first) {
            // Duplicating a buffer does not fill the sample's own format, and the tuning below
            // needs its sample rate.
            g_move(sound_sample(sample).format().address(), sound_sample(first).format().address(), WAVEFORMATEX::size);
            en_call(cb, gf::dsound_duplicate_buffer, PF_SOUND, sound_sample(sample).buffer().address(), sound_sample(first).buffer());
        } else {
            const uint32_t header = data + layout.block_at[index];
            en_call(cb, gf::sample_create, sample, header, header + BLOCK_HEADER, uint32_t(-1));
        }
        float table[PF_PITCH_ENTRIES];
        for (uint32_t k = 0; k < PF_PITCH_ENTRIES; k++)
            table[k] = pitch_table[k];
        // Worked out for each sample, duplicates included, since two samples may share a waveform
        // yet have different tuning. The result is kept as the sample's base frequency and also
        // set on its buffer.
        const uint32_t frequency =
            pf_ds_tuned_frequency(table, sound_sample(sample).format().nSamplesPerSec(), int32_t(sound_sample(sample).tuning()));
        sound_sample(sample).frequency() = frequency;
        en_call(cb, gf::dsbuf_set_frequency, PF_SOUND, sound_sample(sample).buffer(), frequency);
    }
    // The waveforms have been copied into the buffers by now, so the temporary block is no longer
    // needed.
    en_call(cb, gf::free, data);
    return 0;
}

// Releases whichever arrays exist and clears their pointers and counts, so it also suits a partly
// loaded bank and a second call does nothing.
uint32_t sound_bank_free(const rt_callbacks* cb, uint32_t bank)
{
    const sound_bank b(bank);
    if (const uint32_t programs = b.programs()) {
        // Array new returned an address past the count word, so block_header is asked for the
        // address to free. The samples go the same way, while the voices are freed by their own
        // address.
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, programs, PF_DESC_PROGRAM));
        b.programs() = 0;
        b.program_count() = 0;
    }
    if (const uint32_t voices = b.voices()) {
        en_call(cb, gf::mem_free, voices);
        b.voices() = 0;
        b.voice_count() = 0;
    }
    if (const uint32_t samples = b.samples()) {
        en_call(cb, gf::mem_free, en_call(cb, gf::block_header, samples, PF_DESC_SAMPLE));
        b.samples() = 0;
        b.sample_count() = 0;
    }
    return 0;
}

uint32_t sound_bank_destruct(const rt_callbacks* cb, uint32_t bank)
{
    sound_bank_free(cb, bank);
    return bank;
}

uint32_t bank_program(const rt_callbacks*, uint32_t bank, uint32_t index)
{
    const sound_bank b(bank);
    // The index is compared as signed, so 0xFFFFFFFF becomes -1 and gives 0, as does any index
    // once the bank is freed and its count is zero. Index 3 of a larger bank gives the array's
    // address plus 36.
    const int32_t i = int32_t(index), count = b.program_count();
    return i >= 0 && i < count ? b.programs() + sound_program::size * index : 0;
}

uint32_t sound_bank_load_thunk(const rt_callbacks* cb, uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return en_call(cb, gf::sound_bank_load, a, b, c, d);
}

/*
 * Builds AVI data from the inside out in byte vectors. Small helpers append little-endian numbers
 * and four-character ids, and chunk and list put an id and a size before a body, so a body must be
 * complete before it is wrapped. avi_bytes builds the stream headers, then the movi list, then the
 * RIFF header around both; avi_in_rec_lists walks the chunks of a finished file and regroups them.
 * indeo3_frame makes picture data that can serve as the data of a video chunk.
 */
#include "mkgame/avi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace mkgame {

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes in place, so b must already reach at + 4; it does not grow the vector.
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

bool is_id(const std::vector<uint8_t>& b, size_t at, const char* id)
{
    // The length test comes first, so an id cut off by the end of the data compares as false and
    // is not read past.
    return at + 4 <= b.size() && std::equal(id, id + 4, b.begin() + long(at));
}

void put_id(std::vector<uint8_t>& b, const std::string& id)
{
    // Short ids are padded with spaces and long ones cut to four characters, which keeps every
    // header field its fixed width.
    for (size_t i = 0; i < 4; i++)
        b.push_back(i < id.size() ? uint8_t(id[i]) : uint8_t(' '));
}

void chunk(std::vector<uint8_t>& b, const std::string& id, const std::vector<uint8_t>& data)
{
    put_id(b, id);
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    // RIFF chunks start on even offsets, but the pad byte is not counted in the size: 5 data bytes
    // give size 5 and 14 bytes in all.
    if (data.size() % 2)
        b.push_back(0);
}

// A LIST of the given type around already built chunks.
std::vector<uint8_t> list(const std::string& type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> b;
    put_id(b, "LIST");
    // The size counts the four type characters too, so an empty list has size 4.
    put32(b, uint32_t(body.size() + 4));
    put_id(b, type);
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes)
{
    to.insert(to.end(), bytes.begin(), bytes.end());
}

} // namespace

std::vector<uint8_t> avi_bytes(const avi_def& d)
{
    int32_t frames = 0;
    // Empty frames count as well; "00pc" and "01wb" do not. The second substr runs only once the
    // id is known to start with "00", so a short id cannot make it throw.
    for (const avi_chunk_def& c : d.chunks)
        frames += c.id.substr(0, 2) == "00" && c.id.substr(2) != "pc";
    // The main header takes the height without its sign; the bitmap header below keeps the sign,
    // which carries the row order.
    uint32_t height = uint32_t(d.height < 0 ? -d.height : d.height);
    bool sound = d.sound_tag != 0;
    uint16_t align = uint16_t(d.channels * d.bits / 8);

    std::vector<uint8_t> avih;
    for (uint32_t v : {d.us_per_frame, 0u, 0u, 0x10u, uint32_t(frames), 0u, sound ? 2u : 1u, 0u, uint32_t(d.width),
                       height, 0u, 0u, 0u, 0u})
        put32(avih, v);

    std::vector<uint8_t> vstrh;
    put_id(vstrh, "vids");
    put_id(vstrh, d.fourcc);
    // Scale and rate give the frame rate as 1000000 / us_per_frame: 40000 makes 25 frames a
    // second.
    for (uint32_t v : {0u, 0u, 0u, d.us_per_frame, 1000000u, 0u, uint32_t(frames), 0u, 0xFFFFFFFFu, 0u, 0u, 0u})
        put32(vstrh, v);
    std::vector<uint8_t> bih;
    put32(bih, 40);
    put32(bih, uint32_t(d.width));
    put32(bih, uint32_t(d.height));
    put16(bih, 1);
    put16(bih, 24);
    put_id(bih, d.fourcc);
    for (int i = 0; i < 5; i++)
        put32(bih, 0);
    std::vector<uint8_t> vstrl;
    chunk(vstrl, "strh", vstrh);
    chunk(vstrl, "strf", bih);
    std::vector<uint8_t> hdrl;
    chunk(hdrl, "avih", avih);
    append(hdrl, list("strl", vstrl));

    if (sound) {
        std::vector<uint8_t> astrh;
        put_id(astrh, "auds");
        put32(astrh, 0);
        // Rate over scale is the sample rate, since both carry the factor align; the stream's
        // length stays 0.
        for (uint32_t v : {0u, 0u, 0u, uint32_t(align), d.rate * align, 0u, 0u, 0u, 0xFFFFFFFFu, uint32_t(align), 0u,
                           0u})
            put32(astrh, v);
        std::vector<uint8_t> wf;
        put16(wf, d.sound_tag);
        put16(wf, d.channels);
        put32(wf, d.rate);
        put32(wf, d.rate * align);
        put16(wf, align);
        put16(wf, d.bits);
        put16(wf, 0);
        std::vector<uint8_t> astrl;
        chunk(astrl, "strh", astrh);
        chunk(astrl, "strf", wf);
        append(hdrl, list("strl", astrl));
    }

    std::vector<uint8_t> movi, group;
    int grouped = 0;
    for (const avi_chunk_def& c : d.chunks) {
        chunk(d.rec_every ? group : movi, c.id, c.data);
        // The count moves only when grouping is on. With rec_every 2, five chunks make two lists
        // of two, and the last chunk gets its own list after the loop.
        if (d.rec_every && ++grouped == d.rec_every) {
            append(movi, list("rec ", group));
            group.clear();
            grouped = 0;
        }
    }
    if (!group.empty())
        append(movi, list("rec ", group));

    std::vector<uint8_t> body;
    put_id(body, "AVI ");
    append(body, list("hdrl", hdrl));
    append(body, list("movi", movi));
    std::vector<uint8_t> file;
    put_id(file, "RIFF");
    // The body starts with the form type "AVI ", so its size is the file's length less the 8 bytes
    // of id and size.
    put32(file, d.riff_size ? d.riff_size : uint32_t(body.size()));
    append(file, body);
    return file;
}

std::vector<uint8_t> avi_in_rec_lists(const std::vector<uint8_t>& avi, int per_list)
{
    // The input must hold at least the 12 bytes of RIFF id, size and form type.
    std::vector<uint8_t> out(avi.begin(), avi.begin() + 12);
    size_t at = 12;
    while (at + 8 <= avi.size()) {
        uint32_t size = get32(avi, at + 4);
        size_t next = at + 8 + size + (size & 1);
        // A size that runs past the end is clipped to the file, so the copies below stay inside
        // the input.
        if (next > avi.size())
            next = avi.size();
        bool movi = is_id(avi, at, "LIST") && size >= 4 && is_id(avi, at + 8, "movi");
        if (!movi) {
            out.insert(out.end(), avi.begin() + long(at), avi.begin() + long(next));
            at = next;
            continue;
        }
        std::vector<uint8_t> body, group;
        int grouped = 0;
        for (size_t c = at + 12; c + 8 <= next;) {
            uint32_t n = get32(avi, c + 4);
            size_t end = std::min(c + 8 + n + (n & 1), next);
            group.insert(group.end(), avi.begin() + long(c), avi.begin() + long(end));
            // With per_list 0 or less this never matches, and all the chunks end up in one list.
            if (++grouped == per_list) {
                append(body, list("rec ", group));
                group.clear();
                grouped = 0;
            }
            c = end;
        }
        if (!group.empty())
            append(body, list("rec ", group));
        append(out, list("movi", body));
        at = next;
    }
    // The added list headers make the file longer, so the RIFF size is set from the real length,
    // whatever the input stated.
    set32(out, 4, uint32_t(out.size() - 8));
    return out;
}

std::vector<uint8_t> indeo3_frame(int width, int height, uint32_t seed)
{
    const uint32_t header = 32, table = 16;
    const int cw = ((width / 4) + 3) / 4 * 4, ch = ((height / 4) + 3) / 4 * 4;
    // Every 4 x 4 block takes eight codes; the slack keeps the last plane's
    // start clear of the end of the data.
    const uint32_t luma = 6 + uint32_t(width / 4 * (height / 4) * 8) + 16;
    // For 64 x 48 the luma plane takes 6 + 1536 + 16 = 1558 bytes and each chroma plane, 16 x 12,
    // takes 6 + 96 + 16 = 118.
    const uint32_t chroma = 6 + uint32_t(cw / 4 * (ch / 4) * 8) + 16;
    // Offsets count from the picture header, not from the 16-byte frame header before it: y_at is
    // 48, but the plane starts at byte 64 of f. V is stored before U.
    const uint32_t y_at = header + table, v_at = y_at + luma, u_at = v_at + chroma;
    const uint32_t total = u_at + chroma;

    std::vector<uint8_t> f;
    const uint32_t number = seed;
    put32(f, number);
    put32(f, 0);
    // The checksum covers the other header words; the second is 0 and drops out. It must change
    // along with number or total.
    put32(f, number ^ total ^ 0x46524D48); // 'FRMH'
    put32(f, total);
    put16(f, 32);     // version
    put16(f, 1 << 2); // key frame
    put32(f, total * 8);
    f.push_back(0); // codebook offset
    f.insert(f.end(), 3, 0);
    put16(f, uint32_t(height));
    put16(f, uint32_t(width));
    put32(f, y_at);
    put32(f, v_at);
    put32(f, u_at);
    put32(f, 0);
    f.insert(f.end(), table, 0);

    uint32_t state = seed * 2654435761u + 1;
    // The state runs on from plane to plane, so V and U differ although they have the same size.
    for (uint32_t size : {luma, chroma, chroma}) {
        put32(f, 0);      // motion vectors
        f.push_back(0xB0); // an intra cell whose data follows
        f.push_back(0);    // mode 0, codebook 0
        // Starts at 6 because the bytes just written count towards the plane's size; otherwise the
        // next plane would miss its offset.
        for (uint32_t i = 6; i < size; i++) {
            state = state * 1103515245u + 12345u;
            f.push_back(uint8_t((state >> 16) % 195));
        }
    }
    return f;
}

} // namespace mkgame

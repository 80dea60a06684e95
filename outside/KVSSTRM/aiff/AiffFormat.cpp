/*
 * Reads an AIFF or AIFF-C header from an AiffSource into an AiffDescription, and lays one out
 * again as the bytes that go before and after the sound. ParseAiff walks the chunks after the
 * 12-byte FORM header. It decodes COMM, SSND, MARK, INST and the four text chunks, and keeps other
 * chunks that have a printable id. It then reconciles the frames COMM states with the sound bytes
 * present and pulls the loop markers out. LayoutAiff writes the reverse order and patches the form
 * size in last. Numbers are big-endian, while chunk ids are compared as Id of their four raw
 * bytes, the same way Cc reads a literal.
 */
#include "AiffFormat.h"

#include "KvSSException.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

uint16_t Be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t Be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
// Packs the first byte into the low bits, so Id of a chunk header equals Cc of its text, and PutId
// writes the characters back in the same order.
uint32_t Id(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void PutBe16(std::vector<uint8_t>& o, uint16_t v)
{
    o.push_back(uint8_t(v >> 8));
    o.push_back(uint8_t(v));
}
void PutBe32(std::vector<uint8_t>& o, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        o.push_back(uint8_t(v >> (8 * i)));
}
void PutId(std::vector<uint8_t>& o, uint32_t id)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(uint8_t(id >> (8 * i)));
}
// Writes the id, the unpadded body size and the body, then a zero pad byte when the size is odd,
// so the next chunk starts on an even offset: a 5-byte body takes 8 + 5 + 1 = 14 bytes.
void PutChunk(std::vector<uint8_t>& o, uint32_t id, const std::vector<uint8_t>& body)
{
    PutId(o, id);
    PutBe32(o, static_cast<uint32_t>(body.size()));
    o.insert(o.end(), body.begin(), body.end());
    if (body.size() & 1)
        o.push_back(0);
}

// The 80-bit extended number of the sample rate.
double ReadExtended(const uint8_t* p)
{
    // The top bit of the first byte is the sign; the other 15 bits are the exponent with a bias of
    // 16383.
    const int exponent = ((p[0] & 0x7F) << 8 | p[1]) - 16383;
    uint64_t mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = mantissa << 8 | p[2 + i];
    // A zero mantissa, or an exponent outside ±64, gives 0, which COMM then refuses as a missing
    // rate.
    if (mantissa == 0 || exponent < -64 || exponent > 64)
        return 0;
    // The mantissa's top bit is the integer bit, so the value is mantissa × 2^(exponent − 63):
    // 44100 is stored with exponent 15 and mantissa 44100 << 48, giving 44100 × 2^48 × 2^−48.
    double v = std::ldexp(static_cast<double>(mantissa), exponent - 63);
    return (p[0] & 0x80) ? -v : v;
}

// Shifts the rate left until bit 31 is set, counting the exponent down from 31, then moves it to
// the top of the 64-bit mantissa: 48000 takes 16 shifts, so its exponent is 15. A rate of 0 leaves
// all ten bytes zero.
void PutExtended(std::vector<uint8_t>& o, uint32_t rate)
{
    uint8_t b[10] = {};
    if (rate) {
        int exponent = 31;
        uint64_t mantissa = rate;
        while (!(mantissa & 0x80000000u)) {
            mantissa <<= 1;
            --exponent;
        }
        mantissa <<= 32;
        const int e = exponent + 16383;
        b[0] = uint8_t(e >> 8);
        b[1] = uint8_t(e);
        for (int i = 0; i < 8; ++i)
            b[2 + i] = uint8_t(mantissa >> (56 - 8 * i));
    }
    o.insert(o.end(), b, b + 10);
}

struct InfoMap {
    const char* aiff;
    const char* riff;
};
// Each AIFF text chunk id beside the RIFF INFO id it is kept under. ParseAiff maps AIFF to RIFF
// and LayoutAiff maps back; "(c) " carries a space to fill four characters.
const InfoMap kInfoMap[] = {{"NAME", "INAM"}, {"AUTH", "IART"}, {"(c) ", "ICOP"}, {"ANNO", "ICMT"}};

uint32_t Cc(const char* s)
{
    return Id(reinterpret_cast<const uint8_t*>(s));
}

// Unknown chunks above this 16 MB are skipped rather than kept.
constexpr uint32_t kMaxKeptChunk = 16u << 20;
constexpr uint32_t kAifcVersion1 = 0xA2805140u; // the one AIFF-C version: its FVER chunk
constexpr uint32_t kPipeSoundBytes = 0x7F000000u;

// A marker as MARK stores it, with a 16-bit id; AiffMarker holds the id in 32 bits.
struct Marker {
    uint16_t id;
    uint32_t position;
    std::string name;
};

} // namespace

bool IsChunkId(uint32_t id)
{
    // Every one of the four bytes must lie in 0x20..0x7E: the id 0 read from zero padding fails,
    // so such a chunk is not kept.
    for (int i = 0; i < 4; ++i) {
        const uint8_t c = uint8_t(id >> (8 * i));
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

void ParseAiff(const AiffSource& file, AiffDescription* description)
{
    uint8_t h[12];
    if (file.Size() < 12)
        throw CKvSSException(kAiffErrDamaged);
    file.ReadAt(0, h, 12);
    if (Id(h) != Cc("FORM") || (Id(h + 8) != Cc("AIFF") && Id(h + 8) != Cc("AIFC")))
        throw CKvSSException(kAiffErrInvalidFormat);
    const bool aifc = Id(h + 8) == Cc("AIFC");
    // Everything is built in this local and moved out only at the end, so a throw leaves
    // *description as it was.
    AiffDescription s;
    bool haveComm = false, haveSound = false;
    uint32_t commFrames = 0;
    uint64_t soundBytes = 0;
    std::vector<Marker> markers;
    int loopMode = 0;
    uint16_t loopBegin = 0, loopEnd = 0;
    const uint64_t form = Be32(h + 4);
    // The end of the walk is the form's own end when its size is at least 4 and fits the file,
    // else the file's end: form 100 in a 1000-byte file ends at 108 and the rest is ignored; form
    // 2000 ends at 1000.
    const bool formPastFile = 8 + form > file.Size();
    const uint64_t end = form >= 4 && !formPastFile ? 8 + form : file.Size();
    bool soundToEnd = false, unsized = false;
    uint64_t pos = 12;
    // A chunk header needs 8 bytes before the end; fewer trailing bytes are ignored.
    while (pos + 8 <= end) {
        uint8_t ch[8];
        file.ReadAt(pos, ch, 8);
        const uint32_t id = Id(ch);
        uint32_t size = Be32(ch + 4);
        const uint64_t bodyAt = pos + 8;
        // The 8 bytes checked here hold SSND's offset and block size. The size is capped to 32
        // bits, and unsized lets the frame count come from the bytes below.
        if (form == 0 && size == 0 && id == Cc("SSND") && !haveSound && end - bodyAt >= 8) {
            // Others write to a pipe leaving every size at 0, the form's too (a size no whole
            // file states): the sound runs to the end of the file.
            size = static_cast<uint32_t>(std::min<uint64_t>(end - bodyAt, 0xFFFFFFFFu));
            soundToEnd = true;
            unsized = true;
        } else if (size > end - bodyAt) {
            // A file cut short, or written where its writer could not go back to set the sizes
            // (to a pipe), states more than it holds in its form and its sound: the sound runs
            // to the end of the file.
            if (id != Cc("SSND") || haveSound || !formPastFile)
                throw CKvSSException(kAiffErrDamaged);
            // formPastFile makes end the file's size, so this is the whole rest of the file, less
            // than the size stated.
            size = static_cast<uint32_t>(file.Size() - bodyAt);
            soundToEnd = true;
        }
        // Bodies are read only by the chunks that need them; SSND reads just its 8-byte header,
        // since its sound may run to gigabytes.
        auto body = [&]() {
            std::vector<uint8_t> b(size);
            file.ReadAt(bodyAt, b.data(), size);
            return b;
        };
        if (id == Cc("COMM")) {
            // COMM needs 18 bytes, or 22 in AIFF-C to reach the compression id; the 4096 cap
            // bounds the read.
            if (size < (aifc ? 22u : 18u) || size > 4096)
                throw CKvSSException(kAiffErrDamaged);
            std::vector<uint8_t> b = body();
            AiffFormat& f = s.format;
            f.channels = Be16(&b[0]);
            commFrames = Be32(&b[2]);
            f.containerBits = Be16(&b[6]);
            const double rate = ReadExtended(&b[8]);
            // Rounds to whole hertz (44099.6 gives 44100); a rate below 1 or past 32 bits becomes
            // 0 and is refused below.
            f.rate = rate >= 1 && rate < 4294967296.0 ? static_cast<DWORD>(std::lround(rate)) : 0;
            f.coding = AiffCoding::PcmBE;
            if (aifc) {
                // "sowt" is little-endian PCM, "fl32"/"FL32" big-endian float and "NONE"
                // big-endian PCM; any other compression is refused.
                const uint32_t compression = Id(&b[18]);
                if (compression == Cc("sowt"))
                    f.coding = AiffCoding::PcmLE;
                else if (compression == Cc("fl32") || compression == Cc("FL32"))
                    f.coding = AiffCoding::FloatBE;
                else if (compression != Cc("NONE"))
                    throw CKvSSException(kAiffErrNotSupported);
            }
            // Samples narrower than their container are stored left-justified.
            const WORD bits = f.containerBits;
            // The stated size is rounded up to its container: 20 bits give a 24-bit container with
            // validBits 20. A size such as 12 would give 16, but the check on bits below refuses
            // it.
            f.containerBits = bits <= 8 ? 8 : bits <= 16 ? 16 : bits <= 24 ? 24 : 32;
            f.validBits = bits == 20 ? 20 : f.containerBits;
            if (f.channels == 0 || f.rate == 0)
                throw CKvSSException(kAiffErrInvalidFormat);
            if (f.channels > kAiffMaxChannels || (bits != 8 && bits != 16 && bits != 20 && bits != 24 && bits != 32) ||
                (f.coding == AiffCoding::FloatBE && bits != 32))
                throw CKvSSException(kAiffErrNotSupported);
            haveComm = true;
        } else if (id == Cc("SSND")) {
            if (size < 8)
                throw CKvSSException(kAiffErrDamaged);
            uint8_t b[8];
            file.ReadAt(bodyAt, b, 8);
            const uint32_t offset = Be32(b);
            // The sound starts after the offset and block-size fields plus the offset: size 1008
            // with offset 0 gives 1000 sound bytes at bodyAt + 8.
            if (offset > size - 8)
                throw CKvSSException(kAiffErrDamaged);
            s.dataOffset = bodyAt + 8 + offset;
            soundBytes = size - 8 - offset;
            haveSound = true;
        } else if (id == Cc("MARK")) {
            if (size < 2)
                throw CKvSSException(kAiffErrDamaged);
            std::vector<uint8_t> b = body();
            // Each entry is a 2-byte id, a 4-byte position and a count byte; the check of p + 7
            // covers those fields before the name is read.
            const uint16_t n = Be16(&b[0]);
            size_t p = 2;
            for (uint16_t i = 0; i < n; ++i) {
                if (p + 7 > b.size())
                    throw CKvSSException(kAiffErrDamaged);
                Marker m;
                m.id = Be16(&b[p]);
                m.position = Be32(&b[p + 2]);
                const size_t len = b[p + 6];
                if (p + 7 + len > b.size())
                    throw CKvSSException(kAiffErrDamaged);
                m.name.assign(reinterpret_cast<const char*>(b.data() + p + 7), len); // an empty name may end the chunk
                // The count byte and name are padded to an even length: len 4 takes 1 + 4 = 5
                // bytes plus a pad, so p moves by 12; len 3 moves it by 10.
                p += 7 + len + ((len + 1) & 1);
                markers.push_back(m);
            }
        } else if (id == Cc("INST")) {
            if (size < 20)
                throw CKvSSException(kAiffErrDamaged);
            std::vector<uint8_t> b = body();
            // Bytes 8 to 13 are the sustain loop's play mode and its begin and end marker ids; the
            // rest of INST is ignored.
            loopMode = Be16(&b[8]);
            loopBegin = Be16(&b[10]);
            loopEnd = Be16(&b[12]);
        } else if (id == Cc("FVER")) {
        } else {
            // Text chunks are cut at their first zero byte and stored under their RIFF id. Other
            // chunks are kept only with a printable id and a size within kMaxKeptChunk. FVER,
            // handled above, is neither kept nor read.
            bool mapped = false;
            for (const InfoMap& m : kInfoMap) {
                if (id == Cc(m.aiff)) {
                    std::vector<uint8_t> b = body();
                    size_t n = 0;
                    while (n < b.size() && b[n])
                        ++n;
                    s.texts.push_back({Cc(m.riff), std::string(b.begin(), b.begin() + n)});
                    mapped = true;
                }
            }
            if (!mapped && IsChunkId(id) && size <= kMaxKeptChunk)
                s.kept.push_back({id, body()});
        }
        // Uses the size as adjusted above, plus the pad byte after an odd body.
        pos = bodyAt + size + (size & 1);
    }
    // COMM is required; SSND may be absent only when COMM states zero frames.
    if (!haveComm || (!haveSound && commFrames != 0))
        throw CKvSSException(kAiffErrInvalidFormat);
    const uint16_t block = s.format.BlockAlign();
    // block is the bytes per frame: 4 for 16-bit stereo.
    s.frames = unsized && commFrames == 0 ? soundBytes / block : commFrames;
    // Frames stated beyond the bytes present pass only when the sound runs to the file's end: 1000
    // frames stated, block 4 and 2000 bytes give 500 frames and 500 missing.
    if (static_cast<uint64_t>(commFrames) * block > soundBytes) {
        if (!soundToEnd)
            throw CKvSSException(kAiffErrDamaged);
        s.frames = soundBytes / block;
        if (s.frames == 0)
            throw CKvSSException(kAiffErrDamaged); // not one frame of its sound is there
        // Written to a pipe, a file states 0x7F000000 bytes' worth of frames: nothing of it is
        // missing.
        if (commFrames != kPipeSoundBytes / block)
            s.missingFrames = commFrames - s.frames;
    }
    const Marker* begin = nullptr;
    const Marker* last = nullptr;
    // Loop bounds are looked for only when the play mode is not 0; an id that matches both the
    // begin and the end is taken as the begin.
    for (const Marker& m : markers) {
        if (loopMode != 0 && m.id == loopBegin)
            begin = &m;
        else if (loopMode != 0 && m.id == loopEnd)
            last = &m;
    }
    // Markers taken as loop bounds are left out, so LayoutAiff can add them again under new ids.
    for (const Marker& m : markers) {
        if (&m == begin || &m == last)
            continue;
        s.markers.push_back({m.id, m.position, m.name});
    }
    if (begin && last) {
        s.hasLoop = true;
        s.loopStart = begin->position;
        s.loopEnd = last->position;
    }
    *description = std::move(s);
}

AiffLayout LayoutAiff(const AiffDescription& s)
{
    const AiffFormat& f = s.format;
    // COMM holds the frame count in 32 bits, so more frames are refused.
    const uint64_t dataBytes = s.frames * f.BlockAlign();
    if (s.frames > 0xFFFFFFFFull)
        throw CKvSSException(kAiffErrSizeLimit);
    // Plain AIFF holds only integers: float samples go into AIFF-C, as they are.
    const bool isFloat = f.coding == AiffCoding::FloatBE;
    std::vector<uint8_t> o;
    PutId(o, Cc("FORM"));
    // The form size is written as 0 for now and patched in once the whole head is known.
    PutBe32(o, 0);
    PutId(o, Cc(isFloat ? "AIFC" : "AIFF"));
    if (isFloat) {
        std::vector<uint8_t> fver;
        PutBe32(fver, kAifcVersion1);
        PutChunk(o, Cc("FVER"), fver);
    }
    std::vector<uint8_t> comm;
    PutBe16(comm, f.channels);
    PutBe32(comm, static_cast<uint32_t>(s.frames));
    // The sample size is 20 for 20 bits in a 24-bit container, else the container's.
    PutBe16(comm, f.validBits == 20 ? 20 : f.containerBits);
    PutExtended(comm, f.rate);
    if (isFloat) {
        PutId(comm, Cc("fl32"));
        static const char kName[] = "32-bit floating point";
        comm.push_back(uint8_t(sizeof kName - 1));
        comm.insert(comm.end(), kName, kName + sizeof kName - 1);
        // The 22 COMM bytes plus a count byte and 21 characters make 44, so no pad is added here.
        if (comm.size() & 1)
            comm.push_back(0); // the name's count byte and text take an even number of bytes
    }
    PutChunk(o, Cc("COMM"), comm);
    for (const AiffText& t : s.texts) {
        for (const InfoMap& m : kInfoMap) {
            // Only texts with a known RIFF id and some text are written, under their AIFF id and
            // without a closing zero.
            if (t.riffId == Cc(m.riff) && !t.text.empty())
                PutChunk(o, Cc(m.aiff), std::vector<uint8_t>(t.text.begin(), t.text.end()));
        }
    }
    for (const AiffChunk& k : s.kept)
        PutChunk(o, k.id, k.body);
    std::vector<Marker> markers;
    // Markers are numbered again from 1 in their order, at most 32000 of them, so every id fits in
    // 16 bits.
    for (const AiffMarker& m : s.markers)
        if (markers.size() < 32000)
            markers.push_back({static_cast<uint16_t>(markers.size() + 1), m.position, m.name});
    const bool loop = s.hasLoop;
    uint16_t loopBegin = 0, loopEnd = 0;
    if (loop) {
        // The loop bounds follow as two more markers: after 3 markers their ids are 4 and 5.
        loopBegin = static_cast<uint16_t>(markers.size() + 1);
        markers.push_back({loopBegin, s.loopStart, "beg loop"});
        loopEnd = static_cast<uint16_t>(markers.size() + 1);
        markers.push_back({loopEnd, s.loopEnd, "end loop"});
    }
    if (!markers.empty()) {
        std::vector<uint8_t> mark;
        PutBe16(mark, static_cast<uint16_t>(markers.size()));
        for (const Marker& m : markers) {
            PutBe16(mark, m.id);
            PutBe32(mark, m.position);
            // Names are cut to 255 bytes, since their count is one byte.
            const size_t len = std::min<size_t>(m.name.size(), 255);
            mark.push_back(uint8_t(len));
            mark.insert(mark.end(), m.name.begin(), m.name.begin() + len);
            if ((len + 1) & 1)
                mark.push_back(0); // the count byte and text take an even number of bytes
        }
        PutChunk(o, Cc("MARK"), mark);
    }
    if (loop) {
        // The six one-byte fields are written as given, then a forward sustain loop that names the
        // two marker ids added above.
        std::vector<uint8_t> inst = {60, 0, 0, 127, 1, 127};
        PutBe16(inst, 0); // gain
        PutBe16(inst, 1); // sustain loop: forward
        PutBe16(inst, loopBegin);
        PutBe16(inst, loopEnd);
        PutBe16(inst, 0); // release loop: none
        PutBe16(inst, 0);
        PutBe16(inst, 0);
        PutChunk(o, Cc("INST"), inst);
    }
    PutId(o, Cc("SSND"));
    const uint64_t ssnd = dataBytes + 8;
    // The form counts everything after its own 8 bytes. For 100 frames of 16-bit stereo AIFF with
    // only COMM, o holds 42 bytes so far (SSND id included) and ssnd is 408, so form = 42 + 4 +
    // 408 − 8 = 446. The file is then 54 bytes of head plus 400 of sound, 454 bytes.
    const uint64_t form = o.size() + 4 + ssnd + (ssnd & 1) - 8;
    if (ssnd > 0xFFFFFFFFull || form > 0xFFFFFFFFull)
        throw CKvSSException(kAiffErrSizeLimit);
    PutBe32(o, static_cast<uint32_t>(ssnd));
    // SSND's offset and block size are both 0, so the sound follows the head directly.
    PutBe32(o, 0);
    PutBe32(o, 0);
    const uint32_t form32 = static_cast<uint32_t>(form);
    o[4] = uint8_t(form32 >> 24);
    o[5] = uint8_t(form32 >> 16);
    o[6] = uint8_t(form32 >> 8);
    o[7] = uint8_t(form32);
    AiffLayout layout;
    layout.head = std::move(o);
    // An odd sound, such as mono 8-bit with an odd frame count, needs a pad byte after it.
    if (ssnd & 1)
        layout.tail.push_back(0);
    return layout;
}

/*
 * Reads and writes RIFF WAVE headers. It guesses a file's type from its first bytes, walks a WAV's
 * chunks into a SoundFile, and builds the header and trailer a writer puts around the sound.
 * ReadWav fills a local SoundFile and moves it into the caller's only after every chunk has passed
 * its checks, so a throw leaves the caller's object as it was. Labels and region lengths from adtl
 * lists are gathered during the walk and joined to the cue marks after it, since the cue chunk may
 * come after them. FormatForWrite picks the stored format that LayoutWav then describes, and
 * WavKeeps decides which foreign chunks LayoutWav carries along.
 */
#include "SoundFile.h"

#include "AiffFormat.h"
#include "KvSSException.h"
#include "LittleEndian.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace {

void PutBytes(std::vector<uint8_t>& o, const void* p, size_t n)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    o.insert(o.end(), b, b + n);
}
// Appends one chunk: id, the body's own size without any pad, the body, and a zero byte when the
// size is odd, so the next chunk starts at an even offset; a 5-byte body takes 8 + 5 + 1 = 14
// bytes.
void PutChunk(std::vector<uint8_t>& o, uint32_t id, const std::vector<uint8_t>& body)
{
    Put32(o, id);
    Put32(o, static_cast<uint32_t>(body.size()));
    PutBytes(o, body.data(), body.size());
    if (body.size() & 1)
        o.push_back(0);
}

// Text of at most limit bytes, ending at the first zero.
std::string BoundedText(const uint8_t* p, size_t limit)
{
    // Text with no zero inside the limit takes all limit bytes, so a field that fills its chunk is
    // read whole and never past it.
    size_t n = 0;
    while (n < limit && p[n])
        ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// ReadFmt compares these bytes at offset 26 of an extensible format and takes the two bytes before
// them as the real format tag; LayoutWav writes them after that tag.
const uint8_t kSubFormatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

constexpr uint32_t kMaxKeptChunk = 16u << 20; // larger foreign chunks are not carried along
constexpr uint32_t kUnknownSize = 0xFFFFFFFFu;

// Throws kErrDamagedRiff for a body too short, kErrNotSupported for a coding, channel count or bit
// layout outside the accepted set, and kErrInvalidFormat for zero channels or rate or a block
// align that does not match.
void ReadFmt(const std::vector<uint8_t>& b, StoredFormat* f)
{
    if (b.size() < 16)
        throw CKvSSException(kErrDamagedRiff);
    uint16_t tag = Le16(&b[0]);
    f->channels = Le16(&b[2]);
    f->rate = Le32(&b[4]);
    uint16_t align = Le16(&b[12]);
    f->containerBits = Le16(&b[14]);
    // The valid bits equal the container unless an extensible format states fewer.
    f->validBits = f->containerBits;
    if (tag == WAVE_FORMAT_EXTENSIBLE) {
        // An extensible body needs 40 bytes and an extension size of at least 22 at offset 16, the
        // fields read below.
        if (b.size() < 40 || Le16(&b[16]) < 22)
            throw CKvSSException(kErrDamagedRiff);
        f->extensible = true;
        f->validBits = Le16(&b[18]);
        f->channelMask = Le32(&b[20]);
        if (std::memcmp(&b[26], kSubFormatTail, sizeof kSubFormatTail) != 0)
            throw CKvSSException(kErrNotSupported);
        tag = Le16(&b[24]);
        // A valid-bits field of 0 is taken as the whole container.
        if (f->validBits == 0)
            f->validBits = f->containerBits;
    }
    if (tag == WAVE_FORMAT_PCM)
        f->coding = Coding::PcmLE;
    else if (tag == WAVE_FORMAT_IEEE_FLOAT)
        f->coding = Coding::FloatLE;
    else
        throw CKvSSException(kErrNotSupported);
    if (f->channels == 0 || f->rate == 0)
        throw CKvSSException(kErrInvalidFormat);
    if (f->channels > kMaxChannels)
        throw CKvSSException(kErrNotSupported);
    const WORD c = f->containerBits;
    // PCM takes 8, 16, 24 or 32-bit containers with all bits valid, or 20 valid bits in 24; float
    // takes only 32 of 32. A 24-bit container stating 18 valid bits is refused.
    const bool pcmOk = f->coding == Coding::PcmLE && (c == 8 || c == 16 || c == 24 || c == 32) &&
                       (f->validBits == c || (c == 24 && f->validBits == 20));
    const bool floatOk = f->coding == Coding::FloatLE && c == 32 && f->validBits == 32;
    if (!pcmOk && !floatOk)
        throw CKvSSException(kErrNotSupported);
    // The stated align must be container bytes times channels: stereo 24-bit needs 6, so a file
    // stating 8 for padded frames is refused. Since channels and bits are both nonzero here, a
    // format that passes always has a nonzero BlockAlign for the frame division in ReadWav.
    if (align != f->BlockAlign())
        throw CKvSSException(kErrInvalidFormat);
}

// Each cue point takes 24 bytes after the 4-byte count; only the id and the field at offset 20 are
// used, so marks start as cue points with no name until the adtl items are joined.
void ReadCues(const std::vector<uint8_t>& b, std::vector<SoundMark>* marks)
{
    if (b.size() < 4)
        throw CKvSSException(kErrDamagedRiff);
    const uint32_t n = Le32(&b[0]);
    // Dividing instead of multiplying keeps a huge count from overflowing; a 52-byte body holds
    // (52 - 4) / 24 = 2 points.
    if (n > (b.size() - 4) / 24)
        throw CKvSSException(kErrDamagedRiff);
    for (uint32_t i = 0; i < n; ++i) {
        const uint8_t* p = &b[4 + size_t(i) * 24];
        SoundMark m;
        m.id = Le32(p);
        m.start = Le32(p + 20);
        marks->push_back(m);
    }
}

// Returns the first mark with the id, so a later mark sharing that id never gets a label or
// length.
SoundMark* FindMark(std::vector<SoundMark>& marks, uint32_t id)
{
    for (SoundMark& m : marks)
        if (m.id == id)
            return &m;
    return nullptr;
}

// cue is the id of the mark the item belongs to; length is set only for an ltxt item, text only
// for labl and note.
struct AdtlItem {
    uint32_t id;
    uint32_t cue;
    uint32_t length;
    std::string text;
};

// Walks sub-chunks of a LIST body (after its type); each must lie inside it.
template <class Fn>
void WalkList(const std::vector<uint8_t>& b, Fn fn)
{
    // Position 4 skips the list's type.
    size_t pos = 4;
    while (pos + 8 <= b.size()) {
        const uint32_t id = Le32(&b[pos]);
        const uint32_t size = Le32(&b[pos + 4]);
        // Comparing with what remains of the body, not pos + size, keeps a huge size from
        // wrapping.
        if (size > b.size() - pos - 8)
            throw CKvSSException(kErrDamagedRiff);
        fn(id, b.data() + pos + 8, size); // a chunk of 0 bytes may end the list
        // A sub-chunk of odd size is followed by a pad byte; a list whose last odd chunk lacks it
        // still ends, since fewer than 8 bytes remain.
        pos += 8 + size + (size & 1);
    }
}

// An empty text is no entry: writers that list every field empty would fill the places
// the texts after them need.
void AddInfo(std::vector<FioInfoEntry>* info, uint32_t id, const std::string& text)
{
    // Entries past kFioMaxInfoEntries are dropped, first come first kept.
    if (text.empty() || info->size() >= kFioMaxInfoEntries)
        return;
    FioInfoEntry e{};
    e.id = id;
    // Text longer than the entry's field is cut and still ends with a zero.
    std::snprintf(e.text, sizeof e.text, "%s", text.c_str());
    info->push_back(e);
}

// A kept chunk this WAV may carry: only a WAV's, and none whose id the writer writes (the
// lists it writes by their type; a "wavl" list would be a second sound).
bool WavKeeps(const KeptChunk& k, bool writesDisp)
{
    if (k.from != kTypeWav)
        return false;
    static const uint32_t kOwn[] = {FourCC("RIFF"), FourCC("fmt "), FourCC("fact"),
                                    FourCC("data"), FourCC("cue "), FourCC("smpl")};
    if (std::find(std::begin(kOwn), std::end(kOwn), k.id) != std::end(kOwn))
        return false;
    if (k.id == FourCC("LIST")) {
        // A LIST too short to hold a type counts as type 0 and is carried along.
        const uint32_t type = k.body.size() >= 4 ? Le32(k.body.data()) : 0;
        return type != FourCC("INFO") && type != FourCC("adtl") && type != FourCC("wavl");
    }
    // A foreign DISP is dropped only when the writer writes a DISP text of its own, so the file
    // never gets two.
    return k.id != FourCC("DISP") || !writesDisp;
}

// Equal but for the case of ASCII letters (file name extensions).
bool SameText(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    // True only when both strings end together, so ".mp3x" does not match ".mp3".
    return *a == *b;
}

} // namespace

void ReadWaveFormat(const std::vector<uint8_t>& fmt, StoredFormat* format)
{
    ReadFmt(fmt, format);
}

// The checks run in order and the first match wins; the RIFF and FORM tests need 12 bytes, the
// 9-byte signature test needs only the minimum.
LONG DetectType(const uint8_t* h, size_t n, const char* path)
{
    if (n < 9)
        return -1;
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0)
        return kTypeWav;
    if (n >= 12 && std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "AVI ", 4) == 0)
        return kTypeAvi;
    if (n >= 12 && std::memcmp(h, "FORM", 4) == 0 &&
        (std::memcmp(h + 8, "AIFF", 4) == 0 || std::memcmp(h + 8, "AIFC", 4) == 0))
        return kTypeAiff;
    if (std::memcmp(h, "Nyle Ver.", 9) == 0)
        return kTypeFlat;
    if (n >= 16 && std::memcmp(h, "KVSOUND ", 8) == 0)
        return kTypeChunked;
    // The chunked marker is also searched at each offset from 8 up to 56, as far as the bytes
    // given reach.
    for (size_t i = 8; i + 8 <= n && i < 64; ++i)
        if (std::memcmp(h + i, "KVSOUND ", 8) == 0)
            return kTypeChunked;
    // MPEG audio: an ID3 tag or a frame sync with a valid layer.
    if (std::memcmp(h, "ID3", 3) == 0)
        return kTypeMpeg;
    // A frame sync with a nonzero layer field counts as MPEG only with an .mp3, .mp2 or .mpa
    // extension in any case, so these two bytes alone do not decide the type.
    if (h[0] == 0xFF && (h[1] & 0xE0) == 0xE0 && (h[1] & 0x06) != 0) {
        const char* dot = path ? std::strrchr(path, '.') : nullptr;
        if (dot && (SameText(dot, ".mp3") || SameText(dot, ".mp2") || SameText(dot, ".mpa")))
            return kTypeMpeg;
    }
    return -1;
}

void ReadWav(const ByteSource& file, SoundFile* sound)
{
    uint8_t h[12];
    if (file.Size() < 12)
        throw CKvSSException(kErrDamagedRiff);
    file.ReadAt(0, h, 12);
    if (Le32(h) != FourCC("RIFF") || Le32(h + 8) != FourCC("WAVE"))
        throw CKvSSException(kErrInvalidFormat);
    SoundFile s;
    s.type = kTypeWav;
    bool haveFmt = false, haveData = false;
    uint64_t dataBytes = 0, claimedBytes = 0;
    std::vector<AdtlItem> adtl;
    // Chunks end where the RIFF form says, unless it claims more than the file holds (a file
    // still being written): bytes appended after the form are no chunks of it.
    const uint64_t riff = Le32(h + 4);
    // A form size of 1000 in a 600-byte file gives end 600; a form size of 100 in a 600-byte file
    // gives end 108, so the 492 bytes after it are never parsed. A form size below 4 is ignored
    // and the whole file is walked.
    const uint64_t end = riff >= 4 && 8 + riff <= file.Size() ? 8 + riff : file.Size();
    uint64_t pos = 12;
    // A trailing piece shorter than a chunk header is ignored.
    while (pos + 8 <= end) {
        uint8_t ch[8];
        file.ReadAt(pos, ch, 8);
        const uint32_t id = Le32(ch);
        const uint32_t size = Le32(ch + 4);
        const uint64_t bodyAt = pos + 8;
        // Only the first sound chunk takes this path: one stating 10000 bytes with 4000 left gives
        // dataBytes 4000 and claimedBytes 10000. The break means chunks after it are never read.
        if (id == FourCC("data") && !haveData && (size > file.Size() - bodyAt || size == kUnknownSize)) {
            // A sound chunk cut short (a crash or a full disk): the sound ends with the file.
            // A writer that could not seek back (to a pipe) leaves the size 0xFFFFFFFF: its
            // sound runs to the end of the file, however long, and nothing is missing.
            haveData = true;
            s.dataOffset = bodyAt;
            dataBytes = file.Size() - bodyAt;
            claimedBytes = size == kUnknownSize ? 0 : size;
            break;
        }
        // A sound chunk may run past the form's stated end as long as it lies in the file; any
        // other chunk must lie inside the form.
        if (size > (id == FourCC("data") ? file.Size() : end) - bodyAt)
            throw CKvSSException(kErrDamagedRiff);
        // The body is read only by the branches that use it, so a sound chunk of gigabytes is
        // never loaded.
        auto body = [&]() {
            std::vector<uint8_t> b(size);
            file.ReadAt(bodyAt, b.data(), size);
            return b;
        };
        if (id == FourCC("data")) {
            // A second sound chunk is skipped.
            if (!haveData) {
                haveData = true;
                s.dataOffset = bodyAt;
                dataBytes = size;
            }
        } else if (id == FourCC("fmt ")) {
            if (!haveFmt) {
                // A format body over 4096 bytes is refused before it is read; later format chunks
                // are ignored.
                if (size > 4096)
                    throw CKvSSException(kErrInvalidFormat);
                ReadFmt(body(), &s.format);
                haveFmt = true;
            }
        } else if (id == FourCC("cue ")) {
            // Several cue chunks add their points to the same list.
            ReadCues(body(), &s.marks);
        } else if (id == FourCC("LIST")) {
            if (size < 4)
                throw CKvSSException(kErrDamagedRiff);
            std::vector<uint8_t> b = body();
            const uint32_t type = Le32(&b[0]);
            // Note items are gathered too, but the join after the walk uses only labl and ltxt.
            if (type == FourCC("adtl")) {
                WalkList(b, [&](uint32_t sub, const uint8_t* p, uint32_t n) {
                    if (sub == FourCC("labl") || sub == FourCC("note")) {
                        if (n < 4)
                            throw CKvSSException(kErrDamagedRiff);
                        adtl.push_back({sub, Le32(p), 0, BoundedText(p + 4, n - 4)});
                    } else if (sub == FourCC("ltxt")) {
                        if (n < 20)
                            throw CKvSSException(kErrDamagedRiff);
                        adtl.push_back({sub, Le32(p), Le32(p + 4), std::string()});
                    }
                });
            } else if (type == FourCC("INFO")) {
                WalkList(b,
                         [&](uint32_t sub, const uint8_t* p, uint32_t n) { AddInfo(&s.info, sub, BoundedText(p, n)); });
            } else if (size <= kMaxKeptChunk) {
                s.kept.push_back({id, std::move(b), kTypeWav});
            }
        } else if (id == FourCC("smpl")) {
            if (size < 36)
                throw CKvSSException(kErrDamagedRiff);
            std::vector<uint8_t> b = body();
            const uint32_t loops = Le32(&b[28]);
            // The loop count must fit the 24-byte loop records after the 36-byte header.
            if (loops > (size - 36) / 24)
                throw CKvSSException(kErrDamagedRiff);
            s.hasLoopBlock = true;
            // Clearing first leaves the loop fields zero when the chunk has no loops; a later smpl
            // chunk replaces an earlier one.
            std::memset(&s.loop, 0, sizeof s.loop);
            std::memcpy(&s.loop, b.data(), 36);
            // Only the first loop record is taken; any others are dropped.
            if (loops > 0)
                std::memcpy(reinterpret_cast<uint8_t*>(&s.loop) + 36, &b[36], 24);
        } else if (id == FourCC("DISP")) {
            if (size < 4)
                throw CKvSSException(kErrDamagedRiff);
            std::vector<uint8_t> b = body();
            // A text DISP becomes an information entry with the DISP id, which LayoutWav writes
            // back as its own DISP chunk; other DISP kinds are carried along whole.
            if (Le32(&b[0]) == CF_TEXT)
                AddInfo(&s.info, id, BoundedText(b.data() + 4, size - 4));
            else if (size <= kMaxKeptChunk)
                s.kept.push_back({id, std::move(b), kTypeWav});
        } else if (id != FourCC("fact") && id != FourCC("JUNK") && id != FourCC("PAD ") && id != FourCC("PEAK") &&
                   IsChunkId(id) && size <= kMaxKeptChunk) {
            s.kept.push_back({id, body(), kTypeWav});
        }
        // The pad byte after an odd body is skipped.
        pos = bodyAt + size + (size & 1);
    }
    if (!haveFmt || !haveData)
        throw CKvSSException(kErrInvalidFormat);
    // A trailing partial frame is dropped: 4003 bytes at align 4 give 1000 frames.
    s.frames = dataBytes / s.format.BlockAlign();
    // claimedBytes is nonzero only for a sound chunk cut short, never for the unknown-size mark.
    if (claimedBytes) {
        if (s.frames == 0)
            throw CKvSSException(kErrDamagedRiff); // not one frame of its sound is there
        // The shortfall is rounded up to whole frames: 10000 claimed at align 4 with 1000 frames
        // present gives 2500 - 1000 = 1500 missing.
        s.missingFrames = (claimedBytes + s.format.BlockAlign() - 1) / s.format.BlockAlign() - s.frames;
    }
    // Marks are joined only now because the adtl list may come before the cue chunk; items naming
    // no known mark are ignored.
    for (const AdtlItem& a : adtl) {
        SoundMark* m = FindMark(s.marks, a.cue);
        if (!m)
            continue;
        if (a.id == FourCC("labl"))
            m->name = a.text;
        else if (a.id == FourCC("ltxt"))
            m->length = a.length;
    }
    *sound = std::move(s);
}

// Engine bits 20 become 20 valid in a 24-bit container; 8, 16 and 24 stay as they are; any other
// value, 12 for example, becomes 32. AIFF takes big-endian samples with signed 8-bit, and float
// only for a float tag at 32 bits.
StoredFormat FormatForWrite(LONG type, WORD channels, DWORD rate, WORD bits, WORD formatTag, DWORD channelMask,
                            bool extensible)
{
    StoredFormat f;
    f.channels = channels;
    f.rate = rate;
    if (bits == 20) {
        f.containerBits = 24;
        f.validBits = 20;
    } else {
        f.containerBits = (bits == 8 || bits == 16 || bits == 24) ? bits : 32;
        f.validBits = f.containerBits;
    }
    if (type == kTypeAiff) {
        f.coding = formatTag == WAVE_FORMAT_IEEE_FLOAT && f.containerBits == 32 ? Coding::FloatBE : Coding::PcmBE;
        f.signed8 = true;
        f.validBits = f.containerBits == 24 && bits == 20 ? 20 : f.containerBits;
        return f;
    }
    f.coding = formatTag == WAVE_FORMAT_IEEE_FLOAT && f.containerBits == 32 ? Coding::FloatLE : Coding::PcmLE;
    // Extensible when asked, for more than two channels, or when valid bits are fewer than the
    // container, as with 20 in 24.
    f.extensible = extensible || channels > 2 || f.validBits != f.containerBits;
    // The source's mask holds only for as many channels as it names: a mix written wider than
    // its source (a quad song as 5.1) takes the layout of its own channel count.
    int named = 0;
    // Each pass clears the lowest set bit, so a mask of 0x0F counts 4.
    for (DWORD bits = channelMask; bits; bits &= bits - 1)
        ++named;
    // The source's mask is kept only when its bit count equals the channel count; otherwise fixed
    // masks are used for 1, 2 and 6 channels and 0 for any other count.
    if (f.extensible)
        f.channelMask = named == channels ? channelMask
                        : channels == 1   ? 0x4
                        : channels == 2   ? 0x3
                        : channels == 6   ? 0x3F
                                          : 0;
    return f;
}

// The head runs from the form header through the sound chunk's header in this order: format, fact,
// DISP and INFO, kept chunks, cue and adtl, smpl. The tail is only the pad byte of an odd-sized
// sound.
WriteLayout LayoutWav(const SoundFile& s)
{
    const StoredFormat& f = s.format;
    const uint64_t dataBytes = s.frames * f.BlockAlign();
    std::vector<uint8_t> o;
    o.reserve(4096);
    Put32(o, FourCC("RIFF"));
    // Patched once the head's length is known.
    Put32(o, 0); // set below
    Put32(o, FourCC("WAVE"));
    const bool isFloat = f.coding == Coding::FloatLE;
    std::vector<uint8_t> fmt;
    Put16(fmt, f.extensible ? WAVE_FORMAT_EXTENSIBLE : isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
    Put16(fmt, f.channels);
    Put32(fmt, f.rate);
    Put32(fmt, f.rate * f.BlockAlign());
    Put16(fmt, f.BlockAlign());
    Put16(fmt, f.containerBits);
    if (f.extensible) {
        // An extension size of 22 and the fields after it give the 40-byte body ReadFmt requires
        // of an extensible format.
        Put16(fmt, 22);
        Put16(fmt, f.validBits);
        Put32(fmt, f.channelMask);
        Put16(fmt, isFloat ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM);
        PutBytes(fmt, kSubFormatTail, sizeof kSubFormatTail);
    } else if (isFloat) {
        // A plain float format gets an extension size of 0.
        Put16(fmt, 0);
    }
    PutChunk(o, FourCC("fmt "), fmt);
    // The fact chunk is written only for float, and only when the frame count fits its 32 bits.
    if (isFloat && s.frames <= 0xFFFFFFFFull) {
        std::vector<uint8_t> fact;
        Put32(fact, static_cast<uint32_t>(s.frames));
        PutChunk(o, FourCC("fact"), fact);
    }
    std::vector<uint8_t> info;
    Put32(info, FourCC("INFO"));
    bool writesDisp = false;
    for (const FioInfoEntry& e : s.info) {
        // The bound stops at the field's last byte, so an unterminated entry is cut there; empty
        // entries are skipped.
        const size_t n = strnlen(e.text, sizeof e.text - 1);
        if (n == 0)
            continue;
        std::vector<uint8_t> text(e.text, e.text + n);
        text.push_back(0);
        if (e.id == FourCC("DISP")) {
            writesDisp = true;
            std::vector<uint8_t> disp;
            Put32(disp, CF_TEXT);
            PutBytes(disp, text.data(), text.size());
            PutChunk(o, FourCC("DISP"), disp);
        } else {
            PutChunk(info, e.id, text);
        }
    }
    // The INFO list is written only when it holds more than its type.
    if (info.size() > 4)
        PutChunk(o, FourCC("LIST"), info);
    for (const KeptChunk& k : s.kept)
        if (WavKeeps(k, writesDisp))
            PutChunk(o, k.id, k.body);
    std::vector<const SoundMark*> marks;
    // Marks outside 0 to 0xFFFFFFFF are left out, since cue positions have 32 bits.
    for (const SoundMark& m : s.marks)
        if (m.start >= 0 && m.start <= 0xFFFFFFFFll)
            marks.push_back(&m);
    if (!marks.empty()) {
        std::vector<uint8_t> cue;
        Put32(cue, static_cast<uint32_t>(marks.size()));
        std::vector<uint8_t> adtl;
        Put32(adtl, FourCC("adtl"));
        for (size_t i = 0; i < marks.size(); ++i) {
            // Ids are renumbered from 1 in written order; the ids read from the file are not kept.
            const uint32_t id = static_cast<uint32_t>(i + 1);
            const uint32_t at = static_cast<uint32_t>(marks[i]->start);
            Put32(cue, id);
            Put32(cue, at);
            Put32(cue, FourCC("data"));
            Put32(cue, 0);
            Put32(cue, 0);
            // Each point takes 24 bytes: id, position, the sound chunk's id, two zero offsets, and
            // the position again at offset 20, where ReadCues takes the start.
            Put32(cue, at);
            // A region gets an ltxt of 20 bytes, the reader's minimum, with its length clipped to
            // 32 bits; a cue point gets none.
            if (marks[i]->length > 0) {
                std::vector<uint8_t> ltxt;
                Put32(ltxt, id);
                Put32(ltxt, static_cast<uint32_t>(std::min<int64_t>(marks[i]->length, 0xFFFFFFFFll)));
                Put32(ltxt, FourCC("rgn "));
                Put32(ltxt, 0);
                Put32(ltxt, 0);
                PutChunk(adtl, FourCC("ltxt"), ltxt);
            }
            std::vector<uint8_t> labl;
            Put32(labl, id);
            // The name is written with its terminating zero, so an unnamed mark gets a labl of 5
            // bytes.
            PutBytes(labl, marks[i]->name.c_str(), marks[i]->name.size() + 1);
            PutChunk(adtl, FourCC("labl"), labl);
        }
        PutChunk(o, FourCC("cue "), cue);
        PutChunk(o, FourCC("LIST"), adtl);
    }
    // The loop block is written as exactly one loop, with no sampler-specific bytes, and its
    // sample period is recomputed from the rate in nanoseconds, rounded: 44100 Hz gives
    // (1000000000 + 22050) / 44100 = 22676.
    if (s.hasLoopBlock && s.loop.loopCount != 0) {
        std::vector<uint8_t> smpl;
        FioLoopBlock b = s.loop;
        b.samplePeriod = f.rate ? static_cast<uint32_t>((1000000000ull + f.rate / 2) / f.rate) : 0;
        b.loopCount = 1;
        b.samplerData = 0;
        PutBytes(smpl, &b, sizeof b);
        PutChunk(o, FourCC("smpl"), smpl);
    }
    Put32(o, FourCC("data"));
    // The form size counts everything after its own 8 bytes: the head so far, the 4-byte size
    // field, the sound and its pad. A head of 96 bytes with 1001 sound bytes gives 96 + 4 + 1001 +
    // 1 - 8 = 1094.
    const uint64_t riff = o.size() + 4 + dataBytes + (dataBytes & 1) - 8;
    // The check comes before anything is returned, so a writer gets no header for a sound the
    // format cannot hold.
    if (dataBytes > 0xFFFFFFFFull || riff > 0xFFFFFFFFull)
        throw CKvSSException(kErrSizeLimit);
    Put32(o, static_cast<uint32_t>(dataBytes));
    const uint32_t riff32 = static_cast<uint32_t>(riff);
    std::memcpy(&o[4], &riff32, 4);
    WriteLayout layout;
    layout.head = std::move(o);
    if (dataBytes & 1)
        layout.tail.push_back(0);
    return layout;
}

std::string FormatDescription(const StoredFormat& f)
{
    char text[128];
    const char* kind = f.coding == Coding::FloatLE || f.coding == Coding::FloatBE ? " float" : "";
    const char* layout = f.channels == 1 ? "Mono" : f.channels == 2 ? "Stereo" : nullptr;
    char channels[32];
    if (layout)
        std::snprintf(channels, sizeof channels, "%s", layout);
    else
        std::snprintf(channels, sizeof channels, "%u channels", f.channels);
    // A 20-in-24 stereo format reads "44100 Hz, 20 bit, Stereo"; a float one adds " float" after
    // "bit".
    std::snprintf(text, sizeof text, "%lu Hz, %u bit%s, %s", static_cast<unsigned long>(f.rate), f.EngineBits(), kind,
                  channels);
    return text;
}

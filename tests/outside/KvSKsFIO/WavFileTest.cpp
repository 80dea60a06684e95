// Sound files through the file module: the written bytes, round trips of every stored form
// through the engine, and the refusal of damaged files.
#include "FioKit.h"

#include "ErrorText.h"
#include "GlobalMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace fiotest;

namespace {

// Each form is {name, format tag, container bits, valid bits, extensible}. The tests pick forms by
// index (1 is pcm16; 0, 1, 2 and 4 are the plain integer forms), so the order matters. The
// round-trip suite runs over the whole array.
const WavForm kForms[] = {
    {"pcm8", 1, 8, 8, false},       {"pcm16", 1, 16, 16, false}, {"pcm24", 1, 24, 24, false},
    {"pcm20in24", 1, 24, 20, true}, {"pcm32", 1, 32, 32, false}, {"float32", 3, 32, 32, false},
    {"pcm16ext", 1, 16, 16, true},
};

// A file with two marks, a loop from 1000 to 2000, two INFO texts, a DISP title and a foreign
// "xtra" chunk. A mark is {position, length, name}: {500, 700} reads back as a section from 500 to
// 1200. More than two channels forces the extensible form. The seed depends on the channels and
// the container, so each form's frames differ.
WavSpec RichSpec(const WavForm& form, uint16_t channels, size_t frames)
{
    WavSpec s;
    s.form = form;
    s.form.extensible = form.extensible || channels > 2;
    s.channels = channels;
    s.rate = 48000;
    s.data = TestFrames(form, channels, frames, channels * 131u + form.container);
    s.marks = {{100, 0, "Intro"}, {500, 700, "Verse"}};
    s.loop = true;
    s.loopStart = 1000;
    s.loopEnd = 2000;
    s.info = {{"INAM", "Song"}, {"ICOP", "(C) 2026 Us"}};
    s.disp = "Title";
    s.extra = {{"xtra", {1, 2, 3}}};
    return s;
}

// A 16-bit mono file of one silent frame at 8000 Hz, for tests of what lies beside the sound.
WavSpec OneFrameSpec()
{
    WavSpec s;
    s.form = kForms[1];
    s.channels = 1;
    s.rate = 8000;
    // A single 16-bit frame of silence.
    s.data = {0, 0};
    return s;
}

// Copies the info entries of an attribute object into a vector. A null object or a failed
// QueryInterface gives an empty vector. The block is freed once it is copied, so the vector owns
// what it holds.
std::vector<FioInfoEntry> Entries(IUnknown* attributes)
{
    std::vector<FioInfoEntry> out;
    IKvSFileAttributes* a = nullptr;
    if (!attributes || FAILED(attributes->QueryInterface(__uuidof(IKvSFileAttributes), reinterpret_cast<void**>(&a))))
        return out;
    WORD n = 0;
    void* block = nullptr;
    // The result is not checked; only a block that is not null is read.
    a->GetInfoEntries(&n, &block);
    if (block) {
        const FioInfoEntry* e = static_cast<const FioInfoEntry*>(block);
        out.assign(e, e + n);
        GlobalUnlockFree(block);
    }
    a->Release();
    return out;
}

std::string EntryText(const std::vector<FioInfoEntry>& entries, const char* id)
{
    for (const FioInfoEntry& e : entries)
        if (std::memcmp(&e.id, id, 4) == 0)
            return e.text;
    return "<none>";
}

// The first offset at or after from where what occurs, or npos. Callers take that offset as the
// chunk's id; its size lies at +4 and its content at +8.
size_t FindBytes(const std::vector<uint8_t>& b, const char* what, size_t from = 0)
{
    const size_t n = std::strlen(what);
    for (size_t i = from; i + n <= b.size(); ++i)
        if (std::memcmp(&b[i], what, n) == 0)
            return i;
    return std::string::npos;
}

// Writes v in host byte order, little-endian here, as a RIFF field. The four bytes from at must
// lie inside b.
void Put32At(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(&b[at], &v, 4);
}

} // namespace

TEST(FioWav, WrittenFileHasItsMarksLoopAndTextsByteForByte)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    // The attribute object of a file holding the texts, as a load hands it over.
    WavSpec source = OneFrameSpec();
    source.info = {{"INAM", "Song"}, {"ICOP", "Us"}};
    source.disp = "Title";
    const std::string sourcePath = folder.File("source.wav");
    ASSERT_TRUE(WriteBytes(sourcePath, BuildWav(source).b));
    IUnknown* attributes = nullptr;
    // The attribute object read from the source carries its texts into the save; it is released
    // once the save has used it.
    ASSERT_EQ(S_OK, fio->GetFileAttributes(sourcePath.c_str(), nullptr, &attributes));

    Engine engine(16, 8000);
    // The samples 1, −1, the largest and the smallest 16-bit value, which must come back unchanged
    // in the data chunk.
    ASSERT_EQ(S_OK, engine.AddRawTrack(Bytes().u16(1).u16(0xFFFF).u16(0x7FFF).u16(0x8000).b, 1));
    FileInfoRecord record{};
    record.fileType = 3;
    record.samplesPerSec = 8000;
    record.bitsPerSample = 16;
    record.formatTag = 1;
    // Intro is a point at frame 1; Verse runs from frame 2 to 3. The file gets cues 1 and 2 at
    // frames 1 and 2, and an ltxt region of length 1 (3 − 2) for cue 2.
    FioMarkerRecord cue{0, 1, -1, 1, 1, "Intro"};
    FioMarkerRecord section{0, 2, -1, 2, 3, "Verse"};
    // The document hands its rate in the third word; the file gets the sample period.
    FioLoopBlock loop{0, 0, 8000, 60, 0, 0, 0, 1, 0, 0, 0, 0, 3, 0, 0};
    const std::string path = folder.File("golden.wav");
    ASSERT_EQ(S_OK, WriteEngine(fio.Get(), engine.Set(), path, record, {cue, section}, &loop, attributes));
    attributes->Release();

    // The expected file, built by hand in the module's chunk order: fmt, DISP, INFO, cue, adtl,
    // smpl, and data last. The byte rate is 16000 = 8000 × 2, and the block align is 2.
    Bytes body;
    body.id("WAVE");
    body.chunk("fmt ", Bytes().u16(1).u16(1).u32(8000).u32(16000).u16(2).u16(16));
    body.chunk("DISP", Bytes().u32(1).text("Title"));
    body.chunk("LIST", Bytes().id("INFO").chunk("INAM", Bytes().text("Song")).chunk("ICOP", Bytes().text("Us")));
    body.chunk(
        "cue ",
        Bytes().u32(2).u32(1).u32(1).id("data").u32(0).u32(0).u32(1).u32(2).u32(2).id("data").u32(0).u32(0).u32(2));
    body.chunk("LIST", Bytes()
                           .id("adtl")
                           .chunk("labl", Bytes().u32(1).text("Intro"))
                           .chunk("ltxt", Bytes().u32(2).u32(1).id("rgn ").u32(0).u32(0))
                           .chunk("labl", Bytes().u32(2).text("Verse")));
    body.chunk("smpl", Bytes()
                           .u32(0)
                           .u32(0)
                           .u32(125000)
                           .u32(60)
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u32(1)
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u32(0)
                           .u32(3)
                           .u32(0)
                           .u32(0));
    body.chunk("data", Bytes().u16(1).u16(0xFFFF).u16(0x7FFF).u16(0x8000));
    // The whole file is compared, so any change of order, padding or size fails.
    EXPECT_EQ(Bytes().chunk("RIFF", body).b, ReadBytes(path));
}

// The parameters are an index into kForms and a channel count.
class FioWavRoundTrip : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FioWavRoundTrip, EveryFormKeepsSamplesMarksLoopAndTexts)
{
    const WavForm& form = kForms[std::get<0>(GetParam())];
    const uint16_t channels = static_cast<uint16_t>(std::get<1>(GetParam()));
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const WavSpec wav = RichSpec(form, channels, 3000);
    const std::string original = folder.File("original.wav");
    ASSERT_TRUE(WriteBytes(original, BuildWav(wav).b));

    // Split 0 loads one track; split 1 loads one mono track per channel, as the count of files
    // shows.
    for (LONG split : {0, 1}) {
        SCOPED_TRACE(split ? "split into mono tracks" : "one track");
        Converted c = Convert(fio.Get(), original, split, 6);
        ASSERT_EQ(S_OK, c.hr);
        EXPECT_EQ(split ? channels : 1, c.files);
        EXPECT_EQ(3000, c.record.lengthSamples);
        EXPECT_EQ(channels, c.record.channels);
        // The 20-in-24 form is loaded at its 20 valid bits; every other form at its container's
        // size.
        EXPECT_EQ(form.valid == 20 ? 20 : form.container, c.record.bitsPerSample);
        Engine engine(c.record.bitsPerSample, c.record.samplesPerSec);
        ASSERT_EQ(S_OK, engine.AddTracks(c));

        const std::string copy = folder.File(split ? "split.wav" : "whole.wav");
        // The loop is passed only when the load found one. The copy's data chunk must equal the
        // original's byte for byte, so the save writes back the stored form it loaded.
        ASSERT_EQ(S_OK, WriteEngine(fio.Get(), engine.Set(), copy, c.record, c.markers, c.hasLoop ? &c.loop : nullptr,
                                    c.attributes));
        const std::vector<uint8_t> written = ReadBytes(copy);
        EXPECT_TRUE(RiffChunk(written, "data") == wav.data) << "samples differ";
        EXPECT_EQ(wav.extra[0].second, RiffChunk(written, "xtra")) << "a foreign chunk was not carried along";

        FileInfoRecord info{};
        ASSERT_EQ(S_OK, fio->QueryFileInfo(nullptr, copy.c_str(), -1, 0, &info));
        EXPECT_EQ(3, info.fileType);
        EXPECT_EQ(form.tag, info.formatTag);
        EXPECT_EQ(form.container, info.formatBitsPerSample);
        EXPECT_EQ(form.valid, info.validBits);
        // wav.form, not form: RichSpec turns extensible on for six channels.
        EXPECT_EQ(wav.form.extensible, (info.formatFlags & kFileInfoExtensible) != 0);

        LONG count = 0;
        void* markers = nullptr;
        void* loop = nullptr;
        ASSERT_EQ(S_OK, fio->ReadFileMarkers(copy.c_str(), &info, &count, &markers, nullptr, nullptr, &loop));
        ASSERT_EQ(2, count);
        const FioMarkerRecord* m = static_cast<const FioMarkerRecord*>(markers);
        // A point (kind 1) starts and ends at 100; the section (kind 2) runs from 500 to 500 + 700
        // = 1200.
        EXPECT_EQ(std::make_tuple(1, 100LL, 100LL, std::string("Intro")),
                  std::make_tuple(m[0].kind, (long long)m[0].start, (long long)m[0].end, std::string(m[0].name)));
        EXPECT_EQ(std::make_tuple(2, 500LL, 1200LL, std::string("Verse")),
                  std::make_tuple(m[1].kind, (long long)m[1].start, (long long)m[1].end, std::string(m[1].name)));
        ASSERT_NE(nullptr, loop);
        const FioLoopBlock* l = static_cast<const FioLoopBlock*>(loop);
        // At 48000 Hz the period is 1000000000 / 48000 = 20833 ns, by integer division.
        EXPECT_EQ(std::make_tuple(1u, 1000u, 2000u, 1000000000u / 48000u),
                  std::make_tuple(l->loopCount, l->start, l->end, l->samplePeriod));
        GlobalUnlockFree(markers);
        GlobalUnlockFree(loop);

        IUnknown* attributes = nullptr;
        ASSERT_EQ(S_OK, fio->GetFileAttributes(copy.c_str(), &info, &attributes));
        const std::vector<FioInfoEntry> entries = Entries(attributes);
        EXPECT_EQ("Song", EntryText(entries, "INAM"));
        EXPECT_EQ("(C) 2026 Us", EntryText(entries, "ICOP"));
        EXPECT_EQ("Title", EntryText(entries, "DISP"));
        IKvSFileAttributes* a = nullptr;
        // The result of QueryInterface is not checked. IsEqual compares the copy's attributes with
        // those of the load it was made from.
        attributes->QueryInterface(__uuidof(IKvSFileAttributes), reinterpret_cast<void**>(&a));
        EXPECT_EQ(S_OK, a->IsEqual(c.attributes));
        a->Release();
        attributes->Release();
    }
}

// Seven forms times 1, 2 and 6 channels make 21 cases, named like "pcm16_2ch".
INSTANTIATE_TEST_SUITE_P(Forms, FioWavRoundTrip,
                         testing::Combine(testing::Range(0, int(sizeof kForms / sizeof kForms[0])),
                                          testing::Values(1, 2, 6)),
                         [](const testing::TestParamInfo<std::tuple<int, int>>& p) {
                             return std::string(kForms[std::get<0>(p.param)].name) + "_" +
                                    std::to_string(std::get<1>(p.param)) + "ch";
                         });

TEST(FioAiff, WrittenAiffReadsBackToTheSameSamplesMarksAndLoop)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    // pcm8, pcm16, pcm24 and pcm32: the integer forms with neither a 20-bit nor an extensible
    // variant.
    for (int formIndex : {0, 1, 2, 4}) {
        const WavForm& form = kForms[formIndex];
        SCOPED_TRACE(form.name);
        WavSpec wav = RichSpec(form, 2, 2500);
        wav.marks = {{100, 0, "Intro"}, {900, 0, "Chorus"}}; // the format has no sections
        const std::string original = folder.File("original.wav");
        ASSERT_TRUE(WriteBytes(original, BuildWav(wav).b));
        Converted c = Convert(fio.Get(), original);
        ASSERT_EQ(S_OK, c.hr);
        Engine engine(c.record.bitsPerSample, c.record.samplesPerSec);
        ASSERT_EQ(S_OK, engine.AddTracks(c));
        FileInfoRecord aiffRecord = c.record;
        // fileType 2 saves as AIFF.
        aiffRecord.fileType = 2;
        const std::string aiff = folder.File("copy.aif");
        ASSERT_EQ(S_OK, WriteEngine(fio.Get(), engine.Set(), aiff, aiffRecord, c.markers, &c.loop, c.attributes));

        Converted back = Convert(fio.Get(), aiff);
        ASSERT_EQ(S_OK, back.hr);
        EXPECT_EQ(2, back.record.fileType);
        ASSERT_EQ(2u, back.markers.size());
        EXPECT_EQ(900, back.markers[1].start);
        EXPECT_STREQ("Chorus", back.markers[1].name);
        EXPECT_EQ(std::make_pair(1000u, 2000u), std::make_pair(back.loop.start, back.loop.end));
        EXPECT_EQ("(C) 2026 Us", EntryText(Entries(back.attributes), "ICOP"));
        Engine again(back.record.bitsPerSample, back.record.samplesPerSec);
        ASSERT_EQ(S_OK, again.AddTracks(back));
        FileInfoRecord wavRecord = back.record;
        wavRecord.fileType = 3;
        const std::string againPath = folder.File("again.wav");
        // The texts are left out on the second save. Its data chunk must still equal the first
        // file's, so WAV to AIFF to WAV keeps every sample.
        ASSERT_EQ(S_OK, WriteEngine(fio.Get(), again.Set(), againPath, wavRecord, back.markers, &back.loop, nullptr));
        EXPECT_TRUE(RiffChunk(ReadBytes(againPath), "data") == wav.data);
    }
}

// Taggers that write every field, most of them empty: only the texts count toward the 24
// entries a file's texts are read into, so none after the empty ones is lost.
TEST(FioTexts, EmptyFieldsTakeNoPlaceFromTheTextsAfterThem)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    WavSpec wav = OneFrameSpec();
    // Ten empty fields (IE10 to IE19) and then twenty texts (IT10 to IT29): 30 fields, more than
    // 24, but only the 20 texts need places.
    for (int i = 0; i < 10; ++i)
        wav.info.push_back({"IE" + std::to_string(10 + i), ""});
    for (int i = 0; i < 20; ++i)
        wav.info.push_back({"IT" + std::to_string(10 + i), "Text " + std::to_string(i)});
    Bytes aiffBody;
    aiffBody.id("AIFF").chunk("COMM", Bytes().be16(1).be32(1).be16(16).raw({0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0}),
                              true);
    // As many empty ANNO chunks as there are places, before the one AUTH, which must still be
    // read; it is reported under the id IART.
    for (int i = 0; i < 24; ++i)
        aiffBody.chunk("ANNO", Bytes(), true);
    aiffBody.chunk("AUTH", Bytes().text("Artist", false), true)
        .chunk("SSND", Bytes().be32(0).be32(0).raw({0, 0}), true);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        std::vector<std::pair<std::string, std::string>> texts;
    } cases[] = {
        {"wav.wav", BuildWav(wav).b, {wav.info.begin() + 10, wav.info.end()}},
        {"aiff.aif", Bytes().chunk("FORM", aiffBody, true).b, {{"IART", "Artist"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        IUnknown* attributes = nullptr;
        ASSERT_EQ(S_OK, fio->GetFileAttributes(path.c_str(), nullptr, &attributes));
        const std::vector<FioInfoEntry> entries = Entries(attributes);
        attributes->Release();
        // The counts must be equal: an empty field makes no entry at all.
        EXPECT_EQ(c.texts.size(), entries.size());
        for (const auto& text : c.texts)
            EXPECT_EQ(text.second, EntryText(entries, text.first.c_str())) << text.first;
    }
}

TEST(FioDamaged, EveryDamagedFileIsRefusedWithItsTextAndLeavesNothing)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const WavSpec good = RichSpec(kForms[1], 2, 1000);
    const std::vector<uint8_t> base = BuildWav(good).b;
    // The offset of the data chunk's header: 1000 frames × 2 channels × 2 bytes = 4000 bytes of
    // sound and an 8-byte header end the file.
    const size_t data = base.size() - 4000 - 8; // the sound chunk comes last
    // The first "LIST" is taken as the INFO list.
    const size_t info = FindBytes(base, "LIST");
    const size_t cue = FindBytes(base, "cue ");
    const size_t labl = FindBytes(base, "labl");
    const size_t smpl = FindBytes(base, "smpl");
    const size_t fmt = FindBytes(base, "fmt ");

    WavSpec seven = good;
    seven.channels = 7;
    seven.data = TestFrames(kForms[1], 7, 10, 1);
    // A 12-bit file: its block align says two bytes a sample.
    std::vector<uint8_t> twelve = base;
    // The bits-per-sample word sits 14 bytes into fmt's content, after the tag, channels, rate,
    // byte rate and block align. The block align is left at 2.
    twelve[fmt + 8 + 14] = 12;
    // One channel, 100 frames of 16 bits, 200 bytes of sound. The MARK chunk states 0x7FFF markers
    // but holds one (id 1, at frame 5, with an empty name).
    std::vector<uint8_t> aiff =
        Bytes()
            .chunk("FORM",
                   Bytes()
                       .id("AIFF")
                       .chunk("COMM",
                              Bytes().be16(1).be32(100).be16(16).raw({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}), true)
                       .chunk("MARK", Bytes().be16(0x7FFF).be16(1).be32(5).u8(0), true)
                       .chunk("SSND", Bytes().be32(0).be32(0).raw(std::vector<uint8_t>(200)), true),
                   true)
            .b;
    std::vector<uint8_t> aiffShort = aiff;
    // Dropping 50 bytes takes 25 of the 100 frames.
    aiffShort.resize(aiff.size() - 50);
    std::vector<uint8_t> aiffMarks = aiff;
    std::vector<uint8_t> aiffGood = aiff;
    const size_t mark = FindBytes(aiffGood, "MARK");
    // The big-endian marker count becomes 1, which matches the one marker held.
    aiffGood[mark + 8] = 0;
    aiffGood[mark + 9] = 1;

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        HRESULT expected;
    };
    std::vector<Case> cases;
    // Each case is base with one change, refused with the code given.
    auto mutate = [&](const char* name, HRESULT code, auto change) {
        std::vector<uint8_t> b = base;
        change(b);
        cases.push_back({name, b, code});
    };
    // data + 6 cuts inside the 8-byte header of the data chunk.
    mutate("cut in the sound's header", 0x83E800DE, [&](std::vector<uint8_t>& b) { b.resize(data + 6); });
    // 3 bytes of sound remain, less than one 4-byte frame.
    mutate("cut before a whole frame", 0x83EA0011, [&](std::vector<uint8_t>& b) { b.resize(data + 8 + 3); });
    mutate("cut in the format chunk", 0x83EA0011, [&](std::vector<uint8_t>& b) { b.resize(fmt + 8 + 10); });
    // What the engine cannot hold is refused with its text; a rate by the text that names it.
    mutate("rate beyond the engine", 0x83E804B5, [&](std::vector<uint8_t>& b) { Put32At(b, fmt + 12, 768001); });
    mutate("rate below the engine", 0x83E804B5, [&](std::vector<uint8_t>& b) { Put32At(b, fmt + 12, 999); });
    // smpl + 8 + 48 is the first loop's end word, after the nine header words and the loop's cue
    // id, type and start.
    mutate("loop at 2^31", 0x83E804B4, [&](std::vector<uint8_t>& b) { Put32At(b, smpl + 8 + 48, 0x80000000u); });
    mutate("no format chunk", 0x83E800DE, [&](std::vector<uint8_t>& b) { std::memcpy(&b[fmt], "fmX ", 4); });
    // 0xFFFFFFF0 is a negative length read as signed, and far past the file's end read as
    // unsigned.
    mutate("negative chunk length", 0x83EA0011, [&](std::vector<uint8_t>& b) { Put32At(b, info + 4, 0xFFFFFFF0u); });
    // The count of cue points, the first word of the cue content.
    mutate("huge cue count", 0x83EA0011, [&](std::vector<uint8_t>& b) { Put32At(b, cue + 8, 0x0FFFFFFFu); });
    // The count of sample loops, the eighth word of the smpl content.
    mutate("huge loop count", 0x83EA0011, [&](std::vector<uint8_t>& b) { Put32At(b, smpl + 8 + 28, 0x7FFFFFFFu); });
    // The first labl states 5000 bytes, more than its adtl list holds.
    mutate("label past its list", 0x83EA0011, [&](std::vector<uint8_t>& b) { Put32At(b, labl + 4, 5000); });
    mutate("short format chunk", 0x83EA0011, [&](std::vector<uint8_t>& b) {
        // fmt shrunk to 8 bytes: its rest becomes a chunk of its own
        Put32At(b, fmt + 4, 8);
        std::memcpy(&b[fmt + 16], "JUNK", 4);
        Put32At(b, fmt + 20, 0);
    });
    cases.push_back({"seven channels", BuildWav(seven).b, static_cast<HRESULT>(0x83E804B4)});
    cases.push_back({"twelve bits", twelve, static_cast<HRESULT>(0x83E804B4)});
    // A RIFF header stating 4 bytes, and nothing after it.
    cases.push_back({"eight bytes", {'R', 'I', 'F', 'F', 4, 0, 0, 0}, static_cast<HRESULT>(0x83E800DE)});
    cases.push_back({"aiff sound cut short", aiffShort, static_cast<HRESULT>(0x83EA0011)});
    cases.push_back({"aiff huge marker count", aiffMarks, static_cast<HRESULT>(0x83EA0011)});

    const std::string path = folder.File("damaged.wav");
    // The reference AIFF without damage loads (so the AIFF cases fail for their damage).
    ASSERT_TRUE(WriteBytes(path, aiffGood));
    Converted ok = Convert(fio.Get(), path);
    ASSERT_EQ(S_OK, ok.hr);
    for (const std::string& name : ok.names)
        DeleteFileA(name.c_str());

    // A tag appended after the form is no damage.
    std::vector<uint8_t> tagged = base;
    // Ten bytes past the form's stated end.
    tagged.insert(tagged.end(), {'T', 'A', 'G', 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3});
    ASSERT_TRUE(WriteBytes(path, tagged));
    FileInfoRecord taggedInfo{};
    EXPECT_EQ(S_OK, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &taggedInfo));

    const std::vector<std::string> before = TempFileNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        FileInfoRecord record{};
        // QueryFileInfo and Convert must refuse with the same code.
        EXPECT_EQ(c.expected, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &record));
        Converted converted = Convert(fio.Get(), path);
        EXPECT_EQ(c.expected, converted.hr);
        EXPECT_TRUE(converted.names.empty());
        EXPECT_EQ(nullptr, converted.attributes);
        EXPECT_EQ(before, TempFileNames()) << "temporary files left behind";
        // Each code must have a message text.
        EXPECT_NE(0u, ErrorText::FindStringId(c.expected)) << "a code without the system's text";
    }
    FileInfoRecord none{};
    // A file that does not exist has its own code.
    EXPECT_EQ(static_cast<HRESULT>(0x83E800C9),
              fio->QueryFileInfo(nullptr, folder.File("none.wav").c_str(), -1, 0, &none));
}

// A recording cut short (its sound chunk states more than the file holds) opens the whole
// frames there are and tells how many are missing; the frames there are come back exact. A
// sound of unknown length, as a writer to a pipe leaves it, misses nothing.
TEST(FioWav, ACutShortFileOpensTheWholeFramesItHoldsAndCountsTheMissingOnes)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const WavSpec good = RichSpec(kForms[1], 2, 1000); // 4 bytes a frame, the sound last
    const std::vector<uint8_t> base = BuildWav(good).b;
    // Here data is where the sound begins; its size word lies at data − 4.
    const size_t data = base.size() - 4000;
    // 3902 bytes hold 975 whole frames (3900 / 4); stated 4000 means 1000 frames, so 25 are
    // missing. Stating 4064 means 1016 frames, 16 beyond the 1000 written. A size of 0xFFFFFFFF
    // takes the frames to the file's end and misses nothing; two trailing bytes are dropped.
    const struct {
        const char* name;
        size_t keep;     // bytes of the sound left in the file
        uint32_t stated; // what the sound chunk says
        int64_t frames, missing;
    } cases[] = {
        {"cut in a frame", 3902, 4000, 975, 25},
        {"cut between frames", 2000, 4000, 500, 500},
        {"stating more than was written", 4000, 4064, 1000, 16},
        {"one frame left", 4, 4000, 1, 999},
        // What a writer to a pipe leaves: a size of 0xFFFFFFFF, the sound to the file's end.
        {"written to a pipe", 4000, 0xFFFFFFFFu, 1000, 0},
        {"written to a pipe, ending in a frame", 3902, 0xFFFFFFFFu, 975, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The header and c.keep bytes of sound.
        std::vector<uint8_t> b(base.begin(), base.begin() + long(data + c.keep));
        Put32At(b, data - 4, c.stated);
        Put32At(b, 4, uint32_t(base.size() - 8)); // the form as the header was written
        const std::string path = folder.File("cut.wav");
        ASSERT_TRUE(WriteBytes(path, b));
        FileInfoRecord info{};
        ASSERT_EQ(S_OK, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &info));
        EXPECT_EQ(std::make_pair(c.frames, c.missing), std::make_pair(info.lengthSamples, int64_t(info.missingFrames)));
        Converted out = Convert(fio.Get(), path);
        ASSERT_EQ(S_OK, out.hr);
        EXPECT_EQ(std::make_pair(c.frames, c.missing),
                  std::make_pair(out.record.lengthSamples, int64_t(out.record.missingFrames)));
        ASSERT_EQ(1, out.files);
        // The frames that load equal the first frames × 4 bytes written.
        EXPECT_TRUE(ReadBytes(out.names[0]) ==
                    std::vector<uint8_t>(good.data.begin(), good.data.begin() + long(c.frames * 4)));
        EXPECT_EQ(2u, out.markers.size()) << "the marks of the header are kept";
        for (const std::string& n : out.names)
            DeleteFileA(n.c_str());
    }
    // A whole file misses nothing.
    const std::string path = folder.File("whole.wav");
    ASSERT_TRUE(WriteBytes(path, base));
    FileInfoRecord info{};
    ASSERT_EQ(S_OK, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &info));
    EXPECT_EQ(0u, info.missingFrames);
}

// Zero bytes padding a file inside its form read as chunks of id 0. They are no chunks of any
// program: a copy carries none of them, so every reader finds its sound; real chunks stay.
TEST(FioWav, ZeroBytesPaddingAFileAreNotCarriedIntoItsCopies)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const std::vector<uint8_t> frames = TestFrames(kForms[1], 2, 500, 3);
    const std::vector<uint8_t> zeros(64);
    // Byte rate 176400 = 44100 × 4; block align 4.
    const Bytes fmt = Bytes().u16(1).u16(2).u32(44100).u32(176400).u16(4).u16(16);
    const Bytes comm = Bytes().be16(2).be32(500).be16(16).raw({0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> bigEndian;
    // AIFF stores samples big-endian, so the bytes of each 16-bit sample are swapped.
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        bigEndian.insert(bigEndian.end(), {frames[i + 1], frames[i]});
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"wav, zeros after the sound", Bytes()
                                           .chunk("RIFF", Bytes()
                                                              .id("WAVE")
                                                              .chunk("fmt ", fmt)
                                                              .chunk("data", Bytes().raw(frames))
                                                              .raw(zeros)
                                                              .chunk("xtra", Bytes().u8(7)))
                                           .b},
        {"wav, zeros before the sound",
         Bytes().chunk("RIFF", Bytes().id("WAVE").chunk("fmt ", fmt).raw(zeros).chunk("data", Bytes().raw(frames))).b},
        {"aiff, zeros after the sound", Bytes()
                                            .chunk("FORM",
                                                   Bytes()
                                                       .id("AIFF")
                                                       .chunk("COMM", comm, true)
                                                       .chunk("SSND", Bytes().be32(0).be32(0).raw(bigEndian), true)
                                                       .raw(zeros)
                                                       .chunk("xtra", Bytes().u8(7), true),
                                                   true)
                                            .b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = folder.File("padded.snd");
        ASSERT_TRUE(WriteBytes(source, c.bytes));
        Converted read = Convert(fio.Get(), source);
        ASSERT_EQ(S_OK, read.hr);
        EXPECT_EQ(500, read.record.lengthSamples);
        Engine engine(read.record.bitsPerSample, read.record.samplesPerSec);
        ASSERT_EQ(S_OK, engine.AddTracks(read));
        for (const std::string& n : read.names)
            DeleteFileA(n.c_str());
        const std::string copy = folder.File(read.record.fileType == 3 ? "copy.wav" : "copy.aif");
        ASSERT_EQ(S_OK,
                  WriteEngine(fio.Get(), engine.Set(), copy, read.record, read.markers, nullptr, read.attributes));
        // The copy's chunks, walked as other readers walk them.
        const std::vector<uint8_t> b = ReadBytes(copy);
        const bool aiff = read.record.fileType == 2;
        // The size at at, read little-endian and swapped for AIFF's big-endian sizes.
        auto size = [&](size_t at) {
            const uint32_t le =
                uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
            return aiff ? _byteswap_ulong(le) : le;
        };
        std::string ids;
        // Starts past the form's id, size and type. Each chunk takes 8 + size bytes, plus a pad
        // byte when the size is odd; the walk stops with fewer than 8 bytes left.
        for (size_t pos = 12; pos + 8 <= b.size(); pos += 8 + size(pos + 4) + (size(pos + 4) & 1))
            ids += std::string(b.begin() + long(pos), b.begin() + long(pos) + 4) + "|";
        // Only the cases with zeros after the sound carry an xtra chunk, which must survive.
        const bool keepsExtra = std::string(c.name).find("after") != std::string::npos;
        // No chunk of id 0 appears, and the order is set: xtra before the sound in both formats.
        EXPECT_EQ(aiff ? std::string("COMM|xtra|SSND|") : keepsExtra ? "fmt |xtra|data|" : "fmt |data|", ids);
    }
}

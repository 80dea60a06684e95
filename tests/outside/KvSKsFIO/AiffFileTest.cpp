// AIFF through the file module: the bytes written for each sample kind, and the files other
// programs leave with sizes that state more than the file holds.
#include "FioKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fiotest;

namespace {

const std::vector<uint8_t> kRate44100 = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};

Bytes Comm(uint16_t channels, uint32_t frames, uint16_t bits)
{
    return Bytes().be16(channels).be32(frames).be16(bits).raw(kRate44100);
}

std::vector<uint8_t> FloatBytes(const std::vector<float>& values, bool bigEndian)
{
    Bytes b;
    for (float f : values) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        bigEndian ? b.be32(u) : b.u32(u);
    }
    return b.b;
}

// What a host tool makes of a file, as 32-bit floats; empty when it does not read it.
std::vector<float> HostFloats(HostTool tool, const std::string& path, const kvtest::ScratchFolder& folder)
{
    std::vector<float> samples;
    return HostReading(tool, path, folder, &samples) ? samples : std::vector<float>();
}

} // namespace

// Integer samples are written as plain AIFF, as they always were; a float document (a float
// AIFF-C opened and saved) stays float in an AIFF-C, values past full scale included: it was
// written as 32-bit integers, its format changed and 2.0 and -3.5 clipped to full scale.
TEST(FioAiff, EachSampleKindIsWrittenByteForByteAndFloatsStayFloat)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const std::vector<float> floats = {0.5f, 2.0f, -3.5f, -1.0f};
    const struct {
        const char* name;
        WORD engineBits;
        std::vector<uint8_t> storage; // the engine's mono track
        WORD formatTag, bits;         // what the record asks for
        std::vector<uint8_t> file;
    } cases[] = {
        {"16-bit PCM", 16, Bytes().u16(1).u16(0xFFFF).u16(0x7FFF).u16(0x8000).b, 1, 16,
         Bytes()
             .chunk("FORM",
                    Bytes()
                        .id("AIFF")
                        .chunk("COMM", Comm(1, 4, 16), true)
                        .chunk("SSND", Bytes().be32(0).be32(0).be16(1).be16(0xFFFF).be16(0x7FFF).be16(0x8000), true),
                    true)
             .b},
        {"floats as 32-bit PCM", 32, FloatBytes(floats, false), 1, 32,
         Bytes()
             .chunk(
                 "FORM",
                 Bytes()
                     .id("AIFF")
                     .chunk("COMM", Comm(1, 4, 32), true)
                     .chunk("SSND",
                            Bytes().be32(0).be32(0).be32(0x40000000).be32(0x7FFFFFFF).be32(0x80000000).be32(0x80000000),
                            true),
                 true)
             .b},
        {"32-bit float", 32, FloatBytes(floats, false), 3, 32,
         Bytes()
             .chunk("FORM",
                    Bytes()
                        .id("AIFC")
                        .chunk("FVER", Bytes().be32(0xA2805140u), true)
                        .chunk("COMM", Comm(1, 4, 32).id("fl32").u8(21).text("32-bit floating point", false), true)
                        .chunk("SSND", Bytes().be32(0).be32(0).raw(FloatBytes(floats, true)), true),
                    true)
             .b},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine(c.engineBits, 44100);
        ASSERT_EQ(S_OK, engine.AddRawTrack(c.storage, 1));
        FileInfoRecord record{};
        record.fileType = 2;
        record.samplesPerSec = 44100;
        record.bitsPerSample = c.bits;
        record.formatTag = c.formatTag;
        const std::string path = folder.File("written.aif");
        ASSERT_EQ(S_OK, WriteEngine(fio.Get(), engine.Set(), path, record, {}, nullptr, nullptr));
        EXPECT_EQ(c.file, ReadBytes(path));
    }

    // The float file reads back as it was written, here and in other programs: ffmpeg keeps
    // every float, sox (which holds samples as integers) those within full scale.
    const std::string path = folder.File("written.aif");
    Converted back = Convert(fio.Get(), path);
    ASSERT_EQ(S_OK, back.hr);
    EXPECT_EQ(2, back.record.fileType);
    EXPECT_EQ(3, back.record.formatTag);
    EXPECT_EQ(32, back.record.bitsPerSample);
    EXPECT_EQ(4, back.record.lengthSamples);
    EXPECT_EQ(FloatBytes(floats, false), ReadBytes(back.names[0]));
    EXPECT_EQ(floats, HostFloats(HostTool::FfmpegPcm, path, folder));
    const std::vector<float> sox = HostFloats(HostTool::Sox, path, folder);
    ASSERT_EQ(4u, sox.size());
    EXPECT_EQ(std::make_pair(0.5f, -1.0f), std::make_pair(sox[0], sox[3]));
    for (const std::string& n : back.names)
        DeleteFileA(n.c_str());
}

// A form and a sound chunk stating more than the file holds, the sound last: a file cut short
// opens the whole frames it holds and counts the missing ones; one written to a pipe (sox
// states 0x7F000000 bytes of sound) misses nothing. Other sizes past their bounds are damage.
TEST(FioAiff, ASoundStatedPastTheEndOfTheFileRunsToTheEnd)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const WavForm pcm16{"pcm16", 1, 16, 16, false};
    const std::vector<uint8_t> frames = TestFrames(pcm16, 2, 1000, 5); // 4 bytes a frame
    std::vector<uint8_t> bigEndian;
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        bigEndian.insert(bigEndian.end(), {frames[i + 1], frames[i]});
    const Bytes mark = Bytes().be16(1).be16(1).be32(10).u8(1).text("A", false);
    // The whole file: FORM, COMM, MARK, SSND (8 bytes of offset and block size, the sound).
    const std::vector<uint8_t> whole = Bytes()
                                           .chunk("FORM",
                                                  Bytes()
                                                      .id("AIFF")
                                                      .chunk("COMM", Comm(2, 1000, 16), true)
                                                      .chunk("MARK", mark, true)
                                                      .chunk("SSND", Bytes().be32(0).be32(0).raw(bigEndian), true),
                                                  true)
                                           .b;
    const size_t ssnd = whole.size() - 4000 - 16, sound = ssnd + 16;
    const size_t markAt = ssnd - 8 - mark.b.size();
    auto put = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    const uint32_t kOpen = 0xFFFFFFFFu; // the form's size left as the whole file's
    const struct {
        const char* name;
        long keep;                 // bytes of the sound left in the file (below 0: of its header)
        uint32_t form, ssnd, comm; // the sizes and frame count stated (kOpen: as written)
        uint32_t markSize;         // the MARK chunk's size (kOpen: as written)
        HRESULT hr;
        int64_t frames, missing;
    } cases[] = {
        {"cut in a frame", 3902, kOpen, kOpen, kOpen, kOpen, S_OK, 975, 25},
        {"cut between frames", 2000, kOpen, kOpen, kOpen, kOpen, S_OK, 500, 500},
        {"written to a pipe", 4000, 0x7F000050u, 0x7F000008u, 0x7F000000u / 4, kOpen, S_OK, 1000, 0},
        {"written to a pipe, ending in a frame", 3902, 0x7F000050u, 0x7F000008u, 0x7F000000u / 4, kOpen, S_OK, 975, 0},
        {"written to a pipe with every size left at 0", 4000, 0, 0, 0, kOpen, S_OK, 1000, 0},
        {"written to a pipe with every size left at 0, ending in a frame", 3902, 0, 0, 0, kOpen, S_OK, 975, 0},
        {"a sound stated empty in a form of its size", 4000, kOpen, 0, 0, kOpen, HRESULT(0x83EA0011), 0, 0},
        {"stating more frames than its whole sound", 4000, kOpen, kOpen, 1001, kOpen, HRESULT(0x83EA0011), 0, 0},
        {"cut before a whole frame", 3, kOpen, kOpen, kOpen, kOpen, HRESULT(0x83EA0011), 0, 0},
        {"cut in the sound's header", -4, kOpen, kOpen, kOpen, kOpen, HRESULT(0x83EA0011), 0, 0},
        {"sound past its form", 4000, uint32_t(whole.size() - 8 - 100), 0x7F000008u, kOpen, kOpen, HRESULT(0x83EA0011),
         0, 0},
        {"a chunk before the sound past the file", 4000, 0x7F000050u, kOpen, kOpen, 0x7F000000u, HRESULT(0x83EA0011), 0,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> b(whole.begin(), whole.begin() + long(sound) + c.keep);
        put(b, 4, c.form == kOpen ? uint32_t(whole.size() - 8) : c.form);
        if (c.ssnd != kOpen)
            put(b, ssnd + 4, c.ssnd);
        if (c.comm != kOpen)
            put(b, 12 + 8 + 2, c.comm);
        if (c.markSize != kOpen)
            put(b, markAt + 4, c.markSize);
        const std::string path = folder.File("cut.aif");
        ASSERT_TRUE(WriteBytes(path, b));
        FileInfoRecord info{};
        ASSERT_EQ(c.hr, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &info));
        Converted out = Convert(fio.Get(), path);
        ASSERT_EQ(c.hr, out.hr);
        if (FAILED(c.hr))
            continue;
        EXPECT_EQ(std::make_pair(c.frames, c.missing), std::make_pair(info.lengthSamples, int64_t(info.missingFrames)));
        EXPECT_EQ(std::make_pair(c.frames, c.missing),
                  std::make_pair(out.record.lengthSamples, int64_t(out.record.missingFrames)));
        ASSERT_EQ(1, out.files);
        EXPECT_TRUE(ReadBytes(out.names[0]) ==
                    std::vector<uint8_t>(frames.begin(), frames.begin() + long(c.frames * 4)));
        ASSERT_EQ(1u, out.markers.size()) << "the marks of the header are kept";
        EXPECT_EQ(10, out.markers[0].start);
        for (const std::string& n : out.names)
            DeleteFileA(n.c_str());
    }
}

// What ffmpeg writes to a pipe (every size left at 0, which ffmpeg's own reader then refuses)
// opens with the samples of the same sound written to a file.
TEST(FioAiff, FfmpegWrittenToAPipeReadsAsItsFile)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    for (const char* form : {"-ac 1 -c:a pcm_s16be", "-ac 2 -c:a pcm_s24be"}) {
        SCOPED_TRACE(form);
        const std::string piped = folder.File("piped.aif"), file = folder.File("file.aif");
        const std::string make =
            std::string("ffmpeg -v error -f lavfi -i sine=f=440:d=0.5:r=48000 ") + form + " -f aiff ";
        ASSERT_EQ(0, RunOnHost(make + "- | cat > '" + HostPath(piped) + "'"));
        ASSERT_EQ(0, RunOnHost(make + "-y '" + HostPath(file) + "'"));
        Converted theirs = Convert(fio.Get(), file), ours = Convert(fio.Get(), piped);
        ASSERT_EQ(S_OK, theirs.hr);
        ASSERT_EQ(S_OK, ours.hr);
        EXPECT_EQ(24000, ours.record.lengthSamples);
        EXPECT_EQ(0u, ours.record.missingFrames);
        ASSERT_EQ(1, ours.files);
        EXPECT_TRUE(ReadBytes(theirs.names[0]) == ReadBytes(ours.names[0]));
        for (const Converted* c : {&theirs, &ours})
            for (const std::string& n : c->names)
                DeleteFileA(n.c_str());
    }
}

// What sox writes to a pipe (its sizes left as its guess) opens with the samples sox reads
// (32-bit integers as floats within a unit of the float's last place).
TEST(FioAiff, SoxWrittenToAPipeReadsAsSoxReadsIt)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    for (const char* form : {"-c 1 -b 32", "-c 1 -b 8", "-c 2 -b 16", "-c 2 -b 24"}) {
        SCOPED_TRACE(form);
        const std::string path = folder.File("piped.aif");
        ASSERT_EQ(0, RunOnHost(std::string("sox -V1 -n ") + form + " -r 48000 -t aiff - synth 0.5 sine 440 | cat > '" +
                               HostPath(path) + "'"));
        const std::vector<float> theirs = HostFloats(HostTool::Sox, path, folder);
        ASSERT_EQ(24000u * (form[3] - '0'), theirs.size());
        Converted out = Convert(fio.Get(), path);
        ASSERT_EQ(S_OK, out.hr);
        EXPECT_EQ(24000, out.record.lengthSamples);
        EXPECT_EQ(0u, out.record.missingFrames);
        const std::vector<float> ours = StorageFloats(ReadBytes(out.names[0]), out.record.bitsPerSample);
        ASSERT_EQ(theirs.size(), ours.size());
        const float within = out.record.formatBitsPerSample == 32 ? 1.0f / (1 << 24) : 0.0f;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(theirs[i], ours[i], within) << "sample " << i;
        for (const std::string& n : out.names)
            DeleteFileA(n.c_str());
    }
}

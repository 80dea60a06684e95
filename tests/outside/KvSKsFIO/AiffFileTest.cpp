// AIFF through the file module: the bytes written for each sample kind.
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

// What a host tool (sox or ffmpeg) makes of a file, as 32-bit floats; empty when it fails.
std::vector<float> HostFloats(const std::string& tool, const std::string& path, const kvtest::ScratchFolder& folder)
{
    const std::string out = folder.File("host.raw");
    DeleteFileA(out.c_str());
    const std::string in = "'" + HostPath(path) + "'", raw = "'" + HostPath(out) + "'";
    const std::string command = tool == "sox" ? "sox -V1 -D " + in + " -t raw -e floating-point -b 32 " + raw
                                              : "ffmpeg -nostdin -v error -i " + in + " -f f32le " + raw;
    if (RunOnHost(command) != 0)
        return {};
    const std::vector<uint8_t> bytes = ReadBytes(out);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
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
    EXPECT_EQ(floats, HostFloats("ffmpeg", path, folder));
    const std::vector<float> sox = HostFloats("sox", path, folder);
    ASSERT_EQ(4u, sox.size());
    EXPECT_EQ(std::make_pair(0.5f, -1.0f), std::make_pair(sox[0], sox[3]));
    for (const std::string& n : back.names)
        DeleteFileA(n.c_str());
}

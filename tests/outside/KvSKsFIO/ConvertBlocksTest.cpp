// A conversion reads its file in blocks (a file of one block in smaller steps): every length
// around the block and step sizes gives track files that hold each frame once, and only a
// conversion of more than one block reports progress.
#include "FioKit.h"

#include <gtest/gtest.h>

using namespace fiotest;

namespace {

constexpr size_t kBlock = 262144; // frames the module reads at a time
constexpr size_t kStep = 16384;   // frames a file of one block is converted in at a time

std::vector<uint8_t> Channel16(const std::vector<uint8_t>& frames, int channel, int channels)
{
    std::vector<uint8_t> out;
    for (size_t at = size_t(channel) * 2; at < frames.size(); at += size_t(channels) * 2)
        out.insert(out.end(), frames.begin() + at, frames.begin() + at + 2);
    return out;
}

} // namespace

TEST(FioConvert, EveryFrameReachesTheTrackFilesOnceAndOnlyALongFileReportsProgress)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    struct Case {
        size_t frames;
        LONG split;
        int blocks; // 0: no progress reported
    };
    const Case cases[] = {{1, 0, 0},          {kStep, 1, 0},  {kStep + 1, 0, 0},  {44100, 1, 0},
                          {kBlock - 1, 0, 0}, {kBlock, 1, 0}, {kBlock + 1, 0, 2}, {2 * kBlock + 7, 1, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.frames << " frames, split " << k.split);
        const std::vector<uint8_t> frames = TestFrames({"pcm16", 1, 16, 16, false}, 2, k.frames, unsigned(k.frames));
        const std::string source = folder.File("blocks.wav");
        ASSERT_TRUE(WriteBytes(source, BuildWav(Pcm16Spec(2, frames)).b));
        ProgressWindow window;
        Converted c = Convert(fio.Get(), source, k.split, 2, window.hwnd);
        ASSERT_EQ(S_OK, c.hr);
        ASSERT_EQ(k.split ? 2 : 1, c.files);
        const size_t peakBlocks = (k.frames + 1023) / 1024;
        for (LONG f = 0; f < c.files; ++f) {
            const std::vector<uint8_t> expected = k.split ? Channel16(frames, f, 2) : frames;
            EXPECT_TRUE(ReadBytes(c.names[size_t(2 * f)]) == expected) << "track file " << f;
            // A low and a high word per channel of each 1024 frames.
            EXPECT_EQ(peakBlocks * (k.split ? 1 : 2) * 8, ReadBytes(c.names[size_t(2 * f + 1)]).size());
        }
        for (const std::string& name : c.names)
            DeleteFileA(name.c_str());
        if (k.blocks == 0) {
            EXPECT_TRUE(window.codes.empty());
        } else {
            std::vector<int> expected(size_t(k.blocks) + 2, 2);
            expected.front() = 1;
            expected.back() = 4;
            EXPECT_EQ(expected, window.codes);
        }
    }
}

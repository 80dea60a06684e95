// The file module's preview played into the sound server's null sink: a short file is heard to
// its last sample and its end is told once.
#include "AudioRig.h"
#include "FioKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

using namespace fiotest;

namespace {

constexpr DWORD kRate = rig::kRate;

TEST(PreviewAudio, AShortFileIsHeardToItsLastSampleAndItsEndIsToldOnce)
{
    ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const LONGLONG length = kRate * 3 / 10;
    const std::vector<int16_t> ramp = rig::PositionRamp(length);
    std::vector<uint8_t> data(size_t(length) * 4);
    for (LONGLONG i = 0; i < length; ++i) {
        std::memcpy(&data[size_t(i) * 4], &ramp[size_t(i)], 2);
        std::memcpy(&data[size_t(i) * 4 + 2], &ramp[size_t(i)], 2);
    }
    WavSpec wav = Pcm16Spec(2, data);
    wav.rate = kRate;
    const std::string path = folder.File("ramp.wav");
    ASSERT_TRUE(WriteBytes(path, BuildWav(wav).b));

    const LONGLONG mark = rig::Capture::Get().Now();
    ASSERT_EQ(S_OK, fio->PlayPreview(nullptr, path.c_str()));
    LONG code = 0;
    HRESULT next = S_FALSE;
    for (int i = 0; i < 200 && next != S_OK; ++i) {
        Sleep(20);
        next = fio->GetNextEvent(&code, nullptr, nullptr, 0);
    }
    ASSERT_EQ(S_OK, next) << "no end within 4 s";
    EXPECT_EQ(1, code);
    const LONGLONG until = rig::Capture::Get().Now() + kRate * 4 / 10;
    ASSERT_TRUE(rig::Capture::Get().WaitFor(until, 3400));
    EXPECT_EQ(S_OK, fio->StopPreview());
    EXPECT_EQ(S_FALSE, fio->GetNextEvent(&code, nullptr, nullptr, 0)) << "the end is told once";

    const auto pieces = rig::RampPieces(rig::Capture::Get().Take(mark, until), 0, length);
    // Under load the server has been seen to skip once, ~9 ms, in the stream's first 50 ms:
    // the sound is counted over every piece, and must reach the file's last sample.
    ASSERT_FALSE(pieces.empty());
    LONGLONG heard = 0;
    for (const rig::RampPiece& p : pieces) {
        heard += p.frames;
        std::printf("heard %lld frames naming %.0f..%.0f\n", p.frames, p.firstPosition, p.lastPosition);
    }
    EXPECT_NEAR(double(length - 1), pieces.back().lastPosition, kRate * 0.005) << rig::CaptureLossNote(mark, until);
    EXPECT_NEAR(double(length - rig::kStartLoss), double(heard), kRate * 0.016) << rig::CaptureLossNote(mark, until);
}

// A preview that ended unread while the user picked the next file (the Open dialog's Auto play
// stops one and starts the other in one step): the new preview is not told that end, which
// stopped it at once, and its own end is still told.
TEST(PreviewAudio, ANewPreviewIsNotToldTheEndOfTheOneItReplaced)
{
    ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const std::string first = folder.File("first.wav"), second = folder.File("second.wav");
    for (const auto& [path, frames] : {std::make_pair(first, kRate / 10), std::make_pair(second, kRate / 2)}) {
        WavSpec wav = Pcm16Spec(2, std::vector<uint8_t>(size_t(frames) * 4));
        wav.rate = kRate;
        ASSERT_TRUE(WriteBytes(path, BuildWav(wav).b));
    }
    ASSERT_EQ(S_OK, fio->PlayPreview(nullptr, first.c_str()));
    Sleep(1500); // heard to its end, the end not read
    ASSERT_EQ(S_OK, fio->PlayPreview(nullptr, second.c_str()));
    LONG code = 0;
    EXPECT_EQ(S_FALSE, fio->GetNextEvent(&code, nullptr, nullptr, 0)) << "told an end as it started";
    HRESULT next = S_FALSE;
    for (int i = 0; i < 200 && next != S_OK; ++i) {
        Sleep(20);
        next = fio->GetNextEvent(&code, nullptr, nullptr, 0);
    }
    EXPECT_EQ(S_OK, next) << "its own end not told within 4 s";
    EXPECT_EQ(1, code);
    EXPECT_EQ(S_OK, fio->StopPreview());
}

} // namespace

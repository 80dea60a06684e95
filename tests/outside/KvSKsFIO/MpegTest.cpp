// MPEG audio imports against ffmpeg's own decode of the same files: every import keeps the
// whole stream, to the frame and the sample; a stream shorter than it states is refused.
#include "FioKit.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace fiotest;

namespace {

struct MpegCase {
    std::string name;
    WORD channels;
    DWORD rate;
    int64_t frames; // ffmpeg's decode length
};

std::vector<MpegCase> Manifest()
{
    std::vector<MpegCase> cases;
    std::ifstream in(TestData("mp3\\manifest.txt"));
    MpegCase c;
    while (in >> c.name >> c.channels >> c.rate >> c.frames)
        cases.push_back(c);
    return cases;
}

// The largest difference between two runs of 16-bit samples of the same length.
int LargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int worst = 0;
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        const int x = int16_t(a[i] | a[i + 1] << 8), y = int16_t(b[i] | b[i + 1] << 8);
        worst = std::max(worst, std::abs(x - y));
    }
    return worst;
}

// Points a module's import of a function by name at a replacement while it lives.
class ImportPatch {
public:
    ImportPatch(HMODULE module, const char* dll, const char* name, void* replacement)
    {
        auto* base = reinterpret_cast<uint8_t*>(module);
        if (!base)
            return;
        const auto* nt =
            reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
            if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0)
                continue;
            auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                    continue;
                const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0) {
                    m_slot = &slots->u1.Function;
                    m_old = Swap(reinterpret_cast<ULONG_PTR>(replacement));
                    return;
                }
            }
        }
    }
    ~ImportPatch()
    {
        if (m_slot)
            Swap(m_old);
    }
    bool Ok() const { return m_slot != nullptr; }

private:
    ULONG_PTR Swap(ULONG_PTR value)
    {
        DWORD protect = 0;
        VirtualProtect(m_slot, sizeof *m_slot, PAGE_READWRITE, &protect);
        const ULONG_PTR old = *m_slot;
        *m_slot = value;
        VirtualProtect(m_slot, sizeof *m_slot, protect, &protect);
        return old;
    }
    ULONG_PTR* m_slot = nullptr;
    ULONG_PTR m_old = 0;
};

// A decoder that takes nothing of what it is given, and the most it was given at once.
std::atomic<DWORD> g_mostOffered{0};
MMRESULT WINAPI ConvertTakingNothing(HACMSTREAM, LPACMSTREAMHEADER header, DWORD)
{
    g_mostOffered = std::max<DWORD>(g_mostOffered, header->cbSrcLength);
    header->cbSrcLengthUsed = 0;
    header->cbDstLengthUsed = 0;
    return 0;
}

} // namespace

TEST(FioMpeg, EveryImportKeepsTheWholeStreamAsFfmpegDecodesIt)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    const std::vector<MpegCase> cases = Manifest();
    ASSERT_EQ(18u, cases.size()) << "scripts/make-test-mp3.sh did not run";
    for (const MpegCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TestData("mp3\\" + c.name + ".mp3");
        FileInfoRecord info{};
        ASSERT_EQ(S_OK, fio->QueryFileInfo(nullptr, path.c_str(), -1, 0, &info));
        EXPECT_EQ(c.frames, info.lengthSamples);
        Converted out = Convert(fio.Get(), path);
        ASSERT_EQ(S_OK, out.hr);
        EXPECT_EQ(std::make_tuple(c.channels, c.rate, c.frames),
                  std::make_tuple(out.record.channels, out.record.samplesPerSec, out.record.lengthSamples));
        ASSERT_EQ(1, out.files);
        const std::vector<uint8_t> ours = ReadBytes(out.names[0]);
        const std::vector<uint8_t> theirs = ReadBytes(TestData("mp3\\" + c.name + ".raw"));
        ASSERT_EQ(theirs.size(), ours.size());
        // Two decoders of the same frames, rounded their own ways; a frame out of place would
        // differ by the tones' amplitude.
        EXPECT_LE(LargestDifference(ours, theirs), 2);
        for (const std::string& n : out.names)
            DeleteFileA(n.c_str());
    }
}

TEST(FioMpeg, TheStreamWhoseEndWasDroppedIsImportedWhole)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    // 20 s at 32 kbit/s without an Info frame: ffmpeg decodes 767 frames of 1152.
    Converted out = Convert(fio.Get(), TestData("damaged\\mp3-44k1-stereo-32kbps-20s.truncated-import.mp3"));
    ASSERT_EQ(S_OK, out.hr);
    EXPECT_EQ(883584, out.record.lengthSamples);
    ASSERT_EQ(1, out.files);
    EXPECT_EQ(883584u * 4, ReadBytes(out.names[0]).size());
    for (const std::string& n : out.names)
        DeleteFileA(n.c_str());
}

TEST(FioMpeg, AStreamShorterThanItStatesIsRefusedAndLeavesNothing)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    // A Xing (VBR) and an Info (CBR) frame state their frame counts; the files are cut to 70 %.
    for (const char* name : {"vbr128-2", "cbr64-1"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadBytes(TestData(std::string("mp3\\") + name + ".mp3"));
        bytes.resize(bytes.size() * 7 / 10);
        const std::string path = folder.File(std::string(name) + ".mp3");
        ASSERT_TRUE(WriteBytes(path, bytes));
        const std::vector<std::string> before = TempFileNames();
        Converted out = Convert(fio.Get(), path);
        // "The sound in this file ends before the length the file states. ..."
        EXPECT_EQ(static_cast<HRESULT>(0x83EA0070), out.hr);
        EXPECT_TRUE(out.names.empty());
        EXPECT_EQ(before, TempFileNames());
    }
}

// A decoder that takes none of the stream's bytes is not handed the whole file: the stream is
// refused once a few hundred frames lie unused, and nothing is left behind.
TEST(FioMpeg, AStreamTheDecoderTakesNothingOfIsRefusedWithoutHoldingTheFile)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    const std::string path = TestData("mp3\\cbr320-2.mp3");
    const size_t fileBytes = ReadBytes(path).size();
    ASSERT_GT(fileBytes, 400000u);
    ImportPatch patch(GetModuleHandleA("KvSKsFIO.dll"), "msacm32.dll", "acmStreamConvert",
                      reinterpret_cast<void*>(&ConvertTakingNothing));
    ASSERT_TRUE(patch.Ok());
    g_mostOffered = 0;
    const std::vector<std::string> before = TempFileNames();
    Converted out = Convert(fio.Get(), path);
    EXPECT_EQ(static_cast<HRESULT>(0x83E800DE), out.hr) << "Invalid file format.";
    EXPECT_TRUE(out.names.empty());
    EXPECT_EQ(before, TempFileNames());
    EXPECT_GT(g_mostOffered.load(), 0u);
    EXPECT_LE(g_mostOffered.load(), 320u * 1024) << "of a file of " << fileBytes << " bytes";
}

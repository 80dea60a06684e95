// Saves that fail or are cut short leave the file they would replace as it was: a locked
// target, a sound past the format's size, a cancelled save, and a process killed midway.
#include "FioKit.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace fiotest;

namespace {

// Carries "target|event name" from the parent test to the child process, which reads it and splits
// it at the '|'.
constexpr const char* kChildVariable = "KV_FIO_KILL_ORDER";
// The disabled test that the parent runs alone in a child process; the DISABLED_ prefix keeps
// gtest from running it in an ordinary run.
constexpr const char* kChildTest = "FioKillChild.DISABLED_SavesUntilKilledMidway";
// The exit code the parent gives the child when it kills it, checked again after the kill so that
// an exit of the child's own is told apart.
constexpr UINT kKilledCode = 77;

// Answers the bare names of the entries in folder that match pattern, or nothing when none
// matches. The pattern is appended with no separator, so folder must end in one for the search to
// look inside it.
std::vector<std::string> FolderFiles(const std::string& folder, const char* pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + pattern).c_str(), &d);
    // FindFirstFileA gives INVALID_HANDLE_VALUE when nothing matches, which is the empty answer
    // here.
    if (h == INVALID_HANDLE_VALUE)
        return names;
    // A do/while loop, because FindFirstFileA has already filled d with the first match.
    do
        names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    FindClose(h);
    return names;
}

// A save request for an integer PCM WAV (fileType 3, formatTag 1, as the other tests use them);
// every field not set here stays zero.
FileInfoRecord WavRecord(WORD bits, DWORD rate)
{
    FileInfoRecord r{};
    r.fileType = 3;
    r.bitsPerSample = bits;
    r.samplesPerSec = rate;
    r.formatTag = 1;
    return r;
}

// Deterministic noise: 2 × samples bytes, each the top byte of a linear congruential step, so one
// seed gives the same bytes in every run and a file can be compared byte for byte. Seed 0 still
// starts from x = 1.
std::vector<uint8_t> Noise16(size_t samples, unsigned seed)
{
    std::vector<uint8_t> b(samples * 2);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1664525u + 1013904223u;
        v = uint8_t(x >> 24);
    }
    return b;
}

} // namespace

TEST(FioSave, LockedTargetOrOversizedSoundLeavesTheOldFileAndNoTemporaryFile)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    const std::string target = folder.File("song.wav");
    const std::vector<uint8_t> old = Noise16(5000, 7);
    ASSERT_TRUE(WriteBytes(target, old));

    Engine engine(16, 44100);
    ASSERT_EQ(S_OK, engine.AddRawTrack(Noise16(20000, 3), 2));
    {
        // Share mode 0 opens the target exclusively, so the save can neither open nor replace it
        // while the handle is held. The scope closes the handle before the target is read again.
        HANDLE lock = CreateFileA(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, lock);
        // Any failing HRESULT is accepted here; only the state of the target and of the folder is
        // checked afterwards.
        EXPECT_LT(WriteEngine(fio.Get(), engine.Set(), target, WavRecord(16, 44100), {}, nullptr, nullptr), 0);
        CloseHandle(lock);
    }
    EXPECT_EQ(old, ReadBytes(target));
    // A save's half-written copy lies beside the target under a name of this pattern, as the kill
    // test below counts it; none may remain after a failure.
    EXPECT_TRUE(FolderFiles(folder.Path(), "NY*.tmp").empty());

    // 2^31 frames of 16-bit mono pass 4 GB: refused before anything is written.
    Engine huge(16, 44100);
    ASSERT_EQ(S_OK, huge.AddRawTrack(Noise16(16, 1), 1, 0x80000000LL));
    EXPECT_EQ(static_cast<HRESULT>(0x83EA006F),
              WriteEngine(fio.Get(), huge.Set(), target, WavRecord(16, 44100), {}, nullptr, nullptr));
    EXPECT_EQ(old, ReadBytes(target));
    EXPECT_TRUE(FolderFiles(folder.Path(), "NY*.tmp").empty());
}

TEST(FioSave, CancelStopsConversionAndSaveWithNothingLeft)
{
    Fio fio;
    ASSERT_TRUE(fio.Get());
    kvtest::ScratchFolder folder;
    ProgressWindow window;
    // Cancels once progress reaches 10. The same window serves the conversion and the save below,
    // so each is stopped at the same point.
    window.onStep = [](ProgressRecord* r) {
        if (r->value >= 10)
            r->cancel = 1;
    };
    // 400000 stereo 16-bit frames, 1.6 MB of sound, so the progress steps pass 10 before the work
    // ends.
    const WavSpec wav = Pcm16Spec(2, Noise16(2 * 400000, 5));
    const std::string source = folder.File("long.wav");
    ASSERT_TRUE(WriteBytes(source, BuildWav(wav).b));
    const std::vector<std::string> before = TempFileNames();
    Converted c = Convert(fio.Get(), source, 1, 2, window.hwnd);
    // The code of a cancelled operation, expected again from the save below.
    EXPECT_EQ(static_cast<HRESULT>(0x83E80005), c.hr);
    EXPECT_TRUE(c.names.empty());
    EXPECT_EQ(before, TempFileNames());
    ASSERT_FALSE(window.codes.empty());
    EXPECT_EQ(1, window.codes.front());
    EXPECT_EQ(6, window.codes.back());

    Engine engine(16, 44100);
    ASSERT_EQ(S_OK, engine.AddRawTrack(wav.data, 2));
    const std::string target = folder.File("song.wav");
    // The old target differs from the engine's sound, so a save that got through would change its
    // bytes.
    const std::vector<uint8_t> old = Noise16(100, 9);
    ASSERT_TRUE(WriteBytes(target, old));
    EXPECT_EQ(static_cast<HRESULT>(0x83E80005),
              WriteEngine(fio.Get(), engine.Set(), target, WavRecord(16, 44100), {}, nullptr, nullptr, window.hwnd));
    EXPECT_EQ(old, ReadBytes(target));
    EXPECT_TRUE(FolderFiles(folder.Path(), "NY*.tmp").empty());
}

// Run by the test below in a process of its own: saves over the target and stops for good
// halfway through, where it is killed.
TEST(FioKillChild, DISABLED_SavesUntilKilledMidway)
{
    // GetEnvironmentVariableA answers 0 when the variable is absent, so a run of this test by
    // itself, without the parent, fails here.
    char order[MAX_PATH * 2] = {};
    ASSERT_NE(0u, GetEnvironmentVariableA(kChildVariable, order, sizeof order));
    const std::string text(order);
    // The parent always joins the target and the event name with a single '|'.
    const size_t bar = text.find('|');
    const std::string target = text.substr(0, bar);
    // Static, so that the lambda below, which captures nothing, can reach it.
    static HANDLE midway = OpenEventA(EVENT_MODIFY_STATE, FALSE, text.substr(bar + 1).c_str());
    ASSERT_NE(nullptr, midway);
    Fio fio;
    ASSERT_TRUE(fio.Get());
    Engine engine(16, 44100);
    ASSERT_EQ(S_OK, engine.AddRawTrack(Noise16(2 * 1000000, 11), 2));
    ProgressWindow window;
    window.onStep = [](ProgressRecord* r) {
        // At half the progress the child signals the parent and then sleeps forever. The save
        // stays stopped with its copy open until the process is killed.
        if (r->value >= 50) {
            SetEvent(midway);
            Sleep(INFINITE);
        }
    };
    WriteEngine(fio.Get(), engine.Set(), target, WavRecord(16, 44100), {}, nullptr, nullptr, window.hwnd);
    // Reached only if the save returns before progress ever reaches 50.
    FAIL() << "the save ended without being killed";
}

TEST(FioSave, ASaveKilledMidwayLeavesTheOldFileByteIdentical)
{
    kvtest::ScratchFolder folder;
    const std::string target = folder.File("song.wav");
    const std::vector<uint8_t> old = Noise16(30000, 13);
    ASSERT_TRUE(WriteBytes(target, old));
    // The parent's process id in the name keeps runs that happen at the same time from sharing the
    // event.
    const std::string eventName = "kvfiokill-" + std::to_string(GetCurrentProcessId());
    // A manual-reset event, unsignalled at first; the child opens it by name and sets it.
    HANDLE midway = CreateEventA(nullptr, TRUE, FALSE, eventName.c_str());
    ASSERT_NE(nullptr, midway);
    DWORD code = 0;
    const bool killed = kvtest::KillChildAtEvent("fio_tests.exe", kChildTest, kChildVariable, target + "|" + eventName,
                                                 midway, kKilledCode, &code);
    CloseHandle(midway);
    ASSERT_TRUE(killed) << "the child never reached the middle of its save; exit code " << code;
    EXPECT_EQ(kKilledCode, code);
    // The kill must leave the old target untouched, byte for byte.
    EXPECT_EQ(old, ReadBytes(target));
    // The half-written copy lies beside the target under a temporary name.
    EXPECT_EQ(1u, FolderFiles(folder.Path(), "NY*.tmp").size());
}

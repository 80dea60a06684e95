// The program's files as a user meets them, in real program processes: File Open, Save As,
// Export and Import through the program's dialogs, and the edit journal that brings back the
// work of a killed program at its next start.
#include <gtest/gtest.h>
#include <windows.h>

#include "FwResource.h"
#include "KsMultiTrackLoader.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "ProgramProcess.h"
#include "TestSupport.h"
#include "ViewIds.h"
#include "WavFile.h"

#include <commctrl.h>
#include <dlgs.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <initializer_list>
#include <iterator>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using kvtest::ProgramProcess;

namespace {

constexpr UINT kImport = 1000, kExport = 1001, kMixTracksToNew = 2014, kAddMonoTrack = 1040, kAddStereoTrack = 1041,
               kGoToEnd = 1030, kDeleteTrack = 1028, kDelete = 1025;
constexpr int kFrames = 4410;
constexpr UINT kGoToStart = 1029, kNewCue = 1033, kSampleType = 2018;
constexpr int kBitsList = 1002; // the bits list on the Sample Type dialog's page
constexpr int kRateBox = 1001, kPrecisionBox = 1003; // its rate and precision fields

// The records of a journal file: where each starts, after the journal's own header.
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& bytes)
{
    std::vector<size_t> starts;
    for (size_t at = 16; at + 16 <= bytes.size();) {
        uint64_t size = 0;
        std::memcpy(&size, &bytes[at + 8], 8);
        if (at + 16 + size > bytes.size())
            break;
        starts.push_back(at);
        at += 16 + size + (size & 1);
    }
    return starts;
}

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    uint8_t buffer[65536];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(f);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::string Program()
{
    return kvtest::BinFolder() + "KvSound5EU.exe";
}

std::string SessionFolder()
{
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    return std::string(temp) + "kv5eu\\";
}

// The session files in the temporary folder, or the files of another pattern there.
std::vector<std::string> SessionFiles(const char* pattern = "KVC*.tmp")
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((SessionFolder() + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do
        names.push_back(SessionFolder() + found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Left channel i * 7, right channel -(i * 5): every frame tells where it came from.
std::vector<int16_t> Channel(int channel)
{
    std::vector<int16_t> samples(kFrames);
    for (int i = 0; i < kFrames; ++i)
        samples[size_t(i)] = int16_t(channel == 0 ? i * 7 : -(i * 5));
    return samples;
}

// A stereo 16-bit WAV of kFrames frames with one cue point at frame 100.
bool WriteSongWithCue(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t dataBytes = kFrames * 4, cueBytes = 4 + 24;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(4 + 24 + 8 + dataBytes + 8 + cueBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(2);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(dataBytes);
    const std::vector<int16_t> left = Channel(0), right = Channel(1);
    for (int i = 0; i < kFrames; ++i) {
        u16(uint16_t(left[size_t(i)]));
        u16(uint16_t(right[size_t(i)]));
    }
    std::fwrite("cue ", 1, 4, f);
    u32(cueBytes);
    u32(1);
    u32(1);   // id
    u32(100); // position
    std::fwrite("data", 1, 4, f);
    u32(0);
    u32(0);
    u32(100); // sample offset
    return std::fclose(f) == 0;
}

// A six-channel 16-bit WAV of kFrames frames at 44.1 kHz whose channel c holds
// (c + 1) * 1000 + i % 100 at frame i: each sample tells its channel.
bool WriteChannelTaggedSixWav(const std::string& path)
{
    std::vector<int16_t> interleaved;
    for (int i = 0; i < kFrames; ++i)
        for (int c = 0; c < 6; ++c)
            interleaved.push_back(int16_t((c + 1) * 1000 + i % 100));
    return kvtest::WriteWav16(path, 6, 44100, interleaved);
}

// A WAV file of interleaved 24-bit samples (tag 1) or 32-bit floats (tag 3); false when it
// cannot be written.
bool WriteWavOf(const std::string& path, uint16_t tag, uint16_t bits, uint16_t channels, uint32_t rate,
                const std::vector<uint8_t>& data)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    const uint16_t align = uint16_t(channels * bits / 8);
    std::fwrite("RIFF", 1, 4, f);
    u32(uint32_t(36 + data.size()));
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    u32(rate * align);
    u16(align);
    u16(bits);
    std::fwrite("data", 1, 4, f);
    u32(uint32_t(data.size()));
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    return std::fclose(f) == 0 && ok;
}

// Quiet 24-bit values of two channels that no 16-bit sample holds: each is exact as a float.
std::vector<int32_t> FineSamples()
{
    std::vector<int32_t> out(kFrames * 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = int32_t((i * 2654435761u) % 40001u) - 20000 + int32_t(i % 2 ? 3 : -5);
    return out;
}

// A WAV file as written: its format tag (the sub-format's for an extensible one), its bits per
// sample and its data.
struct WrittenWav {
    uint16_t tag = 0, bits = 0, channels = 0;
    std::vector<uint8_t> data;
};

WrittenWav ReadWav(const std::string& path)
{
    WrittenWav wav;
    const std::vector<uint8_t> bytes = FileBytes(path);
    for (size_t at = 12; at + 8 <= bytes.size();) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        const uint8_t* body = &bytes[at + 8];
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0 && size >= 16) {
            std::memcpy(&wav.tag, body, 2);
            std::memcpy(&wav.channels, body + 2, 2);
            std::memcpy(&wav.bits, body + 14, 2);
            if (wav.tag == 0xFFFE && size >= 26)
                std::memcpy(&wav.tag, body + 24, 2);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            wav.data.assign(body, body + std::min<size_t>(size, bytes.size() - at - 8));
        }
        at += 8 + size + (size & 1);
    }
    return wav;
}

// The program's file dialog (the system's explorer dialog with the name box), or null.
HWND FileDialogOf(const ProgramProcess& program)
{
    for (HWND box : program.Boxes())
        if (GetDlgItem(box, cmb13) || GetDlgItem(box, edt1))
            return box;
    return nullptr;
}

// A box of the program that is not its file dialog and shows the button `answer`: its text,
// answered with that button. A box without it (the save's progress) is left alone.
std::string AnswerOtherBox(const ProgramProcess& program, WPARAM answer)
{
    for (HWND box : program.Boxes()) {
        if (GetDlgItem(box, cmb13) || GetDlgItem(box, edt1))
            continue;
        HWND button = GetDlgItem(box, static_cast<int>(answer));
        if (!button || !IsWindowVisible(button))
            continue;
        std::string text = kvtest::BoxText(box);
        PostMessageA(box, WM_COMMAND, answer, 0);
        return text.empty() ? "(a box without text)" : text;
    }
    return "";
}

// Waits for the program's file dialog, types the full path into its name box and presses OK.
bool ChooseInFileDialog(const ProgramProcess& program, const std::string& path)
{
    HWND dialog = nullptr;
    for (int i = 0; i < 300 && !dialog; ++i, Sleep(50))
        dialog = FileDialogOf(program);
    if (!dialog)
        return false;
    HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
    for (int i = 0; i < 200 && IsWindow(dialog) && IsWindowVisible(dialog); ++i)
        Sleep(50);
    return !IsWindow(dialog) || !IsWindowVisible(dialog);
}

// An AVI of `frames` black 1920 x 1080 RGB frames at 25 fps with a 44.1 kHz stereo sound as long.
// The frames are left as holes in the file, which read as zeros: 350 frames take it past 2 GB
// without writing them.
bool WriteLargeAvi(const std::string& path, uint32_t frames)
{
    const uint32_t width = 1920, height = 1080, frameBytes = width * height * 3, soundBytes = 44100 / 25 * 4;
    std::vector<uint8_t> out;
    auto u16 = [&](uint32_t v) { out.push_back(uint8_t(v)), out.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
    auto id = [&](const char* fourcc) { out.insert(out.end(), fourcc, fourcc + 4); };
    // A chunk's size is written once its body is there.
    auto open = [&](const char* fourcc) {
        id(fourcc);
        u32(0);
        return out.size();
    };
    auto close = [&](size_t body) {
        const uint32_t size = uint32_t(out.size() - body);
        std::memcpy(&out[body - 4], &size, 4);
    };
    id("RIFF");
    u32(0);
    id("AVI ");
    const size_t hdrl = open("LIST");
    id("hdrl");
    const size_t avih = open("avih");
    for (uint32_t v : {40000u, 0u, 0u, 0x10u, frames, 0u, 2u, frameBytes, width, height, 0u, 0u, 0u, 0u})
        u32(v);
    close(avih);
    size_t list = open("LIST");
    id("strl");
    size_t chunk = open("strh");
    id("vids");
    id("DIB ");
    for (uint32_t v : {0u, 0u, 0u, 1u, 25u, 0u, frames, frameBytes, 0xFFFFFFFFu, 0u})
        u32(v);
    u16(0), u16(0), u16(width), u16(height);
    close(chunk);
    chunk = open("strf");
    for (uint32_t v : {40u, width, height})
        u32(v);
    u16(1), u16(24);
    for (uint32_t v : {0u, frameBytes, 0u, 0u, 0u, 0u})
        u32(v);
    close(chunk);
    close(list);
    list = open("LIST");
    id("strl");
    chunk = open("strh");
    id("auds");
    for (uint32_t v : {0u, 0u, 0u, 0u, 4u, 44100u * 4, 0u, frames * soundBytes / 4, soundBytes, 0xFFFFFFFFu, 4u})
        u32(v);
    u16(0), u16(0), u16(0), u16(0);
    close(chunk);
    chunk = open("strf");
    u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
    close(chunk);
    close(list);
    close(hdrl);

    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bool written = true;
    auto write = [&](const std::vector<uint8_t>& bytes, uint64_t at) {
        LARGE_INTEGER to;
        to.QuadPart = LONGLONG(at);
        DWORD done = 0;
        written = written && SetFilePointerEx(file, to, nullptr, FILE_BEGIN) &&
                  WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr) && done == bytes.size();
    };
    const uint64_t movi = out.size();
    std::vector<uint8_t> index, head(8), sound(soundBytes, 0);
    uint64_t at = movi + 12;
    for (uint32_t f = 0; f < frames; ++f) {
        for (const bool video : {true, false}) {
            const uint32_t size = video ? frameBytes : soundBytes;
            std::memcpy(head.data(), video ? "00db" : "01wb", 4);
            std::memcpy(head.data() + 4, &size, 4);
            write(head, at);
            if (!video)
                write(sound, at + 8);
            const uint32_t entry[4] = {0, 0x10, uint32_t(at - movi - 8), size};
            index.insert(index.end(), head.begin(), head.begin() + 4);
            index.insert(index.end(), reinterpret_cast<const uint8_t*>(entry) + 4,
                         reinterpret_cast<const uint8_t*>(entry) + 16);
            at += 8 + size;
        }
    }
    const uint32_t moviSize = uint32_t(at - movi - 8), indexSize = uint32_t(index.size());
    std::vector<uint8_t> tail = {'i', 'd', 'x', '1'};
    tail.insert(tail.end(), reinterpret_cast<const uint8_t*>(&indexSize),
                reinterpret_cast<const uint8_t*>(&indexSize) + 4);
    tail.insert(tail.end(), index.begin(), index.end());
    write(tail, at);
    const uint32_t riffSize = uint32_t(at + tail.size() - 8);
    std::memcpy(&out[4], &riffSize, 4);
    out.insert(out.end(), {'L', 'I', 'S', 'T'});
    out.insert(out.end(), reinterpret_cast<const uint8_t*>(&moviSize), reinterpret_cast<const uint8_t*>(&moviSize) + 4);
    out.insert(out.end(), {'m', 'o', 'v', 'i'});
    write(out, 0);
    CloseHandle(file);
    return written;
}

// Runs a command as choosing its menu item does, and returns once the program has run it.
void Command(HWND frame, UINT id)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(frame, WM_COMMAND, id, 0, SMTO_NORMAL, 20000, &result);
}

template <class Condition>
bool WaitFor(Condition condition, int ms = 15000)
{
    for (int waited = 0; waited < ms; waited += 50, Sleep(50))
        if (condition())
            return true;
    return condition();
}

// Asks the program to end the session as Windows does, answering its question, if any, with
// `answer`: whether it agreed (2 when no answer came) and the question's text.
std::pair<DWORD_PTR, std::string> AskToEndSession(const ProgramProcess& program, HWND frame, WPARAM answer)
{
    DWORD_PTR agreed = 2;
    std::atomic<bool> returned{false};
    std::thread query([&] {
        SendMessageTimeoutA(frame, WM_QUERYENDSESSION, 0, 0, SMTO_NORMAL, 30000, &agreed);
        returned = true;
    });
    std::string asked;
    WaitFor(
        [&] {
            if (asked.empty())
                asked = AnswerOtherBox(program, answer);
            return returned.load();
        },
        30000);
    query.join();
    return {agreed, asked};
}

// The file dialog a command of the main window opens, once it is up; null after the wait.
HWND FileDialogAfter(const ProgramProcess& program, HWND frame, UINT command)
{
    PostMessageA(frame, WM_COMMAND, command, 0);
    HWND dialog = nullptr;
    WaitFor([&] { return (dialog = FileDialogOf(program)) != nullptr; });
    return dialog;
}

// Go to End posts the key its view acts on, and a message sent from here is handled before
// anything posted: a command sent right after it would still see the old selection. An About
// box posted now comes after that key; once it has come and gone, the key has been handled.
bool HandlePosted(const ProgramProcess& program, HWND frame)
{
    PostMessageA(frame, WM_COMMAND, ID_APP_ABOUT, 0);
    HWND box = program.WaitForBox();
    if (!box)
        return false;
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    return WaitFor([&] { return program.Boxes().empty(); });
}

void Kill(const ProgramProcess& program)
{
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, program.Id());
    ASSERT_NE(process, nullptr);
    TerminateProcess(process, 9);
    const DWORD ended = WaitForSingleObject(process, 10000);
    CloseHandle(process);
    ASSERT_EQ(WAIT_OBJECT_0, ended) << "the killed program is still running";
}

// A project or sound file read back in this process, as the program reads it.
class ReadBack {
public:
    explicit ReadBack(const std::string& path)
    {
        m_document.m_bAutoDelete = FALSE;
        m_document.AddView(&m_view);
        m_opened = m_document.OnOpenDocument(path.c_str()) != FALSE;
    }
    ~ReadBack() { m_document.RemoveView(&m_view); }
    bool Opened() const { return m_opened; }
    CNyMultiTrackDoc& Doc() { return m_document; }
    int64_t Length(int track) { return m_document.GetTrackExtent(track, 0); }
    // Each channel of a track, as 16-bit samples.
    std::vector<std::vector<int16_t>> TrackChannels(int track)
    {
        ComRef<IMtItem> reader;
        if (FAILED(m_document.GetTrack(track)->CreateReader(reader.Out(), 0)))
            return {};
        WORD channels = 1;
        m_document.GetTrack(track)->GetChannels(&channels);
        std::vector<int16_t> all(1 << 16);
        DWORD got = 0;
        reader->BeginRead();
        reader->Read(all.data(), DWORD(all.size() * 2), &got);
        reader->EndRead();
        std::vector<std::vector<int16_t>> out(channels);
        for (size_t i = 0; i < got / 2; ++i)
            out[i % channels].push_back(all[i]);
        return out;
    }
    // The first channel of a track.
    std::vector<int16_t> Samples(int track)
    {
        std::vector<std::vector<int16_t>> channels = TrackChannels(track);
        return channels.empty() ? std::vector<int16_t>() : channels.front();
    }
    // Every channel of every track in order (a stereo track may come back as one track or as a
    // mono pair, by the file's type).
    std::vector<std::vector<int16_t>> AllChannels()
    {
        std::vector<std::vector<int16_t>> out;
        for (int t = 0; t < m_document.GetTrackCount(); ++t)
            for (std::vector<int16_t>& channel : TrackChannels(t))
                out.push_back(std::move(channel));
        return out;
    }

private:
    CNyMultiTrackDoc m_document;
    CNyMultiTrackView m_view;
    bool m_opened = false;
};

class ProgramFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvtest::ClearProgramKey();
        for (const std::string& left : SessionFiles())
            DeleteFileA(left.c_str());
        song_ = scratch_.File("song.wav");
        ASSERT_TRUE(WriteSongWithCue(song_));
    }
    // A session file kept for a later attempt would make the next start of the program in
    // this test process (also one in the process itself) offer to recover it.
    void TearDown() override
    {
        for (const std::string& left : SessionFiles())
            DeleteFileA(left.c_str());
    }

    // Settings the program reads, each set to 1 or to the value given ("DefaultDocumentType":
    // every document a 5.1 song; "ChannelSplit": a file's channels split into tracks;
    // "OpenLastFiles": the last run's documents opened again at the start).
    static void SwitchOn(std::initializer_list<const char*> names) { SetSwitches(names, 1); }
    static void SetSwitches(std::initializer_list<const char*> names, DWORD value)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", 0, nullptr,
                                  0, KEY_WRITE, nullptr, &key, nullptr));
        for (const char* name : names)
            RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        RegCloseKey(key);
    }

    // Starts the program and waits for its main frame.
    HWND Start(ProgramProcess& program)
    {
        HWND frame = program.WaitForFrame();
        EXPECT_NE(frame, nullptr) << "no main frame";
        return frame;
    }

    // A program started on the song: its main frame once the song's window shows, or null.
    HWND StartOnSong(ProgramProcess& program)
    {
        HWND frame = Start(program);
        return frame && WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav"); }) ? frame : nullptr;
    }

    // Starts the program and opens the song through File Open: the main frame, or null when
    // either did not come.
    HWND StartWithSong(ProgramProcess& program)
    {
        HWND frame = Start(program);
        if (!frame)
            return nullptr;
        const bool opened = OpenThroughDialog(program, frame, song_, "song.wav");
        EXPECT_TRUE(opened) << AnswerOtherBox(program, IDOK);
        return opened ? frame : nullptr;
    }

    // The song opened from the shell and exported as `name` in the scratch folder, which the
    // document takes as its name: the main frame, or null when a step did not come.
    HWND StartOnSongRenamedByExport(ProgramProcess& program, const std::string& name)
    {
        HWND frame = StartOnSong(program);
        EXPECT_NE(frame, nullptr) << "no main frame or no song window";
        if (!frame || !SaveThroughDialog(program, frame, kExport, scratch_.File(name)))
            return nullptr;
        const bool renamed = WaitFor([&] { return kvtest::HasChildTitled(frame, name); });
        EXPECT_TRUE(renamed) << "the export did not rename the document";
        return renamed ? frame : nullptr;
    }

    // The song opened from the shell, a mono track added, and the program killed.
    void KillWithAnAddedTrack()
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        Command(frame, kAddMonoTrack);
        Kill(program);
    }

    // The song opened from the shell, `cues` cue points added one by one, and the program
    // killed: its journal's bytes (empty on a failure), with `records` the offsets of the
    // document's record and the edits' after it. The session file is left with `file`.
    std::vector<uint8_t> KillAfterCues(int cues, std::string& file, std::vector<size_t>& records)
    {
        {
            ProgramProcess program(Program(), "\"" + song_ + "\"");
            HWND frame = StartOnSong(program);
            EXPECT_NE(frame, nullptr) << "no main frame or no song window";
            if (!frame)
                return {};
            for (int i = 0; i < cues; ++i)
                Command(frame, kNewCue);
            EXPECT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
            Kill(program);
        }
        const std::vector<std::string> left = SessionFiles();
        EXPECT_EQ(1u, left.size());
        if (left.size() != 1)
            return {};
        file = left[0];
        std::vector<uint8_t> journal = FileBytes(file);
        records = RecordStarts(journal);
        EXPECT_EQ(size_t(cues) + 1, records.size()) << "the document's record and an edit per cue";
        if (records.size() != size_t(cues) + 1)
            return {};
        return journal;
    }

    // The song opened from the shell, `file` imported through File Import, and the program killed.
    void KillAfterImporting(const std::string& file)
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        PostMessageA(frame, WM_COMMAND, kImport, 0);
        ASSERT_TRUE(ChooseInFileDialog(program, file));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav *"); }))
            << "the import changed nothing: " << AnswerOtherBox(program, IDOK);
        ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
        Kill(program);
    }

    // As KillAfterCues, with the journal's record `broken` (0: the document's own) naming a
    // type no program knows.
    std::vector<uint8_t> KillAfterCuesBreakingRecord(int cues, size_t broken, std::string& file)
    {
        std::vector<size_t> records;
        std::vector<uint8_t> journal = KillAfterCues(cues, file, records);
        if (journal.empty())
            return {};
        // A group's own record comes before its first command's.
        size_t type = records[broken] + 16;
        if (std::memcmp(&journal[records[broken]], "KSCMKGRP", 8) == 0)
            type += 16;
        std::memcpy(&journal[type + 2], "nosuchtype\0", 11);
        WriteBytes(file, journal);
        return journal;
    }

    // Whether the start of the program got past its clean-up of left files: the instance
    // information it writes then (which a killed run leaves, hence removed first by
    // ForgetTheInstance) comes.
    static void ForgetTheInstance()
    {
        RegDeleteKeyValueA(HKEY_CURRENT_USER, "Software\\Korvane\\Common\\KorvaneSound", "Mutex");
    }
    static bool WaitPastTheStartsCleanUp()
    {
        return WaitFor([] {
            HKEY key = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\Common\\KorvaneSound", 0, KEY_READ, &key) !=
                ERROR_SUCCESS)
                return false;
            const bool written = RegQueryValueExA(key, "Mutex", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
            RegCloseKey(key);
            return written;
        });
    }

    // A start that finds a killed run's work: Recover in its dialog, then the main frame (null
    // when either did not come).
    HWND StartRecovering(ProgramProcess& program)
    {
        HWND box = program.WaitForBox();
        if (!box || !GetDlgItem(box, 5341)) {
            ADD_FAILURE() << WhyNoRecoveryDialog(program, box);
            return nullptr;
        }
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        return Start(program);
    }

    // What came instead of the recovery dialog.
    static std::string WhyNoRecoveryDialog(const ProgramProcess& program, HWND box)
    {
        if (box)
            return "another box came first: " + kvtest::BoxText(box);
        DWORD code = 0;
        if (program.WaitForExit(0, &code))
            return "the program ended with code " + std::to_string(code);
        // Where the program keeps its files: a folder other than the killed run's holds no journal.
        char folder[MAX_PATH] = {};
        DWORD size = sizeof folder;
        RegGetValueA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", "TempPath", RRF_RT_REG_SZ,
                     nullptr, folder, &size);
        return "no box came; session files left in " + SessionFolder() + ": " + std::to_string(SessionFiles().size()) +
               "; the program's folder: " + folder + "; " + program.Describe();
    }

    // Answers OK to a message box of the program, not to the recovery dialog (its list, 5341),
    // which may still be closing after its own OK: the box's text, or empty while none shows.
    static std::string AnswerMessageBox(const ProgramProcess& program)
    {
        for (HWND shown : program.Boxes())
            if (GetDlgItem(shown, IDOK) && !GetDlgItem(shown, 5341)) {
                std::string text = kvtest::BoxText(shown);
                PostMessageA(shown, WM_COMMAND, IDOK, 0);
                return text.empty() ? "(a box without text)" : text;
            }
        return "";
    }

    // Waits for the song's window to come back modified, answering the box the recovery shows
    // on the way: the box's text, or empty when either did not come.
    std::string BoxOfTheSongsRecovery(const ProgramProcess& program, HWND frame)
    {
        std::string told;
        const bool back = WaitFor([&] {
            if (told.empty())
                told = AnswerMessageBox(program);
            return !told.empty() && kvtest::HasChildTitled(frame, "song.wav *");
        });
        return back ? told : std::string();
    }

    // A start that recovers the killed run's document, titled `title`, as modified, with no word
    // said, and saves it to `path` through `command`'s save dialog before closing.
    void RecoverAndSave(const std::string& title, UINT command, const std::string& path)
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, title + " *"); }))
            << "not recovered as modified: " << AnswerOtherBox(program, IDOK);
        // The load's progress stays up a moment after the window shows; a message would stay.
        ASSERT_TRUE(WaitFor([&] { return program.Boxes().empty(); })) << kvtest::BoxText(program.Boxes().front());
        ASSERT_TRUE(SaveThroughDialog(program, frame, command, path));
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }

    // File Open through the program's open dialog; true once the document's window shows.
    bool OpenThroughDialog(const ProgramProcess& program, HWND frame, const std::string& path, const char* title)
    {
        PostMessageA(frame, WM_COMMAND, ID_FILE_OPEN, 0);
        if (!ChooseInFileDialog(program, path))
            return false;
        return WaitFor([&] { return kvtest::HasChildTitled(frame, title); });
    }

    // What File Open made of a file: "" when its window came (it is closed again), else the
    // text of the box that refused it.
    std::string OpenedOrRefusal(const ProgramProcess& program, HWND frame, const std::string& path,
                                const std::string& title)
    {
        PostMessageA(frame, WM_COMMAND, ID_FILE_OPEN, 0);
        if (!ChooseInFileDialog(program, path))
            return "the open dialog stayed: " + AnswerOtherBox(program, IDOK);
        std::string said;
        WaitFor([&] {
            said = AnswerOtherBox(program, IDOK);
            return !said.empty() || kvtest::HasChildTitled(frame, title);
        });
        if (said.empty()) {
            Command(frame, ID_FILE_CLOSE);
            WaitFor([&] { return !kvtest::HasChildTitled(frame, title); });
        }
        return said;
    }

    // What File Import made of a file in the song: "" when it went in (the import is undone
    // again), else the text of the box that refused it, in the open dialog or after it.
    std::string ImportedOrRefusal(const ProgramProcess& program, HWND frame, const std::string& path)
    {
        PostMessageA(frame, WM_COMMAND, kImport, 0);
        if (!ChooseInFileDialog(program, path)) {
            std::string said;
            WaitFor([&] { return !(said = AnswerOtherBox(program, IDOK)).empty(); });
            WaitFor([&] { return program.Boxes().size() == 1; }); // the open dialog alone
            PostMessageA(FileDialogOf(program), WM_COMMAND, IDCANCEL, 0);
            WaitFor([&] { return !FileDialogOf(program); });
            return said;
        }
        std::string said;
        WaitFor([&] {
            said = AnswerOtherBox(program, IDOK);
            return !said.empty() || kvtest::HasChildTitled(frame, "song.wav *");
        });
        if (said.empty()) {
            Command(frame, ID_EDIT_UNDO);
            WaitFor([&] { return !kvtest::HasChildTitled(frame, "song.wav *"); });
        }
        return said;
    }

    // Save As (or Export) through the program's save dialog; true once the file is there and
    // the program is idle again. A question after the save is awaited when `asked` is given,
    // and answered with `answer`.
    bool SaveThroughDialog(const ProgramProcess& program, HWND frame, UINT command, const std::string& path,
                           std::string* asked = nullptr, WPARAM answer = IDNO)
    {
        PostMessageA(frame, WM_COMMAND, command, 0);
        if (!ChooseInFileDialog(program, path))
            return false;
        bool written = WaitFor([&] {
            std::string text = AnswerOtherBox(program, answer);
            if (!text.empty() && asked)
                *asked = text;
            return Exists(path) && (!asked || !asked->empty()) && program.Boxes().empty();
        });
        Sleep(200);
        DWORD_PTR result = 0; // the save has returned
        SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
        return written;
    }

    // Closes the program answering No to every question about keeping changes; true once it
    // has ended (with its exit code in `code` when given).
    // Save As to the path through the dialog, then the program closed answering No.
    bool SaveAsAndClose(const ProgramProcess& program, HWND frame, const std::string& path)
    {
        return SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, path) && CloseAnsweringNo(program, frame);
    }
    bool CloseAnsweringNo(const ProgramProcess& program, HWND frame, DWORD* code = nullptr)
    {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        return WaitFor(
            [&] {
                AnswerOtherBox(program, IDNO);
                return program.WaitForExit(0, code);
            },
            20000);
    }

    // The format's description the program's save dialog shows: it sits in the dialog's own
    // part, a child of the system's.
    static std::string FormatDescriptionIn(HWND dialog)
    {
        HWND part = GetDlgItem(dialog, 5011);
        for (HWND child = GetWindow(dialog, GW_CHILD); child && !part; child = GetWindow(child, GW_HWNDNEXT))
            part = GetDlgItem(child, 5011);
        char text[256] = {};
        SendMessageA(part, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // Picks the file type whose name starts with `name` in a file dialog, as a pick from the
    // type list does: false when the list has none.
    static bool ChooseFileType(HWND dialog, const char* name)
    {
        HWND types = GetDlgItem(dialog, cmb1);
        const LRESULT found = SendMessageA(types, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(name));
        if (found == CB_ERR)
            return false;
        SendMessageA(types, CB_SETCURSEL, WPARAM(found), 0);
        for (WORD note : {WORD(CBN_SELENDOK), WORD(CBN_SELCHANGE)})
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, note), reinterpret_cast<LPARAM>(types));
        return true;
    }

    // The Wave type chosen, as a pick from the list sends it: true once Split Channels is ticked
    // (the type holds the setting there).
    static bool ChooseWaveSplit(HWND dialog)
    {
        if (!ChooseFileType(dialog, "Wave"))
            return false;
        HWND split = GetDlgItem(dialog, 5027);
        for (HWND child = GetWindow(dialog, GW_CHILD); child && !split; child = GetWindow(child, GW_HWNDNEXT))
            split = GetDlgItem(child, 5027);
        return WaitFor([&] { return SendMessageA(split, BM_GETCHECK, 0, 0) == BST_CHECKED; });
    }

    // Opens a mono song, adds a track with addTrack and exports the song at path through the
    // file dialog, answering No to the save's question; the format's description the dialog
    // showed comes back in description.
    void ExportMonoSongWithAddedTrack(UINT addTrack, const std::string& path, std::string* description)
    {
        const std::string mono = scratch_.File("mono.wav");
        ASSERT_TRUE(kvtest::WriteWav16(mono, 1, 44100, Channel(0)));
        ProgramProcess program(Program(), "\"" + mono + "\"");
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "mono.wav"); }));
        Command(frame, addTrack);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "mono.wav *"); }));

        HWND dialog = FileDialogAfter(program, frame, kExport);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(WaitFor([&] { return !(*description = FormatDescriptionIn(dialog)).empty(); }));
        ASSERT_TRUE(ChooseInFileDialog(program, path));
        std::string asked;
        ASSERT_TRUE(WaitFor([&] {
            if (asked.empty())
                asked = AnswerOtherBox(program, IDNO);
            return Exists(path) && !asked.empty() && program.Boxes().empty();
        })) << "the save's question did not come";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }

    // Export through the program's save dialog to `path`, answering No to a question after it:
    // the format's description the dialog showed.
    std::string ExportDescribed(const ProgramProcess& program, HWND frame, const std::string& path)
    {
        PostMessageA(frame, WM_COMMAND, kExport, 0);
        HWND dialog = nullptr;
        std::string description;
        EXPECT_TRUE(WaitFor([&] { return (dialog = FileDialogOf(program)) != nullptr; }));
        EXPECT_TRUE(WaitFor([&] { return !(description = FormatDescriptionIn(dialog)).empty(); }));
        EXPECT_TRUE(ChooseInFileDialog(program, path));
        EXPECT_TRUE(WaitFor([&] {
            AnswerOtherBox(program, IDNO);
            return Exists(path) && program.Boxes().empty();
        }));
        Sleep(200);
        DWORD_PTR result = 0; // the export has returned
        SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
        return description;
    }

    kvtest::ScratchFolder scratch_;
    std::string song_;
};

} // namespace

TEST_F(ProgramFilesTest, OpenAWavWithCuesAddATrackSaveAsAProjectReopenExportReopen)
{
    const std::string project = scratch_.File("song.kvs"), mix = scratch_.File("mix.wav");
    {
        ProgramProcess program(Program());
        HWND frame = StartWithSong(program);
        ASSERT_NE(frame, nullptr);
        Command(frame, kAddStereoTrack);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, " *"); })) << "the new track left it unmodified";
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, project));
        EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.kvs"); }));
        EXPECT_FALSE(kvtest::HasChildTitled(frame, " *")) << "saved as a project yet still modified";

        Command(frame, ID_FILE_CLOSE);
        ASSERT_TRUE(WaitFor([&] { return !kvtest::HasChildTitled(frame, "song"); })) << AnswerOtherBox(program, IDNO);
        ASSERT_TRUE(OpenThroughDialog(program, frame, project, "song.kvs")) << AnswerOtherBox(program, IDOK);

        // Three tracks written as a stereo mix: the program asks whether to open it (No).
        std::string asked;
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, mix, &asked)) << "the mixdown question did not come";
        ASSERT_TRUE(OpenThroughDialog(program, frame, mix, "mix.wav")) << AnswerOtherBox(program, IDOK);
        EXPECT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());

        // Import through the open dialog adds the song's tracks to the mix.
        PostMessageA(frame, WM_COMMAND, kImport, 0);
        ASSERT_TRUE(ChooseInFileDialog(program, song_));
        EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "mix.wav *"); }))
            << "the import changed nothing: " << AnswerOtherBox(program, IDOK);

        // Closing asks whether to save the changed mix: No.
        DWORD code = 1;
        ASSERT_TRUE(CloseAnsweringNo(program, frame, &code));
        EXPECT_EQ(code, 0u);
    }
    EXPECT_TRUE(SessionFiles().empty()) << "a clean close left journals";

    // The chunked project keeps the stereo track as a mono pair.
    ReadBack saved(project);
    ASSERT_TRUE(saved.Opened());
    ASSERT_EQ(4, saved.Doc().GetTrackCount());
    EXPECT_EQ(Channel(0), saved.Samples(0));
    EXPECT_EQ(Channel(1), saved.Samples(1));
    EXPECT_EQ(0, saved.Length(2));
    EXPECT_EQ(0, saved.Length(3));
    std::vector<LabelRecord> cues;
    saved.Doc().FindLabelsInRange(-1, cues, 0, -1, kLabelCue);
    ASSERT_EQ(1u, cues.size());
    EXPECT_EQ(100, cues[0].start);

    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    EXPECT_EQ(2, exported.Doc().GetTrackCount());
    EXPECT_EQ(kFrames, exported.Length(0));
}

// A new document's one track is mono by default: the song's Mix Tracks to New and a copy of
// the song pasted into a new document each make that track a stereo track of the sound. The
// mix's window shows it whole.
TEST_F(ProgramFilesTest, AStereoMixAndAStereoPasteFillANewDocumentsMonoTrack)
{
    const std::string mixed = scratch_.File("mixed.kvs"), pasted = scratch_.File("pasted.kvs");
    {
        ProgramProcess program(Program());
        HWND frame = StartWithSong(program);
        ASSERT_NE(frame, nullptr);
        Command(frame, ID_EDIT_SELECT_ALL);
        Command(frame, ID_EDIT_COPY);
        PostMessageA(frame, WM_COMMAND, kMixTracksToNew, 0);
        // Done once its window shows and its progress has gone; a message left up fails.
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1 *") && program.Boxes().empty(); }))
            << AnswerOtherBox(program, IDOK);
        // The zoom part reads " x<samples per pixel>": 1 until the window is fitted to the mix.
        const std::string zoom = kvtest::DocumentStatusPart(program, frame, "Sound1 *", 2);
        ASSERT_NE(zoom.find('x'), std::string::npos) << zoom;
        EXPECT_GT(std::atoi(zoom.c_str() + zoom.find('x') + 1), 1) << "the mix's window was not fitted to it";
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, mixed));

        Command(frame, ID_FILE_NEW);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound2"); }));
        PostMessageA(frame, WM_COMMAND, ID_EDIT_PASTE, 0);
        // Done once its window shows and its progress has gone; a message left up fails.
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound2 *") && program.Boxes().empty(); }))
            << AnswerOtherBox(program, IDOK);
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, pasted));

        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    ReadBack mix(mixed);
    ASSERT_TRUE(mix.Opened());
    const std::vector<std::vector<int16_t>> mixChannels = mix.AllChannels();
    ASSERT_EQ(2u, mixChannels.size());
    for (const auto& channel : mixChannels)
        ASSERT_EQ(size_t(kFrames), channel.size());
    EXPECT_GT(mixChannels[0][100], 0) << "the mix's channels stay apart";
    EXPECT_LT(mixChannels[1][100], 0) << "the mix's channels stay apart";

    ReadBack paste(pasted);
    ASSERT_TRUE(paste.Opened());
    EXPECT_TRUE(paste.AllChannels() == std::vector<std::vector<int16_t>>({Channel(0), Channel(1)}));
}

namespace {

// Whether the main frame's tool bar shows its Paste button enabled.
bool PasteButtonEnabled(HWND frame)
{
    struct Search {
        HWND found;
    } search{nullptr};
    EnumChildWindows(
        frame,
        [](HWND child, LPARAM data) -> BOOL {
            char cls[32] = "";
            GetClassNameA(child, cls, sizeof cls);
            if (lstrcmpiA(cls, TOOLBARCLASSNAMEA) != 0 || SendMessageA(child, TB_COMMANDTOINDEX, ID_EDIT_PASTE, 0) < 0)
                return TRUE;
            reinterpret_cast<Search*>(data)->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found && SendMessageA(search.found, TB_ISBUTTONENABLED, ID_EDIT_PASTE, 0) != 0;
}

// Empties the clipboard for `owner` (null: no window), as another program copying does, and
// puts `format` there with `bytes` (format 0: nothing).
bool PutOnClipboard(HWND owner, UINT format, const std::vector<uint8_t>& bytes)
{
    if (!OpenClipboard(owner))
        return false;
    bool put = EmptyClipboard() != FALSE;
    if (put && format) {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes.size());
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
        GlobalUnlock(block);
        put = SetClipboardData(format, block) != nullptr;
        if (!put)
            GlobalFree(block);
    }
    CloseClipboard();
    return put;
}

} // namespace

// Another program copying while the song's copy is on the clipboard greys the tool bar's
// Paste button at once, with no further input to the program: the button must not offer the
// copy that is gone.
TEST_F(ProgramFilesTest, AnotherProgramsCopyGreysTheToolBarsPasteAtOnce)
{
    HWND other = CreateWindowA("STATIC", "other program", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ProgramProcess program(Program());
    HWND frame = StartWithSong(program);
    ASSERT_NE(frame, nullptr);
    BITMAPINFOHEADER image{};
    image.biSize = sizeof image;
    image.biWidth = image.biHeight = image.biPlanes = 1;
    image.biBitCount = 32;
    image.biSizeImage = 4;
    std::vector<uint8_t> dib(reinterpret_cast<const uint8_t*>(&image),
                             reinterpret_cast<const uint8_t*>(&image) + sizeof image);
    dib.resize(dib.size() + 4, 0x80);
    struct Case {
        const char* what;
        UINT format;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {{"text", CF_TEXT, {'h', 'i', 0}}, {"an image", CF_DIB, dib}, {"nothing", 0, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Command(frame, ID_EDIT_SELECT_ALL);
        Command(frame, ID_EDIT_COPY);
        ASSERT_TRUE(WaitFor([&] { return PasteButtonEnabled(frame); })) << "a copy made here offers Paste";
        ASSERT_TRUE(PutOnClipboard(other, c.format, c.bytes));
        EXPECT_TRUE(WaitFor([&] { return !PasteButtonEnabled(frame); }, 5000));
    }
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
    DestroyWindow(other);
}

// A copy that another run or copy of the program put on the clipboard names nothing in this
// one: Paste is not offered, and its key does nothing (no error box, the song unchanged).
TEST_F(ProgramFilesTest, ACopyFromAnotherRunOfTheProgramIsNotOfferedForPaste)
{
    HWND other = CreateWindowA("STATIC", "other run", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    ProgramProcess program(Program());
    HWND frame = StartWithSong(program);
    ASSERT_NE(frame, nullptr);
    const UINT format = RegisterClipboardFormatA("KorvaneSound4 Copy");
    const std::vector<uint8_t> block = {1, 0, 0, 0, 1, 0, 0, 0}; // one copy, number 1
    struct Case {
        const char* what;
        HWND owner;
    };
    for (const Case& c : {Case{"owned by the other run's window", other}, Case{"owned by no window", nullptr}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(PutOnClipboard(c.owner, format, block));
        Command(frame, ID_EDIT_PASTE);
        EXPECT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
        AnswerOtherBox(program, IDOK);
        EXPECT_FALSE(kvtest::HasChildTitled(frame, "song.wav *")) << "the paste changed the song";
        EXPECT_FALSE(PasteButtonEnabled(frame));
    }
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
    DestroyWindow(other);
}

namespace {

// The child window with the control id `id` anywhere below `top`, or null.
HWND DescendantWithId(HWND top, int id)
{
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        top,
        [](HWND child, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (GetDlgCtrlID(child) != s->id)
                return TRUE;
            s->found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

// Float samples as a user gets them: a 24-bit song turned to "32-bit (float)" in the Sample
// Type dialog, and the Mix Tracks to New of a float song, each exported as the WAV whose
// format the export dialog names. The file is a float file holding every 24-bit step of the
// song, not 32-bit integers under a float description.
TEST_F(ProgramFilesTest, FloatSamplesOfASampleTypeChangeOrAMixExportAsTheFloatFileTheDialogNames)
{
    const std::vector<int32_t> fine = FineSamples();
    std::vector<uint8_t> pcm24, floats;
    for (int32_t v : fine) {
        for (int b = 0; b < 3; ++b)
            pcm24.push_back(uint8_t(uint32_t(v) >> (8 * b)));
        const float f = float(v) / 8388608.0f;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
        floats.insert(floats.end(), p, p + 4);
    }
    const std::string song24 = scratch_.File("song24.wav"), songFloat = scratch_.File("songfloat.wav");
    ASSERT_TRUE(WriteWavOf(song24, 1, 24, 2, 44100, pcm24));
    ASSERT_TRUE(WriteWavOf(songFloat, 3, 32, 2, 44100, floats));

    struct Case {
        const char* what;
        const std::string& song;
        const char* title;
        bool mix;
    };
    for (const Case& c : {Case{"Sample Type", song24, "song24.wav", false},
                          Case{"Mix Tracks to New", songFloat, "songfloat.wav", true}}) {
        SCOPED_TRACE(c.what);
        const std::string exported = scratch_.File(std::string("exported-") + (c.mix ? "mix" : "type") + ".wav");
        {
            ProgramProcess program(Program());
            HWND frame = Start(program);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(OpenThroughDialog(program, frame, c.song, c.title)) << AnswerOtherBox(program, IDOK);
            std::string shown = c.title;
            if (c.mix) {
                PostMessageA(frame, WM_COMMAND, kMixTracksToNew, 0);
                shown = "Sound1 *";
            } else {
                PostMessageA(frame, WM_COMMAND, kSampleType, 0);
                HWND dialog = program.WaitForBox();
                ASSERT_NE(dialog, nullptr) << "no Sample Type dialog";
                HWND bits = nullptr;
                ASSERT_TRUE(WaitFor([&] { return (bits = DescendantWithId(dialog, kBitsList)) != nullptr; }));
                // End in the closed list picks its last entry, "32-bit (float)".
                PostMessageA(bits, WM_KEYDOWN, VK_END, 0);
                PostMessageA(bits, WM_KEYUP, VK_END, 0);
                ASSERT_TRUE(WaitFor([&] { return SendMessageA(bits, CB_GETCURSEL, 0, 0) == 4; }));
                PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
                shown += " *";
            }
            ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, shown) && program.Boxes().empty(); }))
                << AnswerOtherBox(program, IDOK);
            EXPECT_EQ(" 44,100Hz 32Bit", kvtest::DocumentStatusPart(program, frame, shown, 1));
            const std::string description = ExportDescribed(program, frame, exported);
            EXPECT_NE(description.find("32-bit float"), std::string::npos) << description;
            ASSERT_TRUE(CloseAnsweringNo(program, frame));
        }
        const WrittenWav wav = ReadWav(exported);
        EXPECT_EQ(3, wav.tag) << "not the float file the dialog named";
        EXPECT_EQ(32, wav.bits);
        ASSERT_EQ(2, wav.channels);
        ASSERT_EQ(fine.size() * 4, wav.data.size());
        if (wav.tag != 3)
            continue;
        int off = 0;
        for (size_t i = 0; i < fine.size(); ++i) {
            float f = 0;
            std::memcpy(&f, &wav.data[i * 4], 4);
            if (std::fabs(f * 8388608.0 - fine[i]) > 0.5 && ++off <= 3)
                ADD_FAILURE() << "sample " << i << " is " << f * 8388608.0 << ", the song's " << fine[i];
        }
        EXPECT_EQ(0, off) << "samples off the song's 24-bit steps";
    }
}

// A float song saved as a project through Save As, then exported as a WAV: the file is the
// float file the export dialog names, with the song's samples, where the project's record of
// the file named no coding and the export wrote 32-bit integers.
TEST_F(ProgramFilesTest, AFloatSongSavedAsAProjectExportsAsTheFloatFileTheDialogNames)
{
    const std::vector<int32_t> fine = FineSamples();
    std::vector<uint8_t> floats;
    for (int32_t v : fine) {
        const float f = float(v) / 8388608.0f;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
        floats.insert(floats.end(), p, p + 4);
    }
    const std::string songFloat = scratch_.File("songfloat.wav"), project = scratch_.File("songfloat.kvs"),
                      exported = scratch_.File("exported.wav");
    ASSERT_TRUE(WriteWavOf(songFloat, 3, 32, 2, 44100, floats));
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(OpenThroughDialog(program, frame, songFloat, "songfloat.wav")) << AnswerOtherBox(program, IDOK);
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, project));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "songfloat.kvs"); }));
        const std::string description = ExportDescribed(program, frame, exported);
        EXPECT_NE(description.find("32-bit float"), std::string::npos) << description;
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    const WrittenWav wav = ReadWav(exported);
    EXPECT_EQ(3, wav.tag) << "not the float file the dialog named";
    EXPECT_EQ(32, wav.bits);
    ASSERT_EQ(2, wav.channels);
    ASSERT_EQ(fine.size() * 4, wav.data.size());
    if (wav.tag == 3) {
        EXPECT_EQ(floats, wav.data) << "not the song's samples";
    }
}

// A 32-bit song of either coding exported as a WAV or an AIFF, with its own samples or with
// another 32-bit form chosen in Advanced Settings: the export dialog names the coding the file
// is written in. An integer song was described as float and written as integers, a float
// chosen for it was written as integers too, and a float song exported as an AIFF was
// described as 32-bit PCM and written as float.
TEST_F(ProgramFilesTest, AThirtyTwoBitSongExportsInTheCodingTheDialogNames)
{
    const std::vector<int32_t> fine = FineSamples();
    std::vector<uint8_t> integers, floats;
    for (int32_t v : fine) {
        const int32_t wide = int32_t(uint32_t(v) << 8);
        const float f = float(v) / 8388608.0f;
        integers.insert(integers.end(), reinterpret_cast<const uint8_t*>(&wide),
                        reinterpret_cast<const uint8_t*>(&wide) + 4);
        floats.insert(floats.end(), reinterpret_cast<const uint8_t*>(&f), reinterpret_cast<const uint8_t*>(&f) + 4);
    }
    ASSERT_TRUE(WriteWavOf(scratch_.File("songint.wav"), 1, 32, 2, 44100, integers));
    ASSERT_TRUE(WriteWavOf(scratch_.File("songfloat.wav"), 3, 32, 2, 44100, floats));

    // choice: the sample format picked in Advanced Settings (null: none, the song's own);
    // tag: the coding written, 1 integer or 3 float.
    struct Case {
        const char* song;
        const char* type;
        const char* choice;
        uint16_t tag;
        const char* described;
    };
    const Case cases[] = {
        {"songint.wav", "Wave", nullptr, 1, "32-bit PCM"},
        {"songint.wav", "Wave", "32-bit float", 3, "32-bit float"},
        {"songint.wav", "Wave", "32-bit PCM", 1, "32-bit PCM"},
        {"songfloat.wav", "Wave", nullptr, 3, "32-bit float"},
        {"songfloat.wav", "Wave", "32-bit PCM", 1, "32-bit PCM"},
        {"songfloat.wav", "Wave", "32-bit float", 3, "32-bit float"},
        {"songfloat.wav", "AIFF", nullptr, 3, "32-bit float"},
        {"songfloat.wav", "AIFF", "32-bit PCM", 1, "32-bit PCM"},
        {"songint.wav", "AIFF", nullptr, 1, "32-bit PCM"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.song) + " as " + c.type + " with " + (c.choice ? c.choice : "no choice"));
        const bool aiff = std::strcmp(c.type, "AIFF") == 0;
        const std::string exported = scratch_.File("exported" + std::to_string(n++) + (aiff ? ".aif" : ".wav"));
        {
            ProgramProcess program(Program());
            HWND frame = Start(program);
            ASSERT_NE(frame, nullptr);
            ASSERT_TRUE(OpenThroughDialog(program, frame, scratch_.File(c.song), c.song))
                << AnswerOtherBox(program, IDOK);
            HWND dialog = FileDialogAfter(program, frame, kExport);
            ASSERT_NE(dialog, nullptr);
            ASSERT_TRUE(ChooseFileType(dialog, c.type));
            std::string description;
            ASSERT_TRUE(WaitFor([&] { return !(description = FormatDescriptionIn(dialog)).empty(); }));
            if (c.choice) {
                HWND advanced = DescendantWithId(dialog, 5010);
                ASSERT_NE(advanced, nullptr);
                PostMessageA(advanced, BM_CLICK, 0, 0);
                HWND settings = nullptr, formats = nullptr;
                ASSERT_TRUE(WaitFor([&] {
                    for (HWND box : program.Boxes())
                        if ((formats = DescendantWithId(box, 5401)) != nullptr)
                            return (settings = box) != nullptr;
                    return false;
                })) << "no Advanced Settings with the sample formats";
                const LRESULT entry =
                    SendMessageA(formats, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(c.choice));
                ASSERT_NE(CB_ERR, entry) << "not offered";
                // Home picks the list's first entry, each Down the next.
                for (LRESULT k = -1; k < entry; ++k) {
                    const UINT key = k < 0 ? VK_HOME : VK_DOWN;
                    PostMessageA(formats, WM_KEYDOWN, key, 0);
                    PostMessageA(formats, WM_KEYUP, key, 0);
                }
                ASSERT_TRUE(WaitFor([&] { return SendMessageA(formats, CB_GETCURSEL, 0, 0) == entry; }));
                PostMessageA(GetDlgItem(settings, IDOK), BM_CLICK, 0, 0);
                ASSERT_TRUE(WaitFor([&] { return !IsWindow(settings); }));
                ASSERT_TRUE(WaitFor([&] { return !(description = FormatDescriptionIn(dialog)).empty(); }));
            }
            EXPECT_NE(description.find(c.described), std::string::npos) << description;
            ASSERT_TRUE(ChooseInFileDialog(program, exported));
            ASSERT_TRUE(WaitFor([&] {
                AnswerOtherBox(program, IDNO);
                return Exists(exported) && program.Boxes().empty();
            }));
            ASSERT_TRUE(CloseAnsweringNo(program, frame));
        }
        if (aiff) {
            // A float AIFF is an AIFF-C of "fl32" samples.
            const std::vector<uint8_t> bytes = FileBytes(exported);
            ASSERT_GT(bytes.size(), 12u);
            const std::string form(bytes.begin() + 8, bytes.begin() + 12), text(bytes.begin(), bytes.end());
            const bool isFloat = form == "AIFC" && text.find("fl32") != std::string::npos;
            EXPECT_EQ(c.tag, isFloat ? 3 : 1) << "not the coding the dialog named: " << form;
            continue;
        }
        const WrittenWav wav = ReadWav(exported);
        EXPECT_EQ(c.tag, wav.tag) << "not the coding the dialog named";
        EXPECT_EQ(32, wav.bits);
        ASSERT_EQ(fine.size() * 4, wav.data.size());
        if (wav.tag == c.tag) {
            EXPECT_TRUE(wav.data == (c.tag == 1 ? integers : floats)) << "not the song's samples";
        }
    }
}

// A Japanese marker name longer than the 255 bytes a marker holds, in a WAV opened on a
// Japanese system (code page 932) and exported again: the name is cut before its last whole
// character, where it was cut after the first byte of a split one, which the export wrote.
TEST_F(ProgramFilesTest, ALongJapaneseMarkerNameIsCutBeforeItsLastWholeCharacter)
{
    std::string name;
    for (int i = 0; i < 150; ++i)
        name += "\x82\xa0"; // あ
    // The song's cue (id 1) named in an "adtl" list after its other chunks.
    std::vector<uint8_t> wav = FileBytes(song_);
    ASSERT_FALSE(wav.empty());
    std::vector<uint8_t> label = {'l', 'a', 'b', 'l', 0, 0, 0, 0, 1, 0, 0, 0};
    label.insert(label.end(), name.begin(), name.end());
    label.push_back(0);
    const uint32_t labelSize = uint32_t(label.size() - 8), listSize = uint32_t(4 + label.size() + (label.size() & 1));
    std::memcpy(&label[4], &labelSize, 4);
    if (label.size() & 1)
        label.push_back(0);
    const uint8_t head[] = {'L', 'I', 'S', 'T', 0, 0, 0, 0, 'a', 'd', 't', 'l'};
    wav.insert(wav.end(), head, head + sizeof head);
    std::memcpy(&wav[wav.size() - 8], &listSize, 4);
    wav.insert(wav.end(), label.begin(), label.end());
    const uint32_t riffSize = uint32_t(wav.size() - 8);
    std::memcpy(&wav[4], &riffSize, 4);
    WriteBytes(song_, wav);

    const std::string exported = scratch_.File("exported.wav");
    {
        ProgramProcess program(Program(), song_, ProgramProcess::HostLocale{"ja_JP.UTF-8"});
        ASSERT_TRUE(program.Started()) << "the program did not start under the Japanese locale";
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, exported));
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    const std::vector<uint8_t> written = FileBytes(exported);
    const std::string text(written.begin(), written.end());
    const size_t at = text.find("labl");
    ASSERT_NE(std::string::npos, at) << "the export wrote no marker name";
    const std::string shown(text.c_str() + at + 12);
    EXPECT_TRUE(shown == name.substr(0, 254))
        << shown.size() << " bytes, the last 0x" << std::hex << int(uint8_t(shown.empty() ? 0 : shown.back()));
}

// A song zoomed in and saved as a project through Save As opens again at that zoom, in each
// project form (each saved from the project reopened before it), where a reopened project
// always showed the whole song.
TEST_F(ProgramFilesTest, AProjectOpensAtTheZoomItWasSavedWith)
{
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    const std::string fitted = kvtest::DocumentStatusPart(program, frame, "song.wav", 2);
    Command(frame, kCmdZoomIn);
    Command(frame, kCmdZoomIn);
    std::string zoomed;
    ASSERT_TRUE(WaitFor([&] {
        zoomed = kvtest::DocumentStatusPart(program, frame, "song.wav", 2);
        return !zoomed.empty() && zoomed != fitted;
    })) << "Zoom In left the view at "
        << fitted;

    const struct {
        const char* form;
        const char* name;
    } forms[] = {{"Project V2", "zoomed2.kvs"}, {"Project V1", "zoomed1.kvs"}, {"Multichannel", "zoomedm.kvs"}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        const std::string project = scratch_.File(f.name);
        HWND dialog = FileDialogAfter(program, frame, ID_FILE_SAVE_AS);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ChooseFileType(dialog, f.form));
        ASSERT_TRUE(ChooseInFileDialog(program, project));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, f.name) && program.Boxes().empty(); }))
            << AnswerOtherBox(program, IDOK);
        Command(frame, ID_FILE_CLOSE);
        ASSERT_TRUE(WaitFor([&] { return !kvtest::HasChildTitled(frame, f.name); })) << AnswerOtherBox(program, IDNO);
        ASSERT_TRUE(OpenThroughDialog(program, frame, project, f.name)) << AnswerOtherBox(program, IDOK);
        EXPECT_EQ(zoomed, kvtest::DocumentStatusPart(program, frame, f.name, 2)) << "the whole song was " << fitted;
    }
    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

// A mono song with a second mono track exported as a WAV: the save dialog describes a stereo
// mix, and the file holds that stereo mix, not a mono one of the song's own channel count.
TEST_F(ProgramFilesTest, TwoMonoTracksOfAMonoSongExportAsTheStereoMixTheDialogDescribes)
{
    const std::string mix = scratch_.File("mix.wav");
    std::string description;
    ASSERT_NO_FATAL_FAILURE(ExportMonoSongWithAddedTrack(kAddMonoTrack, mix, &description));
    EXPECT_NE(description.find("Stereo"), std::string::npos) << description;
    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    const std::vector<std::vector<int16_t>> channels = exported.AllChannels();
    ASSERT_EQ(2u, channels.size()) << "the file holds another mix than the dialog described";
    for (const auto& channel : channels) {
        ASSERT_EQ(size_t(kFrames), channel.size());
        EXPECT_GT(channel[1000], 0) << "the song is in both sides of the mix";
    }
    EXPECT_EQ(channels[0], channels[1]) << "a track in the middle is as loud on both sides";
}

// A 5.1 document of a mono and a stereo track: its mix fills the whole layout, and the
// export dialog says as many channels as the file then holds.
TEST_F(ProgramFilesTest, AThreeChannelSurroundSongExportsTheSixChannelMixTheDialogDescribes)
{
    const std::string mix = scratch_.File("mix.wav");
    const char* settings = "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings";
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExA(HKEY_CURRENT_USER, settings, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr));
    DWORD surround = 1;
    RegSetValueExA(key, "DefaultDocumentType", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&surround), sizeof surround);
    RegCloseKey(key);
    struct Restore {
        const char* path;
        ~Restore()
        {
            HKEY k = nullptr;
            if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_WRITE, &k) == ERROR_SUCCESS) {
                RegDeleteValueA(k, "DefaultDocumentType");
                RegCloseKey(k);
            }
        }
    } restore{settings};
    std::string description;
    ASSERT_NO_FATAL_FAILURE(ExportMonoSongWithAddedTrack(kAddStereoTrack, mix, &description));
    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    const std::vector<std::vector<int16_t>> channels = exported.AllChannels();
    ASSERT_EQ(6u, channels.size()) << "a 5.1 song's mix fills the layout";
    EXPECT_NE(description.find("6 channels"), std::string::npos)
        << "the dialog described another file than it wrote: " << description;
    EXPECT_GT(channels[0][1000], 0) << "the mono song is in the mix";
}

// A 5.1 WAV opened as six mono tracks of a 5.1 song, each track placed at its channel's
// speaker, and exported: every channel of the file is where it was, the front pair in front.
TEST_F(ProgramFilesTest, AFivePointOneWavOpenedAsSixMonoTracksExportsEveryChannelInItsPlace)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn({"DefaultDocumentType", "ChannelSplit"}));

    const std::string six = scratch_.File("six.wav"), mix = scratch_.File("mix.wav");
    ASSERT_TRUE(WriteChannelTaggedSixWav(six));
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        // File Open with the Wave type chosen, where Split Channels holds its setting.
        HWND dialog = FileDialogAfter(program, frame, ID_FILE_OPEN);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ChooseWaveSplit(dialog)) << "Split Channels is not ticked";
        ASSERT_TRUE(ChooseInFileDialog(program, six));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "six.wav"); })) << AnswerOtherBox(program, IDOK);
        std::string asked;
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, mix, &asked)) << "the export's question did not come";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    const std::vector<std::vector<int16_t>> channels = exported.AllChannels();
    ASSERT_EQ(6u, channels.size());
    const char* names[] = {"front left", "front right", "centre", "LFE", "rear left", "rear right"};
    for (int c = 0; c < 6; ++c) {
        ASSERT_EQ(size_t(kFrames), channels[size_t(c)].size()) << names[c];
        EXPECT_EQ((c + 1) * 1000 + 42, channels[size_t(c)][142]) << names[c] << " holds another channel";
    }
}

// A stereo WAV opened as two mono tracks, one placed left and one right, saved as a
// multichannel project and opened again: its export is the WAV's two sides again, each in its
// place, not a mix of both in the middle.
TEST_F(ProgramFilesTest, ASplitStereoWavSavedAsAMultichannelProjectKeepsItsSidesApart)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn({"ChannelSplit"}));
    const std::string project = scratch_.File("sides.kvs"), mix = scratch_.File("sides.wav");
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        HWND dialog = FileDialogAfter(program, frame, ID_FILE_OPEN);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ChooseFileType(dialog, "Wave"));
        ASSERT_TRUE(ChooseInFileDialog(program, song_));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav"); }))
            << AnswerOtherBox(program, IDOK);

        PostMessageA(frame, WM_COMMAND, ID_FILE_SAVE_AS, 0);
        ASSERT_TRUE(WaitFor([&] { return (dialog = FileDialogOf(program)) != nullptr; }));
        ASSERT_TRUE(ChooseFileType(dialog, "Multichannel"));
        ASSERT_TRUE(ChooseInFileDialog(program, project));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "sides.kvs"); }))
            << AnswerOtherBox(program, IDOK);

        Command(frame, ID_FILE_CLOSE);
        ASSERT_TRUE(WaitFor([&] { return !kvtest::HasChildTitled(frame, "sides"); })) << AnswerOtherBox(program, IDNO);
        ASSERT_TRUE(OpenThroughDialog(program, frame, project, "sides.kvs")) << AnswerOtherBox(program, IDOK);
        const std::string description = ExportDescribed(program, frame, mix);
        EXPECT_NE(description.find("Stereo"), std::string::npos) << description;
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    const std::vector<std::vector<int16_t>> channels = exported.AllChannels();
    ASSERT_EQ(2u, channels.size());
    EXPECT_EQ(Channel(0), channels[0]) << "the left side";
    EXPECT_EQ(Channel(1), channels[1]) << "the right side";
}

// A quad WAV (front pair, rear pair) opened as one track of a 5.1 song and exported: the
// file holds the song's six channels with the quad's rear pair in the rear.
TEST_F(ProgramFilesTest, AQuadWavInAFivePointOneSongExportsItsRearPairInTheRear)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn({"DefaultDocumentType"}));

    // Channel c of frame i holds (c + 1) * 1000 + i % 100, in an extensible WAV of mask 0x33.
    const std::string quad = scratch_.File("quad.wav"), mix = scratch_.File("mix.wav");
    {
        FILE* f = std::fopen(quad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        const uint32_t dataBytes = kFrames * 8;
        auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
        std::fwrite("RIFF", 1, 4, f);
        u32(4 + 8 + 40 + 8 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(40);
        for (uint16_t v : {uint16_t(0xFFFE), uint16_t(4)})
            u16(v);
        u32(44100);
        u32(44100 * 8);
        for (uint16_t v : {uint16_t(8), uint16_t(16), uint16_t(22), uint16_t(16)})
            u16(v);
        u32(0x33);
        const uint8_t pcm[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
        std::fwrite(pcm, 1, 16, f);
        std::fwrite("data", 1, 4, f);
        u32(dataBytes);
        for (int i = 0; i < kFrames; ++i)
            for (int c = 0; c < 4; ++c)
                u16(uint16_t((c + 1) * 1000 + i % 100));
        ASSERT_EQ(0, std::fclose(f));
    }
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(OpenThroughDialog(program, frame, quad, "quad.wav")) << AnswerOtherBox(program, IDOK);
        std::string asked;
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, mix, &asked)) << "the export's question did not come";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    // The six channels are named as the 5.1 speakers, not as the quad's four.
    const std::vector<uint8_t> bytes = FileBytes(mix);
    ASSERT_GE(bytes.size(), size_t(44));
    ASSERT_EQ(0, std::memcmp(&bytes[12], "fmt ", 4));
    uint32_t mask = 0;
    std::memcpy(&mask, &bytes[20 + 20], 4);
    EXPECT_EQ(0x3Fu, mask) << "the file's speaker mask";
    ReadBack exported(mix);
    ASSERT_TRUE(exported.Opened());
    const std::vector<std::vector<int16_t>> channels = exported.AllChannels();
    ASSERT_EQ(6u, channels.size());
    const int want[6] = {1000, 2000, 0, 0, 3000, 4000}; // at frame 0 of each channel
    const char* names[] = {"front left", "front right", "centre", "LFE", "rear left", "rear right"};
    for (int c = 0; c < 6; ++c) {
        ASSERT_EQ(size_t(kFrames), channels[size_t(c)].size()) << names[c];
        EXPECT_EQ(want[c] ? want[c] + 42 : 0, channels[size_t(c)][142]) << names[c];
    }
}

// A 5.1 WAV edited in a 5.1 song and saved with File Save: the song is written back as its
// six-channel mix (the program asks whether to open it), not refused.
TEST_F(ProgramFilesTest, AnEditedFivePointOneWavIsSavedInPlace)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn({"DefaultDocumentType"}));
    const std::string six = scratch_.File("six.wav");
    ASSERT_TRUE(WriteChannelTaggedSixWav(six));
    {
        ProgramProcess program(Program(), "\"" + six + "\"");
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "six.wav"); }));
        Command(frame, kAddMonoTrack);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "six.wav *"); }));
        PostMessageA(frame, WM_COMMAND, ID_FILE_SAVE, 0);
        std::string asked;
        ASSERT_TRUE(WaitFor([&] { return !(asked = AnswerOtherBox(program, IDNO)).empty(); }))
            << "the save did not ask: " << AnswerOtherBox(program, IDOK);
        EXPECT_NE(asked.find("saved in a different format"), std::string::npos) << asked;
        ASSERT_TRUE(WaitFor([&] { return !kvtest::HasChildTitled(frame, "six.wav *"); })) << "still modified";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    ReadBack saved(six);
    ASSERT_TRUE(saved.Opened());
    const std::vector<std::vector<int16_t>> channels = saved.AllChannels();
    ASSERT_EQ(6u, channels.size());
    for (int c = 0; c < 6; ++c) {
        ASSERT_EQ(size_t(kFrames), channels[size_t(c)].size());
        EXPECT_EQ((c + 1) * 1000 + 42, channels[size_t(c)][142]) << "channel " << c;
    }
}

TEST_F(ProgramFilesTest, AKilledProgramsEditsComeBackAtTheNextStartAndCancelDeletesThem)
{
    {
        // Edits through the menu's commands, never saved: the whole song copied to its end,
        // a stereo track added; then the program is killed.
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        for (UINT id : {UINT(ID_EDIT_SELECT_ALL), UINT(ID_EDIT_COPY), kGoToEnd})
            Command(frame, id);
        ASSERT_TRUE(HandlePosted(program, frame)) << "no About box";
        for (UINT id : {UINT(ID_EDIT_PASTE), kAddStereoTrack})
            Command(frame, id);
        ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
        Kill(program);
    }
    ASSERT_EQ(1u, SessionFiles().size()) << "the killed program left no journal";

    const std::string recovered = scratch_.File("recovered.kvs");
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", ID_FILE_SAVE_AS, recovered));
    {
        ReadBack back(recovered);
        ASSERT_TRUE(back.Opened());
        ASSERT_EQ(4, back.Doc().GetTrackCount()); // the stereo track saved as a mono pair
        std::vector<int16_t> twice = Channel(0);
        twice.insert(twice.end(), twice.begin(), twice.end());
        EXPECT_EQ(twice, back.Samples(0));
        EXPECT_EQ(2 * kFrames, back.Length(1));
        EXPECT_EQ(0, back.Length(2));
        EXPECT_EQ(0, back.Length(3));
    }
    EXPECT_TRUE(SessionFiles().empty());

    KillWithAnAddedTrack();
    const std::vector<std::string> left = SessionFiles();
    ASSERT_EQ(1u, left.size());
    {
        ProgramProcess program(Program());
        HWND box = program.WaitForBox();
        ASSERT_NE(box, nullptr) << "no recovery dialog";
        PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(WaitFor([&] { return !Exists(left[0]); })) << "Cancel kept the journal";
        EXPECT_FALSE(kvtest::HasChildTitled(frame, "song")) << "Cancel rebuilt the document";
        PostMessageA(frame, WM_CLOSE, 0, 0);
        ASSERT_TRUE(program.WaitForExit(20000)) << AnswerOtherBox(program, IDNO);
    }
}

// A session the program refused to end (a view edits fade handles, so it asks nothing) that
// Windows ends all the same once the user chooses to: the process is ended after
// WM_ENDSESSION, and its unsaved work comes back at the next start like a killed run's. An end
// the program agreed to, after No to its question, leaves no journal.
TEST_F(ProgramFilesTest, UnsavedWorkOfASessionEndedAgainstTheProgramsRefusalComesBackAtTheNextStart)
{
    // The end as Windows delivers it; the question about the song answered by `answer`.
    auto endSession = [](const ProgramProcess& program, HWND frame, WPARAM answer) {
        const auto result = AskToEndSession(program, frame, answer);
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(frame, WM_ENDSESSION, TRUE, 0, SMTO_NORMAL, 30000, &ignored);
        Kill(program);
        return result;
    };
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        for (UINT id : {UINT(kAddMonoTrack), UINT(ID_EDIT_SELECT_ALL)})
            Command(frame, id);
        ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
        Command(frame, kCmdFadeInOut);
        const auto [agreed, asked] = endSession(program, frame, IDNO);
        EXPECT_EQ(0u, agreed) << "the end was not refused";
        EXPECT_EQ("", asked);
    }
    ASSERT_EQ(1u, SessionFiles().size()) << "the ended session's journal was deleted";
    const std::string recovered = scratch_.File("recovered.kvs");
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", ID_FILE_SAVE_AS, recovered));
    {
        ReadBack back(recovered);
        ASSERT_TRUE(back.Opened());
        EXPECT_EQ(3, back.Doc().GetTrackCount()); // the song as a mono pair and the added track
        EXPECT_EQ(Channel(0), back.Samples(0));
    }
    ASSERT_TRUE(SessionFiles().empty());

    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    Command(frame, kAddMonoTrack);
    const auto [agreed, asked] = endSession(program, frame, IDNO);
    EXPECT_EQ(1u, agreed);
    EXPECT_NE(asked.find("song.wav"), std::string::npos) << asked;
    EXPECT_TRUE(SessionFiles().empty()) << "the work the user let go came back";
}

// Windows asking to end the session while Sample Type converts a long song: the program
// refuses at once, neither saving the half-converted song nor closing it under the
// conversion, which then ends whole.
TEST_F(ProgramFilesTest, AnEndOfSessionAskedWhileSampleTypeConvertsIsRefusedAndTheConversionEndsWhole)
{
    // Ten minutes of quiet stereo noise: more than a second to convert.
    std::vector<uint8_t> pcm(size_t(44100) * 600 * 4);
    uint32_t seed = 1;
    for (size_t i = 0; i < pcm.size(); i += 2) {
        seed = seed * 1664525u + 1013904223u;
        const int16_t v = static_cast<int16_t>(static_cast<int>(seed >> 20) - 2048);
        std::memcpy(&pcm[i], &v, 2);
    }
    const std::string song = scratch_.File("long.wav");
    ASSERT_TRUE(WriteWavOf(song, 1, 16, 2, 44100, pcm));
    ProgramProcess program(Program(), "\"" + song + "\"");
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "long.wav") && program.Boxes().empty(); }))
        << AnswerOtherBox(program, IDOK);
    PostMessageA(frame, WM_COMMAND, kSampleType, 0);
    HWND dialog = program.WaitForBox();
    ASSERT_NE(dialog, nullptr) << "no Sample Type dialog";
    HWND rate = nullptr, precision = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        rate = DescendantWithId(dialog, kRateBox);
        precision = DescendantWithId(dialog, kPrecisionBox);
        return rate && precision;
    }));
    // 48 kHz at the finest precision: a conversion of some seconds.
    const struct {
        HWND box;
        const char* text;
        WORD code;
    } typed[] = {{rate, "48000", CBN_EDITCHANGE}, {precision, "64", EN_CHANGE}};
    for (const auto& field : typed) {
        SendMessageA(field.box, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(field.text));
        SendMessageA(GetParent(field.box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(field.box), field.code),
                     reinterpret_cast<LPARAM>(field.box));
    }
    PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) && !IsWindowEnabled(frame); }))
        << "the conversion did not start: " << AnswerOtherBox(program, IDOK);

    const auto [agreed, asked] = AskToEndSession(program, frame, IDNO);
    const bool converting = !IsWindowEnabled(frame);
    EXPECT_EQ(0u, agreed) << "the end was not refused";
    EXPECT_EQ("", asked);
    EXPECT_TRUE(converting) << "the conversion ended before the question came";

    ASSERT_TRUE(WaitFor(
        [&] {
            return kvtest::HasChildTitled(frame, "long.wav *") && IsWindowEnabled(frame) && program.Boxes().empty();
        },
        60000))
        << AnswerOtherBox(program, IDOK);
    EXPECT_EQ(" 48,000Hz 16Bit", kvtest::DocumentStatusPart(program, frame, "long.wav *", 1));
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
}

// A file opened from the shell at a start that offers recovery: Recover brings the killed
// run's document back and the file asked for opens beside it.
TEST_F(ProgramFilesTest, AFileNamedAtAStartThatRecoversOpensBesideTheRecoveredDocument)
{
    KillWithAnAddedTrack();
    ASSERT_EQ(1u, SessionFiles().size());
    const std::string other = scratch_.File("other.wav");
    ASSERT_TRUE(CopyFileA(song_.c_str(), other.c_str(), FALSE));
    {
        ProgramProcess program(Program(), "\"" + other + "\"");
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav *"); }))
            << AnswerOtherBox(program, IDOK);
        EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "other.wav"); }))
            << "the file asked for did not open: " << AnswerOtherBox(program, IDOK);
        // Closed without keeping the recovered edits.
        EXPECT_TRUE(CloseAnsweringNo(program, frame));
    }
}

TEST_F(ProgramFilesTest, ASavedThenEditedAndKilledDocumentComesBackAsTheFileAndTheLaterEditsOnly)
{
    const std::string saved = scratch_.File("saved.kvs"), recovered = scratch_.File("recovered.kvs");
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        Command(frame, kAddStereoTrack);
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, saved));
        Command(frame, kAddMonoTrack);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "saved.kvs *"); }));
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("saved.kvs", ID_FILE_SAVE_AS, recovered));
    ReadBack back(recovered);
    ASSERT_TRUE(back.Opened());
    // Two from the song, the stereo track saved with it as a mono pair, the mono track added
    // after the save.
    ASSERT_EQ(5, back.Doc().GetTrackCount());
    EXPECT_EQ(Channel(1), back.Samples(1));
    WORD channels = 0;
    back.Doc().GetTrack(4)->GetChannels(&channels);
    EXPECT_EQ(1, channels);
}

// An edit, Save As, Undo and one more edit; the twin saves what it shows, the other is killed.
// The session file starts at the saved project: an Undo reaching past it would show a document
// the recovery cannot bring back, which brought back the saved file as if whole.
TEST_F(ProgramFilesTest, AKillAfterAnUndoFollowingASaveAsBringsBackWhatItsUncrashedTwinSaves)
{
    const std::string twin = scratch_.File("twin.kvs"), recovered = scratch_.File("recovered.kvs");
    const auto editSaveAsUndoAndEdit = [&](const ProgramProcess& program, HWND frame, const char* name) {
        Command(frame, kAddMonoTrack);
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, scratch_.File(name)));
        Command(frame, ID_EDIT_UNDO);
        ASSERT_TRUE(HandlePosted(program, frame));
        Command(frame, kAddMonoTrack);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, std::string(name) + " *"); }));
    };
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        ASSERT_NO_FATAL_FAILURE(editSaveAsUndoAndEdit(program, frame, "shown.kvs"));
        ASSERT_TRUE(SaveAsAndClose(program, frame, twin));
    }
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        ASSERT_NO_FATAL_FAILURE(editSaveAsUndoAndEdit(program, frame, "saved.kvs"));
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("saved.kvs", ID_FILE_SAVE_AS, recovered));
    ReadBack shown(twin), back(recovered);
    ASSERT_TRUE(shown.Opened());
    ASSERT_TRUE(back.Opened());
    // The song's two tracks and the two added.
    EXPECT_EQ(4, shown.Doc().GetTrackCount());
    EXPECT_EQ(shown.Doc().GetTrackCount(), back.Doc().GetTrackCount());
}

// A mono file imported through File Import, at the song's rate and at half of it (the song is
// converted to the file's rate first), then the program killed: the next start brings the
// song back with the imported track, its sound as the file holds it.
TEST_F(ProgramFilesTest, AFileImportedIntoAKilledProgramsSongComesBackWithItsSound)
{
    std::vector<int16_t> tone(kFrames / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(int(i) * 11 - 9000);
    for (uint32_t rate : {44100u, 22050u}) {
        SCOPED_TRACE(rate);
        const std::string file = scratch_.File("tone" + std::to_string(rate) + ".wav");
        const std::string recovered = scratch_.File("recovered" + std::to_string(rate) + ".kvs");
        ASSERT_TRUE(kvtest::WriteWav16(file, 1, rate, tone));
        ASSERT_NO_FATAL_FAILURE(KillAfterImporting(file));
        ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", ID_FILE_SAVE_AS, recovered));
        EXPECT_TRUE(SessionFiles().empty()) << "a clean close left journals";
        ReadBack back(recovered);
        ASSERT_TRUE(back.Opened());
        ASSERT_EQ(3, back.Doc().GetTrackCount());
        EXPECT_EQ(rate, back.Doc().GetSamplesPerSec());
        EXPECT_EQ(tone, back.Samples(2));
    }
}

// Mono files imported into the song come in as tracks in groups of their own. After a kill the
// recovery brought them back in group 0, together: Mute on one muted the other.
TEST_F(ProgramFilesTest, FilesImportedIntoAKilledProgramsSongComeBackInGroupsOfTheirOwn)
{
    const std::string recovered = scratch_.File("recovered.kvs");
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        for (const char* name : {"one.wav", "two.wav"})
            ASSERT_TRUE(kvtest::WriteWav16(scratch_.File(name), 1, 44100, std::vector<int16_t>(kFrames, 3000)));
        // Both chosen at once in the import's dialog, in their folder.
        HWND dialog = FileDialogAfter(program, frame, kImport);
        ASSERT_NE(dialog, nullptr);
        HWND name = GetDlgItem(dialog, cmb13) ? GetDlgItem(dialog, cmb13) : GetDlgItem(dialog, edt1);
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(scratch_.File("").c_str()));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        ASSERT_TRUE(ChooseInFileDialog(program, "\"one.wav\" \"two.wav\""));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav *") && program.Boxes().empty(); }))
            << "the import changed nothing: " << AnswerOtherBox(program, IDOK);
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", ID_FILE_SAVE_AS, recovered));
    ReadBack back(recovered);
    ASSERT_TRUE(back.Opened());
    ASSERT_EQ(4, back.Doc().GetTrackCount());
    std::set<int> groups;
    for (int t = 0; t < 4; ++t)
        groups.insert(back.Doc().GetTrackGroup(t));
    EXPECT_EQ(4u, groups.size()) << "a group shared";
    EXPECT_EQ(0u, groups.count(0)) << "a track in group 0";
}

// A stereo file imported into the song comes in as a left and a right track. After a kill the
// recovery brought both back in the centre: the mix of the recovered song was not the song's.
TEST_F(ProgramFilesTest, AStereoFileImportedIntoAKilledProgramsSongComesBackPannedLeftAndRight)
{
    // Sound on the left only: a right track in the centre would add it to the right.
    std::vector<int16_t> frames(2 * kFrames, 0);
    for (size_t i = 0; i < frames.size(); i += 2)
        frames[i] = 6000;
    const std::string file = scratch_.File("left.wav");
    const std::string recovered = scratch_.File("recovered.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 2, 44100, frames));
    ASSERT_NO_FATAL_FAILURE(KillAfterImporting(file));
    // Exported as a stereo mix.
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", kExport, recovered));
    ReadBack back(recovered);
    ASSERT_TRUE(back.Opened());
    const std::vector<std::vector<int16_t>> mix = back.AllChannels();
    ASSERT_EQ(2u, mix.size());
    EXPECT_EQ(Channel(1), mix[1]) << "the imported left channel went into the right";
    EXPECT_NE(Channel(0), mix[0]) << "the imported left channel is not in the left";
}

// The recovered song plays the killed run's scratch files of an import, which the run that
// recovered it did not make: a clean exit left them in the temporary folder.
TEST_F(ProgramFilesTest, AfterARecoveryACleanExitLeavesNoScratchFilesOfTheKilledRun)
{
    for (const char* pattern : {"NY*.tmp", "KMT*.tmp"})
        for (const std::string& left : SessionFiles(pattern))
            DeleteFileA(left.c_str());
    const std::string file = scratch_.File("stereo.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 2, 44100, std::vector<int16_t>(2 * kFrames, 3000)));
    ASSERT_NO_FATAL_FAILURE(KillAfterImporting(file));
    ASSERT_FALSE(SessionFiles("NY*.tmp").empty()) << "the import made no scratch file";
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", kExport, scratch_.File("recovered.wav")));
    EXPECT_TRUE(SessionFiles().empty()) << "a clean close left journals";
    for (const char* pattern : {"NY*.tmp", "KMT*.tmp"})
        EXPECT_TRUE(SessionFiles(pattern).empty()) << "the clean exit left " << SessionFiles(pattern).front();
}

// A 5.1 file imported into a new 5.1 song comes in as six mono tracks, each at its speaker. After
// a kill the recovery brought the centre, LFE and rear tracks back in the front pair: the mix of
// the recovered song was not the song's.
TEST_F(ProgramFilesTest, AFivePointOneFileImportedIntoAKilledProgramsSongComesBackAtItsSpeakers)
{
    ASSERT_NO_FATAL_FAILURE(SwitchOn({"DefaultDocumentType", "ChannelSplit"}));
    const std::string file = scratch_.File("six.wav");
    const std::string before = scratch_.File("before.wav"), recovered = scratch_.File("recovered.wav");
    ASSERT_TRUE(WriteChannelTaggedSixWav(file));
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        Command(frame, ID_FILE_NEW);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1"); }));
        HWND dialog = FileDialogAfter(program, frame, kImport);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(ChooseWaveSplit(dialog)) << "Split Channels is not ticked";
        ASSERT_TRUE(ChooseInFileDialog(program, file));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1 *") && program.Boxes().empty(); }))
            << "the import changed nothing: " << AnswerOtherBox(program, IDOK);
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, before));
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("Sound1", kExport, recovered));
    ReadBack song(before);
    ReadBack back(recovered);
    ASSERT_TRUE(song.Opened());
    ASSERT_TRUE(back.Opened());
    const std::vector<std::vector<int16_t>> was = song.AllChannels(), is = back.AllChannels();
    ASSERT_EQ(6u, was.size());
    ASSERT_EQ(6u, is.size());
    const char* names[] = {"front left", "front right", "centre", "LFE", "rear left", "rear right"};
    for (int c = 0; c < 6; ++c) {
        ASSERT_EQ((c + 1) * 1000 + 42, was[size_t(c)].at(142)) << names[c] << " before the kill";
        EXPECT_EQ(was[size_t(c)], is[size_t(c)]) << names[c] << " differs after the recovery";
    }
}

// A file imported into a new, empty document brings its own rate: the status bar shows the
// document's format after the import. It kept showing the new document's 44,100Hz.
TEST_F(ProgramFilesTest, AFileImportedIntoANewDocumentShowsItsRateInTheStatusBar)
{
    const std::string file = scratch_.File("tone22050.wav");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 22050, std::vector<int16_t>(kFrames, 3000)));
    ProgramProcess program(Program());
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    Command(frame, ID_FILE_NEW);
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1"); }));
    ASSERT_EQ(" 44,100Hz 16Bit", kvtest::DocumentStatusPart(program, frame, "Sound1", 1));

    PostMessageA(frame, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, file));
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1 *") && program.Boxes().empty(); }))
        << "the import changed nothing: " << AnswerOtherBox(program, IDOK);
    EXPECT_EQ(" 22,050Hz 16Bit", kvtest::DocumentStatusPart(program, frame, "Sound1 *", 1));
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
}

namespace {

// A mono tone of half the song's length whose every sample tells where it came from.
std::vector<int16_t> PlacedTone()
{
    std::vector<int16_t> tone(kFrames / 2);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(int(i) * 13 - 12000);
    return tone;
}

// A format a file imported into an emptied document brings with it.
struct ImportFormat {
    uint32_t rate;
    uint16_t bits;
};

// The placed tone written as a mono WAV of format f (16 or 24 bits), into a file named after
// the format; the file's path.
std::string WritePlacedToneOf(kvtest::ScratchFolder& scratch, const ImportFormat& f)
{
    const std::string file = scratch.File("tone" + std::to_string(f.rate) + "-" + std::to_string(f.bits) + ".wav");
    std::vector<uint8_t> data;
    for (int16_t v : PlacedTone()) {
        if (f.bits == 24)
            data.push_back(0);
        data.push_back(uint8_t(v & 0xFF));
        data.push_back(uint8_t((v >> 8) & 0xFF));
    }
    return WriteWavOf(file, 1, f.bits, 1, f.rate, data) ? file : std::string();
}

// The song's program with a mono track added (the empty track at the end, chosen), the caret
// put at the song's end with Go to End, and `file` imported through File Import.
void ImportAtTheCaretOfAnAddedTrack(const ProgramProcess& program, HWND frame, const std::string& file)
{
    Command(frame, kAddMonoTrack);
    Command(frame, kGoToEnd);
    ASSERT_TRUE(HandlePosted(program, frame)) << "no About box";
    PostMessageA(frame, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, file));
    DWORD_PTR result = 0; // the import has returned
    SendMessageTimeoutA(frame, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result);
    ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
}

} // namespace

// A file imported while the empty track at the end is chosen starts at the caret there, as it
// starts at a selected span's start. With only a caret it went to the start of the song.
TEST_F(ProgramFilesTest, AFileImportedOntoTheChosenEmptyTrackStartsAtTheCaret)
{
    const std::string file = scratch_.File("tone.wav"), project = scratch_.File("placed.kvs");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, PlacedTone()));
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        ASSERT_NO_FATAL_FAILURE(ImportAtTheCaretOfAnAddedTrack(program, frame, file));
        ASSERT_TRUE(SaveAsAndClose(program, frame, project));
    }
    ReadBack saved(project);
    ASSERT_TRUE(saved.Opened());
    ASSERT_EQ(3, saved.Doc().GetTrackCount()) << "the file went into the added track";
    EXPECT_EQ(kFrames, saved.Doc().GetTrackExtent(2, -1)) << "the track starts at the caret";
    EXPECT_EQ(PlacedTone(), saved.Samples(2));
}

// A file with a cue point imported at the caret: the cue marks the same place in its sound, the
// caret's distance further on. It stayed where the file has it, before the sound it marks.
TEST_F(ProgramFilesTest, TheCueOfAFileImportedAtTheCaretMovesWithItsSound)
{
    const std::string tone = scratch_.File("tone.wav"), project = scratch_.File("cued.kvs");
    ASSERT_TRUE(kvtest::WriteWav16(tone, 1, 44100, PlacedTone()));
    const int64_t caret = int64_t(PlacedTone().size());
    {
        ProgramProcess program(Program(), "\"" + tone + "\"");
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "tone.wav"); })) << "no tone window";
        ASSERT_NO_FATAL_FAILURE(ImportAtTheCaretOfAnAddedTrack(program, frame, song_));
        ASSERT_TRUE(SaveAsAndClose(program, frame, project));
    }
    ReadBack saved(project);
    ASSERT_TRUE(saved.Opened());
    ASSERT_EQ(3, saved.Doc().GetTrackCount()) << "the song's two channels after the tone";
    EXPECT_EQ(caret, saved.Doc().GetTrackExtent(1, -1));
    EXPECT_EQ(Channel(0), saved.Samples(1));
    std::vector<LabelRecord> cues;
    saved.Doc().FindLabelsInRange(-1, cues, 0, -1, kLabelCue);
    ASSERT_EQ(1u, cues.size());
    EXPECT_EQ(caret + 100, cues[0].start) << "the cue at frame 100 of the song";
}

// The same import, then the program killed: the next start brings the track back at the caret.
// The file's place was set on the track outside the edits, and came back at the start.
TEST_F(ProgramFilesTest, AFileImportedAtTheCaretComesBackThereAfterAKill)
{
    const std::string file = scratch_.File("tone.wav"), recovered = scratch_.File("recovered.kvs");
    ASSERT_TRUE(kvtest::WriteWav16(file, 1, 44100, PlacedTone()));
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        ASSERT_NO_FATAL_FAILURE(ImportAtTheCaretOfAnAddedTrack(program, frame, file));
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", ID_FILE_SAVE_AS, recovered));
    ReadBack back(recovered);
    ASSERT_TRUE(back.Opened());
    ASSERT_EQ(3, back.Doc().GetTrackCount());
    EXPECT_EQ(kFrames, back.Doc().GetTrackExtent(2, -1)) << "the track starts at the caret";
    EXPECT_EQ(PlacedTone(), back.Samples(2));
}

// A document holding no sound takes the rate and sample size of the first file imported into
// it: a new document, or a song opened from its file and emptied of its tracks. Killed then,
// the next start brings it back in that format with the file's sound alone. The recovery made
// the new document in its first format, and reopened the song in its file's, so the import's
// sound did not fit and nothing of it came back.
TEST_F(ProgramFilesTest, ADocumentTakingAnImportedFilesFormatComesBackAfterAKill)
{
    for (bool emptiedSong : {false, true})
        for (const ImportFormat& c : {ImportFormat{22050, 16}, ImportFormat{44100, 24}}) {
            const std::string title = emptiedSong ? "song.wav" : "Sound1";
            SCOPED_TRACE(title + " " + std::to_string(c.rate) + " Hz " + std::to_string(c.bits) + " bits");
            // The last case's saved project would open again at the start, and the session its
            // kill left would come back beside this case's document, and might be the one saved.
            SetSwitches({"OpenLastFiles"}, 0);
            const std::string file = WritePlacedToneOf(scratch_, c);
            ASSERT_FALSE(file.empty());
            const std::string kept = scratch_.File("kept" + std::to_string(c.rate) + "-" + std::to_string(c.bits) +
                                                   (emptiedSong ? "-song" : "-new") + ".kvs");
            const std::string format = c.rate == 22050 ? " 22,050Hz 16Bit" : " 44,100Hz 24Bit";
            {
                ProgramProcess program(Program(), emptiedSong ? "\"" + song_ + "\"" : std::string());
                HWND frame = emptiedSong ? StartOnSong(program) : Start(program);
                ASSERT_NE(frame, nullptr) << "no main frame or no song window";
                if (emptiedSong) {
                    Command(frame, ID_EDIT_SELECT_ALL);
                    Command(frame, kDeleteTrack);
                } else {
                    Command(frame, ID_FILE_NEW);
                }
                ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, title + (emptiedSong ? " *" : "")); }));
                PostMessageA(frame, WM_COMMAND, kImport, 0);
                ASSERT_TRUE(ChooseInFileDialog(program, file));
                ASSERT_TRUE(WaitFor([&] {
                    return kvtest::DocumentStatusPart(program, frame, title + " *", 1) == format &&
                           program.Boxes().empty();
                })) << "the import changed nothing: "
                    << AnswerOtherBox(program, IDOK);
                Kill(program);
            }
            {
                ProgramProcess program(Program());
                HWND frame = StartRecovering(program);
                ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
                ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, title + " *"); }))
                    << "not recovered as modified: " << AnswerOtherBox(program, IDOK);
                ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
                EXPECT_EQ(format, kvtest::DocumentStatusPart(program, frame, title + " *", 1));
                ASSERT_TRUE(SaveAsAndClose(program, frame, kept));
            }
            ReadBack back(kept);
            ASSERT_TRUE(back.Opened());
            EXPECT_EQ(c.rate, back.Doc().GetSamplesPerSec());
            ASSERT_EQ(1, back.Doc().GetTrackCount());
            const std::vector<int16_t> tone = PlacedTone();
            EXPECT_EQ(int64_t(tone.size()), back.Length(0));
            if (c.bits == 16) {
                EXPECT_EQ(tone, back.Samples(0));
            }
        }
}

// A project imported through File Import into an open song: the open dialog took a chunked
// project's format for an unknown sample size and refused every such file with "Specified
// file format is not supported."; it now adds the project's tracks. A multichannel document's
// project is refused in the words of its reader.
TEST_F(ProgramFilesTest, AProjectImportedIntoASongAddsItsTracksAndAMultichannelOneSaysWhyNot)
{
    const std::string chunked = scratch_.File("chunked.kvs"), multi = scratch_.File("multi.kvs"),
                      kept = scratch_.File("kept.kvs");
    {
        ReadBack song(song_);
        ASSERT_TRUE(song.Opened());
        ASSERT_EQ(1, song.Doc().SaveProjectFile(chunked.c_str(), 1));
        ASSERT_TRUE(song.Doc().SetEngineMode(1));
        ASSERT_EQ(1, song.Doc().SaveProjectFile(multi.c_str(), 20));
    }
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";

    PostMessageA(frame, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, multi)) << "the open dialog refused it: " << AnswerOtherBox(program, IDOK);
    HWND box = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND shown : program.Boxes())
            if (!FileDialogOf(program) && GetDlgItem(shown, IDOK))
                box = shown;
        return box != nullptr;
    })) << "no word on the refused project";
    EXPECT_EQ("Multichannel document could not be imported.", kvtest::BoxText(box));
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return program.Boxes().empty() && !FileDialogOf(program); }))
        << AnswerOtherBox(program, IDCANCEL);
    EXPECT_FALSE(kvtest::HasChildTitled(frame, "song.wav *")) << "the refused project changed the song";

    PostMessageA(frame, WM_COMMAND, kImport, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, chunked))
        << "the open dialog refused it: " << AnswerOtherBox(program, IDOK);
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav *") && program.Boxes().empty(); }))
        << "the import changed nothing: " << AnswerOtherBox(program, IDOK);
    ASSERT_TRUE(SaveAsAndClose(program, frame, kept));

    ReadBack back(kept);
    ASSERT_TRUE(back.Opened());
    ASSERT_EQ(4, back.Doc().GetTrackCount());
    EXPECT_EQ(Channel(0), back.Samples(2));
    EXPECT_EQ(Channel(1), back.Samples(3));
}

namespace {

// Edits through the menu's commands, marks among them made and taken back: a track added
// and undone, a cue at the end, a second one undone, the whole song pasted at the start (which
// moves the marks after it).
void EditWithUndoneMarks(const ProgramProcess& program, HWND frame)
{
    Command(frame, kAddMonoTrack);
    Command(frame, ID_EDIT_UNDO);
    Command(frame, kGoToEnd);
    ASSERT_TRUE(HandlePosted(program, frame)) << "no About box";
    Command(frame, kNewCue);
    Command(frame, kNewCue);
    Command(frame, ID_EDIT_UNDO);
    Command(frame, ID_EDIT_SELECT_ALL);
    Command(frame, ID_EDIT_COPY);
    Command(frame, kGoToStart);
    ASSERT_TRUE(HandlePosted(program, frame)) << "no About box";
    Command(frame, ID_EDIT_PASTE);
    ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
}

} // namespace

// Save of a song that another program holds open: the song stays as it was, and the error box
// says that the save failed.
TEST_F(ProgramFilesTest, ASaveOverASongAnotherProgramHoldsFailsAsASaveAndLeavesTheSong)
{
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    const std::vector<uint8_t> before = FileBytes(song_);
    HANDLE held = CreateFileA(song_.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    PostMessageA(frame, WM_COMMAND, ID_FILE_SAVE, 0);
    // The message box, not the save's progress before it.
    HWND box = nullptr;
    WaitFor([&] {
        for (HWND shown : program.Boxes())
            if (GetDlgItem(shown, IDOK) && !GetDlgItem(shown, IDCANCEL))
                box = shown;
        return box != nullptr;
    });
    ASSERT_NE(box, nullptr) << "the failed save said nothing";
    char caption[64] = {};
    GetWindowTextA(box, caption, sizeof caption);
    EXPECT_STREQ(caption, "Save As") << kvtest::BoxText(box);
    EXPECT_FALSE(kvtest::BoxText(box).empty());
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitFor([&] { return program.Boxes().empty(); }));
    CloseHandle(held);
    EXPECT_EQ(before, FileBytes(song_)) << "the held song was changed";

    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

// A song or a project made read-only after it was opened is not written over by Save: the save
// asks for another name, as for a file opened read-only, and the file keeps its bytes and its
// mark. Both were replaced without a word.
TEST_F(ProgramFilesTest, SaveOfAFileMadeReadOnlyAsksForAnotherNameAndLeavesTheFile)
{
    for (const char* name : {"song.wav", "song.kvs"}) {
        SCOPED_TRACE(name);
        const std::string file = scratch_.File(name);
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        if (file != song_) {
            ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, file));
            ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, name); }));
        }
        const std::vector<uint8_t> before = FileBytes(file);
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));

        PostMessageA(frame, WM_COMMAND, ID_FILE_SAVE, 0);
        HWND dialog = nullptr;
        std::string other;
        EXPECT_TRUE(WaitFor([&] {
            for (HWND box : program.Boxes())
                if (GetDlgItem(box, cmb13) || GetDlgItem(box, edt1))
                    dialog = box;
            if (!dialog && other.empty())
                other = AnswerOtherBox(program, IDOK);
            return dialog != nullptr;
        })) << "no Save As dialog; "
            << other;
        if (dialog)
            PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(WaitFor([&] { return program.Boxes().empty(); }));
        EXPECT_TRUE(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_READONLY) << "the mark was taken away";
        SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(before, FileBytes(file)) << "the read-only file was written over";

        EXPECT_TRUE(CloseAnsweringNo(program, frame));
        DeleteFileA(scratch_.File("song.kvs").c_str());
    }
}

// A project whose label chunk claims more than its file holds: opening it says that the labels
// could not be read, and opens nothing, rather than showing the tracks without their names and
// cues as if the file had none (a save would then lose them for good).
TEST_F(ProgramFilesTest, AProjectWhoseLabelChunkRunsPastTheFileOpensNothingAndSaysSo)
{
    const std::string project = scratch_.File("song.kvs");
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, project));
    Command(frame, ID_FILE_CLOSE);
    ASSERT_TRUE(WaitFor([&] { return !kvtest::HasChildTitled(frame, "song"); })) << AnswerOtherBox(program, IDNO);

    std::vector<uint8_t> bytes = FileBytes(project);
    const char* id = "MARKINFO";
    auto at = std::search(bytes.begin(), bytes.end(), id, id + 8);
    ASSERT_NE(at, bytes.end()) << "the project has no label chunk";
    uint64_t size = 0;
    std::memcpy(&size, &*at + 8, 8);
    size += 1 << 20;
    std::memcpy(&*at + 8, &size, 8);
    WriteBytes(project, bytes);

    PostMessageA(frame, WM_COMMAND, ID_FILE_OPEN, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, project));
    std::string said;
    EXPECT_TRUE(WaitFor([&] {
        said = AnswerOtherBox(program, IDOK);
        return !said.empty() || kvtest::HasChildTitled(frame, "song.kvs");
    }));
    EXPECT_EQ("Failed to load marker information.", said);
    Sleep(500);
    EXPECT_FALSE(kvtest::HasChildTitled(frame, "song.kvs")) << "opened without its labels";

    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

// Export of a song whose video is an AVI past 2 GB asks whether to write the larger form. The
// question came in a box captioned "Error"; it now carries the program's name, as its other
// questions do. No writes nothing.
TEST_F(ProgramFilesTest, TheQuestionBeforeALargeAviIsWrittenCarriesTheProgramsName)
{
    const std::string video = scratch_.File("large.avi"), saved = scratch_.File("saved.avi");
    ASSERT_TRUE(WriteLargeAvi(video, 360));
    ProgramProcess program(Program(), "\"" + video + "\"");
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "large.avi"); }, 60000))
        << AnswerOtherBox(program, IDOK);
    PostMessageA(frame, WM_COMMAND, kExport, 0);
    ASSERT_TRUE(ChooseInFileDialog(program, saved)) << AnswerOtherBox(program, IDOK);
    std::string caption, asked;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND box : program.Boxes()) {
            if (!GetDlgItem(box, IDYES) || !GetDlgItem(box, IDNO))
                continue;
            char text[128] = {};
            GetWindowTextA(box, text, sizeof text);
            caption = text;
            asked = kvtest::BoxText(box);
            PostMessageA(box, WM_COMMAND, IDNO, 0);
            return true;
        }
        return false;
    })) << "no question: "
        << AnswerOtherBox(program, IDOK);
    EXPECT_NE(std::string::npos, asked.find("2 GB")) << asked;
    EXPECT_EQ("KorvaneSound5 Tarn US", caption);
    EXPECT_TRUE(WaitFor([&] { return program.Boxes().empty(); })) << AnswerOtherBox(program, IDOK);
    EXPECT_FALSE(Exists(saved));
    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

// A WAV of no frames (stereo and mono) opened from File Open says that it holds no sound, where
// it opened nothing without a word.
TEST_F(ProgramFilesTest, AWavOfNoFramesSaysItHoldsNoSound)
{
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    for (WORD channels : {WORD(2), WORD(1)}) {
        SCOPED_TRACE(channels);
        const std::string empty = scratch_.File("empty" + std::to_string(channels) + ".wav");
        ASSERT_TRUE(kvtest::WriteWav16(empty, channels, 44100, {}));
        PostMessageA(frame, WM_COMMAND, ID_FILE_OPEN, 0);
        ASSERT_TRUE(ChooseInFileDialog(program, empty));
        std::string said;
        EXPECT_TRUE(WaitFor([&] {
            said = AnswerOtherBox(program, IDOK);
            return !said.empty();
        }));
        EXPECT_EQ("Unable to load " + empty + ", as this file does not have any sound track.", said);
        EXPECT_FALSE(kvtest::HasChildTitled(frame, "empty"));
    }
    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

// A rate the engine cannot hold is refused by Open and by Import in words that name the rate
// (they said only that the format was not supported), and the song stays as it was. Above the
// import check's 192,000 Hz Import refuses what Open takes: the program writes such files itself.
TEST_F(ProgramFilesTest, ARateTheEngineCannotHoldIsRefusedInWordsThatNameIt)
{
    ProgramProcess program(Program(), "\"" + song_ + "\"");
    HWND frame = StartOnSong(program);
    ASSERT_NE(frame, nullptr) << "no main frame or no song window";
    const struct {
        uint32_t rate;
        bool opens, imports;
    } cases[] = {{999, false, false}, {1000, true, true}, {192000, true, true}, {192001, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz");
        const std::string name = "rate" + std::to_string(c.rate) + ".wav";
        const std::string path = scratch_.File(name);
        ASSERT_TRUE(kvtest::WriteWav16(path, 1, c.rate, std::vector<int16_t>(2000, 1000)));
        const std::string opened = OpenedOrRefusal(program, frame, path, name);
        const std::string imported = ImportedOrRefusal(program, frame, path);
        EXPECT_EQ(c.opens, opened.empty()) << opened;
        EXPECT_EQ(c.imports, imported.empty()) << imported;
        if (c.rate < 1000) {
            EXPECT_NE(std::string::npos, opened.find("sample rate")) << opened;
            EXPECT_NE(std::string::npos, imported.find("sample rate")) << imported;
        }
        EXPECT_TRUE(program.Boxes().empty()) << AnswerOtherBox(program, IDOK);
        EXPECT_FALSE(kvtest::HasChildTitled(frame, "song.wav *")) << "the song was changed";
    }
    EXPECT_TRUE(CloseAnsweringNo(program, frame));
}

TEST_F(ProgramFilesTest, AKilledSessionWithUndoneMarksComesBackAsItsUncrashedTwinSavesIt)
{
    const std::string twin = scratch_.File("twin.wav"), recovered = scratch_.File("recovered.wav");
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        EditWithUndoneMarks(program, frame);
        ASSERT_TRUE(SaveThroughDialog(program, frame, kExport, twin));
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        EditWithUndoneMarks(program, frame);
        Kill(program);
    }
    ASSERT_NO_FATAL_FAILURE(RecoverAndSave("song.wav", kExport, recovered));
    const std::vector<uint8_t> expected = FileBytes(twin), saved = FileBytes(recovered);
    ASSERT_GT(expected.size(), size_t(kFrames) * 8) << "the twin's paste is missing";
    EXPECT_TRUE(expected == saved) << "sizes " << expected.size() << " and " << saved.size();
}

TEST_F(ProgramFilesTest, ADocumentRenamedByAnExportComesBackUnderItsNewNameAndSavesThere)
{
    const std::vector<uint8_t> original = FileBytes(song_);
    const std::string renamed = scratch_.File("renamed.wav");
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSongRenamedByExport(program, "renamed.wav");
        ASSERT_NE(frame, nullptr);
        for (UINT id : {UINT(ID_EDIT_SELECT_ALL), UINT(ID_EDIT_COPY), kGoToEnd})
            Command(frame, id);
        ASSERT_TRUE(HandlePosted(program, frame));
        Command(frame, ID_EDIT_PASTE);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "renamed.wav *"); }));
        Kill(program);
    }
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "renamed.wav *"); }))
            << "not back under its new name: " << AnswerOtherBox(program, IDOK);
        Command(frame, ID_FILE_SAVE);
        ASSERT_TRUE(WaitFor([&] {
            AnswerOtherBox(program, IDYES);
            return !kvtest::HasChildTitled(frame, "renamed.wav *");
        })) << "the save did not happen";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    EXPECT_TRUE(FileBytes(song_) == original) << "the source file was written over";
    ReadBack back(renamed);
    ASSERT_TRUE(back.Opened());
    EXPECT_EQ(2 * kFrames, back.Length(0));
}

// The recovery offers a song renamed by an export under the name it comes back with, where
// the list showed the name the song had when it was opened.
TEST_F(ProgramFilesTest, TheRecoveryListNamesADocumentRenamedByAnExportByItsNewName)
{
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSongRenamedByExport(program, "renamed.wav");
        ASSERT_NE(frame, nullptr);
        Command(frame, kNewCue);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "renamed.wav *"); }));
        Kill(program);
    }
    ProgramProcess program(Program());
    HWND box = program.WaitForBox();
    ASSERT_NE(box, nullptr) << "no recovery dialog";
    HWND list = GetDlgItem(box, 5341);
    ASSERT_NE(list, nullptr) << "not the recovery dialog: " << kvtest::BoxText(box);
    ASSERT_EQ(1, SendMessageA(list, LB_GETCOUNT, 0, 0));
    wchar_t shown[512] = {};
    ASSERT_LT(SendMessageW(list, LB_GETTEXTLEN, 0, 0), LRESULT(std::size(shown)));
    SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(shown));
    EXPECT_STREQ(L"renamed.wav", shown);
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
}

TEST_F(ProgramFilesTest, AJournalThatCannotBeReplayedPastItsTenthRecordBringsBackNineEditsAndStays)
{
    std::string session;
    const std::vector<uint8_t> journal = KillAfterCuesBreakingRecord(12, 10, session);
    ASSERT_FALSE(journal.empty());
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        const std::string told = BoxOfTheSongsRecovery(program, frame);
        ASSERT_FALSE(told.empty()) << "not recovered";
        EXPECT_NE(told.find("9 edits"), std::string::npos) << told;
        EXPECT_NE(told.find(session.substr(session.find_last_of('\\') + 1)), std::string::npos) << told;
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    EXPECT_TRUE(FileBytes(session) == journal) << "the session's journal was not kept as it was";
    EXPECT_EQ(1u, SessionFiles().size()) << "the copy it went on in stayed behind";
}

// A journal whose last record is torn, as a kill in the middle of its write leaves it: the
// edits of the whole records come back, and the box says that the last one did not.
TEST_F(ProgramFilesTest, AJournalWhoseLastRecordIsTornBringsBackTheOtherEditsAndSaysTheLastDidNot)
{
    std::string session;
    std::vector<size_t> records;
    std::vector<uint8_t> journal = KillAfterCues(12, session, records);
    ASSERT_FALSE(journal.empty());
    const size_t last = records.back();
    journal.resize(last + (journal.size() - last) / 2);
    WriteBytes(session, journal);
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        const std::string told = BoxOfTheSongsRecovery(program, frame);
        ASSERT_FALSE(told.empty()) << "not recovered, or recovered without a word";
        EXPECT_NE(told.find("11 edits"), std::string::npos) << told;
        EXPECT_NE(told.find("song.wav"), std::string::npos) << told;
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
}

// A journal whose first edit cannot be replayed: nothing comes back, and the box says so in
// words that name the document and the kept session file, which stays as it was.
TEST_F(ProgramFilesTest, AJournalWhoseFirstEditCannotBeReplayedSaysWhoseWorkStaysAndWhere)
{
    std::string session;
    const std::vector<uint8_t> journal = KillAfterCuesBreakingRecord(2, 1, session);
    ASSERT_FALSE(journal.empty());
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "no recovery dialog or no main frame";
        std::string told;
        ASSERT_TRUE(WaitFor([&] { return !(told = AnswerMessageBox(program)).empty(); })) << "no box";
        EXPECT_NE(told.find("song.wav"), std::string::npos) << told;
        EXPECT_NE(told.find(session.substr(session.find_last_of('\\') + 1)), std::string::npos) << told;
        EXPECT_FALSE(kvtest::HasChildTitled(frame, "song.wav"));
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    EXPECT_TRUE(FileBytes(session) == journal) << "the session's journal was not kept as it was";
}

TEST_F(ProgramFilesTest, TheStartRemovesScratchFilesOfKilledRunsAndSavesThatNothingHolds)
{
    // Left by killed saves beside the song, and by a killed run in the temporary folder; one
    // held by another program, and files of other names.
    const std::string killedSave = scratch_.File("NY1A2B.tmp"), held = scratch_.File("NY77.tmp"),
                      notOurs = scratch_.File("NYnotes.tmp"), text = scratch_.File("NY1A2C.txt"),
                      killedRun = SessionFolder() + "KMTF00D.tmp";
    CreateDirectoryA(SessionFolder().c_str(), nullptr); // the program makes it at its first start
    for (const std::string& path : {killedSave, held, notOurs, text, killedRun})
        WriteBytes(path, std::vector<uint8_t>(64, 1));
    HANDLE holding = CreateFileA(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holding, INVALID_HANDLE_VALUE);
    Sleep(100); // written before the program starts
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        ASSERT_NE(frame, nullptr) << "no main frame or no song window";
        EXPECT_TRUE(WaitFor([&] { return !Exists(killedSave) && !Exists(killedRun); }))
            << "a killed save's or run's scratch file stayed";
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    CloseHandle(holding);
    EXPECT_TRUE(Exists(held)) << "a file held open was deleted";
    EXPECT_TRUE(Exists(notOurs));
    EXPECT_TRUE(Exists(text));
}

// A run killed while it made a document's journal leaves a session file without the document's
// record: made but empty, with the journal's header alone, or with the record cut short. No work
// is in it: the start offers nothing, removes it, and so is free to remove the run's scratch files.
TEST_F(ProgramFilesTest, SessionFilesKilledBeforeTheirDocumentsRecordAreRemovedWithoutAsking)
{
    CreateDirectoryA(SessionFolder().c_str(), nullptr);
    std::vector<uint8_t> header(16, 0xFF); // a journal's header claims all the file holds
    std::memcpy(header.data(), "KSCMKSTM", 8);
    std::vector<uint8_t> cut = header;
    const uint8_t record[16] = {'K', 'S', 'C', 'M', 'K', 'D', 'O', 'C', 0x64, 0x06}; // 1636 bytes
    cut.insert(cut.end(), record, record + sizeof record);
    const char version[] = "5.00";
    cut.insert(cut.end(), version, version + sizeof version);
    cut.resize(300, 0);
    const std::string empty = SessionFolder() + "KVCA1.tmp", bare = SessionFolder() + "KVCA2.tmp",
                      torn = SessionFolder() + "KVCA3.tmp", scratch = SessionFolder() + "KMTF00E.tmp";
    WriteBytes(empty, {});
    WriteBytes(bare, header);
    WriteBytes(torn, cut);
    WriteBytes(scratch, std::vector<uint8_t>(64, 1));
    Sleep(100); // written before the program starts
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(WaitFor([&] { return !Exists(scratch); })) << "the run's scratch file stayed";
        EXPECT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    for (const std::string& path : {empty, bare, torn})
        EXPECT_FALSE(Exists(path)) << path << " stayed";
}

// Another user's copy of the program may use the same folders: its scratch files of the moment
// look like those killed runs and saves left, so a start removes none while it runs.
TEST_F(ProgramFilesTest, TheStartRemovesNoScratchFilesWhileAnotherCopyRuns)
{
    const std::string save = scratch_.File("NY1A2B.tmp"), run = SessionFolder() + "KMTF00D.tmp";
    CreateDirectoryA(SessionFolder().c_str(), nullptr);
    for (const std::string& path : {save, run})
        WriteBytes(path, std::vector<uint8_t>(64, 1));
    // The other copy: a process of the program's name that never runs (this test program).
    kvtest::ScratchFolder elsewhere;
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string copy = elsewhere.File("KvSound5EU.exe");
    ASSERT_TRUE(CopyFileA(self, copy.c_str(), FALSE));
    std::string line = "\"" + copy + "\" --gtest_list_tests";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION other{};
    ASSERT_TRUE(CreateProcessA(copy.c_str(), &line[0], nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &other));
    Sleep(100); // written before the program starts
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = Start(program);
        EXPECT_NE(frame, nullptr);
        EXPECT_TRUE(WaitPastTheStartsCleanUp());
        EXPECT_TRUE(Exists(save)) << "a scratch file beside the song went while another copy ran";
        EXPECT_TRUE(Exists(run)) << "a scratch file in the temporary folder went while another copy ran";
        if (frame) {
            EXPECT_TRUE(CloseAnsweringNo(program, frame));
        }
    }
    TerminateProcess(other.hProcess, 1);
    WaitForSingleObject(other.hProcess, 10000);
    CloseHandle(other.hThread);
    CloseHandle(other.hProcess);
    DeleteFileA(run.c_str());
}

// A killed run's session file that another program holds open at the next start (a backup or a
// scanner reading it) cannot be offered then: it waits for a later start, and so do the scratch
// files of its run, which its edits (a recording's take) may need. They were removed, and the
// later recovery came back without them.
TEST_F(ProgramFilesTest, ASessionFileAnotherProgramHoldsAtTheStartKeepsItsRunsScratchFilesForALaterStart)
{
    std::string session;
    std::vector<size_t> records;
    ASSERT_FALSE(KillAfterCues(2, session, records).empty());
    WriteBytes(SessionFolder() + "KMTF00D.tmp", std::vector<uint8_t>(64, 1)); // as a recording leaves its take
    std::vector<std::string> scratch = SessionFiles("NY*.tmp");
    scratch.push_back(SessionFolder() + "KMTF00D.tmp");
    ForgetTheInstance();
    HANDLE holding = CreateFileA(session.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holding, INVALID_HANDLE_VALUE);
    Sleep(100); // written before the program starts
    {
        ProgramProcess program(Program(), "\"" + song_ + "\"");
        HWND frame = StartOnSong(program);
        EXPECT_NE(frame, nullptr) << "no main frame or no song window";
        EXPECT_TRUE(WaitPastTheStartsCleanUp());
        for (const std::string& path : scratch)
            EXPECT_TRUE(Exists(path)) << path << " went while its session waited";
        if (frame) {
            EXPECT_TRUE(CloseAnsweringNo(program, frame));
        }
    }
    CloseHandle(holding);
    EXPECT_TRUE(Exists(session));
    {
        ProgramProcess program(Program());
        HWND frame = StartRecovering(program);
        ASSERT_NE(frame, nullptr) << "the session was not offered once let go of";
        EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav *"); }))
            << AnswerOtherBox(program, IDOK);
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    DeleteFileA((SessionFolder() + "KMTF00D.tmp").c_str());
}

// A new song saved under a name at the exit's question is among the documents the next start
// opens again: the list of them was written before the question, when the song had no name.
TEST_F(ProgramFilesTest, ANewSongSavedAtTheExitsQuestionOpensAgainAtTheNextStart)
{
    const std::string tone = scratch_.File("tone.wav"), kept = scratch_.File("kept.kvs");
    ASSERT_TRUE(kvtest::WriteWav16(tone, 1, 44100, std::vector<int16_t>(kFrames, 3000)));
    {
        // Opened from the menu: a start with no file named takes the list of the installation.
        ProgramProcess program(Program());
        HWND frame = StartWithSong(program);
        ASSERT_NE(frame, nullptr);
        Command(frame, ID_FILE_NEW);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1"); }));
        PostMessageA(frame, WM_COMMAND, kImport, 0);
        ASSERT_TRUE(ChooseInFileDialog(program, tone));
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "Sound1 *") && program.Boxes().empty(); }))
            << AnswerOtherBox(program, IDOK);

        PostMessageA(frame, WM_CLOSE, 0, 0);
        std::string asked;
        ASSERT_TRUE(WaitFor([&] { return !(asked = AnswerOtherBox(program, IDYES)).empty(); })) << "no question";
        EXPECT_NE(asked.find("Sound1"), std::string::npos) << asked;
        ASSERT_TRUE(ChooseInFileDialog(program, kept));
        ASSERT_TRUE(WaitFor([&] { return program.WaitForExit(0); }, 20000)) << AnswerOtherBox(program, IDOK);
    }
    ASSERT_TRUE(Exists(kept));
    ProgramProcess program(Program());
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "kept.kvs"); })) << "the saved song did not open";
    EXPECT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "song.wav"); }));
    ASSERT_TRUE(CloseAnsweringNo(program, frame));
}

// A copy of a 44,100 Hz sound pasted into a 96,000 Hz song comes in converted, a part frame
// counted whole, and stands selected: Delete then takes exactly the pasted sound away, and the
// song saved is the song as it was. The selection was one frame short, so its last frame stayed.
TEST_F(ProgramFilesTest, APasteOfAnotherRateDeletedAgainLeavesTheSongAsItWas)
{
    const std::string tone = scratch_.File("tone.wav"), fast = scratch_.File("fast.wav");
    const std::string saved = scratch_.File("saved.wav");
    std::vector<int16_t> song(kFrames), copied(500);
    for (size_t i = 0; i < song.size(); ++i)
        song[i] = int16_t(int(i) * 3 - 6000);
    for (size_t i = 0; i < copied.size(); ++i)
        copied[i] = int16_t(9000 - int(i) * 17);
    ASSERT_TRUE(kvtest::WriteWav16(fast, 1, 96000, song));
    ASSERT_TRUE(kvtest::WriteWav16(tone, 1, 44100, copied)); // 1088.4 frames at 96,000 Hz
    ProgramProcess program(Program(), "\"" + tone + "\"");
    HWND frame = Start(program);
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "tone.wav"); }));
    Command(frame, ID_EDIT_SELECT_ALL);
    Command(frame, ID_EDIT_COPY);
    ASSERT_TRUE(OpenThroughDialog(program, frame, fast, "fast.wav")) << AnswerOtherBox(program, IDOK);

    PostMessageA(frame, WM_COMMAND, ID_EDIT_PASTE, 0);
    std::string asked;
    ASSERT_TRUE(WaitFor([&] { return !(asked = AnswerOtherBox(program, IDYES)).empty(); })) << "no question";
    EXPECT_NE(asked.find("different sample rate"), std::string::npos) << asked;
    ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "fast.wav *") && program.Boxes().empty(); }))
        << AnswerOtherBox(program, IDOK);
    Command(frame, kDelete);
    ASSERT_TRUE(program.Boxes().empty()) << kvtest::BoxText(program.Boxes().front());
    ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, saved));
    ASSERT_TRUE(CloseAnsweringNo(program, frame));

    ReadBack back(saved);
    ASSERT_TRUE(back.Opened());
    ASSERT_EQ(1, back.Doc().GetTrackCount());
    EXPECT_EQ(kFrames, back.Length(0));
    EXPECT_TRUE(back.Samples(0) == song);
}

// A float song turned to 16 bits in the Sample Type dialog: every sample becomes its nearest
// 16-bit step. Each lies a quarter of a 24-bit step beside a half 16-bit step; rounded to 24
// bits on the way, half of them went a step off, to the even neighbour.
TEST_F(ProgramFilesTest, AFloatSongTurnedToSixteenBitsTakesTheNearestSteps)
{
    std::vector<uint8_t> floats;
    std::vector<int16_t> nearest;
    for (int k : {2, 3, -3, -4, 1000, 1001})
        for (double d : {0.25, -0.25}) {
            const float f = static_cast<float>(((k + 0.5) * 256 + d) / 8388608.0);
            const uint8_t* p = reinterpret_cast<const uint8_t*>(&f);
            floats.insert(floats.end(), p, p + 4);
            nearest.push_back(int16_t(d > 0 ? k + 1 : k));
        }
    const std::string song = scratch_.File("beside.wav"), saved = scratch_.File("sixteen.wav");
    ASSERT_TRUE(WriteWavOf(song, 3, 32, 1, 44100, floats));
    {
        ProgramProcess program(Program());
        HWND frame = Start(program);
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(OpenThroughDialog(program, frame, song, "beside.wav")) << AnswerOtherBox(program, IDOK);
        PostMessageA(frame, WM_COMMAND, kSampleType, 0);
        HWND dialog = program.WaitForBox();
        ASSERT_NE(dialog, nullptr) << "no Sample Type dialog";
        HWND bits = nullptr;
        ASSERT_TRUE(WaitFor([&] { return (bits = DescendantWithId(dialog, kBitsList)) != nullptr; }));
        // Home picks "8-bit", then Down the next entry, "16-bit".
        for (WPARAM key : {VK_HOME, VK_DOWN}) {
            PostMessageA(bits, WM_KEYDOWN, key, 0);
            PostMessageA(bits, WM_KEYUP, key, 0);
        }
        ASSERT_TRUE(WaitFor([&] { return SendMessageA(bits, CB_GETCURSEL, 0, 0) == 1; }));
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        ASSERT_TRUE(WaitFor([&] { return kvtest::HasChildTitled(frame, "beside.wav *") && program.Boxes().empty(); }))
            << AnswerOtherBox(program, IDOK);
        EXPECT_EQ(" 44,100Hz 16Bit", kvtest::DocumentStatusPart(program, frame, "beside.wav *", 1));
        ASSERT_TRUE(SaveThroughDialog(program, frame, ID_FILE_SAVE_AS, saved));
        ASSERT_TRUE(CloseAnsweringNo(program, frame));
    }
    ReadBack back(saved);
    ASSERT_TRUE(back.Opened());
    EXPECT_EQ(nearest, back.Samples(0));
}

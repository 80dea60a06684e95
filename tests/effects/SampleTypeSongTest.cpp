// Sample Type on a song as a user meets it: tracks of other widths, clips at offsets, an
// envelope, markers and a selection, converted through the real menu and dialog, then Undo
// and Redo from the Edit menu. What each track holds is read back and measured.
#include "DialogScript.h"
#include "DocCommandIds.h"
#include "GeneratorIds.h"
#include "HistorySteps.h"
#include "LabelRecord.h"
#include "MainFrameIds.h"
#include "ProgramFixture.h"
#include "TempFilePaths.h"
#include "resource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <thread>
#include <cstring>

using namespace fxtest;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The track's stored frames as floats (-1..1): the engine keeps 8 and 16 bits as they are and
// deeper samples as floats.
std::vector<float> Decode(const std::vector<uint8_t>& bytes, WORD bits)
{
    std::vector<float> out;
    const size_t width = bits == 8 ? 1 : bits == 16 ? 2 : 4;
    for (size_t i = 0; i + width <= bytes.size(); i += width) {
        const uint8_t* p = &bytes[i];
        if (bits == 8) {
            out.push_back((p[0] - 128) / 128.0f);
        } else if (bits == 16) {
            out.push_back(int16_t(p[0] | p[1] << 8) / 32768.0f);
        } else {
            float f = 0;
            std::memcpy(&f, p, 4);
            out.push_back(f);
        }
    }
    return out;
}

std::vector<int16_t> Tone(double hz, DWORD rate, int64_t frames, int channels, double amplitude)
{
    std::vector<int16_t> s;
    for (int64_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t(std::lround(amplitude * 32767 * std::sin(2 * kPi * hz * double(i) / rate))));
    return s;
}

// The tone's frequency and level over frames [from, to) of one channel: crossings of zero
// rising, counted between the first and the last, and the RMS.
struct Measured {
    double hz = 0, rms = 0;
};
Measured Measure(const std::vector<float>& s, int channels, int channel, int64_t from, int64_t to, DWORD rate)
{
    Measured m;
    int64_t first = -1, last = -1, cycles = 0;
    double sum = 0;
    for (int64_t i = from; i < to; ++i) {
        const float v = s[size_t(i * channels + channel)];
        sum += double(v) * v;
        if (i > from && s[size_t((i - 1) * channels + channel)] < 0 && v >= 0) {
            if (first < 0)
                first = i;
            else
                ++cycles;
            last = i;
        }
    }
    if (cycles > 0)
        m.hz = double(cycles) * rate / double(last - first);
    m.rms = std::sqrt(sum / double(to - from));
    return m;
}

// The first frame at or after from where any channel leaves silence.
int64_t SoundStart(const std::vector<float>& s, int channels, int64_t from)
{
    for (int64_t i = from; i * channels < int64_t(s.size()); ++i)
        for (int c = 0; c < channels; ++c)
            if (std::fabs(s[size_t(i * channels + c)]) > 0.01f)
                return i;
    return -1;
}

} // namespace

class SampleTypeSongTest : public ProgramTest {
protected:
    struct Point {
        LONGLONG at;
        float value;
        bool operator==(const Point& o) const { return at == o.at && value == o.value; }
    };
    // What a user can see of the song: format, each track's place, length and frames, the
    // volume envelope of track 1, the marks and the selection.
    struct Song {
        DWORD rate = 0;
        WORD bits = 0;
        int64_t length = 0;
        std::vector<LONGLONG> starts, lengths;
        std::vector<std::vector<uint8_t>> bytes;
        std::vector<Point> envelope;
        std::vector<std::pair<int64_t, int64_t>> marks;
        int64_t selStart = 0, selEnd = 0;
    };

    // The same song: type, length, places, every byte, envelope and marks (not the selection).
    static void ExpectSame(const Song& want, const Song& got, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(want.rate, got.rate);
        EXPECT_EQ(want.bits, got.bits);
        EXPECT_EQ(want.length, got.length);
        EXPECT_EQ(want.starts, got.starts);
        EXPECT_EQ(want.lengths, got.lengths);
        for (size_t t = 0; t < want.bytes.size() && t < got.bytes.size(); ++t)
            EXPECT_TRUE(want.bytes[t] == got.bytes[t]) << "track " << t << " byte for byte";
        EXPECT_EQ(want.bytes.size(), got.bytes.size());
        EXPECT_TRUE(want.envelope == got.envelope);
        EXPECT_EQ(want.marks, got.marks);
    }

    // A song at rate, 16 bits: track 0 stereo, a 1 kHz tone of 0.5 s at 0.5 s and another of
    // 0.25 s at 2 s; track 1 mono, 440 Hz for 1 s from 0 with a volume envelope; track 2
    // mono, 3 kHz for 0.5 s at 1.25 s. A cue at 1 s, a section 1.5 s to 2.5 s, the selection
    // 0.25 s to 0.75 s.
    void MakeSong(DWORD rate)
    {
        FileNew();
        main_->SendMessage(WM_COMMAND, ID_ADD_MONO_TRACK, 0);
        main_->SendMessage(WM_COMMAND, ID_ADD_MONO_TRACK, 0);
        ASSERT_EQ(3, doc_->GetTrackCount());
        // The empty song takes its rate as a user gives it one.
        if (rate != doc_->GetSamplesPerSec())
            RunSampleType(std::to_string(rate).c_str(), 16);
        ASSERT_EQ(rate, doc_->GetSamplesPerSec());
        ASSERT_EQ(1, doc_->GetTrackChannels(1));
        Put(0, Tone(1000, rate, rate / 2, 2, 0.5), rate / 2);
        Put(0, Tone(1000, rate, rate / 4, 2, 0.5), 2 * rate);
        Put(1, Tone(440, rate, rate, 1, 0.5), 0);
        Put(2, Tone(3000, rate, rate / 2, 1, 0.25), rate + rate / 4);
        IMtEnvelope* volume = doc_->GetTrackEditInterface(1, 0);
        ASSERT_NE(nullptr, volume);
        ASSERT_EQ(S_OK, volume->InsertPoint(rate / 4, 0.5f));
        ASSERT_EQ(S_OK, volume->InsertPoint(rate * 3 / 4, 1.0f));
        LabelRecord cue{0, kLabelCue, -1, rate, rate, "cue"};
        LabelRecord section{0, kLabelSection, -1, rate * 3 / 2, rate * 5 / 2, "section"};
        ASSERT_EQ(1, doc_->AddLabel(cue));
        ASSERT_EQ(1, doc_->AddLabel(section));
        doc_->GetSelection()->SetTrackSelected(-1, TRUE);
        doc_->GetSelection()->SetSelection(rate / 4, rate * 3 / 4, TRUE);
        doc_->GetHistory()->Clear();
        doc_->SetModifiedFlag(FALSE);
        Pump();
    }
    void Put(int track, const std::vector<int16_t>& samples, int64_t offset)
    {
        std::vector<uint8_t> bytes(samples.size() * 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        PutFrames(doc_, track, bytes, scratch_.File("put" + std::to_string(++serial_) + ".raw"), offset);
    }
    Song Look()
    {
        Song s;
        s.rate = doc_->GetSamplesPerSec();
        s.bits = doc_->GetBitsPerSample();
        s.length = doc_->GetLength();
        for (int i = 0; i < doc_->GetTrackCount(); ++i) {
            s.starts.push_back(doc_->GetTrackExtent(i, -1));
            LONGLONG length = 0;
            doc_->GetTrack(i)->GetLength(&length);
            s.lengths.push_back(length);
            s.bytes.push_back(ReadTrackBytes(doc_, i));
        }
        ComRef<IMtEnvelopePointEnum> points;
        if (SUCCEEDED(doc_->GetTrackEditInterface(1, 0)->EnumPoints(points.Out()))) {
            MtEnvelopePointItem p{};
            LONGLONG at = 0;
            while (points->Next(&p) == S_OK)
                s.envelope.push_back({at += p.distance, p.value});
        }
        LabelRecord r{};
        for (int id = 1; doc_->FindLabelById(id, &r); ++id)
            if (r.id > 0 && (r.kind & 0xFF) != kLabelTrack)
                s.marks.push_back({r.start, r.end});
        doc_->GetSelection()->GetSelection(&s.selStart, &s.selEnd);
        return s;
    }
    // Sample Type from the menu: the rate typed into the page's box and the depth chosen from
    // its list, then OK (or Cancel).
    void RunSampleType(const char* rate, WORD bits, bool ok = true)
    {
        ASSERT_TRUE(OpenToItem(ID_SAMPLE_TYPE));
        bool done = false;
        Script script({[&] {
            HWND d = FindDialogWith(IDC_SAMPLE_TYPE_HELP);
            HWND rateBox = d ? FindChild(d, 1001) : nullptr;
            HWND bitList = d ? FindChild(d, 1002) : nullptr;
            if (!rateBox || !bitList || !::IsWindowVisible(d))
                return false;
            HWND page = ::GetParent(rateBox);
            ::SetWindowTextA(rateBox, rate);
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1001, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(rateBox));
            const std::vector<std::string> depths = ComboItems(bitList);
            for (size_t i = 0; i < depths.size(); ++i)
                if (std::atoi(depths[i].c_str()) == bits)
                    ::SendMessageA(bitList, CB_SETCURSEL, i, 0);
            ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(1002, CBN_SELCHANGE), reinterpret_cast<LPARAM>(bitList));
            Click(d, ok ? IDOK : IDCANCEL);
            done = true;
            return true;
        }});
        ChooseItem(ID_SAMPLE_TYPE);
        EXPECT_TRUE(done);
        EXPECT_FALSE(script.TimedOut());
        Pump();
    }
    void Undo()
    {
        ASSERT_TRUE(OpenToItem(ID_EDIT_UNDO));
        ChooseItem(ID_EDIT_UNDO);
        Pump();
    }
    void Redo()
    {
        ASSERT_TRUE(OpenToItem(ID_EDIT_REDO));
        ChooseItem(ID_EDIT_REDO);
        Pump();
    }
};

TEST_F(SampleTypeSongTest, ASongConvertsWithItsPlacesMarksAndTonesAndUndoRedoBringEachBack)
{
    struct Case {
        DWORD from, to;
        WORD bits;
    };
    for (const Case& c :
         {Case{44100, 48000, 16}, Case{48000, 22050, 8}, Case{22050, 96000, 24}, Case{96000, 44100, 32}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " Hz, " + std::to_string(c.bits) +
                     " bits");
        ASSERT_NO_FATAL_FAILURE(MakeSong(c.from));
        const Song before = Look();
        RunSampleType(std::to_string(c.to).c_str(), c.bits);
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        const Song after = Look();
        ASSERT_EQ(c.to, after.rate);
        ASSERT_EQ(c.bits, after.bits);
        EXPECT_EQ(std::vector<std::string>{"Resampling"}, kvtest::UndoNames(doc_->GetHistory()));
        auto scaled = [&](int64_t at) { return at * c.to / c.from; };
        const int channels[] = {2, 1, 1};
        for (int t = 0; t < 3; ++t) {
            SCOPED_TRACE("track " + std::to_string(t));
            EXPECT_EQ(scaled(before.starts[t]), after.starts[t]) << "the track's place";
            EXPECT_NEAR(double(before.lengths[t]) * c.to / c.from, double(after.lengths[t]), 1.0);
            const std::vector<float> now = Decode(after.bytes[t], after.bits);
            ASSERT_EQ(size_t(after.lengths[t] * channels[t]), now.size());
            const std::vector<float> was = Decode(before.bytes[t], before.bits);
            // The sound in the middle of its first stretch: the same pitch, the same level.
            const int64_t b0 = SoundStart(was, channels[t], 0), a0 = SoundStart(now, channels[t], 0);
            const double hz[] = {1000, 440, 3000};
            const int64_t span = t == 0 ? c.from / 2 : t == 1 ? c.from : c.from / 2;
            const Measured mb = Measure(was, channels[t], 0, b0 + span / 4, b0 + span * 3 / 4, c.from);
            const Measured ma =
                Measure(now, channels[t], channels[t] - 1, a0 + scaled(span) / 4, a0 + scaled(span) * 3 / 4, c.to);
            EXPECT_NEAR(hz[t], ma.hz, 0.5) << "pitch";
            EXPECT_NEAR(20 * std::log10(mb.rms), 20 * std::log10(ma.rms), 0.1) << "level in dB";
            // Within a sample of the slower rate: the interpolated rise crosses the threshold
            // up to a source sample early.
            EXPECT_NEAR(double(scaled(before.starts[t] + b0) - after.starts[t]), double(a0),
                        2.0 + double(std::max(c.to, c.from)) / std::min(c.to, c.from))
                << "the sound starts where it did in time";
        }
        // The second stretch of track 0 at 2 s, its place in time kept.
        const std::vector<float> track0 = Decode(after.bytes[0], after.bits);
        const int64_t second = SoundStart(track0, 2, scaled(c.from / 2) + 200);
        EXPECT_NEAR(double(c.to * 2 - after.starts[0]), double(second), 3.0) << "the second clip";
        ASSERT_EQ(before.marks.size(), after.marks.size());
        for (size_t i = 0; i < before.marks.size(); ++i) {
            EXPECT_EQ(scaled(before.marks[i].first), after.marks[i].first) << "mark " << i;
            EXPECT_EQ(scaled(before.marks[i].second), after.marks[i].second) << "mark " << i;
        }
        ASSERT_EQ(before.envelope.size(), after.envelope.size());
        for (size_t i = 0; i < before.envelope.size(); ++i) {
            EXPECT_NEAR(double(scaled(before.envelope[i].at)), double(after.envelope[i].at), 1.0) << "point " << i;
            EXPECT_EQ(before.envelope[i].value, after.envelope[i].value) << "point " << i;
        }
        EXPECT_NEAR(double(before.length) * c.to / c.from, double(after.length), 1.0);

        Undo();
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        ExpectSame(before, Look(), "undone");

        Redo();
        EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
        boxes_.clear();
        ExpectSame(after, Look(), "redone");
        CloseDocument();
    }
}

// The document's own type chosen again, or Cancel: nothing changes, no step, no progress.
TEST_F(SampleTypeSongTest, TheCurrentTypeAgainOrCancelChangesNothingAndShowsNoProgress)
{
    ASSERT_NO_FATAL_FAILURE(MakeSong(44100));
    const Song before = Look();
    static int opened = 0;
    static UINT openMessage = ::RegisterWindowMessageA("MsgOpenProgress");
    static HWND mainWindow = main_->m_hWnd;
    opened = 0;
    HHOOK hook = ::SetWindowsHookExA(
        WH_CALLWNDPROC,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(l);
            if (code >= 0 && (m->message == openMessage || (m->hwnd == mainWindow && m->message == WM_USER + 10)))
                ++opened;
            return ::CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, ::GetCurrentThreadId());
    ASSERT_NE(nullptr, hook);
    RunSampleType("44100", 16);
    RunSampleType("48000", 24, false);
    ::UnhookWindowsHookEx(hook);
    EXPECT_EQ(0, opened) << "progress reported";
    EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
    EXPECT_EQ(0, kvtest::UndoSteps(doc_->GetHistory()));
    const Song after = Look();
    ExpectSame(before, after, "unchanged");
    EXPECT_EQ(before.selStart, after.selStart);
    EXPECT_EQ(before.selEnd, after.selEnd);
    EXPECT_FALSE(doc_->IsModified());
    CloseDocument();
}

// Cancel pressed on the progress window while a long song converts, or the temporary folder
// taken away under the conversion: the song stays as it was, with no step to undo and no
// file of the conversion left behind.
TEST_F(SampleTypeSongTest, ACancelOrALostTemporaryFolderPartWayLeavesTheSongAsItWas)
{
    struct Case {
        const char* what;
        bool cancel;
    };
    for (const Case& c : {Case{"cancel", true}, Case{"folder gone", false}}) {
        SCOPED_TRACE(c.what);
        SetSettingInt(kSettingsSection, "DefaultSamplesPerSec", 44100);
        FileNew();
        main_->SendMessage(WM_COMMAND, ID_ADD_MONO_TRACK, 0);
        main_->SendMessage(WM_COMMAND, ID_ADD_MONO_TRACK, 0);
        for (int t = 0; t < 3; ++t)
            Put(t, Tone(440.0 * (t + 1), 44100, 44100 * 40, t == 0 ? 2 : 1, 0.5), 44100 * t);
        LabelRecord cue{0, kLabelCue, -1, 44100, 44100, "cue"};
        ASSERT_EQ(1, doc_->AddLabel(cue));
        doc_->GetHistory()->Clear();
        Pump();
        const Song before = Look();
        TempFilePaths temp;
        const std::string folder = temp.GetFolder();
        const std::set<std::string> files = FilesIn(folder);
        std::string trimmed = folder;
        while (!trimmed.empty() && (trimmed.back() == '\\' || trimmed.back() == '/'))
            trimmed.pop_back();
        const std::string moved = trimmed + ".gone";

        // The user's hand: waits for the progress window of this thread, then acts once.
        const DWORD ui = ::GetCurrentThreadId();
        std::atomic<bool> stop{false}, acted{false};
        std::thread hand([&] {
            while (!stop && !acted) {
                struct Find {
                    HWND found = nullptr;
                } find;
                ::EnumThreadWindows(
                    ui,
                    [](HWND w, LPARAM p) -> BOOL {
                        if (::IsWindowVisible(w) && ::GetDlgItem(w, IDCANCEL) && !::GetDlgItem(w, IDOK)) {
                            reinterpret_cast<Find*>(p)->found = w;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&find));
                if (find.found) {
                    if (c.cancel)
                        ::PostMessageA(::GetDlgItem(find.found, IDCANCEL), BM_CLICK, 0, 0);
                    else
                        ::MoveFileA(trimmed.c_str(), moved.c_str());
                    acted = true;
                }
                ::Sleep(10);
            }
        });
        RunSampleType("48000", 24);
        stop = true;
        hand.join();
        if (!c.cancel && ::GetFileAttributesA(moved.c_str()) != INVALID_FILE_ATTRIBUTES) {
            // The folder back where it was, with whatever the program made meanwhile beside it.
            ::RemoveDirectoryA(trimmed.c_str());
            ::MoveFileA(moved.c_str(), trimmed.c_str());
        }
        EXPECT_TRUE(acted) << "no progress window";
        if (c.cancel)
            EXPECT_TRUE(boxes_.empty()) << boxes_[0];
        else
            EXPECT_FALSE(boxes_.empty()) << "the failure said nothing";
        boxes_.clear();
        const Song after = Look();
        EXPECT_EQ(0, kvtest::UndoSteps(doc_->GetHistory()));
        ExpectSame(before, after, c.what);
        EXPECT_EQ(files, FilesIn(folder)) << "files of the conversion left";
        CloseDocument();
    }
}

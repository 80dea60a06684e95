// The track header's buttons under real presses: a click toggles, a press taken away before
// the release does nothing, Shift+click on mute sets every track; and a label name that fills
// its whole record draws without reading past it.
#include "ViewFixture.h"

#include "KsMultiTrack.h"
#include "KsMultiTrackLoader.h"
#include "LabelTable.h"
#include "ViewDialogs.h"
#include "ViewIds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
LPARAM At(int x, int y)
{
    return MAKELPARAM(x, y);
}
} // namespace

TEST_F(ViewTest, HeaderButtonsActOnlyWhenReleasedWhereTheyWerePressed)
{
    ASSERT_NE(NewDocument(), nullptr);
    ComRef<IMtTrack> second;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 1, second.Out(), -1));
    view_->RecalcLayout();
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    ASSERT_NE(header, nullptr);
    RECT track = view_->GetTrackRect(0);
    int x = 93 + 4, y = track.top + 5 + 4; // inside the mute button

    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    ::SendMessageA(header, WM_LBUTTONUP, 0, At(x, y));
    EXPECT_TRUE(doc_->GetTrackFlag(0, kMtFlagMute));

    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    ::SendMessageA(header, WM_MOUSEMOVE, MK_LBUTTON, At(x + 60, y + 20));
    ::SendMessageA(header, WM_LBUTTONUP, 0, At(x + 60, y + 20));
    EXPECT_TRUE(doc_->GetTrackFlag(0, kMtFlagMute)) << "released away from the button";

    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, At(x, y));
    ::SendMessageA(header, WM_LBUTTONUP, MK_SHIFT, At(x, y));
    EXPECT_FALSE(doc_->GetTrackFlag(0, kMtFlagMute));
    EXPECT_FALSE(doc_->GetTrackFlag(1, kMtFlagMute));

    LabelRecord label{};
    doc_->GetLabels().GetTrackLabel(0, &label);
    memset(label.name, 'N', sizeof label.name); // no terminator at all
    doc_->GetLabels().SetTrackLabel(label);
    ::RedrawWindow(header, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(::IsWindow(header));
}

namespace {
// The program's Set Track Label dialog, answered with a fixed text.
class LabelAnswer {
public:
    explicit LabelAnswer(std::string answer)
    {
        ViewDialogs dialogs = GetViewDialogs();
        dialogs.trackLabel = [this, answer](CNyMultiTrackView*, std::string* label) {
            shown.push_back(*label);
            *label = answer;
            return true;
        };
        SetViewDialogs(dialogs);
    }
    ~LabelAnswer() { SetViewDialogs({}); }
    std::vector<std::string> shown;
};

std::string TrackName(CNyMultiTrackDoc* doc, int track)
{
    LabelRecord label{};
    doc->GetLabels().GetTrackLabel(track, &label);
    return std::string(label.name, strnlen(label.name, sizeof label.name));
}
} // namespace

// A double click on the name renames through one "Properties" step; the same text makes none,
// and a name longer than the record keeps its terminator.
TEST_F(ViewTest, ADoubleClickOnTheNameRenamesTheTrackAsOneUndoStep)
{
    ASSERT_NE(NewDocument(), nullptr);
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    RECT track = view_->GetTrackRect(0);
    const int x = 11 + 10, y = track.top + 25 + 4; // inside the name
    const std::string before = TrackName(doc_, 0);
    const auto doubleClick = [&] {
        ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(x, y));
        ::SendMessageA(header, WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(x, y));
    };
    const int steps = UndoSteps(doc_->GetHistory());
    {
        LabelAnswer answer("Lead vocal");
        doubleClick();
        ASSERT_EQ(answer.shown.size(), 1u);
        EXPECT_EQ(answer.shown[0], before);
    }
    EXPECT_EQ(TrackName(doc_, 0), "Lead vocal");
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), steps + 1);
    EXPECT_TRUE(doc_->IsModified());
    {
        LabelAnswer same("Lead vocal");
        doubleClick();
    }
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), steps + 1) << "the same text made a step";
    {
        LabelAnswer longName(std::string(300, 'x'));
        doubleClick();
    }
    EXPECT_EQ(TrackName(doc_, 0), std::string(255, 'x'));
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(TrackName(doc_, 0), before);
}

// A double click that lands on no name renames nothing, even after an earlier single click on
// a name: below the last track, and on the header in a fade-handle edit mode.
TEST_F(ViewTest, ADoubleClickAwayFromTheNameAfterAClickOnItRenamesNothing)
{
    ASSERT_NE(NewDocument(), nullptr);
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    RECT track = view_->GetTrackRect(0);
    RECT client{};
    ::GetClientRect(header, &client);
    const int nameX = 11 + 10, nameY = track.top + 25 + 4;
    const int below = track.bottom + 10;
    ASSERT_LT(below, client.bottom);
    ASSERT_LT(view_->TrackFromY(below, 1), 0);
    struct Case {
        const char* what;
        int editMode, y;
    } const cases[] = {
        {"below the last track", 0, below},
        {"on the header in a fade-handle edit mode", 1, nameY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelAnswer answer("Renamed");
        const std::string before = TrackName(doc_, 0);
        ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(nameX, nameY));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(nameX, nameY));
        view_->SetEditMode(c.editMode);
        ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(nameX, c.y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(nameX, c.y));
        ::SendMessageA(header, WM_LBUTTONDBLCLK, MK_LBUTTON, At(nameX, c.y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(nameX, c.y));
        view_->SetEditMode(0);
        EXPECT_TRUE(answer.shown.empty()) << "the Set Track Label dialog opened";
        EXPECT_EQ(TrackName(doc_, 0), before);
    }
}

// Split and mix under real clicks: split makes one track per channel, mix folds them back;
// a track without sound offers neither.
TEST_F(ViewTest, SplitAndMixButtonsRunTheDocumentsSplitAndMixdown)
{
    ASSERT_NE(NewDocument(16), nullptr);
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    const auto click = [&](int track, int cellX) {
        RECT r = view_->GetTrackRect(track);
        const int x = cellX + 4, y = r.top + 42 + 4;
        ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
        ::SendMessageA(header, WM_LBUTTONUP, 0, At(x, y));
    };
    ComRef<IMtTrack> stereo;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 2, stereo.Out(), -1));
    view_->RecalcLayout();
    const int count = doc_->GetTrackCount();
    const int track = doc_->GetTrackChannels(0) == 2 ? 0 : 1;
    ASSERT_EQ(doc_->GetTrackChannels(track), 2);
    click(track, 34);
    EXPECT_EQ(doc_->GetTrackCount(), count) << "a track without sound was split";

    FillTrack(track, std::vector<int32_t>(4410, 1000), 16, 2);
    view_->RecalcLayout();
    click(track, 34);
    ASSERT_EQ(doc_->GetTrackCount(), count + 1);
    EXPECT_EQ(doc_->GetTrackChannels(track), 1);
    EXPECT_EQ(doc_->GetTrackChannels(track + 1), 1);

    const int steps = UndoSteps(doc_->GetHistory());
    view_->RecalcLayout();
    click(track + 1, 7);
    EXPECT_EQ(UndoSteps(doc_->GetHistory()), steps + 1) << "the mix made no step";
}

// The split makes its first channel track the lead; Undo gives the lead back to the track
// that had it, and Redo makes the split's lead again.
TEST_F(ViewTest, UndoOfASplitByItsButtonGivesTheLeadBackToTheTrackThatHadIt)
{
    ASSERT_NE(NewDocument(16), nullptr);
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    ComRef<IMtTrack> stereo;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 2, stereo.Out(), -1));
    const int count = doc_->GetTrackCount();
    ASSERT_GE(count, 2);
    const int track = doc_->GetTrackChannels(0) == 2 ? 0 : count - 1;
    ASSERT_EQ(doc_->GetTrackChannels(track), 2);
    FillTrack(track, std::vector<int32_t>(4410, 1000), 16, 2);
    const int lead = track == 0 ? count - 1 : 0;
    doc_->SetLeadTrack(lead);
    view_->RecalcLayout();
    RECT r = view_->GetTrackRect(track);
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(34 + 4, r.top + 42 + 4));
    ::SendMessageA(header, WM_LBUTTONUP, 0, At(34 + 4, r.top + 42 + 4));
    ASSERT_EQ(doc_->GetTrackCount(), count + 1) << "not split";
    EXPECT_EQ(doc_->GetLeadTrack(), track);

    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    ASSERT_EQ(doc_->GetTrackCount(), count);
    EXPECT_EQ(doc_->GetLeadTrack(), lead) << "the lead stayed with the split's track";
    ASSERT_EQ(S_OK, doc_->GetHistory()->Redo());
    EXPECT_EQ(doc_->GetLeadTrack(), track);
    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(doc_->GetLeadTrack(), lead);
}

// A 5.1 track of a 5.1 song split with its header's button: the song's six-channel mix still
// holds every channel at its own speaker, the rear pair in the rear.
TEST_F(ViewTest, AFivePointOneTrackSplitByItsButtonKeepsEveryChannelAtItsSpeaker)
{
    ASSERT_NE(NewDocument(16), nullptr);
    ASSERT_TRUE(doc_->SetEngineMode(1));
    ComRef<IMtTrack> six;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->InsertTrack(0, 6, six.Out(), 0));
    // Channel c holds (c + 1) * 1000 all through.
    std::vector<int16_t> frames;
    for (int f = 0; f < 4410; ++f)
        for (int c = 0; c < 6; ++c)
            frames.push_back(int16_t((c + 1) * 1000));
    const auto* bytes = reinterpret_cast<const uint8_t*>(frames.data());
    ASSERT_NO_FATAL_FAILURE(FillTrackRaw(0, std::vector<uint8_t>(bytes, bytes + 2 * frames.size()), 16, 6));
    view_->RecalcLayout();

    const int count = doc_->GetTrackCount();
    HWND header = ::GetDlgItem(view_->m_hWnd, kChildTrackHeader);
    const RECT r = view_->GetTrackRect(0);
    ::SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, At(34 + 4, r.top + 42 + 4));
    ::SendMessageA(header, WM_LBUTTONUP, 0, At(34 + 4, r.top + 42 + 4));
    ASSERT_EQ(count + 5, doc_->GetTrackCount()) << "the 5.1 track was not split";

    ComRef<IMtMixReader> mix;
    ASSERT_EQ(S_OK, doc_->GetTrackSet()->CreateMixReader(6, kMtMixAllTracks, mix.Out()));
    ASSERT_EQ(S_OK, mix->SetRange(0, 100));
    std::vector<float> out(100 * 6);
    DWORD read = 0;
    ASSERT_EQ(S_OK, mix->Read(out.data(), 100, &read));
    ASSERT_EQ(100u, read);
    const char* names[] = {"front left", "front right", "centre", "LFE", "rear left", "rear right"};
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR((c + 1) * 1000 / 32768.0, out[6 * 50 + size_t(c)], 1e-4) << names[c];
}

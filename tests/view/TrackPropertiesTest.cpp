// The track properties dialog driven through its controls: the volume spin's limits, a value
// out of range or no number at all refused with the focus on it, and an offset change that moves the track's
// labels (deleting one pushed before 0) in one undo step, also after a failed first attempt;
// an offset unit chosen with the mouse converts the typed offset and keeps the other fields;
// the arrows step from a value just typed.
#include "ViewFixture.h"

#include "RealInput.h"

#include "CommandInterfaces.h"
#include "LabelRecord.h"
#include "TrackPropertiesDialog.h"
#include "ViewIds.h"

#include <commctrl.h>

#include <cstring>

namespace {
std::string Text(HWND dialog, int id)
{
    char text[256] = "";
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void SetText(HWND dialog, int id, const char* text)
{
    ::SetDlgItemTextA(dialog, id, text);
    // Leaving the edit settles the spin's position from the text.
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

// A click on the upper (up) or lower (down) arrow of an up-down control.
void ClickSpin(HWND dialog, int id, bool up)
{
    HWND spin = ::GetDlgItem(dialog, id);
    RECT r;
    ::GetClientRect(spin, &r);
    LPARAM at = MAKELPARAM(r.right / 2, up ? 1 : r.bottom - 2);
    ::SendMessageA(spin, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessageA(spin, WM_LBUTTONUP, 0, at);
}

// Pumps this thread's messages until done() holds or the limit (a second) has gone; whether it held.
template <class Done>
bool PumpUntil(Done done, DWORD limitMs = 1000)
{
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < limitMs; ::Sleep(5)) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (done())
            return true;
    }
    return false;
}

// An entry of a drop-down list chosen with the mouse: a click opens the list, a click on the
// entry closes it.
void ChooseWithMouse(HWND combo, int entry)
{
    RECT r;
    ::GetWindowRect(combo, &r);
    kvtest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }))
        << "the list did not drop";
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ::GetComboBoxInfo(combo, &info);
    ::SendMessageA(info.hwndList, LB_GETITEMRECT, WPARAM(entry), reinterpret_cast<LPARAM>(&r));
    ::MapWindowPoints(info.hwndList, nullptr, reinterpret_cast<POINT*>(&r), 2);
    kvtest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ASSERT_TRUE(PumpUntil([&] { return ::SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0) == 0; }))
        << "the list stayed open";
    PumpUntil([] { return false; });
}

int AddLabel(CNyMultiTrackDoc* doc, int32_t kind, int64_t start, int64_t end)
{
    LabelRecord r{};
    r.kind = kind;
    r.trackId = doc->GetTrackId(0);
    r.start = start;
    r.end = end;
    strcpy(r.name, "L");
    doc->AddLabel(r);
    return r.id;
}
} // namespace

class TrackPropertiesTest : public ViewTest {
protected:
    void Open()
    {
        dialog_.SetView(view_);
        dialog_.SetTrack(0);
        ASSERT_TRUE(dialog_.CreateModeless(view_));
        hwnd_ = dialog_.m_hWnd;
    }
    void Ok() { ::SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }
    // A second dialog on the same track, to show what the first one applied.
    bool OpenAgain(CTrackPropertiesDialog& again)
    {
        again.SetView(view_);
        again.SetTrack(0);
        return again.CreateModeless(view_) != FALSE;
    }

    CTrackPropertiesDialog dialog_;
    HWND hwnd_ = nullptr;
};

TEST_F(TrackPropertiesTest, VolumeSpinStopsAtItsLimitsAndAnOutOfRangeValueIsRefused)
{
    ASSERT_NE(NewDocument(), nullptr);
    Open();
    SetText(hwnd_, IDC_TP_VOLUME, "3.51");
    ClickSpin(hwnd_, IDC_TP_VOLUME_SPIN, true);
    EXPECT_EQ(Text(hwnd_, IDC_TP_VOLUME), "3.52");
    ClickSpin(hwnd_, IDC_TP_VOLUME_SPIN, true);
    EXPECT_EQ(Text(hwnd_, IDC_TP_VOLUME), "3.52") << "stops at +3.52 dB";
    SetText(hwnd_, IDC_TP_VOLUME, "-80");
    ClickSpin(hwnd_, IDC_TP_VOLUME_SPIN, false);
    EXPECT_EQ(Text(hwnd_, IDC_TP_VOLUME), "-80.00") << "stops at -80.00 dB";

    SetText(hwnd_, IDC_TP_VOLUME, "3.53");
    Ok();
    ASSERT_TRUE(::IsWindow(hwnd_)) << "the dialog stays open";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], "An invalid value was entered.");
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd_, IDC_TP_VOLUME));

    // A box with no number in it is refused the same way, not read as 0 dB or centre.
    const struct {
        int field;
        const char* text;
    } unreadable[] = {{IDC_TP_VOLUME, "abc"}, {IDC_TP_VOLUME, ""}, {IDC_TP_PAN, "left"}, {IDC_TP_PAN, " "}};
    for (const auto& c : unreadable) {
        SCOPED_TRACE(c.text);
        SetText(hwnd_, IDC_TP_VOLUME, "3.51");
        SetText(hwnd_, IDC_TP_PAN, "0.00");
        SetText(hwnd_, c.field, c.text);
        const size_t before = boxes_.size();
        Ok();
        ASSERT_TRUE(::IsWindow(hwnd_));
        ASSERT_EQ(boxes_.size(), before + 1);
        EXPECT_EQ(boxes_.back(), "An invalid value was entered.");
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd_, c.field));
    }
    SetText(hwnd_, IDC_TP_PAN, "0.00");

    SetText(hwnd_, IDC_TP_VOLUME, "3.51");
    Ok();
    EXPECT_FALSE(::IsWindow(hwnd_)) << "3.51 dB is accepted";
}

// A value typed into the volume or pan box and then stepped with the arrows, as the user does:
// the click leaves the focus in the box, so the step must start from the typed value.
TEST_F(TrackPropertiesTest, TheArrowsStepFromTheValueJustTyped)
{
    ASSERT_NE(NewDocument(), nullptr);
    Open();
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    const struct {
        int edit, spin;
        std::initializer_list<WORD> keys;
        bool up;
        const char* shown;
    } cases[] = {
        {IDC_TP_VOLUME, IDC_TP_VOLUME_SPIN, {VK_OEM_MINUS, '6'}, true, "-5.99"},
        {IDC_TP_VOLUME, IDC_TP_VOLUME_SPIN, {'3', VK_OEM_PERIOD, '5', '2'}, true, "3.52"},
        {IDC_TP_VOLUME, IDC_TP_VOLUME_SPIN, {'9'}, false, "3.52"},
        {IDC_TP_PAN, IDC_TP_PAN_SPIN, {VK_OEM_MINUS, '4', '0'}, false, "-40.01"},
        {IDC_TP_PAN, IDC_TP_PAN_SPIN, {'1', '0', '0'}, true, "100.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        HWND edit = ::GetDlgItem(hwnd_, c.edit);
        RECT r;
        ::GetClientRect(edit, &r);
        kvtest::Click(kvtest::ScreenPoint(edit, r.right / 2, r.bottom / 2));
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit; }));
        kvtest::KeyStrokes().Press(VK_END).Down(VK_SHIFT).Press(VK_HOME).Up(VK_SHIFT).Press(c.keys).Send();
        ASSERT_TRUE(PumpUntil([&] { return Text(hwnd_, c.edit).size() == c.keys.size(); })) << Text(hwnd_, c.edit);
        HWND spin = ::GetDlgItem(hwnd_, c.spin);
        ::GetClientRect(spin, &r);
        kvtest::Click(kvtest::ScreenPoint(spin, r.right / 2, c.up ? r.bottom / 4 : r.bottom * 3 / 4));
        EXPECT_TRUE(PumpUntil([&] { return Text(hwnd_, c.edit) == c.shown; })) << Text(hwnd_, c.edit);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(TrackPropertiesTest, AnOffsetChangeMovesTheLabelsAndDeletesOnePushedBeforeZeroInOneStep)
{
    ASSERT_NE(NewDocument(), nullptr);
    std::vector<int32_t> frames(4000, 100);
    FillTrack(0, frames, 16);
    ASSERT_EQ(S_OK, doc_->GetTrack(0)->SetStartOffset(1000));
    int early = AddLabel(doc_, kLabelCue, 500, 500);
    int cue = AddLabel(doc_, kLabelCue, 1100, 1100);
    int section = AddLabel(doc_, kLabelSection, 1500, 1700);
    Open();

    // Seconds to samples: the same offset as a sample count.
    HWND unit = ::GetDlgItem(hwnd_, IDC_TP_OFFSET_UNIT);
    ::SendMessageA(unit, CB_SETCURSEL, 2, 0);
    ::SendMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(IDC_TP_OFFSET_UNIT, CBN_SELCHANGE), reinterpret_cast<LPARAM>(unit));
    EXPECT_EQ(Text(hwnd_, IDC_TP_OFFSET), "1000");

    // A first attempt that fails (a video file that is not there) keeps the dialog open; the
    // second must not carry the first attempt's label moves.
    std::string video = dialog_.GetPropertyCommand()->newVideoPath;
    dialog_.GetPropertyCommand()->newVideoPath = scratch_.File("missing.avi");
    SetText(hwnd_, IDC_TP_OFFSET, "200");
    Ok();
    ASSERT_TRUE(::IsWindow(hwnd_)) << "a failed transaction keeps the dialog open";
    LabelRecord r{};
    EXPECT_TRUE(doc_->FindLabelById(early, &r) && r.id > 0) << "nothing applied by the failed attempt";
    dialog_.GetPropertyCommand()->newVideoPath = video;
    Ok();
    ASSERT_FALSE(::IsWindow(hwnd_));

    EXPECT_EQ(doc_->GetTrackExtent(0, -1), 200);
    EXPECT_FALSE(doc_->FindLabelById(early, &r) && r.id > 0) << "pushed before 0: deleted";
    ASSERT_TRUE(doc_->FindLabelById(cue, &r));
    EXPECT_EQ(r.start, 300);
    ASSERT_TRUE(doc_->FindLabelById(section, &r));
    EXPECT_EQ(r.start, 700);
    EXPECT_EQ(r.end, 900);

    ASSERT_EQ(S_OK, doc_->GetHistory()->Undo());
    EXPECT_EQ(doc_->GetTrackExtent(0, -1), 1000);
    ASSERT_TRUE(doc_->FindLabelById(early, &r) && r.id > 0) << "one undo step brings everything back";
    EXPECT_EQ(r.start, 500);
    ASSERT_TRUE(doc_->FindLabelById(cue, &r));
    EXPECT_EQ(r.start, 1100);
}

// A label pasted into the box stops at the 255 characters a track's label holds, as the user sees
// before OK: the rest was dropped without a word when the dialog stored it.
TEST_F(TrackPropertiesTest, APastedLabelStopsAtTheLengthALabelHolds)
{
    ASSERT_NE(NewDocument(), nullptr);
    Open();
    std::string pasted(10000, 'p');
    pasted.replace(0, 3, "abc");
    ASSERT_TRUE(::OpenClipboard(hwnd_));
    ::EmptyClipboard();
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, pasted.size() + 1);
    std::memcpy(::GlobalLock(block), pasted.c_str(), pasted.size() + 1);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_TEXT, block);
    ::CloseClipboard();
    HWND label = ::GetDlgItem(hwnd_, IDC_TP_LABEL);
    ::SendMessageA(label, EM_SETSEL, 0, -1);
    ::SendMessageA(label, WM_PASTE, 0, 0);
    EXPECT_EQ(::GetWindowTextLengthA(label), 255);
    Ok();
    ASSERT_FALSE(::IsWindow(hwnd_));
    LabelRecord stored{};
    ASSERT_TRUE(doc_->GetTrackLabel(0, &stored));
    EXPECT_EQ(std::string(stored.name), pasted.substr(0, 255));
}

// The file's attributes lose the channel word the engine records with, and the comma and blank
// that joined it.
TEST_F(TrackPropertiesTest, TheAttributesDropTheRecordingChannelWordWithItsJoint)
{
    ASSERT_NE(NewDocument(), nullptr);
    const struct {
        WORD recordChannels;
        const char* description;
        const char* shown;
    } cases[] = {
        {2, "44100 Hz, 16 bit, Stereo", "44100 Hz, 16 bit"},
        {1, "22050 Hz, 8 bit, Mono", "22050 Hz, 8 bit"},
        {1, "44100 Hz, 16 bit, Stereo", "44100 Hz, 16 bit, Stereo"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(doc_->GetTrackSet()->SetRecordChannels(c.recordChannels), S_OK);
        lstrcpynA(doc_->GetFileInfo().description, c.description, sizeof doc_->GetFileInfo().description);
        Open();
        EXPECT_EQ(Text(hwnd_, IDC_TP_ATTRIBUTES), c.shown) << c.description;
        dialog_.DestroyWindow();
    }
}

// A unit chosen for the offset shows the offset typed so far in that unit, and what was typed
// into the other fields stays: the choice put back the label, volume, pan and offset the
// dialog had opened with.
// A level typed with a decimal comma (German or French settings) or a word after it is refused
// at OK with the dialog's message, not taken as its leading number ("-3,5" as -3.00 dB).
TEST_F(TrackPropertiesTest, ANumberTypedWithACommaOrAWordAfterItIsRefusedAtOk)
{
    ASSERT_NE(NewDocument(), nullptr);
    Open();
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    // Real input reaches the dialog late on a busy machine.
    const DWORD kInputMs = 10000;
    auto type = [&](int id, std::initializer_list<WORD> keys) {
        HWND edit = ::GetDlgItem(hwnd_, id);
        RECT r;
        ::GetClientRect(edit, &r);
        kvtest::Click(kvtest::ScreenPoint(edit, r.right / 2, r.bottom / 2));
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == edit; }, kInputMs));
        kvtest::KeyStrokes().Press(VK_END).Down(VK_SHIFT).Press(VK_HOME).Up(VK_SHIFT).Press(keys).Send();
        ASSERT_TRUE(PumpUntil([&] { return Text(hwnd_, id).size() == keys.size(); }, kInputMs)) << Text(hwnd_, id);
    };
    auto clickOk = [&] {
        HWND ok = ::GetDlgItem(hwnd_, IDOK);
        RECT r;
        ::GetClientRect(ok, &r);
        kvtest::Click(kvtest::ScreenPoint(ok, r.right / 2, r.bottom / 2));
    };
    const struct {
        int field;
        std::initializer_list<WORD> keys;
    } cases[] = {{IDC_TP_VOLUME, {VK_OEM_MINUS, '3', VK_OEM_COMMA, '5'}},
                 {IDC_TP_PAN, {VK_OEM_MINUS, '1', '2', VK_OEM_COMMA, '5'}},
                 {IDC_TP_VOLUME, {'2', 'D', 'B'}}};
    for (const auto& c : cases) {
        type(IDC_TP_VOLUME, {'0'});
        type(IDC_TP_PAN, {'0'});
        type(c.field, c.keys);
        const size_t before = boxes_.size();
        clickOk();
        ASSERT_TRUE(PumpUntil([&] { return boxes_.size() > before; }, kInputMs)) << Text(hwnd_, c.field);
        EXPECT_EQ(boxes_.back(), "An invalid value was entered.");
        ASSERT_TRUE(::IsWindow(hwnd_)) << "the dialog stays";
        EXPECT_EQ(::GetFocus(), ::GetDlgItem(hwnd_, c.field));
    }
    // The same value with a point is taken.
    type(IDC_TP_VOLUME, {VK_OEM_MINUS, '3', VK_OEM_PERIOD, '5'});
    type(IDC_TP_PAN, {VK_OEM_MINUS, '1', '2', VK_OEM_PERIOD, '5'});
    const size_t before = boxes_.size();
    clickOk();
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd_); }, kInputMs));
    EXPECT_EQ(boxes_.size(), before);
    CTrackPropertiesDialog again;
    ASSERT_TRUE(OpenAgain(again));
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_VOLUME), "-3.50");
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_PAN), "-12.50");
    again.DestroyWindow();
}

TEST_F(TrackPropertiesTest, ChoosingTheOffsetUnitKeepsWhatWasTyped)
{
    ASSERT_NE(NewDocument(), nullptr);
    FillTrack(0, std::vector<int32_t>(44100, 100), 16);
    Open();
    ::ShowWindow(hwnd_, SW_SHOW);
    ::SetForegroundWindow(hwnd_);
    HWND unit = ::GetDlgItem(hwnd_, IDC_TP_OFFSET_UNIT);
    ASSERT_EQ(Text(hwnd_, IDC_TP_OFFSET_UNIT), "Seconds");
    SetText(hwnd_, IDC_TP_LABEL, "Left voice");
    SetText(hwnd_, IDC_TP_VOLUME, "-6.00");
    SetText(hwnd_, IDC_TP_PAN, "25.00");
    SetText(hwnd_, IDC_TP_OFFSET, "1.5");

    const struct {
        int entry;
        const char* unit;
        const char* offset;
    } steps[] = {{2, "Samples", "66150"}, {1, "Milliseconds", "1500.0"}, {0, "Seconds", "1.500"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.unit);
        ChooseWithMouse(unit, step.entry);
        ASSERT_EQ(Text(hwnd_, IDC_TP_OFFSET_UNIT), step.unit);
        EXPECT_EQ(Text(hwnd_, IDC_TP_OFFSET), step.offset);
        EXPECT_EQ(Text(hwnd_, IDC_TP_LABEL), "Left voice");
        EXPECT_EQ(Text(hwnd_, IDC_TP_VOLUME), "-6.00");
        EXPECT_EQ(Text(hwnd_, IDC_TP_PAN), "25.00");
    }
    // A text that reads as no offset is left for OK to refuse, not replaced.
    SetText(hwnd_, IDC_TP_OFFSET, "soon");
    ChooseWithMouse(unit, 2);
    EXPECT_EQ(Text(hwnd_, IDC_TP_OFFSET), "soon");
    SetText(hwnd_, IDC_TP_OFFSET, "66150");

    Ok();
    ASSERT_FALSE(::IsWindow(hwnd_));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
    EXPECT_EQ(doc_->GetTrackExtent(0, -1), 66150);
    // Opened again, the dialog shows what the first one applied.
    CTrackPropertiesDialog again;
    ASSERT_TRUE(OpenAgain(again));
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_LABEL), "Left voice");
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_VOLUME), "-6.00");
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_PAN), "25.00");
    EXPECT_EQ(Text(again.m_hWnd, IDC_TP_OFFSET), "1.500");
    again.DestroyWindow();
}

// The program's own main frame with its real tool panes: where a first start puts them, that
// they know each other, and that the active multitrack view drives them all.
#include "BaseWin.h"
#include "BrowserStandIn.h"
#include "HelpLauncher.h"
#include "MainFrame.h"
#include "MainFrameIds.h"
#include "MarkerListDlg.h"
#include "MixerView.h"
#include "RecordStrip.h"
#include "TrackStrip.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyApp.h"
#include "NyControlView.h"
#include "NyMiniFrame.h"
#include "CaptionFrameHelper.h"
#include "PanesIds.h"
#include "RawClip.h"
#include "RealInput.h"
#include "PanePlacement.h"
#include "ProgramHosts.h"
#include "SelectionControlDlg.h"
#include "SelectionModel.h"
#include "TrackHeaderPane.h"
#include "ViewCore.h"
#include "Settings.h"
#include "ScreenShot.h"
#include "SkinTables.h"
#include "SettingsTestRoot.h"
#include "InProcessProgram.h"
#include "TestSupport.h"
#include "WavFile.h"
#include "FormatConverter.h"
#include "ProgressDlg.h"
#include "AppIds.h"
#include "ViewIds.h"
#include "DocCommandIds.h"
#include "DrawIds.h"
#include "HistorySteps.h"
#include "resource.h"
#include "SettingsIds.h"
#include "filedialogs/DialogScript.h"

#include <gtest/gtest.h>

#include <commctrl.h>
#include <mmsystem.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

class ProgramPanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = kvtest::StartInProcess(app_, boxes_);
        ASSERT_NE(frame_, nullptr);
    }
    void TearDown() override
    {
        kvtest::StopInProcess(app_);
    }
    // A click on the right arrow of the view's horizontal bar: whether the view then scrolls
    // away from its start (within half a second).
    bool RightArrowScrolls(CNyMultiTrackView* view)
    {
        HWND bar = view->GetHorzScrollBar().m_hWnd;
        const POINT arrow = kvtest::RightArrowOf(bar);
        kvtest::Click(kvtest::ScreenPoint(bar, arrow.x, arrow.y));
        MSG msg;
        for (int i = 0; i < 50 && view->GetFirstVisibleSample() == 0; ++i) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            ::Sleep(10);
        }
        return view->GetFirstVisibleSample() > 0;
    }
    static CRect WindowRect(CWnd* wnd)
    {
        CRect rect;
        wnd->GetWindowRect(&rect);
        return rect;
    }
    CNyMultiTrackView* FileNew()
    {
        frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
        CMDIChildWnd* child = frame_->MDIGetActive();
        return child ? dynamic_cast<CNyMultiTrackView*>(child->GetActiveView()) : nullptr;
    }
    // A new document whose mono track holds the seconds of a constant tone, from a raw file in
    // the folder.
    CNyMultiTrackView* FileNewWithTone(const kvtest::ScratchFolder& scratch, int seconds)
    {
        CNyMultiTrackView* view = FileNew();
        if (!view)
            return nullptr;
        CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
        const DWORD rate = doc->GetSamplesPerSec();
        const std::string path = scratch.File("tone.raw");
        {
            std::vector<int16_t> tone(size_t(rate) * size_t(seconds), 4000);
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size() * 2));
        }
        ComRef<IMtClip> clip;
        doc->GetTrack(0)->SetChannels(1);
        if (MakeRawClip(path, 1, 16, rate, clip) != S_OK || doc->GetTrack(0)->InsertClip(clip.Get(), 0, 0, 0) != S_OK)
            return nullptr;
        return view;
    }
    // A document of a tone of the given seconds and the Selection Control shown for it in
    // samples; the pane, or null.
    CSelectionControlDlg* ToneInTheSelectionControl(const kvtest::ScratchFolder& scratch, int seconds,
                                                    CNyMultiTrackView** view)
    {
        *view = FileNewWithTone(scratch, seconds);
        return *view ? SelectionControlInSamples() : nullptr;
    }
    // A one-second tone in the shown Selection Control with its second quarter selected; the
    // pane, or null.
    CSelectionControlDlg* SecondQuarterInTheSelectionControl(const kvtest::ScratchFolder& scratch,
                                                             CNyMultiTrackView** view)
    {
        CSelectionControlDlg* pane = ToneInTheSelectionControl(scratch, 1, view);
        if (!pane || !pane->IsWindowVisible())
            return nullptr;
        CNyMultiTrackDoc* doc = (*view)->GetMultiTrackDoc();
        const DWORD rate = doc->GetSamplesPerSec();
        doc->GetSelection()->SetSelection(rate / 4, rate / 2, TRUE);
        return pane;
    }
    // The text of a Selection Control field.
    static std::string FieldText(CSelectionControlDlg* pane, int id)
    {
        char buffer[64] = "";
        ::GetDlgItemTextA(pane->m_hWnd, id, buffer, sizeof buffer);
        return std::string(buffer);
    }
    // A document of a tone of the given seconds and the Marker List shown for it; the pane, or null.
    CMarkerListDlg* ToneInTheMarkerList(const kvtest::ScratchFolder& scratch, int seconds, CNyMultiTrackView** view)
    {
        *view = FileNewWithTone(scratch, seconds);
        CMarkerListDlg* markers = frame_->GetMarkerListPane();
        if (!*view || !markers)
            return nullptr;
        frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
        return markers;
    }
    // A cue of the first track at `at`: New Cue Point with that track's row chosen.
    static void NewFirstTrackCue(CNyMultiTrackView* view, int64_t at)
    {
        CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
        selection->SetAllTracksMode(FALSE);
        selection->SetRowRange(0, 0);
        selection->SetSelection(at, at, TRUE);
        view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    }
    // The marker list's positions in samples, as the user picks them in its unit box.
    // A tone of seconds in the shown Marker List, its times in samples; the list control.
    HWND MarkerListInSamples(const kvtest::ScratchFolder& scratch, int seconds, CNyMultiTrackView** view,
                             CMarkerListDlg** markers)
    {
        *markers = ToneInTheMarkerList(scratch, seconds, view);
        if (!*markers)
            return nullptr;
        ShowInSamples(*markers);
        return ::GetDlgItem((*markers)->m_hWnd, IDC_MARKER_LIST);
    }
    static void ShowInSamples(CMarkerListDlg* markers) { PickInComboByData(markers->m_hWnd, IDC_TIME_UNIT, 8); }
    // An item of a drop-down list chosen as the user picks it: selected, then told to its owner.
    static void PickInCombo(HWND owner, int id, int index)
    {
        HWND combo = ::GetDlgItem(owner, id);
        ::SendMessageA(combo, CB_SETCURSEL, WPARAM(index), 0);
        ::SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    // The item whose data is the given value (a unit's bit, 8 for samples) chosen likewise.
    static void PickInComboByData(HWND owner, int id, LRESULT data)
    {
        HWND combo = ::GetDlgItem(owner, id);
        for (LRESULT i = 0, n = ::SendMessageA(combo, CB_GETCOUNT, 0, 0); i < n; ++i)
            if (::SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == data)
                PickInCombo(owner, id, int(i));
    }
    // The program's own loop for a tenth of a second: a frame's border works from its message
    // filter.
    void Settle()
    {
        MSG msg;
        for (int i = 0; i < 10; ++i) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            ::Sleep(10);
        }
    }
    // A cell of the marker list as its list control shows it.
    static std::string Cell(HWND list, int row, int column)
    {
        char text[64] = "";
        LVITEMA item{};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // The Selection Control shown, its fields in samples as the user picks them in its combo.
    CSelectionControlDlg* SelectionControlInSamples()
    {
        CSelectionControlDlg* pane = frame_->GetSelectionPane();
        if (!pane)
            return nullptr;
        if (!pane->IsWindowVisible())
            frame_->SendMessage(WM_COMMAND, ID_VIEW_SELECTION_CONTROL, 0);
        PickInCombo(pane->m_hWnd, IDC_SELCTRL_UNIT, 3); // samples
        return pane;
    }

    // A field of the Selection Control focused with its text all selected, then the keys typed
    // into it through the system's input ('\t' Tab, '\n' Enter) and the program's messages
    // until they have all arrived.
    void TypeIntoField(CSelectionControlDlg* pane, int id, const std::string& keys)
    {
        HWND edit = ::GetDlgItem(pane->m_hWnd, id);
        ::SetFocus(edit);
        ::SendMessageA(edit, EM_SETSEL, 0, -1);
        std::vector<INPUT> input;
        for (char k : keys) {
            INPUT down{};
            down.type = INPUT_KEYBOARD;
            if (k == '\t' || k == '\n') {
                down.ki.wVk = k == '\t' ? VK_TAB : VK_RETURN;
            } else {
                down.ki.wScan = WORD(k);
                down.ki.dwFlags = KEYEVENTF_UNICODE;
            }
            INPUT up = down;
            up.ki.dwFlags |= KEYEVENTF_KEYUP;
            input.push_back(down);
            input.push_back(up);
        }
        ::SendInput(UINT(input.size()), input.data(), sizeof(INPUT));
        PumpUntilQuiet();
    }
    // The program's messages until no key or click has been waiting for a tenth of a second
    // (at most 5 s); timers go on arriving and are no sign of work left.
    void PumpUntilQuiet()
    {
        for (DWORD start = ::GetTickCount(), quiet = start; ::GetTickCount() - start < 5000;) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            if (::GetQueueStatus(QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE) & 0xFFFF)
                quiet = ::GetTickCount();
            if (::GetTickCount() - quiet > 100)
                break;
            ::Sleep(5);
        }
    }
    // The Ruler Units dialog run for the active document with a time unit radio and a frame
    // rate picked from its list; false when the dialog never showed.
    bool ChooseRulerUnits(int radio, int rateItem)
    {
        bool chosen = false;
        kvtest::TimerScript script([&] {
            HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
            if (!dialog)
                return false;
            ::SendMessageA(::GetDlgItem(dialog, radio), BM_CLICK, 0, 0);
            ::SendDlgItemMessageA(dialog, IDC_RULER_FPS, CB_SETCURSEL, WPARAM(rateItem), 0);
            ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            chosen = true;
            return true;
        });
        frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
        return chosen;
    }

    SettingsTestRoot root_;
    CNyApp app_;
    CMainFrame* frame_ = nullptr;
    std::vector<std::string> boxes_;
};

TEST_F(ProgramPanesTest, FirstStartPlacesTheRealPanesAtTheirMinimumSizeEachInAPlaceOfItsOwn)
{
    struct Spot {
        PaneKind kind;
        bool visible;
    };
    const Spot spots[] = {
        {PaneKind::Controller, true},
        {PaneKind::MarkerList, false},
        {PaneKind::Selection, true},
        {PaneKind::Mixer, true},
    };
    const CRect main = WindowRect(frame_);
    CRect client;
    ::GetWindowRect(frame_->m_hWndMDIClient, &client);
    std::vector<CRect> placed;
    for (const Spot& spot : spots) {
        SCOPED_TRACE(GetPaneInfo(spot.kind).valueName);
        ASSERT_NE(frame_->HeldPane(spot.kind), nullptr) << "made at start-up";
        CNyMiniFrame* pane = frame_->PaneFrame(spot.kind);
        ASSERT_NE(pane, nullptr);
        SIZE minimum, maximum;
        pane->GetSizeLimits(&minimum, &maximum);
        const CRect rect = WindowRect(pane);
        EXPECT_GE(rect.top, client.top) << "clear of the tool bar";
        for (const CRect& other : placed) {
            CRect meet;
            EXPECT_FALSE(meet.IntersectRect(rect, other));
        }
        placed.push_back(rect);
        EXPECT_EQ(rect.Size(), CSize(minimum));
        EXPECT_EQ(pane->IsWindowVisible() != FALSE, spot.visible);
    }
    // The getters give the real classes, and those know each other.
    CNyControlView* controller = frame_->GetControllerPane();
    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(static_cast<CWnd*>(controller), frame_->HeldPane(PaneKind::Controller));
    EXPECT_EQ(mixer->GetController(), controller);
    // The mixer's own limits from its making on (a track strip beside its fixed strips), not
    // the frame's narrower ones: the start lays the mixer out and paints it once.
    SIZE limit, limitMaximum, fitted, fittedMaximum;
    frame_->PaneFrame(PaneKind::Mixer)->GetSizeLimits(&limit, &limitMaximum);
    mixer->FitFrame();
    frame_->PaneFrame(PaneKind::Mixer)->GetSizeLimits(&fitted, &fittedMaximum);
    EXPECT_EQ(CSize(limit), CSize(fitted));
    EXPECT_EQ(CSize(limitMaximum), CSize(fittedMaximum));
    EXPECT_NE(frame_->GetSelectionPane(), nullptr);
    EXPECT_NE(frame_->GetMarkerListPane(), nullptr);
    LONG state = 0;
    EXPECT_EQ(S_OK, controller->GetEngineState(&state)) << "the controller holds the engine's transport";
    EXPECT_FALSE(frame_->IsEngineRunning());

    // A second request gives the same window where the user left it.
    CNyMiniFrame* selection = frame_->PaneFrame(PaneKind::Selection);
    selection->SetWindowPos(nullptr, main.left + 420, main.top + 330, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect moved = WindowRect(selection);
    CWnd* before = frame_->HeldPane(PaneKind::Selection);
    EXPECT_EQ(static_cast<CWnd*>(frame_->GetSelectionPane()), before);
    EXPECT_EQ(WindowRect(selection), moved);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Owned panes belong above their owner; a pane that took the activation while being arranged
// was left behind the main window once that window was activated again.
TEST_F(ProgramPanesTest, ArrangedPanesStayAboveTheMainWindowWhichKeepsTheActivation)
{
    const auto above = [](HWND upper, HWND lower) {
        for (HWND w = ::GetWindow(upper, GW_HWNDNEXT); w; w = ::GetWindow(w, GW_HWNDNEXT))
            if (w == lower)
                return true;
        return false;
    };
    const auto expectPanesAbove = [&](const char* when) {
        SCOPED_TRACE(when);
        for (PaneKind kind : {PaneKind::Controller, PaneKind::Selection, PaneKind::Mixer}) {
            SCOPED_TRACE(GetPaneInfo(kind).valueName);
            CNyMiniFrame* pane = frame_->PaneFrame(kind);
            ASSERT_NE(pane, nullptr);
            EXPECT_TRUE(pane->IsWindowVisible());
            EXPECT_TRUE(above(pane->m_hWnd, frame_->m_hWnd));
        }
    };
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
    expectPanesAbove("after start-up");
    frame_->ArrangeFloatingPanes(-1);
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd) << "arranging leaves the activation where it was";
    expectPanesAbove("after Arrange");
    ::SetForegroundWindow(frame_->m_hWnd);
    expectPanesAbove("after the main window is activated");
    // The idle tick that puts them back where Wine's desktop lifted the main window over them
    // leaves a right order and the activation alone.
    frame_->SendMessage(WM_TIMER, CMainFrame::kIdleTimerId);
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
    expectPanesAbove("after an idle tick");
}

// Panes are built hidden; a pane whose view or dialog took the focus then activated its hidden
// frame, and the main window that took the activation back was left above its own panes.
class ProgramStartActivationTest : public ProgramPanesTest {
protected:
    void SetUp() override
    {
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, Record, nullptr, ::GetCurrentThreadId());
        ProgramPanesTest::SetUp();
        ::UnhookWindowsHookEx(hook_);
    }
    static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        const bool activated = (message->message == WM_ACTIVATE && LOWORD(message->wParam) != WA_INACTIVE) ||
                               message->message == WM_SETFOCUS;
        const HWND root = ::GetAncestor(message->hwnd, GA_ROOT);
        if (code == HC_ACTION && activated && !::IsWindowVisible(root))
            hiddenActivations_.push_back(root);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    HHOOK hook_ = nullptr;
    static std::vector<HWND> hiddenActivations_;
};
std::vector<HWND> ProgramStartActivationTest::hiddenActivations_;

TEST_F(ProgramStartActivationTest, NoHiddenPaneIsActivatedOrFocusedWhileThePanesAreBuilt)
{
    for (PaneKind kind : {PaneKind::Controller, PaneKind::Selection, PaneKind::MarkerList, PaneKind::Mixer}) {
        SCOPED_TRACE(GetPaneInfo(kind).valueName);
        CNyMiniFrame* pane = frame_->PaneFrame(kind);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(std::count(hiddenActivations_.begin(), hiddenActivations_.end(), pane->m_hWnd), 0);
    }
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
}

TEST_F(ProgramPanesTest, TheActiveViewDrivesEveryPaneAndLetsGoWhenItCloses)
{
    CNyMultiTrackView* first = FileNew();
    ASSERT_NE(first, nullptr);
    CNyControlView* controller = frame_->GetControllerPane();
    CMixerView* mixer = frame_->GetMixerPane();
    CSelectionControlDlg* selection = frame_->GetSelectionPane();
    CMarkerListDlg* markers = frame_->GetMarkerListPane();
    ASSERT_TRUE(controller && mixer && selection && markers);
    for (ControllerViewLink* bound :
         {controller->GetActiveView(), mixer->GetView(), selection->GetView(), markers->GetView()})
        EXPECT_EQ(bound, first->GetPaneLink());
    EXPECT_EQ(mixer->GetDocument(), first->GetMultiTrackDoc());
    // The frame's per-view switches find the panes bound to the view.
    frame_->EnableControllerPanesForView(first, TRUE);
    EXPECT_FALSE(controller->IsWindowEnabled());
    frame_->EnableControllerPanesForView(first, FALSE);
    EXPECT_TRUE(controller->IsWindowEnabled());

    CNyMultiTrackView* second = FileNew();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    EXPECT_EQ(controller->GetActiveView(), second->GetPaneLink());
    EXPECT_EQ(mixer->GetView(), second->GetPaneLink());
    EXPECT_EQ(selection->GetView(), second->GetPaneLink());
    EXPECT_EQ(markers->GetView(), second->GetPaneLink());

    // Its transport state lives in the view the controller works for.
    second->TransportFlags() = 0;
    controller->ToggleLoop();
    EXPECT_NE(second->TransportFlags() & kTransportLoop, 0u);
    EXPECT_TRUE(controller->IsLooping());
    controller->ToggleLoop();

    // Closing the second document leaves no pane pointing at its view.
    const ControllerViewLink* gone = second->GetPaneLink();
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    for (ControllerViewLink* bound :
         {controller->GetActiveView(), mixer->GetView(), selection->GetView(), markers->GetView()})
        EXPECT_NE(bound, gone) << "a pane kept the closed view";
}

// The Controller at its first place near the screen's left edge, switched to its big panel by a
// click on its caption's layout button: the panel grows leftwards, keeping its right edge, but
// not off the screen (it went 76 pixels past the left edge, the counter's hours out of sight).
TEST_F(ProgramPanesTest, TheControllersBigPanelStaysOnTheScreen)
{
    CNyControlView* controller = frame_->GetControllerPane();
    ASSERT_NE(controller, nullptr);
    auto* pane = dynamic_cast<CNyMiniFrame*>(controller->GetParent());
    ASSERT_TRUE(pane && pane->IsWindowVisible() && controller->IsCompactSkin());
    const CRect before = WindowRect(pane);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ASSERT_TRUE(::GetMonitorInfoA(::MonitorFromWindow(pane->m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor));
    ASSERT_LT(before.left - monitor.rcWork.left, 100) << "not near the left edge";
    // The layout button's middle, found as the caption finds it.
    CaptionFrameHelper* caption = pane->GetCaptionHelper();
    CRect button(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
    for (int y = before.top; y < before.top + 30; ++y)
        for (int x = before.left; x < before.right; ++x) {
            caption->HitTestCaption(x, y);
            const int code = caption->GetCurrentCode();
            if (code == kCaptionLayout1 || code == kCaptionLayout2)
                button.SetRect(std::min<int>(button.left, x), std::min<int>(button.top, y),
                               std::max<int>(button.right, x), std::max<int>(button.bottom, y));
        }
    ASSERT_LE(button.left, button.right) << "no layout button on the caption";
    const POINT at = button.CenterPoint();
    ASSERT_EQ(::WindowFromPoint(at), pane->m_hWnd);
    kvtest::Click(at);
    MSG msg;
    for (int i = 0; i < 100 && controller->IsCompactSkin(); ++i) {
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
        ::Sleep(10);
    }
    ASSERT_FALSE(controller->IsCompactSkin()) << "the click did not switch the panel";
    const CRect after = WindowRect(pane);
    EXPECT_GT(after.Width(), before.Width());
    EXPECT_EQ(after.top, before.top);
    EXPECT_GE(after.left, monitor.rcWork.left);
    CRect client;
    controller->GetClientRect(&client);
    EXPECT_EQ(client.Size(), controller->GetPanelSize());
}

// The last document closed, the Controller's buttons show disabled at once: they stayed drawn
// as they were, Play, Stop, Record and a lit Loop looking live while taking no click.
TEST_F(ProgramPanesTest, TheControllerShowsItsButtonsDisabledWhenTheLastDocumentCloses)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = FileNewWithTone(scratch, 1);
    ASSERT_NE(view, nullptr);
    CNyControlView* controller = frame_->GetControllerPane();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->IsWindowVisible());
    view->SendMessage(WM_COMMAND, ID_TRANSPORT_WRITE_AUTOMATION, 0);
    view->SendMessage(WM_COMMAND, kCmdLoop, 0);
    ASSERT_TRUE(controller->IsLooping());
    // A button's pixels in the pane, and its skin frame on the panel (0 normal, 1 disabled, 4 lit).
    auto shown = [controller](UINT id) {
        const CRect r = controller->GetButtonRect(id);
        HDC dc = ::GetDC(controller->m_hWnd);
        const std::vector<uint32_t> all = kvtest::DcPixels(dc, r.right, r.bottom);
        ::ReleaseDC(controller->m_hWnd, dc);
        std::vector<uint32_t> out;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                out.push_back(all[size_t(y) * size_t(r.right) + size_t(x)] & 0xFFFFFF);
        return out;
    };
    auto frame = [controller](UINT id, int n) {
        const CRect r = controller->GetButtonRect(id);
        BITMAPINFO info = kvtest::TopDownInfo32(r.Width(), r.Height());
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        HGDIOBJ old = dc.SelectObject(bitmap);
        const bool compact = controller->IsCompactSkin();
        DrawSkinImagePart(&dc, compact ? kSkinCtrlBase : kSkinBctrlBase, 0, 0, r.left, r.top, r.Width(), r.Height());
        DrawSkinImagePart(&dc, int(id) + (compact ? 0 : 16), 0, 0, n * r.Width(), 0, r.Width(), r.Height());
        std::vector<uint32_t> out = kvtest::DcPixels(dc.GetSafeHdc(), r.Width(), r.Height());
        dc.SelectObject(old);
        ::DeleteObject(bitmap);
        for (uint32_t& p : out)
            p &= 0xFFFFFF;
        return out;
    };
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        app_.PumpMessage();
    ASSERT_TRUE(shown(kBtnPlay) == frame(kBtnPlay, 0));
    ASSERT_TRUE(shown(kBtnLoop) == frame(kBtnLoop, 4));

    view->GetMultiTrackDoc()->SetModifiedFlag(FALSE);
    frame_->SendMessage(WM_COMMAND, ID_FILE_CLOSE, 0);
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
        app_.PumpMessage();
    ASSERT_EQ(frame_->MDIGetActive(), nullptr);
    ASSERT_EQ(controller->GetActiveView(), nullptr);
    for (const UINT id : {kBtnPlay, kBtnStop, kBtnRecord, kBtnToStart, kBtnNextMarker})
        EXPECT_TRUE(shown(id) == frame(id, 1)) << "button " << id;
    EXPECT_TRUE(shown(kBtnLoop) == frame(kBtnLoop, 1));
}

// Closed with a document and every pane shown, the program takes each pane down once: the dialog
// panes go with their windows, and the main frame's end does not delete them a second time.
TEST_F(ProgramPanesTest, AProgramClosedWithEveryPaneShownEndsEachPaneOnceWithoutAFault)
{
    ASSERT_NE(FileNew(), nullptr);
    std::vector<HWND> panes;
    for (CWnd* pane : std::initializer_list<CWnd*>{frame_->GetControllerPane(), frame_->GetMixerPane(),
                                                   frame_->GetSelectionPane(), frame_->GetMarkerListPane()}) {
        ASSERT_NE(pane, nullptr);
        ::ShowWindow(::GetParent(pane->m_hWnd), SW_SHOWNOACTIVATE);
        panes.push_back(pane->m_hWnd);
    }
    const HWND main = frame_->m_hWnd;
    kvtest::AccessFaultCounter faults;
    frame_->SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(main));
    for (HWND pane : panes)
        EXPECT_FALSE(::IsWindow(pane));
    EXPECT_EQ(faults.Seen(), 0) << "the close ran into a freed object";
}

// The mixer at its narrowest shows a whole track strip, its "-inf." level text included: the
// strip's pixels above the scroll bar are those it shows with room to spare.
TEST_F(ProgramPanesTest, TheMixerAtItsMinimumWidthShowsAWholeTrackStrip)
{
    ASSERT_NE(FileNew(), nullptr);
    CMixerView* mixer = frame_->GetMixerPane();
    CNyMiniFrame* pane = frame_->PaneFrame(PaneKind::Mixer);
    ASSERT_TRUE(mixer && pane);
    ASSERT_GE(mixer->GetTrackStripCount(), 1);
    SIZE minimum, maximum;
    pane->GetSizeLimits(&minimum, &maximum);
    const auto stripPixels = [&](int width) {
        pane->SetWindowPos(nullptr, 0, 0, width, minimum.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        ::RedrawWindow(mixer->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        CTrackStrip* strip = mixer->GetTrackStrip(0);
        CRect rect(strip->GetOrigin(), strip->GetSize());
        // The strip scroll bar lies over the strips' foot and is as wide as the room it has.
        RECT bar{};
        ::GetWindowRect(::GetDlgItem(mixer->m_hWnd, 100), &bar);
        ::MapWindowPoints(nullptr, mixer->m_hWnd, reinterpret_cast<POINT*>(&bar), 2);
        rect.bottom = std::min<LONG>(rect.bottom, bar.top);
        CRect client;
        mixer->GetClientRect(&client);
        EXPECT_LE(rect.right, client.right) << "at width " << width;
        std::vector<COLORREF> pixels;
        HDC dc = ::GetDC(mixer->m_hWnd);
        for (int y = rect.top; y < rect.bottom; y += 2)
            for (int x = rect.left; x < rect.right; ++x)
                pixels.push_back(::GetPixel(dc, x, y));
        ::ReleaseDC(mixer->m_hWnd, dc);
        return pixels;
    };
    const std::vector<COLORREF> narrow = stripPixels(minimum.cx);
    EXPECT_EQ(WindowRect(pane).Width(), minimum.cx);
    const std::vector<COLORREF> wide = stripPixels(minimum.cx + 200);
    ASSERT_EQ(narrow.size(), wide.size());
    size_t differing = 0;
    for (size_t i = 0; i < narrow.size(); ++i)
        differing += narrow[i] != wide[i];
    EXPECT_EQ(differing, 0u) << "pixels of the strip covered at the minimum width";
}

// The mixer's frame sized by its right border with the mouse, wider in steps and back: what
// the pane shows after each drag is what it paints whole. Its resize corner, which follows the
// right edge, stayed behind as a stripe at every width the drag passed and was missing after a
// narrowing.
TEST_F(ProgramPanesTest, TheMixerSizedByItsBorderShowsWhatItPaintsWhole)
{
    ASSERT_NE(FileNew(), nullptr);
    CMixerView* mixer = frame_->GetMixerPane();
    CNyMiniFrame* pane = frame_->PaneFrame(PaneKind::Mixer);
    ASSERT_TRUE(mixer && pane);
    if (!pane->IsWindowVisible())
        frame_->SendMessage(WM_COMMAND, ID_VIEW_MIXER, 0);
    SIZE minimum, maximum;
    pane->GetSizeLimits(&minimum, &maximum);
    pane->SetWindowPos(nullptr, 20, 20, minimum.cx + 40, minimum.cy, SWP_NOZORDER);
    ::RedrawWindow(pane->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // The right border dragged by dx in steps of step pixels.
    const auto dragRightBorder = [&](int dx, int step) {
        const CRect frame = WindowRect(pane);
        POINT at = {frame.right - 2, frame.top + frame.Height() / 2};
        kvtest::MouseDown(at);
        Settle();
        for (int moved = 0; moved != dx;) {
            const int next = dx > 0 ? std::min(moved + step, dx) : std::max(moved - step, dx);
            kvtest::MouseMove({at.x + next, at.y});
            Settle();
            moved = next;
        }
        kvtest::MouseUp({at.x + dx, at.y});
        Settle();
        ::UpdateWindow(mixer->m_hWnd);
    };
    const struct {
        int dx, step;
    } drags[] = {{240, 40}, {-160, 40}, {-120, 120}};
    int width = WindowRect(pane).Width();
    for (const auto& drag : drags) {
        dragRightBorder(drag.dx, drag.step);
        width = std::max<int>(width + drag.dx, minimum.cx);
        ASSERT_EQ(WindowRect(pane).Width(), width) << "the drag by " << drag.dx << " sized the frame";
        const std::vector<uint32_t> shown = kvtest::ClientPixels(mixer->m_hWnd);
        ::RedrawWindow(mixer->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        const std::vector<uint32_t> whole = kvtest::ClientPixels(mixer->m_hWnd);
        ASSERT_EQ(shown.size(), whole.size());
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            differing += shown[i] != whole[i];
        EXPECT_EQ(differing, 0u) << "stale pixels after the drag by " << drag.dx;
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Each edge of the Frequency Analysis pane, grabbed at its outermost pixel and dragged outwards,
// sizes the pane on that side. Under Wine's X11 desktop the window manager was given the border
// of this one frame: its outer pixels were cut from the window, and the pane could not be sized.
TEST_F(ProgramPanesTest, TheFrequencyAnalysisPaneSizesFromEachOfItsEdges)
{
    ASSERT_NE(FileNew(), nullptr);
    frame_->SendMessage(WM_COMMAND, ID_VIEW_FREQUENCY_ANALYSIS, 0);
    CWnd* client = frame_->HeldPane(PaneKind::Analysis);
    ASSERT_TRUE(client && client->m_hWnd);
    const HWND pane = ::GetParent(client->m_hWnd);
    ASSERT_TRUE(::IsWindowVisible(pane));
    const struct {
        const char* edge;
        int dx, dy;
    } edges[] = {{"left", -30, 0}, {"right", 30, 0}, {"top", 0, -30}, {"bottom", 0, 30}};
    for (const auto& e : edges) {
        ::SetWindowPos(pane, HWND_TOP, 300, 300, 320, 240, SWP_NOACTIVATE);
        Settle();
        RECT before{};
        ::GetWindowRect(pane, &before);
        const int midX = (before.left + before.right) / 2, midY = (before.top + before.bottom) / 2;
        const POINT press = {e.dx < 0   ? before.left
                             : e.dx > 0 ? before.right - 1
                                        : midX,
                             e.dy < 0   ? before.top
                             : e.dy > 0 ? before.bottom - 1
                                        : midY};
        kvtest::MouseDown(press);
        Settle();
        kvtest::MouseMove({press.x + e.dx / 2, press.y + e.dy / 2});
        Settle();
        kvtest::MouseMove({press.x + e.dx, press.y + e.dy});
        Settle();
        kvtest::MouseUp({press.x + e.dx, press.y + e.dy});
        Settle();
        RECT after{};
        ::GetWindowRect(pane, &after);
        const RECT expected = {before.left + std::min(e.dx, 0), before.top + std::min(e.dy, 0),
                               before.right + std::max(e.dx, 0), before.bottom + std::max(e.dy, 0)};
        EXPECT_TRUE(::EqualRect(&after, &expected))
            << e.edge << " edge: " << after.left << "," << after.top << " - " << after.right << "," << after.bottom;
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Monitor on a machine without a recording device: the engine refuses to open the input, and the
// switch must say so and stay off, not light up over nothing (and take the next click as off).
TEST_F(ProgramPanesTest, MonitorWithoutARecordingDeviceSaysSoAndStaysOff)
{
    if (::waveInGetNumDevs() != 0)
        GTEST_SKIP() << "this desktop has a recording device";
    ASSERT_NE(FileNew(), nullptr);
    CMixerView* mixer = frame_->GetMixerPane();
    CNyControlView* controller = frame_->GetControllerPane();
    ASSERT_TRUE(mixer && controller && mixer->GetRecordStrip());
    CRecordStrip* strip = mixer->GetRecordStrip();
    RECT button{};
    strip->Part(CRecordStrip::kMonitor)->GetRect(&button);
    const POINT at{strip->GetOrigin().x + (button.left + button.right) / 2,
                   strip->GetOrigin().y + (button.top + button.bottom) / 2};
    int part = -1;
    ASSERT_NE(strip->HitTest(at, &part), -1);
    ASSERT_EQ(part, int(CRecordStrip::kMonitor));
    const POINT screen = kvtest::ScreenPoint(mixer->m_hWnd, at.x, at.y);
    ASSERT_EQ(::WindowFromPoint(screen), mixer->m_hWnd) << "the switch is in sight";
    for (int click = 1; click <= 2; ++click) {
        boxes_.clear();
        ::Sleep(::GetDoubleClickTime() + 50); // two clicks, not a double click
        kvtest::Click(screen);
        MSG msg;
        for (int i = 0; i < 200 && boxes_.empty(); ++i) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            ::Sleep(10);
        }
        EXPECT_FALSE(controller->IsMonitoring()) << "click " << click;
        ASSERT_EQ(boxes_.size(), 1u) << "click " << click;
        EXPECT_NE(boxes_.front().find("No audio device is available"), std::string::npos) << boxes_.front();
    }
}

// With no document open the mixer's input strip shows the stored recording channels, which a
// fresh install keeps as mono: it showed Stereo, a click on Stereo then changed nothing, and the
// next document recorded mono.
TEST_F(ProgramPanesTest, StereoChosenInTheMixerBeforeAnyDocumentIsWhatTheNextDocumentRecords)
{
    ASSERT_EQ(frame_->MDIGetActive(), nullptr);
    CMixerView* mixer = frame_->GetMixerPane();
    ASSERT_TRUE(mixer && mixer->GetRecordStrip());
    auto clickPart = [&](int which) {
        // The mixer builds its strips anew for every document it shows.
        CRecordStrip* strip = mixer->GetRecordStrip();
        ASSERT_NE(strip, nullptr);
        RECT button{};
        strip->Part(which)->GetRect(&button);
        const POINT at{strip->GetOrigin().x + (button.left + button.right) / 2,
                       strip->GetOrigin().y + (button.top + button.bottom) / 2};
        int part = -1;
        ASSERT_NE(strip->HitTest(at, &part), -1);
        ASSERT_EQ(part, which);
        const POINT screen = kvtest::ScreenPoint(mixer->m_hWnd, at.x, at.y);
        ASSERT_EQ(::WindowFromPoint(screen), mixer->m_hWnd) << "the button is in sight";
        ::Sleep(::GetDoubleClickTime() + 50); // not a double click
        kvtest::Click(screen);
        MSG msg;
        for (int i = 0; i < 20; ++i) {
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                app_.PumpMessage();
            ::Sleep(10);
        }
    };
    const struct {
        int button;
        WORD recorded;
    } cases[] = {{CRecordStrip::kStereo, 2}, {CRecordStrip::kMono, 1}, {CRecordStrip::kStereo, 2}};
    for (const auto& c : cases) {
        while (CMDIChildWnd* child = frame_->MDIGetActive()) {
            if (CDocument* doc = child->GetActiveDocument())
                doc->SetModifiedFlag(FALSE);
            child->SendMessage(WM_CLOSE);
        }
        ASSERT_EQ(frame_->MDIGetActive(), nullptr);
        clickPart(c.button);
        CNyMultiTrackView* view = FileNew();
        ASSERT_NE(view, nullptr);
        WORD channels = 0;
        ASSERT_EQ(S_OK, view->GetMultiTrackDoc()->GetTrackSet()->GetRecordChannels(&channels));
        EXPECT_EQ(channels, c.recorded) << (c.button == CRecordStrip::kStereo ? "Stereo" : "Mono") << " clicked";
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

} // namespace

namespace {

// The menu item's text, or empty when the menu has no such item.
std::string ItemText(HMENU menu, UINT id)
{
    char text[256] = "";
    return ::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND) > 0 ? text : "";
}

TEST_F(ProgramPanesTest, TheDocumentsMenuOffersOpenTheRecentFilesAndAbout)
{
    kvtest::ScratchFolder scratch;
    const std::string path = scratch.File("recent take.wav");
    ASSERT_TRUE(kvtest::WriteWav16(path, 1, 22050, std::vector<int16_t>(100, 0)));
    ASSERT_NE(app_.OpenDocumentFile(path.c_str()), nullptr);
    ASSERT_NE(frame_->MDIGetActive(), nullptr);
    HMENU menu = ::GetMenu(frame_->m_hWnd);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(ItemText(menu, ID_FILE_OPEN), "&Open...\bCtrl+O");
    EXPECT_FALSE(ItemText(menu, ID_APP_ABOUT).empty());
    // The File popup lists the file just opened when it opens.
    HMENU file = ::GetSubMenu(menu, 0);
    frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    const std::string recent = ItemText(file, ID_FILE_MRU_FILE1);
    EXPECT_NE(recent.find("recent take.wav"), std::string::npos) << recent;
    EXPECT_EQ(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

} // namespace

namespace {

// The top-level dialogs of this thread that the main frame owns.
std::vector<HWND> DialogsOwnedBy(HWND owner)
{
    struct Search {
        HWND owner;
        std::vector<HWND> found;
    } search = {owner, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND wnd, LPARAM lp) -> BOOL {
            auto* s = reinterpret_cast<Search*>(lp);
            char cls[16] = {};
            ::GetClassNameA(wnd, cls, sizeof cls);
            if (::GetWindow(wnd, GW_OWNER) == s->owner && lstrcmpA(cls, "#32770") == 0)
                s->found.push_back(wnd);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The start leaves the progress dialog to its first use: made then, hidden, for the main frame,
// without taking the activation or the focus from where the user is.
TEST_F(ProgramPanesTest, TheStartUpProgressDialogIsMadeAtItsFirstUseWithoutTakingTheActivation)
{
    EXPECT_TRUE(DialogsOwnedBy(frame_->m_hWnd).empty());
    ::SetForegroundWindow(frame_->m_hWnd);
    frame_->SetActiveWindow();
    ASSERT_EQ(::GetActiveWindow(), frame_->m_hWnd);
    const HWND focus = ::GetFocus();

    CProgressDlg* dialog = app_.GetProgressDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(::IsWindow(dialog->m_hWnd));
    EXPECT_EQ(app_.GetProgressDialog(), dialog);
    EXPECT_EQ(DialogsOwnedBy(frame_->m_hWnd), std::vector<HWND>{dialog->m_hWnd});
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
    EXPECT_EQ(::GetFocus(), focus);

    // Opened over the active main window it takes the activation, Cancel the focus, as it did
    // when it was made at start; closed, it gives the main window back.
    ProgressMessageRecord record = {};
    std::strcpy(record.text, "Saving...");
    dialog->OnOpenProgress(reinterpret_cast<WPARAM>(&record), 0);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_EQ(::GetActiveWindow(), dialog->m_hWnd);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog->m_hWnd, IDCANCEL));
    EXPECT_FALSE(frame_->IsWindowEnabled());
    dialog->OnCloseProgress(0, 0);
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(frame_->IsWindowEnabled());
}

// A worker's 0x40A records reach the application's progress dialog through the main frame.
TEST_F(ProgramPanesTest, AWorkersProgressRecordsReachTheApplicationsDialog)
{
    CProgressDlg* dialog = app_.GetProgressDialog();
    ASSERT_NE(dialog, nullptr);
    ProgressRecord record{};
    std::strcpy(record.text, "Resampling...");
    frame_->SendMessage(0x40A, kProgressStarted, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(dialog->OpenCount(), 1);
    record.value = 40;
    frame_->SendMessage(0x40A, 2, reinterpret_cast<LPARAM>(&record));
    record.closeValue = 7;
    frame_->SendMessage(0x40A, 4, reinterpret_cast<LPARAM>(&record));
    EXPECT_EQ(dialog->OpenCount(), 0);
    EXPECT_TRUE(dialog->IsDone());
    EXPECT_EQ(dialog->FinishCode(), 4);
    EXPECT_EQ(dialog->FinalValue(), 7);
}

// The program's own long jobs (here Reverse of the marked tracks) report to its progress dialog:
// the track being done shows, and Escape there stops the job with nothing recorded.
TEST_F(ProgramPanesTest, ReverseShowsItsProgressAndEscapeThereStopsItWithNothingRecorded)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = FileNewWithTone(scratch, 3);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    doc->GetSelection()->SetTrackSelected(-1, TRUE);
    doc->GetSelection()->SetSelection(0, 0, TRUE);
    CProgressDlg* dialog = app_.GetProgressDialog();
    ASSERT_NE(dialog, nullptr);

    frame_->SendMessage(WM_COMMAND, ID_EFFECT_REVERSE, 0);
    char text[128] = {};
    ::GetDlgItemTextA(dialog->m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
    EXPECT_STREQ(text, "Processing...   (1/1)");
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(frame_->IsWindowEnabled());
    ASSERT_EQ(kvtest::UndoSteps(doc->GetHistory()), 1);

    // The dialog's first update takes the Escape waiting for it.
    ::PostMessageA(dialog->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    frame_->SendMessage(WM_COMMAND, ID_EFFECT_REVERSE, 0);
    EXPECT_EQ(kvtest::UndoSteps(doc->GetHistory()), 1) << "the stopped Reverse was recorded";
    EXPECT_FALSE(dialog->IsWindowVisible());
    EXPECT_TRUE(frame_->IsWindowEnabled());
    EXPECT_TRUE(boxes_.empty()) << "a cancel shows nothing";
}

} // namespace

namespace {

// The document's marker commands and Undo keep the marker list pane in step.
TEST_F(ProgramPanesTest, MarkerCommandsAndUndoRefreshTheMarkerListAndSelectTheNewEntry)
{
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    CMarkerListDlg* markers = frame_->GetMarkerListPane();
    ASSERT_NE(markers, nullptr);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    // A hidden list does not fill itself; the View menu's switch shows and fills it.
    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    ASSERT_TRUE(frame_->PaneFrame(PaneKind::MarkerList)->IsWindowVisible());
    const int before = markers->GetRowCount();
    for (int64_t at : {0, 1000}) {
        selection->SetSelection(at, at, TRUE);
        view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    }
    EXPECT_EQ(markers->GetRowCount(), before + 2);
    EXPECT_EQ(markers->GetSelectedItem(), before + 1) << "the new cue is the selected entry";
    frame_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(markers->GetRowCount(), before + 1);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Cut, Paste and Delete move or remove the track's cues after the edit point; the shown marker
// list follows them at once, not at the next click somewhere.
TEST_F(ProgramPanesTest, TheMarkerListFollowsCuesMovedOrRemovedByCutPasteAndDelete)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = nullptr;
    HWND list = MarkerListInSamples(scratch, 3, &view, &markers);
    ASSERT_NE(list, nullptr);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    // The track's own row chosen, as a click into it does: its cues are the track's.
    auto chooseTrack = [&] {
        selection->SetAllTracksMode(FALSE);
        selection->SetRowRange(0, 0);
    };
    for (int64_t at : {44100, 88200})
        NewFirstTrackCue(view, at);
    // The Start cells as the list control shows them.
    auto shown = [&] {
        std::vector<std::string> starts;
        for (int row = 0, rows = int(::SendMessageA(list, LVM_GETITEMCOUNT, 0, 0)); row < rows; ++row)
            starts.push_back(Cell(list, row, 2));
        return starts;
    };
    ASSERT_EQ(shown(), (std::vector<std::string>{"44100", "88200"}));
    struct Step {
        const char* what;
        UINT command;
        int64_t start, end;
        std::vector<std::string> starts;
    } const steps[] = {
        {"cut of the first half second", ID_EDIT_CUT, 0, 22050, {"22050", "66150"}},
        {"paste at the start", ID_EDIT_PASTE, 0, 0, {"44100", "88200"}},
        {"delete over the first cue", ID_EDIT_DELETE, 40000, 50000, {"78200"}},
    };
    for (const Step& step : steps) {
        chooseTrack();
        selection->SetSelection(step.start, step.end, TRUE);
        frame_->SendMessage(WM_COMMAND, step.command, 0);
        EXPECT_EQ(shown(), step.starts) << step.what;
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// To All Tracks asks its question in a box under the program's name; the box came up captioned
// "Error". OK then gives the track's cue to all tracks.
TEST_F(ProgramPanesTest, ToAllTracksAsksUnderTheProgramsName)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = nullptr;
    HWND list = MarkerListInSamples(scratch, 3, &view, &markers);
    ASSERT_NE(list, nullptr);
    NewFirstTrackCue(view, 44100);
    ASSERT_EQ(markers->GetRowCount(), 1);
    ASSERT_NE(Cell(list, 0, 1), "All");
    markers->SelectRows({0});
    HWND toAll = ::GetDlgItem(markers->m_hWnd, IDC_MARKER_TO_ALL);
    ASSERT_TRUE(::IsWindowEnabled(toAll));
    // The real box, not the test's stand-in, so its caption is the one the user reads.
    AfxSetMessageBoxHook(nullptr);
    std::string caption, text;
    kvtest::TimerScript script([&] {
        HWND box = kvtest::FindBox(nullptr);
        if (!box)
            return false;
        char buffer[256] = "";
        ::GetWindowTextA(box, buffer, sizeof buffer);
        caption = buffer;
        ::GetDlgItemTextA(box, 0xFFFF, buffer, sizeof buffer);
        text = buffer;
        ::SendMessageA(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
        return true;
    });
    ::SendMessageA(toAll, BM_CLICK, 0, 0);
    kvtest::ReinstallBoxes(boxes_);
    EXPECT_EQ(caption, app_.m_pszAppName);
    EXPECT_EQ(text, "Apply specified cue points and sections to all tracks?");
    EXPECT_EQ(Cell(list, 0, 1), "All");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A section dragged by its start flag in the track's marker strip: the shown marker list gives
// the place it was dropped at. The list was filled before the move was recorded and kept
// showing (and exporting) the place the section had been picked up from.
TEST_F(ProgramPanesTest, AMarkDraggedByItsFlagShowsItsNewPlaceInTheMarkerList)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = nullptr;
    HWND list = MarkerListInSamples(scratch, 3, &view, &markers);
    ASSERT_NE(list, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    if (!doc->GetViewOption(IDC_VIEW_MARKERS))
        frame_->SendMessage(WM_COMMAND, IDC_VIEW_MARKERS, 0);
    ASSERT_TRUE(doc->GetViewOption(IDC_VIEW_MARKERS));
    // The main window and the document maximised, the other panes put away, as a user makes
    // room; the strip of the first track in sight beside the list.
    kvtest::MakeRoom(frame_, ::GetParent(markers->m_hWnd));
    view->SendMessage(WM_COMMAND, IDC_VIEW_FIT, 0);
    view->SendMessage(WM_HSCROLL, SB_LEFT, 0);
    ASSERT_EQ(view->GetFirstVisibleSample(), 0);
    HWND area = view->GetTrackArea().m_hWnd;
    ::UpdateWindow(area);
    const RECT strip = view->GetTrackMarkerRect(0), wave = view->GetTrackWaveRect(-1);
    const int y = (strip.top + strip.bottom) / 2;
    auto inSight = [&](int x) { return ::WindowFromPoint(kvtest::ScreenPoint(area, x, y)) == area; };
    int x = wave.left + 10;
    while (x + 70 < wave.right && !(inSight(x) && inSight(x + 10) && inSight(x + 60)))
        x += 10;
    ASSERT_LT(x + 70, wave.right) << "the track's marker strip is hidden";
    const int64_t spp = int64_t(view->GetSamplesPerPixel(0));
    const int64_t from = (x - wave.left) * spp, to = (x + 60 - wave.left) * spp;
    CSelectionModel* selection = doc->GetSelection();
    selection->SetAllTracksMode(FALSE);
    selection->SetRowRange(0, 0);
    selection->SetSelection(from, from + 30 * spp, TRUE);
    frame_->SendMessage(WM_COMMAND, ID_NEW_SECTION, 0);
    if (IInPlaceEditHost* host = GetInPlaceEditHost())
        host->EndInPlaceEdit(); // the new section's name box stands over the strip
    ASSERT_EQ(markers->GetRowCount(), 1);
    const int id = markers->GetRowLabelId(0);
    ::UpdateWindow(area);
    const POINT press = kvtest::ScreenPoint(area, x, y), drop = kvtest::ScreenPoint(area, x + 60, y);
    kvtest::MouseDown(press);
    kvtest::MouseMove(kvtest::ScreenPoint(area, x + 10, y));
    kvtest::MouseMove(drop);
    kvtest::MouseUp(drop);
    LabelRecord moved{};
    MSG msg;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 3000; ::Sleep(10)) {
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
        if (doc->GetLabels().FindById(id, &moved) && moved.start != from && !::GetCapture())
            break;
    }
    if (IInPlaceEditHost* host = GetInPlaceEditHost())
        host->EndInPlaceEdit();
    ASSERT_EQ(moved.start, to) << "the drag moved the section";
    ASSERT_EQ(kvtest::UndoSteps(doc->GetHistory()), 2) << "New Section and the move";
    EXPECT_EQ(Cell(list, 0, 2), std::to_string(moved.start)) << "Start";
    EXPECT_EQ(Cell(list, 0, 3), std::to_string(moved.end)) << "End";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Samples chosen in the Ruler Units dialog: the shown marker list turns to samples with the
// time ruler. It kept its old unit, and its positions in it, until another document was chosen.
TEST_F(ProgramPanesTest, RulerUnitsChosenForTheDocumentReachTheMarkerList)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = ToneInTheMarkerList(scratch, 3, &view);
    ASSERT_NE(markers, nullptr);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    selection->SetSelection(44100, 44100, TRUE);
    view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    ASSERT_EQ(markers->GetRowCount(), 1);
    HWND list = ::GetDlgItem(markers->m_hWnd, IDC_MARKER_LIST);
    HWND unit = ::GetDlgItem(markers->m_hWnd, IDC_TIME_UNIT);
    auto start = [&] { return Cell(list, 0, 2); };
    ASSERT_NE(start(), "44100") << "the list starts in a unit of time";
    bool chosen = false;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
        if (!dialog)
            return false;
        ::SendMessageA(::GetDlgItem(dialog, IDC_RULER_SAMPLES), BM_CLICK, 0, 0);
        ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        chosen = true;
        return true;
    });
    frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
    ASSERT_TRUE(chosen) << "the Ruler Units dialog never showed";
    ASSERT_EQ(view->GetMultiTrackDoc()->GetSettings().rulerUnit & 0xFF, 8u) << "the document's unit is samples";
    char shown[32] = "";
    ::GetWindowTextA(unit, shown, sizeof shown);
    EXPECT_STREQ(shown, "Samples");
    EXPECT_EQ(start(), "44100");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The time unit chosen in the Ruler Units dialog reaches the shown Selection Control at once:
// it kept its old unit until the selection next changed.
TEST_F(ProgramPanesTest, RulerUnitsChosenForTheDocumentReachTheSelectionControl)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = SecondQuarterInTheSelectionControl(scratch, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const DWORD rate = doc->GetSamplesPerSec();
    auto text = [&](int id) { return FieldText(pane, id); };
    ASSERT_EQ(std::to_string(rate / 4), text(IDC_SELCTRL_START)) << "the pane starts in samples";
    struct Case {
        int radio;
        const char* unit;
        const char* start;
        const char* end;
        const char* length;
    };
    // Frames at the default rate of 30 frames per second.
    for (const Case& c : {Case{IDC_RULER_SECONDS, "Seconds", "0.250", "0.500", "0.250"},
                          Case{IDC_RULER_FRAMES, "Frames", "7", "15", "7"}}) {
        SCOPED_TRACE(c.unit);
        bool chosen = false;
        kvtest::TimerScript script([&] {
            HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
            if (!dialog)
                return false;
            ::SendMessageA(::GetDlgItem(dialog, c.radio), BM_CLICK, 0, 0);
            ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
            chosen = true;
            return true;
        });
        frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
        ASSERT_TRUE(chosen) << "the Ruler Units dialog never showed";
        char shown[32] = "";
        ::GetWindowTextA(::GetDlgItem(pane->m_hWnd, IDC_SELCTRL_UNIT), shown, sizeof shown);
        EXPECT_STREQ(shown, c.unit);
        EXPECT_EQ(c.start, text(IDC_SELCTRL_START));
        EXPECT_EQ(c.end, text(IDC_SELCTRL_END));
        EXPECT_EQ(c.length, text(IDC_SELCTRL_LENGTH));
    }
    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(int64_t(rate / 4), from) << "the selection is left as it was";
    EXPECT_EQ(int64_t(rate / 2), to);
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Help in the Ruler Units dialog, clicked, opens the page on editing that the help index names
// for it. The button did nothing.
TEST_F(ProgramPanesTest, RulerUnitsHelpOpensItsPageInTheUsersBrowser)
{
    ASSERT_NE(FileNew(), nullptr);
    kvtest::BrowserStandIn browser;
    bool clicked = false;
    int waited = 0;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
        if (!dialog)
            return false;
        if (!clicked) {
            RECT r{};
            ::GetWindowRect(::GetDlgItem(dialog, IDHELP), &r);
            kvtest::Click(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            clicked = true;
            return false;
        }
        // The dialog stays until the browser has been asked, or two seconds have gone.
        if (!browser.Asked() && ++waited < 40)
            return false;
        ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
    ASSERT_TRUE(clicked) << "the Ruler Units dialog never showed";
    EXPECT_EQ(browser.Opened(), std::string(HelpLauncher().HelpFolder()) + "editing.html");
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Marks moved with their track by an offset typed into the track's Properties, opened from the
// information button of its header, show their new places in the Marker List at once. The
// list kept the old places until another edit refilled it.
TEST_F(ProgramPanesTest, MarksMovedByATrackOffsetInTrackPropertiesShowTheirNewPlacesInTheMarkerList)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = nullptr;
    HWND list = MarkerListInSamples(scratch, 3, &view, &markers);
    ASSERT_NE(list, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const int64_t rate = doc->GetSamplesPerSec();
    NewFirstTrackCue(view, rate); // one second in
    ASSERT_EQ(markers->GetRowCount(), 1);
    ASSERT_EQ(Cell(list, 0, 1), "1");
    ASSERT_EQ(Cell(list, 0, 2), std::to_string(rate));

    kvtest::MakeRoom(frame_, ::GetParent(markers->m_hWnd));
    HWND header = ::GetDlgItem(view->m_hWnd, kChildTrackHeader);
    auto* pane = dynamic_cast<CTrackHeaderPane*>(CWnd::FromHandlePermanent(header));
    ASSERT_NE(pane, nullptr);
    ::UpdateWindow(header);
    const RECT track = pane->GetTrackRect(0);
    RECT info{}, cell{};
    for (int y = track.top; y < track.bottom && ::IsRectEmpty(&info); ++y)
        for (int x = track.left; x < track.right; ++x)
            if (pane->HitTest(POINT{x, y}, 0, &cell) == CTrackHeaderPane::kHitInfo) {
                info = cell;
                break;
            }
    ASSERT_FALSE(::IsRectEmpty(&info)) << "no information button on the header";
    const POINT button = kvtest::ScreenPoint(header, (info.left + info.right) / 2, (info.top + info.bottom) / 2);
    ASSERT_EQ(::WindowFromPoint(button), header) << "the information button is hidden";

    bool applied = false;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_TP_OFFSET);
        if (!dialog)
            return false;
        PickInCombo(dialog, IDC_TP_OFFSET_UNIT, 2); // samples
        ::SetDlgItemTextA(dialog, IDC_TP_OFFSET, std::to_string(rate / 2).c_str());
        ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        applied = true;
        return true;
    });
    kvtest::Click(button);
    MSG msg;
    for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < 5000 && !applied; ::Sleep(10))
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
    ASSERT_TRUE(applied) << "the track's Properties never showed";
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(doc->GetTrackExtent(0, -1), rate / 2) << "the track moved";
    EXPECT_EQ(Cell(list, 0, 2), std::to_string(rate + rate / 2)) << "the cue moved with its track";

    frame_->SendMessage(WM_COMMAND, ID_EDIT_UNDO, 0);
    EXPECT_EQ(Cell(list, 0, 2), std::to_string(rate)) << "Undo puts it back";
    doc->SetModifiedFlag(FALSE);
}

// A track moved in the Properties dialog past the window that showed the whole sound: the
// bar's right arrow then scrolls on towards the new end. The bar kept the old length, disabled,
// and the moved track's end could not be scrolled to.
TEST_F(ProgramPanesTest, ATrackMovedPastTheWindowInPropertiesScrollsOnToItsNewEnd)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = FileNewWithTone(scratch, 1);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    view->SendMessage(WM_COMMAND, IDC_VIEW_FIT, 0);
    int64_t first = 0, last = 0;
    view->GetVisibleRange(&first, &last);
    ASSERT_EQ(0, first);
    const int64_t offset = last + 1;
    bool applied = false;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_PROP_OFFSET);
        if (!dialog)
            return false;
        PickInComboByData(dialog, IDC_PROP_UNIT, 8); // samples
        ::SetDlgItemTextA(dialog, IDC_PROP_OFFSET, std::to_string(offset).c_str());
        ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        applied = true;
        return true;
    });
    view->SendMessage(WM_COMMAND, IDC_VIEW_PROPERTIES, 0);
    ASSERT_TRUE(applied) << "the Properties dialog never showed";
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    ASSERT_EQ(offset, doc->GetTrackExtent(0, -1)) << "the track starts past the window";

    EXPECT_TRUE(RightArrowScrolls(view)) << "the right arrow scrolls towards the new end";
    doc->SetModifiedFlag(FALSE);
}

// A second of sound imported through File Import into a new document runs far past the window:
// the bar's right arrow scrolls on into it. The bar stayed as the empty document left it,
// disabled, and nothing past the window could be scrolled to.
TEST_F(ProgramPanesTest, ASoundImportedIntoANewDocumentScrollsOnPastTheWindow)
{
    kvtest::ScratchFolder scratch;
    const std::string path = scratch.File("second.wav");
    ASSERT_TRUE(kvtest::WriteWav16(path, 1, 44100, std::vector<int16_t>(44100, 5000)));
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    bool chosen = false;
    kvtest::TimerScript script([&] {
        HWND explorer = kvtest::FindFileDialog();
        if (!explorer)
            return false;
        ::SetWindowTextA(kvtest::NameBox(explorer), path.c_str());
        ::PostMessageA(explorer, WM_COMMAND, IDOK, 0);
        chosen = true;
        return true;
    });
    frame_->SendMessage(WM_COMMAND, 1000, 0); // Import
    ASSERT_TRUE(chosen) << "the open dialog never showed";
    ASSERT_TRUE(boxes_.empty()) << boxes_.front();
    int64_t first = 0, last = 0;
    view->GetVisibleRange(&first, &last);
    ASSERT_EQ(0, first);
    ASSERT_GT(doc->GetLength(), last) << "the sound runs past the window";

    EXPECT_TRUE(RightArrowScrolls(view)) << "the right arrow scrolls into the imported sound";
    doc->SetModifiedFlag(FALSE);
}

// A row clicked in the marker list goes to its cue: the caret to the cue, the view to it also
// when it lies out of sight in a zoomed view, and the cue's track chosen.
TEST_F(ProgramPanesTest, ARowClickedInTheMarkerListGoesToItsCueOnItsTrack)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CMarkerListDlg* markers = ToneInTheMarkerList(scratch, 20, &view);
    ASSERT_NE(markers, nullptr);
    for (int i = 0; i < 6; ++i)
        view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN, 0);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    const int64_t distant = 44100 * 18;
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    view->SendMessage(WM_COMMAND, ID_ADD_MONO_TRACK, 0);
    ASSERT_EQ(doc->GetTrackCount(), 2);
    // A cue on the first track near the start, one on the second far into the sound.
    for (int track : {0, 1}) {
        const int64_t at = track ? distant : 22050;
        selection->SetRowRange(view->GetTrackRow(track, 0), view->GetTrackRow(track, 0));
        selection->SetSelection(at, at, TRUE);
        view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    }
    ASSERT_EQ(markers->GetRowCount(), 2);
    markers->SelectItem(-1); // the new cue's row is no longer chosen
    selection->SetRowRange(view->GetTrackRow(0, 0), view->GetTrackRow(0, 0));
    selection->SetSelection(0, 0, TRUE);
    view->SendMessage(WM_HSCROLL, SB_LEFT, 0);
    int64_t first = 0, last = 0;
    view->GetVisibleRange(&first, &last);
    ASSERT_LT(last, distant) << "the zoomed view starts far before the second cue";
    HWND list = ::GetDlgItem(markers->m_hWnd, IDC_MARKER_LIST);
    RECT r{};
    r.left = LVIR_LABEL;
    ::SendMessageA(list, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    const POINT row = kvtest::ScreenPoint(list, r.left + 8, (r.top + r.bottom) / 2);
    ASSERT_EQ(::WindowFromPoint(row), list) << "the row is in sight";
    kvtest::Click(row);
    MSG msg;
    for (int i = 0; i < 300 && markers->GetSelectedItem() != 1; ++i) {
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
        ::Sleep(10);
    }
    ASSERT_EQ(markers->GetSelectedItem(), 1);
    int64_t start = -1, end = -1;
    selection->GetSelection(&start, &end);
    EXPECT_EQ(start, distant) << "the caret is at the cue";
    EXPECT_TRUE(selection->IsTrackSelectedAt(1)) << "the cue's track is chosen";
    EXPECT_FALSE(selection->IsTrackSelectedAt(0)) << "and only that track";
    view->GetVisibleRange(&first, &last);
    EXPECT_TRUE(first <= distant && distant <= last) << distant << " outside " << first << ".." << last;
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Export in the shown marker list: its button opens the system's save dialog, and the file
// named there holds the list.
TEST_F(ProgramPanesTest, TheMarkerListsExportButtonWritesTheFileNamedInTheSaveDialog)
{
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    CMarkerListDlg* markers = frame_->GetMarkerListPane();
    ASSERT_NE(markers, nullptr);
    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    for (int64_t at : {0, 22050}) {
        selection->SetSelection(at, at, TRUE);
        view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    }
    ASSERT_EQ(markers->GetRowCount(), 2);
    kvtest::ScratchFolder scratch;
    const std::string path = scratch.File("cues.csv");
    std::string offered;
    kvtest::TimerScript script([&] {
        HWND explorer = kvtest::FindFileDialog();
        if (!explorer)
            return false;
        char text[MAX_PATH] = {};
        ::GetWindowTextA(kvtest::NameBox(explorer), text, sizeof text);
        offered = text;
        ::SetWindowTextA(kvtest::NameBox(explorer), path.c_str());
        ::PostMessageA(explorer, WM_COMMAND, IDOK, 0);
        return true;
    });
    HWND button = ::GetDlgItem(markers->m_hWnd, IDC_MARKER_EXPORT);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(::IsWindowEnabled(button));
    markers->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_MARKER_EXPORT, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(offered, "Sound1.csv") << "the document's name is offered";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << "no file written";
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "Name,Track,Start,End,Length\r");
    EXPECT_NE(lines[2].find("CUE-0001"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("CUE-0002"), std::string::npos) << lines[3];
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

} // namespace

namespace {

// A start whose saved layout has the marker list and the video preview hidden, the list at a
// place of its own.
class ProgramSavedHiddenPanesTest : public ProgramPanesTest {
protected:
    void SetUp() override
    {
        SetSettingString(kSettingsSection, "LabelWndPos", kMarkerList);
        SetSettingString(kSettingsSection, "VideoPreviewPos", kVideoPreview);
        ProgramPanesTest::SetUp();
    }
    static constexpr const char* kMarkerList = "0:0:0:0:0:0:330:210:830:610:0";
    static constexpr const char* kVideoPreview = "0:0:0:0:0:0:40:300:440:600:0";
    // The View menu's check of the marker list.
    int MarkerListCheck()
    {
        struct Recorder : CCmdUI {
            int check = -1;
            void SetCheck(int on) override { check = on; }
        } state;
        state.m_nID = ID_VIEW_MARKER_LIST;
        frame_->OnUpdateTogglePane(&state);
        return state.check;
    }
};

// Made at their first show instead, each as it would have been made at start: where it was
// saved, bound to the active view, and filled from its document.
TEST_F(ProgramSavedHiddenPanesTest, PanesSavedHiddenAreBuiltAtTheirFirstShowAsAStartWouldHaveBuiltThem)
{
    EXPECT_EQ(frame_->HeldPane(PaneKind::MarkerList), nullptr) << "built at start";
    EXPECT_EQ(frame_->HeldPane(PaneKind::VideoPreview), nullptr) << "built at start";
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    for (int64_t at : {0, 1000}) {
        selection->SetSelection(at, at, TRUE);
        view->SendMessage(WM_COMMAND, 1033, 0); // New Cue Point
    }
    EXPECT_EQ(MarkerListCheck(), 0) << "unchecked, as a hidden list is";

    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    auto* markers = dynamic_cast<CMarkerListDlg*>(frame_->HeldPane(PaneKind::MarkerList));
    ASSERT_NE(markers, nullptr) << "the View menu's switch made no list";
    CNyMiniFrame* pane = frame_->PaneFrame(PaneKind::MarkerList);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(WindowRect(pane).TopLeft(), CPoint(330, 210));
    EXPECT_EQ(markers->GetView(), view->GetPaneLink());
    EXPECT_EQ(markers->GetRowCount(), 2);
    EXPECT_TRUE(markers->IsWindowEnabled());
    EXPECT_EQ(MarkerListCheck(), 1);
    // The switch hides and shows the same list from then on.
    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    EXPECT_FALSE(pane->IsWindowVisible());
    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    EXPECT_TRUE(pane->IsWindowVisible());
    EXPECT_EQ(frame_->HeldPane(PaneKind::MarkerList), static_cast<CWnd*>(markers));

    frame_->SendMessage(WM_COMMAND, ID_VIEW_VIDEO_PREVIEW, 0);
    CNyMiniFrame* preview = frame_->PaneFrame(PaneKind::VideoPreview);
    ASSERT_NE(preview, nullptr) << "the View menu's switch made no preview";
    EXPECT_TRUE(preview->IsWindowVisible());
    EXPECT_EQ(WindowRect(preview).TopLeft(), CPoint(40, 300));
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A start whose saved layout shows the panes, each at a place of its own.
class ProgramSavedShownPanesTest : public ProgramPanesTest {
protected:
    void SetUp() override
    {
        for (const Saved& pane : kSaved)
            SetSettingString(kSettingsSection, pane.valueName, pane.value);
        hook_ = ::SetWindowsHookExA(WH_CALLWNDPROC, Record, nullptr, ::GetCurrentThreadId());
        ProgramPanesTest::SetUp();
        ::UnhookWindowsHookEx(hook_);
    }
    static LRESULT CALLBACK Record(int code, WPARAM wParam, LPARAM lParam)
    {
        const auto* message = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && message->message == WM_ACTIVATE && LOWORD(message->wParam) != WA_INACTIVE)
            activated_.push_back(message->hwnd);
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }
    struct Saved {
        PaneKind kind;
        const char* valueName;
        const char* value;
        POINT topLeft;
    };
    static constexpr Saved kSaved[] = {
        {PaneKind::Controller, "ControlerPos", "0:1:0:0:0:0:46:64:348:178:0", {46, 64}},
        {PaneKind::Selection, "SelectionWndPos", "0:1:0:0:0:0:146:178:457:339:0", {146, 178}},
        {PaneKind::EffectLauncher, "EffectWndPos", "0:1:0:0:0:0:457:64:758:344:0", {457, 64}},
        {PaneKind::Mixer, "MixerCtrlWndPos", "0:1:0:0:0:0:46:339:414:747:0", {46, 339}},
    };

    HHOOK hook_ = nullptr;
    static std::vector<HWND> activated_;
};
std::vector<HWND> ProgramSavedShownPanesTest::activated_;

// Shown from their saved places, the panes left the activation with the main window: each pane
// took it as it was shown and the start gave it back, repainting both captions each time.
TEST_F(ProgramSavedShownPanesTest, PanesShownFromTheirSavedPlacesLeaveTheActivationWithTheMainWindow)
{
    for (const Saved& saved : kSaved) {
        SCOPED_TRACE(saved.valueName);
        CNyMiniFrame* pane = frame_->PaneFrame(saved.kind);
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(pane->IsWindowVisible());
        EXPECT_EQ(WindowRect(pane).TopLeft(), CPoint(saved.topLeft));
        EXPECT_EQ(std::count(activated_.begin(), activated_.end(), pane->m_hWnd), 0) << "activated at start";
        bool above = false;
        for (HWND w = ::GetWindow(pane->m_hWnd, GW_HWNDNEXT); w && !above; w = ::GetWindow(w, GW_HWNDNEXT))
            above = w == frame_->m_hWnd;
        EXPECT_TRUE(above) << "below the main window";
    }
    EXPECT_EQ(::GetActiveWindow(), frame_->m_hWnd);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// The settings' reset of the panes moves those not built yet as well: built then, hidden as
// they were saved, next to the main window.
TEST_F(ProgramSavedHiddenPanesTest, ResettingThePanesPlacesThoseNotBuiltYetToo)
{
    app_.ArrangePanesAtDefaults();
    CRect client;
    ::GetWindowRect(frame_->m_hWndMDIClient, &client);
    for (PaneKind kind : {PaneKind::MarkerList, PaneKind::VideoPreview}) {
        SCOPED_TRACE(GetPaneInfo(kind).valueName);
        CNyMiniFrame* pane = frame_->PaneFrame(kind);
        ASSERT_NE(pane, nullptr);
        EXPECT_FALSE(pane->IsWindowVisible());
        const CRect rect = WindowRect(pane);
        EXPECT_GE(rect.top, client.top) << "arranged below the main window's bars";
        EXPECT_NE(rect.TopLeft(), kind == PaneKind::MarkerList ? CPoint(330, 210) : CPoint(40, 300))
            << "left at its saved place";
    }
}

// A pane never built keeps its saved value as it was; one built is saved where it is.
TEST_F(ProgramSavedHiddenPanesTest, AClosedProgramKeepsTheValueOfAPaneItNeverBuilt)
{
    frame_->SendMessage(WM_COMMAND, ID_VIEW_MARKER_LIST, 0);
    CNyMiniFrame* pane = frame_->PaneFrame(PaneKind::MarkerList);
    ASSERT_NE(pane, nullptr);
    pane->SetWindowPos(nullptr, 360, 240, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const CRect moved = WindowRect(pane);
    kvtest::StopInProcess(app_);
    std::string video, markers;
    GetSettingString(kSettingsSection, "VideoPreviewPos", "", &video);
    GetSettingString(kSettingsSection, "LabelWndPos", "", &markers);
    EXPECT_EQ(video, kVideoPreview);
    WINDOWPLACEMENT placement = {};
    int extra = 0;
    ASSERT_TRUE(ParsePanePlacement(markers.c_str(), &placement, &extra)) << markers;
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(CRect(placement.rcNormalPosition), moved);
}

} // namespace

namespace {

// Undo brings the end of the selection into sight, Redo its start, after the user scrolled away.
TEST_F(ProgramPanesTest, UndoAndRedoScrollTheSelectionIntoView)
{
    kvtest::ScratchFolder scratch;
    const std::string path = scratch.File("long take.wav");
    ASSERT_TRUE(kvtest::WriteWav16(path, 1, 22050, std::vector<int16_t>(22050 * 20, 0)));
    ASSERT_NE(app_.OpenDocumentFile(path.c_str()), nullptr);
    auto* view = dynamic_cast<CNyMultiTrackView*>(frame_->MDIGetActive()->GetActiveView());
    ASSERT_NE(view, nullptr);
    for (int i = 0; i < 6; ++i)
        view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN, 0);
    CSelectionModel* selection = view->GetMultiTrackDoc()->GetSelection();
    const int64_t distant = 22050 * 18;
    selection->SetSelection(distant, distant + 1000, TRUE);
    frame_->SendMessage(WM_COMMAND, ID_NEW_SECTION, 0);
    ASSERT_EQ(kvtest::UndoSteps(view->GetMultiTrackDoc()->GetHistory()), 1);
    for (UINT step : {UINT(ID_EDIT_UNDO), UINT(ID_EDIT_REDO)}) {
        view->SendMessage(WM_HSCROLL, SB_LEFT, 0);
        int64_t first = 0, last = 0;
        view->GetVisibleRange(&first, &last);
        ASSERT_LT(last, distant) << "the zoomed view shows the distant selection from the start";
        frame_->SendMessage(WM_COMMAND, step, 0);
        int64_t start = 0, end = 0;
        selection->GetSelection(&start, &end);
        const int64_t shown = step == ID_EDIT_UNDO ? end : start;
        view->GetVisibleRange(&first, &last);
        EXPECT_TRUE(first <= shown && shown <= last) << step << ": " << shown << " outside " << first << ".." << last;
    }
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Exit waits while a view of a document is in a fade-handle mode.
TEST_F(ProgramPanesTest, ExitIsGreyedWhileAViewEditsFadeHandles)
{
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    HMENU file = ::GetSubMenu(::GetMenu(frame_->m_hWnd), 0);
    ASSERT_NE(file, nullptr);
    for (int mode : {1, 0}) {
        view->SetEditMode(mode);
        frame_->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
        EXPECT_EQ((::GetMenuState(file, ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED) != 0, mode != 0) << mode;
    }
}

} // namespace

namespace {

// A selection made in the view reaches the selection control, whose unit combo reformats its
// fields; a time typed there becomes the view's selection when the field loses the focus.
TEST_F(ProgramPanesTest, TheViewsSelectionReachesTheSelectionControlAndTypedFieldsComeBack)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = SecondQuarterInTheSelectionControl(scratch, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const DWORD rate = doc->GetSamplesPerSec();
    auto text = [&](int id) { return FieldText(pane, id); };
    EXPECT_EQ(std::to_string(rate / 4), text(IDC_SELCTRL_START));
    EXPECT_EQ(std::to_string(rate / 2), text(IDC_SELCTRL_END));
    EXPECT_EQ(std::to_string(rate / 4), text(IDC_SELCTRL_LENGTH));

    HWND start = ::GetDlgItem(pane->m_hWnd, IDC_SELCTRL_START);
    ::SetWindowTextA(start, "100");
    ::SendMessageA(start, EM_SETMODIFY, TRUE, 0);
    ::SendMessageA(pane->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SELCTRL_START, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(start));
    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(100, from);
    EXPECT_EQ(int64_t(rate / 2), to);
    EXPECT_EQ(std::to_string(rate / 2 - 100), text(IDC_SELCTRL_LENGTH));
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Closing the last document left its times in the Selection Control, fields a fresh start
// shows empty; the next document's selection still comes in.
TEST_F(ProgramPanesTest, TheSelectionControlEmptiesWhenTheLastDocumentCloses)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = SecondQuarterInTheSelectionControl(scratch, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const DWORD rate = doc->GetSamplesPerSec();
    auto text = [&](int id) { return FieldText(pane, id); };
    ASSERT_EQ(std::to_string(rate / 4), text(IDC_SELCTRL_START));
    doc->SetModifiedFlag(FALSE);
    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    ASSERT_EQ(nullptr, frame_->MDIGetActive());
    for (int id : {IDC_SELCTRL_START, IDC_SELCTRL_END, IDC_SELCTRL_LENGTH})
        EXPECT_EQ("", text(id)) << id;

    view = FileNewWithTone(scratch, 1);
    ASSERT_NE(view, nullptr);
    doc = view->GetMultiTrackDoc();
    doc->GetSelection()->SetSelection(rate / 8, rate / 2, TRUE);
    EXPECT_EQ(std::to_string(rate / 8), text(IDC_SELCTRL_START));
    EXPECT_EQ(std::to_string(rate / 2 - rate / 8), text(IDC_SELCTRL_LENGTH));
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Apply in the Selection Control brings the middle of the typed selection into sight: a
// selection typed far along a zoomed-in document was set where the user could not see it.
TEST_F(ProgramPanesTest, ApplyInTheSelectionControlScrollsTheTypedSelectionIntoSight)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = FileNewWithTone(scratch, 20);
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const DWORD rate = doc->GetSamplesPerSec();
    view->SendMessage(WM_COMMAND, IDC_VIEW_FIT);
    for (int i = 0; i < 6; ++i)
        view->SendMessage(WM_COMMAND, IDC_VIEW_ZOOM_IN);
    int64_t first = 0, last = 0;
    view->GetVisibleRange(&first, &last);
    ASSERT_LT(last, int64_t(rate) * 5) << "zoomed in at the start";

    CSelectionControlDlg* pane = SelectionControlInSamples();
    ASSERT_NE(pane, nullptr);
    for (const auto& [id, value] : {std::pair<int, int64_t>{IDC_SELCTRL_START, int64_t(rate) * 15},
                                    std::pair<int, int64_t>{IDC_SELCTRL_END, int64_t(rate) * 16}}) {
        HWND edit = ::GetDlgItem(pane->m_hWnd, id);
        ::SetFocus(edit);
        ::SetWindowTextA(edit, std::to_string(value).c_str());
        ::SendMessageA(edit, EM_SETMODIFY, TRUE, 0);
    }
    ::SendMessageA(::GetDlgItem(pane->m_hWnd, IDOK), BM_CLICK, 0, 0);

    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(int64_t(rate) * 15, from);
    EXPECT_EQ(int64_t(rate) * 16, to);
    view->GetVisibleRange(&first, &last);
    EXPECT_LE(first, int64_t(rate) * 31 / 2);
    EXPECT_GE(last, int64_t(rate) * 31 / 2);
    EXPECT_EQ(::GetFocus(), view->m_hWnd) << "the view takes the keys again";
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Enter on a time past the document's end is refused, and the field keeps the keys for the
// correction: in the view the digits typed next would add tracks.
TEST_F(ProgramPanesTest, ARefusedFieldOfTheSelectionControlKeepsTheKeys)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = ToneInTheSelectionControl(scratch, 2, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const DWORD rate = doc->GetSamplesPerSec();
    const int tracks = doc->GetTrackCount();
    HWND end = ::GetDlgItem(pane->m_hWnd, IDC_SELCTRL_END);
    // Through the program's own message loop, as the keyboard delivers them.
    const auto type = [this](HWND to, const char* keys) {
        for (const char* k = keys; *k; ++k) {
            const UINT key = *k == '\n' ? VK_RETURN : UINT(*k);
            ::PostMessageA(to, WM_KEYDOWN, key, 1);
            if (*k != '\n')
                ::PostMessageA(to, WM_CHAR, key, 1);
            ::PostMessageA(to, WM_KEYUP, key, 0xC0000001);
        }
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
    };
    ::SetFocus(end);
    ::SendMessageA(end, EM_SETSEL, 0, -1);
    type(end, (std::to_string(rate * 30) + "\n").c_str());
    EXPECT_EQ(end, ::GetFocus()) << "the refused field keeps the focus";
    type(::GetFocus(), "2");
    EXPECT_EQ(tracks, doc->GetTrackCount()) << "no key reached the view";
    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(0, from);
    EXPECT_EQ(0, to);
    // Corrected, it is taken and the view has the keys again.
    ::SendMessageA(end, EM_SETSEL, 0, -1);
    type(end, (std::to_string(rate) + "\n").c_str());
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(int64_t(rate), to);
    EXPECT_EQ(view->m_hWnd, ::GetFocus());
    doc->SetModifiedFlag(FALSE);
}

// A time code typed into the Selection Control at 24 frames per second selects the first
// sample of its frame and reads back as typed. A frame there is no whole number of samples:
// the selection began one sample early and the field showed the frame before.
TEST_F(ProgramPanesTest, ATimeCodeTypedInTheSelectionControlSelectsItsFrameAndReadsBackAsTyped)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = ToneInTheSelectionControl(scratch, 3, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const int64_t rate = doc->GetSamplesPerSec();
    ASSERT_NE(0, rate % 24) << "frames fall between samples";
    ASSERT_TRUE(ChooseRulerUnits(IDC_RULER_TIMECODE, 0)) << "Film 24";
    ASSERT_EQ(24.0, doc->GetSettings().frameRate);

    TypeIntoField(pane, IDC_SELCTRL_START, "00:00:01,01\t");
    TypeIntoField(pane, IDC_SELCTRL_END, "00:00:02;23\n");
    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    // The first sample at or after the frame's time.
    EXPECT_EQ(rate + (rate + 23) / 24, from);
    EXPECT_EQ(2 * rate + (23 * rate + 23) / 24, to);
    EXPECT_EQ("00 : 00 : 01, 01", FieldText(pane, IDC_SELCTRL_START));
    EXPECT_EQ("00 : 00 : 02, 23", FieldText(pane, IDC_SELCTRL_END));
    EXPECT_EQ("00 : 00 : 01, 22", FieldText(pane, IDC_SELCTRL_LENGTH));
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Times typed to the millisecond into the Selection Control select the very sample they name:
// at 44.1 kHz 0.35 s is sample 15435, and the selection began at 15434, where rate times time
// falls just short of it in floating point.
TEST_F(ProgramPanesTest, TimesTypedInTheSelectionControlSelectTheSampleTheyName)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = ToneInTheSelectionControl(scratch, 3, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ASSERT_EQ(44100u, doc->GetSamplesPerSec());
    const struct {
        int unitIndex;
        const char* start;
        const char* end;
        int64_t from;
        int64_t to;
    } cases[] = {
        {1, "0.35", "1.4", 15435, 61740},        // Seconds
        {0, "0:0:0.7", "0:0:2.1", 30870, 92610}, // hh:mm:ss
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        PickInCombo(pane->m_hWnd, IDC_SELCTRL_UNIT, c.unitIndex);
        doc->GetSelection()->SetSelection(0, 0, TRUE);
        TypeIntoField(pane, IDC_SELCTRL_END, std::string(c.end) + "\t");
        TypeIntoField(pane, IDC_SELCTRL_START, std::string(c.start) + "\n");
        int64_t from = 0, to = 0;
        doc->GetSelection()->GetSelection(&from, &to);
        EXPECT_EQ(c.from, from);
        EXPECT_EQ(c.to, to);
    }
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// Enter in the Selection Control ends the typing as the Apply button does: a start typed past
// the end is taken with the two swapped, and a start that puts the end past the document is
// refused in the field that has to change. Enter did nothing at all, with no sound.
TEST_F(ProgramPanesTest, EnterInTheSelectionControlTakesOrRefusesWhatWasTyped)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = ToneInTheSelectionControl(scratch, 2, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const int64_t rate = doc->GetSamplesPerSec();
    CSelectionModel* selection = doc->GetSelection();
    int64_t from = 0, to = 0;

    selection->SetSelection(rate / 4, rate / 2, TRUE);
    TypeIntoField(pane, IDC_SELCTRL_START, std::to_string(rate) + "\n");
    selection->GetSelection(&from, &to);
    EXPECT_EQ(rate / 2, from);
    EXPECT_EQ(rate, to);
    EXPECT_EQ(std::to_string(rate / 2), FieldText(pane, IDC_SELCTRL_LENGTH));
    EXPECT_EQ(view->m_hWnd, ::GetFocus()) << "taken, the view has the keys again";

    // Start point/Length: the length is kept, so the end would pass the document's end.
    PickInCombo(pane->m_hWnd, IDC_SELCTRL_MODE, 1);
    selection->SetSelection(rate / 4, rate / 2, TRUE);
    TypeIntoField(pane, IDC_SELCTRL_START, std::to_string(2 * rate - 10) + "\n");
    selection->GetSelection(&from, &to);
    EXPECT_EQ(rate / 4, from) << "refused";
    EXPECT_EQ(rate / 2, to);
    EXPECT_EQ(::GetDlgItem(pane->m_hWnd, IDC_SELCTRL_LENGTH), ::GetFocus()) << "the length has to change";
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A frame rate typed with a decimal comma in the Ruler Units dialog is refused with the
// dialog's message and the dialog stays for the correction: "29,97" was taken as 29 frames per
// second without a word.
TEST_F(ProgramPanesTest, RulerUnitsRefusesARateTypedWithADecimalComma)
{
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    bool refused = false, closed = false;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
        if (!dialog)
            return false;
        ::SendMessageA(::GetDlgItem(dialog, IDC_RULER_TIMECODE), BM_CLICK, 0, 0);
        ::SetDlgItemTextA(dialog, IDC_RULER_FPS, "29,97");
        ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        refused = ::IsWindow(dialog) && ::IsWindowVisible(dialog);
        ::SetDlgItemTextA(dialog, IDC_RULER_FPS, "29.97");
        ::SendMessageA(::GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
        closed = true;
        return true;
    });
    frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
    ASSERT_TRUE(closed) << "the Ruler Units dialog never showed";
    EXPECT_TRUE(refused) << "the dialog stays for the correction";
    ASSERT_EQ(1u, boxes_.size());
    EXPECT_EQ("The entry must be a numeric value between 0.050 and 1000.", boxes_.front());
    EXPECT_EQ(29.97, doc->GetSettings().frameRate) << "the corrected rate is taken";
    boxes_.clear();
}

// The arrow keys go round the amplitude units of Ruler Units, choosing as they go: Down on
// Hexadecimal, the last, comes back to Percentage and Up goes on to Hexadecimal again. Down
// went on to OK, and Enter then closed with the unit the user had left.
TEST_F(ProgramPanesTest, TheArrowKeysGoRoundTheAmplitudeUnitsOfRulerUnits)
{
    CNyMultiTrackView* view = FileNew();
    ASSERT_NE(view, nullptr);
    const struct {
        WORD key;
        int unit; // the control focused and chosen after it
    } presses[] = {{VK_DOWN, IDC_RULER_PERCENTAGE}, {VK_UP, IDC_RULER_HEXADECIMAL}};
    std::vector<int> focused, chosen;
    size_t next = 0;
    int ticks = 0;
    bool opened = false;
    kvtest::TimerScript script([&] {
        HWND dialog = kvtest::FindDialogWithControl(IDC_RULER_SAMPLES);
        if (!dialog || ::GetForegroundWindow() != dialog)
            return false;
        if (++ticks > 100) {
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        if (!opened) {
            opened = true;
            ::SendMessageA(::GetDlgItem(dialog, IDC_RULER_HEXADECIMAL), BM_CLICK, 0, 0);
            ::SetFocus(::GetDlgItem(dialog, IDC_RULER_HEXADECIMAL));
            kvtest::KeyStrokes().Press(presses[next].key).Send();
            return false;
        }
        // The key has been taken once the focus has moved.
        HWND focus = ::GetFocus();
        const int before = next ? presses[next - 1].unit : IDC_RULER_HEXADECIMAL;
        if (focus == ::GetDlgItem(dialog, before) && ticks % 10)
            return false;
        focused.push_back(::GetDlgCtrlID(focus));
        chosen.push_back(0);
        for (int id : {IDC_RULER_PERCENTAGE, IDC_RULER_DECIMAL, IDC_RULER_DB, IDC_RULER_HEXADECIMAL})
            if (::IsDlgButtonChecked(dialog, id) == BST_CHECKED)
                chosen.back() = id;
        if (++next < std::size(presses)) {
            kvtest::KeyStrokes().Press(presses[next].key).Send();
            return false;
        }
        kvtest::KeyStrokes().Press(VK_RETURN).Send();
        return true;
    });
    frame_->SendMessage(WM_COMMAND, IDC_RULER_UNITS_COMMAND, 0);
    ASSERT_TRUE(opened) << "the Ruler Units dialog never showed";
    EXPECT_EQ(focused, (std::vector<int>{IDC_RULER_PERCENTAGE, IDC_RULER_HEXADECIMAL}));
    EXPECT_EQ(chosen, (std::vector<int>{IDC_RULER_PERCENTAGE, IDC_RULER_HEXADECIMAL}));
    EXPECT_EQ(view->GetMultiTrackDoc()->GetSettings().rulerUnit & 0xF00, 0x400u) << "Enter takes Hexadecimal";
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

// A text the Selection Control refused, left for the view, gives way to the selection when
// another unit is chosen: the field showed "-1", or "00 : 00 : -0.000", as if it were a time.
TEST_F(ProgramPanesTest, AnotherUnitShowsTheSelectionInPlaceOfARefusedField)
{
    kvtest::ScratchFolder scratch;
    CNyMultiTrackView* view = nullptr;
    CSelectionControlDlg* pane = SecondQuarterInTheSelectionControl(scratch, &view);
    ASSERT_NE(pane, nullptr);
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    const int64_t rate = doc->GetSamplesPerSec();
    TypeIntoField(pane, IDC_SELCTRL_END, "abc");
    ::SetFocus(view->m_hWnd);
    PumpUntilQuiet();
    ASSERT_EQ("abc", FieldText(pane, IDC_SELCTRL_END)) << "refused without a sound once the pane is left";
    const struct {
        int unitIndex;
        std::string end;
    } cases[] = {{1, "0.500"}, {3, std::to_string(rate / 2)}};
    for (const auto& c : cases) {
        PickInCombo(pane->m_hWnd, IDC_SELCTRL_UNIT, c.unitIndex);
        EXPECT_EQ(c.end, FieldText(pane, IDC_SELCTRL_END));
    }
    // The field takes part in the next Apply as the selection's end again.
    TypeIntoField(pane, IDC_SELCTRL_START, std::to_string(rate / 8) + "\n");
    int64_t from = 0, to = 0;
    doc->GetSelection()->GetSelection(&from, &to);
    EXPECT_EQ(rate / 8, from);
    EXPECT_EQ(rate / 2, to);
    doc->SetModifiedFlag(FALSE);
    EXPECT_TRUE(boxes_.empty()) << boxes_.front();
}

} // namespace

// The effect launcher in the program's main frame (headless): shown by its command, told of the
// active multitrack view, its buttons pressed with the mouse and driven by keys as a user does.
#include "EffectPaletteView.h"
#include "HistorySteps.h"
#include "MainFrameIds.h"
#include "PanelElement.h"
#include "ProgramFixture.h"
#include "RealInput.h"
#include "ScreenShot.h"
#include "SkinTables.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <vector>

namespace {

class LauncherTest : public fxtest::ProgramTest {
protected:
    // The launcher the program made at its start, shown by its command.
    CEffectPaletteView* ShowLauncher()
    {
        auto* launcher = dynamic_cast<CEffectPaletteView*>(main_->HeldPane(PaneKind::EffectLauncher));
        if (launcher && !::IsWindowVisible(::GetParent(launcher->m_hWnd)))
            main_->SendMessage(WM_COMMAND, ID_VIEW_EFFECT_LAUNCHER, 0);
        Pump();
        return launcher;
    }
    void NewFilledDocument()
    {
        ProgramTest::NewFilledDocument();
        Refresh();
    }
    void SelectTrack()
    {
        doc_->GetSelection()->SetTrackSelected(0, TRUE);
        Refresh();
    }
    // What the launcher's own refresh does a moment after the selection changed.
    void Refresh()
    {
        if (auto* launcher = dynamic_cast<CEffectPaletteView*>(main_->HeldPane(PaneKind::EffectLauncher)))
            launcher->SendMessage(WM_TIMER, CEffectPaletteView::kRefreshTimer, 0);
    }
    static int IndexOf(int tab, UINT command)
    {
        const auto& rows = CEffectPaletteView::Rows(tab);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].command == command)
                return static_cast<int>(i);
        return -1;
    }
    // A press and a release as the mouse gives them, on a button or at a point.
    static void Press(CEffectPaletteView* palette, POINT down, POINT up)
    {
        palette->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(down.x, down.y));
        palette->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(up.x, up.y));
        palette->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(up.x, up.y));
    }
    static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
    static void Key(CEffectPaletteView* palette, UINT key)
    {
        palette->SendMessage(WM_KEYDOWN, key, 1);
        palette->SendMessage(WM_KEYUP, key, 0xC0000001);
    }
};

TEST_F(LauncherTest, ItsButtonsFollowTheActiveViewsDocument)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    EXPECT_EQ(palette, main_->GetEffectLauncherPane());
    EXPECT_TRUE(::IsWindowVisible(::GetParent(palette->m_hWnd)));
    EXPECT_EQ(29u, palette->ButtonCount(0));
    EXPECT_EQ(5u, palette->ButtonCount(1));
    for (size_t i = 0; i < palette->ButtonCount(0); ++i)
        EXPECT_FALSE(palette->IsButtonEnabled(0, i)) << "no view: button " << i;
    Press(palette, Centre(palette->ButtonRect(0, 0)), Centre(palette->ButtonRect(0, 0)));
    EXPECT_TRUE(boxes_.empty());

    NewFilledDocument();
    EXPECT_EQ(view_, palette->GetActiveView());
    // As the menu rules them: Gain, Sample Type, the generators and the channel commands on a
    // selected track.
    const struct {
        int tab;
        UINT command;
        bool enabled;
    } expected[] = {{0, 2000, true}, {0, 2003, true}, {0, 2012, true}, {0, 2018, true},
                    {0, 2019, true}, {1, 1122, true}, {1, 1126, true}};
    for (const auto& e : expected)
        EXPECT_EQ(e.enabled, palette->IsButtonEnabled(e.tab, static_cast<size_t>(IndexOf(e.tab, e.command))))
            << e.command;
    EXPECT_EQ(20u, palette->ToolCount()) << "one tip for each button wholly shown";

    doc_->GetSelection()->SetTrackSelected(-1, FALSE);
    Refresh();
    EXPECT_FALSE(palette->IsButtonEnabled(0, static_cast<size_t>(IndexOf(0, 2000)))) << "nothing selected";

    main_->SendMessage(WM_COMMAND, ID_VIEW_EFFECT_LAUNCHER, 0);
    EXPECT_FALSE(::IsWindowVisible(::GetParent(palette->m_hWnd))) << "the command hides it again";
}

TEST_F(LauncherTest, AClickOnAButtonActsAsItsMenuItem)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    const RECT reverse = palette->ButtonRect(0, static_cast<size_t>(IndexOf(0, 2003)));
    const RECT mute = palette->ButtonRect(0, static_cast<size_t>(IndexOf(0, 2005)));
    Press(palette, Centre(reverse), POINT{reverse.right + 30, reverse.bottom + 30});
    EXPECT_EQ(0, kvtest::UndoSteps(doc_->GetHistory())) << "released outside: nothing runs";
    Press(palette, Centre(reverse), Centre(reverse));
    EXPECT_EQ(std::vector<std::string>{"Effect"}, kvtest::UndoNames(doc_->GetHistory()));
    // The effect leaves its result's span selected and no track: the track is chosen again.
    EXPECT_FALSE(palette->IsButtonEnabled(0, static_cast<size_t>(IndexOf(0, 2005))));
    SelectTrack();
    Press(palette, Centre(mute), Centre(mute));
    EXPECT_EQ(2, kvtest::UndoSteps(doc_->GetHistory()));
    LONG value = 1;
    doc_->GetTrack(0)->ReadSample(0, 1000, &value);
    EXPECT_EQ(0, value) << "muted";
    EXPECT_TRUE(boxes_.empty());
}

// Every button sends the command of its own row, clicked where it is shown or chosen with the
// keys: the first one, Gain, had lost its command when the grid was measured, and did nothing.
std::vector<UINT> g_sent;
WNDPROC g_viewProc = nullptr;
LRESULT CALLBACK RecordCommands(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        g_sent.push_back(LOWORD(wParam));
        return 0;
    }
    return ::CallWindowProcA(g_viewProc, window, message, wParam, lParam);
}

TEST_F(LauncherTest, EveryButtonSendsTheCommandOfItsRow)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    SelectTrack();
    // The view notes the commands instead of running them.
    g_sent.clear();
    g_viewProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(view_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordCommands)));
    std::vector<UINT> expected;
    CRect client;
    palette->GetClientRect(&client);
    palette->SetFocus();
    for (int tab = 0; tab < 2; ++tab) {
        if (palette->CurrentTab() != tab)
            Key(palette, VK_TAB);
        ASSERT_EQ(tab, palette->CurrentTab());
        const auto& rows = CEffectPaletteView::Rows(tab);
        ASSERT_EQ(rows.size(), palette->ButtonCount(tab));
        int enabled = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!palette->IsButtonEnabled(tab, i))
                continue;
            ++enabled;
            const RECT r = palette->ButtonRect(tab, i);
            if (r.top >= CEffectPaletteView::kTabStripHeight && r.bottom <= client.bottom - 8) {
                Press(palette, Centre(r), Centre(r));
                expected.push_back(rows[i].command);
            }
        }
        EXPECT_GT(enabled, 4) << "tab " << tab;
        Key(palette, VK_HOME);
        for (size_t i = 0; i < rows.size(); ++i) {
            Key(palette, VK_RETURN);
            if (palette->IsButtonEnabled(tab, i))
                expected.push_back(rows[i].command);
            Key(palette, VK_RIGHT);
        }
    }
    ::SetWindowLongPtrA(view_->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    EXPECT_EQ(expected, g_sent);
    EXPECT_EQ(2000u, g_sent.empty() ? 0u : g_sent.front()) << "Gain, the first button";
}

TEST_F(LauncherTest, KeysMoveTheFocusScrollSwitchTabsAndSendTheFocusButton)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    palette->SetFocus();
    for (int i = 0; i < 3; ++i)
        Key(palette, VK_RIGHT);
    EXPECT_EQ(3, palette->FocusIndex());
    Key(palette, VK_RETURN); // Reverse
    EXPECT_EQ(std::vector<std::string>{"Effect"}, kvtest::UndoNames(doc_->GetHistory()));
    Key(palette, VK_DOWN);
    EXPECT_EQ(7, palette->FocusIndex());
    EXPECT_EQ(3, palette->ScrollMaximum()) << "eight lines, five shown";
    Key(palette, VK_END);
    EXPECT_EQ(28, palette->FocusIndex());
    EXPECT_EQ(3, palette->FirstVisibleLine());
    Key(palette, VK_PRIOR);
    EXPECT_EQ(12, palette->FocusIndex()) << "the top visible line, same column";
    Key(palette, VK_HOME);
    EXPECT_EQ(0, palette->FocusIndex());
    EXPECT_EQ(0, palette->FirstVisibleLine());
    Key(palette, VK_NEXT);
    EXPECT_EQ(16, palette->FocusIndex()) << "the fifth visible line";
    Key(palette, VK_LEFT);
    Key(palette, VK_UP);
    EXPECT_EQ(11, palette->FocusIndex());
    Key(palette, VK_TAB);
    EXPECT_EQ(1, palette->CurrentTab());
    EXPECT_EQ(0, palette->ScrollMaximum()) << "five buttons: two lines, no scrolling";
    // The bar stays drawn in its place, disabled; hidden, it left a blank strip at the pane's edge.
    HWND bar = ::GetDlgItem(palette->m_hWnd, CEffectPaletteView::kScrollBarId);
    ASSERT_NE(nullptr, bar);
    ::RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_FRAME);
    RECT window{};
    ::GetWindowRect(bar, &window);
    std::set<COLORREF> colours;
    HDC dc = ::GetWindowDC(bar);
    for (int y = 0; y < window.bottom - window.top; ++y)
        for (int x = 0; x < window.right - window.left; ++x)
            colours.insert(::GetPixel(dc, x, y));
    ::ReleaseDC(bar, dc);
    EXPECT_GT(colours.size(), 2u) << "arrows and track drawn";
    EXPECT_EQ(5u, palette->ToolCount());
    Key(palette, VK_TAB);
    EXPECT_EQ(0, palette->CurrentTab());

    // Fade In/Out from the launcher enters the view's edit mode; Escape there ends it.
    SelectTrack();
    const RECT fade = palette->ButtonRect(0, static_cast<size_t>(IndexOf(0, 2012)));
    Press(palette, Centre(fade), Centre(fade));
    EXPECT_EQ(2012, doc_->GetEditMode());
    Key(palette, VK_ESCAPE);
    EXPECT_EQ(0, doc_->GetEditMode());
}

// Buttons scrolled out of the grid are left out of a paint; every button inside it is drawn, at
// the top and scrolled to the end.
TEST_F(LauncherTest, EveryButtonInsideTheGridIsDrawnWhereverItIsScrolled)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    CRect client;
    palette->GetClientRect(&client);
    const COLORREF grid = RGB(226, 226, 226);
    const auto expectDrawn = [&](const char* when) {
        SCOPED_TRACE(when);
        BITMAPINFO info = kvtest::TopDownInfo32(client.Width(), client.Height());
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(nullptr, bitmap);
        CDC dc(::CreateCompatibleDC(nullptr));
        HGDIOBJ old = ::SelectObject(dc.m_hDC, bitmap);
        palette->OnDraw(&dc);
        ::GdiFlush();
        const auto* pixels = static_cast<const DWORD*>(bits);
        int drawn = 0;
        for (size_t i = 0; i < CEffectPaletteView::Rows(0).size(); ++i) {
            const RECT r = palette->ButtonRect(0, i);
            if (r.top < CEffectPaletteView::kTabStripHeight || r.bottom > client.bottom - 8)
                continue;
            // Any pixel of the button's picture other than the grid's colour.
            bool painted = false;
            for (int y = r.top; y < r.bottom && !painted; ++y)
                for (int x = r.left; x < r.right && !painted; ++x) {
                    const DWORD p = pixels[y * client.Width() + x];
                    painted = RGB((p >> 16) & 255, (p >> 8) & 255, p & 255) != grid;
                }
            EXPECT_TRUE(painted) << "button " << i;
            ++drawn;
        }
        EXPECT_GE(drawn, (CEffectPaletteView::kVisibleLines - 1) * CEffectPaletteView::kButtonsPerLine);
        ::SelectObject(dc.m_hDC, old);
        ::DeleteDC(dc.m_hDC);
        ::DeleteObject(bitmap);
    };
    expectDrawn("at the top");
    palette->SetFocus();
    Key(palette, VK_END);
    ASSERT_EQ(3, palette->FirstVisibleLine());
    expectDrawn("scrolled to the end");
}

// While the document edits a fade or an envelope every button is off, and the one of that edit
// is drawn on (its picture's fourth frame, a teal bar along its top), so that the pane shows
// which edit runs; it was drawn disabled like all the others.
TEST_F(LauncherTest, TheButtonOfTheRunningFadeOrEnvelopeEditIsDrawnOn)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    CRect client;
    palette->GetClientRect(&client);
    // The colour drawn a few pixels below the top edge of a button, at its middle.
    const auto topColour = [&](size_t index) {
        BITMAPINFO info = kvtest::TopDownInfo32(client.Width(), client.Height());
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(nullptr, bitmap);
        CDC dc(::CreateCompatibleDC(nullptr));
        HGDIOBJ old = ::SelectObject(dc.m_hDC, bitmap);
        palette->OnDraw(&dc);
        ::GdiFlush();
        const RECT r = palette->ButtonRect(0, index);
        const DWORD p = static_cast<const DWORD*>(bits)[(r.top + 3) * client.Width() + (r.left + r.right) / 2];
        ::SelectObject(dc.m_hDC, old);
        ::DeleteDC(dc.m_hDC);
        ::DeleteObject(bitmap);
        return RGB((p >> 16) & 255, (p >> 8) & 255, p & 255);
    };
    const auto teal = [](COLORREF c) { return GetRValue(c) < 60 && GetGValue(c) > 140 && GetBValue(c) > 120; };
    for (UINT command : {2012u, 2013u}) {
        SCOPED_TRACE(command);
        const size_t index = static_cast<size_t>(IndexOf(0, command));
        doc_->GetSelection()->SetSelection(1000, 20000, TRUE);
        SelectTrack();
        ASSERT_TRUE(palette->IsButtonEnabled(0, index));
        EXPECT_FALSE(teal(topColour(index))) << "not yet on";
        const POINT centre = Centre(palette->ButtonRect(0, index));
        Press(palette, centre, centre);
        Pump();
        ASSERT_EQ(static_cast<int>(command), doc_->GetEditMode());
        Refresh();
        EXPECT_FALSE(palette->IsButtonEnabled(0, index)) << "no effect runs during the edit";
        EXPECT_TRUE(teal(topColour(index))) << "drawn on";
        EXPECT_FALSE(teal(topColour(static_cast<size_t>(IndexOf(0, 2000))))) << "another button";
        Key(palette, VK_ESCAPE);
        Pump();
        ASSERT_EQ(0, doc_->GetEditMode());
        Refresh();
        EXPECT_FALSE(teal(topColour(index))) << "the edit ended";
    }
}

// The pointer over a tab lights it; moved away out of the pane, the tab is drawn as before
// (it stayed lit until the pointer came back, the pane hearing no more moves).
TEST_F(LauncherTest, ATabLitByThePointerGoesOutWhenThePointerLeavesThePane)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    CRect client;
    palette->GetClientRect(&client);
    const CRect tab = palette->TabRect(1);
    ASSERT_FALSE(tab.IsRectEmpty());
    // The tab's pixels as the pane draws it now.
    const auto tabPixels = [&] {
        BITMAPINFO info = kvtest::TopDownInfo32(client.Width(), client.Height());
        void* bits = nullptr;
        HBITMAP bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        CDC dc(::CreateCompatibleDC(nullptr));
        HGDIOBJ old = ::SelectObject(dc.m_hDC, bitmap);
        palette->OnDraw(&dc);
        ::GdiFlush();
        std::vector<DWORD> out;
        const auto* pixels = static_cast<const DWORD*>(bits);
        for (int y = tab.top; y < tab.bottom; ++y)
            for (int x = tab.left; x < tab.right; ++x)
                out.push_back(pixels[y * client.Width() + x]);
        ::SelectObject(dc.m_hDC, old);
        ::DeleteDC(dc.m_hDC);
        ::DeleteObject(bitmap);
        return out;
    };
    // Pumps until the tab's look is (or is not) `look`, for at most 2 s.
    const auto waitFor = [&](const std::vector<DWORD>& look, bool same) {
        for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 2000; ::Sleep(20)) {
            Pump();
            if ((tabPixels() == look) == same)
                return true;
        }
        return false;
    };
    CRect frame;
    ::GetWindowRect(::GetParent(palette->m_hWnd), &frame);
    const CPoint away(frame.left > 40 ? frame.left - 20 : frame.right + 20, frame.top + frame.Height() / 2);
    kvtest::MouseMove(away);
    Pump();
    const std::vector<DWORD> normal = tabPixels();
    CPoint over = tab.CenterPoint();
    palette->ClientToScreen(&over);
    kvtest::MouseMove(over);
    ASSERT_TRUE(waitFor(normal, false)) << "the pointer over the tab did not light it";
    kvtest::MouseMove(away);
    EXPECT_TRUE(waitFor(normal, true)) << "the tab stayed lit after the pointer left the pane";
}

// The bar beside the grid is painted from the skin's scroll-bar pictures like the mixer's: its
// arrows show the picture's first frame while the tab scrolls and its second (disabled) when all
// of the tab's lines fit. It was drawn plain, light grey with black arrows, in the dark skin.
TEST_F(LauncherTest, ItsScrollBarIsDrawnFromTheSkinInEachState)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    HWND bar = ::GetDlgItem(palette->m_hWnd, CEffectPaletteView::kScrollBarId);
    ASSERT_NE(nullptr, bar);
    const CSize upImage = GetSkinImageSize(kSkinScrlUpBtn);
    const int frame = upImage.cx / 4;
    ASSERT_GT(frame, 0);

    // The share of an arrow's pixels that are the frame's, drawn where the bar has its arrow.
    const auto arrowMatch = [&](int image, bool atTop, int index) {
        ::RedrawWindow(bar, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
        Pump();
        RECT r{};
        ::GetWindowRect(bar, &r);
        const int width = r.right - r.left, height = r.bottom - r.top;
        HDC windowDc = ::GetWindowDC(bar);
        const std::vector<uint32_t> shown = kvtest::DcPixels(windowDc, width, height);
        ::ReleaseDC(bar, windowDc);

        CDC dc(::CreateCompatibleDC(nullptr));
        BITMAPINFO info = kvtest::TopDownInfo32(frame, frame);
        void* bits = nullptr;
        HBITMAP picture = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = ::SelectObject(dc.m_hDC, picture);
        DrawSkinImagePart(&dc, image, 0, 0, index * frame, 0, frame, frame);
        ::GdiFlush();
        const auto* expected = static_cast<const uint32_t*>(bits);
        const int top = atTop ? 0 : height - frame;
        int same = 0;
        for (int y = 0; y < frame; ++y)
            for (int x = 0; x < frame && x < width; ++x) {
                const uint32_t a = shown[size_t(top + y) * width + x] & 0xFFFFFF,
                               b = expected[y * frame + x] & 0xFFFFFF;
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8)
                    close = close && std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) <= 2;
                same += close;
            }
        ::SelectObject(dc.m_hDC, old);
        ::DeleteObject(picture);
        ::DeleteDC(dc.m_hDC);
        return double(same) / (frame * frame);
    };

    RECT r{};
    ::GetWindowRect(bar, &r);
    EXPECT_EQ(frame, r.right - r.left) << "the bar is as thick as the skin's arrows";
    ASSERT_GT(palette->ScrollMaximum(), 0);
    EXPECT_GT(arrowMatch(kSkinScrlUpBtn, true, 0), 0.95) << "scrolling: up arrow";
    EXPECT_GT(arrowMatch(kSkinScrlDownBtn, false, 0), 0.95) << "scrolling: down arrow";

    palette->SetFocus();
    Key(palette, VK_TAB);
    ASSERT_EQ(0, palette->ScrollMaximum()) << "the second tab's lines all fit";
    EXPECT_GT(arrowMatch(kSkinScrlUpBtn, true, 1), 0.95) << "nothing to scroll: up arrow disabled";
    EXPECT_GT(arrowMatch(kSkinScrlDownBtn, false, 1), 0.95) << "nothing to scroll: down arrow disabled";
}

// The focus button's frame is on the screen exactly while the pane has the focus: a press on the
// launcher's caption gave it the focus with no frame drawn, and a click back in the main window
// left the frame drawn though the keys went there, until something else repainted the pane.
TEST_F(LauncherTest, TheFocusFrameComesAndGoesWithTheFocus)
{
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    view_->SetFocus();
    Pump();
    // How much of the focus frame of the first button the screen shows, 0..1.
    const auto framed = [&] {
        RECT r = palette->ButtonRect(0, 0);
        ::InflateRect(&r, -1, -1);
        HDC dc = ::GetDC(palette->m_hWnd);
        int on = 0, all = 0;
        const auto look = [&](int x, int y) {
            on += ::GetPixel(dc, x, y) == RGB(0, 169, 157);
            ++all;
        };
        for (int x = r.left; x < r.right; ++x) {
            look(x, r.top);
            look(x, r.bottom - 1);
        }
        for (int y = r.top; y < r.bottom; ++y) {
            look(r.left, y);
            look(r.right - 1, y);
        }
        ::ReleaseDC(palette->m_hWnd, dc);
        return double(on) / all;
    };
    // Input taken as the program's own loop takes it: the caption works in the pre-translation.
    const auto pumpAsTheProgram = [&] {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            app_.PumpMessage();
    };
    const auto settle = [&](HWND focus) {
        for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 2000 && ::GetFocus() != focus;
             ::Sleep(20))
            pumpAsTheProgram();
        ::Sleep(50);
        pumpAsTheProgram();
        return ::GetFocus() == focus;
    };
    ASSERT_TRUE(settle(view_->m_hWnd));
    EXPECT_LT(framed(), 0.1) << "no frame while the view has the focus";

    CRect frame;
    ::GetWindowRect(::GetParent(palette->m_hWnd), &frame);
    kvtest::Click(CPoint(frame.left + 40, frame.top + 6));
    ASSERT_TRUE(settle(palette->m_hWnd)) << "the caption did not give the pane the focus";
    EXPECT_GT(framed(), 0.9) << "the pane has the focus: its button is framed";
    kvtest::KeyStrokes().Press({VK_RIGHT, VK_LEFT}).Send();
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 500; ::Sleep(20))
        pumpAsTheProgram();
    ASSERT_EQ(0, palette->FocusIndex());
    EXPECT_GT(framed(), 0.9) << "the keys' own paints";

    HWND status = ::GetDlgItem(main_->m_hWnd, AFX_IDW_STATUS_BAR);
    ASSERT_NE(nullptr, status);
    CRect bar;
    ::GetWindowRect(status, &bar);
    kvtest::Click(CPoint(bar.left + bar.Width() / 4, bar.top + bar.Height() / 2));
    ASSERT_TRUE(settle(view_->m_hWnd)) << "the main window did not take the focus back";
    EXPECT_LT(framed(), 0.1) << "the frame stayed after the focus left";
}

TEST_F(LauncherTest, AButtonWhosePictureIsMissingShowsTheFirstOfItsTab)
{
    kvtest::ScratchFolder images;
    for (const char* name : {"el_d_level", "el_d_reverse", "el_c_monostereo"})
        std::ofstream(images.File(std::string(name) + ".png")) << "x";
    EXPECT_EQ(images.File("el_d_reverse"), CEffectPaletteView::ImagePathFor(images.Path(), 0, 3));
    EXPECT_EQ(images.File("el_d_level"), CEffectPaletteView::ImagePathFor(images.Path(), 0, 4));
    EXPECT_EQ(images.File("el_c_monostereo"), CEffectPaletteView::ImagePathFor(images.Path(), 1, 2));
    // The launcher's buttons take the same pictures.
    const struct {
        int tab;
        size_t row;
        const char* picture;
    } cases[] = {{0, 3, "el_d_reverse"}, {0, 4, "el_d_level"}, {1, 2, "el_c_monostereo"}};
    for (const auto& c : cases) {
        CPanelElement button;
        EXPECT_EQ(images.File(c.picture), CEffectPaletteView::SetButtonImage(&button, images.Path(), c.tab, c.row))
            << c.tab << " " << c.row;
    }
}

} // namespace

// Not run by the suite: the launcher beside a document, then the equaliser's and the gain's
// effect dialogs over it, for a look or a screenshot under a virtual display.
//   effects_tests --gtest_also_run_disabled_tests --gtest_filter=*Showcase*   (KV_SHOW_SECONDS=6)
TEST_F(LauncherTest, DISABLED_ShowcaseLauncherAndEffectDialogs)
{
    const char* seconds = std::getenv("KV_SHOW_SECONDS");
    const DWORD each = 1000u * (seconds ? DWORD(std::atoi(seconds)) : 6u);
    main_->ShowWindow(SW_SHOW);
    main_->SetWindowPos(nullptr, 0, 0, 1000, 700, SWP_NOZORDER);
    CEffectPaletteView* palette = ShowLauncher();
    ASSERT_NE(nullptr, palette);
    NewFilledDocument();
    ::SetWindowPos(::GetParent(palette->m_hWnd), HWND_TOP, 980, 40, 0, 0, SWP_NOSIZE);
    palette->SetFocus();
    palette->SendMessage(WM_KEYDOWN, VK_RIGHT, 1);
    const auto wait = [this](DWORD ms) {
        const DWORD until = ::GetTickCount() + ms;
        while (static_cast<LONG>(until - ::GetTickCount()) > 0) {
            Pump();
            ::Sleep(15);
        }
    };
    wait(each);
    for (UINT command : {2023u, 2000u}) {
        DWORD shownAt = 0;
        // The dialog's modal loop runs the timer; the dialog goes after the wait.
        struct Closer {
            static HWND Dialog()
            {
                HWND found = nullptr;
                ::EnumThreadWindows(
                    ::GetCurrentThreadId(),
                    [](HWND w, LPARAM p) -> BOOL {
                        if (::IsWindowVisible(w) && ::GetDlgItem(w, 5335)) {
                            *reinterpret_cast<HWND*>(p) = w;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&found));
                return found;
            }
        };
        static DWORD s_each;
        static DWORD* s_shownAt;
        s_each = each;
        s_shownAt = &shownAt;
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
            HWND d = Closer::Dialog();
            if (!d)
                return;
            if (!*s_shownAt)
                *s_shownAt = ::GetTickCount();
            else if (::GetTickCount() - *s_shownAt > s_each)
                ::PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
        });
        view_->SendMessage(WM_COMMAND, command, 0);
        ::KillTimer(nullptr, timer);
    }
}

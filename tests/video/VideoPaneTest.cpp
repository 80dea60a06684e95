// The video panes: the layout arithmetic as tables; the player in a real graph (one draw for
// two requests of one place, a lost frame freeing the worker); the track pane and the preview
// window as windows of their own.
#include "DShowVideoSource.h"
#include "KeyFrameClipSource.h"
#include "VideoFixtures.h"
#include "VideoIds.h"
#include "VideoLayout.h"
#include "VideoPreviewWnd.h"
#include "VideoTrackPane.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void Pump(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < ms);
}

// A view's time axis at 1 pixel = 1 ms (10 units of 100 us), visible from time 0 at the
// pane's left edge unless a test moves them.
class FakeHost : public IVideoTrackHost {
public:
    double TimeToPixelsExact(double time) override { return time / 10.0; }
    double PixelsToTime(int pixels) override { return pixels * 10.0; }
    double VisibleStartTime() override { return m_start; }
    int TimeAxisLeft() override { return m_axisLeft; }
    DWORD SampleRate() override { return 44100; }
    bool GetPlayState(int* state, int64_t* position) override
    {
        *state = m_state;
        *position = m_position;
        return true;
    }
    HWND ViewWindow() override { return m_view; }
    void RelayoutView() override {}
    int m_state = 0;
    int64_t m_position = 0;
    double m_start = 0.0;
    int m_axisLeft = 0;
    HWND m_view = nullptr;
};

class ParentWnd : public CWnd {
public:
    ParentWnd()
    {
        CreateEx(0, AfxRegisterWndClass(0), "video test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 300, nullptr,
                 nullptr);
    }
    ~ParentWnd() override { DestroyWindow(); }
};

COLORREF PixelOf(HWND window, int x, int y)
{
    HDC dc = GetDC(window);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return c;
}

// A video strip 600 px wide in a parent window, with a clip of the fixtures opened in it.
struct StripRig {
    ParentWnd parent;
    FakeHost host;
    CVideoTrackPane pane;

    bool Open(const char* fixture) { return OpenPath(VideoFixture(fixture)); }
    bool OpenPath(const std::string& path)
    {
        if (!pane.Create(&parent, kVideoTrackPaneId, &host))
            return false;
        pane.MoveWindow(0, 0, 600, 50);
        return pane.OpenVideo(path.c_str()) != FALSE;
    }
};

// A 200 x 160 frame at (x, y) holding a preview window, as the main frame's pane has it.
bool MakePreview(CWnd& frame, CVideoPreviewWnd& preview, int x, int y)
{
    return frame.CreateEx(0, AfxRegisterWndClass(0), "preview", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, x,
                          y, 200, 160, nullptr, nullptr) &&
           preview.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 176, 136), &frame, 59648);
}

// A video strip in a parent window and a preview bound to that parent, as the running program
// has them; the preview is unbound and both windows go with the rig.
struct PreviewRig {
    ParentWnd parent;
    FakeHost host;
    CVideoTrackPane pane;
    CWnd frame;
    CVideoPreviewWnd preview;

    bool Make()
    {
        if (!pane.Create(&parent, kVideoTrackPaneId, &host))
            return false;
        host.m_view = parent.m_hWnd;
        if (!MakePreview(frame, preview, 0, 0))
            return false;
        preview.SetActiveView(&parent);
        return true;
    }
    ~PreviewRig()
    {
        preview.SetActiveView(nullptr);
        preview.DestroyWindow();
        frame.DestroyWindow();
    }
};

} // namespace

TEST(VideoLayout, FramesPerStepRoundsTheSpanUpToWholeFrames)
{
    struct Case {
        double span, duration;
        int expected;
    } cases[] = {
        {1000.0, 400.0, 3}, // 25 fps, 0.1 s a thumbnail: 2.5 frames
        {800.0, 400.0, 2},  {100.0, 400.0, 1}, {400.0, 400.0, 1}, {1000.0, 333.33, 4}, {1000.0, 0.0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FramesPerStep(c.span, c.duration), c.expected) << c.span << "/" << c.duration;
}

TEST(VideoLayout, ZoomCheckMarksTheZoomTheFittedFrameShows)
{
    struct Case {
        int w, h;
        UINT expected;
    } cases[] = {{80, 60, 1088},  {40, 30, 1087},  {79, 59, 1087}, {160, 120, 1089}, {320, 240, 1090},
                 {640, 480, 1091}, {500, 375, 1091}, {200, 150, 0},   {39, 29, 0},      {641, 481, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ZoomCheck(160, 120, c.w, c.h), c.expected) << c.w << "x" << c.h;
    EXPECT_EQ(ZoomCheck(161, 121, 80, 60), 1088u); // halves rounded toward zero
}

TEST(VideoLayout, FramesFitTheirPictureAndWindowsStayInTheWorkArea)
{
    EXPECT_EQ(FitFrame(RECT{0, 0, 320, 120}, 160, 120).left, 80); // full height, centred
    const RECT tall = FitFrame(RECT{0, 0, 160, 400}, 160, 120);
    EXPECT_EQ(tall.bottom - tall.top, 120);
    EXPECT_EQ(tall.top, 140);
    const RECT work{0, 0, 1024, 768};
    const RECT moved = KeepInsideWorkArea(RECT{600, 500, 600 + 660, 500 + 520}, work);
    EXPECT_EQ(moved.right, 1024);
    EXPECT_EQ(moved.bottom, 768);
    EXPECT_EQ(moved.right - moved.left, 660);
}

// 400% of a video larger than the screen: the window cannot fit, and its caption stays on
// the screen (it was pushed above the top, out of reach of the mouse).
TEST(VideoPreviewWnd, AZoomLargerThanTheWorkAreaKeepsTheCaptionOnTheScreen)
{
    ParentWnd parent;
    FakeHost host;
    CVideoTrackPane pane;
    ASSERT_TRUE(pane.Create(&parent, kVideoTrackPaneId, &host));
    host.m_view = parent.m_hWnd;
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    CWnd frame;
    CVideoPreviewWnd preview;
    ASSERT_TRUE(MakePreview(frame, preview, work.left + 40, work.top + 30));
    preview.SetActiveView(&parent);
    ASSERT_TRUE(pane.OpenVideo(VideoFixture("mjpeg-352x480.avi").c_str()));
    preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
    preview.SendMessage(WM_COMMAND, ID_VIDEO_ZOOM_400);
    Pump(50);
    RECT outer;
    frame.GetWindowRect(&outer);
    ASSERT_GT(outer.bottom - outer.top, work.bottom - work.top) << "the zoomed window is taller than the screen";
    EXPECT_EQ(outer.top, work.top);
    EXPECT_GE(outer.left, work.left);
    preview.SetActiveView(nullptr);
    preview.DestroyWindow();
    frame.DestroyWindow();
}

TEST(VideoPlayer, TwoRequestsForOnePlaceDrawOnceAndALostFrameFreesTheWorker)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The clip's last frame takes longer than the worker waits: its request goes after 5 s.
    ClipSourceSettings settings;
    settings.slowFrom = 11;
    settings.slowMs = 8000;
    ClipSourceRegistration clip(settings);
    ParentWnd parent;
    CDShowVideoSource source;
    ASSERT_TRUE(source.Open(clip.Path().c_str()));
    source.SetWindow(parent.m_hWnd);
    CVideoPlayer* player = source.Player();
    const DWORD start = GetTickCount();
    player->RequestFrame(nullptr, 0, 0, 80, 60, 11, 0);
    Pump(200);
    // Queued behind it: two for one place; the later one supersedes the first.
    player->RequestFrame(nullptr, 100, 0, 80, 60, 3, 0);
    player->RequestFrame(nullptr, 100, 0, 80, 60, 9, 0);
    EnterCriticalSection(&player->Lock());
    const size_t queued = player->Requests().size();
    LeaveCriticalSection(&player->Lock());
    EXPECT_EQ(queued, 2u);
    for (;;) {
        EnterCriticalSection(&player->Lock());
        const bool empty = player->Requests().empty();
        LeaveCriticalSection(&player->Lock());
        if (empty || GetTickCount() - start > 9000)
            break;
        Pump(20);
    }
    const DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 4900u);
    EXPECT_LT(took, 8000u);
    Pump(100);
    EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(parent.m_hWnd, 140, 30))), 9);
    CoUninitialize();
}

TEST(VideoTrackPane, WithoutAVideoTheStripIsTheBackgroundAndTheCommandsAreOff)
{
    ParentWnd parent;
    FakeHost host;
    CVideoTrackPane pane;
    ASSERT_TRUE(pane.Create(&parent, kVideoTrackPaneId, &host));
    pane.MoveWindow(0, 0, 600, 50);
    pane.Invalidate();
    pane.UpdateWindow();
    EXPECT_EQ(PixelOf(pane.m_hWnd, 300, 20), kVideoTrackBackground);
    EXPECT_EQ(pane.GetFrameDuration(), 0.0);
    EXPECT_FALSE(pane.LacksFrameDecoder());
    EXPECT_EQ(pane.GetFrameStep(), 0);
}

TEST(VideoTrackPane, StepsFollowTheZoomAndAFrozenStripKeepsItsPicture)
{
    StripRig rig;
    ASSERT_TRUE(rig.Open("cinepak.avi"));
    CVideoTrackPane& pane = rig.pane;
    // Thumbnails of 42 x 56 / ... : height 42, width 160 x 42 / 120 = 56; 62 px span 620 units.
    EXPECT_EQ(pane.GetFrameStep(), 2);
    EXPECT_NEAR(pane.GetFrameDuration(), 0.04, 1e-9);
    pane.Invalidate();
    pane.UpdateWindow();
    // The first slot shows frame 0, the second (x = 81) frame 2.
    EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, 30, 25))), 0);
    EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, 100, 25))), 2);
    const COLORREF before = PixelOf(pane.m_hWnd, 100, 25);
    pane.FreezeImage(TRUE);
    pane.RenderFrames(3 * 400.0);
    pane.Invalidate();
    pane.UpdateWindow();
    EXPECT_EQ(PixelOf(pane.m_hWnd, 100, 25), before);
    pane.FreezeImage(FALSE);
    pane.UpdateWindow();
}

// The pane spans the view's width but its pictures lie along the tracks' time axis, which
// begins after the headers: frame 0 sits over time 0, the strip over the headers stays plain
// and a picture scrolled partly past the axis shows only its part over the tracks.
TEST(VideoTrackPane, PicturesLieAlongTheTracksTimeAxisAndScrollWithIt)
{
    StripRig rig;
    rig.host.m_axisLeft = 120;
    ASSERT_TRUE(rig.Open("cinepak.avi"));
    FakeHost& host = rig.host;
    CVideoTrackPane& pane = rig.pane;
    ASSERT_EQ(pane.GetFrameStep(), 2); // 40 px a frame, a picture 56 px wide every 80 px
    pane.Invalidate();
    pane.UpdateWindow();
    struct Case {
        double start; // visible start, 1/10000 s
        int dx;       // the view's scroll to it
        int x1, frame1, x2, frame2;
    };
    const Case cases[] = {{0.0, 0, 130, 0, 220, 2},
                          {400.0, -40, 130, 0, 180, 2},
                          {800.0, -40, 130, 2, 220, 4},
                          {0.0, 80, 130, 0, 220, 2}};
    for (const Case& c : cases) {
        host.m_start = c.start;
        if (c.dx)
            pane.ScrollBy(c.dx);
        pane.UpdateWindow();
        for (int x : {5, 60, 115})
            EXPECT_EQ(PixelOf(pane.m_hWnd, x, 25), kVideoTrackBackground) << c.start << " at " << x;
        EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, c.x1, 25))), c.frame1) << c.start;
        EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, c.x2, 25))), c.frame2) << c.start;
    }
}

// A video the graph plays: the picture of a slot begun over the headers shows its part over
// the tracks (it stayed black), and nothing of it lands on the headers' strip; a scroll that
// moves a picture still waited for partly off the tracks keeps its request.
TEST(VideoTrackPane, AGraphVideosPictureBegunOverTheHeadersShowsItsPartOverTheTracks)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        StripRig rig;
        rig.host.m_axisLeft = 120;
        rig.host.m_start = 1200.0; // frame 3: the slot of frames 2 and 3 begins at x = 81
        ASSERT_TRUE(rig.Open("mjpeg.avi"));
        CVideoTrackPane& pane = rig.pane;
        ASSERT_EQ(pane.GetFrameStep(), 2);
        pane.Invalidate();
        pane.UpdateWindow();
        const DWORD start = GetTickCount();
        while ((PixelOf(pane.m_hWnd, 130, 25) == 0 || PixelOf(pane.m_hWnd, 190, 25) == 0) &&
               GetTickCount() - start < 5000)
            Pump(20);
        Pump(100);
        EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, 130, 25))), 2);
        EXPECT_EQ(FrameOfGrey(GetGValue(PixelOf(pane.m_hWnd, 190, 25))), 4);
        for (int x : {5, 60, 100, 119})
            EXPECT_EQ(PixelOf(pane.m_hWnd, x, 25), kVideoTrackBackground) << "at " << x;
    }
    ClipSourceSettings settings;
    settings.slowFrom = 0;
    settings.slowMs = 3000;
    ClipSourceRegistration clip(settings);
    StripRig rig;
    rig.host.m_axisLeft = 120;
    rig.host.m_start = 800.0; // the slot of frames 2 and 3 at x = 121
    ASSERT_TRUE(rig.OpenPath(clip.Path()));
    rig.pane.Invalidate();
    rig.pane.UpdateWindow();
    rig.host.m_start = 1200.0;
    rig.pane.ScrollBy(-40);
    CVideoPlayer* player = static_cast<CDShowVideoSource*>(rig.pane.DisplaySource())->Player();
    EnterCriticalSection(&player->Lock());
    int kept = 0, frame2 = 0;
    for (const VideoDrawRequest& r : player->Requests()) {
        if (r.frame != 2)
            continue;
        ++frame2;
        EXPECT_EQ(r.x, 82);
        kept += r.cancelled ? 0 : 1;
    }
    LeaveCriticalSection(&player->Lock());
    EXPECT_EQ(frame2, 1);
    EXPECT_EQ(kept, 1);
}

// An MS Video 1 clip whose left half stays red: every picture of the strip shows it red, the
// frames after the first (which skip its unchanged blocks) as well as the first.
TEST(VideoTrackPane, AnMsVideo1ClipKeepsItsColoursAndItsUnchangedBlocks)
{
    StripRig rig;
    ASSERT_TRUE(rig.Open("msvideo1-red.avi"));
    CVideoTrackPane& pane = rig.pane;
    ASSERT_EQ(pane.GetFrameStep(), 2); // a picture 56 px wide every 80 px
    pane.Invalidate();
    pane.UpdateWindow();
    for (int frame = 0; frame < 12; frame += 2) {
        const int x = 2 + frame * 40;
        const COLORREF red = PixelOf(pane.m_hWnd, x + 14, 15), grey = PixelOf(pane.m_hWnd, x + 42, 15);
        EXPECT_TRUE(GetRValue(red) > 200 && GetGValue(red) < 40 && GetBValue(red) < 40)
            << "frame " << frame << ": " << std::hex << red;
        EXPECT_EQ(FrameOfGrey(GetGValue(grey)), frame) << "frame " << frame;
        EXPECT_EQ(GetRValue(grey), GetBValue(grey)) << "frame " << frame;
    }
}

TEST(VideoTrackPane, AnimationKeepsAtMostOneTimeInFlight)
{
    StripRig rig;
    ASSERT_TRUE(rig.Open("cinepak.avi"));
    FakeHost& host = rig.host;
    CVideoTrackPane& pane = rig.pane;
    host.m_state = 2;
    host.m_position = 44100 / 2;
    pane.StartFrameAnimation();
    // The user-interface thread is busy: the thread ticks every 40 ms but posts once.
    Sleep(400);
    MSG msg;
    int posted = 0;
    while (PeekMessageA(&msg, pane.m_hWnd, WM_USER, WM_USER, PM_REMOVE)) {
        ++posted;
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(posted, 1);
    EXPECT_NEAR(pane.CurrentPosition(), 5000.0, 0.5);
    host.m_state = 0;
    Pump(200);
}

// Play stopped and started again before the user-interface thread took the last time posted:
// that late time may not leave the strip standing for the whole of the new play.
TEST(VideoTrackPane, AnimationFollowsAPlayStartedWhileAnOldTimeIsStillOnItsWay)
{
    StripRig rig;
    ASSERT_TRUE(rig.Open("cinepak.avi"));
    FakeHost& host = rig.host;
    CVideoTrackPane& pane = rig.pane;
    host.m_state = 2;
    host.m_position = 44100 / 10;
    pane.StartFrameAnimation();
    Sleep(200);
    host.m_state = 0;
    Sleep(200);
    host.m_state = 2;
    host.m_position = 44100 / 5;
    pane.StartFrameAnimation();
    Sleep(200);
    Pump(100);
    host.m_position = 44100 * 3 / 10;
    Pump(300);
    EXPECT_NEAR(pane.CurrentPosition(), 3000.0, 0.5);
    host.m_state = 0;
    Pump(200);
}

TEST(VideoPreviewWnd, StatusLineZoomMarksAndAZoomPulledIntoTheWorkArea)
{
    ParentWnd parent;
    FakeHost host;
    CVideoTrackPane pane;
    ASSERT_TRUE(pane.Create(&parent, kVideoTrackPaneId, &host));
    host.m_view = parent.m_hWnd;
    CWnd frame;
    CVideoPreviewWnd preview;
    ASSERT_TRUE(MakePreview(frame, preview, 0, 0));
    preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
    preview.SetActiveView(&parent);
    EXPECT_EQ(preview.Pane(), &pane);
    EXPECT_EQ(preview.StatusText(), "-----/-----  ---x---(---x---) --.--fps");
    ASSERT_TRUE(pane.OpenVideo(VideoFixture("cinepak.avi").c_str()));
    preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
    EXPECT_EQ(preview.StatusText(), "     /   12  154x116(160x120) 25.00fps");
    // 100%: the frame grows by what the picture lacks of the video's size.
    RECT outer0, client0;
    frame.GetWindowRect(&outer0);
    preview.GetClientRect(&client0);
    preview.SendMessage(WM_COMMAND, ID_VIDEO_ZOOM_100);
    Pump(50);
    RECT outer1;
    frame.GetWindowRect(&outer1);
    EXPECT_EQ(outer1.right - outer1.left, 160 + (outer0.right - outer0.left) - client0.right);
    EXPECT_EQ(outer1.bottom - outer1.top, 120 + kVideoStatusHeight + (outer0.bottom - outer0.top) - client0.bottom);
    // 400% of the video cannot fit a small work area: the frame is pulled back inside it.
    RECT work;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    frame.SetWindowPos(nullptr, work.right - 100, work.bottom - 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    preview.SendMessage(WM_COMMAND, ID_VIDEO_ZOOM_400);
    Pump(50);
    RECT outer;
    frame.GetWindowRect(&outer);
    EXPECT_LE(outer.right, work.right);
    EXPECT_LE(outer.bottom, work.bottom);
}

// At 15 or 24 frames a second the graph's frame period is rounded to whole 100 ns (666 667,
// 416 667), so the clip's duration falls a hair short of 12 of them: playback that reaches the
// last frame still shows it in the preview, and the status line counts all 12.
TEST(VideoPreviewWnd, PlaybackReachingTheLastFrameShowsItAtRatesOfNoWholePeriod)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const auto& c : {std::pair<const char*, int>{"mjpeg-15fps.avi", 15}, {"mjpeg-24fps.avi", 24}}) {
        SCOPED_TRACE(c.first);
        PreviewRig rig;
        ASSERT_TRUE(rig.Make());
        FakeHost& host = rig.host;
        CVideoTrackPane& pane = rig.pane;
        CVideoPreviewWnd& preview = rig.preview;
        ASSERT_TRUE(pane.OpenVideo(VideoFixture(c.first).c_str()));
        ASSERT_FALSE(pane.DisplaySource()->IsAviFile());
        preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
        EXPECT_EQ(preview.StatusText().substr(0, 11), "     /   12");
        // Playing in the middle of frame 11: the animation thread hands the pane the time.
        host.m_position = 44100 * 23 / (2 * c.second);
        host.m_state = 2;
        pane.StartFrameAnimation();
        const DWORD start = GetTickCount();
        int shown = -1;
        while (GetTickCount() - start < 6000) {
            Pump(50);
            const COLORREF centre = PixelOf(preview.m_hWnd, 86, 58);
            if (pane.CurrentPosition() > 0 && centre != CLR_INVALID && (shown = FrameOfGrey(GetGValue(centre))) == 11)
                break;
        }
        EXPECT_EQ(shown, 11);
        host.m_state = 0;
        Pump(200);
    }
    CoUninitialize();
}

// Undo of the video's attachment closes it: the preview shows that there is no video, not the
// last frame and the status line of the video that is gone.
TEST(VideoPreviewWnd, AVideoClosedLeavesThePreviewSayingNoVideo)
{
    PreviewRig rig;
    ASSERT_TRUE(rig.Make());
    FakeHost& host = rig.host;
    CVideoTrackPane& pane = rig.pane;
    CVideoPreviewWnd& preview = rig.preview;
    ASSERT_TRUE(pane.OpenVideo(VideoFixture("cinepak.avi").c_str()));
    preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
    // Playing in the middle of frame 5 (grey 44).
    host.m_position = 44100 * 11 / 50;
    host.m_state = 2;
    pane.StartFrameAnimation();
    const DWORD start = GetTickCount();
    while (pane.CurrentPosition() <= 0 && GetTickCount() - start < 3000)
        Pump(20);
    host.m_state = 0;
    Pump(100);
    ASSERT_EQ(FrameOfGrey(GetGValue(PixelOf(preview.m_hWnd, 20, 20))), 5);
    pane.CloseVideo();
    Pump(100);
    EXPECT_EQ(PixelOf(preview.m_hWnd, 20, 20), RGB(0, 0, 0));
    EXPECT_EQ(preview.StatusText(), "-----/-----  ---x---(---x---) --.--fps");
}

// The position leaves the video while the frame asked for just before is still on its way
// through the graph: the preview shows black with "-----", and that frame does not land on it.
TEST(VideoPreviewWnd, APositionPastTheVideosEndIsNotCoveredByAFrameAskedForBefore)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The rig goes before COM does.
    [] {
        PreviewRig rig;
        ASSERT_TRUE(rig.Make());
        CVideoTrackPane& pane = rig.pane;
        CVideoPreviewWnd& preview = rig.preview;
        ASSERT_TRUE(pane.OpenVideo(VideoFixture("mjpeg.avi").c_str()));
        ASSERT_FALSE(pane.DisplaySource()->IsAviFile());
        preview.SendMessage(WM_SIZE, 0, MAKELPARAM(172, 132));
        for (int attempt = 0; attempt < 3; ++attempt) {
            SCOPED_TRACE(attempt);
            // The times the animation thread hands the pane while playing: frame 8, then past the
            // last frame (12 frames of 400 units), one right after the other.
            pane.PostMessage(WM_USER, 8 * 400 + 200 + attempt);
            pane.PostMessage(WM_USER, 14 * 400 + 200 + attempt);
            Pump(1500);
            EXPECT_EQ(PixelOf(preview.m_hWnd, 86, 58), RGB(0, 0, 0));
        }
    }();
    CoUninitialize();
}

/*
 * Shows a video file as a strip of thumbnails under a multitrack view, whose host interface
 * supplies the time axis, sample rate and transport. Two sources are opened on the same file: the
 * display source, whose frame size and period drive the layout and whose player's queued draw
 * requests are shifted or cancelled when the pane scrolls or is erased, and the thumb source,
 * which only sets the animation thread's polling interval. During playback the animation thread
 * polls the host and posts the position to the window's thread. There, RenderFrames draws the
 * frames, with m_outstanding allowing only one posted time at a time.
 */
#include "VideoTrackPane.h"

#include "DShowVideoSource.h"
#include "Settings.h"
#include "VideoIds.h"
#include "VideoLayout.h"
#include "VideoPreviewWnd.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr UINT kAnimationMessage = WM_USER;
constexpr int kEventStart = 0, kEventStop = 1, kEventQuit = 4;
const char kSection[] = "Settings";

// Only a DirectShow-backed source has a player and a request queue; for any other source this
// yields null and the cancelling code does nothing.
CVideoPlayer* PlayerOf(CVideoSource* source)
{
    auto* shown = dynamic_cast<CDShowVideoSource*>(source);
    return shown ? shown->Player() : nullptr;
}

} // namespace

BEGIN_MESSAGE_MAP(CVideoTrackPane, CBaseWin)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_MESSAGE(kAnimationMessage, OnAnimationTime)
    ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
    ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
    ON_COMMAND(ID_VIDEO_FRAME_NUMBERS, OnFrameNumbers)
    ON_COMMAND(ID_VIDEO_FRAME_ANIMATION, OnFrameAnimation)
    ON_UPDATE_COMMAND_UI(ID_VIDEO_FRAME_NUMBERS, OnUpdateFrameNumbers)
    ON_UPDATE_COMMAND_UI(ID_VIDEO_FRAME_ANIMATION, OnUpdateFrameAnimation)
END_MESSAGE_MAP()

CVideoTrackPane::CVideoTrackPane()
{
    InitializeCriticalSection(&m_lock);
    // Frame numbers default to on and animation to off when no setting is stored.
    m_frameNumber = GetSettingInt(kSection, "FrameNumber", 1) ? TRUE : FALSE;
    m_frameAnimation = GetSettingInt(kSection, "FrameAnimation", 0) ? TRUE : FALSE;
    for (HANDLE& e : m_events)
        e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The thread starts at once but only waits until StartFrameAnimation sets the start event.
    m_thread = CreateThread(nullptr, 0, &CVideoTrackPane::AnimationThread, this, 0, nullptr);
}

CVideoTrackPane::~CVideoTrackPane()
{
    // The thread must have returned before its events are closed and before CloseVideo frees the
    // sources and host state it reads.
    SetEvent(m_events[kEventQuit]);
    if (m_thread) {
        WaitForSingleObject(m_thread, INFINITE);
        CloseHandle(m_thread);
    }
    for (HANDLE e : m_events)
        CloseHandle(e);
    CloseVideo();
    if (m_frozen)
        DeleteObject(m_frozen);
    DeleteCriticalSection(&m_lock);
}

BOOL CVideoTrackPane::Create(CWnd* parent, UINT id, IVideoTrackHost* host)
{
    // Set before the window exists, since the messages sent during creation may already reach
    // handlers that use the host.
    m_host = host;
    return CWnd::Create(AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW)), nullptr,
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, CRect(0, 0, 0, 0), parent, id);
}

void CVideoTrackPane::OnDestroy()
{
    // Unbinds the preview from the view while the view's windows still exist.
    if (m_preview)
        m_preview->SetActiveView(nullptr);
    CBaseWin::OnDestroy();
}

UINT CVideoTrackPane::ContextMenuId() const
{
    return IDR_VIDEO_TRACK_MENU;
}

bool CVideoTrackPane::OpenVideo(const char* path)
{
    // Closing first means a failed open leaves no video rather than the previous one.
    CloseVideo();
    m_display.reset(CreateVideoSource(path, m_hWnd));
    if (!m_display)
        return false;
    // Only the display source is required; a failed thumb source leaves m_thumb null and the
    // animation thread then follows nothing.
    m_thumb.reset(CreateVideoSource(path, m_hWnd));
    for (CVideoSource* source : {m_display.get(), m_thumb.get()})
        if (source)
            source->SetShowFrameNumbers(m_frameNumber);
    // The edit position may have moved while no video was there to follow it; the preview
    // shows the frame there, at the time the status bar shows, not the one from before.
    if (m_host) {
        const double edit = m_host->EditPositionTime();
        if (edit >= 0.0)
            m_position = edit;
    }
    if (CVideoPreviewWnd* preview = m_preview) {
        // Clearing and then setting the active view makes the preview bind again and pick up the
        // new video.
        preview->SetActiveView(nullptr);
        preview->SetActiveView(m_host ? CWnd::FromHandlePermanent(m_host->ViewWindow()) : nullptr);
    }
    UpdateLayout();
    if (m_hWnd)
        Invalidate(TRUE);
    return true;
}

bool CVideoTrackPane::CloseVideo()
{
    m_display.reset();
    m_thumb.reset();
    // With 0, GroupStart returns the plain frame and never divides by zero.
    m_framesPerStep = 0;
    // The preview would keep the last frame and the status line of the video that is gone.
    if (m_preview && m_preview->m_hWnd)
        m_preview->Invalidate(TRUE);
    return true;
}

bool CVideoTrackPane::CanOpenVideo(const char* path)
{
    // The probe source is built only to test the file and is destroyed on return.
    std::unique_ptr<CVideoSource> probe(CreateVideoSource(path, m_hWnd));
    return probe != nullptr;
}

bool CVideoTrackPane::LacksFrameDecoder()
{
    return m_display && m_display->LacksFrameDecoder();
}

std::string CVideoTrackPane::GetCodecText()
{
    return m_display ? m_display->GetCodecText() : std::string();
}

void CVideoTrackPane::Relayout()
{
    if (m_host)
        m_host->RelayoutView();
}

double CVideoTrackPane::GetFrameDuration() const
{
    // The source's duration is in 1/10000 s, the unit FramesPerStep is also given, so this scaling
    // yields seconds.
    return m_display ? m_display->GetFrameDuration() * 0.0001 : 0.0;
}

double CVideoTrackPane::FrameTime(int frame) const
{
    return m_display ? frame * m_display->GetFrameDuration() : 0.0;
}

int CVideoTrackPane::FrameAtTime(double time) const
{
    const double duration = m_display ? m_display->GetFrameDuration() : 0.0;
    // The time must be in the source's unit, and the result truncates: time 1000 with frames of
    // 400 is frame 2.
    return duration > 0.0 ? static_cast<int>(time / duration) : 0;
}

int CVideoTrackPane::GroupStart(double time) const
{
    const int frame = FrameAtTime(time);
    // Rounds down to the start of a thumbnail step: frame 7 with 3 frames a step gives 6.
    return m_framesPerStep > 0 ? frame - frame % m_framesPerStep : frame;
}

BOOL CVideoTrackPane::SetFrameAnimation(BOOL on)
{
    const BOOL previous = m_frameAnimation;
    m_frameAnimation = on;
    return previous;
}

void CVideoTrackPane::FreezeImage(BOOL freeze)
{
    // Any earlier snapshot is dropped first, so freezing twice keeps only the latest and
    // unfreezing frees it.
    if (m_frozen) {
        DeleteObject(m_frozen);
        m_frozen = nullptr;
    }
    if (!m_hWnd)
        return;
    if (freeze) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        HDC dc = ::GetDC(m_hWnd);
        HDC memory = CreateCompatibleDC(dc);
        // The snapshot copies what is on the screen now, at least 1 x 1 so an empty client still
        // yields a bitmap.
        m_frozen = CreateCompatibleBitmap(dc, std::max<int>(1, client.right), std::max<int>(1, client.bottom));
        HGDIOBJ old = SelectObject(memory, m_frozen);
        BitBlt(memory, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        ::ReleaseDC(m_hWnd, dc);
    } else {
        // Unfreezing repaints the pane from the video again.
        Invalidate(TRUE);
    }
}

void CVideoTrackPane::UpdateLayout()
{
    if (!m_display || !m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    const int videoHeight = m_display->GetHeight();
    // Thumbnails fill the client height minus 8 and keep the video's aspect: a 320 x 240 video in
    // a 108-pixel pane gives 100 x 133.
    m_thumbHeight = std::max<int>(0, client.bottom - 8);
    m_thumbWidth = videoHeight > 0 ? m_display->GetWidth() * m_thumbHeight / videoHeight : 0;
    for (CVideoSource* source : {m_display.get(), m_thumb.get()})
        if (source)
            source->SetDisplayHeight(m_thumbHeight);
    // The span covers one thumbnail plus its 6-pixel gap, converted into view time.
    const double span = m_host ? m_host->PixelsToTime(m_thumbWidth + 6) : 0.0;
    m_framesPerStep = FramesPerStep(span, m_display->GetFrameDuration());
}

void CVideoTrackPane::OnSize(UINT, int, int)
{
    UpdateLayout();
}

void CVideoTrackPane::StartFrameAnimation()
{
    if (m_thread)
        SetEvent(m_events[kEventStart]);
}

void CVideoTrackPane::SetPreviewWindow(CVideoPreviewWnd* preview)
{
    m_preview = preview;
    if (preview && preview->m_hWnd)
        LayoutPreview(preview->PictureRect());
}

void CVideoTrackPane::ScrollBy(int dx)
{
    if (!m_hWnd)
        return;
    // Only the part over the tracks moves with their time axis; the headers' strip stays.
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The scrolled area begins at the time axis, clamped into the client so the header strip never
    // moves.
    if (m_host)
        client.left = std::min<LONG>(client.right, std::max<LONG>(client.left, m_host->TimeAxisLeft()));
    if (CVideoPlayer* player = PlayerOf(m_display.get())) {
        EnterCriticalSection(&player->Lock());
        for (VideoDrawRequest& r : player->Requests()) {
            if (r.window != m_hWnd)
                continue;
            // Queued pictures follow the content they belong to, so each lands where its thumbnail
            // now is.
            r.x += dx;
            // A picture still partly over the tracks shows that part.
            if (r.x + r.width <= client.left || r.x >= client.right)
                r.cancelled = true;
        }
        LeaveCriticalSection(&player->Lock());
    }
    EnterCriticalSection(&m_lock);
    ::ScrollWindowEx(m_hWnd, dx, 0, &client, &client, nullptr, nullptr, 0);
    LeaveCriticalSection(&m_lock);
    RECT strip = client;
    // Content moving right exposes a strip at the left, and moving left exposes one at the right:
    // with dx = 10 and the axis at 200, pixels 200 to 210 are repainted.
    if (dx > 0)
        strip.right = client.left + dx + 1;
    else
        strip.left = client.right + dx;
    ::InvalidateRect(m_hWnd, &strip, TRUE);
}

void CVideoTrackPane::CancelRequestsIn(const RECT& area)
{
    CVideoPlayer* player = PlayerOf(m_display.get());
    if (!player)
        return;
    EnterCriticalSection(&player->Lock());
    for (VideoDrawRequest& r : player->Requests()) {
        const RECT place{r.x, r.y, r.x + r.width, r.y + r.height};
        RECT common;
        // Only requests drawing through this window's context are affected; those on other targets
        // such as the preview stay queued.
        if (r.window == m_hWnd && IntersectRect(&common, &place, &area))
            r.cancelled = true;
    }
    LeaveCriticalSection(&player->Lock());
}

BOOL CVideoTrackPane::OnEraseBkgnd(CDC* dc)
{
    // A frame queued for what is erased now would land on the new background.
    RECT area;
    if (::GetClipBox(dc->m_hDC, &area) != ERROR)
        CancelRequestsIn(area);
    return TRUE;
}

LRESULT CVideoTrackPane::OnAnimationTime(WPARAM time, LPARAM)
{
    // The posted WPARAM carries the playback time in 1/10000 s.
    RenderFrames(static_cast<double>(time));
    // Not a decrement: a time posted before a new play's start, taken after it, would leave
    // the count below zero and the thread posting nothing more.
    InterlockedExchange(&m_outstanding, 0);
    return 0;
}

void CVideoTrackPane::RealizePalette(bool background)
{
    if (!m_display || !m_hWnd)
        return;
    HDC dc = ::GetDC(m_hWnd);
    const int changed = m_display->RealizePalette(dc, background);
    ::ReleaseDC(m_hWnd, dc);
    // A changed palette changes the colours of everything drawn, so the pane and the preview are
    // both repainted.
    if (changed) {
        Invalidate(TRUE);
        if (m_preview && m_preview->m_hWnd)
            m_preview->Invalidate(TRUE);
    }
}

LRESULT CVideoTrackPane::OnPaletteChanged(WPARAM window, LPARAM)
{
    // The window that changed the palette is in WPARAM; answering our own change would realize it
    // again in a loop.
    if (reinterpret_cast<HWND>(window) != m_hWnd)
        RealizePalette(true);
    return 0;
}

LRESULT CVideoTrackPane::OnQueryNewPalette(WPARAM, LPARAM)
{
    RealizePalette(false);
    return TRUE;
}

void CVideoTrackPane::OnFrameNumbers()
{
    m_frameNumber = !m_frameNumber;
    SetSettingInt(kSection, "FrameNumber", m_frameNumber);
    // Both sources are told so that thumbnails drawn later match the new setting, then the pane
    // repaints.
    for (CVideoSource* source : {m_display.get(), m_thumb.get()})
        if (source)
            source->SetShowFrameNumbers(m_frameNumber);
    Invalidate(TRUE);
}

void CVideoTrackPane::OnFrameAnimation()
{
    m_frameAnimation = !m_frameAnimation;
    // Only stored: the animation thread checks nothing here, so the change takes effect wherever
    // the flag is read.
    SetSettingInt(kSection, "FrameAnimation", m_frameAnimation);
}

void CVideoTrackPane::OnUpdateFrameNumbers(CCmdUI* ui)
{
    ui->Enable(HasVideo());
    // Without a video both commands are disabled and unchecked, whatever is stored.
    ui->SetCheck(HasVideo() && m_frameNumber);
}

void CVideoTrackPane::OnUpdateFrameAnimation(CCmdUI* ui)
{
    ui->Enable(HasVideo());
    ui->SetCheck(HasVideo() && m_frameAnimation);
}

// The animation thread follows playback; it draws nothing and only posts the time.
DWORD WINAPI CVideoTrackPane::AnimationThread(void* self)
{
    static_cast<CVideoTrackPane*>(self)->Animate();
    return 0;
}

void CVideoTrackPane::Animate()
{
    for (;;) {
        // While idle, the 500 ms timeout only loops again; every event except the start and quit
        // events is ignored here.
        DWORD which = WaitForMultipleObjects(7, m_events, FALSE, 500);
        if (which == WAIT_OBJECT_0 + kEventQuit)
            return;
        if (which != WAIT_OBJECT_0 + kEventStart)
            continue;
        EnterCriticalSection(&m_lock);
        // Read under m_lock because the window's thread may replace the sources.
        const double duration = m_thumb ? m_thumb->GetFrameDuration() : 0.0;
        LeaveCriticalSection(&m_lock);
        const DWORD rate = m_host ? m_host->SampleRate() : 0;
        InterlockedExchange(&m_outstanding, 0);
        bool following = duration > 0.0 && rate > 0;
        while (following) {
            // Polls once per tenth of a frame in milliseconds, at least 1: frames of 400 (1/10000
            // s) give a 40 ms interval.
            which = WaitForMultipleObjects(7, m_events, FALSE, std::max<DWORD>(1, static_cast<DWORD>(duration * 0.1)));
            if (which == WAIT_OBJECT_0 + kEventQuit)
                return;
            if (which == WAIT_OBJECT_0 + kEventStop)
                break;
            if (which != WAIT_TIMEOUT)
                continue;
            int state = 0;
            int64_t position = 0;
            if (!m_host || !m_host->GetPlayState(&state, &position))
                break;
            // A paused transport keeps the thread following without posting; any state other than
            // playing ends following until the next start.
            if (state == 3)
                continue;
            if (state != 2)
                break;
            // At most one time in flight: a busy user-interface thread is not flooded.
            if (InterlockedCompareExchange(&m_outstanding, 1, 0) == 0 &&
                !::PostMessageA(m_hWnd, kAnimationMessage, static_cast<WPARAM>(position * 10000 / rate), 0))
                InterlockedExchange(&m_outstanding, 0);
        }
    }
}

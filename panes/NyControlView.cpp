/*
 * The transport controller panel: a skinned window with a position counter and thirteen buttons
 * drawn from image strips, whose presses run play, stop, record, wind, loop, marker and automation
 * actions on the attached ControllerViewLink and an engine made through MtEngine's exported create
 * function. Transport state lives in the attached view when there is one, otherwise in m_ownState,
 * so every state helper reads and writes through GetTransportState and SetTransportState. The Can*
 * predicates decide both how each button is drawn and whether a click on it counts. A press
 * captures a button and, for rewind or forward, starts a 100 ms timer that repeats the wind, and
 * the release runs the action only over the same button. InitEngine must run after creation, since
 * it builds the fonts and button rectangles that drawing and hit tests use.
 */
#include "NyControlView.h"

#include "DocumentHost.h"
#include "KsMultiTrackLoader.h"
#include "MemoryDC.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "NyException.h"
#include "PaneToolTip.h"
#include "SelectionModel.h"
#include "SkinTables.h"
#include "TipWindow.h"

#include <algorithm>
#include <commctrl.h>
#include <iterator>

namespace {

// Repeats rewind or fast forward while its button is held; OnTimer treats any id other than the
// auto-stop and front-caret timers as this tick.
constexpr UINT_PTR kWindTimerId = 1;
// Brings the counter to the caret of a document a press brought in front (FollowFrontCaret).
constexpr UINT_PTR kFrontCaretTimerId = 3;

// One skin image's place in the panel, found by image id in LayoutOf.
struct LayoutEntry {
    int id;
    int x;
    int y;
};

// Top-left corner of each image of both skins in the panel.
constexpr LayoutEntry kLayout[] = {
    {27, 199, 31}, {28, 172, 31}, {29, 2, 31},   {30, 30, 31},  {31, 82, 31},  {32, 56, 31},
    {33, 109, 31}, {34, 136, 31}, {35, 219, 5},  {36, 149, 5},  {37, 2, 65},   {38, 235, 31},
    {39, 263, 31}, {40, 13, 8},   {41, 213, 68}, {43, 298, 48}, {44, 263, 48}, {45, 2, 48},
    {46, 44, 48},  {47, 128, 48}, {48, 86, 48},  {49, 170, 48}, {50, 212, 48}, {51, 323, 11},
    {52, 232, 11}, {53, 2, 93},   {54, 343, 48}, {55, 378, 48}, {56, 11, 11},  {57, 307, 97},
};

// Frames in each button's image strip, buttons 27 to 39.
constexpr int kFrames[13] = {8, 4, 4, 8, 4, 4, 8, 8, 8, 8, 2, 4, 4};

// String ids of the buttons' tool tip texts, indexed by button id minus kBtnLoop like kFrames.
constexpr UINT kTips[13] = {22001, 22002, 22003, 22004, 22005, 22006, 22007, 22008, 22009, 22010, 22011, 22035, 22034};

// Linear search of kLayout; an image id not listed gets (0, 0), the panel's top-left corner.
POINT LayoutOf(int id)
{
    for (const LayoutEntry& e : kLayout)
        if (e.id == id)
            return {e.x, e.y};
    return {0, 0};
}


// LoadString's failure is ignored, so a missing resource gives an empty text and an empty tool
// tip.
CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

// The critical section lives as long as the object; the destructor deletes it after every other
// release.
CNyControlView::CNyControlView()
{
    InitializeCriticalSection(&m_lock);
}

// The tool tip window belongs to this view and is destroyed here; the engine interfaces, the
// recording and the mixer device go before the critical section is deleted.
CNyControlView::~CNyControlView()
{
    if (m_tooltip)
        ::DestroyWindow(m_tooltip);
    ReleaseRunInterfaces();
    m_recorder.Reset();
    m_engine.Reset();
    ReleaseRecording();
    m_mixerDevice.Close();
    DeleteCriticalSection(&m_lock);
}

BOOL CNyControlView::CreatePane(CWnd* frame)
{
    // Registered once through the function-local static; CS_DBLCLKS is what lets OnLButtonDblClk
    // receive the counter's double click.
    static const char* const className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    const CSize size = GetPanelSize();
    return CreateEx(0, className, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, size.cx, size.cy), frame, AFX_IDW_PANE_FIRST);
}

CSize CNyControlView::GetPanelSize() const
{
    // The panel is exactly as large as the current skin's base image, so switching m_compact
    // changes the size the frame fits to.
    return GetSkinImageSize(m_compact ? kSkinCtrlBase : kSkinBctrlBase);
}

// With keepEngine true only the skin-dependent parts are rebuilt, as FitToView does after a skin
// change; with false the engine and recorder are also released and a new transport instance is
// created, returning false when the export or the creation fails.
bool CNyControlView::InitEngine(bool keepEngine)
{
    // The tool tips hold the old layout's rectangles; once they are gone, the next HitTestButton
    // builds them again from the new ones.
    if (m_tooltip) {
        ::DestroyWindow(m_tooltip);
        m_tooltip = nullptr;
    }
    // Fresh fonts, because LayoutButtons gives them the images of the current skin.
    m_positionFont = std::make_unique<DigitFont>();
    m_remainingFont = std::make_unique<DigitFont>();
    LayoutButtons();
    if (keepEngine)
        return true;
    m_engine.Reset();
    m_recorder.Reset();
    auto create = MtEngine::ExportAs<PFN_MtCreateInstance>(kMtOrdCreateInstance);
    // On failure m_engine is left empty, so GetEngineState returns E_POINTER until a later
    // InitEngine succeeds.
    if (!create || FAILED(create(kMtClsidTransport, m_engine.OutVoid(), __uuidof(IMtTransport)))) {
        m_engine.Reset();
        return false;
    }
    // A new engine starts with monitoring off and no own transport state before the wave-in
    // devices are listed again.
    m_monitoring = 0;
    m_ownState = 0;
    EnumWaveInDevices();
    return true;
}

// Button rectangles come from each image's place in kLayout and one frame's width: an image strip
// 88 pixels wide with 8 frames gives a button 11 pixels wide.
void CNyControlView::LayoutButtons()
{
    if (m_compact) {
        m_positionFont->SetImage(kSkinCtrlNumBig, 11, 16, 13);
        m_remainingFont->SetImage(kSkinCtrlNumSmall, 8, 11, 13);
    } else {
        m_positionFont->SetImage(kSkinBctrlNumBig, 19, 28, 13);
        m_remainingFont->SetImage(kSkinBctrlNumSmall, 11, 15, 13);
    }
    // Button ids kBtnLoop to kBtnLoop + 12 map to m_buttons[0] to m_buttons[12] and to kFrames in
    // the same order.
    for (int i = 0; i < 13; ++i) {
        const int image = ImageOf(kBtnLoop + i);
        const POINT at = LayoutOf(image);
        const CSize size = GetSkinImageSize(image);
        m_buttons[i] = CRect(at.x, at.y, at.x + size.cx / kFrames[i], at.y + size.cy);
    }
}

CRect CNyControlView::GetButtonRect(UINT id) const
{
    // Ids outside the button range give an empty rectangle rather than reading past m_buttons.
    return id >= kBtnLoop && id <= kBtnNextMarker ? m_buttons[id - kBtnLoop] : CRect();
}

CNyMultiTrackDoc* CNyControlView::Document() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

IMtTrackSet* CNyControlView::DocumentEngine() const
{
    CNyMultiTrackDoc* doc = Document();
    return doc ? doc->GetTrackSet() : nullptr;
}

// Ignored while m_resumed is set. Running playback on the old view is stopped first, and a stop
// failure is swallowed so the switch still happens.
void CNyControlView::SetActiveView(ControllerViewLink* view)
{
    if (m_resumed)
        return;
    if (IsPlaying() && m_view) {
        try {
            Stop();
        } catch (const CNyException&) {
        }
    }
    // Monitoring is set up again while the old view is still stored; a failure turns it off and
    // shows the error through MonitoringFailed.
    if (m_monitoring)
        MonitoringFailed(SetupMonitoring());
    // Compared before m_view is replaced, so the counter is reset only for a different document,
    // not for the same one attached again.
    const bool other = view != m_view;
    m_view = view;
    // Each document keeps its own loop switch: one looped before Write Automation went on in
    // another comes to the front without it, as the front one lost it then.
    if (view && IsWriteAutomation() && IsLooping())
        ToggleLoop();
    // Both the counter and m_switchShown take the selection's end, and the 10 ms timer lets
    // FollowFrontCaret tell later whether anything else moved the counter in between.
    if (view && other) {
        // The counter holds frames of the last document: read at this one's rate they were a
        // time of neither. It shows where this document stands, as after a stop.
        int64_t start = 0, end = 0;
        // Without a document or selection the counter goes to 0.
        if (CNyMultiTrackDoc* doc = Document(); doc && doc->GetSelection())
            doc->GetSelection()->GetOrderedSelection(&start, &end);
        m_counterPosition = end;
        // A press in a document behind brings it in front before it moves the caret there.
        m_switchShown = end;
        if (m_hWnd)
            ::SetTimer(m_hWnd, kFrontCaretTimerId, 10, nullptr);
    }
    // With no view, InitEngine(false) leaves a fresh engine and m_ownState cleared, so the buttons
    // read as idle.
    if (!view) {
        InitEngine(false);
        // Nothing else paints the pane when the last document closes: its buttons stayed lit
        // and looked live, though they took no click.
        UpdateDisplay();
    }
}

void CNyControlView::UpdateDisplay()
{
    // Invalidated without erasing and painted at once, so the panel is current before this
    // returns.
    if (!m_hWnd)
        return;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    ::UpdateWindow(m_hWnd);
}

// ---- state

uint32_t CNyControlView::GetTransportState() const
{
    return m_view ? m_view->GetTransportState() : m_ownState;
}

void CNyControlView::SetTransportState(uint32_t state)
{
    if (m_view)
        m_view->SetTransportState(state);
    else
        m_ownState = state;
}

// Playing is set and Paused cleared while other bits stay: Playing|Paused becomes Playing.
void CNyControlView::SetPlaying()
{
    SetTransportState((GetTransportState() | kTransportPlaying) & ~kTransportPaused);
}

// Only the three run bits are cleared; any other bit of the state survives a stop.
void CNyControlView::ClearRunState()
{
    SetTransportState(GetTransportState() & ~(kTransportPlaying | kTransportPaused | kTransportRecording));
}

void CNyControlView::SetRecordingState()
{
    // Recording sets the playing and paused bits along with its own, so checks of those bits also
    // see a recording.
    SetTransportState(GetTransportState() | kTransportPlaying | kTransportPaused | kTransportRecording);
}

void CNyControlView::SetPaused(bool on)
{
    const uint32_t state = GetTransportState();
    SetTransportState(on ? state | kTransportPaused : state & ~kTransportPaused);
}

// Both automation switches are read from the host's default settings, not from the attached view
// or its document.
bool CNyControlView::IsReadAutomation()
{
    return GetDocumentHost().DefaultSettings().readAutomation != 0;
}
bool CNyControlView::IsWriteAutomation()
{
    return GetDocumentHost().DefaultSettings().writeAutomation != 0;
}

// Looping is refused under Write Automation, which is why ToggleWriteAutomation and SetActiveView
// turn a running loop off.
bool CNyControlView::CanLoop() const
{
    return m_view && !IsRecording() && !IsWriteAutomation();
}

bool CNyControlView::CanGoToStart() const
{
    return m_view && !m_resumed && !IsRecording() && !IsPlaying();
}

bool CNyControlView::CanWind() const
{
    return m_view && IsPlaying() && !m_resumed && !IsRecording() && !IsPaused() && m_view->IsSelectionPlayable();
}

// A paused transport can always resume, even with no view; otherwise a view is needed, and outside
// playback or recording the selection must be playable.
bool CNyControlView::CanPlay() const
{
    if (IsPaused())
        return true;
    if (!m_view || m_resumed)
        return false;
    if (IsRecording())
        return true;
    if (IsPlaying())
        return false;
    return m_view->IsSelectionPlayable();
}

bool CNyControlView::CanStop() const
{
    // Stop stays available after playback ends at a pause, while the view still holds a paused
    // position (0 or more).
    return IsPlaying() || IsRecording() || (m_view && m_view->GetPausedPosition() >= 0);
}

bool CNyControlView::CanPause() const
{
    // While recording, pause is refused only when recording while playing after a resume.
    if (IsRecording())
        return !IsRecordWhilePlaying() || !m_resumed;
    return IsPlaying();
}

bool CNyControlView::CanRecord() const
{
    CNyMultiTrackDoc* doc = Document();
    // Recording also needs the document's record tracks to pass CheckRecordTracks.
    return doc && !IsRecording() && !m_resumed && !IsPlaying() && SUCCEEDED(doc->CheckRecordTracks());
}

bool CNyControlView::CanRecordWhilePlaying() const
{
    return m_view && !IsRecording();
}

bool CNyControlView::CanToggleAutomation() const
{
    if (!m_view)
        return false;
    // While monitoring, the automation switches stay usable even during a resume or a recording.
    return m_monitoring || (!m_resumed && !IsRecording());
}

bool CNyControlView::CanGoToMarker() const
{
    return m_view && !m_resumed && !IsRecording() && !IsPaused();
}

// ---- engine queries

HRESULT CNyControlView::GetPlayPosition(int64_t* position)
{
    // Without the position interface the output is left untouched; otherwise *position is written
    // even when GetPosition fails, so callers must check the result.
    if (!m_position)
        return E_POINTER;
    LONGLONG value = 0;
    const HRESULT hr = m_position->GetPosition(&value);
    *position = value;
    return hr;
}

HRESULT CNyControlView::SetPlayPosition(int64_t position)
{
    return m_position ? m_position->SetPosition(position) : E_POINTER;
}

HRESULT CNyControlView::GetEngineState(LONG* state)
{
    return m_engine ? m_engine->GetState(state) : E_POINTER;
}

LONG CNyControlView::GetRecordStatus()
{
    // Without a recorder the status reads 0, as GetPlayStatus does without a status interface.
    return m_recorder ? m_recorder->GetStatus() : 0;
}

HRESULT CNyControlView::GetRecordLevels(LONG* left, LONG* right)
{
    return m_recorder ? m_recorder->GetLevels(left, right) : E_POINTER;
}

LONG CNyControlView::GetPlayStatus()
{
    return m_status ? m_status->GetStatus() : 0;
}

HRESULT CNyControlView::GetPlayLevels(DWORD* packed)
{
    return m_status ? m_status->GetLevels(packed) : E_POINTER;
}

HRESULT CNyControlView::QueryPlayStatus(LONG* underruns, LONG* bufferMs)
{
    return m_status ? m_status->GetBufferStatus(underruns, bufferMs) : E_POINTER;
}

// ---- drawing

int CNyControlView::GetButtonState(UINT id) const
{
    // The frame index into the button's image strip: +4 for on, +1 for disabled, +2 while pressed
    // under the pointer. A looping, enabled Loop held under the pointer draws frame 4 + 0 + 2 = 6.
    int frame = 0;
    switch (id) {
    case kBtnLoop:
        frame = (IsLooping() ? 4 : 0) + (CanLoop() ? 0 : 1);
        break;
    case kBtnPlay:
        frame = (IsPlaying() ? 4 : 0) + (CanPlay() ? 0 : 1);
        break;
    case kBtnPause:
        frame = ((IsRecording() && !m_resumed) || IsPaused() ? 4 : 0) + (CanPause() ? 0 : 1);
        break;
    case kBtnRecord:
        frame = (IsRecording() ? 4 : 0) + (CanRecord() ? 0 : 1);
        break;
    case kBtnReadAuto:
        frame = (IsReadAutomation() ? 4 : 0) + (CanToggleAutomation() ? 0 : 1);
        break;
    case kBtnWriteAuto:
        frame = (IsWriteAutomation() ? 4 : 0) + (CanToggleAutomation() ? 0 : 1);
        break;
    case kBtnToStart:
        frame = CanGoToStart() ? 0 : 1;
        break;
    case kBtnRewind:
    case kBtnForward:
        frame = CanWind() ? 0 : 1;
        break;
    case kBtnStop:
        frame = CanStop() ? 0 : 1;
        break;
    case kBtnPrevMarker:
    case kBtnNextMarker:
        frame = CanGoToMarker() ? 0 : 1;
        break;
    case kBtnRecordWhilePlaying:
        // Record While Playing has only an off and an on frame and skips the pressed and busy
        // adjustments.
        return IsRecordWhilePlaying() ? 1 : 0;
    default:
        break;
    }
    if (id == m_capturedButton && id == m_hotButton)
        frame += 2;
    // A busy view draws every other button disabled, pressed or not.
    if (m_view && m_view->IsBusy())
        frame = 1;
    return frame;
}

void CNyControlView::RedrawButtons(CDC* dc)
{
    // Without a DC the whole panel is repainted at once through OnPaint, whose Render calls back
    // here with a DC.
    if (!dc) {
        if (m_hWnd) {
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            ::UpdateWindow(m_hWnd);
        }
        return;
    }
    // What was drawn is remembered so OnIdleUpdate repaints only when the busy state changes.
    m_drawnBusy = m_view && m_view->IsBusy();
    for (int i = 0; i < 13; ++i) {
        const UINT id = kBtnLoop + i;
        const CRect& r = m_buttons[i];
        // The source x is frame times button width, picking that frame from the horizontal strip.
        DrawSkinImagePart(dc, ImageOf(id), r.left, r.top, GetButtonState(id) * r.Width(), 0, r.Width(), r.Height());
    }
}

void CNyControlView::Render(CDC* dc)
{
    // Base image first, then counter and buttons over it, all into the same DC.
    DrawSkinImage(dc, m_compact ? kSkinCtrlBase : kSkinBctrlBase, 0, 0);
    DrawCounter(dc);
    RedrawButtons(dc);
    UpdateCounter(dc);
}

void CNyControlView::OnDraw(CDC* dc)
{
    // Only the base image; the full panel is drawn through OnPaint and Render.
    DrawSkinImage(dc, m_compact ? kSkinCtrlBase : kSkinBctrlBase, 0, 0);
}

void CNyControlView::OnPaint()
{
    // Nothing to paint means no DC and no buffer are made.
    if (!::GetUpdateRect(m_hWnd, nullptr, FALSE))
        return;
    CPaintDC paint(m_hWnd);
    CRect client;
    GetClientRect(&client);
    // Drawn off screen and copied in one blit to avoid flicker; if the buffer cannot be made
    // nothing is drawn.
    MemoryDC buffer;
    if (CDC* dc = buffer.Create(&paint, client)) {
        Render(dc);
        paint.BitBlt(0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
    }
}

// ---- mouse

UINT CNyControlView::HitTestButton(CPoint point)
{
    // Tool tips are created on the first hit test, one tool per button, numbered in the order of
    // kToolOrder.
    if (!m_tooltip && m_hWnd) {
        m_tooltip = CreatePaneToolTip(m_hWnd);
        constexpr UINT kToolOrder[13] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 38};
        for (UINT n = 0; m_tooltip && n < 13; ++n) {
            const UINT id = kToolOrder[n];
            SetPaneTool(m_tooltip, m_hWnd, n, m_buttons[id - kBtnLoop], LoadText(kTips[id - kBtnLoop]).GetString());
        }
    }
    // Returns the last enabled button in kOrder containing the point, or 0. Buttons not listed in
    // the switch, such as the marker buttons, always count here; Record While Playing is checked
    // in OnLButtonDown instead.
    UINT hit = 0;
    constexpr UINT kOrder[13] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 39, 38};
    for (UINT id : kOrder) {
        if (!m_buttons[id - kBtnLoop].PtInRect(point))
            continue;
        bool allowed = true;
        switch (id) {
        case kBtnLoop:
            allowed = CanLoop();
            break;
        case kBtnToStart:
            allowed = CanGoToStart();
            break;
        case kBtnRewind:
        case kBtnForward:
            allowed = CanWind();
            break;
        case kBtnPlay:
            allowed = CanPlay();
            break;
        case kBtnStop:
            allowed = CanStop();
            break;
        case kBtnPause:
            allowed = CanPause();
            break;
        case kBtnRecord:
            allowed = CanRecord();
            break;
        case kBtnReadAuto:
        case kBtnWriteAuto:
            allowed = CanToggleAutomation();
            break;
        default:
            break;
        }
        if (allowed)
            hit = id;
    }
    return hit;
}

void CNyControlView::OnLButtonDown(UINT flags, CPoint point)
{
    (void)flags;
    // Hot and captured start equal, so the pressed frame shows at once.
    m_capturedButton = m_hotButton = HitTestButton(point);
    if (!m_capturedButton)
        return;
    if (m_capturedButton == kBtnRecordWhilePlaying && !CanRecordWhilePlaying()) {
        m_capturedButton = m_hotButton = 0;
        return;
    }
    // A wind press restarts the repeat timer with the new direction; the first step comes from the
    // timer, not from the press.
    if (m_capturedButton == kBtnRewind || m_capturedButton == kBtnForward) {
        if (m_windTimer)
            ::KillTimer(m_hWnd, m_windTimer);
        m_windDirection = m_capturedButton == kBtnRewind ? -1 : 1;
        m_windTimer = ::SetTimer(m_hWnd, kWindTimerId, 100, nullptr);
        if (!m_windTimer)
            return;
    }
    ::SetCapture(m_hWnd);
    RedrawButtons(nullptr);
}

void CNyControlView::OnMouseMove(UINT flags, CPoint point)
{
    (void)flags;
    if (!m_tooltip) {
        // The tips come with the first hit test: a pointer that only rests on a button, with no
        // press before, must get them too, this move included.
        HitTestButton(point);
        // PreTranslateMessage relays only once m_tooltip exists, and this move passed it before
        // the tool tip was created, so it is relayed here.
        const MSG* move = GetCurrentMessage();
        if (m_tooltip && move->hwnd == m_hWnd && move->message == WM_MOUSEMOVE)
            ::SendMessageA(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(move));
    }
    // Hover is tracked only during a press, and the buttons are redrawn only when the pointer
    // crosses onto or off a button.
    if (!m_capturedButton)
        return;
    const UINT hot = HitTestButton(point);
    if (hot != m_hotButton) {
        m_hotButton = hot;
        RedrawButtons(nullptr);
    }
}

void CNyControlView::MonitoringFailed(HRESULT code)
{
    // Success leaves everything as it was; a failure turns monitoring off, redraws the mixer and
    // shows the error.
    if (SUCCEEDED(code))
        return;
    m_monitoring = 0;
    if (m_mixer)
        m_mixer->InvalidateAll();
    ShowError(code);
}

void CNyControlView::ShowError(HRESULT code)
{
    // Success codes show nothing, so callers can pass any HRESULT.
    if (FAILED(code))
        GetDocumentHost().ShowErrorBox(code, MB_ICONEXCLAMATION);
}

void CNyControlView::RunButton(UINT id)
{
    // An id that matches no case does nothing; a CNyException from an action goes to the caller.
    switch (id) {
    case kBtnLoop:
        ToggleLoop();
        break;
    case kBtnToStart:
        GoToStart();
        break;
    case kBtnRewind:
        Rewind();
        break;
    case kBtnPlay:
        Play();
        break;
    case kBtnForward:
        FastForward();
        break;
    case kBtnStop:
        Stop();
        break;
    case kBtnPause:
        Pause();
        break;
    case kBtnRecord:
        Record();
        break;
    case kBtnReadAuto:
        ToggleReadAutomation();
        break;
    case kBtnWriteAuto:
        ToggleWriteAutomation();
        break;
    case kBtnRecordWhilePlaying:
        ToggleRecordWhilePlaying();
        break;
    case kBtnPrevMarker:
        PreviousMarker();
        break;
    case kBtnNextMarker:
        NextMarker();
        break;
    default:
        break;
    }
}

void CNyControlView::OnLButtonUp(UINT flags, CPoint point)
{
    (void)flags, (void)point;
    if (!m_capturedButton)
        return;
    ::ReleaseCapture();
    // The action runs only when released over the button that was pressed; the caret is hidden
    // around it and focus goes back to the view window afterwards.
    if (m_hotButton == m_capturedButton) {
        if (m_view)
            m_view->ShowCaret(false);
        try {
            RunButton(m_capturedButton);
        } catch (const CNyException& e) {
            ShowError(e.m_hr);
        }
        if (m_view) {
            if (HWND view = m_view->GetViewWindow())
                ::SetFocus(view);
            m_view->ShowCaret(true);
        }
    }
    // Winding stops on any release, over the button or not, and its direction and last tick are
    // cleared.
    if (m_windTimer) {
        ::KillTimer(m_hWnd, m_windTimer);
        m_windTimer = 0;
        m_windDirection = 0;
        m_lastWindTick = 0;
    }
    m_capturedButton = m_hotButton = 0;
    RedrawButtons(nullptr);
}

void CNyControlView::OnLButtonDblClk(UINT flags, CPoint point)
{
    (void)flags;
    // The counter's area in each skin; a double click there resets the counter only when nothing
    // is playing and no resume is in progress.
    const CRect area = m_compact ? CRect(3, 7, 136, 26) : CRect(3, 5, 296, 48);
    if (area.PtInRect(point) && !IsPlaying() && !m_resumed)
        ResetCounter(true);
}

void CNyControlView::OnTimer(UINT_PTR id)
{
    if (id == kAutoStopTimerId) {
        CheckAutoStop();
        return;
    }
    if (id == kFrontCaretTimerId) {
        FollowFrontCaret();
        return;
    }
    // A pending shuttle start is cleared in the engine before the next wind step.
    if (m_shuttleStart) {
        if (IMtTrackSet* engine = DocumentEngine())
            engine->SetShuttleStart(0);
        m_shuttleStart = 0;
    }
    try {
        if (m_windDirection < 0)
            Rewind();
        else if (m_windDirection > 0)
            FastForward();
    } catch (const CNyException& e) {
        // A failed wind step stops the repeating before its error is shown, so the error does not
        // repeat every tick.
        StopWinding();
        ShowError(e.m_hr);
    }
}

// Once the press that brought a document in front is let go, the counter shows where it put the
// caret, as a switch from the Window menu shows where the document stands. What a transport
// action put on the counter meanwhile stays.
void CNyControlView::FollowFrontCaret()
{
    // While any window holds the mouse the 10 ms timer keeps firing. Example: a switch shows 500
    // and the press puts the caret at 1200, so 1200 is shown on release; had Play shown 800
    // meanwhile, 800 differs from 500 and stays.
    if (::GetCapture())
        return;
    ::KillTimer(m_hWnd, kFrontCaretTimerId);
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !doc->GetSelection() || IsPlaying() || IsRecording() || m_counterPosition != m_switchShown)
        return;
    int64_t start = 0, end = 0;
    doc->GetSelection()->GetOrderedSelection(&start, &end);
    if (end == m_counterPosition)
        return;
    m_counterPosition = end;
    CClientDC dc(m_hWnd);
    // Only the counter is drawn, straight onto the window, without a full repaint.
    DrawCounter(&dc);
}

BOOL CNyControlView::PreTranslateMessage(MSG* msg)
{
    // Every message the view handles is relayed so the tool tips see moves and clicks.
    if (m_tooltip)
        ::SendMessageA(m_tooltip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg));
    return CView::PreTranslateMessage(msg);
}

// Both mixer notifications go to the same handler, and idle updates let the panel catch busy
// changes.
BEGIN_MESSAGE_MAP(CNyControlView, CView)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_MESSAGE(kMsgPlayEnd, OnPlayEnd)
    ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdate)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_MESSAGE(MM_MIXM_LINE_CHANGE, OnMixerLineChange)
    ON_MESSAGE(MM_MIXM_CONTROL_CHANGE, OnMixerControlChange)
END_MESSAGE_MAP()

// The buttons drawn while the view held the mouse stay disabled on the screen after the
// gesture: nothing else repaints the panel when the view lets go.
LRESULT CNyControlView::OnIdleUpdate(WPARAM, LPARAM)
{
    // Repaints only when the busy state differs from the one last drawn, so idle processing does
    // not redraw the panel each time.
    if ((m_view && m_view->IsBusy()) != m_drawnBusy)
        RedrawButtons(nullptr);
    return 0;
}

BOOL CNyControlView::OnEraseBkgnd(CDC* dc)
{
    (void)dc; // the panel paints every pixel
    return TRUE;
}

LRESULT CNyControlView::OnMixerLineChange(WPARAM, LPARAM)
{
    return OnMixerChange();
}

LRESULT CNyControlView::OnMixerControlChange(WPARAM, LPARAM)
{
    return OnMixerChange();
}

void CNyControlView::ToggleReadAutomation()
{
    // Without a view the switch does not change, but the buttons are still redrawn.
    if (m_view)
        m_view->SetAutomation(false, !IsReadAutomation());
    RedrawButtons(nullptr);
    // The view and the mixer are both redrawn after the switch so each shows the values under the
    // new setting.
    if (m_view)
        m_view->SelectionMoved();
    if (m_mixer)
        m_mixer->InvalidateAll();
}

void CNyControlView::ToggleWriteAutomation()
{
    if (m_view)
        m_view->SetAutomation(true, !IsWriteAutomation());
    // A loop running when the switch flips is turned off, keeping to CanLoop, which refuses
    // looping under Write Automation.
    if (IsLooping())
        ToggleLoop();
    RedrawButtons(nullptr);
}

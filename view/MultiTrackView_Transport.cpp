/*
 * Runs the multitrack view's transport (play/stop, record, pause, loop, automation switches)
 * through the host's view controller, and keeps the play cursor and scrolling in step with it.
 * Command handlers wrap their action in RunGuarded, which drops calls made while an EditBusyGuard
 * is held and turns a CKvSSException into an error box. Update handlers enable buttons from
 * controller queries and from the selection. OnPlayStarted saves the ordered selection into
 * m_savedPlayStart/m_savedPlayEnd and starts the play timer. Each timer tick reaches
 * UpdatePlayPosition, which moves the cursor, scrolls the view and grows m_recordingExtent while
 * state 3 runs. OnPlayStopped puts the caret at the stop position and clears the saved start
 * unless the selection is a point equal to it.
 */
#include "EditBusyGuard.h"
#include "KvSSException.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "ViewHost.h"

#include <algorithm>

namespace {
// The controller is fetched from the view host on every call. A null result means no engine, and
// each caller in this file treats it as disabled, idle or a no-op.
IViewController* Controller()
{
    return GetViewHost().GetController();
}
} // namespace

bool CNyMultiTrackView::IsPlaying()
{
    // A missing controller or a failed state query counts as not playing; only engine state 2
    // reads as playing.
    LONG state = 0;
    IViewController* c = Controller();
    return c && SUCCEEDED(c->GetEngineState(&state)) && state == 2;
}

bool CNyMultiTrackView::IsRecording()
{
    // Same test as IsPlaying, but only engine state 3 counts.
    LONG state = 0;
    IViewController* c = Controller();
    return c && SUCCEEDED(c->GetEngineState(&state)) && state == 3;
}

bool CNyMultiTrackView::IsTransportIdle() const
{
    IViewController* c = Controller();
    // With no controller the transport counts as idle; otherwise only a busy state of 0 does.
    return !c || c->GetBusyState() == 0;
}

namespace {
// Over the tracks with a selected row: the smallest start and the largest last sample.
bool SelectedDataSpan(CNyMultiTrackDoc* doc, CSelectionModel* selection, int64_t* first, int64_t* last)
{
    bool any = false;
    *first = 0;
    *last = 0;
    // With no selected track the function returns false and leaves both outputs at 0.
    for (int t = 0, n = doc->GetTrackCount(); t < n; ++t) {
        if (!selection->IsTrackSelectedAt(t))
            continue;
        // The extent read with 1, less one, is taken as the track's last sample, so a track with
        // extents 100 and 200 adds the span 100..199.
        int64_t start = doc->GetTrackExtent(t, -1), end = doc->GetTrackExtent(t, 1) - 1;
        *first = any ? std::min(*first, start) : start;
        *last = any ? std::max(*last, end) : end;
        any = true;
    }
    return any;
}
} // namespace

bool CNyMultiTrackView::IsSelectionPlayable()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    // An empty document, or an in-place edit that is open for writing, blocks playback.
    if (!doc || !selection || doc->GetLength() == 0 || InPlaceEditWritable())
        return false;
    int64_t s = 0, e = 0, first = 0, last = 0;
    selection->GetOrderedSelection(&s, &e);
    // The result is ignored here; with no selected track, first and last stay 0.
    SelectedDataSpan(doc, selection, &first, &last);
    // The selection is playable when it starts before the last sample and is either a point or
    // reaches the first sample. For a span of 100..199, the selection 150..150 plays and 200..250
    // does not, because 200 is not below 199.
    return s < last && (s == e || e >= first);
}

bool CNyMultiTrackView::IsSelectionOutsideData()
{
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    CSelectionModel* selection = GetSelection();
    if (!doc || !selection)
        return true;
    int64_t s = 0, e = 0, first = 0, last = 0;
    selection->GetOrderedSelection(&s, &e);
    // Having no selected track counts as outside, and so does a span whose last sample lies before
    // its first, as with a lone track whose two extents are equal.
    if (!SelectedDataSpan(doc, selection, &first, &last) || last < first)
        return true;
    // Touching either edge of the span counts as inside; only a selection that ends before the
    // span or starts after it is outside.
    return e < first || s > last;
}

void CNyMultiTrackView::ShowError(HRESULT code)
{
    // Only negative HRESULTs open an error box; success codes pass silently.
    if (code < 0)
        GetViewHost().ShowErrorBox(code, nullptr);
}

void CNyMultiTrackView::RunGuarded(const std::function<void(IViewController*)>& action)
{
    // A call that arrives while another guarded action is running is dropped, not queued.
    if (EditBusyGuard::IsBusy())
        return;
    // The guard is taken before the controller lookup, so the busy state covers the whole action,
    // including a null-controller return.
    EditBusyGuard guard;
    IViewController* c = Controller();
    if (!c)
        return;
    // Only CKvSSException is caught and shown; any other exception goes on to the caller.
    try {
        action(c);
    } catch (const CKvSSException& e) {
        ShowError(e.m_hr);
    }
}

void CNyMultiTrackView::PlayStopAction(IViewController* c)
{
    // Any in-place edit is closed before the transport moves. During recording this command does
    // nothing, so recording ends only through Record or Pause.
    EndInPlaceEdit();
    if (c->IsRecording())
        return;
    if (c->IsPlaying())
        c->Stop();
    else
        c->Play();
}

void CNyMultiTrackView::OnPlayStop()
{
    // In edit modes 1 and 2 the command is sent synchronously to this window as WM_COMMAND with id
    // 1131, and OnUpdatePlayStop likewise defers to OnUpdateFadePreview.
    if (m_editMode == 1 || m_editMode == 2) {
        ::SendMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(1131, 0), 0);
        return;
    }
    RunGuarded([this](IViewController* c) { PlayStopAction(c); });
}

void CNyMultiTrackView::OnUpdatePlayStop(CCmdUI* ui)
{
    if (m_editMode == 1 || m_editMode == 2) {
        OnUpdateFadePreview(ui);
        return;
    }
    IViewController* c = Controller();
    // While paused or recording, the button acts as stop and follows CanStop. Otherwise it acts as
    // play and needs a playable selection.
    if (!c)
        ui->Enable(FALSE);
    else if (c->IsPaused() || c->IsRecording())
        ui->Enable(c->CanStop());
    else
        ui->Enable(IsSelectionPlayable());
}

void CNyMultiTrackView::RecordAction(IViewController* c)
{
    // During recording, a paused take receives Pause again and a running take is stopped. Outside
    // recording, Record is called.
    if (c->IsRecording()) {
        if (c->IsPaused())
            c->Pause();
        else
            c->Stop();
    } else {
        c->Record();
    }
}

void CNyMultiTrackView::OnRecord()
{
    RunGuarded([this](IViewController* c) { RecordAction(c); });
}

void CNyMultiTrackView::OnUpdateRecord(CCmdUI* ui)
{
    IViewController* c = Controller();
    // Record is offered only in edit mode 0 with no writable in-place edit. It stays enabled while
    // recording so that the same button can end the take.
    ui->Enable(!InPlaceEditWritable() && m_editMode == 0 && c && (c->CanRecord() || c->IsRecording()));
}

void CNyMultiTrackView::PauseAction(IViewController* c)
{
    // The checks run in order: a paused recording is stopped, then anything pausable is paused,
    // then a play with no recording take and a saved start is stopped.
    if (c->IsRecording() && c->IsPaused())
        c->Stop();
    else if (c->CanPause())
        c->Pause();
    else if (!c->HasRecordingTake() && m_savedPlayStart >= 0)
        c->Stop(); // hands the saved start to OnPlayStopped
}

void CNyMultiTrackView::OnPause()
{
    RunGuarded([this](IViewController* c) { PauseAction(c); });
}

void CNyMultiTrackView::OnUpdatePause(CCmdUI* ui)
{
    // Mirrors PauseAction: during recording the button is enabled only while paused. With no play
    // timer but a saved start it is enabled so that PauseAction's last case can run.
    IViewController* c = Controller();
    if (!c)
        ui->Enable(FALSE);
    else if (c->IsRecording())
        ui->Enable(c->IsPaused());
    else if (!m_playTimer && m_savedPlayStart >= 0)
        ui->Enable(TRUE);
    else
        ui->Enable(c->CanPause());
}

void CNyMultiTrackView::OnMovePlayCursorToStart()
{
    IViewController* c = Controller();
    if (!c)
        return;
    try {
        // Stop is called directly rather than through RunGuarded, so it runs even while the busy
        // guard is held.
        c->Stop();
    } catch (const CKvSSException& e) {
        ShowError(e.m_hr);
    }
}

void CNyMultiTrackView::OnUpdateMovePlayCursorToStart(CCmdUI* ui)
{
    // Enabled only between plays (no play timer) while a play start is still saved.
    ui->Enable(!InPlaceEditWritable() && m_editMode == 0 && Controller() && !m_playTimer && m_savedPlayStart >= 0);
}

void CNyMultiTrackView::OnLoop()
{
    RunGuarded([](IViewController* c) { c->ToggleLoop(); });
}

namespace {
// Reads one LONG flag from the document's track set through a member-function pointer. The HRESULT
// is ignored, so the result is whatever the getter left in the 0-initialised value, or 0 when
// there is no document or track set.
LONG EngineSwitch(CNyMultiTrackDoc* doc, HRESULT (STDMETHODCALLTYPE IMtTrackSet::*get)(LONG*))
{
    LONG on = 0;
    IMtTrackSet* set = doc ? doc->GetTrackSet() : nullptr;
    if (set)
        (set->*get)(&on);
    return on;
}
} // namespace

void CNyMultiTrackView::OnUpdateLoop(CCmdUI* ui)
{
    // The Loop check mark reads the track set's shuttle-start flag, which is the same flag
    // SetEngineLoop writes.
    ui->SetCheck(EngineSwitch(GetMultiTrackDoc(), &IMtTrackSet::GetShuttleStart) != 0);
    IViewController* c = Controller();
    ui->Enable(c && c->CanLoop());
}

void CNyMultiTrackView::OnReadAutomation()
{
    RunGuarded([](IViewController* c) { c->ToggleReadAutomation(); });
}

void CNyMultiTrackView::OnWriteAutomation()
{
    RunGuarded([](IViewController* c) { c->ToggleWriteAutomation(); });
}

void CNyMultiTrackView::OnUpdateReadAutomation(CCmdUI* ui)
{
    ui->SetCheck(EngineSwitch(GetMultiTrackDoc(), &IMtTrackSet::GetReadAutomation) != 0);
    IViewController* c = Controller();
    ui->Enable(c && c->CanToggleAutomation());
}

void CNyMultiTrackView::OnUpdateWriteAutomation(CCmdUI* ui)
{
    ui->SetCheck(EngineSwitch(GetMultiTrackDoc(), &IMtTrackSet::GetWriteAutomation) != 0);
    IViewController* c = Controller();
    ui->Enable(c && c->CanToggleAutomation());
}

void CNyMultiTrackView::OnRecordWhilePlaying()
{
    // Unlike most commands here, this toggle skips RunGuarded, so neither the busy guard nor the
    // exception handling applies.
    if (IViewController* c = Controller())
        c->ToggleRecordWhilePlaying();
}

void CNyMultiTrackView::OnUpdateRecordWhilePlaying(CCmdUI* ui)
{
    IViewController* c = Controller();
    ui->SetCheck(c && c->IsRecordWhilePlaying());
    ui->Enable(c && c->CanRecordWhilePlaying());
}

void CNyMultiTrackView::OnRecordingTimer()
{
    // The Auto Stop Recording Timer dialog comes with the settings dialogs.
    GetViewHost().RunRecordingTimerDialog();
}

void CNyMultiTrackView::OnUpdateRecordingTimer(CCmdUI* ui)
{
    IViewController* c = Controller();
    ui->Enable(!InPlaceEditWritable() && m_editMode == 0 && c && c->CanRecord());
}

void CNyMultiTrackView::SetEngineLoop(LONG value)
{
    // Loop state is written to the document's track set, while SetReadAutomation and
    // SetWriteAutomation pass a bool to the view host, with any nonzero value becoming true.
    CNyMultiTrackDoc* doc = GetMultiTrackDoc();
    if (doc && doc->GetTrackSet())
        doc->GetTrackSet()->SetShuttleStart(value);
}

void CNyMultiTrackView::SetReadAutomation(LONG value)
{
    GetViewHost().SetReadAutomation(value != 0);
}

void CNyMultiTrackView::SetWriteAutomation(LONG value)
{
    GetViewHost().SetWriteAutomation(value != 0);
}

int CNyMultiTrackView::OnPlayStarted(int)
{
    // With no selection the saved range is 0..0.
    int64_t s = 0, e = 0;
    if (CSelectionModel* selection = GetSelection())
        selection->GetOrderedSelection(&s, &e);
    m_savedPlayStart = s;
    m_savedPlayEnd = e;
    m_video.StartFrameAnimation();
    // The play timer fires about every 66 ms. Its handle in m_playTimer is what the update
    // handlers test, and UpdatePlayPosition kills it when the engine state cannot be read.
    m_playTimer = ::SetTimer(m_hWnd, kPlayTimerId, 66, nullptr);
    if (IViewMixer* mixer = GetViewHost().GetMixer())
        mixer->StartMeterTimer();
    // The caret is switched off for the play; OnPlayStopped sets it back to 1.
    m_caretEnabled = 0;
    if (m_trackArea.m_hWnd) {
        ::InvalidateRect(m_trackArea.m_hWnd, nullptr, TRUE);
        m_trackArea.GetPlayCursorLine().Show();
    }
    return 1;
}

void CNyMultiTrackView::OnPlayStopped(int64_t position)
{
    CSelectionModel* selection = GetSelection();
    if (!selection)
        return;
    int64_t s = 0, e = 0;
    selection->GetOrderedSelection(&s, &e);
    // Without a reported position (a negative value), a range selection stops at its start and a
    // point selection stops at 0. For example, selection 500..900 with position -1 gives 500.
    int64_t p = s != e ? s : 0;
    if (position >= 0)
        p = position;
    m_playPosition = p;
    SetEditPosition(p);
    m_savedPlayEnd = p;
    // An extent that a take pushed past the document end is dropped here, and the scroll bars are
    // recomputed from the document length.
    if (m_recordingExtent) {
        m_recordingExtent = 0;
        UpdateScrollBars();
    }
    EnsureSampleVisible(p);
    m_caretEnabled = 1;
    // A point selection follows the stop position; a range selection stays where it is.
    if (s == e)
        selection->SetSelection(p, p);
    // The saved start survives only when the selection is a point equal to it, which keeps
    // move-to-start and the Pause fallback enabled.
    if (!(m_savedPlayStart == s && s == e))
        m_savedPlayStart = m_savedPlayEnd = -1;
    // A play position of -1 hides the play cursor.
    SetPlayPosition(-1);
    InvalidateCaret(1);
}

void CNyMultiTrackView::UpdatePlayPosition(int noMixer)
{
    IViewController* c = Controller();
    if (!c)
        return;
    LONG state = 0;
    // An unreadable engine state ends tracking: the play position is cleared and the play timer is
    // killed, so no further ticks arrive.
    if (FAILED(c->GetEngineState(&state))) {
        SetPlayPosition(-1);
        if (m_playTimer) {
            ::KillTimer(m_hWnd, m_playTimer);
            m_playTimer = 0;
        }
        return;
    }
    // In state 3, a tick that finds the position unchanged returns at once and redraws nothing.
    if (state == 3) {
        int64_t pos = m_playPosition;
        c->GetPlayPosition(&pos);
        if (pos == m_playPosition)
            return;
        // The previous position becomes the edit position, the view is scrolled to keep it
        // visible, and only then is the new position set.
        SetEditPosition(m_playPosition);
        SetPlayPosition(pos);
        // The take passes the document's end: the axis reaches a window further each time.
        if (pos > AxisExtent()) {
            RECT wave = GetTrackWaveRect(-1);
            // The extent runs one wave width of samples past the position. For example, if
            // PixelToSample gives 8,000 for an 800-pixel wave, position 1,000,000 gives 1,008,000,
            // so the scroll bar always has room ahead of the take.
            m_recordingExtent = pos + PixelToSample(wave.right - wave.left);
            UpdateHorzScrollBar();
        }
        EnsureSampleVisible(m_playPosition);
        SetEditPosition(pos);
        if (m_ruler.m_hWnd) {
            ::InvalidateRect(m_ruler.m_hWnd, nullptr, TRUE);
            ::UpdateWindow(m_ruler.m_hWnd);
        }
        return;
    }
    int64_t pos = 0;
    c->GetPlayPosition(&pos);
    // For states other than 2 and 3, nothing more happens when this view is the controller's
    // active view; otherwise bit value 2 of m_viewFlags is cleared and the cursor still moves.
    if (state != 2) {
        if (c->GetActiveView() == this)
            return;
        m_viewFlags &= ~DWORD(2);
    }
    // The shown play position moves only while the play timer runs.
    if (m_playTimer)
        SetPlayPosition(pos);
    // The panes the scroll moved are drawn after the tick, all in one pass.
    EnsureSampleVisible(m_playPosition, false);
    // m_videoUpdate is held at 0 for the forced paint of the video pane and set back to 1
    // afterwards.
    if (!m_noIntermediateRepaint && m_video.m_hWnd) {
        m_videoUpdate = 0;
        ::UpdateWindow(m_video.m_hWnd);
        m_videoUpdate = 1;
    }
    // OnTimer passes 0, so every tick also syncs the mixer automation.
    if (!noMixer)
        SyncMixerAutomation();
}

void CNyMultiTrackView::SyncMixerAutomation()
{
    IViewHost& host = GetViewHost();
    IViewMixer* mixer = host.GetMixer();
    if (!mixer)
        return;
    // When both switches are on, writing runs before reading.
    if (host.IsWriteAutomation())
        mixer->WriteAutomation();
    if (host.IsReadAutomation())
        mixer->ReadAutomation();
}

void CNyMultiTrackView::OnTimer(UINT_PTR id)
{
    if (id == kPlayTimerId)
        UpdatePlayPosition(0);
}

LRESULT CNyMultiTrackView::OnTracksStopPlay(WPARAM code, LPARAM)
{
    // A pending tick is run first, so the cursor shows the latest engine position before the stop.
    if (m_playTimer)
        OnTimer(kPlayTimerId);
    if (IViewController* c = Controller()) {
        // Stop failures are swallowed here; the only error shown is the code carried in WPARAM,
        // and only if it is negative.
        try {
            c->Stop();
        } catch (const CKvSSException&) {
        }
    }
    ShowError(static_cast<HRESULT>(code));
    return 1;
}

void CNyMultiTrackView::OnDestroy()
{
    LONG state = 0;
    IViewController* c = Controller();
    // Only states 2 and 3 are stopped before the window goes; the base OnDestroy runs in every
    // case.
    if (c && SUCCEEDED(c->GetEngineState(&state)) && (state == 2 || state == 3)) {
        try {
            c->Stop();
        } catch (const CKvSSException& e) {
            ShowError(e.m_hr);
        }
    }
    CView::OnDestroy();
}

int64_t CNyMultiTrackView::GetPlayPositionNow()
{
    IViewController* c = Controller();
    LONG state = 0;
    // The engine is asked only when this view is active and the state is 2 or 3. Any failure or
    // negative position falls back to the cached m_playPosition.
    int64_t position = -1;
    if (c && c->GetActiveView() == this && SUCCEEDED(c->GetEngineState(&state)) && (state == 2 || state == 3) &&
        SUCCEEDED(c->GetPlayPosition(&position)) && position >= 0)
        return position;
    return m_playPosition;
}

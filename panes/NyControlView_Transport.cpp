// The Controller's transport actions: play, pause, record, stop, winding, loop and marker
// jumps through the engine's transport object.
#include "NyControlView.h"

#include "AudioFormat.h"
#include "CommandHistory.h"
#include "CommandSupport.h"
#include "FileCommands.h"
#include "MarkerJump.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "NyException.h"
#include "SelectionModel.h"
#include "Settings.h"
#include "TransactionCommand.h"

#include <algorithm>

namespace {

// Command ids passed to the view through SendCommand: play/stop, used when a key wind starts from
// an idle transport, and fit-to-window, used after a recording joins the history.
constexpr UINT kCmdPlayStop = 1049;
constexpr UINT kCmdFitToWindow = 1009;
// Engine codes carried in the play-end message's WPARAM. OnPlayEnd acts on the first as the only
// success code, and treats the second as a failure it never shows. CheckAutoStop posts the second.
constexpr HRESULT kPlayEndCode = static_cast<HRESULT>(0x03EA00CB);
constexpr HRESULT kPlayStoppedCode = static_cast<HRESULT>(0x83E80809);

// Any failing HRESULT becomes a CNyException so the caller unwinds; every success code, including
// positive ones, passes.
void Check(HRESULT hr)
{
    if (FAILED(hr))
        throw CNyException(hr);
}

// A null object gives an empty reference and no throw, while a failed query throws. Callers that
// use the result without a check depend on a non-null object.
template <class I>
ComRef<I> Ask(IUnknown* object)
{
    ComRef<I> out;
    if (object)
        Check(object->QueryInterface(__uuidof(I), out.OutVoid()));
    return out;
}

} // namespace

// Drops the status and position interfaces that live only for one run. The recorder is reset
// separately, by the callers that need that.
void CNyControlView::ReleaseRunInterfaces()
{
    m_status.Reset();
    m_position.Reset();
}

// Image button of a skinned panel. Setup takes either a skin table image or a file of its own, and
// the frame size comes from that image's strip. Place then fixes the button's rectangle, and
// DrawFrame copies one frame over the background through DrawBuffered. The mouse and space-key
// handlers only capture the owner window and repaint, and each of them does nothing unless the
// owner's window exists.
void CNyControlView::EnableTransportPanes(bool enable)
{
    for (CWnd* pane : {m_selectionPane, m_markerPane})
        if (pane && pane->m_hWnd)
            ::EnableWindow(pane->m_hWnd, enable);
}

// Common tail of the transport actions: pane enablement, every document view and the buttons
// follow the new state.
void CNyControlView::AfterTransportChange()
{
    EnableTransportPanes(!IsPlaying() && !IsRecording());
    if (CNyMultiTrackDoc* doc = Document())
        doc->UpdateAllViews(nullptr);
    RedrawButtons(nullptr);
}

// When GetState reports 1, a new run is built: the engine is attached to the document's track set
// in mode 1, the position and notify interfaces are fetched, the edit position is cleared, and
// Start(0) is called. In any other state the call only toggles pause.
void CNyControlView::Play()
{
    if (!m_view || !m_engine)
        return;
    LONG state = 0;
    Check(m_engine->GetState(&state));
    HRESULT hr = S_OK;
    if (state == 1) {
        ReleaseRunInterfaces();
        IMtTrackSet* engine = DocumentEngine();
        ComRef<IMtSourceLink> link = Ask<IMtSourceLink>(m_engine.Get());
        Check(link->Attach(engine, 1));
        if (engine)
            Document()->PassLoopToEngine();
        m_position = Ask<IMtPlayPosition>(m_engine.Get());
        ComRef<IMtNotify> notify = Ask<IMtNotify>(m_engine.Get());
        notify->SetNotifyWindow(m_hWnd, kMsgPlayEnd, 0);
        m_view->SetEditPosition(-1);
        hr = m_engine->Start(0);
    } else {
        hr = m_engine->TogglePause();
    }
    // A failure from either Start or TogglePause throws here, before any flag changes.
    Check(hr);
    // The status interface is fetched once and then kept across pause toggles.
    if (!m_status)
        m_status = Ask<IMtPlayStatus>(m_engine.Get());
    // The paused flag still holds its value from before this call. Set means the toggle resumed: a
    // recording that resumes marks m_resumed and tells the view play restarted.
    if (!IsPaused()) {
        SetPlaying();
        m_view->OnPlayStarted();
    } else {
        if (IsRecording()) {
            m_resumed = 1;
            m_view->OnPlayStarted();
        }
        SetPaused(false);
    }
    AfterTransportChange();
}

void CNyControlView::Pause()
{
    if (!m_view || !m_engine)
        return;
    // IsPaused below still gives the state from before the toggle, and the three branches decide
    // on that.
    Check(m_engine->TogglePause());
    if (IsPaused() && IsRecording()) {
        m_resumed = 1;
        SetPaused(false);
        m_view->OnPlayStarted();
    } else if (IsPaused()) {
        SetPaused(false);
    } else {
        SetPaused(true);
        // The view's counter follows the play cursor a pixel at a time, on its timer: paused,
        // the counter shows at once where the sound stopped.
        LONGLONG stopped = 0;
        // The counter is drawn only when the position can be read and the window exists; otherwise
        // it keeps its last timer value.
        if (m_position && SUCCEEDED(m_position->GetPosition(&stopped)) && m_hWnd) {
            m_counterPosition = stopped;
            CClientDC dc(m_hWnd);
            DrawCounter(&dc);
        }
    }
    m_view->RefreshCaret();
    RedrawButtons(nullptr);
}

// Every recording rebuilds its interfaces. The recorder and position are always fetched, and the
// status interface only when recording while playing. The engine is attached in mode 3 while
// playing along and in mode 2 otherwise.
void CNyControlView::Record()
{
    if (!m_view || !m_engine)
        return;
    m_status.Reset();
    m_recorder.Reset();
    m_position.Reset();
    const bool whilePlaying = IsRecordWhilePlaying();
    ComRef<IMtSourceLink> link = Ask<IMtSourceLink>(m_engine.Get());
    Check(link->Attach(DocumentEngine(), whilePlaying ? 3 : 2));
    m_position = Ask<IMtPlayPosition>(m_engine.Get());
    m_recorder = Ask<IMtRecorder>(m_engine.Get());
    if (whilePlaying)
        m_status = Ask<IMtPlayStatus>(m_engine.Get());
    ComRef<IMtNotify> notify = Ask<IMtNotify>(m_engine.Get());
    Check(notify->SetNotifyWindow(m_hWnd, kMsgPlayEnd, 0));
    // Cleared before Start, so a notice from an earlier run does not carry into this one.
    m_endNotice = 0;
    Check(m_engine->Start(1));
    // PrepareRecording runs after the engine has started. On a CNyException the engine is stopped,
    // every recording object is released, and the exception goes back to the caller.
    try {
        PrepareRecording();
    } catch (const CNyException&) {
        // The engine records already: stop it before the failure is shown, so that the
        // pane's idle look is the truth.
        m_engine->Stop();
        ReleaseRunInterfaces();
        m_recorder.Reset();
        ReleaseRecording();
        throw;
    }
    m_counterPosition = 0;
    if (m_hWnd) {
        CClientDC dc(m_hWnd);
        DrawCounter(&dc);
    }
    SetRecordingState();
    // Armed only after the recording state is set, because CheckAutoStop disarms as soon as
    // IsRecording is false.
    ArmAutoStop();
    if (m_mixer)
        m_mixer->StartMeterTimer();
    AfterTransportChange();
}

// The limit applies only when RecTimerOn is nonzero, and lasts RecTimerValue minutes. In frames it
// is minutes × 60 × the record rate, with the default format used when none is set. For example, 5
// minutes at 44100 Hz gives 13,230,000 frames, counted from the recorder position at arm time and
// polled every 250 ms.
void CNyControlView::ArmAutoStop()
{
    // Disarming first means a second arm never leaves an earlier timer running.
    DisarmAutoStop();
    const int minutes =
        GetSettingInt(kSettingsSection, "RecTimerOn", 0) ? GetSettingInt(kSettingsSection, "RecTimerValue", 0) : 0;
    if (minutes <= 0 || !m_recorder || !m_hWnd)
        return;
    uint32_t rate = 0;
    uint16_t bits = 0, channels = 0;
    if (!GetRecordFormat(&rate, &bits, &channels))
        GetDefaultRecordFormat(&rate, &bits, &channels);
    LONGLONG start = 0;
    // A zero rate would give a zero limit that stops at the first tick, so nothing is armed.
    if (rate == 0 || FAILED(m_recorder->GetPosition(&start)))
        return;
    m_autoStopStart = start;
    m_autoStopFrames = int64_t(minutes) * 60 * rate;
    m_autoStopTimer = ::SetTimer(m_hWnd, kAutoStopTimerId, 250, nullptr);
}

// Once the frames recorded since arming reach the limit, a play-end message with the stopped code
// is posted. The stop then runs through OnPlayEnd, and no error is shown.
void CNyControlView::CheckAutoStop()
{
    LONGLONG end = 0;
    if (!IsRecording() || !m_recorder || FAILED(m_recorder->GetPosition(&end))) {
        DisarmAutoStop();
        return;
    }
    // Paused, the recording does not grow: only recorded time counts.
    if (end - m_autoStopStart < m_autoStopFrames)
        return;
    DisarmAutoStop();
    ::PostMessageA(m_hWnd, kMsgPlayEnd, static_cast<WPARAM>(kPlayStoppedCode), 0);
}

// Can be called when nothing is armed; a timer is killed only if one is held.
void CNyControlView::DisarmAutoStop()
{
    if (m_autoStopTimer && m_hWnd)
        ::KillTimer(m_hWnd, m_autoStopTimer);
    m_autoStopTimer = 0;
    m_autoStopFrames = 0;
}

// Auto-stop and winding end first, so no timer tick acts on a stopped engine. The engine is
// stopped next, which also commits any recording. If StopEngine throws, every later step is
// skipped. Monitoring that was on is cleared and then set up again after the stop.
void CNyControlView::Stop()
{
    DisarmAutoStop();
    StopWinding();
    StopEngine();
    m_resumed = 0;
    ClearRunState();
    AfterTransportChange();
    if (m_hWnd) {
        CClientDC dc(m_hWnd);
        UpdateCounter(&dc);
    }
    if (m_view)
        m_view->AfterStop();
    if (m_mixer)
        m_mixer->InvalidateAll();
    if (m_monitoring) {
        m_monitoring = 0;
        if (FAILED(SetupMonitoring()) && m_mixer)
            m_mixer->InvalidateAll();
    }
}

// There are two paths. If the play timer is not running, a paused position is stored and nothing
// records, that position is taken and cleared, and the engine is left alone. Otherwise the heard
// position is read and the engine stopped. The first failure from Stop or FinishRecording is
// thrown only after the view has received the stop position.
void CNyControlView::StopEngine()
{
    if (!m_view)
        return;
    int64_t position = 0;
    if (!m_view->IsPlayTimerRunning() && m_view->GetPausedPosition() >= 0 && !IsRecording()) {
        position = m_view->GetPausedPosition();
        m_view->SetPausedPosition(-1);
    } else {
        bool stopped = false;
        if (m_view->IsPlayTimerRunning()) {
            m_view->KillPlayTimer();
            if (m_position) {
                LONGLONG at = 0;
                if (SUCCEEDED(m_position->GetPosition(&at))) {
                    position = at;
                    // A recording's counter is the recorder's.
                    stopped = !IsRecording();
                }
            }
        }
        HRESULT failure = S_OK;
        if (m_engine) {
            // Stop and the recording's commit share one Lock/Unlock pair. FinishRecording's
            // exception is caught here, so Unlock is still reached.
            Lock();
            failure = m_engine->Stop();
            if (IsRecording()) {
                m_view->SetPausedPosition(-1);
                try {
                    FinishRecording();
                } catch (const CNyException& e) {
                    if (SUCCEEDED(failure))
                        failure = e.m_hr;
                }
            }
            Unlock();
        }
        ReleaseRunInterfaces();
        // The counter follows the play timer's ticks, up to one behind: stopped, it shows where
        // the sound stopped, where the caret goes.
        if (stopped && m_hWnd) {
            m_counterPosition = position;
            CClientDC dc(m_hWnd);
            DrawCounter(&dc);
        }
        m_view->OnPlayStopped(position);
        Check(failure);
        return;
    }
    m_view->OnPlayStopped(position);
}

void CNyControlView::ReleaseRecording()
{
    m_recordingCommand.Reset();
    m_takeStore.Reset();
}

// When a recording command exists and its Do succeeds, it is wrapped in a "Record" transaction and
// added to the history. On success the view fits to window, the mixer updates, and the document is
// marked modified. In every case the recording objects are released and the engine's record items
// cleared, and a history failure is thrown last.
void CNyControlView::FinishRecording()
{
    CNyMultiTrackDoc* doc = Document();
    HRESULT failure = S_OK;
    if (m_recordingCommand && doc && SUCCEEDED(m_recordingCommand->Do())) {
        auto* transaction = NewCommand<TransactionCommand>("Record");
        // held keeps a reference to the new transaction for the rest of the block.
        ComRef<IEditCommand> held(transaction);
        transaction->Add(m_recordingCommand.Get());
        failure = doc->GetHistory()->Add(transaction, TRUE);
        if (SUCCEEDED(failure)) {
            m_view->SendCommand(kCmdFitToWindow);
            doc->UpdateMixer();
            doc->SetModifiedFlag();
        }
    }
    ReleaseRecording();
    // The document holds the takes now, or nothing does: left in the transport's list, their
    // files would stay on disk after the document closed, until the next recording.
    ComRef<IMtRecordItems> records;
    ComRef<IMtItemList> items;
    if (m_engine && SUCCEEDED(m_engine->QueryInterface(__uuidof(IMtRecordItems), records.OutVoid())) &&
        SUCCEEDED(records->GetItemList(items.Out())) && items)
        items->Clear();
    Check(failure);
}

// Loop and record-while-playing exclude each other: turning loop on clears the
// record-while-playing bit. Turning loop off leaves the engine loop alone while WindFromKey's
// shuttle start is set.
void CNyControlView::ToggleLoop()
{
    if (!m_view)
        return;
    uint32_t state = GetTransportState();
    if (state & kTransportLoop) {
        if (!m_shuttleStart)
            m_view->SetEngineLoop(false);
        state &= ~kTransportLoop;
    } else {
        m_view->SetEngineLoop(true);
        state = (state | kTransportLoop) & ~kTransportRecordWhilePlaying;
    }
    SetTransportState(state);
    RedrawButtons(nullptr);
}

// Cannot be changed during a recording. Turning it on also turns the engine loop and the loop bit
// off.
void CNyControlView::ToggleRecordWhilePlaying()
{
    if (!m_view || IsRecording())
        return;
    uint32_t state = GetTransportState();
    if (state & kTransportRecordWhilePlaying) {
        state &= ~kTransportRecordWhilePlaying;
    } else {
        m_view->SetEngineLoop(false);
        state = (state | kTransportRecordWhilePlaying) & ~kTransportLoop;
    }
    SetTransportState(state);
    RedrawButtons(nullptr);
}

void CNyControlView::GoToStart()
{
    if (m_view)
        m_view->SendChar('H');
    RedrawButtons(nullptr);
}

// ---- winding

void CNyControlView::StartWinding(bool backward)
{
    // Asking for the current direction again does nothing, and a change of direction stops the old
    // wind first. Nothing starts while the view is busy. The steps are driven by timer id 1 at 100
    // ms.
    const int direction = backward ? -1 : 1;
    if (m_windDirection == direction)
        return;
    if (m_windDirection)
        StopWinding();
    if (!m_view || !m_engine || m_view->IsBusy())
        return;
    m_windDirection = direction;
    m_windTimer = ::SetTimer(m_hWnd, 1, 100, nullptr);
}

void CNyControlView::StopWinding()
{
    // With the last tick cleared, the next WindFrom reads the engine position instead of
    // extrapolating.
    m_lastWindTick = 0;
    if (m_windTimer && m_hWnd)
        ::KillTimer(m_hWnd, m_windTimer);
    m_windTimer = 0;
    m_windDirection = 0;
    RedrawButtons(nullptr);
}

void CNyControlView::WindFromKey(bool backward)
{
    if (!m_view)
        return;
    // From an idle transport the key starts play. Before that, a backward key with only a cursor
    // moves the cursor back one step, clamped at 0. The step is TimeToFrames(10,000,000), which
    // WindFrom's ms × 10,000 scale makes one second. A shuttle start is also set when not looping.
    if (m_view->IsTransportIdle()) {
        CNyMultiTrackDoc* doc = Document();
        if (backward && doc && !doc->GetSelection()->HasSelection()) {
            int64_t start = 0, end = 0;
            doc->GetSelection()->GetSelection(&start, &end);
            const int64_t step = doc->GetAudioFormat().TimeToFrames(10000000);
            const int64_t t = std::max<int64_t>(end - step, 0);
            doc->GetSelection()->SetSelection(t, t, FALSE);
            m_shuttleStart = 0;
            if (!IsLooping() && DocumentEngine()) {
                DocumentEngine()->SetShuttleStart(1);
                m_shuttleStart = 1;
            }
        }
        m_view->SendCommand(kCmdPlayStop);
        if (backward)
            StartWinding(true);
        return;
    }
    // While the transport runs, the same direction again stops winding, and the other direction
    // reverses it.
    const int direction = backward ? -1 : 1;
    if (m_windDirection == direction) {
        StopWinding();
        return;
    }
    StopWinding();
    StartWinding(backward);
}

namespace {

// The range winding stays in: the selection, or the whole document.
void WindRange(CNyMultiTrackDoc* doc, int64_t* start, int64_t* end)
{
    // Without an ordered selection, the range is the whole document, from 0 to its length.
    if (!doc->GetSelection()->GetOrderedSelection(start, end)) {
        *start = 0;
        *end = doc->GetLength();
    }
}

} // namespace

void CNyControlView::WindFrom(CNyMultiTrackDoc* doc)
{
    // What is heard lags a new position by the output's buffering: while the steps follow
    // each other, the next one starts from the last target plus the time played since.
    const DWORD now = GetTickCount();
    // For example, 300 ms after the last step the counter moves on by TimeToFrames(3,000,000),
    // which is 13,230 frames at 44100 Hz. A first step, or a gap of a second or more, reads the
    // engine's position instead.
    if (m_windDirection && m_lastWindTick && now - m_lastWindTick < 1000) {
        m_counterPosition += doc->GetAudioFormat().TimeToFrames(int64_t(now - m_lastWindTick) * 10000);
    } else {
        LONGLONG heard = 0;
        if (SUCCEEDED(m_position->GetPosition(&heard)))
            m_counterPosition = heard;
    }
    m_lastWindTick = now;
}

void CNyControlView::Rewind()
{
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !m_position || !CanWind())
        return;
    WindFrom(doc);
    const int64_t step = doc->GetAudioFormat().TimeToFrames(10000000);
    // One step back from the counter. Below the range start, a loop wraps to one step before the
    // end. Without a loop, playback stops with the counter at the start, and when there was no
    // selection the cursor goes there too.
    const int64_t target = m_counterPosition - step;
    int64_t start = 0, end = 0;
    WindRange(doc, &start, &end);
    if (target < start) {
        if (IsLooping()) {
            m_position->SetPosition(end - step);
            // A held wind steps on back from here, not from before the loop's start.
            m_counterPosition = end - step;
        } else {
            // Read before Stop runs, while the selection still shows whether a range was set.
            const bool cursorOnly = !doc->GetSelection()->HasSelection();
            Stop();
            m_counterPosition = start;
            if (m_hWnd) {
                CClientDC dc(m_hWnd);
                DrawCounter(&dc);
            }
            if (cursorOnly)
                doc->GetSelection()->SetSelection(start, start, FALSE);
        }
    } else {
        m_position->SetPosition(target);
        m_counterPosition = target;
    }
    // Without playback, the next step does not add elapsed time.
    if (!IsPlaying())
        m_lastWindTick = 0;
    RedrawButtons(nullptr);
}

void CNyControlView::FastForward()
{
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !m_position || !CanWind())
        return;
    WindFrom(doc);
    const int64_t step = doc->GetAudioFormat().TimeToFrames(10000000);
    const int64_t target = m_counterPosition + step;
    int64_t start = 0, end = 0;
    WindRange(doc, &start, &end);
    // The target is clamped to the range. For example, with range 0..100,000, counter 80,000 and
    // step 44,100, the target is 124,100, so the counter lands on 0 when looping and on 100,000
    // otherwise.
    m_counterPosition = target < end ? target : IsLooping() ? start : end;
    m_position->SetPosition(m_counterPosition);
    RedrawButtons(nullptr);
}

// ---- markers

void CNyControlView::JumpToMarker(bool next)
{
    // The jump starts from the counter while playing and from the selection end otherwise. A range
    // selection first collapses to that point. MarkerJumpTarget weighs the nearest label in the
    // chosen direction against the extents of every selected track and the document length. When
    // the target equals the position, nothing moves.
    CNyMultiTrackDoc* doc = Document();
    if (!doc || !CanGoToMarker())
        return;
    CSelectionModel* selection = doc->GetSelection();
    int64_t start = 0, end = 0;
    selection->GetSelection(&start, &end);
    const int64_t position = IsPlaying() ? m_counterPosition : end;
    if (selection->HasSelection()) {
        selection->SetSelection(position, position, FALSE);
        m_view->SelectionMoved();
    }
    MarkerJumpLabel label;
    const int id = doc->GetLabels().FindNearest(-1, position, next ? 1 : -1, -1, false);
    LabelRecord record{};
    // Only an id above 0 that FindById resolves counts as a found label.
    if (id > 0 && doc->GetLabels().FindById(id, &record)) {
        label.found = true;
        label.start = record.start;
        label.end = record.end;
    }
    std::vector<std::pair<int64_t, int64_t>> tracks;
    for (int i = 0; i < doc->GetTrackCount(); ++i)
        if (selection->IsTrackSelectedAt(i))
            tracks.emplace_back(doc->GetTrackExtent(i, -1), doc->GetTrackExtent(i, 1));
    const int64_t target = MarkerJumpTarget(next, position, label, tracks, doc->GetLength());
    if (target != position) {
        selection->SetSelection(target, target, TRUE);
        m_view->SelectionMoved();
        // The caret is hidden while the sound runs and the stop puts it where the sound got to:
        // the jump is the sound's, as a wind step is.
        if (IsPlaying() && m_position) {
            m_position->SetPosition(target);
            m_counterPosition = target;
        }
    }
}

// ---- engine messages

LRESULT CNyControlView::OnPlayEnd(WPARAM wParam, LPARAM)
{
    // Success codes other than kPlayEndCode are ignored. The transport is stopped only when the
    // engine state is not 1. A failed stop is shown, and then the code itself is shown unless it
    // is the auto-stop code.
    const HRESULT code = static_cast<HRESULT>(wParam);
    if (SUCCEEDED(code) && code != kPlayEndCode)
        return 0;
    LONG state = 0;
    try {
        if (SUCCEEDED(GetEngineState(&state)) && state != 1)
            Stop();
    } catch (const CNyException& e) {
        ShowError(e.m_hr);
    }
    if (FAILED(code) && code != kPlayStoppedCode)
        ShowError(code);
    return 0;
}

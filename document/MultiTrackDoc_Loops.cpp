// New Loop, Split Waveform, the fade dialogs, Refresh Waveforms, the file commands'
// availability, the save prompt and close guard, labels inside the document, Split Track
// and the engine made on demand.
#include "MultiTrackDoc.h"

#include "DocCommandIds.h"
#include "DocCommandSupport.h"
#include "DocWiring.h"
#include "FwApp.h"
#include "FwView.h"
#include "KsMultiTrackLoader.h"
#include "MarkCommands.h"
#include "RefreshPeakCommand.h"
#include "SelectionModel.h"
#include "SplitTrackCommand.h"
#include "TransactionCommand.h"
#include "ViewGeometry.h"

using namespace doccmd;

void CNyMultiTrackDoc::OnUpdateNewLoop(CCmdUI* ui)
{
    ui->Enable(RuleNewLoop(CaptureCommandState()).enabled);
}

void CNyMultiTrackDoc::OnNewLoop()
{
    int64_t start = 0, end = 0;
    // GetOrderedSelection yields start before end, so end - start is the loop length; an empty
    // selection makes no loop. For example, a selection from 1000 to 4000 adds a loop at 1000 of
    // length 3000. Without a history there is nowhere to record the step.
    if (!IsViewIdle() || !m_selection->GetOrderedSelection(&start, &end) || end - start <= 0 || !m_history)
        return;
    ComRef<IEditCommand> command =
        MakeCommand<AddLoopCommand>(LoadResourceText(IDS_CMD_LOOP).c_str(), this, start, end - start);
    // A null command from MakeCommand is reported as E_OUTOFMEMORY through the same error path as
    // a failed Do.
    HRESULT hr = command ? m_history->Do(command.Get(), TRUE) : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        ShowError(hr);
        return;
    }
    // The modified flag is made to follow the history, now that it holds the new loop, before the
    // views and the marker list are refreshed.
    SyncModifiedWithHistory();
    UpdateAllViews(nullptr, 0, nullptr);
    DocWiring::RefreshMarkerList(-1);
    DocWiring::SelectLastMarker();
}

void CNyMultiTrackDoc::OnSplitWaveform()
{
    // The runs pump messages while they render: the views keep their pictures meanwhile.
    FreezeAllViews(TRUE);
    DocWiring::RunSplitWizard(this);
    // The thaw comes only after the wizard has returned, whatever it did.
    FreezeAllViews(FALSE);
}

void CNyMultiTrackDoc::OnFadeInOutDialog()
{
    // When the volume envelope option is off, the view is sent that command before the dialog
    // opens. With no view, or a view without a window, the dialog still runs.
    if (!GetViewOption(kCmdViewVolumeEnvelopes))
        if (CView* view = dynamic_cast<CView*>(GetMultiTrackView()))
            if (view->m_hWnd)
                view->SendMessage(WM_COMMAND, kCmdViewVolumeEnvelopes, 0);
    DocWiring::RunFadeDialog(this, false);
    UpdateAllViews(nullptr, 0, nullptr);
}

void CNyMultiTrackDoc::OnCrossfade()
{
    if (!GetViewOption(kCmdViewVolumeEnvelopes))
        if (CView* view = dynamic_cast<CView*>(GetMultiTrackView()))
            if (view->m_hWnd)
                view->SendMessage(WM_COMMAND, kCmdViewVolumeEnvelopes, 0);
    // Crossfade uses the same dialog as fade in/out; the true argument is the only difference from
    // OnFadeInOutDialog.
    DocWiring::RunFadeDialog(this, true);
    UpdateAllViews(nullptr, 0, nullptr);
}

void CNyMultiTrackDoc::OnUpdateRefreshWaveforms(CCmdUI* ui)
{
    ui->Enable(RuleRefreshWaveforms(CaptureCommandState()).enabled);
}

void CNyMultiTrackDoc::OnRefreshWaveforms()
{
    DocCommandState state = CaptureCommandState();
    // The same facts as the update rule: a modified history, something to undo and a non-empty
    // document. Otherwise the command does nothing.
    if (!state.historyModified || !state.hasUndo || state.length < 1)
        return;
    HRESULT hr = RefreshPeaks();
    if (FAILED(hr)) {
        ShowError(hr);
        return;
    }
    SyncModifiedWithHistory();
}

// Runs the refresh, then merges it into the newest history entry so a single undo takes back both.
// A list entry gets the refresh appended; any other entry is wrapped in a new transaction that
// takes its name.
HRESULT CNyMultiTrackDoc::RefreshPeaks()
{
    ComRef<IEditCommand> refresh = MakeCommand<RefreshPeakCommand>(nullptr, static_cast<CommandDocument*>(this));
    if (!refresh)
        return E_OUTOFMEMORY;
    HRESULT hr = refresh->Do();
    if (FAILED(hr))
        return hr;
    // Nothing to undo before it: the refresh needs no entry of its own.
    if (!m_history || !NewestCommand(m_history.Get()))
        return S_OK;
    ComRef<IEditCommand> taken;
    ComRef<IEditCommand> group;
    bool appended = false;
    try {
        // TakeLast pulls the newest entry off the stack. From here on every failure must put it
        // back, which the catch does.
        ThrowIfFailed(m_history->TakeLast(taken.Out()));
        if (!taken)
            throw CKvSSException(E_UNEXPECTED);
        if (ComRef<ICommandList> list = QueryCom<ICommandList>(taken.Get())) {
            group = taken;
        } else {
            // The buffer has one byte more than GetName may fill, so the name stays terminated
            // even at full length.
            char name[261] = {};
            taken->GetName(name, 260);
            group = MakeCommand<TransactionCommand>(name);
            Append(group.Get(), taken.Get());
        }
        Append(group.Get(), refresh.Get());
        // Set only once the refresh sits in the group, so the catch knows to remove it before the
        // old entry goes back.
        appended = true;
        ThrowIfFailed(m_history->Add(group.Get(), TRUE));
    } catch (const CKvSSException& e) {
        // An Add whose journal failed keeps the entry on the stack: it stands, refresh and all.
        // Otherwise the refresh is taken back and the history gets its newest entry back.
        if (!group || NewestCommand(m_history.Get()) != group.Get()) {
            if (appended)
                QueryCom<ICommandList>(group.Get())->Remove(refresh.Get());
            refresh->Undo();
            if (taken)
                m_history->Add(taken.Get(), FALSE);
        }
        return e.m_hr;
    }
    return S_OK;
}

void CNyMultiTrackDoc::OnUpdateFileSaveAs(CCmdUI* ui)
{
    // Each file command's availability comes from its own rule over a fresh state snapshot.
    ui->Enable(RuleFileSaveAs(CaptureCommandState()).enabled);
}

void CNyMultiTrackDoc::OnUpdateFileSave(CCmdUI* ui)
{
    ui->Enable(RuleFileSave(CaptureCommandState()).enabled);
}

void CNyMultiTrackDoc::OnUpdateFileImport(CCmdUI* ui)
{
    ui->Enable(RuleFileImport(CaptureCommandState()).enabled);
}

BOOL CNyMultiTrackDoc::SaveModified()
{
    if (!IsModified())
        return TRUE;
    // The name shown falls back from the path to the title, then to "Untitled".
    CString name = GetPathName();
    if (name.IsEmpty())
        name = GetTitle();
    if (name.IsEmpty())
        name = "Untitled";
    CString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, name);
    // Cancel blocks the close. Yes returns DoFileSave's result, so a failed save blocks it too. No
    // lets the document close unsaved.
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL, AFX_IDP_ASK_TO_SAVE)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CNyMultiTrackDoc::CanCloseFrame(CFrameWnd* frame)
{
    ViewGeometry* view = GetMultiTrackView();
    // A running transport or a view in a non-zero edit mode refuses the close before the base
    // check gets to ask about saving.
    if (IsTransportBusy() || (view && view->GetEditMode() != 0))
        return FALSE;
    return CDocument::CanCloseFrame(frame);
}

BOOL CNyMultiTrackDoc::AreLabelsInsideDocument(int trackId)
{
    const int64_t length = GetLength();
    // Ids run from 1 to the count; ids not found, negative ids and hidden labels are skipped.
    // Example: with a length of 48000, a visible loop ending at 50000 makes the result FALSE.
    for (int id = 1, n = m_labels.GetCount(-1); id <= n; ++id) {
        LabelRecord label{};
        if (!m_labels.FindById(id, &label) || label.id < 0 || (label.kind & kLabelHidden))
            continue;
        // The low byte holds the kind; higher bits such as the hidden flag are masked off.
        int kind = label.kind & 0xFF;
        if (kind != kLabelCue && kind != kLabelSection && kind != kLabelLoop)
            continue;
        // With -1 only labels that also have track id -1 are checked; any other trackId checks
        // labels of every track.
        if (trackId == -1 && label.trackId != -1)
            continue;
        if (label.end > length)
            return FALSE;
    }
    return TRUE;
}

HRESULT CNyMultiTrackDoc::SplitTrack(int index)
{
    // S_FALSE, not an error, when the transport is busy, the track's extent is zero, it has fewer
    // than two channels, or there is no history.
    if (IsTransportBusy() || GetTrackExtent(index, 0) == 0 || GetTrackChannels(index) < 2 || !m_history)
        return S_FALSE;
    FreezeAllViews(TRUE);
    ComRef<IEditCommand> command = MakeCommand<SplitTrackCommand>(nullptr, static_cast<CommandDocument*>(this), index);
    // The split runs first and is recorded afterwards. A throw while wrapping it undoes the split,
    // so no edit stays without an entry.
    HRESULT hr = command ? command->Do() : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        ShowError(hr);
    } else {
        try {
            ComRef<IEditCommand> transaction =
                MakeCommand<TransactionCommand>(LoadResourceText(IDS_CMD_SPLIT_TRACK).c_str());
            Append(transaction.Get(), command.Get());
            hr = m_history->Add(transaction.Get(), TRUE);
            if (FAILED(hr)) {
                // An edit the history did not keep would stay without an undo step.
                TakeBackUnlessRecorded(m_history.Get(), transaction.Get());
                ShowError(hr);
            }
        } catch (const CKvSSException& e) {
            hr = e.m_hr;
            command->Undo();
            ShowError(hr);
        }
    }
    // The channel tracks come without the solo of the track they replace.
    ApplySolo();
    UpdateAllViews(nullptr, 0, nullptr);
    UpdateMixer();
    DocWiring::UpdateAnalysisPane(0);
    FreezeAllViews(FALSE);
    // The HRESULT of the last step taken is returned; the views, mixer and analysis pane are
    // refreshed either way.
    return hr;
}

BOOL CNyMultiTrackDoc::EnsureEngine(WORD bits, DWORD rate)
{
    // Later calls return TRUE at once, so bits and rate count only on the call that makes the
    // engine.
    if (m_engine)
        return TRUE;
    if (FAILED(MtEngine::CreateTrackSet(m_engine)) || FAILED(m_engine->SetFormat(bits, rate)))
        return FALSE;
    return TRUE;
}

// The program's answers to the multitrack view and the document's command handlers: the
// controller and the mixer of the main frame behind the view's transport and level calls,
// the tool panes attached to the active view, the application's error box, progress dialog,
// in-place edit and new documents.
#include "VideoPreviewWnd.h"
#include "ProgramHosts.h"

#include "EffectPaletteView.h"
#include "ErrorText.h"
#include "KvSSException.h"
#include "MainFrame.h"
#include "MainFrameWiring.h"
#include "MarkerListDlg.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyAnalizeWnd.h"
#include "NyApp.h"
#include "NyControlView.h"
#include "NyException.h"
#include "ProgressDlg.h"
#include "ProjectFile.h"
#include "SelectionControlDlg.h"
#include "SelectionModel.h"
#include "ViewPaneLink.h"

#include <cstring>

namespace {

// "Specified file format is not supported."
constexpr HRESULT kErrUnsupportedFormat = static_cast<HRESULT>(0x83E804B4);

// Returns null when there is no application or its main window is not a CMainFrame.
CMainFrame* MainFrame()
{
    CWinApp* app = AfxGetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

CNyApp* App()
{
    return dynamic_cast<CNyApp*>(AfxGetApp());
}

// Returns the frame's pane of this kind only if it has the requested type and its window exists.
// In every other case the result is null, so callers only need a null test.
template <class Pane>
Pane* Held(PaneKind kind)
{
    CMainFrame* frame = MainFrame();
    auto* pane = frame ? dynamic_cast<Pane*>(frame->HeldPane(kind)) : nullptr;
    return pane && pane->m_hWnd ? pane : nullptr;
}

// The controller's failures leave it as CNyException; the view catches CKvSSException.
template <class Action>
void Transport(Action action)
{
    // Only CNyException is converted, keeping its HRESULT in the CKvSSException; any other
    // exception passes through unchanged.
    try {
        action();
    } catch (const CNyException& e) {
        throw CKvSSException(e.m_hr);
    }
}

// Forwards each call to c without a null check. GetController binds c before handing this object
// out and returns null instead when no controller pane is live.
class ControllerForView final : public IViewController {
public:
    CNyControlView* c = nullptr;

    HRESULT GetEngineState(LONG* state) override { return c->GetEngineState(state); }
    HRESULT GetPlayPosition(int64_t* position) override { return c->GetPlayPosition(position); }
    int GetBusyState() override { return c->GetPlayStatus(); }
    bool IsPlaying() override { return c->IsPlaying(); }
    bool IsPaused() override { return c->IsPaused(); }
    bool IsRecording() override { return c->IsRecording(); }
    bool IsRecordWhilePlaying() override { return c->IsRecordWhilePlaying(); }
    // A resumed recording also counts as a take.
    bool HasRecordingTake() override { return c->IsRecording() || c->IsResumedRecording(); }
    bool CanStop() override { return c->CanStop(); }
    bool CanRecord() override { return c->CanRecord(); }
    bool CanPause() override { return c->CanPause(); }
    bool CanLoop() override { return c->CanLoop(); }
    bool CanToggleAutomation() override { return c->CanToggleAutomation(); }
    bool CanRecordWhilePlaying() override { return c->CanRecordWhilePlaying(); }
    bool CanGoToMarker() override { return c->CanGoToMarker(); }
    void Play() override
    {
        Transport([this] { c->Play(); });
    }
    void Stop() override
    {
        Transport([this] { c->Stop(); });
    }
    void Pause() override
    {
        Transport([this] { c->Pause(); });
    }
    void Record() override
    {
        Transport([this] { c->Record(); });
    }
    void ToggleLoop() override
    {
        Transport([this] { c->ToggleLoop(); });
    }
    void ToggleReadAutomation() override
    {
        Transport([this] { c->ToggleReadAutomation(); });
    }
    void ToggleWriteAutomation() override
    {
        Transport([this] { c->ToggleWriteAutomation(); });
    }
    void ToggleRecordWhilePlaying() override
    {
        Transport([this] { c->ToggleRecordWhilePlaying(); });
    }
    void PreviousMarker() override
    {
        Transport([this] { c->PreviousMarker(); });
    }
    void NextMarker() override
    {
        Transport([this] { c->NextMarker(); });
    }
    void Rewind() override
    {
        Transport([this] { c->Rewind(); });
    }
    void FastForward() override
    {
        Transport([this] { c->FastForward(); });
    }
    void StopWinding() override { c->StopWinding(); }
    void WindFromKey(bool backward) override
    {
        Transport([this, backward] { c->WindFromKey(backward); });
    }
    void ShowCounter(int64_t position) override
    {
        // While the shuttle winds its steps own the counter: what is heard lags them by the
        // output's buffering, and each step starts from the last one.
        if (c->GetWindDirection() != 0)
            return;
        // The position is stored first and then drawn at once through a client DC instead of
        // waiting for a paint. With no window, it is only stored.
        c->SetCounterPosition(position);
        if (!c->m_hWnd)
            return;
        CClientDC dc(c->m_hWnd);
        c->DrawCounter(&dc);
    }
    // The controller deals in pane links, and these calls convert between a link and its
    // multitrack view in both directions.
    CNyMultiTrackView* GetActiveView() override { return ViewOfPaneLink(c->GetActiveView()); }
    void SetActiveView(CNyMultiTrackView* view) override { c->SetActiveView(PaneLinkOf(view)); }
    void UpdateDisplay() override { c->UpdateDisplay(); }
};

// Forwards each call to m without a null check. GetMixer binds m and returns null instead when no
// mixer pane is live.
class MixerForView final : public IViewMixer {
public:
    CMixerView* m = nullptr;

    CNyMultiTrackView* GetView() override { return ViewOfPaneLink(m->GetView()); }
    void SetView(CNyMultiTrackView* view) override { m->SetView(PaneLinkOf(view)); }
    void Rebuild() override { m->Rebuild(); }
    void InvalidateAll() override { m->InvalidateAll(); }
    void StartMeterTimer() override { m->StartMeterTimer(); }
    void WriteAutomation() override
    {
        m->WriteStripAutomation(0, -1);
        m->WriteStripAutomation(1, -1);
    }
    void ReadAutomation() override
    {
        m->RefreshStripValues(-1);
        m->SyncStripsToPosition(-1);
    }
    void RefreshStripVolume(int track) override { m->RefreshStripVolume(track); }
    // A pan refresh uses the same per-track sync as the read of automation, not a separate pan
    // call.
    void RefreshStripPan(int track) override { m->SyncStripsToPosition(track); }
};

// The views of a document that are multitrack views.
template <class Action>
void ForEachView(CNyMultiTrackDoc* document, Action action)
{
    // A null document means no view is visited.
    if (!document)
        return;
    // GetNextView advances pos. Views that are not multitrack views, or that have no window yet,
    // are skipped.
    for (POSITION pos = document->GetFirstViewPosition(); pos;)
        if (auto* view = dynamic_cast<CNyMultiTrackView*>(document->GetNextView(pos)))
            if (view->m_hWnd)
                action(view);
}

// One global instance answers both interfaces. Calls it does not handle itself go to previous, the
// view host that was in place when it was installed.
class ProgramHosts final : public IViewHost, public DocWiring::Host {
public:
    // Set only by InstallProgramHosts. The forwarding methods dereference it unchecked, so they
    // may run only while the hosts are installed.
    IViewHost* previous = nullptr;

    // IViewHost
    IViewController* GetController() override
    {
        // The same member object is rebound on every call to the controller pane held now. A
        // caller therefore gets null, rather than a stale adapter, once that pane is gone.
        m_controller.c = HeldController();
        return m_controller.c ? &m_controller : nullptr;
    }
    IViewMixer* GetMixer() override
    {
        m_mixer.m = HeldMixer();
        return m_mixer.m ? &m_mixer : nullptr;
    }
    void EnableSelectionPanes(CNyMultiTrackView* view, bool disable) override
    {
        if (CMainFrame* frame = MainFrame())
            frame->EnableSelectionPanesForView(view, disable);
    }
    void EnableControllerPanes(CNyMultiTrackView* view, bool disable) override
    {
        if (CMainFrame* frame = MainFrame())
            frame->EnableControllerPanesForView(view, disable);
    }
    // The selection pane is always rebound and refreshed. The marker list, mixer and analysis pane
    // are rebound only when they follow a different view. Each pane is touched only if it is
    // currently held.
    void AttachToolPanes(CNyMultiTrackView* view) override
    {
        ControllerViewLink* link = PaneLinkOf(view);
        if (CSelectionControlDlg* selection = HeldSelectionPane()) {
            selection->SetView(link);
            selection->UpdateFromSelection();
        }
        if (CMarkerListDlg* markers = HeldMarkerList(); markers && markers->GetView() != link)
            markers->SetView(link);
        if (CMixerView* mixer = HeldMixer(); mixer && mixer->GetView() != link)
            mixer->SetView(link);
        if (auto* launcher = Held<CEffectPaletteView>(PaneKind::EffectLauncher))
            launcher->SetActiveView(view);
        if (CNyAnalizeWnd* analysis = HeldAnalysisPane(); analysis && analysis->GetView() != view) {
            analysis->SetView(view);
            // Else the pane keeps the last document's spectrum under this one's name.
            UpdateAnalysisPane(1);
        }
        if (CVideoPreviewWnd* preview = HeldVideoPreview())
            preview->SetActiveView(view);
    }
    void RefreshSelectionPane(CNyMultiTrackView* view) override
    {
        // The refresh applies only when the selection pane follows this very view.
        if (CSelectionControlDlg* selection = HeldSelectionPane(); selection && selection->GetView() == PaneLinkOf(view))
            selection->UpdateFromSelection();
    }
    void RulerUnitsChanged(CNyMultiTrackView* view, uint32_t units) override
    {
        if (CMarkerListDlg* markers = HeldMarkerList(); markers && markers->GetView() == PaneLinkOf(view))
            markers->SetUnit(units);
    }
    // A pane is cleared only if it follows this view, so detaching a background view leaves the
    // active view's panes bound.
    void DetachToolPanes(CNyMultiTrackView* view) override
    {
        ControllerViewLink* link = PaneLinkOf(view);
        if (CSelectionControlDlg* selection = HeldSelectionPane(); selection && selection->GetView() == link)
            selection->SetView(nullptr);
        if (CMarkerListDlg* markers = HeldMarkerList(); markers && markers->GetView() == link)
            markers->SetView(nullptr);
        if (auto* launcher = Held<CEffectPaletteView>(PaneKind::EffectLauncher); launcher && launcher->GetActiveView() == view)
            launcher->SetActiveView(nullptr);
        if (CNyAnalizeWnd* analysis = HeldAnalysisPane(); analysis && analysis->GetView() == view)
            analysis->SetView(nullptr);
        // The video preview is matched through the view's video track pane rather than through the
        // view itself.
        if (CVideoPreviewWnd* preview = HeldVideoPreview();
            preview && preview->Pane() == &view->GetVideoTrackPane())
            preview->SetActiveView(nullptr);
    }
    void ShowErrorBox(HRESULT code, const char* caption) override
    {
        if (CNyApp* app = App())
            app->ShowErrorBox(code, caption, nullptr, MB_ICONEXCLAMATION);
    }
    // Automation state is read from the control view's static state, while changes to it go
    // through the application.
    bool IsReadAutomation() override { return CNyControlView::IsReadAutomation(); }
    bool IsWriteAutomation() override { return CNyControlView::IsWriteAutomation(); }
    void SetReadAutomation(bool on) override
    {
        if (CNyApp* app = App())
            app->SetReadAutomation(on ? 1 : 0);
    }
    void SetWriteAutomation(bool on) override
    {
        if (CNyApp* app = App())
            app->SetWriteAutomation(on ? 1 : 0);
    }
    void UpdateAllDocuments() override
    {
        if (CNyApp* app = App())
            app->UpdateAllDocuments();
    }
    void UpdateAnalysisAndEffects() override
    {
        UpdateAnalysisPane(0);
        if (auto* launcher = Held<CEffectPaletteView>(PaneKind::EffectLauncher))
            launcher->UpdateRows();
    }
    void AnalyzeAt(CNyMultiTrackView* view, int64_t position) override
    {
        CNyAnalizeWnd* analysis = HeldAnalysisPane();
        // Analysis runs only when the pane follows this view and its parent window is visible.
        if (analysis && analysis->GetView() == view && ::IsWindowVisible(::GetParent(analysis->m_hWnd)))
            analysis->Analyze(position);
    }
    void RunRecordingTimerDialog() override { previous->RunRecordingTimerDialog(); }
    void RunPropertiesDialog(CNyMultiTrackView* view, int track) override
    {
        previous->RunPropertiesDialog(view, track);
    }
    void BeginLabelEdit(CNyMultiTrackView* view, int labelId) override { previous->BeginLabelEdit(view, labelId); }
    void RefreshMarkerList(int entry) override
    {
        // The list is always refreshed. A negative entry only refreshes, while 0 or more also
        // selects that row.
        if (CMarkerListDlg* markers = HeldMarkerList()) {
            markers->Refresh();
            if (entry >= 0)
                markers->SelectItem(entry);
        }
    }
    void OpenProgress(CNyMultiTrackView* view, const char* title) override
    {
        CNyApp* app = App();
        if (!app)
            return;
        // If the application already has a progress dialog, it is reused and stays unowned, so
        // CloseProgress will not close it. Otherwise one is opened, owned by the view or else the
        // main frame.
        m_progressOwned = false;
        if (!app->GetProgressDialog()) {
            if (!app->OpenProgressDialog(view ? static_cast<CWnd*>(view) : MainFrame()))
                return;
            m_progressOwned = true;
        }
        m_progressRecord = {};
        // The title is truncated to fit the record's buffer and always terminated; a null title
        // gives an empty text.
        lstrcpynA(m_progressRecord.text, title ? title : "", sizeof m_progressRecord.text);
        CProgressDlg* dialog = app->GetProgressDialog();
        dialog->ResetCancel();
        // The record is a member, so its address stays valid for later updates. A delay of 0 makes
        // the dialog show at once.
        dialog->OnOpenProgress(reinterpret_cast<WPARAM>(&m_progressRecord), 0);
        m_progressOpen = true;
    }
    // Returns true only when the user has cancelled. No open dialog returns false, so the
    // operation simply carries on.
    bool UpdateProgress(int percent) override
    {
        CNyApp* app = App();
        CProgressDlg* dialog = app && m_progressOpen ? app->GetProgressDialog() : nullptr;
        if (!dialog)
            return false;
        // The percent goes straight to the bar's position, so 40 draws the bar at 40; a negative
        // value wraps as an unsigned number.
        m_progressRecord.position = static_cast<UINT>(percent);
        // This calls the unthrottled update, which repaints and pumps messages on every call.
        dialog->OnUpdateProgress(reinterpret_cast<WPARAM>(&m_progressRecord), 0);
        return dialog->IsCancelled() != FALSE;
    }
    void CloseProgress(bool) override
    {
        CNyApp* app = App();
        CProgressDlg* dialog = app && m_progressOpen ? app->GetProgressDialog() : nullptr;
        // The flag is cleared before anything else, so a second close finds no dialog and returns.
        m_progressOpen = false;
        if (!dialog)
            return;
        // The dialog counts opens and closes. The application closes the dialog only if this host
        // opened it.
        dialog->OnCloseProgress(0, 0);
        if (m_progressOwned)
            app->CloseProgressDialog();
        m_progressOwned = false;
    }
    HRESULT QueryFileInfo(const char* path, FileInfoRecord* info) override
    {
        return previous->QueryFileInfo(path, info);
    }
    // On failure the caller still sees 0 channels. A negative count from the header becomes the
    // unsupported-format error, while 0 is returned as S_OK.
    HRESULT GetProjectChannels(const char* path, int* channels) override
    {
        *channels = 0;
        // A header that cannot be read is the format's fault; a file that cannot be opened is
        // left to the load, which says so.
        const int stored = CProjectFile::ReadStoredChannels(path);
        if (stored < 0)
            return kErrUnsupportedFormat;
        *channels = stored;
        return S_OK;
    }
    // A file dropped on a document's view goes into new tracks as File > Import takes it.
    HRESULT ImportFile(CNyMultiTrackDoc* doc, const char* path, int splitChannels, IEditCommand** command) override
    {
        *command = nullptr;
        CNyApp* app = App();
        if (!doc || !app)
            return E_POINTER;
        // A file-type hint left by an earlier open is cleared so it does not apply to this load.
        app->ClearFileTypeHint();
        const int split = app->m_splitChannels;
        // The application's split setting is swapped in only for the load. For example, with the
        // setting at 1 and a drop asking for no split, the load runs with 0 and then the setting
        // goes back to 1.
        app->m_splitChannels = splitChannels ? 1 : 0;
        ComRef<IUnknown> loaded;
        const int done = doc->LoadFile(path, 1, nullptr, loaded.Out());
        app->m_splitChannels = split;
        // The load has shown why it failed.
        if (!done)
            return kKvErrorCancelled;
        // The loaded object must expose IEditCommand. Detach passes its one reference to the
        // caller.
        ComRef<IEditCommand> edit = QueryCom<IEditCommand>(loaded.Get());
        if (!edit)
            return E_FAIL;
        *command = edit.Detach();
        return S_OK;
    }

    // DocWiring::Host (RefreshMarkerList above answers both)
    void SelectLastMarker() override
    {
        // Selected and focused as the list's entry only: the keyboard stays where it was, so a
        // new cue's name editor keeps it and Space still reaches the view.
        if (CMarkerListDlg* markers = HeldMarkerList())
            markers->SelectItemClamped(-1);
    }
    BOOL IsInPlaceEditActive() override
    {
        CNyApp* app = App();
        // No application means no in-place edit is active.
        return app ? app->IsInPlaceEditActive(nullptr) : FALSE;
    }
    void EndInPlaceEdit() override
    {
        if (CNyApp* app = App())
            app->EndInPlaceEdit();
    }
    CNyMultiTrackDoc* CreateNewDocument() override
    {
        CNyApp* app = App();
        return app ? dynamic_cast<CNyMultiTrackDoc*>(app->CreateNewDocument()) : nullptr;
    }
    void RefreshViews(CNyMultiTrackDoc* document, UINT refreshId) override;
    // The key is narrowed to int for the free function.
    void UpdateAnalysisPane(int64_t resetKey) override { ::UpdateAnalysisPane(int(resetKey)); }
    void FreezeViews(CNyMultiTrackDoc* document, BOOL freeze) override;

private:
    ControllerForView m_controller;
    MixerForView m_mixer;
    ProgressMessageRecord m_progressRecord{};
    bool m_progressOpen = false;
    bool m_progressOwned = false;
};

// A view after a command of its document: scroll bars, what moved into sight, the edit mark,
// the selection's area, the status text.
void ProgramHosts::RefreshViews(CNyMultiTrackDoc* document, UINT refreshId)
{
    // Each view's ordered selection is read before the layout changes. This lets ids 1027 and 1028
    // restore it, and lets the scrolling below use its start and end.
    ForEachView(document, [refreshId](CNyMultiTrackView* view) {
        CSelectionModel* selection = view->GetSelection();
        int64_t s = 0, e = 0;
        if (selection)
            selection->GetOrderedSelection(&s, &e);
        // The caret calls with 0 and 1 bracket all the view changes in between.
        view->InvalidateCaret(0);
        view->RecalcLayout();
        switch (refreshId) {
        case 1009: // pasted into an empty document
            view->ZoomToFit(0, 0);
            break;
        case 1027:
        case 1028:
            if (selection)
                selection->SetSelection(s, e, TRUE);
            break;
        default:
            break;
        }
        view->UpdateScrollBars();
        // These ids scroll only when the selection start lies outside the visible range. For
        // example, with samples 1000 to 5000 in view, a start at 7000 is scrolled to, while one at
        // 3000 is left as it is.
        if (refreshId == 1025 || refreshId == 57635) {
            int64_t first = 0, last = 0;
            view->GetVisibleRange(&first, &last);
            if (s < first || s > last)
                view->EnsureSampleVisible(s);
        } else if (refreshId == 1026 || refreshId == 57637 || refreshId == 1009) {
            // These ids bring the selection's end into sight.
            view->EnsureSampleVisible(e);
        } else if (selection && (refreshId == ID_EDIT_UNDO || refreshId == ID_EDIT_REDO)) {
            // Undo shows where the undone edit ended, Redo where the redone one starts.
            int64_t start = 0, end = 0;
            selection->GetSelection(&start, &end);
            view->EnsureSampleVisible(refreshId == ID_EDIT_UNDO ? end : start);
        }
        view->SetEditPosition(-1);
        view->UpdateStatusText();
        view->Invalidate();
        view->InvalidateCaret(1);
    });
}

// While long operations change the tracks the views do not paint half-changed data.
void ProgramHosts::FreezeViews(CNyMultiTrackDoc* document, BOOL freeze)
{
    // Redraw stays off until the matching call with FALSE. That call turns it back on and forces a
    // full redraw with children, since nothing changed in between was painted.
    ForEachView(document, [freeze](CNyMultiTrackView* view) {
        view->SendMessage(WM_SETREDRAW, freeze ? FALSE : TRUE, 0);
        if (!freeze)
            ::RedrawWindow(view->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    });
}

// The single host instance. g_installed keeps a second install from saving the hosts as their own
// previous host, which would make every forwarded call loop back into itself.
ProgramHosts g_hosts;
bool g_installed = false;

} // namespace

// Each Held* call returns the live pane of its kind or null.
CNyControlView* HeldController()
{
    return Held<CNyControlView>(PaneKind::Controller);
}

CMixerView* HeldMixer()
{
    return Held<CMixerView>(PaneKind::Mixer);
}

CSelectionControlDlg* HeldSelectionPane()
{
    return Held<CSelectionControlDlg>(PaneKind::Selection);
}

CMarkerListDlg* HeldMarkerList()
{
    return Held<CMarkerListDlg>(PaneKind::MarkerList);
}

CNyAnalizeWnd* HeldAnalysisPane()
{
    return Held<CNyAnalizeWnd>(PaneKind::Analysis);
}

// A hidden or missing analysis pane is skipped rather than refreshed.
void UpdateAnalysisPane(int resetKey)
{
    CNyAnalizeWnd* analysis = HeldAnalysisPane();
    if (analysis && ::IsWindowVisible(::GetParent(analysis->m_hWnd)))
        analysis->Refresh(resetKey);
}

CVideoPreviewWnd* HeldVideoPreview()
{
    return Held<CVideoPreviewWnd>(PaneKind::VideoPreview);
}

// The current view host is saved before being replaced, so forwarding and removal can reach it.
// The edit-mode host and the effects are installed after it.
void InstallProgramHosts()
{
    if (g_installed)
        return;
    g_hosts.previous = &GetViewHost();
    SetViewHost(&g_hosts);
    DocWiring::SetHost(&g_hosts);
    InstallEditModeHost();
    frame_wiring::InstallEffects();
    g_installed = true;
}

// The saved view host comes back, but the document host is set to null rather than restored. The
// edit-mode host and the effects are then removed.
void RemoveProgramHosts()
{
    if (!g_installed)
        return;
    SetViewHost(g_hosts.previous);
    DocWiring::SetHost(nullptr);
    RemoveEditModeHost();
    frame_wiring::RemoveEffects();
    g_installed = false;
}

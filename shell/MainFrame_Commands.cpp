// The commands the main frame handles itself: pane toggles, settings and devices, CD, the
// recording mixer, help, the default document type, the "&Control" menu's transport items and
// the Add Track drop-down.
#include "ErrorText.h"
#include "HelpLauncher.h"
#include "KsMultiTrackLoader.h"
#include "MainFrame.h"
#include "MainFrameCommandState.h"
#include "MainFrameIds.h"
#include "MainFrameWiring.h"
#include "MultiTrackDoc.h"
#include "NyMiniFrame.h"
#include "ResourceModule.h"
#include "SettingsCommands.h"
#include "Settings.h"
#include "SkinTables.h"

#include <commctrl.h>
#include <mmsystem.h>
#include <shellapi.h>

// Shows or hides the mini frame around the pane of the command. A pane created by this very call
// is always shown, never hidden on the same click; any other held pane flips between shown and
// hidden, and a pane of another kind that was never created is left alone.
void CMainFrame::OnTogglePane(UINT commandId)
{
    // An id that names no pane returns here, before the focus step below.
    const PaneInfo* info = FindPaneByCommand(static_cast<int>(commandId));
    if (!info)
        return;
    // The video preview, and a marker list saved hidden, are made on their first show.
    const bool created =
        (info->kind == PaneKind::VideoPreview || info->kind == PaneKind::MarkerList) && !HeldPane(info->kind);
    CWnd* pane = created ? EnsurePane(info->kind) : HeldPane(info->kind);
    if (pane && pane->m_hWnd) {
        // The pane's parent window is its frame, so showing or hiding acts on the frame and not on
        // the client.
        CWnd* frame = CWnd::FromHandle(::GetParent(pane->m_hWnd));
        if (!created && frame->IsWindowVisible()) {
            frame->ShowWindow(SW_HIDE);
        } else {
            frame->ShowWindow(SW_SHOW);
            // Called only on the show path, so a pane is refreshed each time it comes up and never
            // when it is hidden.
            RefreshShownPane(info->kind, pane);
        }
    }
    // Every pane but the mixer gives the keyboard focus back to the main frame; after a mixer
    // toggle the focus stays where the show or hide left it.
    if (info->kind != PaneKind::Mixer)
        SetFocus();
}

void CMainFrame::OnUpdateTogglePane(CCmdUI* cmdUI)
{
    // The item is always enabled; only its check mark varies.
    const PaneInfo* info = FindPaneByCommand(static_cast<int>(cmdUI->m_nID));
    cmdUI->Enable(TRUE);
    CWnd* pane = info ? HeldPane(info->kind) : nullptr;
    // PaneCheckState gets two flags: the pane exists with a window, and its frame is visible. A
    // pane never created reports both as false.
    cmdUI->SetCheck(
        PaneCheckState(pane && pane->m_hWnd, pane && pane->m_hWnd && ::IsWindowVisible(::GetParent(pane->m_hWnd))));
}

// The same toggle as OnTogglePane, but EnsurePane runs on every call, so the first command builds
// the analysis pane; the created flag is read before that call.
void CMainFrame::OnFrequencyAnalysis()
{
    // Created on its first show.
    const bool created = HeldPane(PaneKind::Analysis) == nullptr;
    CWnd* pane = EnsurePane(PaneKind::Analysis);
    // A pane that could not be built ends the command without moving the focus.
    if (!pane || !pane->m_hWnd)
        return;
    CWnd* frame = CWnd::FromHandle(::GetParent(pane->m_hWnd));
    if (!created && frame->IsWindowVisible()) {
        frame->ShowWindow(SW_HIDE);
    } else {
        frame->ShowWindow(SW_SHOW);
        // The analysis content is updated on each show, never on a hide.
        frame_wiring::UpdateAnalysisPane(0);
    }
    SetFocus();
}

void CMainFrame::OnAutoDemo()
{
    frame_wiring::StartAutoDemo();
}

// Frequency Analysis while a document is open; the auto demo (1096) stays disabled.
void CMainFrame::OnUpdateFrequencyAnalysis(CCmdUI* cmdUI)
{
    // MDIGetActive is null while no child frame is open, which greys Frequency Analysis.
    cmdUI->Enable(cmdUI->m_nID == ID_VIEW_FREQUENCY_ANALYSIS && MDIGetActive() != nullptr);
}

// TRUE when at least one multitrack view's transport is not idle; with no views it stays FALSE.
BOOL CMainFrame::AnyViewBusy()
{
    BOOL busy = FALSE;
    // Every view is visited; the lambda does not stop at the first busy one.
    ForEachMultiTrackView([&busy](CView* view) {
        if (!frame_wiring::IsViewTransportIdle(view))
            busy = TRUE;
    });
    return busy;
}

void CMainFrame::OnUpdateSettings(CCmdUI* cmdUI)
{
    CWnd* controller = HeldPane(PaneKind::Controller);
    // A controller that was never created counts as not recording.
    cmdUI->Enable(SettingsEnabled(AnyViewBusy(), controller && ControllerIsRecording(controller)));
}

void CMainFrame::OnSettings()
{
    // The page the sheet ended on is kept, so the next Settings command opens there; the first
    // opens at page 0.
    m_lastSettingsPage = RunSettingsSheet(m_lastSettingsPage);
}

int CMainFrame::RunSettingsSheet(int startPage)
{
    // Both flags start FALSE, so nothing after the sheet runs unless it sets them.
    BOOL accepted = FALSE, redraw = FALSE;
    int lastPage = frame_wiring::RunSettingsSheet(this, startPage, &accepted, &redraw);
    // A cancelled sheet changes nothing but the remembered page.
    if (!accepted)
        return lastPage;
    CWaitCursor wait;
    if (redraw)
        ForEachMultiTrackView([](CView* view) { view->Invalidate(TRUE); });
    // Without a document template the controller and mixer are neither created nor reloaded.
    if (AfxGetApp()->GetDocTemplateCount() == 0)
        return lastPage;
    // EnsurePane builds the controller and the mixer when missing, so accepted settings always
    // leave both panes made; OnAudioDeviceSettings, by contrast, touches only held panes.
    if (CWnd* controller = EnsurePane(PaneKind::Controller))
        ControllerReloadDeviceSettings(controller);
    if (CWnd* mixer = EnsurePane(PaneKind::Mixer))
        MixerRebuild(mixer);
    return lastPage;
}

void CMainFrame::OnAudioDeviceSettings()
{
    // The engine's audio stays suspended exactly while the dialog is open.
    const AudioDeviceRun run = RunAudioDeviceSettings();
    // Only an OK answer goes on; any other result leaves documents and panes as they were.
    if (run.result != IDOK)
        return;
    const BOOL asio = run.asioUse != 0;
    CWinApp* app = AfxGetApp();
    POSITION pos = app->GetFirstDocTemplatePosition();
    // Only the first document template is walked; each of its documents that is a CNyMultiTrackDoc
    // with a track set gets the new flag, and any other document is skipped.
    if (CDocTemplate* docTemplate = pos ? app->GetNextDocTemplate(pos) : nullptr) {
        for (POSITION docPos = docTemplate->GetFirstDocPosition(); docPos;)
            if (auto* doc = dynamic_cast<CNyMultiTrackDoc*>(docTemplate->GetNextDoc(docPos)))
                if (IMtTrackSet* set = doc->GetTrackSet())
                    set->SetAsioInUse(asio);
    }
    // Also stores the process-wide ASIO flag, so it runs even when no mixer pane exists.
    ResizeMixerPane(asio);
    // Only a controller that already exists is reloaded; none is created here.
    if (CWnd* controller = HeldPane(PaneKind::Controller))
        ControllerReloadDeviceSettings(controller);
}

void CMainFrame::ResizeMixerPane(BOOL asioInUse)
{
    // Set before the early return, so a program without a mixer pane still records the flag.
    frame_wiring::SetAsioInUse(asioInUse);
    CWnd* mixer = HeldPane(PaneKind::Mixer);
    CNyMiniFrame* frame = PaneFrame(PaneKind::Mixer);
    if (!mixer || !frame)
        return;
    // The same skin sizes SetPaneSizeLimits uses for the mixer (base 62 with ASIO, else 59 plus
    // the width of 58); the two must stay alike. Example: borders 4, 20, 4, 4, base 300x80 and
    // extra 40 give a minimum width of 348 and a height of 104.
    CSize base = GetSkinImageSize(asioInUse ? 62 : 59);
    int extra = asioInUse ? 0 : GetSkinImageSize(58).cx;
    int left = 0, top = 0, right = 0, bottom = 0;
    frame->GetBorderSizes(&left, &top, &right, &bottom);
    int height = top + bottom + base.cy;
    // Minimum and maximum height are equal, so the frame's height is fixed; -1 is passed as the
    // maximum width.
    frame->SetSizeLimits(left + right + base.cx + extra, height, -1, height);
    CRect window;
    frame->GetWindowRect(&window);
    // The width is kept and the height becomes the fixed one; position, z-order and activation
    // stay as they were.
    frame->SetWindowPos(nullptr, 0, 0, window.Width(), height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    MixerRebuild(mixer);
}

// The active child frame's document, when it is a multitrack document.
static CNyMultiTrackDoc* ActiveMultiTrackDoc(CMDIFrameWnd* frame)
{
    // Null without an active child or when its document is not a multitrack document.
    CMDIChildWnd* child = frame->MDIGetActive();
    return child ? dynamic_cast<CNyMultiTrackDoc*>(child->GetActiveDocument()) : nullptr;
}

void CMainFrame::OnExtractCd()
{
    CNyMultiTrackDoc* doc = ActiveMultiTrackDoc(this);
    // Only a busy multitrack document stops the command; with no document or another kind of
    // document the dialog still runs.
    if (doc && !doc->IsViewIdle())
        return;
    frame_wiring::RunExtractCdDialog();
}

void CMainFrame::OnUpdateExtractCd(CCmdUI* cmdUI)
{
    CNyMultiTrackDoc* doc = ActiveMultiTrackDoc(this);
    cmdUI->Enable(ExtractCdEnabled(doc != nullptr, doc && doc->IsViewIdle()));
}

void CMainFrame::OnBurnCd(UINT commandId)
{
    CView* source = nullptr;
    // Only ID_BURN_CD_WINDOW takes the active view; other ids, or no active child, pass null,
    // which burns from files.
    if (commandId == ID_BURN_CD_WINDOW)
        if (CMDIChildWnd* child = MDIGetActive())
            source = child->GetActiveView();
    frame_wiring::RunBurnCdDialog(source);
    // The progress dialog is closed after the burn dialog returns, whatever its result.
    frame_wiring::CloseProgressDialog();
}

void CMainFrame::OnUpdateBurnCd(CCmdUI* cmdUI)
{
    CNyMultiTrackDoc* doc = ActiveMultiTrackDoc(this);
    // A missing document passes a length of 0.
    BurnCdState state = BurnCdItemState(cmdUI->m_nID, frame_wiring::HasCdWriter() != FALSE, doc != nullptr,
                                        doc && doc->IsViewIdle(), doc ? doc->GetLength() : 0);
    cmdUI->Enable(state.enabled);
    // The item that stands for the "&Burn CD" popup greys or enables the popup's entry.
    if (cmdUI->m_hSubMenu && cmdUI->m_hMenu && state.popup != BurnCdState::kPopupUnchanged)
        ::EnableMenuItem(cmdUI->m_hMenu, cmdUI->m_nIndex,
                         MF_BYPOSITION | (state.popup == BurnCdState::kPopupGrey ? MF_GRAYED : MF_ENABLED));
}

void CMainFrame::OnUpdateViewEnvelopes(CCmdUI* cmdUI)
{
    cmdUI->Enable(GetActiveView() != nullptr);
}

void CMainFrame::OnOpenMultichannel()
{
    // Flips the setting: any nonzero value becomes 0 and 0 becomes 1; a missing value reads as 0,
    // so the first command stores 1.
    const int type = GetSettingInt(kSettingsSection, "DefaultDocumentType", 0) ? 0 : 1;
    SetSettingInt(kSettingsSection, "DefaultDocumentType", type);
}

void CMainFrame::OnUpdateOpenMultichannel(CCmdUI* cmdUI)
{
    // Checked only for exactly 1; any other stored value shows unchecked.
    cmdUI->SetCheck(GetSettingInt(kSettingsSection, "DefaultDocumentType", 0) == 1);
}

void CMainFrame::OnHelpContents()
{
    HelpLauncher help;
    help.ShowTopic(kTopicContents, 0);
}

void CMainFrame::OnHelpOnline()
{
    HelpLauncher help;
    help.ShowTopic(kTopicMakerWebPage, 0);
}

// Returns -1 when the Sound Mapper's recording device name cannot be read, is rejected by
// IsUsbRecordDeviceName, or matches no wave-in device; 0 when the mixer cannot be opened or has no
// active "Rec" destination with connections; else the number of that destination's sources that
// have at least one control.
int LocateRecordingMixer()
{
    char name[33] = {};
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Multimedia\\Sound Mapper", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return -1;
    // 32 of the 33 zeroed bytes are offered, so the last byte stays zero even when the stored
    // string has no terminator.
    DWORD size = 32;
    DWORD type = 0;
    LONG read = ::RegQueryValueExA(key, "Record", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
    ::RegCloseKey(key);
    if (read != ERROR_SUCCESS || !IsUsbRecordDeviceName(name))
        return -1;
    UINT device = static_cast<UINT>(-1);
    // The first wave-in device whose name matches exactly wins.
    for (UINT i = 0; i < ::waveInGetNumDevs(); ++i) {
        WAVEINCAPSA caps = {};
        if (::waveInGetDevCapsA(i, &caps, sizeof caps) == MMSYSERR_NOERROR && lstrcmpA(caps.szPname, name) == 0) {
            device = i;
            break;
        }
    }
    if (device == static_cast<UINT>(-1))
        return -1;
    HMIXER mixer = nullptr;
    MIXERCAPSA mixerCaps = {};
    // The wave-in index found above is also given as the mixer id to both calls.
    if (::mixerGetDevCapsA(device, &mixerCaps, sizeof mixerCaps) != MMSYSERR_NOERROR ||
        ::mixerOpen(&mixer, device, 0, 0, MIXER_OBJECTF_WAVEIN) != MMSYSERR_NOERROR)
        return 0;
    int count = 0;
    for (DWORD d = 0; d < mixerCaps.cDestinations; ++d) {
        MIXERLINEA line = {};
        line.cbStruct = sizeof line;
        line.dwDestination = d;
        if (::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_GETLINEINFOF_DESTINATION) !=
                MMSYSERR_NOERROR ||
            lstrcmpA(line.szShortName, "Rec") != 0)
            continue;
        if (!(line.fdwLine & MIXERLINE_LINEF_ACTIVE) || line.cConnections == 0)
            break;
        for (DWORD s = 0; s < line.cConnections; ++s) {
            MIXERLINEA source = {};
            source.cbStruct = sizeof source;
            source.dwDestination = d;
            source.dwSource = s;
            if (::mixerGetLineInfoA(reinterpret_cast<HMIXEROBJ>(mixer), &source, MIXER_GETLINEINFOF_SOURCE) ==
                    MMSYSERR_NOERROR &&
                source.cControls > 0)
                ++count;
        }
        // Only the first destination named "Rec" is counted.
        break;
    }
    ::mixerClose(mixer);
    return count;
}

void CMainFrame::OnRecordingControl()
{
    // ChooseRecordingMixer turns the count (-1, 0 or more) into the program file and its
    // parameters.
    const RecordingMixerProgram program = ChooseRecordingMixer(LocateRecordingMixer());
    HINSTANCE started = ::ShellExecuteA(m_hWnd, nullptr, program.file, program.parameters, nullptr, SW_SHOWNORMAL);
    // This platform may lack the program: its text is all the user sees.
    if (reinterpret_cast<INT_PTR>(started) <= 32) {
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(static_cast<HRESULT>(KV_E_RECORDING_MIXER)));
    }
}

void CMainFrame::OnInitMenuPopup(HMENU popup, UINT index, BOOL sysMenu)
{
    if (!sysMenu) {
        const UINT first = ::GetMenuItemID(popup, 0);
        // A fade handle popup is known by its first item's id; its preview item reads Stop while
        // the active document's preview plays, else Preview.
        if (first == ID_FADE_HANDLE_FIRST_A || first == ID_FADE_HANDLE_FIRST_B) {
            CNyMultiTrackDoc* doc = ActiveMultiTrackDoc(this);
            CString text;
            text.LoadString(doc && doc->IsPreviewPlaying() ? IDS_FADE_STOP : IDS_FADE_PREVIEW);
            ::ModifyMenuA(popup, ID_FADE_HANDLE_PREVIEW, MF_BYCOMMAND | MF_STRING, ID_FADE_HANDLE_PREVIEW, text);
        }
        // GetMenuState gives -1 when the item is absent, so any popup that holds Recording Control
        // is rebuilt as the Control menu.
        if (::GetMenuState(popup, ID_RECORDING_CONTROL, MF_BYCOMMAND) != static_cast<UINT>(-1))
            FillControlMenu(popup);
    }
    // The base handler runs after the edits, so the update handlers see the final items.
    CMDIFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
}

void CMainFrame::FillControlMenu(HMENU popup)
{
    // Opening the Control menu creates the controller pane when it is missing.
    CWnd* controller = EnsurePane(PaneKind::Controller);
    CMDIChildWnd* child = MDIGetActive();
    CView* view = child ? child->GetActiveView() : nullptr;
    // Every item but the last one is removed; the list is then inserted above that kept item.
    while (::GetMenuItemCount(popup) > 1)
        ::DeleteMenu(popup, 0, MF_BYPOSITION);
    // Without an active view only the kept item remains.
    if (!view)
        return;
    TransportSnapshot state;
    state.hasController = controller != nullptr;
    state.recording = controller && ControllerIsRecording(controller);
    state.paused = controller && ControllerIsPaused(controller);
    state.playing = controller && ControllerIsPlaying(controller);
    state.playStartSet = frame_wiring::IsPlayStartSet(view) != FALSE;
    UINT position = 0;
    for (const ControlMenuItem& item : ControlMenuItems(state)) {
        // An id of 0 stands for a separator.
        if (item.id == 0) {
            ::InsertMenuA(popup, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
            continue;
        }
        CString text;
        text.LoadString(item.stringId);
        ::InsertMenuA(popup, position++, MF_BYPOSITION | MF_STRING, item.id, text);
    }
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Only the drop-down arrow of Add Track on this frame's own tool bar opens the menu; every
    // other notification goes straight to the base handler.
    if (header && header->code == static_cast<UINT>(TBN_DROPDOWN) && header->hwndFrom == m_toolBar.m_hWnd &&
        reinterpret_cast<NMTOOLBARA*>(lParam)->iItem == ID_ADD_TRACK) {
        if (HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_ADD_TRACK_MENU))) {
            CPoint point = GetToolBarButtonPoint(m_toolBar, ID_ADD_TRACK);
            // A tip due as the arrow was clicked came up over the drop-down's first item. Told
            // that the pointer left every button, the tip drops its wait; under Wine neither
            // TTM_POP nor TTM_ACTIVATE does.
            if (HWND tip = reinterpret_cast<HWND>(m_toolBar.SendMessage(TB_GETTOOLTIPS))) {
                // A mouse move to -32000, -32000 lies outside every button.
                MSG away{m_toolBar.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(-32000, -32000)};
                ::SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&away));
            }
            ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTBUTTON | TPM_VERTICAL, point.x, point.y, 0, m_hWnd,
                             nullptr);
            ::DestroyMenu(menu);
        }
    }
    // The base handler runs for every notification, the drop-down included.
    return CMDIFrameWnd::OnNotify(wParam, lParam, result);
}

CPoint CMainFrame::GetToolBarButtonPoint(CToolBar& bar, UINT commandId)
{
    CRect button;
    bar.GetItemRect(bar.CommandToIndex(commandId), &button);
    const int buttonHeight = HIWORD(bar.SendMessage(TB_GETBUTTONSIZE));
    // The button's height is used as an offset from its left edge: a button at left 100 and bottom
    // 40 with a height of 22 gives 122, 40 before conversion to screen coordinates.
    CPoint point(button.left + buttonHeight, button.bottom);
    bar.ClientToScreen(&point);
    return point;
}

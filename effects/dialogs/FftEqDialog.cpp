// The FFT equaliser dialog's run: LoadPlugin, the first analysis, the buttons and the jobs they
// run on the worker.
#include "FftEqDialog.h"

#include "DocWiring.h"
#include "EffectModuleTable.h"
#include "EffectPresetStore.h"
#include "EffectProgramHost.h"
#include "FftEqIds.h"
#include "FftEqRenderWorker.h"
#include "FftParametersDialog.h"
#include "AmplitudeRangeDialog.h"
#include "KsMultiTrack.h"
#include "KvSEFFEQ.h"
#include "LabelRecord.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "PanesIds.h"
#include "ResourceModule.h"
#include "SelectionModel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// LoadPlugin returns this code after it has shown its own message about there being no track to
// analyse, so the caller learns that nothing ran.
constexpr HRESULT kCancelled = static_cast<HRESULT>(0x83E80005);
constexpr UINT kIdsEffectName = 21017; // "Effect"
constexpr UINT kIdsPluginLoadFailed = 20263;
constexpr DWORD kTopicEqualizer = 411;
constexpr int kCurveControl = 1063;
const char* const kChannelNames[] = {"L", "R", "C", "LFE", "Ls", "Rs"};

// Reads into a zeroed 512-byte buffer, so an unknown id or a failed load gives an empty string,
// and a longer string is cut to 511 characters.
std::string Text(UINT id)
{
    char text[512] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// The controls that wait while a preview plays (Preview itself stays, as Stop).
const int kPreviewLocked[] = {IDOK,
                              IDCANCEL,
                              IDC_FFTEQ_NEW_WINDOW,
                              IDC_FFTEQ_RESET,
                              IDC_FFTEQ_HELP,
                              IDC_FFTEQ_SETTINGS,
                              IDC_FFTEQ_RANGE,
                              IDC_FFTEQ_TRACKS,
                              IDC_FFTEQ_LOG,
                              IDC_FFTEQ_LINEAR};

} // namespace

UINT FftEqButtonDownMessage()
{
    // Registered on the first call only; every later call returns the same id, which Broadcast
    // sends to the dialog's windows with a stage in lParam.
    static const UINT message = ::RegisterWindowMessageA("WM_FFTEQ_BUTTONDOWN");
    return message;
}

BEGIN_MESSAGE_MAP(CFftEqDialog, CSkinnedPageDialog)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_BN_CLICKED(IDC_FFTEQ_PREVIEW, OnPreview)
    ON_BN_CLICKED(IDC_FFTEQ_NEW_WINDOW, OnNewWindow)
    ON_BN_CLICKED(IDC_FFTEQ_RESET, OnReset)
    ON_BN_CLICKED(IDC_FFTEQ_HELP, OnHelp)
    ON_BN_CLICKED(IDC_FFTEQ_SETTINGS, OnSettings)
    ON_BN_CLICKED(IDC_FFTEQ_RANGE, OnRange)
    ON_BN_CLICKED(IDC_FFTEQ_LOG, OnLogAxis)
    ON_BN_CLICKED(IDC_FFTEQ_LINEAR, OnLinearAxis)
    ON_CBN_SELCHANGE(IDC_FFTEQ_TRACKS, OnTrackChange)
END_MESSAGE_MAP()

CFftEqDialog::CFftEqDialog(CWnd* parent) : CSkinnedPageDialog(IDD_FFTEQ, parent)
{
    // Names the control whose place the module's property page takes when OnInitDialog creates it.
    m_pageFrameId = IDC_FFTEQ_PAGE_FRAME;
}

CFftEqDialog::~CFftEqDialog()
{
    // The pages go first, then the equaliser interface, then the effect it was queried from.
    ReleasePages();
    m_equalizer.Reset();
    m_effect.Reset();
}

// --- the track list ----------------------------------------------------------------------

std::vector<std::string> CFftEqDialog::TrackItems(const std::vector<TrackShape>& selected)
{
    // Gives one item for a track with at most one channel and one item per channel otherwise. For
    // example, a stereo track at index 0 gives "TRACK 1 - L" and "TRACK 1 - R", and a mono track
    // at index 2 gives "TRACK 3".
    std::vector<std::string> items;
    char text[64];
    for (const TrackShape& track : selected) {
        if (track.channels <= 1) {
            std::snprintf(text, sizeof text, "TRACK %d", track.index + 1);
            items.push_back(text);
            continue;
        }
        for (int c = 0; c < track.channels; ++c) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", c + 1);
            // The c < 6 test keeps kChannelNames in range, so a seventh channel is shown by its
            // number: c = 6 gives "7".
            std::snprintf(text, sizeof text, "TRACK %d - %s", track.index + 1, c < 6 ? kChannelNames[c] : number);
            items.push_back(text);
        }
    }
    return items;
}

bool CFftEqDialog::ParseTrackItem(const char* item, const std::vector<int>& channelsOfTracks, int* track, int* channel)
{
    std::vector<std::string> tokens;
    std::string token;
    // Splits on spaces and hyphens and drops empty tokens, so "TRACK 2 - Ls" gives the three
    // tokens TRACK, 2 and Ls.
    for (const char* p = item;; ++p) {
        if (*p == 0 || *p == ' ' || *p == '-') {
            if (!token.empty())
                tokens.push_back(token);
            token.clear();
            if (*p == 0)
                break;
        } else {
            token += *p;
        }
    }
    if (tokens.size() < 2)
        return false;
    // The second token is the one-based document track number. A token without digits reads as 0,
    // which gives -1 and is rejected, as is a number past the last track.
    const int index = std::atoi(tokens[1].c_str()) - 1;
    if (index < 0 || index >= static_cast<int>(channelsOfTracks.size()))
        return false;
    *track = index;
    *channel = 0;
    // Only a track with more than one channel reads a third token. A table name sets its index (Ls
    // gives 4), and a leading digit is read as one-based (7 gives 6). Anything else leaves channel
    // 0. Empty tokens were dropped, so tokens[2][0] exists.
    if (channelsOfTracks[static_cast<size_t>(index)] > 1 && tokens.size() >= 3) {
        for (int c = 0; c < 6; ++c)
            if (tokens[2] == kChannelNames[c])
                *channel = c;
        if (tokens[2][0] >= '0' && tokens[2][0] <= '9')
            *channel = std::atoi(tokens[2].c_str()) - 1;
    }
    return true;
}

void CFftEqDialog::FillTrackList()
{
    CSelectionModel* selection = m_document->GetSelection();
    // The selected tracks are listed in document order, so combo item 0 matches the track that
    // LoadPlugin analyses first; a null selection gives an empty list.
    std::vector<TrackShape> selected;
    for (int t = 0, n = m_document->GetTrackCount(); t < n; ++t)
        if (selection && selection->IsTrackSelectedAt(t))
            selected.push_back({t, m_document->GetTrackChannels(t)});
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FFTEQ_TRACKS);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (const std::string& item : TrackItems(selected))
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    // The first item is the first channel of the first selected track.
    ::SendMessageA(combo, CB_SETCURSEL, 0, 0);
}

// --- the run -----------------------------------------------------------------------------

HRESULT CFftEqDialog::LoadPlugin(EffectModuleEntry* row, CNyMultiTrackDoc* document, HWND progressWindow)
{
    if (!row || !document)
        return E_POINTER;
    m_commandId = row->commandId;
    m_classId = row->classId;
    m_moduleFile = row->moduleFile;
    m_caption = row->displayName;
    m_document = document;
    m_progressWindow = progressWindow;
    // The worker later receives this same track set as its engine, for the analysis and for every
    // job.
    m_engine = ComRef<IMtTrackSet>::Share(document->GetTrackSet());

    // Nothing to analyse: said before the module or the engine is asked anything.
    int firstTrack = -1;
    CSelectionModel* selection = document->GetSelection();
    // Stops at the first selected track, and that track is the one the first analysis reads.
    for (int t = 0, n = document->GetTrackCount(); t < n && firstTrack < 0; ++t)
        if (selection && selection->IsTrackSelectedAt(t))
            firstTrack = t;
    if (firstTrack < 0 || !m_engine) {
        AfxMessageBox(Text(IDS_FFTEQ_NO_TRACK).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return kCancelled;
    }

    // With nothrow, a failed allocation comes back as E_OUTOFMEMORY instead of an exception.
    m_worker = new (std::nothrow) CFftEqRenderWorker;
    if (!m_worker)
        return E_OUTOFMEMORY;
    // On every return from here on, including the one after DoModal, the guard takes the chain
    // down and deletes the worker. The dialog's handlers may use m_worker only while DoModal runs
    // inside this scope, and m_worker is null once LoadPlugin returns.
    struct Worker {
        CFftEqDialog* d;
        ~Worker()
        {
            d->m_worker->TakeDownChain();
            delete d->m_worker;
            d->m_worker = nullptr;
        }
    } worker{this};
    HRESULT hr = m_worker->Start();
    if (FAILED(hr))
        return hr;
    hr = CreateModuleObject(m_moduleFile.c_str(), m_classId, IID_IBaseFilter, m_effect.OutVoid(), &m_module);
    // A success that still leaves no object is treated as a failure, so the steps below never call
    // through a null effect.
    if (SUCCEEDED(hr) && !m_effect)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = m_effect->QueryInterface(__uuidof(IFftEqualizer), m_equalizer.OutVoid());
    if (SUCCEEDED(hr))
        hr = m_worker->SetEffect(m_effect.Get());
    // Any failure in creating the effect, querying the equaliser or handing the effect to the
    // worker shows the same message and returns that step's code.
    if (FAILED(hr)) {
        m_equalizer.Reset();
        m_effect.Reset();
        AfxMessageBox(Text(kIdsPluginLoadFailed).c_str(), MB_OK | MB_ICONSTOP);
        return hr;
    }
    // The first analysis runs with the settings last saved under kLastSettingsName.
    RestoreLastSettings();
    m_worker->StopGraph(0);
    m_worker->engine = m_engine;
    m_worker->trackIndex = firstTrack;
    // Channel 0 of the first selected track, which is the same thing combo item 0 names.
    m_worker->channel = 0;
    m_worker->PostAnalysis(m_progressWindow);
    m_worker->SendProgress(1, nullptr, 0, 0, nullptr);
    // The wait keeps messages going; the worker's result is read only after doneEvent is
    // signalled.
    GetEffectProgramHost().WaitForHandle(m_worker->doneEvent);
    hr = m_worker->result;
    // A failed analysis ends the progress with code 6 and drops both interfaces without showing
    // the dialog.
    if (FAILED(hr)) {
        m_worker->SendProgress(6, nullptr, 0, 0, nullptr);
        m_equalizer.Reset();
        m_effect.Reset();
        return hr;
    }
    m_worker->SendProgress(4, nullptr, 100, 0, nullptr);
    // The value returned is the analysis result; DoModal's own return is not looked at.
    DoModal();
    return hr;
}

BOOL CFftEqDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // No menu item names this command, so its caption is empty: the template's title stays.
    if (!m_caption.empty())
        SetWindowText(m_caption.c_str());
    MakeBackground(); // the skinned frame's margins count before the layout is recorded
    RecordLayout();
    // Preview is off whenever IsMultichannel returns 1, and EnableChildren keeps it off each time
    // it enables again.
    if (m_document->IsMultichannel() == 1)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FFTEQ_PREVIEW), FALSE);
    FillTrackList();
    RestoreLastSettings();
    FftEqParameters parameters{};
    // A radio button is checked only when the parameters can be read and the axis is 0 (log) or 1
    // (linear); otherwise the template's state stays.
    if (GetParameters(&parameters) && (parameters.axis == 0 || parameters.axis == 1))
        CheckRadioButton(IDC_FFTEQ_LOG, IDC_FFTEQ_LINEAR, parameters.axis == 0 ? IDC_FFTEQ_LOG : IDC_FFTEQ_LINEAR);
    // The module's one page in the frame's place.
    if (CreatePropertyPages(m_effect.Get(), m_module) == S_OK)
        ShowPage(0);
    return TRUE;
}

bool CFftEqDialog::GetParameters(FftEqParameters* parameters)
{
    // The parameters are zeroed first, so a missing equaliser or a failed call leaves all-zero
    // values; callers act only on a true return.
    std::memset(parameters, 0, sizeof *parameters);
    return m_equalizer && SUCCEEDED(m_equalizer->GetParameters(parameters));
}

HRESULT CFftEqDialog::SetParameters(const FftEqParameters& parameters)
{
    // Without an equaliser this reports E_NOINTERFACE and changes nothing.
    return m_equalizer ? m_equalizer->SetParameters(&parameters) : E_NOINTERFACE;
}

HRESULT CFftEqDialog::RestoreLastSettings()
{
    return LoadEffectState(m_effect.Get(), kLastSettingsName);
}

HRESULT CFftEqDialog::SaveLastSettings()
{
    return SaveEffectState(m_effect.Get(), kLastSettingsName);
}

void CFftEqDialog::Broadcast(LPARAM stage)
{
    // Broadcast sends stage 0 on cancel, 1 before a job, 2 and 3 at a preview's start and end, and
    // 4 after a failed job. The sends are synchronous, so the Stage on this stack frame outlives
    // them.
    struct Stage {
        UINT message;
        LPARAM stage;
    } what{FftEqButtonDownMessage(), stage};
    ::EnumChildWindows(
        m_hWnd,
        [](HWND w, LPARAM p) -> BOOL {
            const auto* s = reinterpret_cast<const Stage*>(p);
            ::SendMessageA(w, s->message, 0, s->stage);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&what));
}

// The page reads the filter again and redraws: a double-click in the middle of its curve.
void CFftEqDialog::RefreshPage()
{
    ::EnumChildWindows(
        m_hWnd,
        [](HWND w, LPARAM) -> BOOL {
            // EnumChildWindows visits all descendants, so the curve is found as a child of the
            // page window. For example, a 400×200 client area gets its double-click at (200, 100).
            if (HWND curve = ::GetDlgItem(w, kCurveControl)) {
                RECT r{};
                ::GetClientRect(curve, &r);
                ::SendMessageA(curve, WM_LBUTTONDBLCLK, 0, MAKELPARAM(r.right / 2, r.bottom / 2));
            }
            return TRUE;
        },
        0);
}

// The dialog's own controls and the page; enabling again keeps Preview off in a multichannel
// document.
void CFftEqDialog::EnableChildren(BOOL enable)
{
    // Only direct children are walked. Disabling the page window blocks input to the page's own
    // controls as well.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        ::EnableWindow(child, enable);
    if (enable && m_document->IsMultichannel() == 1)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_FFTEQ_PREVIEW), FALSE);
}

// --- the buttons -------------------------------------------------------------------------

void CFftEqDialog::OnPreview()
{
    CString caption;
    GetDlgItemText(IDC_FFTEQ_PREVIEW, caption);
    // The caption shows the state: any text other than IDS_PREVIEW means a preview is playing and
    // this press should stop it.
    if (caption != Text(IDS_PREVIEW).c_str()) {
        // Playing: the press stops it; the wait of the press that started it ends and
        // restores the buttons.
        CWaitCursor wait;
        m_worker->StopGraph(0);
        return;
    }
    m_busy = true;
    // This call stays on the stack until the preview ends. A Stop press and OnCancel both run
    // inside the wait below.
    Broadcast(2);
    SetDlgItemText(IDC_FFTEQ_PREVIEW, Text(IDS_PREVIEW_STOP).c_str());
    for (int id : kPreviewLocked)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    m_worker->PostPreview(m_hWnd);
    m_previewing = true;
    WaitDispatching(m_worker->doneEvent, m_hWnd); // Stop's keys reach it while it plays
    m_previewing = false;
    m_busy = false;
    EndPreview();
    // A close asked for during playback is done only here, after both flags are cleared and the
    // buttons restored, so OnCancel gets past its checks and ends the dialog.
    if (m_closeAfterPreview) {
        m_closeAfterPreview = false;
        OnCancel();
    }
}

void CFftEqDialog::EndPreview()
{
    SetDlgItemText(IDC_FFTEQ_PREVIEW, Text(IDS_PREVIEW).c_str());
    // Enables exactly the list that OnPreview disabled, so Preview and the page's own controls are
    // left as they are.
    for (int id : kPreviewLocked)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    Broadcast(3);
}

// Apply or new window: the page told, the dialog disabled, the job run with the progress
// dialog; what changes the document happens here afterwards.
HRESULT CFftEqDialog::RunJob(void (CFftEqRenderWorker::*post)(HWND))
{
    // m_busy makes OnCancel ignore a close while the job's wait runs. The page is told and the
    // dialog disabled before the job is posted.
    m_busy = true;
    Broadcast(1);
    GetEffectProgramHost().OpenProgressDialog(this);
    EnableChildren(FALSE);
    m_worker->StopGraph(0);
    m_worker->engine = m_engine;
    m_worker->document = m_document;
    m_worker->history = m_document->GetHistory();
    // The step changes the tracks' rows; the same tracks are selected afterwards.
    CSelectionModel* selection = m_document->GetSelection();
    // The selected indices are captured before the job runs, then restored afterwards by clearing
    // all (-1) and selecting each index again.
    std::vector<int> selected;
    for (int t = 0, n = m_document->GetTrackCount(); t < n; ++t)
        if (selection && selection->IsTrackSelectedAt(t))
            selected.push_back(t);
    (m_worker->*post)(m_progressWindow);
    m_worker->SendProgress(1, nullptr, 0, 0, nullptr);
    GetEffectProgramHost().WaitForHandle(m_worker->doneEvent);
    const HRESULT hr = m_worker->CompleteOnMainThread();
    if (selection) {
        selection->SetTrackSelected(-1, FALSE);
        for (int t : selected)
            selection->SetTrackSelected(t, TRUE);
    }
    // The progress dialog stays open and the children stay disabled; each caller sends the final
    // progress, closes the dialog and enables again.
    m_busy = false;
    return hr;
}

void CFftEqDialog::OnOK()
{
    const HRESULT hr = RunJob(&CFftEqRenderWorker::PostApply);
    // Only a successful apply marks the document modified; a failure tells the page with stage 4
    // instead.
    if (SUCCEEDED(hr))
        m_document->SetModifiedFlag(TRUE);
    else
        Broadcast(4);
    EnableChildren(TRUE);
    m_worker->SendProgress(SUCCEEDED(hr) ? 4 : 6, nullptr, SUCCEEDED(hr) ? 100 : 0, 0, nullptr);
    GetEffectProgramHost().CloseProgressDialog();
    // The settings are saved whether the apply succeeded or not. On a failure the error box is
    // shown and the dialog stays open.
    SaveLastSettings();
    if (FAILED(hr)) {
        GetEffectProgramHost().ShowErrorBox(hr, Text(kIdsEffectName).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}

void CFftEqDialog::OnNewWindow()
{
    HRESULT hr = RunJob(&CFftEqRenderWorker::PostNewWindow);
    // Here the error box comes up while the progress dialog is still open, and the cleanup follows
    // after it.
    if (FAILED(hr)) {
        GetEffectProgramHost().ShowErrorBox(hr, Text(kIdsEffectName).c_str(), MB_ICONEXCLAMATION);
        m_worker->SendProgress(6, nullptr, 0, 0, nullptr);
        GetEffectProgramHost().CloseProgressDialog();
        EnableChildren(TRUE);
        Broadcast(4); // the failed render kept no file
        return;
    }
    CNyMultiTrackDoc* created = DocWiring::CreateNewDocument();
    // The new document takes the source's bits per sample. If creating or opening it fails, a
    // created document is closed again and no error box is shown.
    hr = created ? m_worker->OpenResultAsNewDocument(created, m_document->GetBitsPerSample()) : E_FAIL;
    if (FAILED(hr)) {
        if (created)
            created->OnCloseDocument();
        m_worker->SendProgress(6, nullptr, 0, 0, nullptr);
        GetEffectProgramHost().CloseProgressDialog();
        EnableChildren(TRUE);
        Broadcast(4);
        return;
    }
    CopyTrackLabels(created);
    // After the labels are copied, the modified flag is brought in line with the new document's
    // history.
    created->SyncModifiedWithHistory();
    // The new window shows the result whole, not at the zoom it took while empty.
    DocWiring::RefreshAfterEdit(created, kCmdViewFitToWindow);
    m_worker->SendProgress(4, nullptr, 100, 0, nullptr);
    GetEffectProgramHost().CloseProgressDialog();
    EnableChildren(TRUE);
    // Here the settings are saved only after the whole run has succeeded.
    SaveLastSettings();
    EndDialog(IDOK);
}

// The new document's tracks are named as the source's, by index.
void CFftEqDialog::CopyTrackLabels(CNyMultiTrackDoc* target)
{
    // Runs up to the smaller of the two track counts: a source with 3 tracks and a target with 2
    // copies tracks 0 and 1. A pair is skipped if either label can't be read. Only the name is
    // copied into the target's own record, so its other fields stay.
    for (int t = 0, n = target->GetTrackCount(); t < n && t < m_document->GetTrackCount(); ++t) {
        LabelRecord from{}, to{};
        if (!m_document->GetTrackLabel(t, &from) || !target->GetTrackLabel(t, &to))
            continue;
        std::memcpy(to.name, from.name, sizeof to.name);
        target->SetLabelAt(to);
    }
}

void CFftEqDialog::OnCancel()
{
    // The caption's close stays live while a preview plays: the sound ends with the dialog,
    // once the preview's wait has ended.
    if (m_previewing) {
        // The preview's wait in OnPreview sees this flag once it ends and calls OnCancel again.
        m_closeAfterPreview = true;
        CWaitCursor wait;
        m_worker->StopGraph(0);
        return;
    }
    // A close during a job or a reanalysis is dropped, because their waits run with m_busy set.
    if (m_busy)
        return;
    Broadcast(0);
    EndDialog(IDCANCEL);
}

void CFftEqDialog::OnReset()
{
    // Nothing is set here: the page only rereads the filter's current parameters.
    RefreshPage();
}

void CFftEqDialog::OnHelp()
{
    ShowFftEqHelp(kTopicEqualizer, m_hWnd);
}

void CFftEqDialog::OnSettings()
{
    FftEqParameters parameters{};
    if (!GetParameters(&parameters))
        return;
    // The unedited copy is kept so that Reanalyse can put it back if the new analysis fails.
    const FftEqParameters previous = parameters;
    CFftParametersDialog dialog(this);
    dialog.fftSize = parameters.fftSize;
    dialog.overlap = parameters.overlap;
    dialog.windowType = parameters.window;
    if (dialog.DoModal() != IDOK)
        return;
    // KeepSpectrum comes before the new parameters and is paired with Reanalyse's SettleSpectrum:
    // 1 after a failure, 0 after a success.
    m_equalizer->KeepSpectrum();
    parameters.fftSize = dialog.fftSize;
    parameters.overlap = dialog.overlap;
    parameters.window = dialog.windowType;
    SetParameters(parameters);
    Reanalyse(previous);
}

void CFftEqDialog::OnRange()
{
    FftEqParameters parameters{};
    if (!GetParameters(&parameters))
        return;
    CAmplitudeRangeDialog dialog(this);
    dialog.maximum = parameters.maximumDb;
    dialog.minimum = parameters.minimumDb;
    if (dialog.DoModal() != IDOK)
        return;
    parameters.maximumDb = dialog.maximum;
    parameters.minimumDb = dialog.minimum;
    // The equaliser holds its axis within bounds of its own and refuses bounds that meet there:
    // the axis stays as it was, which the user is told rather than left to find out.
    if (FAILED(SetParameters(parameters)))
        AfxMessageBox(Text(IDS_AMPLITUDE_OUT_OF_RANGE).c_str(), MB_OK | MB_ICONSTOP);
    // The page is refreshed whether or not the bounds were accepted.
    RefreshPage();
}

void CFftEqDialog::OnLogAxis()
{
    FftEqParameters parameters{};
    if (!GetParameters(&parameters))
        return;
    parameters.axis = 0;
    SetParameters(parameters);
    RefreshPage();
}

void CFftEqDialog::OnLinearAxis()
{
    FftEqParameters parameters{};
    if (!GetParameters(&parameters))
        return;
    parameters.axis = 1;
    SetParameters(parameters);
    RefreshPage();
}

void CFftEqDialog::OnTrackChange()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_FFTEQ_TRACKS);
    const int chosen = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    char item[64] = {};
    // Returns early when nothing is chosen or when the item's text plus its terminator wouldn't
    // fit the 64-byte buffer.
    if (chosen < 0 || ::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0) >= LRESULT(sizeof item))
        return;
    ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(item));
    std::vector<int> channels;
    // All tracks' channel counts are needed, because the items carry document track numbers, not
    // positions within the selection.
    for (int t = 0, n = m_document->GetTrackCount(); t < n; ++t)
        channels.push_back(m_document->GetTrackChannels(t));
    int track = -1, channel = 0;
    if (!ParseTrackItem(item, channels, &track, &channel))
        return;
    m_worker->trackIndex = track;
    m_worker->channel = channel;
    FftEqParameters parameters{};
    if (!GetParameters(&parameters))
        return;
    const FftEqParameters previous = parameters;
    // The channel is set both on the worker and in the parameters, and the old parameters are kept
    // for a failed analysis.
    parameters.channel = channel;
    m_equalizer->KeepSpectrum();
    SetParameters(parameters);
    Reanalyse(previous);
}

// The spectrum of the chosen channel with the parameters set now; a failure puts the previous
// parameters and spectrum back.
void CFftEqDialog::Reanalyse(const FftEqParameters& previous)
{
    m_busy = true;
    EnableChildren(FALSE);
    // Paints the disabled state before the wait begins.
    UpdateWindow();
    GetEffectProgramHost().OpenProgressDialog(this);
    m_worker->StopGraph(0);
    m_worker->PostAnalysis(m_progressWindow);
    m_worker->SendProgress(1, nullptr, 0, 0, nullptr);
    GetEffectProgramHost().WaitForHandle(m_worker->doneEvent);
    // On a failure the earlier spectrum and parameters come back. Either way the dialog is enabled
    // again and the page redrawn.
    if (FAILED(m_worker->result)) {
        m_equalizer->SettleSpectrum(1);
        SetParameters(previous);
        m_worker->SendProgress(6, nullptr, 0, 0, nullptr);
    } else {
        m_equalizer->SettleSpectrum(0);
        m_worker->SendProgress(4, nullptr, 100, 0, nullptr);
    }
    GetEffectProgramHost().CloseProgressDialog();
    EnableChildren(TRUE);
    m_busy = false;
    UpdateWindow();
    RefreshPage();
}

void CFftEqDialog::OnDestroy()
{
    m_layout.clear();
    // The current page is deactivated before the pages are released, and both happen before the
    // base class's destroy.
    DeactivateCurrentPage();
    ReleasePages();
    CDialog::OnDestroy();
}

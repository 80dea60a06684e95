// The effect dialog's run: Execute, its initialisation, and the buttons that drive the worker.
#include "EffectDialog.h"

#include "AudioRenderer.h"
#include "CaptionFrameHelper.h"
#include "DocWiring.h"
#include "EffectEnvironment.h"
#include "EffectIds.h"
#include "EffectModuleTable.h"
#include "EffectProgramHost.h"
#include "ErrorText.h"
#include "GlobalMemory.h"
#include "HelpLauncher.h"
#include "IEffectPresets.h"
#include "KsMultiTrack.h"
#include "KvSEOfst.h"
#include "KvSEPtch.h"
#include "KvSESpLr.h"
#include "KvSETime.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "ProcessTarget.h"
#include "PanesIds.h"
#include "RenderWorker.h"
#include "ResourceModule.h"
#include "SelectionModel.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr HRESULT kPlaybackOpenFailed = static_cast<HRESULT>(0x83E803EA);
constexpr HRESULT kNoAudioDevice = static_cast<HRESULT>(0x80040256); // VFW_E_NO_AUDIO_HARDWARE
constexpr HRESULT kCannotPlay = static_cast<HRESULT>(0x8004025C);    // VFW_E_CANNOT_CONNECT
constexpr int64_t kShortestPreview = 8129;                           // frames
constexpr UINT kIdsEffectName = 21017;                               // "Effect"
constexpr UINT kIdsProcessing = 20346;                               // "Processing..."

// Table rows the dialog treats apart.
constexpr unsigned kRowDcOffset = 1, kRowNormalize = 2, kRowSmoothing = 3, kRowGraphicEq20 = 5, kRowPitchShift = 11,
                   kRowTimeStretch = 12, kRowCrackle = 19, kRowNoiseProfile = 20, kRowMonoToStereo = 26,
                   kRowStereoToMono = 27, kRowChannelNormalize = 30;

std::string Text(UINT id)
{
    // The buffer starts zeroed, so an id with no string gives an empty text. LoadStringA cuts any
    // text longer than 511 characters.
    char text[512] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// The right-hand column the dialog keeps at its right edge.
const int kColumn[] = {
    IDOK,          IDCANCEL,      IDC_EFFECT_PREVIEW, IDC_EFFECT_HELP, IDC_EFFECT_NEW_WINDOW, IDC_EFFECT_GROUP,
    IDC_EFFECT_ON, IDC_EFFECT_OFF};

} // namespace

BEGIN_MESSAGE_MAP(CEffectDialog, CSkinnedPageDialog)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_BN_CLICKED(IDC_EFFECT_PREVIEW, OnPreview)
    ON_CBN_SELCHANGE(IDC_EFFECT_PRESETS, OnPresetSelChange)
    ON_BN_CLICKED(IDC_EFFECT_HELP, OnHelp)
    ON_WM_CLOSE()
    ON_BN_CLICKED(IDC_EFFECT_NEW_WINDOW, OnNewWindow)
    ON_BN_CLICKED(IDC_EFFECT_ON, OnBypassToggle)
    ON_BN_CLICKED(IDC_EFFECT_OFF, OnBypassToggle)
    ON_NOTIFY(TCN_SELCHANGE, IDC_EFFECT_TABS, OnTabSelChange)
    ON_BN_CLICKED(IDC_EFFECT_REGISTER_PRESET, OnRegisterPreset)
    ON_BN_CLICKED(IDC_EFFECT_DELETE_PRESET, OnDeletePreset)
    ON_MESSAGE(kWorkerErrorMessage, OnWorkerError)
    ON_MESSAGE(kWorkerPreviewEndMessage, OnPreviewEnd)
END_MESSAGE_MAP()

CEffectDialog::CEffectDialog(CWnd* parent) : CSkinnedPageDialog(IDD_EFFECT, parent) {}

CEffectDialog::~CEffectDialog()
{
    ReleasePages();
    m_presets.Reset();
    m_filter.Reset();
}

void CEffectDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_EFFECT_TABS, m_tabs);
    DDX_Control(dx, IDC_EFFECT_PRESETS, m_presetList);
}

bool CEffectDialog::IsRow(unsigned row) const
{
    // Compares the filter's class id with the table row's. m_classId is set in Execute after the
    // filter is made, so this test is only meaningful from then on.
    return m_classId == GetEffectModuleEntry(row)->classId;
}

HRESULT CEffectDialog::CreateFilter(const CEffectDescriptor& descriptor)
{
    const char* module = descriptor.moduleFile;
    HRESULT hr;
    // Without a module file, the class is created through COM. Otherwise CreateModuleObject
    // creates it from that file and fills m_module, which is later passed to CreatePropertyPages.
    if (!module || !*module)
        hr = ::CoCreateInstance(descriptor.classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                IID_IBaseFilter, m_filter.OutVoid());
    else
        hr = CreateModuleObject(module, descriptor.classId, IID_IBaseFilter, m_filter.OutVoid(), &m_module);
    // A success that left no filter becomes E_FAIL, so callers can use m_filter whenever the
    // result succeeded.
    if (SUCCEEDED(hr) && !m_filter)
        hr = E_FAIL;
    return hr;
}

int CEffectDialog::FirstSelectedTrackChannels()
{
    CSelectionModel* selection = m_document->GetSelection();
    // The first selected track in document order decides. The result is 0 when nothing is selected
    // or there is no selection model.
    for (int t = 0, n = m_document->GetTrackCount(); t < n; ++t)
        if (selection && selection->IsTrackSelectedAt(t))
            return m_document->GetTrackChannels(t);
    return 0;
}

void CEffectDialog::TellEnvironment()
{
    TellEffectEnvironment(m_filter.Get(),
                          MakeEffectEnvironment(FirstSelectedTrackChannels(), m_document->GetSamplesPerSec()));
}

HRESULT CEffectDialog::Execute(const CEffectDescriptor& descriptor, CNyMultiTrackDoc* document, HWND reportWindow)
{
    // OnCancel and RebuildChain do nothing until this is set.
    m_running = TRUE;
    m_caption = static_cast<const char*>(descriptor.displayName);
    m_document = document;
    m_reportWindow = reportWindow;
    m_engine = ComRef<IMtTrackSet>::Share(document->GetTrackSet());
    HRESULT hr =
        document->GetProcessTarget(&m_targetCount, &m_targetTracks, &m_targetStart, &m_targetLength, &m_targetFlag);
    if (FAILED(hr))
        return hr;
    // Releases the process target on every return from here, including the one after DoModal.
    struct Target {
        CEffectDialog* d;
        ~Target() { ReleaseProcessTarget(d->m_targetTracks, d->m_targetCount); }
    } target{this};

    m_worker = new (std::nothrow) CRenderWorker(nullptr);
    if (!m_worker)
        return E_OUTOFMEMORY;
    // Takes down the worker's chain and deletes the worker on every return, so the worker lives
    // only for this call and the modal run inside it.
    struct Worker {
        CEffectDialog* d;
        ~Worker()
        {
            if (!d->m_worker)
                return;
            d->m_worker->TakeDownChain();
            delete d->m_worker;
            d->m_worker = nullptr;
        }
    } worker{this};
    hr = m_worker->Start();
    if (FAILED(hr))
        return hr;
    // 21017 is the same string id as kIdsEffectName, so with m_recordAsEffect the step is recorded
    // under "Effect"; otherwise it uses the plug-in command name.
    m_worker->commandNameId = m_recordAsEffect ? 21017 : IDS_CMD_PLUGIN;

    hr = CreateFilter(descriptor);
    if (SUCCEEDED(hr))
        hr = m_filter->GetClassID(&m_classId);
    // DC offset is told the document's bit depth first. A failed query here counts as a load
    // failure, just like a failed creation.
    if (SUCCEEDED(hr) && IsRow(kRowDcOffset)) {
        ComRef<IDcOffsetSettings> settings;
        hr = m_filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid());
        if (SUCCEEDED(hr))
            settings->SetBitDepth(m_document->GetBitsPerSample());
    }
    if (FAILED(hr)) {
        m_filter.Reset();
        ShowStop(IDS_PLUGIN_LOAD_FAILED, MB_ICONSTOP);
        return hr;
    }
    if (IsRow(kRowSmoothing))
        m_worker->SetSourceOption(10, 0);
    // The environment is set from the first selected track's channels and the document's rate
    // before the filter joins the chain.
    TellEnvironment();
    hr = m_worker->AddEffectFilter(m_filter.Get(), FALSE);
    if (FAILED(hr)) {
        m_filter.Reset();
        ShowStop(IDS_PLUGIN_LOAD_FAILED, MB_ICONSTOP);
        return hr;
    }
    m_worker->SetSource(m_engine.Get());
    // Execute returns S_OK once the dialog has run, whichever button closed it. Failures during
    // the run are shown in the dialog itself.
    DoModal();
    m_presets.Reset();
    return S_OK;
}

BOOL CEffectDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption.c_str());
    // The dialog's window exists only from here on, so the worker is given it now rather than in
    // Execute.
    if (m_worker)
        m_worker->SetClient(m_hWnd);
    if (!m_showPresets)
        for (int id : {IDC_EFFECT_REGISTER_PRESET, IDC_EFFECT_DELETE_PRESET})
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
    MakeBackground();
    // If the pages cannot be made, the dialog stays up without them. Returning TRUE only leaves
    // focus to the default.
    if (FAILED(CreatePropertyPages(m_filter.Get(), m_module)))
        return TRUE;
    m_filter->QueryInterface(__uuidof(IEffectPresets), m_presets.OutVoid());
    FillPresetList();
    // For DC offset, the saved settings are loaded and then converted to the document's bit depth,
    // because they may have been saved for another depth.
    if (IsRow(kRowDcOffset)) {
        ComRef<IDcOffsetSettings> settings;
        if (FAILED(m_filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid()))) {
            ShowStop(IDS_PLUGIN_LOAD_FAILED, MB_ICONSTOP);
            return TRUE;
        }
        LoadLastSettings();
        ReconcileDcOffsetDepth();
    } else {
        LoadLastSettings();
    }
    RefreshPages(m_filter.Get());
    if (FAILED(ShowFirstPage()))
        return TRUE;
    CheckRadioButton(IDC_EFFECT_ON, IDC_EFFECT_OFF, IDC_EFFECT_ON);
    PlaceOnScreen();
    // For these four effects on a multichannel document, Preview, its group and the ON/OFF radios
    // are disabled.
    if ((IsRow(kRowCrackle) || IsRow(kRowTimeStretch) || IsRow(kRowPitchShift) || IsRow(kRowGraphicEq20)) &&
        m_document->IsMultichannel())
        for (int id : {IDC_EFFECT_PREVIEW, IDC_EFFECT_GROUP, IDC_EFFECT_ON, IDC_EFFECT_OFF})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    if (IsRow(kRowNoiseProfile)) {
        // The learner only listens: Help takes Preview's place.
        RECT preview{};
        HWND previewButton = ::GetDlgItem(m_hWnd, IDC_EFFECT_PREVIEW);
        ::GetWindowRect(previewButton, &preview);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&preview), 2);
        ::SetWindowPos(::GetDlgItem(m_hWnd, IDC_EFFECT_HELP), nullptr, preview.left, preview.top, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (int id : {IDC_EFFECT_PREVIEW, IDC_EFFECT_NEW_WINDOW, IDC_EFFECT_GROUP, IDC_EFFECT_ON, IDC_EFFECT_OFF}) {
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
            ::ShowWindow(::GetDlgItem(m_hWnd, id), SW_HIDE);
        }
    }
    return TRUE;
}

// Laid out around its page, the dialog goes over the main window and stays on its screen.
void CEffectDialog::PlaceOnScreen()
{
    CenterWindow(AfxGetMainWnd());
    RECT window{}, area{};
    GetWindowRect(&window);
    HMONITOR monitor = ::MonitorFromRect(&window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoA(monitor, &info))
        return;
    area = info.rcWork;
    // The window is moved back inside the monitor's work area, right and bottom edges first and
    // then left and top. A window larger than the area keeps its top-left corner visible. Example:
    // an area of 0..1920 and a window at 1800 that is 400 wide give x = 1520.
    LONG x = std::min(window.left, area.right - (window.right - window.left));
    LONG y = std::min(window.top, area.bottom - (window.bottom - window.top));
    x = std::max(x, area.left);
    y = std::max(y, area.top);
    if (x != window.left || y != window.top)
        SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEffectDialog::ReconcileDcOffsetDepth()
{
    ComRef<IDcOffsetSettings> settings;
    if (FAILED(m_filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid())))
        return;
    int stored = 0, value = 0;
    settings->GetBitDepth(&stored);
    settings->GetValue(&value);
    const int depth = m_document->GetBitsPerSample();
    if (stored == depth)
        return;
    // Rescales the stored value to the new depth; pairs not listed keep the value. Stored 8, value
    // 3, depth 16 gives 768. Stored 16, value -300, depth 8 gives -1.
    double converted = value;
    if (stored == 8 && depth == 16)
        converted = value * 256.0;
    else if (stored == 8 && depth == 32)
        converted = value * 78.125;
    else if (stored == 16 && depth == 8)
        converted = value / 256; // integer division: toward zero
    else if (stored == 16 && depth == 32)
        converted = value * 0.30517578125;
    else if (stored == 32 && depth == 8)
        converted = value * 0.0127;
    else if (stored == 32 && depth == 16)
        converted = value * 3.2767;
    settings->SetBitDepth(depth);
    // Truncates toward zero: stored 32, value 100, depth 16 gives 327.67, which is saved as 327.
    settings->SetValue(static_cast<int>(converted)); // truncated
}

// button is 0 for Preview, 1 for OK and 2 for New Window, indexing the three tables. A result of 0
// means no command, and every caller then stops.
LONG CEffectDialog::ChooseCommand(int button)
{
    static const LONG plain[] = {kCmdPreview, kCmdApply, kCmdNewWindow};
    static const LONG twoPass[] = {kCmdPreviewTwoPass, kCmdApplyTwoPass, kCmdNewWindowTwoPass};
    static const LONG newTracks[] = {kCmdPreview, kCmdApplyToNewTracks, kCmdNewWindow};
    if (IsRow(kRowDcOffset)) {
        ComRef<IDcOffsetSettings> settings;
        int mode = 0;
        if (FAILED(m_filter->QueryInterface(__uuidof(IDcOffsetSettings), settings.OutVoid())))
            return 0;
        settings->GetMode(&mode);
        // DC offset in mode 0 takes the two-pass commands; any other mode takes the plain ones.
        return mode ? plain[button] : twoPass[button];
    }
    if (IsRow(kRowNormalize) || IsRow(kRowChannelNormalize))
        return twoPass[button];
    if (IsRow(kRowTimeStretch)) {
        ComRef<ITimeStretchSettings> settings;
        if (FAILED(m_filter->QueryInterface(__uuidof(ITimeStretchSettings), settings.OutVoid())))
            return 0;
        // Time stretch and pitch shift are told whether this run is a preview. As a side effect,
        // every call (RebuildChain's too) sets that mode.
        settings->SetPreviewMode(button == 0 ? 1 : 0);
        return plain[button];
    }
    if (IsRow(kRowPitchShift)) {
        ComRef<IPitchShiftSettings> settings;
        if (FAILED(m_filter->QueryInterface(__uuidof(IPitchShiftSettings), settings.OutVoid())))
            return 0;
        settings->SetPreviewMode(button == 0 ? 1 : 0);
        return plain[button];
    }
    // The channel conversions apply into new tracks; their Preview and New Window commands stay
    // plain.
    if (IsRow(kRowMonoToStereo) || IsRow(kRowStereoToMono))
        return newTracks[button];
    return plain[button];
}

void CEffectDialog::PostCommand(LONG code, HWND progress)
{
    // The last argument is true only for the preview, two-pass preview and render commands.
    m_worker->PostCommand(code, progress, code == kCmdPreview || code == kCmdPreviewTwoPass || code == kCmdRender);
}

void CEffectDialog::EnableButtons(BOOL enable)
{
    for (int id : {IDOK, IDCANCEL, IDC_EFFECT_NEW_WINDOW})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable);
}

HWND CEffectDialog::OpenProgress()
{
    m_progressWindow = GetEffectProgramHost().OpenProgressDialog(this);
    return m_progressWindow;
}

void CEffectDialog::CloseProgress()
{
    GetEffectProgramHost().CloseProgressDialog();
    m_progressWindow = nullptr;
}

void CEffectDialog::WaitForWorker()
{
    if (m_progressWindow)
        ::SetFocus(m_progressWindow);
    // Focus goes to the progress window first. The host then waits on the worker's done event.
    GetEffectProgramHost().WaitForHandle(m_worker->doneEvent);
}

void CEffectDialog::SendProgress(WPARAM code, LONG value)
{
    const std::string text = Text(kIdsProcessing);
    // Only code 1 carries the "Processing..." text. The codes used are 1 at the start, 4 with 100
    // on success and 6 on failure.
    m_worker->SendProgress(code, code == 1 ? text.c_str() : nullptr, value, 0, nullptr);
}

void CEffectDialog::OnPreview()
{
    if (!CanCreateAudioRenderer()) {
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(kKvErrorNoPlaybackDevice), MB_OK);
        return;
    }
    // A target shorter than kShortestPreview frames is refused before any chain work.
    if (m_targetLength < kShortestPreview) {
        ShowStop(IDS_PREVIEW_TOO_SHORT, MB_ICONSTOP);
        return;
    }
    HWND button = ::GetDlgItem(m_hWnd, IDC_EFFECT_PREVIEW);
    ::EnableWindow(button, FALSE);
    CString caption;
    GetDlgItemText(IDC_EFFECT_PREVIEW, caption);
    // The button's caption is its state: "Preview" starts and any other caption stops. The button
    // stays disabled meanwhile, so a second click cannot come in.
    if (caption == Text(IDS_PREVIEW).c_str())
        RunPreviewStart();
    else
        StopPreview();
    ::EnableWindow(button, TRUE);
    ::SetFocus(button);
}

void CEffectDialog::RunPreviewStart()
{
    // After a successful start, OK, Cancel and New Window stay disabled until Stop, the preview's
    // end or a worker error enables them again.
    EnableButtons(FALSE);
    OpenProgress();
    EnableWindow(FALSE);
    // Rebuilt as a preview, so the filter is left out when OFF is checked.
    RebuildChain(TRUE);
    const LONG command = ChooseCommand(0);
    if (!command) {
        CloseProgress();
        EnableWindow(TRUE);
        EnableButtons(TRUE);
        return;
    }
    PostCommand(command, m_hWnd);
    SendProgress(1, 0);
    WaitForWorker();
    EnableWindow(TRUE);
    if (FAILED(m_worker->result)) {
        SendProgress(6, 0);
        EnableButtons(TRUE);
    } else {
        SendProgress(4, 100);
        SetDlgItemText(IDC_EFFECT_PREVIEW, Text(IDS_PREVIEW_STOP).c_str());
    }
    CloseProgress();
}

void CEffectDialog::StopPreview()
{
    CWaitCursor wait;
    m_worker->StopGraph(0);
    SetDlgItemText(IDC_EFFECT_PREVIEW, Text(IDS_PREVIEW).c_str());
    EnableButtons(TRUE);
}

HRESULT CEffectDialog::RebuildChain(BOOL preview)
{
    if (!m_running || !m_worker)
        return E_FAIL;
    const bool on = IsDlgButtonChecked(IDC_EFFECT_ON) == BST_CHECKED;
    // A playing graph is stopped before the chain changes and started again after, so an ON/OFF
    // toggle during a preview is heard at once.
    const bool playing = !m_worker->IsSourceStopped();
    if (playing)
        m_worker->StopGraph(0);
    m_worker->DisconnectChain();
    m_worker->RemoveEffectFilters();
    // Only a preview with OFF checked runs without the filter; OK and New Window always put it in.
    if (!(preview && !on)) {
        HRESULT hr = m_worker->AddEffectFilter(m_filter.Get(), FALSE);
        if (FAILED(hr)) {
            ShowStop(IDS_PLUGIN_LOAD_FAILED, MB_ICONSTOP);
            return hr;
        }
    }
    if (!playing)
        return S_OK;
    OpenProgress();
    EnableWindow(FALSE);
    // The normalisers always restart in two passes. Other effects do so only when ChooseCommand
    // picks two-pass, which is DC offset in mode 0.
    if (IsRow(kRowNormalize) || IsRow(kRowChannelNormalize) || ChooseCommand(0) == kCmdPreviewTwoPass)
        m_worker->RepostPreviewTwoPass();
    else
        m_worker->RepostPreview();
    SendProgress(1, 0);
    WaitForWorker();
    EnableWindow(TRUE);
    if (FAILED(m_worker->result)) {
        SendProgress(6, 0);
        StopPreview(); // the caption comes back to "&Preview"
    } else {
        SendProgress(4, 100);
    }
    CloseProgress();
    return S_OK;
}

void CEffectDialog::OnBypassToggle()
{
    RebuildChain(TRUE);
}

// Runs the job OK (mode 1) or New Window (mode 2) asks for, the dialog disabled and
// the progress shown; false when the selection gives no job.
bool CEffectDialog::RunWorkerJob(int mode, HRESULT* hr)
{
    OpenProgress();
    EnableWindow(FALSE);
    // Any preview is stopped first, so RebuildChain(FALSE) finds nothing playing and only puts the
    // filter back in.
    m_worker->StopGraph(0);
    RebuildChain(FALSE);
    // The worker gets the history and document so that CompleteOnMainThread can change the
    // document.
    m_worker->history = m_document->GetHistory();
    m_worker->document = m_document;
    m_worker->SetSource(m_engine.Get());
    const LONG command = ChooseCommand(mode);
    if (!command) {
        CloseProgress();
        EnableWindow(TRUE);
        return false;
    }
    // Reports go to the report window, unlike a preview, which reports to the dialog.
    PostCommand(command, m_reportWindow);
    SendProgress(1, 0);
    WaitForWorker();
    // What changes the document happens here, on this thread.
    *hr = m_worker->CompleteOnMainThread();
    return true;
}

void CEffectDialog::OnOK()
{
    HRESULT hr = S_OK;
    if (!RunWorkerJob(1, &hr))
        return;
    // On the no-job path, RunWorkerJob has already closed the progress and enabled the dialog, so
    // only this path does it here.
    EnableWindow(TRUE);
    if (FAILED(hr)) {
        SendProgress(6, 0);
    } else {
        SendProgress(4, 100);
        // Learning a noise profile changes nothing in the document.
        if (!IsRow(kRowNoiseProfile))
            m_document->SetModifiedFlag(TRUE);
    }
    CloseProgress();
    if (FAILED(hr)) {
        // The learner's own code has no text of the program's: say what the user can change.
        if (IsRow(kRowNoiseProfile) && hr == kSpLrNothingLearnt)
            ShowStop(IDS_NOISE_PROFILE_TOO_SHORT, MB_ICONEXCLAMATION);
        else
            GetEffectProgramHost().ShowErrorBox(hr, Text(kIdsEffectName).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // Settings are saved only after success, so a failed run leaves the last saved ones in place.
    SaveLastSettings();
    EndDialog(IDOK);
}

void CEffectDialog::DeleteWrittenFiles()
{
    // Removes the data and peak files the failed run wrote; empty names are skipped.
    for (const std::string& name : {m_worker->WrittenDataFile(), m_worker->WrittenPeakFile()})
        if (!name.empty())
            ::DeleteFileA(name.c_str());
}

void CEffectDialog::OnNewWindow()
{
    HRESULT hr = S_OK;
    if (!RunWorkerJob(2, &hr))
        return;
    if (FAILED(hr)) {
        GetEffectProgramHost().ShowErrorBox(hr, Text(kIdsEffectName).c_str(), MB_ICONEXCLAMATION);
        EnableWindow(TRUE);
        SendProgress(6, 0);
        CloseProgress();
        DeleteWrittenFiles();
        return;
    }
    CNyMultiTrackDoc* created = DocWiring::CreateNewDocument();
    // Without a new document, E_FAIL takes the failure path, and a document that was created is
    // closed again there.
    hr = created ? m_worker->OpenResultAsNewDocument(created, m_document->GetBitsPerSample()) : E_FAIL;
    EnableWindow(TRUE);
    if (FAILED(hr)) {
        if (created)
            created->OnCloseDocument();
        SendProgress(6, 0);
        CloseProgress();
        GetEffectProgramHost().ShowErrorBox(hr, Text(kIdsEffectName).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    // The new document's modified flag is made to follow its history.
    created->SyncModifiedWithHistory();
    // The new window shows the result whole, not at the zoom it took while empty.
    DocWiring::RefreshAfterEdit(created, kCmdViewFitToWindow);
    SendProgress(4, 100);
    CloseProgress();
    SaveLastSettings();
    EndDialog(IDOK);
}

LRESULT CEffectDialog::OnWorkerError(WPARAM, LPARAM lParam)
{
    const HRESULT code = static_cast<HRESULT>(lParam);
    // A missing device and a failed connection get their own messages, and any other code is
    // reported as the plug-in failing to connect. Each case then returns Preview to its start
    // caption and enables the buttons.
    if (code == kNoAudioDevice) {
        ShowStop(IDS_NO_PLAYBACK_DEVICE, MB_ICONSTOP);
    } else if (code == kCannotPlay) {
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(kPlaybackOpenFailed), MB_OK | MB_ICONEXCLAMATION);
    } else {
        ShowStop(IDS_PLUGIN_CONNECT_FAILED, MB_ICONSTOP);
    }
    SetDlgItemText(IDC_EFFECT_PREVIEW, Text(IDS_PREVIEW).c_str());
    EnableButtons(TRUE);
    return 0;
}

// A preview that has played to its end leaves the dialog idle, as Stop does: it went on reading
// "Sto&p" with OK and Cancel disabled over silence. An end that comes in while a restart (ON or
// OFF) waits, or after it, is not this preview's.
LRESULT CEffectDialog::OnPreviewEnd(WPARAM, LPARAM)
{
    CString caption;
    GetDlgItemText(IDC_EFFECT_PREVIEW, caption);
    // Ignored while the dialog is disabled (a restart is waiting on the worker), when the button
    // no longer reads Stop, or while the source still plays.
    if (!IsWindowEnabled() || caption != Text(IDS_PREVIEW_STOP).c_str() || !m_worker || !m_worker->IsSourceStopped())
        return 0;
    SetDlgItemText(IDC_EFFECT_PREVIEW, Text(IDS_PREVIEW).c_str());
    EnableButtons(TRUE);
    return 0;
}

void CEffectDialog::OnCancel()
{
    // Cancel and Close do nothing until Execute has set m_running.
    if (!m_running)
        return;
    EndDialog(IDCANCEL);
    // UpdateWindow makes the report window repaint at once.
    if (m_reportWindow)
        ::UpdateWindow(m_reportWindow);
}

void CEffectDialog::OnClose()
{
    OnCancel();
}

void CEffectDialog::OnHelp()
{
    ShowPageHelp(HELP_CONTEXT);
}

void CEffectDialog::OnSize(UINT type, int cx, int cy)
{
    // The base handling runs first; only cx is needed to place the column.
    Default();
    (void)type;
    (void)cy;
    HWND ok = ::GetDlgItem(m_hWnd, IDOK);
    if (!ok)
        return;
    RECT okRect{};
    ::GetWindowRect(ok, &okRect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&okRect), 2);
    // OK's right edge is kept 16 pixels from the client's right edge. dx is how far OK must move,
    // and every control of the column moves by the same amount, so their spacing stays the same.
    const int dx = (cx - 16) - okRect.right;
    if (dx == 0)
        return;
    for (int id : kColumn) {
        HWND control = ::GetDlgItem(m_hWnd, id);
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&r), 2);
        ::SetWindowPos(control, nullptr, r.left + dx, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    Invalidate();
}

void CEffectDialog::OnDestroy()
{
    // The current page is deactivated while its windows still exist, before the base class
    // destroys the dialog.
    DeactivateCurrentPage();
    CDialog::OnDestroy();
}

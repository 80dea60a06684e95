// The generator dialog: its life around the worker, the length and its unit, Preview and OK.
#include "GeneratorDialog.h"

#include "AudioRenderer.h"
#include "CoreStrings.h"
#include "EffectIds.h"
#include "EffectModuleTable.h"
#include "EffectPresetStore.h"
#include "EffectProgramHost.h"
#include "ErrorText.h"
#include "GeneratorIds.h"
#include "GeneratorRenderWorker.h"
#include "NumberText.h"
#include "GeneratorSlots.h"
#include "KsMultiTrack.h"
#include "KvSESiln.h"
#include "ModuleObjects.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "PanesIds.h"
#include "ResourceModule.h"
#include "Settings.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

constexpr UINT kIdsEffect = 21017;     // "Effect"
constexpr UINT kIdsProcessing = 20346; // "Processing..."

// The buffer starts zeroed, so a missing resource gives an empty string; longer texts are cut to
// 511 characters.
std::string Text(UINT id)
{
    char text[512] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// The class id as braced GUID text in the ANSI code page; it names the settings section, so each
// generator class keeps its own length and unit.
std::string ClassText(const CLSID& id)
{
    wchar_t wide[64] = {};
    char text[64] = {};
    ::StringFromGUID2(id, wide, 64);
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// Both corners are mapped together, giving the control's rectangle in the dialog's client
// coordinates.
RECT ChildRect(HWND parent, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(parent, id), &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// The longest length the field can show: its frames times 10^7 (its time in 100 ns units)
// still fit in 64 bits.
constexpr double kLongestFrames = 9.2e11;

// The frames a length in the unit names, as a real number (no overflow, any value).
double FramesNamed(double rate, int unit, double value)
{
    return unit == kUnitSeconds ? value * rate : unit == kUnitMilliseconds ? value * rate / 1000.0 : value;
}

// These move together vertically when the page frame changes height; the buttons in kButtons move
// only horizontally.
const int kLengthRow[] = {IDC_GENERATOR_LENGTH_LABEL, IDC_GENERATOR_LENGTH, IDC_GENERATOR_UNIT};
const int kButtons[] = {IDOK, IDCANCEL, IDC_GENERATOR_PREVIEW, IDC_GENERATOR_HELP};

} // namespace

int64_t GeneratorTextToSamples(const AudioFormat& format, int unit, double value)
{
    // A negative or no number is one sample, and a length past the longest the field shows is
    // that longest: converted, either would overflow (typed, or read back from a damaged profile).
    if (!(value > 0))
        return 1;
    // The check is done in double, so even a huge typed value is compared without overflowing
    // first.
    if (FramesNamed(static_cast<double>(format.samplesPerSec), unit, value) > kLongestFrames)
        return static_cast<int64_t>(kLongestFrames);
    // The time to the nearest 100 ns, finer than any sample: truncated, 0.41 s came to
    // 4099999 units, a sample short of 0.41 s at 44100 Hz.
    int64_t samples;
    switch (unit) {
    case kUnitSeconds:
        // 0.41 s becomes 4100000 units before TimeToFrames converts it at the format's rate.
        samples = format.TimeToFrames(static_cast<int64_t>(std::floor(value * 10000000.0 + 0.5)));
        break;
    case kUnitMilliseconds:
        samples = format.TimeToFrames(static_cast<int64_t>(std::floor(value * 10000.0 + 0.5)));
        break;
    default:
        // A sample count is truncated toward zero, so 0.5 becomes 0 and then 1 below.
        samples = static_cast<int64_t>(value);
        break;
    }
    // Any length that rounds to zero frames still generates one sample.
    return samples < 1 ? 1 : samples;
}

double GeneratorSamplesToValue(const AudioFormat& format, int unit, int64_t samples)
{
    switch (unit) {
    case kUnitSeconds:
        // FramesToTime gives 100 ns units: seconds multiply by 10^−7 and milliseconds by 10^−4.
        return static_cast<double>(format.FramesToTime(samples)) * 1e-7;
    case kUnitMilliseconds:
        return static_cast<double>(format.FramesToTime(samples)) * 1e-4;
    default:
        return static_cast<double>(samples);
    }
}

std::string GeneratorLengthText(int unit, double value)
{
    char text[64] = {};
    // Seconds show three decimals and milliseconds one; sample counts are printed whole,
    // truncated.
    if (unit == kUnitSeconds)
        std::snprintf(text, sizeof text, "%2.3f", value);
    else if (unit == kUnitMilliseconds)
        std::snprintf(text, sizeof text, "%2.1f", value);
    else
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

BEGIN_MESSAGE_MAP(CGeneratorDialog, CSkinnedPageDialog)
    ON_NOTIFY(TCN_SELCHANGE, IDC_GENERATOR_TABS, OnSelChangeTab)
    ON_BN_CLICKED(IDC_GENERATOR_PREVIEW, OnPreview)
    ON_BN_CLICKED(IDC_GENERATOR_HELP, OnHelp)
    ON_CBN_SELCHANGE(IDC_GENERATOR_UNIT, OnUnitChange)
    ON_EN_KILLFOCUS(IDC_GENERATOR_LENGTH, OnLengthKillFocus)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CGeneratorDialog::CGeneratorDialog(CWnd* parent) : CSkinnedPageDialog(IDD_GENERATOR, parent) {}

CGeneratorDialog::~CGeneratorDialog()
{
    // The property pages are released before the generator they were created for.
    ReleasePages();
    m_generator.Reset();
}

void CGeneratorDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_GENERATOR_UNIT, m_unitList);
    DDX_Control(dx, IDC_GENERATOR_TABS, m_tabs);
}

bool CGeneratorDialog::IsSilence() const
{
    return m_classId == CLSID_KvSESiln;
}

AudioFormat CGeneratorDialog::Format() const
{
    AudioFormat format;
    // A one-channel format at the engine's rate and bits; it is used only to convert lengths
    // between units.
    format.Set(m_rate, m_bits, 1);
    return format;
}

std::string CGeneratorDialog::SettingsSection() const
{
    return "Effecters\\Generator\\" + ClassText(m_classId);
}

HRESULT CGeneratorDialog::LoadPlugin(const EffectModuleEntry& row, CNyMultiTrackDoc* document, HWND mainWindow)
{
    m_command = row.commandId;
    m_moduleFile = row.moduleFile;
    m_classId = row.classId;
    m_caption = row.displayName;
    m_document = document;
    m_mainWindow = mainWindow;
    m_engine = ComRef<IMtTrackSet>::Share(document ? document->GetTrackSet() : nullptr);
    // No document or no track set fails before the worker or the module is created.
    if (!m_engine)
        return E_FAIL;
    m_worker = new (std::nothrow) CGeneratorRenderWorker;
    if (!m_worker)
        return E_OUTOFMEMORY;
    // Every return from here on, including the one after DoModal, stops the worker's graph,
    // disconnects the generator and deletes the worker, so the worker never outlives this call.
    struct Worker {
        CGeneratorDialog* d;
        ~Worker()
        {
            if (!d->m_worker)
                return;
            d->m_worker->StopGraph(FALSE);
            d->m_worker->DisconnectGenerator();
            delete d->m_worker;
            d->m_worker = nullptr;
        }
    } worker{this};

    m_engine->GetSamplesPerSec(&m_rate);
    m_engine->GetBitsPerSample(&m_bits);
    ComRef<IMtSelection> selection;
    // Without the selection interface, the selection fields keep the values they already had.
    if (SUCCEEDED(m_engine->QueryInterface(__uuidof(IMtSelection), selection.OutVoid()))) {
        LONGLONG length = 0, start = 0, end = 0;
        selection->GetLength(&length);
        selection->GetRange(&start, &end);
        m_selLength = length;
        m_selStart = start;
        m_selEnd = end;
    }
    HRESULT hr = m_worker->Start();
    if (FAILED(hr))
        return hr;
    hr = CreateModuleObject(m_moduleFile.c_str(), m_classId, IID_IBaseFilter, m_generator.OutVoid(), &m_module);
    // Success without an object is treated as a failure.
    if (SUCCEEDED(hr) && !m_generator)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = m_worker->SetGenerator(m_generator.Get());
    // Any load or connect failure shows the load-failed message; the guard above then tears the
    // worker down.
    if (FAILED(hr)) {
        m_generator.Reset();
        ShowStop(IDS_PLUGIN_LOAD_FAILED, MB_ICONSTOP);
        return hr;
    }
    m_worker->generatorCommand = m_command;
    m_worker->engine = m_engine.Get();
    m_worker->document = m_document;
    // Only these two command ids, and only with a slot table, have the engine's sample rate pushed
    // into the generator.
    if (const GeneratorSlots* slots = FindGeneratorSlots(m_command))
        if (m_command == 2019 || m_command == 2020)
            slots->setSampleRate(m_generator.Get(), m_rate);
    // The modal result is not returned: a loaded generator answers the load's code whether the
    // user pressed OK or Cancel.
    DoModal();
    return hr;
}

BOOL CGeneratorDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_caption.c_str());
    for (UINT id : {IDS_TIMEUNIT_SECONDS, IDS_TIMEUNIT_MILLISECONDS, IDS_TIMEUNIT_SAMPLES})
        m_unitList.AddString(Text(id).c_str());
    m_unitList.SetCurSel(0);
    MakeBackground();
    // The generator's saved state is loaded before its property pages are created from it.
    LoadLastState();
    LoadLength();
    CreatePropertyPages(m_generator.Get(), m_module);
    if (IsSilence())
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GENERATOR_PREVIEW), FALSE);
    // LayOut reads the tab items and the first page's size, so it must run after
    // CreatePropertyPages.
    LayOut();
    if (!IsSilence())
        ShowPage(0);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_GENERATOR_HELP), !m_pages.empty());
    CenterWindow(AfxGetMainWnd());
    return TRUE;
}

// The tabs over the page frame, which takes the first page's size; the length row under it
// and the buttons to its right. The silence generator has neither tabs nor page.
void CGeneratorDialog::LayOut()
{
    const RECT frame = ChildRect(m_hWnd, IDC_GENERATOR_PAGE_FRAME);
    const RECT tabs = ChildRect(m_hWnd, IDC_GENERATOR_TABS);
    // Without pages, the tab strip and page frame are removed and the length row moves up by their
    // whole height.
    if (IsSilence() || m_pages.empty()) {
        m_tabs.ShowWindow(SW_HIDE);
        const int dy = -(frame.bottom - tabs.top);
        MoveControls(kLengthRow, std::size(kLengthRow), 0, dy);
        // Shorter by the page, but never cutting the button column.
        const int margin = tabs.top;
        const int bottom = std::max(ChildRect(m_hWnd, IDC_GENERATOR_LENGTH).bottom,
                                    ChildRect(m_hWnd, IDC_GENERATOR_HELP).bottom) + margin;
        RECT window{}, client{};
        GetWindowRect(&window);
        GetClientRect(&client);
        // The window changes height by the difference between the needed client bottom and the
        // current one.
        SetWindowPos(nullptr, 0, 0, window.right - window.left, window.bottom - window.top + bottom - client.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    // The strip as wide as its tabs, each tab a little wider than its title.
    int stripWidth = 4, tabHeight = tabs.bottom - tabs.top;
    for (int i = 0, n = m_tabs.GetItemCount(); i < n; ++i) {
        RECT item{};
        m_tabs.GetItemRect(i, &item);
        stripWidth += item.right - item.left;
        tabHeight = std::max<int>(tabHeight, item.bottom - item.top);
    }
    PROPPAGEINFO info{};
    info.cb = sizeof info;
    SIZE page{frame.right - frame.left, frame.bottom - frame.top};
    // A page that gives no size, or a zero size, keeps the frame's size from the template.
    if (SUCCEEDED(m_pages[0]->GetPageInfo(&info)) && info.size.cx > 0 && info.size.cy > 0)
        page = info.size;
    // The strings returned by GetPageInfo belong to the caller; when the call failed they are
    // still null from the zeroed struct.
    for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile})
        ::CoTaskMemFree(text);
    page.cx = std::max<LONG>(page.cx, stripWidth);
    m_tabs.MoveWindow(frame.left, tabs.top, stripWidth, tabHeight, FALSE);
    const int top = tabs.top + tabHeight;
    ::MoveWindow(::GetDlgItem(m_hWnd, IDC_GENERATOR_PAGE_FRAME), frame.left, top, page.cx, page.cy, FALSE);
    // The amounts the frame grew: a 300-wide frame holding a 350-wide page moves the buttons 50
    // right and widens the window by 50.
    const int dx = (frame.left + page.cx) - frame.right;
    const int dy = (top + page.cy) - frame.bottom;
    MoveControls(kLengthRow, std::size(kLengthRow), 0, dy);
    MoveControls(kButtons, std::size(kButtons), dx, 0);
    RECT window{};
    GetWindowRect(&window);
    SetWindowPos(nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CGeneratorDialog::MoveControls(const int* ids, size_t count, int dx, int dy)
{
    for (size_t i = 0; i < count; ++i) {
        const RECT r = ChildRect(m_hWnd, ids[i]);
        ::SetWindowPos(::GetDlgItem(m_hWnd, ids[i]), nullptr, r.left + dx, r.top + dy, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CGeneratorDialog::LoadLastState()
{
    // A missing or foreign state leaves the generator at its defaults, silently.
    LoadEffectState(m_generator.Get(), kLastSettingsName);
}

void CGeneratorDialog::SaveLastState()
{
    SaveEffectState(m_generator.Get(), kLastSettingsName);
    const std::string section = SettingsSection();
    // The length is stored as text in the current unit, and the unit beside it, so LoadLength
    // parses it back in the same unit.
    const std::string text = GeneratorLengthText(m_unit, GeneratorSamplesToValue(Format(), m_unit, m_length));
    SetSettingString(section.c_str(), "Length", text.c_str());
    SetSettingInt(section.c_str(), "Unit", m_unit);
}

void CGeneratorDialog::LoadLength()
{
    const std::string section = SettingsSection();
    m_unit = GetSettingInt(section.c_str(), "Unit", kUnitSeconds);
    // A stored unit outside the known range falls back to seconds.
    if (m_unit < kUnitSeconds || m_unit > kUnitSamples)
        m_unit = kUnitSeconds;
    // A selection of two or more samples sets the length; otherwise the saved length is used, or
    // one second (m_rate samples) when none is saved.
    if (m_selLength < 2) {
        std::string text;
        GetSettingString(section.c_str(), "Length", "", &text);
        if (!text.empty()) {
            m_length = GeneratorTextToSamples(Format(), m_unit, std::atof(text.c_str()));
        } else {
            m_unit = kUnitSeconds;
            m_length = m_rate;
        }
    } else {
        m_length = m_selLength;
    }
    SetLengthText(m_unit, GeneratorSamplesToValue(Format(), m_unit, m_length));
    // The unit value is used directly as the list index, here and in OnUnitChange.
    m_unitList.SetCurSel(m_unit);
}

int64_t CGeneratorDialog::GetLengthSamples(int unit)
{
    HWND edit = ::GetDlgItem(m_hWnd, IDC_GENERATOR_LENGTH);
    // An unedited field returns the stored length instead of re-parsing its rounded text: 44101
    // samples at 44100 Hz shows 1.000 s, which would read back as 44100.
    if (!::SendMessageA(edit, EM_GETMODIFY, 0, 0))
        return m_length;
    char text[64] = {};
    ::GetWindowTextA(edit, text, sizeof text);
    // Text with no number in it leaves the length as it was; so does a number with more after
    // it ("2,5" typed with a decimal comma is no 2 seconds).
    double value = 0;
    if (!ParseWholeNumber(text, value))
        return m_length;
    // So does a length too long to count: it wrapped to another length, or to one sample.
    if (!(FramesNamed(static_cast<double>(m_rate), unit, value) <= kLongestFrames))
        return m_length;
    return GeneratorTextToSamples(Format(), unit, value);
}

void CGeneratorDialog::SetLengthText(int unit, double value)
{
    SetDlgItemText(IDC_GENERATOR_LENGTH, GeneratorLengthText(unit, value).c_str());
}

void CGeneratorDialog::OnSelChangeTab(NMHDR*, LRESULT* result)
{
    ShowPage(m_tabs.GetCurSel());
    *result = 0;
}

void CGeneratorDialog::OnUnitChange()
{
    const int unit = m_unitList.GetCurSel();
    if (unit < 0 || unit == m_unit)
        return;
    // A typed length is taken in the unit it was typed in (the edit has not always lost the
    // focus before the unit changes).
    m_length = GetLengthSamples(m_unit);
    m_unit = unit;
    SetLengthText(unit, GeneratorSamplesToValue(Format(), unit, m_length));
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_GENERATOR_LENGTH), EM_SETMODIFY, FALSE, 0);
}

void CGeneratorDialog::OnLengthKillFocus()
{
    m_length = GetLengthSamples(m_unit);
    SetLengthText(m_unit, GeneratorSamplesToValue(Format(), m_unit, m_length));
    ::SendMessageA(::GetDlgItem(m_hWnd, IDC_GENERATOR_LENGTH), EM_SETMODIFY, FALSE, 0);
}

void CGeneratorDialog::EnableCommandButtons(BOOL enable)
{
    for (int id : {IDOK, IDCANCEL, IDC_GENERATOR_HELP})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), enable && (id != IDC_GENERATOR_HELP || !m_pages.empty()));
}

void CGeneratorDialog::OnPreview()
{
    if (!CanCreateAudioRenderer()) {
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(kKvErrorNoPlaybackDevice), MB_OK);
        return;
    }
    CString caption;
    GetDlgItemText(IDC_GENERATOR_PREVIEW, caption);
    // The button's caption is the preview state: any caption other than the Preview text means a
    // preview is playing.
    if (!(caption == Text(IDS_PREVIEW).c_str())) {
        // Playing: the press stops it; the wait of the press that started it ends.
        m_worker->StopGraph(FALSE);
        SetDlgItemText(IDC_GENERATOR_PREVIEW, Text(IDS_PREVIEW).c_str());
        EnableCommandButtons(TRUE);
        return;
    }
    // The field's length is pushed into the generator before each preview, so it plays the length
    // shown.
    m_length = GetLengthSamples(m_unit);
    SetGeneratorLength(m_command, m_generator.Get(), m_length);
    EnableCommandButtons(FALSE);
    SetDlgItemText(IDC_GENERATOR_PREVIEW, Text(IDS_PREVIEW_STOP).c_str());
    m_worker->PostPreview(m_hWnd);
    // While this flag is set, OnCancel stops the graph; during the wait below, a second press
    // takes the branch above and ends it.
    m_previewing = true;
    WaitDispatching(m_worker->doneEvent, m_hWnd);
    m_previewing = false;
    const HRESULT hr = m_worker->CompleteOnMainThread();
    EnableCommandButtons(TRUE);
    SetDlgItemText(IDC_GENERATOR_PREVIEW, Text(IDS_PREVIEW).c_str());
    // A preview that could not play says why (a stop by the user shows nothing).
    if (FAILED(hr))
        GetEffectProgramHost().ShowErrorBox(hr, nullptr, MB_ICONEXCLAMATION);
}

void CGeneratorDialog::OnOK()
{
    // The length before rendering decides whether the view zooms to fit: only a document that was
    // empty does.
    const int64_t lengthBefore = m_document->GetLength();
    m_length = GetLengthSamples(m_unit);
    SetGeneratorLength(m_command, m_generator.Get(), m_length);
    IEffectProgramHost& host = GetEffectProgramHost();
    HWND progress = host.OpenProgressDialog(this);
    EnableWindow(FALSE);
    // Any preview graph is stopped before the worker is given the history, engine and document for
    // the render.
    m_worker->StopGraph(FALSE);
    m_worker->history = m_document->GetHistory();
    m_worker->engine = m_engine.Get();
    m_worker->document = m_document;
    // Progress goes to the progress window when one opened, else to the main window.
    m_worker->PostRender(progress ? progress : m_mainWindow);
    m_worker->SendProgress(1, Text(kIdsProcessing).c_str(), 0, 0, nullptr);
    if (progress)
        ::SetFocus(progress);
    host.WaitForHandle(m_worker->doneEvent);
    // The files go into the document here, on the main thread.
    const HRESULT hr = m_worker->CompleteOnMainThread();
    // Only S_OK marks the document modified and refreshes the view; other success codes skip that
    // and still close the dialog.
    if (hr == S_OK) {
        m_document->SetModifiedFlag(TRUE);
        if (CNyMultiTrackView* view = dynamic_cast<CNyMultiTrackView*>(m_document->GetMultiTrackView())) {
            if (lengthBefore <= 0)
                view->ZoomToFit(0, 0);
            view->UpdateStatusText();
            view->RecalcLayout();
            view->UpdateScrollBars();
        }
    }
    EnableWindow(TRUE);
    // The last progress stage and percentage differ for success and failure.
    m_worker->SendProgress(SUCCEEDED(hr) ? 4 : 6, nullptr, SUCCEEDED(hr) ? 100 : 0, 0, nullptr);
    host.CloseProgressDialog();
    // The generator's state and the length are saved even when the render failed.
    SaveLastState();
    // On failure the error is shown and the dialog stays open for another try.
    if (FAILED(hr)) {
        host.ShowErrorBox(hr, Text(kIdsEffect).c_str(), MB_ICONEXCLAMATION);
        return;
    }
    CDialog::OnOK();
}

void CGeneratorDialog::OnCancel()
{
    // The close box stays live while a preview plays: the sound ends with the dialog.
    if (m_previewing)
        m_worker->StopGraph(FALSE);
    CDialog::OnCancel();
    // The main window is repainted at once so the area the dialog covered is redrawn.
    if (m_mainWindow)
        ::RedrawWindow(m_mainWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CGeneratorDialog::OnHelp()
{
    ShowPageHelp(HELP_CONTENTS);
}

void CGeneratorDialog::OnDestroy()
{
    // The shown page is deactivated while the dialog's window still exists.
    DeactivateCurrentPage();
    CDialog::OnDestroy();
}

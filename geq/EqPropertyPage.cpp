/*
 * Two property pages share one base that binds to an IGraphicEq object and mirrors its eleven
 * parameters, each in tenths of a dB, into skinned sliders and edit boxes. User changes are
 * written back through the getter and setter tables. Each final class's constructor calls
 * InitPage. OnConnect then reads the filter's values, OnActivate builds the controls, and
 * OnReceiveMessage routes commands and scrolls, with WM_DESTROY undoing the set-up. m_dialog is
 * null while no window exists, and methods that touch controls check it first. The two pages
 * differ only in ApplyMode.
 */
#include "EqPropertyPage.h"

#include "EqResource.h"
#include "GraphicEqParams.h"
#include "NumberText.h"
#include "PageSkin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace geq {

namespace {

using Getter = HRESULT (STDMETHODCALLTYPE IGraphicEq::*)(int*);
using Setter = HRESULT (STDMETHODCALLTYPE IGraphicEq::*)(int);

// Entry k of both tables serves m_records[k]; the last entry is the master, so k runs from 0 to
// kSliderCount - 1.
const Getter kGetters[kSliderCount] = {&IGraphicEq::GetBand1,  &IGraphicEq::GetBand2, &IGraphicEq::GetBand3,
                                       &IGraphicEq::GetBand4,  &IGraphicEq::GetBand5, &IGraphicEq::GetBand6,
                                       &IGraphicEq::GetBand7,  &IGraphicEq::GetBand8, &IGraphicEq::GetBand9,
                                       &IGraphicEq::GetBand10, &IGraphicEq::GetMaster};
const Setter kSetters[kSliderCount] = {&IGraphicEq::SetBand1,  &IGraphicEq::SetBand2, &IGraphicEq::SetBand3,
                                       &IGraphicEq::SetBand4,  &IGraphicEq::SetBand5, &IGraphicEq::SetBand6,
                                       &IGraphicEq::SetBand7,  &IGraphicEq::SetBand8, &IGraphicEq::SetBand9,
                                       &IGraphicEq::SetBand10, &IGraphicEq::SetMaster};

const wchar_t kHelpFile[] = L"KVSEGEQ1.HLP";
const wchar_t kHelpTopic[] = L"408";

// LoadStringW truncates to the 256-character buffer; if it fails, the zeroed buffer gives an empty
// string.
std::wstring LoadText(int id)
{
    wchar_t text[256] = {};
    LoadStringW(ModuleInstance(), UINT(id), text, 256);
    return text;
}

// dB to the parameter's 0.1 dB, truncated toward zero (a hair of slack absorbs binary rounding).
int ToTenths(double db)
{
    // Example: -4.56 dB gives t = -45.6, nudged to -45.600000001, which int() truncates to -45.
    const double t = db * 10.0;
    return int(t + (t >= 0 ? 1e-9 : -1e-9));
}

} // namespace

void EqPageBase::InitPage(int index)
{
    m_index = index;
    // Index 0 picks the IIR dialog and title; any other index picks the FIR ones.
    const int dialog = index == 0 ? IDD_IIR_PAGE : IDD_FIR_PAGE;
    Setup(ModuleInstance(), dialog, LoadText(index == 0 ? IDS_IIR_PAGE_TITLE : IDS_FIR_PAGE_TITLE).c_str());
    SetHelp(kHelpTopic, 1);
    // OnReceiveMessage maps an edit id back to k as id - IDC_EDIT_BAND1, so the edit ids must run
    // consecutively up to IDC_EDIT_MASTER.
    for (int k = 0; k < kSliderCount; ++k) {
        m_records[k].sliderId = IDC_SLIDER_BAND1 + k;
        m_records[k].editId = IDC_EDIT_BAND1 + k;
    }
}

EqPageBase::~EqPageBase()
{
    // Close the dialog while this class can still answer its WM_DESTROY.
    if (Window())
        Deactivate();
}

HRESULT EqPageBase::OnConnect(IUnknown* object)
{
    if (!object)
        return E_POINTER;
    // m_eq is replaced only once the query succeeds; a null or wrong object leaves any earlier
    // filter bound.
    ComRef<IGraphicEq> eq = QueryCom<IGraphicEq>(object);
    if (!eq)
        return E_NOINTERFACE;
    m_eq = std::move(eq);
    // This can run before the dialog exists. Values are cached in the records, and ShowValue
    // returns early.
    RefreshFromFilter();
    // If the page is already showing, register for notifications now and reassert this page's
    // mode.
    if (m_dialog) {
        m_eq->SetNotifyWindow(m_dialog, kPageNotifyId);
        ApplyMode();
    }
    return S_OK;
}

void EqPageBase::OnDisconnect()
{
    if (!m_eq)
        return;
    // Unregister only when a dialog exists, which mirrors the registration in OnConnect and
    // OnActivate.
    if (m_dialog)
        m_eq->SetNotifyWindow(nullptr, kPageNotifyId);
    m_eq.Reset();
}

void EqPageBase::OnActivate()
{
    // The base creates the dialog and hands us the messages after WM_INITDIALOG: run the
    // skin's and our own set-up here.
    m_dialog = Window();
    PageSkinProc(m_dialog, WM_INITDIALOG, 0, 0);
    if (m_eq)
        m_eq->SetNotifyWindow(m_dialog, kPageNotifyId);
    InitControls();
    ApplyMode();
}

// Returns 0 when no filter is connected.
int EqPageBase::GetParam(int k)
{
    int v = 0;
    if (m_eq)
        (m_eq.Get()->*kGetters[k])(&v);
    return v;
}

void EqPageBase::SetParam(int k, int tenthsDb)
{
    if (m_eq)
        (m_eq.Get()->*kSetters[k])(tenthsDb);
}

void EqPageBase::ShowValue(int k)
{
    if (!m_dialog)
        return;
    char text[32];
    // Example: value -3.5f shows as "-3.5".
    std::snprintf(text, sizeof text, "%.1f", double(m_records[k].value));
    SetDlgItemTextA(m_dialog, m_records[k].editId, text);
}

void EqPageBase::RefreshFromFilter()
{
    for (int k = 0; k < kSliderCount; ++k) {
        SliderRecord& r = m_records[k];
        const int v = GetParam(k);
        // Example: parameter 35 becomes 3.5 dB.
        r.value = float(v) * 0.1f;
        if (r.slider)
            r.slider->SetValue(v);
        ShowValue(k);
    }
}

// A control that is missing or that the skin slider cannot attach to is skipped and keeps a null
// slider. The slider works in tenths (kGainMin to kGainMax), while the record's limits are in dB.
void EqPageBase::InitControls()
{
    for (int k = 0; k < kSliderCount; ++k) {
        SliderRecord& r = m_records[k];
        HWND control = GetDlgItem(m_dialog, r.sliderId);
        if (!control)
            continue;
        auto slider = std::make_unique<SkinSlider>(ModuleInstance());
        if (!slider->Attach(control))
            continue;
        slider->SetRange(kGainMin, kGainMax);
        slider->SetDefault(0);
        slider->SetStep(1);
        slider->SetVertical(true);
        slider->SetStyle(SkinSlider::kStyleTicks);
        slider->SetTicks(9);
        const int v = GetParam(k);
        slider->SetValue(v);
        r.slider = std::move(slider);
        r.minimum = -60.0f;
        r.maximum = 20.0f;
        r.value = float(v) * 0.1f;
        // The edit is no wider than "-60.0" and its caret: with the font's own margins a
        // selected value scrolls its sign out of sight.
        SendDlgItemMessageW(m_dialog, r.editId, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(1, 1));
        ShowValue(k);
    }
    // This resets the mode to 0; OnActivate calls ApplyMode right after, so the FIR page ends in
    // its own mode.
    if (m_eq)
        m_eq->SetMode(0);
    EnableBandsForRate();
}

void EqPageBase::EnableBandsForRate()
{
    if (!m_eq || !m_dialog)
        return;
    int rate = 0;
    m_eq->GetSampleRate(&rate);
    // Example: rate 22050 gives half = 11025, and each band whose centre is 11025 Hz or more is
    // greyed out. The loop covers only kBandCount entries, so the master stays enabled.
    const int half = rate / 2;
    for (int k = 0; k < kBandCount; ++k) {
        if (kBandCentresHz[k] >= half) {
            EnableWindow(GetDlgItem(m_dialog, m_records[k].sliderId), FALSE);
            EnableWindow(GetDlgItem(m_dialog, m_records[k].editId), FALSE);
        }
    }
}

void EqPageBase::OnReset()
{
    if (!m_eq)
        return;
    // The mode is saved around Reset and restored, so this page's mode survives the call.
    int mode = 0;
    m_eq->GetMode(&mode);
    m_eq->Reset();
    for (int k = 0; k < kSliderCount; ++k)
        m_records[k].value = float(GetParam(k)) * 0.1f;
    m_eq->SetMode(mode);
    for (int k = 0; k < kSliderCount; ++k) {
        if (m_records[k].slider)
            m_records[k].slider->SetValue(GetParam(k));
        ShowValue(k);
    }
}

void EqPageBase::OnEditDone(int k)
{
    SliderRecord& r = m_records[k];
    char text[129] = {};
    // At most 128 characters are read; the extra byte keeps the buffer terminated.
    GetDlgItemTextA(m_dialog, r.editId, text, 128);
    double v = 0;
    if (!ParseWholeNumber(text, v)) {
        // No number typed ("3,5" with a decimal comma is none): the band keeps its gain and
        // shows it again.
        ShowValue(k);
        return;
    }
    // Example: "25" clamps to 20 dB, which is sent as 200 tenths.
    if (v > r.maximum)
        v = r.maximum;
    if (v < r.minimum)
        v = r.minimum;
    const int tenths = ToTenths(v);
    SetParam(k, tenths);
    r.value = float(v);
    ShowValue(k);
    ApplyMode();
    if (r.slider)
        r.slider->SetValue(tenths);
}

// The scrolled window is matched by handle; a scroll from any other control matches no record and
// is ignored.
void EqPageBase::OnSlider(HWND slider)
{
    for (int k = 0; k < kSliderCount; ++k) {
        SliderRecord& r = m_records[k];
        if (!r.slider || r.slider->Window() != slider)
            continue;
        // A click between pixels gives a fraction of a step: keep the whole tenth the edit shows,
        // so the gain applied is the gain read.
        const double db = std::floor(r.slider->GetValue() + 0.5) * 0.1;
        r.value = float(db);
        ShowValue(k);
        SetParam(k, ToTenths(db));
        return;
    }
}

void EqPageBase::CloseHelp()
{
    wchar_t path[MAX_PATH] = {};
    // n == MAX_PATH means the path was cut short, so the help path is not built.
    const DWORD n = GetModuleFileNameW(ModuleInstance(), path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    wchar_t* slash = wcsrchr(path, L'\\');
    // The help file replaces the module's file name in its folder, but only if the name and its
    // terminator fit in MAX_PATH.
    if (!slash || size_t(slash - path) + 1 + wcslen(kHelpFile) >= MAX_PATH)
        return;
    wcscpy(slash + 1, kHelpFile);
    WinHelpW(m_dialog, path, HELP_QUIT, 0);
}

INT_PTR EqPageBase::OnReceiveMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    // The skin handles each message first; a nonzero result ends the handling here.
    const INT_PTR skin = PageSkinProc(Window(), msg, wp, lp);
    if (skin)
        return skin;
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        if (id == IDC_RESET && code == BN_CLICKED) {
            OnReset();
            return 1;
        }
        // Leaving any band or master edit commits its text.
        if (code == EN_KILLFOCUS && id >= IDC_EDIT_BAND1 && id <= IDC_EDIT_MASTER) {
            OnEditDone(id - IDC_EDIT_BAND1);
            return 1;
        }
        return 0;
    }
    case WM_HSCROLL:
        OnSlider(reinterpret_cast<HWND>(lp));
        return 1;
    // Notifications stop and help closes while the window still exists. m_dialog is then cleared
    // so later calls do not touch dead controls.
    case WM_DESTROY:
        if (m_eq)
            m_eq->SetNotifyWindow(nullptr, kPageNotifyId);
        CloseHelp();
        for (auto& r : m_records)
            r.slider.reset();
        m_dialog = nullptr;
        return 0;
    default:
        return 0;
    }
}

EqPropertyPage::EqPropertyPage()
{
    InitPage(0);
}

void EqPropertyPage::ApplyMode()
{
    if (Eq())
        Eq()->SetMode(0);
}

FirEqPropertyPage::FirEqPropertyPage()
{
    InitPage(1);
}

void FirEqPropertyPage::ApplyMode()
{
    if (Eq()) {
        // The FIR page sets mode 0 and then mode 1.
        Eq()->SetMode(0);
        Eq()->SetMode(1);
    }
}

} // namespace geq

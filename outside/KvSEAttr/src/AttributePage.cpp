/*
 * Shows and edits a connected object's IAttributeSettings on a property page: the rate in an
 * editable combo box, the depth in a fixed list and the precision in a plain edit. OnConnect
 * obtains the interface, and OnActivate fills the controls from its current values. OnApplyChanges
 * validates every field before setting any and restores the old values if a setter fails.
 * OnReceiveMessage marks the page dirty on each edit, and Refuse shows a message box only when the
 * apply did not start from inside that dirty marking.
 */
#include "AttributePage.h"

#include "AttributeFilter.h"

#include "resource.h"

#include <cwchar>

namespace {

// These rates are offered only; any rate within kLowestRate..kHighestRate can be typed into the
// box.
const DWORD kRates[] = {8000, 11025, 16000, 22050, 32000, 44100, 48000, 88200, 96000, 176400, 192000};
// Every depth a document can have: a depth missing here would be changed by any apply.
const WORD kBits[] = {8, 16, 20, 24, 32};
// Parallel to kBits index for index; the list's selection index picks the depth that is applied.
const wchar_t* const kBitsText[] = {L"8-bit", L"16-bit", L"20-bit", L"24-bit", L"32-bit (float)"};
constexpr int kBitsCount = sizeof(kBits) / sizeof(kBits[0]);

} // namespace

HINSTANCE& AttributePage::ModuleInstance()
{
    // Nullptr until the module stores its handle through the returned reference.
    static HINSTANCE instance = nullptr;
    return instance;
}

AttributePage::AttributePage()
{
    wchar_t title[64] = L"Sample Type";
    LoadStringW(ModuleInstance(), IDS_PAGE_TITLE, title, 64);
    Setup(ModuleInstance(), IDD_ATTRIBUTE_PAGE, title);
}

AttributePage::~AttributePage()
{
    // Releases the settings interface even when the page is destroyed without a disconnect.
    OnDisconnect();
}

HRESULT AttributePage::OnConnect(IUnknown* object)
{
    // On failure m_settings stays empty. OnActivate then shows zeros, and OnApplyChanges returns
    // E_UNEXPECTED.
    return object->QueryInterface(__uuidof(IAttributeSettings), m_settings.OutVoid());
}

void AttributePage::OnDisconnect()
{
    m_settings.Reset();
}

void AttributePage::OnActivate()
{
    HWND dlg = Window();
    DWORD rate = 0, precision = 0;
    WORD bits = 0;
    if (m_settings) {
        m_settings->GetSamplesPerSec(&rate);
        m_settings->GetBitsPerSample(&bits);
        m_settings->GetCalcPrecision(&precision);
    }
    HWND rates = GetDlgItem(dlg, IDC_SAMPLE_RATE);
    LRESULT listed = -1;
    for (DWORD r : kRates) {
        wchar_t text[16];
        swprintf(text, 16, L"%lu", static_cast<unsigned long>(r));
        const LRESULT at = SendMessageW(rates, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        if (r == rate)
            listed = at;
    }
    // A listed rate is also the list's choice, so that the arrow keys go on from it.
    if (listed >= 0)
        SendMessageW(rates, CB_SETCURSEL, listed, 0);
    else
        SetDlgItemInt(dlg, IDC_SAMPLE_RATE, rate, FALSE);
    HWND bitList = GetDlgItem(dlg, IDC_BITS);
    // A depth not in kBits, such as zero, shows the second entry, 16-bit.
    int selected = 1;
    for (int i = 0; i < kBitsCount; ++i) {
        SendMessageW(bitList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kBitsText[i]));
        if (kBits[i] == bits)
            selected = i;
    }
    SendMessageW(bitList, CB_SETCURSEL, selected, 0);
    SetDlgItemInt(dlg, IDC_PRECISION, precision, FALSE);
}

HRESULT AttributePage::OnApplyChanges()
{
    if (!m_settings)
        return E_UNEXPECTED;
    HWND dlg = Window();
    BOOL ok = FALSE;
    // Zero is below kLowestRate and is refused here along with any other out-of-range or
    // non-numeric text.
    UINT rate = GetDlgItemInt(dlg, IDC_SAMPLE_RATE, &ok, FALSE);
    if (!ok || rate < kLowestRate || rate > kHighestRate)
        return Refuse(IDC_SAMPLE_RATE, IDS_BAD_RATE);
    LRESULT sel = SendDlgItemMessageW(dlg, IDC_BITS, CB_GETCURSEL, 0, 0);
    // No selection returns an error without showing a message.
    if (sel < 0 || sel >= kBitsCount)
        return E_INVALIDARG;
    UINT precision = GetDlgItemInt(dlg, IDC_PRECISION, &ok, FALSE);
    if (!ok || precision < kLowestPrecision || precision > kHighestPrecision)
        return Refuse(IDC_PRECISION, IDS_BAD_PRECISION);
    // Check every value before changing any, so a refused page leaves the filter as it was.
    DWORD oldRate = 0, oldPrecision = 0;
    WORD oldBits = 0;
    m_settings->GetSamplesPerSec(&oldRate);
    m_settings->GetBitsPerSample(&oldBits);
    m_settings->GetCalcPrecision(&oldPrecision);
    HRESULT hr = m_settings->SetSamplesPerSec(rate);
    if (SUCCEEDED(hr))
        hr = m_settings->SetBitsPerSample(kBits[sel]);
    if (SUCCEEDED(hr))
        hr = m_settings->SetCalcPrecision(precision);
    // All three values are restored even when only a later setter failed; the results of the
    // restoring calls are not checked.
    if (FAILED(hr)) {
        m_settings->SetSamplesPerSec(oldRate);
        m_settings->SetBitsPerSample(oldBits);
        m_settings->SetCalcPrecision(oldPrecision);
    }
    return hr;
}

HRESULT AttributePage::Refuse(int control, UINT textId)
{
    // An apply that SetDirty starts while the user is typing fails quietly, so no message box
    // interrupts a half-typed value.
    if (m_changing)
        return E_INVALIDARG;
    HWND dlg = Window();
    wchar_t text[160] = L"";
    wchar_t title[64] = L"Sample Type";
    LoadStringW(ModuleInstance(), textId, text, 160);
    LoadStringW(ModuleInstance(), IDS_PAGE_TITLE, title, 64);
    MessageBoxW(GetAncestor(dlg, GA_ROOT), text, title, MB_OK | MB_ICONEXCLAMATION);
    HWND field = GetDlgItem(dlg, control);
    SetFocus(field);
    // The combo box's edit takes CB_SETEDITSEL, the plain edit EM_SETSEL.
    SendMessageW(field, control == IDC_SAMPLE_RATE ? CB_SETEDITSEL : EM_SETSEL, 0,
                 control == IDC_SAMPLE_RATE ? MAKELPARAM(0, -1) : -1);
    return E_INVALIDARG;
}

INT_PTR AttributePage::OnReceiveMessage(UINT msg, WPARAM wp, LPARAM)
{
    if (msg != WM_COMMAND)
        return FALSE;
    WORD code = HIWORD(wp);
    if (code == CBN_SELCHANGE && LOWORD(wp) == IDC_SAMPLE_RATE) {
        // The rate box's edit takes the chosen rate only after this notice, and the change is
        // applied at once: put the chosen text there first.
        HWND rates = GetDlgItem(Window(), IDC_SAMPLE_RATE);
        const LRESULT item = SendMessageW(rates, CB_GETCURSEL, 0, 0);
        wchar_t text[16] = L"";
        // Checking the length first keeps the item text, nul included, within the 16-character
        // buffer.
        if (item >= 0 && SendMessageW(rates, CB_GETLBTEXTLEN, item, 0) < 16 &&
            SendMessageW(rates, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text)) > 0)
            SetWindowTextW(rates, text);
    }
    if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE || code == EN_CHANGE) {
        // m_changing marks any apply that SetDirty triggers as coming from an edit in progress,
        // which Refuse checks.
        m_changing = true;
        SetDirty();
        m_changing = false;
        return TRUE;
    }
    return FALSE;
}

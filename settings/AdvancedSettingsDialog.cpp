/*
 * Runs the Advanced Settings dialog, which hosts an output format's COM property page above its
 * own mix check box and channel combo and lays those controls out around the page's size.
 * SetOutputFormat and SetSourceObject come before DoModal. OnInitDialog sizes and activates the
 * page, fills the channel list and closes up rows that are not offered. Each change of the mix box
 * or the channel choice runs Reconfigure, which applies the page, pushes the choices into the
 * settings object and builds the page again from it. OK applies the page once more and keeps a
 * fresh copy of the settings for GetOutputFormat.
 */
#include "AdvancedSettingsDialog.h"

#include "AdvancedAudioSettingsDialog.h"
#include "ComObject.h"
#include "ErrorText.h"
#include "HelpLauncher.h"
#include "ResourceModule.h"
#include "SettingsIds.h"
#include "UiUtilities.h"

#include <algorithm>
#include <vector>

namespace {

// Error code whose text OnOK shows when the page fails to apply or the channel setting is reported
// unusable.
constexpr HRESULT kErrOutputSettings = static_cast<HRESULT>(0x83E808A0);
// Gap in pixels between the dialog's left and top edges and the hosted page; the same gap also
// separates the page from the controls moved below it.
constexpr int kPageMargin = 15;

// The page's host: no container, the user's locale, accelerators left to the page.
class PageSite : public ComObject<IPropertyPageSite> {
public:
    // No status change needs an answer, because the dialog asks the page for its state itself
    // through IsPageDirty and Apply.
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    // Returns E_POINTER for a null out-pointer; otherwise it gives the user's default locale.
    STDMETHODIMP GetLocaleID(LCID* locale) override
    {
        if (!locale)
            return E_POINTER;
        *locale = ::GetUserDefaultLCID();
        return S_OK;
    }
    // The out-pointer is set to null before E_NOTIMPL, so it holds null along with the failure.
    STDMETHODIMP GetPageContainer(IUnknown** container) override
    {
        if (container)
            *container = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// Gives the masks offered in the channel combo for a format kind, in list order. Bit n of a mask
// is the n-th name in ChannelText, so 0x07 reads "L, R, C". Every list here ends with 0x3F, which
// FillChannels selects when the remembered mask is not in the list.
std::vector<DWORD> ChannelMasks(LONG kind)
{
    switch (kind) {
    case 3:
        return {0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F};
    case 6:
        return {0x01, 0x03, 0x3F};
    case 12:
        return {0x3F};
    default:
        return {0x01, 0x03, 0x07, 0x13, 0x0F, 0x17, 0x1B, 0x33, 0x1F, 0x37, 0x3B, 0x3F};
    }
}

// Maps the format kind to a help topic; kinds not listed, including the initial -1, get 103.
DWORD HelpTopic(LONG kind)
{
    switch (kind) {
    case 2:
        return 104;
    case 3:
        return 107;
    case 4:
        return 105;
    case 5:
    case 15:
        return 106;
    case 6:
        return 108;
    case 7:
        return 110;
    case 8:
        return 111;
    case 9:
        return 112;
    case 12:
    case 16:
        return 114;
    case 13:
        return 113;
    case 17:
        return 115;
    case 18:
        return 109;
    case 19:
        return 127;
    case 21:
        return 124;
    case 22:
        return 125;
    case 23:
        return 126;
    default:
        return 103;
    }
}

// Returns a child's window rectangle in the parent's client coordinates. MapWindowPoints with a
// null source converts both screen corners at once, reading the RECT as two POINTs.
RECT ChildRect(HWND parent, HWND child)
{
    RECT rect{};
    ::GetWindowRect(child, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void Warn(UINT stringId)
{
    CString text;
    text.LoadString(stringId);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

BEGIN_MESSAGE_MAP(AdvancedSettingsDialog, CDialog)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_ADV_MIX, OnMixClicked)
    ON_CBN_SELCHANGE(IDC_ADV_CHANNELS, OnChannelChosen)
    ON_BN_CLICKED(IDC_ADV_COPYRIGHT, OnCopyright)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

AdvancedSettingsDialog::AdvancedSettingsDialog(CWnd* parent) : CDialog(IDD_ADVANCED_SETTINGS, parent) {}

AdvancedSettingsDialog::~AdvancedSettingsDialog() = default;

// Mask 0x01 is named Mono rather than L. Any other mask lists the names of its set bits 0..5, low
// to high, joined by commas, so 0x13 gives "L, R, Ls". Higher bits are ignored, so a mask with
// none of the low six set gives an empty text.
std::string AdvancedSettingsDialog::ChannelText(DWORD mask)
{
    if (mask == 0x01)
        return "Mono";
    static const char* const names[] = {"L", "R", "C", "Lfe", "Ls", "Rs"};
    std::string text;
    for (int bit = 0; bit < 6; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (!text.empty())
            text += ", ";
        text += names[bit];
    }
    return text;
}

int AdvancedSettingsDialog::SetOptionParams(WORD* count, void** block)
{
    m_infoCount = count;
    m_infoBlock = block;
    return 1;
}

// Shares the settings object and copies its current settings into m_copy after dropping any
// earlier copy. With a null settings object m_copy stays empty, so GetOutputFormat then returns
// E_FAIL. A null name is stored as empty text.
void AdvancedSettingsDialog::SetOutputFormat(const char* name, LONG kind, IOutputFormatSettings* settings)
{
    m_name = name ? name : "";
    m_kind = kind;
    m_copy.Reset();
    m_settings = ComRef<IOutputFormatSettings>::Share(settings);
    if (settings)
        settings->CopySettings(m_copy.Out());
}

HRESULT AdvancedSettingsDialog::GetOutputFormat(IOutputFormatSettings** copy)
{
    if (!copy || !m_copy)
        return E_FAIL;
    return m_copy->CopySettings(copy);
}

void AdvancedSettingsDialog::SetSourceObject(IPropertyPage* page)
{
    if (!m_page)
        m_page = ComRef<IPropertyPage>::Share(page);
}

// Creates the page site once and reuses it for every rebuilt page. The page is sited, then
// activated modally into m_pageRect on this dialog, then shown; each step runs only if the one
// before it succeeded. m_page must be set when this is called.
HRESULT AdvancedSettingsDialog::ActivatePage()
{
    if (!m_site)
        m_site = ComRef<IPropertyPageSite>(ComObject<IPropertyPageSite>::Create<PageSite>());
    HRESULT hr = m_page->SetPageSite(m_site.Get());
    if (SUCCEEDED(hr))
        hr = m_page->Activate(m_hWnd, &m_pageRect, TRUE);
    if (SUCCEEDED(hr))
        m_page->Show(SW_SHOW);
    return hr;
}

// Deactivates the page and clears its site before dropping the reference. With no page held it
// returns at once, so it can run in Reconfigure and again in OnDestroy.
void AdvancedSettingsDialog::ReleasePage()
{
    if (!m_page)
        return;
    m_page->Deactivate();
    m_page->SetPageSite(nullptr);
    m_page.Reset();
}

BOOL AdvancedSettingsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // For kind 6 the settings are asked up front whether the current channel setting can be used,
    // and the user is warned before the dialog appears.
    if (m_kind == 6 && m_settings && !m_settings->IsChannelSettingUsable())
        Warn(IDS_CHANNEL_UNUSABLE);
    HWND copyright = ::GetDlgItem(m_hWnd, IDC_ADV_COPYRIGHT);
    ::ShowWindow(copyright, m_infoCount && m_infoBlock && m_infoButton ? SW_SHOW : SW_HIDE);
    ::EnableWindow(copyright, m_infoButton);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_ADV_MIX), m_mixEnabled);
    ::CheckDlgButton(m_hWnd, IDC_ADV_MIX, m_mix ? BST_CHECKED : BST_UNCHECKED);

    HWND mixGroup = ::GetDlgItem(m_hWnd, IDC_ADV_MIX_GROUP);
    RECT mixRect = ChildRect(m_hWnd, mixGroup);
    // When the mix group will be hidden, its height is taken off the downward shift, so the
    // controls settle as if the group were not there.
    int hiddenMix = m_mixGroupShown ? 0 : mixRect.bottom - mixRect.top;
    if (m_page) {
        PROPPAGEINFO info{};
        info.cb = sizeof info;
        // Only the page's size is used. The strings the page allocated are freed at once with the
        // COM allocator. If GetPageInfo fails, the size stays zero from the initializer.
        if (SUCCEEDED(m_page->GetPageInfo(&info))) {
            for (LPOLESTR text : {info.pszTitle, info.pszDocString, info.pszHelpFile})
                ::CoTaskMemFree(text);
        }
        int width = info.size.cx, height = info.size.cy;
        m_pageRect = {kPageMargin, kPageMargin, kPageMargin + width, kPageMargin + height};
        // Everything moves below the page and its margin, and right when the page is wider than
        // the controls; the dialog grows by as much.
        int span = ChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDHELP)).right - mixRect.left;
        // Example: a page 300 wide and 200 high with a control span of 250 gives dx 50 and dy
        // 200+15 = 215. If a hidden mix group is 40 high, dy drops to 175.
        int dx = width > span ? width - span : 0, dy = height + kPageMargin - hiddenMix;
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT rect = ChildRect(m_hWnd, child);
            ::SetWindowPos(child, nullptr, rect.left + dx, rect.top + dy, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        RECT window{};
        GetWindowRect(&window);
        int newWidth = window.right - window.left;
        // The dialog is at least the page width plus 30, which is the 15-pixel margin on each
        // side.
        if (width + 30 > newWidth)
            newWidth = width + 30;
        ResizeAboutMiddle(this, newWidth, window.bottom - window.top + dy);
        // The page is activated only after m_pageRect is set and the controls have moved, so it
        // lands in the space cleared above them.
        ActivatePage();
    }
    if (!m_mixGroupShown) {
        ::ShowWindow(mixGroup, SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ADV_MIX), SW_HIDE);
    }
    // Runs after the page is placed and the mix group hidden, because CloseUpChannelRow measures
    // which visible controls end above the row.
    FillChannels();
    if (m_sourceChannels < 3)
        CloseUpChannelRow();
    return TRUE;
}

void AdvancedSettingsDialog::CloseUpChannelRow()
{
    const RECT label = ChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS_LABEL));
    const RECT combo = ChildRect(m_hWnd, ::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS));
    const int rowTop = std::min(label.top, combo.top), rowBottom = std::max(label.bottom, combo.bottom);
    // The row and the space above it go: what is shown above it (the mix box, or the page) ends
    // where the row ended.
    int above = 0;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = ChildRect(m_hWnd, child);
        // Its own flag: the dialog itself is not shown yet.
        if ((::GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) && rect.bottom <= rowTop)
            above = std::max<int>(above, rect.bottom);
    }
    // Example: a row from 220 to 245 with the mix box ending at 210 gives a shift of 35. Every
    // control starting at 245 or below moves up 35, and the dialog loses 35. With nothing visible
    // above the row, above stays 0.
    const int shift = rowBottom - above;
    if (shift <= 0)
        return;
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        const RECT rect = ChildRect(m_hWnd, child);
        if (rect.top >= rowBottom)
            ::SetWindowPos(child, nullptr, rect.left, rect.top - shift, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RECT window{};
    GetWindowRect(&window);
    ResizeAboutMiddle(this, window.right - window.left, window.bottom - window.top - shift);
}

void AdvancedSettingsDialog::FillChannels()
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS);
    // With fewer than three source channels the row is hidden and m_channelMask is left as it was.
    if (m_sourceChannels < 3) {
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS_LABEL), SW_HIDE);
        ::ShowWindow(combo, SW_HIDE);
        return;
    }
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    for (DWORD mask : ChannelMasks(m_kind)) {
        int index = (int)::SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)ChannelText(mask).c_str());
        ::SendMessageA(combo, CB_SETITEMDATA, (WPARAM)index, (LPARAM)mask);
    }
    ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)(::SendMessageA(combo, CB_GETCOUNT, 0, 0) - 1), 0);
    SelectMask(m_channelMask);
    // The entry shown is the choice: the one to go back to when a new one cannot be used.
    m_channelMask = (DWORD)::SendMessageA(combo, CB_GETITEMDATA, (WPARAM)::SendMessageA(combo, CB_GETCURSEL, 0, 0), 0);
    ::EnableWindow(combo, TRUE);
}

// Selects the entry whose item data equals mask; with no match the current selection stays.
void AdvancedSettingsDialog::SelectMask(DWORD mask)
{
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS);
    int count = (int)::SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (int i = 0; i < count; ++i)
        if ((DWORD)::SendMessageA(combo, CB_GETITEMDATA, (WPARAM)i, 0) == mask)
            ::SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
}

void AdvancedSettingsDialog::Reconfigure()
{
    ::LockWindowUpdate(m_hWnd);
    CWaitCursor wait;
    // What was chosen on the page goes into the settings first: the page is built again from them.
    if (m_page && m_page->IsPageDirty() == S_OK)
        m_page->Apply();
    // A fresh copy replaces m_copy only when RenewCopy succeeds and returns an object, so a
    // failure keeps the last copy.
    if (m_settings) {
        ComRef<IOutputFormatSettings> copy;
        if (SUCCEEDED(m_settings->RenewCopy(1, copy.Out())) && copy)
            m_copy = copy;
    }
    ReleasePage();
    m_mix = ::IsDlgButtonChecked(m_hWnd, IDC_ADV_MIX) == BST_CHECKED;
    HWND combo = ::GetDlgItem(m_hWnd, IDC_ADV_CHANNELS);
    int index = (int)::SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // The combo is read only while it is visible. Below three source channels it is hidden, and
    // m_channelMask keeps its value. An index of -1 (no selection) is also skipped.
    if (index >= 0 && ::IsWindowVisible(combo))
        m_channelMask = (DWORD)::SendMessageA(combo, CB_GETITEMDATA, (WPARAM)index, 0);
    if (m_settings) {
        // m_mix is 0 or 1 here, so the second argument is either 0 or the source channel count,
        // for example 2 when mixing a stereo source.
        m_settings->SetChannels(m_channelMask, m_mix * m_sourceChannels);
        m_settings->SetFormat(m_kind, m_bits, m_name.c_str());
        ComRef<IPropertyPage> page;
        // Only a page obtained successfully becomes m_page; otherwise the dialog holds no page
        // until the next rebuild.
        if (SUCCEEDED(m_settings->GetSettingsPage(page.Out())) && page) {
            m_page = page;
            ActivatePage();
        }
    }
    ::LockWindowUpdate(nullptr);
}

void AdvancedSettingsDialog::OnMixClicked()
{
    Reconfigure();
}

void AdvancedSettingsDialog::OnChannelChosen()
{
    // This is the mask in use before the change, restored if the new one proves unusable.
    DWORD previous = m_channelMask;
    Reconfigure();
    if (m_kind != 6 || !m_settings || m_settings->IsChannelSettingUsable())
        return;
    Warn(IDS_CHANNEL_UNUSABLE);
    // The previous choice goes back without being checked again: it was in use before.
    SelectMask(previous);
    // The second rebuild reads the restored combo entry and pushes it into the settings.
    Reconfigure();
}

void AdvancedSettingsDialog::OnOK()
{
    if (m_page) {
        HRESULT hr = m_page->Apply();
        // E_ABORT keeps the dialog open without a message from this dialog.
        if (hr == E_ABORT)
            return;
        // Any other failure, or settings whose channel choice cannot be used, shows
        // kErrOutputSettings and keeps the dialog open.
        if (FAILED(hr) || (m_settings && !m_settings->IsChannelSettingUsable())) {
            ErrorText text(GetResourceModule());
            AfxMessageBox(text.GetText(kErrOutputSettings), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
    }
    m_mix = ::IsDlgButtonChecked(m_hWnd, IDC_ADV_MIX) == BST_CHECKED;
    if (m_settings) {
        ComRef<IOutputFormatSettings> copy;
        // The old copy is dropped before RenewCopy runs, so if that call fails m_copy ends up
        // empty and GetOutputFormat returns E_FAIL.
        m_copy.Reset();
        m_settings->RenewCopy(1, copy.Out());
        m_copy = copy;
    }
    EndDialog(IDOK);
}

void AdvancedSettingsDialog::OnDestroy()
{
    // The page is released while the dialog window still exists, before the base class takes it
    // down.
    ReleasePage();
    CDialog::OnDestroy();
}

void AdvancedSettingsDialog::OnCopyright()
{
    AdvancedAudioSettingsDialog info(this);
    // The INFO dialog opens only when SetData accepts the caller's count and block.
    if (info.SetData(m_infoCount, m_infoBlock))
        info.DoModal();
}

void AdvancedSettingsDialog::OnHelp()
{
    HelpLauncher help;
    // If the kind's topic cannot be shown, the general topic 103 is tried instead.
    if (!help.ShowTopic(HelpTopic(m_kind), 0))
        help.ShowTopic(103, 0);
}

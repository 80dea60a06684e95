/*
 * Implements the settings object of the WAV and AIFF formats and the property page that edits it.
 * The settings start from the document's own samples through OwnSampleFormat and record whether a
 * chosen sample format differs from them; GetWaveFormat yields an all-zero format unless the
 * sample format or the channels were chosen. The channel count comes from the output mask first,
 * then the page's chosen count, then the mix or the document. WaveFormatPage is the COM page a
 * host activates, moves and applies; it creates a WaveFormatPageDialog that reads the settings
 * when it opens and writes them back only on Apply.
 */
#include "WaveFormatSettings.h"

#include "FormatSettingsIds.h"
#include "Framework.h"
#include "ResourceModule.h"
#include "UiUtilities.h"
#include "ViewIds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The mask value meaning that no output channel mask was set; a zero mask is treated the same way.
constexpr DWORD kNoMask = 0x80000000;

// Both kinds: float goes into an AIFF as AIFF-C, as a float AIFF is saved in place.
const SampleFormatChoice kSampleFormats[] = {
    {WAVE_FORMAT_PCM, 8, "8-bit PCM"},
    {WAVE_FORMAT_PCM, 16, "16-bit PCM"},
    {WAVE_FORMAT_PCM, 24, "24-bit PCM"},
    {WAVE_FORMAT_PCM, 32, "32-bit PCM"},
    {WAVE_FORMAT_IEEE_FLOAT, 32, "32-bit float"},
};

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x33 gives 4.
int BitCount(DWORD mask)
{
    int n = 0;
    for (; mask; mask &= mask - 1)
        ++n;
    return n;
}

// The buffer starts zeroed, so a missing string gives an empty text; longer strings are cut to 255
// characters.
std::string LoadText(UINT id)
{
    char text[256] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// The page's controls: a child dialog inside the host's page rectangle.
class WaveFormatPageDialog : public CDialog {
public:
    explicit WaveFormatPageDialog(WaveFormatSettings* settings) : m_settings(settings) {}
    void SetSite(IPropertyPageSite* site) { m_site = site; }
    bool IsDirty() const { return m_dirty; }

    // The controls' choices into the settings.
    void Apply()
    {
        // CB_GETCURSEL gives -1 when nothing is selected, and the sample format is then left as it
        // is.
        int format = int(SendDlgItemMessage(IDC_WAVE_SAMPLE_FORMAT, CB_GETCURSEL, 0, 0));
        if (format >= 0)
            m_settings->SetSampleFormat(size_t(format));
        // The channel choice is read only while its combo is shown, that is for documents of one
        // or two channels; index 0 is mono and any other index is stereo.
        if (::IsWindowVisible(::GetDlgItem(m_hWnd, IDC_WAVE_CHANNELS))) {
            int channels = int(SendDlgItemMessage(IDC_WAVE_CHANNELS, CB_GETCURSEL, 0, 0));
            m_settings->SetChosenChannels(channels == 0 ? 1 : 2);
        }
        m_dirty = false;
    }

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        HWND formats = ::GetDlgItem(m_hWnd, IDC_WAVE_SAMPLE_FORMAT);
        // The combo's items are the kind's list in order, so a combo index and a list index are
        // the same number in both directions.
        for (const SampleFormatChoice& c : WaveFormatSettings::SampleFormats(m_settings->Kind()))
            ::SendMessageA(formats, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.text));
        ::SendMessageA(formats, CB_SETCURSEL, m_settings->SampleFormat(), 0);
        // Mono and stereo documents choose their file's channels here; more channels are
        // chosen among Advanced Settings' output channels.
        const bool few = m_settings->Source().channels <= 2;
        HWND channels = ::GetDlgItem(m_hWnd, IDC_WAVE_CHANNELS);
        ::ShowWindow(channels, few ? SW_SHOW : SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_WAVE_CHANNELS_LABEL), few ? SW_SHOW : SW_HIDE);
        // The channel combo is filled even when hidden; any output count other than one selects
        // the stereo entry.
        for (UINT id : {IDS_VIEW_MONO, IDS_VIEW_STEREO})
            ::SendMessageA(channels, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(LoadText(id).c_str()));
        ::SendMessageA(channels, CB_SETCURSEL, m_settings->OutputChannels() == 1 ? 0 : 1, 0);
        return TRUE;
    }
    void OnChoiceChanged()
    {
        // Only the page site learns of the change here; the settings stay untouched until Apply.
        m_dirty = true;
        if (m_site)
            m_site->OnStatusChange(PROPPAGESTATUS_DIRTY);
    }
    DECLARE_MESSAGE_MAP()

private:
    WaveFormatSettings* m_settings;
    IPropertyPageSite* m_site = nullptr;
    bool m_dirty = false;
};

BEGIN_MESSAGE_MAP(WaveFormatPageDialog, CDialog)
    ON_CBN_SELCHANGE(IDC_WAVE_SAMPLE_FORMAT, OnChoiceChanged)
    ON_CBN_SELCHANGE(IDC_WAVE_CHANNELS, OnChoiceChanged)
END_MESSAGE_MAP()

// The property page the Advanced Settings dialog hosts for the format.
class WaveFormatPage : public ComObject<IPropertyPage> {
public:
    explicit WaveFormatPage(WaveFormatSettings* settings) : m_settings(ComRef<IOutputFormatSettings>::Share(settings))
    {
    }
    ~WaveFormatPage() override { DestroyDialog(); }

    STDMETHODIMP SetPageSite(IPropertyPageSite* site) override
    {
        // The site is kept for dialogs made later and is also handed to a dialog that is already
        // open.
        m_site = ComRef<IPropertyPageSite>::Share(site);
        if (m_dialog)
            m_dialog->SetSite(site);
        return S_OK;
    }
    STDMETHODIMP Activate(HWND parent, LPCRECT rect, BOOL) override
    {
        if (!rect)
            return E_POINTER;
        // A page is activated once between deactivations; a second Activate is refused so that no
        // second dialog is created.
        if (m_dialog)
            return E_UNEXPECTED;
        m_dialog = MakeDialog(parent);
        if (!m_dialog)
            return E_OUTOFMEMORY;
        return Move(rect);
    }
    STDMETHODIMP Deactivate() override
    {
        if (!m_dialog)
            return E_UNEXPECTED;
        DestroyDialog();
        return S_OK;
    }
    STDMETHODIMP GetPageInfo(PROPPAGEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        std::memset(info, 0, sizeof *info);
        info->cb = sizeof *info;
        const std::string title = LoadText(IDS_WAVE_PAGE_TITLE);
        // Room is one WCHAR per byte of the title plus the terminator, taken from CoTaskMemAlloc
        // so that the page's caller can free it.
        const size_t bytes = (title.size() + 1) * sizeof(WCHAR);
        info->pszTitle = static_cast<LPOLESTR>(::CoTaskMemAlloc(bytes));
        if (!info->pszTitle)
            return E_OUTOFMEMORY;
        ::MultiByteToWideChar(CP_ACP, 0, title.c_str(), -1, info->pszTitle, int(title.size() + 1));
        // The template's own size in this system's dialog units.
        std::unique_ptr<WaveFormatPageDialog> probe = MakeDialog(::GetDesktopWindow());
        // If the probe cannot be made, the size stays 0 by 0 from the memset. The probe is built
        // from these settings, so it hides the channel rows for the same documents as the real
        // page.
        if (probe) {
            RECT r{};
            probe->GetWindowRect(&r);
            info->size.cx = r.right - r.left;
            info->size.cy = r.bottom - r.top;
            // Less the rows it hides (the channels of a document of more than two), which
            // would stand as an empty band above the host's own controls.
            info->size.cy -= LowestChildBottom(probe->m_hWnd, false, r.top) - LowestChildBottom(probe->m_hWnd, true, r.top);
            probe->DestroyWindow();
        }
        return S_OK;
    }
    STDMETHODIMP SetObjects(ULONG, IUnknown**) override { return S_OK; }
    STDMETHODIMP Show(UINT show) override
    {
        if (!m_dialog)
            return E_UNEXPECTED;
        m_dialog->ShowWindow(int(show));
        return S_OK;
    }
    STDMETHODIMP Move(LPCRECT rect) override
    {
        if (!rect)
            return E_POINTER;
        if (!m_dialog)
            return E_UNEXPECTED;
        m_dialog->MoveWindow(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, TRUE);
        return S_OK;
    }
    // S_FALSE while no dialog is open: changes live only in an open dialog, and Deactivate
    // discards them unless Apply ran first.
    STDMETHODIMP IsPageDirty() override { return m_dialog && m_dialog->IsDirty() ? S_OK : S_FALSE; }
    STDMETHODIMP Apply() override
    {
        if (m_dialog)
            m_dialog->Apply();
        return S_OK;
    }
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

private:
    std::unique_ptr<WaveFormatPageDialog> MakeDialog(HWND parent)
    {
        // The ComRef was filled from a WaveFormatSettings in the constructor, so the cast returns
        // that object. If Create fails, the unique_ptr deletes the dialog object.
        auto dialog = std::make_unique<WaveFormatPageDialog>(static_cast<WaveFormatSettings*>(m_settings.Get()));
        if (!dialog->Create(IDD_WAVE_FORMAT_PAGE, CWnd::FromHandle(parent)))
            return nullptr;
        dialog->SetSite(m_site.Get());
        return dialog;
    }
    void DestroyDialog()
    {
        // DestroyWindow runs only for a window that was created; reset then deletes the C++
        // object.
        if (m_dialog && m_dialog->m_hWnd)
            m_dialog->DestroyWindow();
        m_dialog.reset();
    }

    ComRef<IOutputFormatSettings> m_settings;
    ComRef<IPropertyPageSite> m_site;
    std::unique_ptr<WaveFormatPageDialog> m_dialog;
};

} // namespace

WaveFormatSettings* WaveFormatSettings::Create(const OutputSource& source)
{
    return ComObject<IOutputFormatSettings>::Create<WaveFormatSettings>(source);
}

// The kind is not used, so WAV and AIFF offer the same list.
const std::vector<SampleFormatChoice>& WaveFormatSettings::SampleFormats(LONG)
{
    // A list that lives as long as the program: an entry read from it never dangles.
    static const std::vector<SampleFormatChoice> formats(std::begin(kSampleFormats), std::end(kSampleFormats));
    return formats;
}

size_t WaveFormatSettings::OwnSampleFormat(LONG kind, const OutputSource& source)
{
    // 20-bit sound is kept in 24 bits; 32-bit sound is written in the coding the document's
    // file record names, as the writer does when nothing is chosen.
    const WORD bits = source.bitsPerSample == 20 ? 24 : source.bitsPerSample;
    const WORD coding =
        bits == 32 && source.formatTag == WAVE_FORMAT_IEEE_FLOAT ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    // With the table above, 8 bits gives 0, 16 gives 1, 20 and 24 give 2, and 32 gives 3, or 4
    // with a float record. Bits the table lacks, such as 12, fall through both loops to 1, which
    // is 16-bit PCM.
    const std::vector<SampleFormatChoice>& formats = SampleFormats(kind);
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].bits == bits && formats[i].formatTag == coding)
            return i;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].bits == bits)
            return i;
    return 1;
}

void WaveFormatSettings::SetSampleFormat(size_t index)
{
    // An index past the end is clamped to the last entry. The format counts as chosen only when it
    // differs from the document's own, so picking 16-bit PCM for a 16-bit document leaves it
    // unchosen.
    const size_t count = SampleFormats(m_kind).size();
    m_sampleFormat = index < count ? index : count - 1;
    m_sampleFormatChosen = m_sampleFormat != OwnSampleFormat(m_kind, m_source);
}

WORD WaveFormatSettings::OutputChannels() const
{
    // An output mask comes first, so 0x3 gives 2 channels. Next comes a count chosen on the page,
    // then the mix or the document: a six-channel document mixed to 2 gives 2.
    if (m_mask != kNoMask && m_mask != 0)
        return WORD(BitCount(m_mask));
    if (m_channels)
        return m_channels;
    // A mix of all tracks has at most the mix's channels, as the writer makes it.
    return m_mixChannels > 0 ? WORD(std::min<LONG>(m_source.channels, m_mixChannels)) : m_source.channels;
}

std::string WaveFormatSettings::Describe() const
{
    const SampleFormatChoice& format = SampleFormats(m_kind)[m_sampleFormat];
    const DWORD rate = m_source.samplesPerSec;
    char text[128];
    // Thousands are split off with a comma and the rest is padded to three digits: 44100 gives
    // 44,100 and 22050 gives 22,050.
    if (rate >= 1000)
        std::snprintf(text, sizeof text, "%s, %lu,%03lu Hz, ", format.text, rate / 1000, rate % 1000);
    else
        std::snprintf(text, sizeof text, "%s, %lu Hz, ", format.text, rate);
    const WORD channels = OutputChannels();
    // Counts other than one and two are written as a number, as in "6 channels".
    const UINT name = channels == 1 ? IDS_VIEW_MONO : channels == 2 ? IDS_VIEW_STEREO : 0;
    return text + (name ? LoadText(name) : std::to_string(channels) + " channels");
}

HRESULT WaveFormatSettings::CopySettings(IOutputFormatSettings** copy)
{
    if (!copy)
        return E_POINTER;
    // The copy starts from the same source and then takes every stored field; it is handed out
    // with the one reference Create gives it.
    WaveFormatSettings* made = Create(m_source);
    if (!made)
        return E_OUTOFMEMORY;
    made->m_kind = m_kind;
    made->m_bitsValue = m_bitsValue;
    made->m_name = m_name;
    made->m_sampleFormat = m_sampleFormat;
    made->m_sampleFormatChosen = m_sampleFormatChosen;
    made->m_channels = m_channels;
    made->m_mask = m_mask;
    made->m_mixChannels = m_mixChannels;
    *copy = made;
    return S_OK;
}

HRESULT WaveFormatSettings::RenewCopy(LONG, IOutputFormatSettings** copy)
{
    // The flags are not used, so a renewed copy is a plain copy.
    return CopySettings(copy);
}

HRESULT WaveFormatSettings::GetWaveFormat(WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    std::memset(format, 0, sizeof *format);
    // Channels count as chosen for any real output mask, or for a page count that differs from the
    // document's; choosing stereo for a stereo document alone is not enough.
    const bool channelsChosen = (m_mask != kNoMask && m_mask != 0) || (m_channels && m_channels != m_source.channels);
    // When nothing is chosen, the result is the all-zero format from the memset, whose tag 0
    // stands for the document's own samples.
    if (!m_sampleFormatChosen && !channelsChosen)
        return S_OK;
    const SampleFormatChoice& choice = SampleFormats(m_kind)[m_sampleFormat];
    format->wFormatTag = choice.formatTag;
    format->nChannels = OutputChannels();
    format->nSamplesPerSec = m_source.samplesPerSec;
    format->wBitsPerSample = choice.bits;
    // For 24-bit stereo at 44100 Hz, the block align is 2 * 24 / 8 = 6 and the bytes per second
    // are 264600.
    format->nBlockAlign = WORD(format->nChannels * choice.bits / 8);
    format->nAvgBytesPerSec = format->nSamplesPerSec * format->nBlockAlign;
    return S_OK;
}

HRESULT WaveFormatSettings::SetFormat(LONG kind, WORD bits, const char* name)
{
    // Only a change of kind resets the sample format to the document's own; setting the same kind
    // again keeps what was chosen.
    if (kind != m_kind) {
        m_kind = kind;
        // Another kind offers other formats: it starts from the document's samples.
        m_sampleFormat = OwnSampleFormat(kind, m_source);
        m_sampleFormatChosen = false;
    }
    m_bitsValue = bits;
    m_name = name ? name : "";
    return S_OK;
}

HRESULT WaveFormatSettings::SetChannels(DWORD mask, LONG mixChannels)
{
    // The mask is stored as given; IsChannelSettingUsable is where it is judged.
    m_mask = mask;
    m_mixChannels = mixChannels;
    return S_OK;
}

LONG WaveFormatSettings::GetOptionWord()
{
    return m_mixChannels > 0 ? kOutputOptionMixAll : 0;
}

HRESULT WaveFormatSettings::GetSettingsPage(IPropertyPage** page)
{
    if (!page)
        return E_POINTER;
    *page = ComObject<IPropertyPage>::Create<WaveFormatPage>(this);
    return *page ? S_OK : E_OUTOFMEMORY;
}

LONG WaveFormatSettings::IsChannelSettingUsable()
{
    if (m_mask == kNoMask || m_mask == 0)
        return 1;
    // The writer mixes into one, two or six channels.
    const int n = BitCount(m_mask);
    // The mask must lie in the low six bits and name 1, 2 or 6 channels: 0x3F passes, while 0x7
    // (three channels) and 0x40 (outside the six bits) fail.
    return (m_mask & ~0x3Fu) == 0 && (n == 1 || n == 2 || n == 6) ? 1 : 0;
}

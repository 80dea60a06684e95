#include "AudioDeviceDialog.h"

#include "AudioDeviceIds.h"
#include "HelpLauncher.h"
#include "Settings.h"
#include "UiUtilities.h"

namespace {

constexpr DWORD kHelpTopicAudioDevice = 123;

RECT ChildRect(HWND parent, int id)
{
    RECT rect{};
    ::GetWindowRect(::GetDlgItem(parent, id), &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveUp(HWND parent, int id, int distance)
{
    RECT rect = ChildRect(parent, id);
    ::SetWindowPos(::GetDlgItem(parent, id), nullptr, rect.left, rect.top - distance, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace

BEGIN_MESSAGE_MAP(AudioDeviceDialog, CDialog)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

AudioDeviceDialog::AudioDeviceDialog(CWnd* parent, const AudioDeviceLists& devices)
    : CDialog(IDD_AUDIO_DEVICE, parent), m_devices(devices)
{
}

AudioDeviceDialog::~AudioDeviceDialog() = default;

BOOL AudioDeviceDialog::OnInitDialog()
{
    m_useAsio = 0;
    // The switch goes and everything below it moves up into its place.
    int distance = ChildRect(m_hWnd, IDC_AUDIO_PLACEHOLDER).top - ChildRect(m_hWnd, IDC_USE_ASIO).top;
    ::ShowWindow(::GetDlgItem(m_hWnd, IDC_USE_ASIO), SW_HIDE);
    for (int id : {IDC_AUDIO_PLACEHOLDER, IDOK, IDCANCEL, IDHELP})
        MoveUp(m_hWnd, id, distance);
    ShrinkBy(distance);
    ShowPanel();
    FitToPanel();
    // The first control of the panel, not the hidden switch, takes the focus.
    HWND first = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    if (first)
        ::SetFocus(first);
    return FALSE;
}

void AudioDeviceDialog::ShowPanel()
{
    RECT place = ChildRect(m_hWnd, IDC_AUDIO_PLACEHOLDER);
    if (!m_wavePanel) {
        auto panel = std::make_unique<WaveDeviceSettingsPanel>(m_devices);
        if (!panel->CreatePanel(this))
            return;
        m_wavePanel = std::move(panel);
    }
    ::SetWindowPos(m_wavePanel->m_hWnd, ::GetDlgItem(m_hWnd, IDC_USE_ASIO), place.left, place.top,
                   place.right - place.left, place.bottom - place.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
}

void AudioDeviceDialog::FitToPanel()
{
    if (!m_wavePanel)
        return;
    // The panel drops rows it does not offer; the buttons close up under what is left, at the
    // distance the template keeps between the placeholder and them.
    RECT place = ChildRect(m_hWnd, IDC_AUDIO_PLACEHOLDER);
    POINT lowest{0, place.top};
    ::ClientToScreen(m_hWnd, &lowest);
    lowest.y = LowestChildBottom(m_wavePanel->m_hWnd, true, lowest.y);
    ::ScreenToClient(m_hWnd, &lowest);
    const int distance = place.bottom - lowest.y;
    if (distance <= 0)
        return;
    for (int id : {IDOK, IDCANCEL, IDHELP})
        MoveUp(m_hWnd, id, distance);
    ::SetWindowPos(m_wavePanel->m_hWnd, nullptr, 0, 0, place.right - place.left, place.bottom - place.top - distance,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShrinkBy(distance);
}

void AudioDeviceDialog::ShrinkBy(int distance)
{
    RECT window{};
    GetWindowRect(&window);
    ResizeAboutMiddle(this, window.right - window.left, window.bottom - window.top - distance);
}

void AudioDeviceDialog::OnOK()
{
    if (m_wavePanel && !m_wavePanel->SaveValues())
        return;
    // The switch as the user leaves it: a driver choice stored by another build would
    // otherwise keep the engine off the devices chosen here, with no way back.
    SetSettingInt(kSettingsSection, "AsioUse", m_useAsio);
    EndDialog(IDOK);
}

void AudioDeviceDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void AudioDeviceDialog::OnHelp()
{
    HelpLauncher help;
    help.ShowTopic(kHelpTopicAudioDevice, 0);
}

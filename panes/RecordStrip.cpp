/*
 * Mixer strip for the recording input. It holds two peak readouts, stereo, mono and monitor
 * buttons, a record volume fader and the channel names, all placed as parts of a CMixerCtrl. Mouse
 * and key handlers act on the pressed or focused part, through SetRecordChannels, SetLevel and the
 * controller's monitoring toggle. DrawContent picks each button's frame from the current channel
 * count and monitoring state. DrawMeters is the meter tick, and it reports when the meters have
 * settled.
 */
#include "RecordStrip.h"

#include "DocumentHost.h"
#include "ErrorText.h"
#include "StripParts.h"
#include "MixerLevelText.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "ResourceModule.h"
#include "NyControlView.h"
#include "Settings.h"
#include "SkinTables.h"

namespace {
constexpr int kMeterTop = 132;
constexpr int kMeterOffset = 9;
constexpr HRESULT kErrArmedChannels = static_cast<HRESULT>(0x83E80843);
} // namespace

CRecordStrip::CRecordStrip(CMixerView* view, int image) : CMixerCtrl(view, image)
{
    m_dblClickNeedsFlags = true;
}

void CRecordStrip::SetUp()
{
    CWnd* owner = ViewWindow();
    PlaceChannelLabels(owner, m_image, 7, m_peaks, m_names);
    struct Place {
        int image, x, y, part;
    };
    const Place places[3] = {{70, 9, 44, kStereo}, {69, 9, 67, kMono}, {73, 10, 360, kMonitor}};
    for (int i = 0; i < 3; ++i) {
        m_buttons[i].SetOwner(owner);
        // A frame count of 4 makes each button image a strip of eight frames: unlit and lit, each
        // plain or pressed.
        m_buttons[i].SetSkinImage(places[i].image, 4);
        m_buttons[i].Place(places[i].part, 0, 0, places[i].x, places[i].y);
        m_buttons[i].SetBackground(m_image);
    }
    m_fader.Place(owner, 0, 0, 60, 129, 15, 204);
    m_fader.SetRange(0, 10000, 10000);
    m_fader.SetKnob(kSkinThumbV, 0, 9, 186);
    m_fader.SetBackground(m_image);
    m_parts = {&m_peaks[0], &m_peaks[1],   &m_buttons[0], &m_buttons[1],
               &m_fader,    &m_buttons[2], &m_names[0],   &m_names[1]};
}

// Without a record volume the fader is dimmed, disabled and given the range 0..0. The value shown
// is the controller's, or 10000 when there is no controller.
void CRecordStrip::Refresh()
{
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    const bool hasVolume = controller && controller->HasRecordVolume();
    if (hasVolume) {
        m_fader.SetRange(0, 10000, 10000);
        m_fader.SetKnob(kSkinThumbV, -1, -1, -1);
    } else {
        m_fader.SetRange(0, 0, 10000);
        m_fader.SetKnob(kSkinThumbVDim, -1, -1, -1);
    }
    m_fader.SetEnabled(hasVolume);
    m_fader.SetValue(controller ? controller->GetRecordVolume() : 10000);
    InvalidatePart(kFader);
}

// The peak readouts always take clicks, because a click resets them. Every other part must be
// visible and enabled.
bool CRecordStrip::IsPartAllowed(int part)
{
    if (part == kPeakLeft || part == kPeakRight)
        return true;
    CElementBase* element = Part(part);
    return element && element->IsVisible() && element->IsEnabled();
}

// With a track set, its record channel count is used, or 2 if the query fails. Without one, the
// host's default is used, and any value other than 2 is read as mono.
int CRecordStrip::RecordChannels()
{
    if (m_document && m_document->GetTrackSet()) {
        WORD channels = 2;
        if (SUCCEEDED(m_document->GetTrackSet()->GetRecordChannels(&channels)))
            return channels;
        return 2;
    }
    // What the next document records with: the program's copy of the stored value.
    return GetDocumentHost().DefaultSettings().recordChannels == 2 ? 2 : 1;
}

void CRecordStrip::DrawContent(CDC* dc, const RECT& clip)
{
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    const int channels = RecordChannels();
    // The frame is 4 when lit plus 2 when pressed under the mouse. For example, a lit button held
    // under the cursor draws frame 6, and an unlit button at rest draws frame 0.
    const bool lit[3] = {channels == 2, channels == 1, controller && controller->IsMonitoring()};
    const int parts[3] = {kStereo, kMono, kMonitor};
    for (int i = 0; i < 3; ++i) {
        const bool over = m_pressed == parts[i] && m_hovered == parts[i];
        m_buttons[i].SetFrame((lit[i] ? 4 : 0) + (over ? 2 : 0));
    }
    DrawParts(dc, clip);
    DrawChannelMeters(dc, m_meters, m_names, kMeterOffset, m_origin.y, kMeterTop);
}

UINT CRecordStrip::GetTipId(int part)
{
    switch (part) {
    case kPeakLeft:
    case kPeakRight:
        return 22022;
    case kStereo:
        return 22023;
    case kMono:
        return 22024;
    case kMonitor:
        return 22025;
    default:
        return 0;
    }
}

void CRecordStrip::SetLevel(int value)
{
    // Not only on a change: the fader's own press, drag, keys and reset have moved it before
    // this, and the card must take what the fader shows.
    m_fader.SetValue(value);
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    // The controller gets the value read back from the fader, not the argument, so both show the
    // same level.
    if (controller)
        controller->SetRecordVolume(m_fader.GetValue());
    m_fader.Draw(nullptr);
}

// The change is refused with a message, and nothing else changes, when any armed track with a
// nonzero extent has another channel count. With a document, its track set takes the count.
// Without one, the program's copy and the stored DefaultRecChannels setting do.
void CRecordStrip::SetRecordChannels(int channels)
{
    if (RecordChannels() == channels)
        return;
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    if (m_document && m_document->GetTrackSet()) {
        for (int i = 0; i < m_document->GetTrackCount(); ++i) {
            if (m_document->GetTrackFlag(i, kMtFlagRecord) && m_document->GetTrackExtent(i, 0) != 0 &&
                m_document->GetTrackChannels(i) != channels) {
                ErrorText text(GetResourceModule());
                AfxShowMessageBox(m_view ? m_view->m_hWnd : nullptr, text.GetText(kErrArmedChannels), nullptr,
                                  MB_OK | MB_ICONEXCLAMATION);
                return;
            }
        }
        m_document->GetTrackSet()->SetRecordChannels(WORD(channels));
        m_document->RefreshController();
    } else {
        // New documents take the count from the program's copy, not from the stored value.
        GetDocumentHost().DefaultSettings().recordChannels = uint16_t(channels);
        SetSettingInt("Settings", "DefaultRecChannels", channels);
    }
    if (controller) {
        controller->CheckRecordFormat();
        controller->UpdateDisplay();
    }
    InvalidatePart(kStereo);
    InvalidatePart(kMono);
}

void CRecordStrip::OnPartDown(UINT flags, int x, int y)
{
    (void)flags, (void)x, (void)y;
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    // A fader press applies its value at once. A channel button pressed during a recording drops
    // the press, so the release does nothing.
    if (m_pressed == kFader) {
        SetLevel(m_fader.GetValue());
    } else if ((m_pressed == kStereo || m_pressed == kMono) && controller && controller->IsRecording()) {
        m_pressed = m_hovered = m_focused = -1;
    }
}

void CRecordStrip::OnPartDrag(UINT flags, int x, int y)
{
    if (m_pressed == kFader) {
        m_fader.OnMouseMove(flags, x, y);
        SetLevel(m_fader.GetValue());
    } else if (m_pressed == kStereo || m_pressed == kMono) {
        // While a channel button is dragged, it is redrawn so its pressed look follows the hover
        // state.
        InvalidatePart(m_pressed);
    }
}

void CRecordStrip::OnPartUp(UINT flags, int x, int y)
{
    (void)flags, (void)x, (void)y;
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    switch (m_pressed) {
    case kPeakLeft:
    case kPeakRight:
        // A click on either readout resets both of them to "-inf.".
        for (int c = 0; c < 2; ++c) {
            m_peaks[c].SetText("-inf.");
            InvalidatePart(c);
        }
        break;
    case kStereo:
        SetRecordChannels(2);
        break;
    case kMono:
        SetRecordChannels(1);
        break;
    case kFader:
        SetLevel(m_fader.GetValue());
        break;
    case kMonitor:
        if (controller) {
            controller->ToggleMonitoring();
            InvalidatePart(kMonitor);
        }
        break;
    default:
        break;
    }
}

void CRecordStrip::OnRButtonUp(UINT flags, int x, int y)
{
    int part = -1;
    HitTest(POINT{x, y}, &part);
    // A right click on the fader goes to the fader's double-click handler, and the result is
    // applied like any other fader move.
    if (part == kFader) {
        m_fader.OnLButtonDblClk(flags, x, y);
        SetLevel(m_fader.GetValue());
    }
}

bool CRecordStrip::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    // Escape during a fader drag cancels the drag, applies what the fader then shows, and releases
    // capture. Any other key acts only when the base class handled it.
    if (key == VK_ESCAPE && m_pressed == kFader) {
        m_fader.CancelDrag();
        SetLevel(m_fader.GetValue());
        m_pressed = m_hovered = -1;
        ::ReleaseCapture();
        return true;
    }
    if (!CMixerCtrl::OnKeyDown(key, repeat, flags))
        return false;
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    if (m_focused == kFader) {
        SetLevel(m_fader.GetValue());
    } else if (key == VK_SPACE && (m_focused == kStereo || m_focused == kMono)) {
        if (!controller || !controller->IsRecording())
            SetRecordChannels(RecordChannels() == 1 ? 2 : 1);
    } else if (key == VK_SPACE && m_focused == kMonitor && controller) {
        controller->ToggleMonitoring();
        InvalidatePart(kMonitor);
    }
    return true;
}

void CRecordStrip::CancelDrag()
{
    // Only a fader drag is cancelled: its current value is applied first, then the fader gets a
    // button-up.
    if (m_pressed != kFader)
        return;
    SetLevel(m_fader.GetValue());
    m_fader.OnLButtonUp(0, 0, 0);
    m_pressed = -1;
}

bool CRecordStrip::DrawMeters(CDC* dc, bool active)
{
    LONG peaks[2] = {0, 0};
    CNyControlView* controller = m_view ? m_view->GetController() : nullptr;
    if (controller)
        controller->GetRecordLevels(&peaks[0], &peaks[1]);
    const int levels[2] = {int(peaks[0]), int(peaks[1])};
    const bool zero = TickChannelMeters(dc, levels, m_meters, m_peaks, m_names, kMeterOffset, m_origin.y, kMeterTop);
    // True, and m_settled, only when every meter reads zero and the strip is not active.
    m_settled = zero && !active ? 1 : 0;
    return m_settled != 0;
}

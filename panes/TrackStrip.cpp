/*
 * Builds and runs the mixer strip of one track. SetUp places the six buttons, the name label, the
 * pan slider, the fader and its dB label, and lists them in m_parts in PartId order, so a part id
 * indexes m_parts. Buttons act on the document through ButtonAction. Fader and pan changes go to
 * the view's level target inside a Begin and End change pair, opened by a press, a run of key
 * presses, a double click or typed text. RefreshVolume and SyncToPosition read the levels back
 * from the document at the view's position and redraw only what moved.
 */
#include "TrackStrip.h"

#include "FontSet.h"
#include "LevelConversion.h"
#include "MixerLevelText.h"
#include "MixerView.h"
#include "MultiTrackDoc.h"
#include "SelectionModel.h"
#include "SkinTables.h"
#include "StripLevelTarget.h"
#include "StripParts.h"

#include <cmath>
#include <cstdio>

namespace {

// Skin image drawn in place of m_image while the track's collapsed flag is set, and whose size
// GetSize then reports.
constexpr int kImageCollapsed = 61;
// Bit of the document's track flags that IsCollapsed reads and the collapse key toggles.
constexpr DWORD kFlagCollapsed = 32;
constexpr UINT kNameFormat = 0x18824; // vcentre, single line, no prefix, end ellipsis, modify string

} // namespace

CTrackStrip::CTrackStrip(CMixerView* view, int image, IMtTrack* track, int index)
    : CMixerCtrl(view, image), m_track(ComRef<IMtTrack>::Share(track)), m_index(index)
{
}

void CTrackStrip::SetUp()
{
    CWnd* owner = ViewWindow();
    struct ButtonPlace {
        int image, frames, x, y;
    };
    // Each row holds a skin image, its frame count and a position. Row 0 is the collapse button,
    // and rows 1 to 5 become parts kLead to kRecord, as the loop's i + 1 gives.
    const ButtonPlace places[6] = {{87, 2, 4, 6}, {71, 4, 8, 51}, {72, 4, 8, 68},
                                   {8, 4, 6, 96}, {9, 4, 26, 96}, {10, 4, 46, 96}};
    for (int i = 0; i < 6; ++i) {
        m_buttons[i].SetOwner(owner);
        m_buttons[i].SetSkinImage(places[i].image, places[i].frames);
        m_buttons[i].Place(i == 0 ? kCollapse : i + 1, 0, 0, places[i].x, places[i].y);
        m_buttons[i].SetBackground(m_image);
    }
    m_name.Place(owner, 0, 0, 7, 31, 58, 14);
    // Mode 1 makes the name label open the rename dialog rather than an in-place editor.
    m_name.SetEditMode(1);
    m_name.SetFormat(kNameFormat);
    m_name.SetFont(FontSet::Get(0));
    m_name.SetColor(SkinColorAt(39));
    m_name.SetBackground(m_image);
    m_name.SetNotify(this, kName);

    m_pan.Place(owner, 0, 0, 5, 134, 61, 15);
    m_pan.SetOrientation(1);
    // Pan runs from -10000 to 10000 and the fader from 0 to 15000, resting at 10000. Both reach
    // the target multiplied by 0.0001, so pan spans -1 to 1 and the fader 0 to 1.5, with 1.0 at
    // rest.
    m_pan.SetRange(-10000, 10000, 0);
    m_pan.SetKnob(kSkinThumbH, 10, 0, 44);
    m_pan.SetBackground(m_image);

    m_fader.Place(owner, 0, 0, 30, 156, 15, 176);
    m_fader.SetRange(0, 15000, 10000);
    m_fader.SetKnob(kSkinThumbV, 0, 9, 159);
    m_fader.SetBackground(m_image);

    SetUpLevelLabel(m_volumeText, owner, 15, 339, m_image, this, kVolumeText);

    // The order must match PartId: buttons[0] is kCollapse, m_name is kName, buttons[1] to
    // buttons[5] are kLead to kRecord, then come pan, fader and the label. DrawContent and
    // CancelDrag rely on this when they index by part id.
    m_parts = {&m_buttons[0], &m_name,       &m_buttons[1], &m_buttons[2], &m_buttons[3],
               &m_buttons[4], &m_buttons[5], &m_pan,        &m_fader,      &m_volumeText};
}

bool CTrackStrip::IsCollapsed()
{
    // Without a document, a strip counts as not collapsed.
    return m_document && m_document->GetTrackFlag(m_index, kFlagCollapsed);
}

CSize CTrackStrip::GetSize()
{
    return GetSkinImageSize(IsCollapsed() ? kImageCollapsed : m_image);
}

bool CTrackStrip::IsPartAllowed(int part)
{
    if (part < 0 || !m_document)
        return false;
    // When collapsed, only the collapse button stays usable. Solo needs more than one group, and
    // record needs an editable document.
    if (IsCollapsed() && part != kCollapse)
        return false;
    if (part == kSolo)
        return m_document->HasMultipleGroups() != FALSE;
    if (part == kRecord)
        return m_document->IsEditable() != FALSE;
    return true;
}

int64_t CTrackStrip::LevelPosition()
{
    // -1 stands for no position; the callers below stop on a negative value.
    return m_view ? m_view->LevelPosition() : -1;
}

void CTrackStrip::SetVolumeText(int value)
{
    m_volumeText.SetText(LevelText(value));
}

void CTrackStrip::FaderToTrack(StripLevelTarget* target)
{
    if (target)
        target->SetTrackVolume(m_index, m_fader.GetValue() * 0.0001);
    SetVolumeText(m_fader.GetValue());
    m_volumeText.Draw(nullptr);
}

void CTrackStrip::RefreshVolume(bool writing)
{
    if (!m_document)
        return;
    // While the fader is held, only the label follows it, and while any other part is held nothing
    // is read. A refresh therefore never overrides a drag in progress.
    if (m_pressed == kFader) {
        SetVolumeText(m_fader.GetValue());
        return;
    }
    if (m_pressed >= 0)
        return;
    const int64_t position = LevelPosition();
    if (position < 0)
        return;
    const int before = m_fader.GetValue();
    const std::string beforeText = m_volumeText.GetText();
    // A throw from the document or the target ends the refresh before the label is set or anything
    // is drawn.
    try {
        // Only with writing set, and only on a track with the write-envelopes flag, is the point
        // at the position deleted before the level is read.
        if (writing && m_document->GetTrackFlag(m_index, kMtFlagWriteEnvelopes))
            if (StripLevelTarget* target = m_view->GetLevelTarget())
                target->DeleteEnvelopePoint(m_index, 0, position);
        m_fader.SetValue(LevelStep(m_document->GetTrackLevel(m_index, 0, position)));
    } catch (...) {
        return;
    }
    SetVolumeText(m_fader.GetValue());
    // Called on every tick of the play timer: what did not move is not drawn again.
    if (m_view && m_view->IsStripOnScreen(this)) {
        if (m_fader.GetValue() != before)
            m_fader.Draw(nullptr);
        if (m_volumeText.GetText() != beforeText)
            m_volumeText.Draw(nullptr);
    }
}

void CTrackStrip::SyncToPosition(int64_t position)
{
    if (!m_document || m_pressed >= 0 || position < 0)
        return;
    const int before = m_pan.GetValue();
    try {
        // A second argument of 1 reads the value the pan slider shows, as 0 does for the fader.
        m_pan.SetValue(LevelStep(m_document->GetTrackLevel(m_index, 1, position)));
    } catch (...) {
        return;
    }
    if (m_pan.GetValue() != before && m_view && m_view->IsStripOnScreen(this))
        m_pan.Draw(nullptr);
}

void CTrackStrip::KeepFaderWithin(int minimum, int maximum)
{
    // The limits of the track's group hold for keys and a double click as for a drag: past
    // them a member went beyond its fader's range, louder than its strip showed.
    m_fader.SetLimits(minimum, maximum);
    // Setting the current value again makes it obey the new limits, and a true result leads to a
    // redraw. For example, a fader at 14000 under a maximum of 12000 would move and be drawn
    // again.
    if (m_fader.SetValue(m_fader.GetValue()))
        m_fader.Draw(nullptr);
}

void CTrackStrip::RefreshName()
{
    if (!m_document)
        return;
    LabelRecord record{};
    m_document->GetLabels().GetTrackLabel(m_index, &record);
    // The name is a fixed buffer; its last byte is zeroed so SetText never reads past it.
    record.name[sizeof record.name - 1] = 0;
    m_name.SetText(record.name);
}

void CTrackStrip::Refresh()
{
    RefreshName();
    // Refresh leaves writing true, so it too can delete an envelope point at the position.
    RefreshVolume();
    SyncToPosition(LevelPosition());
    if (m_document)
        m_channels = m_document->GetTrackChannels(m_index);
}

int CTrackStrip::ButtonFrame(int part)
{
    // A button shows as pressed only while the press and the pointer are on the same part.
    const bool over = m_pressed == part && m_hovered == part;
    // Collapse frames: 1 added for pressed-over, plus 2 when collapsed, giving 0 to 3.
    if (part == kCollapse)
        return (over ? 1 : 0) + (IsCollapsed() ? 2 : 0);
    // The document is used without a check below; DrawContent, the only caller, has already
    // checked it.
    bool lit = false;
    bool disabled = !IsPartAllowed(part);
    switch (part) {
    case kMute:
        lit = m_document->GetTrackFlag(m_index, kMtFlagMute);
        break;
    case kSolo:
        lit = m_document->GetTrackFlag(m_index, kMtFlagSolo);
        disabled = disabled || m_document->GetTrackCount() < 2;
        break;
    case kRecord:
        lit = m_document->GetTrackFlag(m_index, kMtFlagRecord);
        break;
    case kLead:
        lit = m_document->GetLeadTrack() == m_index;
        break;
    case kGroup:
        // The lead track is always lit here, since its group equals its own.
        lit = m_document->GetTrackGroup(m_index) == m_document->GetTrackGroup(m_document->GetLeadTrack());
        break;
    default:
        break;
    }
    // The frame adds 4 for lit, 2 for pressed-over and 1 for disabled. A lit mute held under the
    // pointer gives 6, and a disabled unlit solo gives 1.
    return (lit ? 4 : 0) + (over ? 2 : 0) + (disabled ? 1 : 0);
}

void CTrackStrip::DrawContent(CDC* dc, const RECT& clip)
{
    if (!m_document)
        return;
    if (IsCollapsed()) {
        DrawSkinImage(dc, kImageCollapsed, m_origin.x, m_origin.y);
        m_buttons[0].SetFrame(ButtonFrame(kCollapse));
        m_buttons[0].DrawFrame(dc, kImageCollapsed, m_buttons[0].GetFrame());
        return;
    }
    for (int part : {kCollapse, kLead, kGroup, kMute, kSolo, kRecord})
        static_cast<CPanelElement*>(m_parts[size_t(part)])->SetFrame(ButtonFrame(part));
    DrawParts(dc, clip);
    char number[16];
    std::snprintf(number, sizeof number, "%d", m_index + 1);
    const CSize size = GetSize();
    const int saved = dc->SaveDC();
    if (CFont* font = FontSet::Get(1))
        dc->SelectObject(font->m_hObject);
    dc->SetBkMode(TRANSPARENT);
    CRect top(m_origin.x, m_origin.y, m_origin.x + size.cx, m_origin.y + 22);
    dc->SetTextColor(SkinColorAt(41));
    // The 1-based number is drawn twice in a 22-pixel band at the top: in colour 41, then one
    // pixel up and left in colour 15.
    dc->DrawText(number, -1, &top, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    top.OffsetRect(-1, -1);
    dc->SetTextColor(SkinColorAt(15));
    dc->DrawText(number, -1, &top, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // RestoreDC undoes the font, background mode and text colour set here.
    dc->RestoreDC(saved);
}

UINT CTrackStrip::GetTipId(int part)
{
    switch (part) {
    case kCollapse:
        return 22013;
    case kLead:
        return 22019;
    case kGroup:
        return 22012;
    case kMute:
        return 22014;
    case kSolo:
        return 22015;
    case kRecord:
        return 22016;
    default:
        // Parts without a tip return 0.
        return 0;
    }
}

void CTrackStrip::OnPartDown(UINT flags, int x, int y)
{
    (void)flags, (void)x, (void)y;
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (m_pressed == kFader && target) {
        int minimum = 0, maximum = 15000;
        // The target may narrow the limits. The fader keeps within them for the whole drag, and
        // the track takes the pressed value at once.
        target->BeginVolumeChange(m_index, &minimum, &maximum);
        m_fader.SetLimits(minimum, maximum);
        FaderToTrack(target);
    } else if (m_pressed == kPan && target) {
        target->BeginPanChange(m_index);
        target->SetTrackPan(m_index, m_pan.GetValue() * 0.0001);
    } else if ((m_pressed == kLead || m_pressed == kGroup) && m_document->GetLeadTrack() == m_index) {
        // A press on lead or group on the lead track is dropped, so OnPartUp does nothing for it.
        m_pressed = -1;
    }
}

void CTrackStrip::OnPartDrag(UINT flags, int x, int y)
{
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (m_pressed == kFader) {
        m_fader.OnMouseMove(flags, x, y);
        FaderToTrack(target);
    } else if (m_pressed == kPan) {
        m_pan.OnMouseMove(flags, x, y);
        if (target)
            target->SetTrackPan(m_index, m_pan.GetValue() * 0.0001);
    } else if (m_pressed >= 0) {
        // A held button is redrawn so its frame follows the pointer leaving or returning, as
        // ButtonFrame's pressed-over test needs.
        InvalidatePart(m_pressed);
    }
}

void CTrackStrip::ButtonAction(int part, bool shift)
{
    switch (part) {
    case kCollapse:
        if (m_view)
            m_view->ToggleTrackCollapse(m_index);
        break;
    case kLead:
        m_document->SetLeadTrack(m_index);
        break;
    case kGroup: {
        const int lead = m_document->GetLeadTrack();
        // The second argument is true when this track is not in the lead track's group.
        m_document->AssignGroupToLeadTrack(m_index,
                                           m_document->GetTrackGroup(lead) != m_document->GetTrackGroup(m_index));
        break;
    }
    case kMute:
        // With Shift, the track argument is -1 instead of this index, while the new state still
        // comes from this track's own mute flag.
        m_document->SetTrackMute(shift ? -1 : m_index, !m_document->GetTrackFlag(m_index, kMtFlagMute));
        break;
    case kSolo:
        m_document->SetTrackSolo(m_index, !m_document->GetTrackFlag(m_index, kMtFlagSolo));
        break;
    case kRecord:
        m_document->SetTrackRecord(m_index, !m_document->GetTrackFlag(m_index, kMtFlagRecord));
        break;
    default:
        break;
    }
    // The whole view is redrawn because the lead and group frames of every strip depend on the
    // lead track and its group.
    if (m_view)
        m_view->InvalidateAll();
}

void CTrackStrip::OnPartUp(UINT flags, int x, int y)
{
    (void)x, (void)y;
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (m_pressed == kFader) {
        if (target) {
            // The final value is sent before the change ends, and the limits from the press are
            // dropped.
            target->SetTrackVolume(m_index, m_fader.GetValue() * 0.0001);
            target->EndVolumeChange(m_index);
        }
        m_fader.ResetLimits();
        return;
    }
    if (m_pressed == kPan) {
        if (target) {
            target->SetTrackPan(m_index, m_pan.GetValue() * 0.0001);
            target->EndPanChange(m_index);
        }
        return;
    }
    // A button acts only when released over the part that was pressed. The name and the volume
    // label never act here.
    if (m_pressed >= 0 && m_pressed == m_hovered && m_pressed != kName && m_pressed != kVolumeText)
        ButtonAction(m_pressed, (flags & MK_SHIFT) != 0);
}

void CTrackStrip::CancelDrag()
{
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (m_pressed == kPan) {
        if (target)
            target->EndPanChange(m_index);
    } else if (m_pressed == kFader) {
        if (target)
            target->EndVolumeChange(m_index);
    } else {
        return;
    }
    POINT cursor{0, 0};
    // m_pressed is kPan or kFader here. The change was ended without a final value, and the slider
    // gets a release at (0,0).
    m_parts[size_t(m_pressed)]->OnLButtonUp(0, cursor.x, cursor.y);
    m_pressed = -1;
    m_hovered = -1;
}

bool CTrackStrip::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (key == VK_ESCAPE && (m_pressed == kFader || m_pressed == kPan)) {
        // A drag given up: the track goes back to the value it had at the press.
        if (target)
            target->CancelLiveChange(m_index);
        CSliderElement& slider = m_pressed == kFader ? m_fader : m_pan;
        slider.CancelDrag();
        slider.ResetLimits();
        if (m_pressed == kFader) {
            SetVolumeText(m_fader.GetValue());
            m_volumeText.Draw(nullptr);
        }
        ::ReleaseCapture();
        m_pressed = -1;
        m_hovered = -1;
        if (m_view && m_view->m_hWnd)
            ::PostMessageA(m_view->m_hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(m_view->m_hWnd), HTCLIENT);
        return true;
    }
    // Space on a mute, solo or record button that may not be used is swallowed before the base
    // class sees it.
    if (key == VK_SPACE && (m_focused == kMute || m_focused == kSolo || m_focused == kRecord) &&
        !IsPartAllowed(m_focused))
        return true;
    // The steps below run only when the base class took the key.
    if (!CMixerCtrl::OnKeyDown(key, repeat, flags))
        return false;
    if (key == VK_SPACE && m_focused >= 0) {
        if (m_focused == kCollapse) {
            // The collapse key sets the flag directly on the document and has the view lay out the
            // track heights again.
            m_document->SetTrackFlag(m_index, kFlagCollapsed, !IsCollapsed());
            m_document->UpdateMixer();
            if (m_view)
                m_view->TrackHeightsChanged();
        } else if ((m_focused == kLead || m_focused == kGroup) && m_document->GetLeadTrack() == m_index) {
            // As a click there: the lead keeps its group (a new one would part it from its members).
        } else if (m_focused >= kLead && m_focused <= kRecord) {
            // Ids kLead to kRecord run from 2 to 6.
            ButtonAction(m_focused, false);
        }
    }
    if (target && m_focused == kFader && key != VK_SPACE) {
        // A run of key presses, repeats included, shares one volume change. It is opened at the
        // first key, its limits are kept in members for the later keys, and it is ended in
        // OnKeyUp.
        if (!m_pendingVolume) {
            m_pendingMinimum = 0, m_pendingMaximum = 15000;
            target->BeginVolumeChange(m_index, &m_pendingMinimum, &m_pendingMaximum);
            m_pendingVolume = true;
        }
        KeepFaderWithin(m_pendingMinimum, m_pendingMaximum);
        FaderToTrack(target);
        // Limits apply only while a key steps the fader and are reset after each key.
        m_fader.ResetLimits();
    } else if (target && m_focused == kPan && key != VK_SPACE) {
        if (!m_pendingPan) {
            target->BeginPanChange(m_index);
            m_pendingPan = true;
        }
        target->SetTrackPan(m_index, m_pan.GetValue() * 0.0001);
    }
    return true;
}

bool CTrackStrip::OnKeyUp(UINT key, UINT repeat, UINT flags)
{
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    // Home sets the slider back in one key, as an arrow steps it.
    if (target && (key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN || key == VK_HOME)) {
        // Only arrow and Home releases end the pending changes; other keys leave them open.
        if (m_pendingVolume)
            target->EndVolumeChange(m_index);
        if (m_pendingPan)
            target->EndPanChange(m_index);
        m_pendingVolume = m_pendingPan = false;
    }
    return CMixerCtrl::OnKeyUp(key, repeat, flags);
}

void CTrackStrip::OnLButtonDblClk(UINT flags, int x, int y)
{
    // Both values are read before the base handler so its change can be seen. The fader is checked
    // first, and pan only when the fader did not move.
    const int volume = m_fader.GetValue(), pan = m_pan.GetValue();
    CMixerCtrl::OnLButtonDblClk(flags, x, y);
    // The slider went back to its default: the track follows it, as one step.
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (!target)
        return;
    if (m_fader.GetValue() != volume) {
        int minimum = 0, maximum = 15000;
        target->BeginVolumeChange(m_index, &minimum, &maximum);
        KeepFaderWithin(minimum, maximum);
        m_fader.ResetLimits();
        FaderToTrack(target);
        target->EndVolumeChange(m_index);
    } else if (m_pan.GetValue() != pan) {
        target->BeginPanChange(m_index);
        target->SetTrackPan(m_index, m_pan.GetValue() * 0.0001);
        target->EndPanChange(m_index);
    }
}

void CTrackStrip::ApplyText(int part)
{
    if (!m_document)
        return;
    StripLevelTarget* target = m_view ? m_view->GetLevelTarget() : nullptr;
    if (part == kVolumeText && target) {
        int minimum = 0, maximum = 15000;
        target->BeginVolumeChange(m_index, &minimum, &maximum);
        int level = LevelFromDbText(m_volumeText.GetText().c_str());
        // The typed level is clamped to the target's limits; a text read as 16000 under the
        // default maximum becomes 15000. The fader and label then take the clamped value.
        level = std::max(minimum, std::min(level, maximum));
        target->SetTrackVolume(m_index, level * 0.0001);
        target->EndVolumeChange(m_index);
        m_fader.SetValue(level);
        SetVolumeText(level);
        if (m_view && m_view->m_hWnd)
            ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
    } else if (part == kName) {
        if (m_view)
            m_view->RenameTrack(m_index, m_name.GetText().c_str());
        // The name is read back from the document, so the label shows what was stored rather than
        // what was typed.
        RefreshName();
        if (m_view && m_view->m_hWnd)
            ::InvalidateRect(m_view->m_hWnd, nullptr, FALSE);
    }
}

bool CTrackStrip::SetCursor(CWnd* window, UINT hitTest, UINT message)
{
    (void)window, (void)hitTest, (void)message;
    const char* name = nullptr;
    if (m_hovered == kFader)
        name = m_hitKind == 1 ? "CUR_SLIDE_HD_V" : "CUR_SLIDE_AV";
    else if (m_hovered == kPan)
        name = m_hitKind == 1 ? "CUR_SLIDE_HD_H" : "CUR_SLIDE_AR";
    // False leaves the cursor to the caller, as it does when loading fails.
    if (!name)
        return false;
    // The cursor is loaded by name from the executable's own module.
    HCURSOR cursor = ::LoadCursorA(::GetModuleHandleA(nullptr), name);
    if (!cursor)
        return false;
    ::SetCursor(cursor);
    return true;
}

/*
 * Draws the amplitude ruler beside the multitrack view and runs the live volume and pan gestures
 * on its tracks. Painting fills the strip, draws each visible track's tick marks and envelope
 * labels, then a per-row readout of the sample value at the play, edit or caret position. The
 * units and the readout box size come from the document's ruler unit and bit depth through
 * SetUnits and CalcWidth. A gesture is Begin (snapshot every track's value, open a transaction,
 * start envelope editors for writing tracks), then SetLiveValue for each step, then End, which
 * commits to the document history, or CancelLiveChange, which undoes it.
 */
#include "AmplitudeScalePane.h"

#include "ChangeMixingParamCommand.h"
#include "ComObject.h"
#include "CommandInterfaces.h"
#include "DrawIds.h"
#include "CursorIds.h"
#include "FontSet.h"
#include "KsMultiTrack.h"
#include "KvSSException.h"
#include "MemoryDC.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "RulerCore.h"
#include "SelectionModel.h"
#include "SkinTables.h"
#include "TransactionCommand.h"
#include "ViewHost.h"
#include "WaveformPainter.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CAmplitudeScalePane, CBaseWin)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SETCURSOR()
END_MESSAGE_MAP()

namespace {

// View option ids passed to the document's GetViewOption: each turns on one envelope kind's labels
// in DrawTrackScale, and Apply uses the same one to decide whether the wave area is repainted.
constexpr int kOptionVolumeEnvelopes = 1023;
constexpr int kOptionPanEnvelopes = 1115;
// Parameter ids for IMtEnvelopeSet::GetValue and ChangeMixingParamCommand; m_changeMode 1 picks
// volume and 2 picks pan.
constexpr LONG kParameterVolume = 0, kParameterPan = 1;
// Track flag bits: 64 is switched off on a track while a gesture writes its envelope and switched
// back on afterwards if it was on; 128 marks a track whose gestures write envelope points.
constexpr DWORD kTrackReadsEnvelopes = 64;
constexpr DWORD kTrackWritesEnvelopes = 128;

// Copies a string resource into a std::string, so the caller can keep the text alive while its
// c_str() is in use.
std::string LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text.GetString();
}
} // namespace

CAmplitudeScalePane::~CAmplitudeScalePane() = default;

BOOL CAmplitudeScalePane::Create(CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, id);
}

// Attaches to the parent view lazily, once the window exists. It returns true only when both the
// view and the document are known, and the entry points check it before touching m_view or m_doc.
bool CAmplitudeScalePane::Bind()
{
    if (!m_view && m_hWnd)
        Attach();
    return m_view && m_doc;
}

void CAmplitudeScalePane::Attach()
{
    // The parent must be a CNyMultiTrackView; otherwise m_view and m_doc stay null and Bind keeps
    // failing.
    m_view = dynamic_cast<CNyMultiTrackView*>(CWnd::FromHandle(::GetParent(m_hWnd)));
    m_doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    if (m_doc)
        SetUnits(m_doc->GetSettings().rulerUnit, 0);
}

// A negative signHint forces signed display (1), a positive one forces unsigned (0), and zero
// keeps the current setting. The bit depth comes from the document, or is 16 when there is none,
// and the readout box is measured again afterwards.
void CAmplitudeScalePane::SetUnits(uint32_t units, int signHint)
{
    m_unitWord = units;
    int signedDisplay = signHint < 0 ? 1 : signHint > 0 ? 0 : m_units.signedDisplay;
    m_units = MakeAmplitudeUnits(units, m_doc ? m_doc->GetBitsPerSample() : 16, signedDisplay);
    CalcWidth();
}

// Rebuilds the units with the same unit word so they follow a change in the document's bit depth.
// It repaints and returns true only when the unit, bits, offset or range changed; signedDisplay is
// not compared.
bool CAmplitudeScalePane::FollowDocumentBits()
{
    if (!Bind())
        return false;
    const AmplitudeUnits before = m_units;
    SetUnits(m_unitWord, 0);
    if (m_units.unit == before.unit && m_units.bits == before.bits && m_units.offset == before.offset &&
        m_units.range == before.range)
        return false;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

// Measures a template string and the readouts of the extreme values in font 5, and keeps the
// largest width and height found as the readout box size. For hexadecimal units the template is a
// space plus two characters per byte: 16 bits give " MMMM" and 24 bits give " MMMMMM".
void CAmplitudeScalePane::CalcWidth()
{
    std::string sample = "-MMMMM";
    if (m_units.unit == kRulerPercentage)
        sample = "-MMM%";
    else if (m_units.unit == kRulerHexadecimal)
        sample = " " + std::string("MMMMMMMM").substr(0, size_t(m_units.bits / 8 * 2));
    // The box also holds the widest readout of the units: in a fixed-pitch font "-100% " or a
    // 24-bit "-8388608 " is wider than the template, and the box cut the sign off.
    const std::string widest[] = {sample, FormatAmplitudeReadout(m_units, -m_units.offset),
                                  FormatAmplitudeReadout(m_units, m_units.offset - 1),
                                  FormatAmplitudeReadout(m_units, 0)};
    HDC dc = ::GetDC(m_hWnd);
    CFont* font = FontSet::Get(5);
    HGDIOBJ old = font ? ::SelectObject(dc, font->m_hObject) : nullptr;
    LONG width = 0, height = 0;
    for (const std::string& text : widest) {
        RECT r{0, 0, 0, 0};
        ::DrawTextA(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        width = std::max(width, r.right - r.left);
        height = std::max(height, r.bottom - r.top);
    }
    if (old)
        ::SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    m_readoutWidth = short(width);
    m_readoutHeight = short(height);
}

// Both out pointers must be non-null; the return value is the signed-display flag.
int CAmplitudeScalePane::GetUnitInfo(int32_t* offset, int64_t* range) const
{
    *offset = m_units.offset;
    *range = m_units.range;
    return m_units.signedDisplay;
}

// Spans the pane's full width across the view's vertical extent for the track. Without a window
// the client rectangle stays empty, so the right edge is 0.
RECT CAmplitudeScalePane::GetTrackRect(int track)
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    RECT t = m_view->GetTrackRect(track);
    return RECT{0, t.top, client.right, t.bottom};
}

// Draws one row's readout through a reused off-screen buffer. When dc is null, the method takes
// and releases the window's own DC.
void CAmplitudeScalePane::FormatScaleLabel(HDC dc, int row)
{
    if (row < 0 || !Bind() || !m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    RECT c = m_view->GetChannelRect(row, -1);
    // Rows entirely outside the client area are skipped.
    if (c.bottom <= client.top || c.top >= client.bottom)
        return;
    int64_t p = m_view->GetPlayPosition() >= 0 ? m_view->GetPlayPosition() : m_view->GetEditPosition();
    // An edit, Undo or a track drag clears the edit position: the readout then stays on the
    // caret rather than showing the document's first sample.
    if (p < 0) {
        int64_t anchor = 0, caret = 0;
        if (CSelectionModel* selection = m_view->GetSelection())
            selection->GetSelection(&anchor, &caret);
        p = std::max<int64_t>(caret, 0);
    }
    // The value is read for the row, and the span check below uses the row's track. Outside the
    // span [start, end) the text is empty, but the box is still repainted with the skin, so an old
    // value is wiped.
    int track = m_view->TrackFromRow(row, 0);
    int32_t v = m_view->GetTrackArea().GetSampleValue(row, p);
    int top = c.top + (c.bottom - c.top) / 2 - m_readoutHeight / 2;
    int channels = m_doc->GetTrackChannels(track);
    // Centres the box on the channel, then moves it down 4 px for mono tracks and up 2 px for
    // stereo ones.
    top += channels == 1 ? 4 : channels == 2 ? -2 : 0;
    RECT box{6, top, 6 + m_readoutWidth, top + m_readoutHeight};
    int64_t start = 0, end = 0;
    m_doc->GetTrackSpan(track, &start, &end);
    std::string text = start <= p && p < end ? FormatAmplitudeReadout(m_units, v) : std::string();

    bool own = dc == nullptr;
    if (own)
        dc = ::GetDC(m_hWnd);
    // The buffer runs from the channel's left edge to the box's right edge. For example, a box at
    // 6 with a readout width of 50 and c.left 0 gives a 56 px buffer, with the text right-aligned
    // in its columns 6 to 56.
    RECT area{0, 0, box.right - c.left, m_readoutHeight};
    if (area.right > 0 && area.bottom > 0) {
        CDC target(dc);
        CDC* mem = m_readoutBuffer.GetDC();
        // The buffer is recreated only when its size changes. A failed creation sets the recorded
        // size to zero, so the next call tries again.
        if (!mem || m_readoutBufferSize.cx != area.right || m_readoutBufferSize.cy != area.bottom) {
            mem = m_readoutBuffer.Create(&target, area);
            m_readoutBufferSize = mem ? SIZE{area.right, area.bottom} : SIZE{0, 0};
        }
        if (mem) {
            TileSkinImage(mem, kSkinViewRuler2, area);
            CFont* font = FontSet::Get(5);
            HGDIOBJ old = font ? ::SelectObject(mem->m_hDC, font->m_hObject) : nullptr;
            ::SetBkMode(mem->m_hDC, TRANSPARENT);
            RECT textBox{box.left - c.left, 0, area.right, area.bottom};
            ::DrawTextA(mem->m_hDC, text.c_str(), -1, &textBox, DT_SINGLELINE | DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
            if (old)
                ::SelectObject(mem->m_hDC, old);
            ::BitBlt(dc, c.left, box.top, area.right, area.bottom, mem->m_hDC, 0, 0, SRCCOPY);
        }
    }
    if (own)
        ::ReleaseDC(m_hWnd, dc);
}

// Skips background erasing; OnPaint covers the whole client area itself.
BOOL CAmplitudeScalePane::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CAmplitudeScalePane::OnPaint()
{
    PaintBuffered(m_hWnd, Bind(), [&](HDC dc, const RECT& client) {
        int count = m_doc->GetTrackCount();
        int below = client.top;
        if (count > 0) {
            // The two skin colours reach only down to the last track's bottom; the area below it
            // gets a third colour.
            below = std::max<int>(client.top, m_view->GetVisibleTrackRect(count - 1).bottom);
            int split = GetLabelAreaWidth() - 1;
            FillColour(dc, RECT{client.left, client.top, split, below}, SkinColorAt(14));
            FillColour(dc, RECT{split, client.top, client.right, below}, SkinColorAt(10));
        }
        FillColour(dc, RECT{client.left, below, client.right, client.bottom}, SkinColorAt(17));
        // Starts at the track of the first visible row, and std::max turns a -1 into 0. Tracks
        // above the client area are skipped, and the loop stops at the first track below it.
        for (int t = std::max(0, m_view->TrackFromRow(m_view->GetFirstVisibleRow(), 0)); t < count; ++t) {
            RECT r = m_view->GetTrackRect(t);
            if (r.bottom < client.top)
                continue;
            if (r.top > client.bottom)
                break;
            DrawTrackScale(dc, t);
        }
        FillColour(dc, RECT{client.left, client.bottom - 1, client.right, client.bottom}, SkinColorAt(11));
        // The readouts are drawn last so they sit on top of the tiled scale backgrounds.
        FormatScaleLabels(dc, 0);
    });
}

// Readouts are drawn from the later of firstRow and the first visible row.
void CAmplitudeScalePane::FormatScaleLabels(HDC dc, int firstRow)
{
    if (firstRow < 0 || !Bind() || !m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // The rows run down the pane in order: past one below its bottom none shows.
    for (int row = std::max(firstRow, m_view->GetFirstVisibleRow()), rows = m_view->GetRowCount(); row < rows; ++row) {
        if (m_view->GetChannelRect(row, -1).top >= client.bottom)
            break;
        FormatScaleLabel(dc, row);
    }
}

// Tiles the ruler skin, then for each channel marks the middle and both ends, plus quarter marks
// between them. For example, a channel spanning 2 to 102 shrinks to 4 to 100, giving h 47, m 51
// and q 24, so long ticks fall at 51, 4 and 98 and shorter ones at 27 and 75.
void CAmplitudeScalePane::DrawTrackScale(HDC dc, int track)
{
    RECT t = GetTrackRect(track);
    CDC target(dc);
    TileSkinImage(&target, kSkinViewRuler2, t);
    COLORREF mark = SkinColorAt(16);
    for (int c = 0; c < m_doc->GetTrackChannels(track); ++c) {
        RECT k = m_view->GetChannelRect(track, c);
        k.top += 2;
        k.bottom -= 2;
        int h = (k.bottom - k.top - 1) / 2, m = k.top + h, q = (h + 1) / 2;
        for (int y : {m, m - h, m + h})
            FillColour(dc, RECT{t.right - 7, y, t.right + 3, y + 1}, mark);
        for (int y : {m - q, m + q})
            FillColour(dc, RECT{t.right - 5, y, t.right + 5, y + 1}, mark);
    }
    // Separator lines along the right and bottom edges.
    FillColour(dc, RECT{t.right - 1, t.top, t.right, t.bottom}, SkinColorAt(11));
    FillColour(dc, RECT{t.left, t.bottom - 1, t.right, t.bottom}, SkinColorAt(11));
    RECT text{t.left, t.top + 3, t.right - 8, t.bottom};
    CFont* font = FontSet::Get(5);
    HGDIOBJ old = font ? ::SelectObject(dc, font->m_hObject) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    if (m_doc->GetViewOption(kOptionVolumeEnvelopes)) {
        ::SetTextColor(dc, SkinColorAt(26));
        ::DrawTextA(dc, "150% ", -1, &text, DT_SINGLELINE | DT_RIGHT | DT_TOP);
        ::DrawTextA(dc, "0% ", -1, &text, DT_SINGLELINE | DT_RIGHT | DT_BOTTOM);
        RECT unity = text;
        // The "100%" label sits a third of the way down the track, and 3 px higher on mono tracks.
        unity.top += (text.bottom - text.top) / 3 - (m_doc->GetTrackChannels(track) == 1 ? 3 : 0);
        ::DrawTextA(dc, "100% ", -1, &unity, DT_SINGLELINE | DT_RIGHT | DT_TOP);
    }
    // Pan letters are inset 4 px from the volume labels' left edge.
    text.left += 4;
    if (m_doc->GetViewOption(kOptionPanEnvelopes)) {
        ::SetTextColor(dc, SkinColorAt(27));
        ::DrawTextA(dc, "L", -1, &text, DT_SINGLELINE | DT_LEFT | DT_TOP);
        ::DrawTextA(dc, "R", -1, &text, DT_SINGLELINE | DT_LEFT | DT_BOTTOM);
    }
    if (old)
        ::SelectObject(dc, old);
}

void CAmplitudeScalePane::OnMouseMove(UINT, CPoint point)
{
    if (Bind())
        m_view->ShowTrackName(m_view->TrackFromY(point.y, 1));
}

void CAmplitudeScalePane::OnLButtonDown(UINT flags, CPoint point)
{
    // A drag starts only over a track, with edit mode 0 and an idle view. The x coordinate is
    // mapped into the view's coordinates, while y is passed as the pane's own.
    if (Bind() && m_view->TrackFromY(point.y, 1) >= 0 && m_view->GetEditMode() == 0 && m_doc->IsViewIdle()) {
        m_view->SetEditPosition(-1);
        POINT inView = point;
        ::MapWindowPoints(m_hWnd, m_view->m_hWnd, &inView, 1);
        m_view->DragTrack(inView.x, point.y);
        m_view->GetTrackArea().SetCaretHidden(0);
        m_view->GetTrackArea().InvalidateCaret(1);
    }
    CBaseWin::OnLButtonDown(flags, point);
}

BOOL CAmplitudeScalePane::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest == HTCLIENT && Bind() && m_doc->IsViewIdle()) {
        POINT p;
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
        int track = m_view->TrackFromY(p.y, 1);
        RECT r = track >= 0 ? GetTrackRect(track) : RECT{0, 0, 0, 0};
        // The hand cursor appears only when the pointer lies in a track's rectangle; anywhere else
        // the default cursor handling runs.
        HCURSOR hand = ::PtInRect(&r, p) ? ::LoadCursorA(::GetModuleHandleA(nullptr), kCursorHand) : nullptr;
        if (hand) {
            ::SetCursor(hand);
            return TRUE;
        }
    }
    return static_cast<BOOL>(Default());
}

void CAmplitudeScalePane::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

// Live changes -----------------------------------------------------------------------------------

float CAmplitudeScalePane::ReadValue(int track)
{
    // If the track has no IMtEnvelopeSet, the result is 1.0 for volume or 0.0 for pan.
    float value = m_changeMode == 1 ? 1.0f : 0.0f;
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(m_doc->GetTrack(track));
    if (set)
        set->GetValue(m_changeMode == 1 ? kParameterVolume : kParameterPan, &value);
    return value;
}

// Always includes the track itself, plus every other track sharing its group when the group number
// is positive. Results are in index order.
std::vector<int> CAmplitudeScalePane::GroupMembers(int track)
{
    std::vector<int> members;
    int group = m_doc->GetTrackGroup(track);
    for (int i = 0; i < m_doc->GetTrackCount(); ++i)
        if (i == track || (group > 0 && m_doc->GetTrackGroup(i) == group))
            members.push_back(i);
    return members;
}

// Records every track's start value. Pan bounds are fixed at -1 to 1, and volume bounds come from
// the changed track's group values. m_changedTrack must be a valid index, which Begin checks.
void CAmplitudeScalePane::SnapshotValues()
{
    if (m_changeMode == 0)
        return;
    m_startValues.clear();
    for (int i = 0; i < m_doc->GetTrackCount(); ++i)
        m_startValues.push_back(ReadValue(i));
    m_currentValue = m_startValue = m_startValues[size_t(m_changedTrack)];
    if (m_changeMode == 2) {
        m_lower = -1.0f;
        m_upper = 1.0f;
        return;
    }
    std::vector<float> group;
    for (int i : GroupMembers(m_changedTrack))
        group.push_back(m_startValues[size_t(i)]);
    VolumeBounds b = GroupVolumeBounds(m_startValue, group, m_doc->IsGroupingOn() != 0);
    m_lower = b.lower;
    m_upper = b.upper;
}

bool CAmplitudeScalePane::WritesEnvelope(int track)
{
    return m_doc && m_doc->GetTrackFlag(track, kTrackWritesEnvelopes);
}

int64_t CAmplitudeScalePane::WritePosition()
{
    // Where the sound is now: the view's play position moves only on the play timer's ticks,
    // which a loaded machine delays by some hundred ms.
    const int64_t played = m_view->GetPlayPositionNow();
    // When nothing is playing, points are written at the selection end.
    return played >= 0 ? played : m_view->GetSelectionEnd();
}

bool CAmplitudeScalePane::BeginEnvelopeEdit(int track, int kind)
{
    // Kind 0 is the volume envelope and kind 1 the pan envelope. The editor covers the track's
    // span and is anchored at the play position.
    auto editor = std::make_unique<CEnvelopeEditor>();
    int64_t start = 0, end = 0;
    m_doc->GetTrackSpan(track, &start, &end);
    editor->Load(m_view, track, kind, start, end);
    editor->SetAnchor(m_view->GetPlayPosition());
    // A repeated Begin on the same track and kind swaps only the editor and keeps the saved
    // restoreRead. The method always returns true.
    for (LiveWrite& live : m_liveWrites)
        if (live.track == track && live.kind == kind) {
            live.editor = std::move(editor); // begun again: flag 64 is already held
            return true;
        }
    LiveWrite live;
    live.track = track;
    live.kind = kind;
    live.editor = std::move(editor);
    // Playback reads the track's parameter, not its envelope, while the gesture writes.
    live.restoreRead = m_doc->GetTrackFlag(track, kTrackReadsEnvelopes) ? 1 : 0;
    if (live.restoreRead)
        m_doc->SetTrackFlag(track, kTrackReadsEnvelopes, FALSE);
    m_liveWrites.push_back(std::move(live));
    return true;
}

void CAmplitudeScalePane::EndEnvelopeEdit(int track, int kind)
{
    // Only the first matching entry is ended; a track and kind with no live write leave nothing
    // changed.
    for (auto it = m_liveWrites.begin(); it != m_liveWrites.end(); ++it)
        if (it->track == track && it->kind == kind) {
            it->editor->ClearAnchor();
            if (it->restoreRead && m_doc)
                m_doc->SetTrackFlag(track, kTrackReadsEnvelopes, TRUE);
            m_liveWrites.erase(it);
            return;
        }
}

void CAmplitudeScalePane::FinishEnvelopeWrite(int track)
{
    (void)track;
    // Ends every live write, newest first, whichever track is passed.
    while (!m_liveWrites.empty())
        EndEnvelopeEdit(m_liveWrites.back().track, m_liveWrites.back().kind);
}

void CAmplitudeScalePane::DeleteEnvelopePoint(int track, int kind, int64_t position)
{
    if (!m_transaction || position < 0)
        return;
    // Deletes the passed points of every matching live write into the open gesture transaction; a
    // failed deletion throws E_FAIL. Nothing happens when there is no transaction or the position
    // is negative.
    for (LiveWrite& live : m_liveWrites)
        if (live.track == track && live.kind == kind && !live.editor->DeletePassedPoints(position, m_transaction.Get()))
            throw CKvSSException(E_FAIL);
}

void CAmplitudeScalePane::Begin(int track, int mode, const char* name)
{
    if (!Bind() || track < 0 || track >= m_doc->GetTrackCount())
        return;
    m_changedTrack = track;
    m_changeMode = mode;
    SnapshotValues();
    std::string written;
    if (WritesEnvelope(track)) {
        // A volume gesture writes the group that follows it too: a pass over points written
        // before replaces them on every member, as on the track moved.
        for (int i : mode == 1 && m_doc->IsGroupingOn() ? GroupMembers(track) : std::vector<int>{track})
            if (WritesEnvelope(i))
                BeginEnvelopeEdit(i, mode == 1 ? 0 : 1);
        // The name then points into written, a local that stays alive until the transaction below
        // is created.
        written = LoadText(IDS_LIVE_ENVELOPE);
        name = written.c_str();
    }
    // The transaction and hold values are set up only when no transaction is open, so a Begin
    // during a gesture reuses them.
    if (!m_transaction) {
        ComRef<IEditCommand> group(ComObject<IEditCommand>::Create<TransactionCommand>(name));
        m_transaction = QueryCom<ICommandList>(group.Get());
        m_idleAtStart = m_view->IsTransportIdle() ? 1 : 0;
        // One sample before the current position. If the play position is at or before 0, this is
        // negative and no hold points are written.
        m_holdPosition = m_view->GetPlayPositionNow() - 1;
        m_holdValues.assign(size_t(m_doc->GetTrackCount()), 0.0f);
        m_held.assign(m_holdValues.size(), 0);
        for (size_t i = 0; m_holdPosition >= 0 && i < m_holdValues.size(); ++i) {
            try {
                m_holdValues[i] = m_doc->GetTrackLevel(int(i), mode == 1 ? 0 : 1, m_holdPosition);
            } catch (const CKvSSException&) {
                // A track whose level cannot be read is marked as held, so it never gets a hold
                // point.
                m_held[i] = 1; // nothing to hold
            }
        }
    }
    m_view->GetTrackArea().SetCaretHidden(1);
}

void CAmplitudeScalePane::BeginVolumeChange(int track, int* lower, int* upper)
{
    Begin(track, 1, LoadText(IDS_LIVE_VOLUME).c_str());
    // Bounds are scaled to integers by 10000, so 1.5 becomes 15000, with the fraction truncated.
    if (lower)
        *lower = int(m_lower * 10000);
    if (upper)
        *upper = int(m_upper * 10000);
}

void CAmplitudeScalePane::BeginPanChange(int track)
{
    Begin(track, 2, LoadText(IDS_LIVE_PAN).c_str());
}

void CAmplitudeScalePane::Apply(int track, float value)
{
    // Each step is its own command list: the parameter change, then any hold point and envelope
    // point. The step goes into the gesture transaction when one exists, and any failure throws.
    ComRef<IEditCommand> step(ComObject<IEditCommand>::Create<TransactionCommand>("step"));
    ComRef<ICommandList> list = QueryCom<ICommandList>(step.Get());
    if (!list)
        throw CKvSSException(E_OUTOFMEMORY);
    LONG parameter = m_changeMode == 1 ? kParameterVolume : kParameterPan;
    // The old value is always the gesture's start value, so undoing a step goes back to the start,
    // not to the previous step.
    float old = track < int(m_startValues.size()) ? m_startValues[size_t(track)] : m_startValue;
    ComRef<IEditCommand> change(ComObject<IEditCommand>::Create<ChangeMixingParamCommand>(
        m_changeMode == 1 ? "Volume" : "Pan", m_doc, track, parameter, value, old));
    if (!change)
        throw CKvSSException(E_OUTOFMEMORY);
    ThrowIfFailed(change->Do());
    ThrowIfFailed(list->Add(change.Get()));
    if (WritesEnvelope(track)) {
        CEnvelopeEditor editor;
        int64_t start = 0, end = 0;
        m_doc->GetTrackSpan(track, &start, &end);
        editor.Load(m_view, track, m_changeMode == 1 ? 0 : 1, start, end);
        // The hold point goes in before the first written point, and only once per track in each
        // gesture.
        HoldLevelBeforeGesture(track, editor, list.Get());
        ComRef<IEditCommand> inserted;
        // A position outside the track writes no point.
        if (editor.InsertPoint(WritePosition(), value, inserted.Out()) && inserted)
            ThrowIfFailed(list->Add(inserted.Get()));
    }
    if (m_transaction)
        ThrowIfFailed(m_transaction->Add(step.Get()));
    if (m_doc->GetViewOption(m_changeMode == 1 ? kOptionVolumeEnvelopes : kOptionPanEnvelopes))
        m_view->InvalidateTrackArea(m_view->GetTrackWaveRect(track));
}

void CAmplitudeScalePane::HoldLevelBeforeGesture(int track, CEnvelopeEditor& editor, ICommandList* step)
{
    // Without it the first written point would also set the level of everything before it.
    if (m_holdPosition < 0 || track < 0 || size_t(track) >= m_held.size() || m_held[size_t(track)])
        return;
    m_held[size_t(track)] = 1;
    ComRef<IEditCommand> held;
    if (editor.InsertPoint(m_holdPosition, m_holdValues[size_t(track)], held.Out()) && held)
        ThrowIfFailed(step->Add(held.Get()));
}

void CAmplitudeScalePane::ApplyToGroup()
{
    if (m_changeMode != 1 || !m_doc->IsGroupingOn())
        return;
    // Each other member moves by the changed track's delta. For example, if the changed track goes
    // from 0.8 to 1.0, a member that started at 0.5 is set to 0.7. No bounds are applied here.
    for (int i : GroupMembers(m_changedTrack))
        if (i != m_changedTrack)
            Apply(i, m_currentValue - m_startValue + m_startValues[size_t(i)]);
    RefreshGroupStrips();
}

void CAmplitudeScalePane::RefreshGroupStrips()
{
    if (!m_doc || !m_doc->IsGroupingOn())
        return;
    IViewMixer* mixer = GetViewHost().GetMixer();
    // Strips are refreshed only when the mixer shows this view.
    if (!mixer || mixer->GetView() != m_view)
        return;
    // The changed track's own strip already shows the value it set.
    for (int i : GroupMembers(m_changedTrack))
        if (i != m_changedTrack)
            mixer->RefreshStripVolume(i);
}

int CAmplitudeScalePane::SetLiveValue(int mode, int track, float value)
{
    // Values for another mode or track are ignored, and the method returns 0.
    if (m_changeMode != mode || track != m_changedTrack)
        return 0;
    UINT count = 0;
    // The gesture keeps only the commands of its latest step, each from the start values;
    // one that writes the envelope keeps every point it wrote.
    if (!WritesEnvelope(track) && m_transaction && SUCCEEDED(m_transaction->GetCount(&count)) && count)
        m_transaction->Clear();
    m_currentValue = value;
    Apply(track, value);
    ApplyToGroup();
    return 1;
}

int CAmplitudeScalePane::SetTrackVolume(int track, float value)
{
    return SetLiveValue(1, track, value);
}

int CAmplitudeScalePane::SetTrackPan(int track, float value)
{
    return SetLiveValue(2, track, value);
}

void CAmplitudeScalePane::CancelLiveChange()
{
    if (m_changeMode == 0)
        return;
    // Undo what the gesture did and record nothing of it.
    if (m_transaction) {
        ComRef<IEditCommand> done = QueryCom<IEditCommand>(m_transaction.Get());
        if (done)
            done->Undo();
        m_transaction.Reset();
    }
    // m_changeMode is cleared before the envelope writes end.
    m_currentValue = m_startValue;
    const bool volume = m_changeMode == 1;
    m_changeMode = 0;
    FinishEnvelopeWrite(m_changedTrack);
    if (volume)
        RefreshGroupStrips();
    if (Bind())
        m_view->InvalidateTrackArea(m_view->GetTrackWaveRect(m_changedTrack));
}

void CAmplitudeScalePane::End(int track)
{
    if (m_transaction) {
        UINT count = 0;
        // Moving the transaction out leaves m_transaction empty even when adding to the history
        // throws. An empty transaction is dropped without an entry.
        ComRef<ICommandList> list = std::move(m_transaction);
        ComRef<IEditCommand> done = QueryCom<IEditCommand>(list.Get());
        if (SUCCEEDED(list->GetCount(&count)) && count && done && m_doc->GetHistory())
            ThrowIfFailed(m_doc->GetHistory()->Add(done.Get(), TRUE));
    }
    m_changeMode = 0;
    FinishEnvelopeWrite(track);
    if (Bind())
        m_view->GetTrackArea().InvalidateCaret(1);
}

void CAmplitudeScalePane::EndVolumeChange(int track)
{
    bool changed = m_changeMode == 1;
    End(track);
    // Only a volume gesture that was in progress sets the document's modified flag.
    if (changed && m_doc)
        m_doc->SetModifiedFlag(TRUE);
}

void CAmplitudeScalePane::EndPanChange(int track)
{
    // Closes a pan gesture without touching the modified flag.
    End(track);
}

/*
 * Implements the track area pane's window: creating it, binding it to its parent view, painting
 * the tracks, dispatching a left press by hit code, the envelope and fade handle drag gestures,
 * and the caret. Painting goes through DrawTracks, which draws each visible track's title bar,
 * peaks, envelopes or fade handles, marker strip, markers and labels, then the play line on top.
 * Drawing goes into a memory DC for WM_PAINT and RedrawRect, or into m_backBuffer, which OnPaint
 * copies out unchanged until RenderBackBuffer(0) drops it. m_view and m_doc are bound lazily by
 * AttachToView, and m_hitCode is shared with the hit test and the mouse handlers. The caret's
 * shown and drawnPhase flags keep its draws paired, so a drawn caret is always drawn once more to
 * hide it.
 */
#include "TrackAreaPane.h"

#include "ComObject.h"
#include "CursorIds.h"
#include "DrawIds.h"
#include "EnvelopeEditor.h"
#include "FadeHandleEditor.h"
#include "LabelMarks.h"
#include "KsMultiTrack.h"
#include "TransactionCommand.h"
#include "MemoryDC.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "SelectionMouse.h"
#include "SkinTables.h"
#include "TimeRulerPane.h"

#include <algorithm>
#include <climits>

// The two commands run DeleteEnvelopePoints, with 0 for the current point and 1 for all points.
BEGIN_MESSAGE_MAP(CTrackAreaPane, CBaseWin)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
    ON_WM_CONTEXTMENU()
    ON_COMMAND(IDC_DELETE_CURRENT_POINT, OnDeleteCurrentPoint)
    ON_COMMAND(IDC_DELETE_ALL_POINTS, OnDeleteAllPoints)
END_MESSAGE_MAP()

namespace {
constexpr int kOptionMarkers = 1014;
constexpr int kOptionVolumeEnvelopes = 1023;
constexpr int kOptionPanEnvelopes = 1115;

// True when the rectangles overlap. *out gets the overlap, or an all-zero rectangle when they do
// not, so callers can pass it on without checking.
bool Meets(const RECT& a, const RECT& b, RECT* out = nullptr)
{
    RECT r;
    bool met = ::IntersectRect(&r, &a, &b) != 0;
    if (out)
        *out = met ? r : RECT{0, 0, 0, 0};
    return met;
}

bool InFadeMode(CNyMultiTrackView* view)
{
    return view->GetEditMode() == 1 || view->GetEditMode() == 2;
}
} // namespace

// The painter and the play line live as long as the pane, and the play line is given the pane
// itself.
CTrackAreaPane::CTrackAreaPane()
    : m_painter(std::make_unique<CWaveformPainter>()), m_playLine(std::make_unique<CPlayCursorLine>(this))
{
}

CTrackAreaPane::~CTrackAreaPane()
{
    // The back buffer bitmap belongs to the pane and is freed here if RenderBackBuffer left one.
    if (m_backBuffer)
        ::DeleteObject(m_backBuffer);
}

BOOL CTrackAreaPane::Create(CWnd* parent, UINT id)
{
    return CWnd::Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, parent, id);
}

void CTrackAreaPane::AttachToView()
{
    // The view is m_parent when that is set, else the window's parent. dynamic_cast leaves m_view
    // null when that window is not a CNyMultiTrackView, which every handler checks for.
    BindView(dynamic_cast<CNyMultiTrackView*>(CWnd::FromHandle(m_parent ? m_parent : ::GetParent(m_hWnd))));
}

void CTrackAreaPane::BindView(CNyMultiTrackView* view)
{
    m_view = view;
    // The document and the painter are refreshed together, so BindView(nullptr) clears both.
    m_doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    m_painter->SetView(m_view);
}

BOOL CTrackAreaPane::OnEraseBkgnd(CDC*)
{
    // DrawTracks fills the whole clip before drawing, so the erase is skipped to keep the
    // background from flashing.
    return TRUE;
}

void CTrackAreaPane::OnLButtonDown(UINT flags, CPoint point)
{
    CBaseWin::OnLButtonDown(flags, point);
    if (!m_view)
        AttachToView();
    // No press is handled while the view is recording or has no document.
    if (!m_view || m_view->IsRecording() || !m_view->GetMultiTrackDoc())
        return;
    short code = HitTest(point.x, point.y);
    // Read now, because the later HitTest calls below set m_hitCode again.
    const bool overSample = m_hitCode == 1;
    switch (code) {
    // A press outside everything, on a marker strip away from labels, or on the spectrum does
    // nothing.
    case 0:
    case -2:
    case -3:
        return;
    case -4:
        PressOnOffsetHandle(point);
        return;
    case -5: {
        int track = m_view->TrackFromY(point.y, 1);
        // The caret is taken down and kept hidden while the label press runs, then shown and
        // redrawn.
        InvalidateCaret(0);
        SetCaretHidden(1);
        PressOnLabel(m_view, m_hWnd, track, point.x, point.y);
        SetCaretHidden(0);
        InvalidateCaret(1);
        return;
    }
    default:
        break;
    }
    if (InFadeMode(m_view)) {
        // A press in a handle edit mode never changes the selection.
        FadeHandleGesture(point.x, point.y);
        return;
    }
    // A press on a selection edge while the active label can stretch moves the label instead of
    // the selection.
    if (SelectionEdgeAt(m_view, point.x, point.y) && ActiveLabelStretchable(m_view)) {
        EditLabelAt(m_view, m_hWnd, false, -1, point.x, point.y, flags);
        return;
    }
    m_pressRow = m_view->RowFromY(point.y, 0);
    // Below the last row there is nothing to select.
    if (m_pressRow >= m_view->GetRowCount())
        return;
    // EnvelopeGesture returns false only when it cannot act (no track, no history, option off),
    // and the press then falls through to sample or selection handling.
    if (code <= -12 && code >= -15 && EnvelopeGesture(point.x, point.y, code))
        return;
    if (overSample) {
        // Over an editable sample (the cross cursor) the press only puts the caret on it, then
        // the sample's value follows the mouse.
        CSelectionModel* selection = m_view->GetSelection();
        SetCaretHidden(1);
        // The selection collapses to one sample, at 0 or later, in the press row only.
        selection->SetRowRange(m_pressRow, m_pressRow);
        int64_t at = std::max<int64_t>(0, m_view->XToSample(point.x));
        selection->SetSelection(at, at);
        InvalidateCaret(1);
        selection->InvalidateSelection();
        int64_t start = 0;
        selection->GetStartAndLength(&start);
        // The hit test runs again on the new selection state, and the edit starts only if it still
        // gives 1.
        if (HitTest(point.x, point.y) == 1)
            EditSampleValue(start, m_pressRow);
    } else {
        SelectionMouseDown(m_view, m_hWnd, false, -1, point.x, point.y, flags);
    }
    // Reached only after the sample or selection path. The earlier returns, the envelope gesture
    // included, skip it.
    m_view->SyncMixerAutomation();
}

void CTrackAreaPane::SyncPlayCursorRows()
{
    // Every row from 0 to the last goes to the play line. DrawTracks calls this on each draw, so
    // the list follows changes in the row count.
    std::vector<int> rows;
    int count = m_view ? m_view->GetRowCount() : 0;
    for (int row = 0; row < count; ++row)
        rows.push_back(row);
    m_playLine->SetRows(std::move(rows));
}

int32_t CTrackAreaPane::GetSampleValue(int row, int64_t position)
{
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    if (!doc || row < 0)
        return 0;
    // While a sample is being edited, its row reads m_editedValue at every position, so the hit
    // test and the double click see the value in progress.
    if (row == m_sampleEditRow)
        return m_editedValue;
    int track = m_view->TrackFromRow(row, 0);
    IMtTrack* object = doc->GetTrack(track);
    LONG value = 0;
    // The out value counts only on success.
    if (!object || FAILED(object->ReadSample(WORD(row - m_view->GetTrackRow(track, 0)), position, &value)))
        return 0;
    // The stored value is converted to the view's scale for the document's bit depth.
    return StorageToViewSample(value, doc->GetBitsPerSample());
}

bool CTrackAreaPane::IsTrackDragged(int track) const
{
    // A track counts as dragged only while m_hitCode is -4, the offset handle press, and the track
    // is listed in m_draggedTracks.
    return m_hitCode == -4 && std::find(m_draggedTracks.begin(), m_draggedTracks.end(), track) != m_draggedTracks.end();
}

// Painting -------------------------------------------------------------------------------------

void CTrackAreaPane::OnPaint()
{
    PAINTSTRUCT ps;
    HDC paint = ::BeginPaint(m_hWnd, &ps);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    // While a back buffer exists, the window shows only that picture, with no live drawing and no
    // caret work, until RenderBackBuffer(0) drops it.
    if (m_backBuffer) {
        HDC memory = ::CreateCompatibleDC(paint);
        HGDIOBJ old = ::SelectObject(memory, m_backBuffer);
        ::BitBlt(paint, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
        ::EndPaint(m_hWnd, &ps);
        return;
    }
    if (!m_view)
        AttachToView();
    bool caretShown = m_caret.shown != 0;
    // A caret shown before the repaint is hidden first and brought back after EndPaint, so
    // drawnPhase again matches what is on screen.
    if (caretShown)
        InvalidateCaret(0);
    CDC target(paint);
    MemoryDC buffer;
    if (CDC* dc = buffer.Create(&target, client)) {
        const RECT& r = ps.rcPaint;
        // Only the update region is drawn and copied out, although the memory DC spans the whole
        // client area.
        DrawTracks(dc->m_hDC, r, client);
        ::BitBlt(paint, r.left, r.top, r.right - r.left, r.bottom - r.top, dc->m_hDC, r.left, r.top, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
    if (m_view)
        m_view->SetEditPosition(m_view->GetEditPosition());
    if (caretShown)
        InvalidateCaret(1);
}

void CTrackAreaPane::DrawTracks(HDC dc, const RECT& clip, const RECT& client)
{
    FillColour(dc, clip, SkinColorAt(17));
    if (!m_view)
        return;
    // The rows' grid is the ruler's at this zoom and scroll position.
    m_view->GetTimeRuler().SetUnits(0, 0);
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    int count = doc ? doc->GetTrackCount() : 0;
    SyncPlayCursorRows();
    // Drawing starts at the track of the first visible row. A negative result starts at track 0.
    int first = m_view->TrackFromRow(m_view->GetFirstVisibleRow(), 0);
    for (int t = std::max(first, 0); t < count; ++t) {
        IMtTrack* track = doc->GetTrack(t);
        RECT visible = m_view->GetVisibleTrackRect(t);
        RECT r;
        if (Meets(visible, clip, &r)) {
            DrawTrackTitle(dc, clip, t);
            m_painter->DrawTrackPeaks(dc, t, track, clip);
            if (InFadeMode(m_view))
                DrawFadeHandles(dc, clip, t);
            else
                DrawEnvelopes(dc, clip, t);
            DrawMarkerArea(dc, t);
            // The marker lines cross the waveform whether or not the marker strips show.
            DrawMarkers(m_view, dc, t, m_view->GetTrackWaveRect(t), clip);
            if (doc->GetViewOption(kOptionMarkers))
                DrawTrackLabels(m_view, dc, t, m_view->GetTrackMarkerRect(t), clip);
        } else if (clip.bottom < m_view->GetTrackRect(t).top) {
            break;
        }
    }
    // A one-pixel line along the bottom edge of the client area.
    RECT bottom{client.left, client.bottom - 1, client.right, client.bottom}, line;
    if (Meets(bottom, clip, &line))
        FillColour(dc, line, SkinColorAt(11));
    // The play line is drawn last, over every track.
    m_playLine->Draw(dc, clip, -1);
}

void CTrackAreaPane::DrawTrackTitle(HDC dc, const RECT& clip, int track)
{
    RECT strip = m_view->GetTrackTitleRect(track);
    // Widened one pixel to the right so that the border line drawn at strip.right falls inside the
    // clip.
    RECT wide{strip.left, strip.top, strip.right + 1, strip.bottom}, r;
    if (!Meets(wide, clip, &r))
        return;
    FillColour(dc, r, SkinColorAt(17));
    // The saved DC state holds the clip narrowing until RestoreDC at the end.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    int bottom = strip.bottom - 1, height = bottom - strip.top;
    FillColour(dc, RECT{strip.left, bottom - 1, strip.right, bottom}, SkinColorAt(12));
    FillColour(dc, RECT{strip.right, strip.top, strip.right + 1, strip.top + height}, SkinColorAt(12));
    FillColour(dc, RECT{strip.left, strip.top, strip.left + 1, strip.top + height}, SkinColorAt(13));
    FillColour(dc, RECT{strip.left, strip.top, strip.right, strip.top + 1}, SkinColorAt(13));

    RECT bar{strip.left, strip.top + 1, strip.right, strip.bottom - 1};
    int64_t start = 0, end = 0;
    m_view->GetMultiTrackDoc()->GetTrackSpan(track, &start, &end);
    bool dragged = IsTrackDragged(track);
    // A dragged track's bar is drawn at its displaced place, and its light and dark edges are
    // swapped below.
    if (dragged) {
        start += GetDragDisplacement();
        end += GetDragDisplacement();
    }
    if (end != start) {
        int64_t first = m_view->GetFirstVisibleSample();
        // The pixel ends are held to the int range before the casts.
        double x1 = std::max(m_view->SampleToPixel(start - first) + strip.left, -2147483648.0);
        double x2 = std::min(m_view->SampleToPixel(end - first) + strip.left, 2147483647.0);
        // spp is truncated, so below one sample per pixel it is 0 and no pixel is added. At 100
        // samples per pixel, a length of 250 leaves 50 over and the bar gets one more pixel.
        int64_t spp = int64_t(m_view->GetSamplesPerPixel(0));
        int right = int(x2);
        // The part pixel of an uneven length, not past the largest pixel the end is held to.
        if (spp && ((end - start) < 0 ? start - end : end - start) % spp != 0 && right < INT_MAX)
            right += 1;
        RECT clipBar{int(x1), bar.top, right, bar.bottom}, drawn;
        // The bar is cut to the strip before it is filled and bevelled.
        if (Meets(clipBar, strip, &drawn)) {
            if (CBrush* pattern = GetSkinPatternBrush(88))
                ::FillRect(dc, &drawn, static_cast<HBRUSH>(pattern->m_hObject));
            else
                FillColour(dc, drawn, SkinColorAt(15));
            COLORREF light = SkinColorAt(dragged ? 16 : 15), dark = SkinColorAt(dragged ? 15 : 16);
            FillColour(dc, RECT{drawn.left, drawn.top, drawn.right, drawn.top + 1}, light);
            FillColour(dc, RECT{drawn.left, drawn.top, drawn.left + 1, drawn.bottom}, light);
            FillColour(dc, RECT{drawn.left, drawn.bottom - 1, drawn.right, drawn.bottom}, dark);
            FillColour(dc, RECT{drawn.right - 1, drawn.top, drawn.right, drawn.bottom}, dark);
        }
    }
    ::RestoreDC(dc, saved);
}

void CTrackAreaPane::DrawMarkerArea(HDC dc, int track)
{
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    // Nothing is drawn when the marker option is off or the strip is empty. The right border line
    // lies at area.right, one pixel past the strip.
    if (!doc->GetViewOption(kOptionMarkers))
        return;
    RECT area = m_view->GetTrackMarkerRect(track);
    if (::IsRectEmpty(&area))
        return;
    FillColour(dc, area, SkinColorAt(14));
    FillColour(dc, RECT{area.left, area.top, area.left + 1, area.bottom}, SkinColorAt(19));
    FillColour(dc, RECT{area.left, area.top, area.right, area.top + 1}, SkinColorAt(19));
    FillColour(dc, RECT{area.left, area.bottom - 1, area.right, area.bottom}, SkinColorAt(20));
    FillColour(dc, RECT{area.right, area.top, area.right + 1, area.bottom}, SkinColorAt(20));
}

void CTrackAreaPane::DrawEnvelopes(HDC dc, const RECT& clip, int track)
{
    RECT wave = m_view->GetTrackWaveRect(track), r;
    if (!Meets(wave, clip, &r))
        return;
    int64_t first = 0, last = 0;
    // Drawing loads the visible range, while presses load the track span, so a line may be drawn
    // where a press is not taken. Each enabled kind gets its own editor, volume first and then
    // pan.
    m_view->GetVisibleRange(&first, &last);
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    for (int kind : {0, 1}) {
        if (!doc->GetViewOption(kind == 0 ? kOptionVolumeEnvelopes : kOptionPanEnvelopes))
            continue;
        CEnvelopeEditor editor;
        editor.Load(m_view, track, kind, first, last);
        editor.Draw(dc, r);
    }
}

bool CTrackAreaPane::EnvelopeGesture(int x, int y, int code)
{
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    int track = m_view->TrackFromY(y, 1);
    int kind = code == -14 || code == -15 ? 1 : 0;
    if (track < 0 || !doc->GetHistory() ||
        !doc->GetViewOption(kind == 0 ? kOptionVolumeEnvelopes : kOptionPanEnvelopes))
        return false;
    // Points are put and dragged only over the track's own sound: past its ends nothing plays.
    int64_t start = 0, end = 0;
    doc->GetTrackSpan(track, &start, &end);
    CEnvelopeEditor editor;
    editor.Load(m_view, track, kind, start, end);
    int hit = editor.HitTest(x, y);
    // A press that hits nothing is still consumed: returning true keeps OnLButtonDown from
    // starting a selection.
    if (hit == CEnvelopeEditor::kHitNone)
        return true;
    CString name;
    name.LoadString(IDS_LIVE_ENVELOPE);
    // The insert and the drag go into one TransactionCommand, so a single undo takes both back.
    ComRef<IEditCommand> group(ComObject<IEditCommand>::Create<TransactionCommand>(name.GetString()));
    ComRef<ICommandList> list = QueryCom<ICommandList>(group.Get());
    // Without the command-list interface the press is dropped.
    if (!list)
        return true;
    ComRef<IEditCommand> inserted;
    if (hit == CEnvelopeEditor::kHitLine) {
        // A press on the line puts a point there at the line's value first.
        int64_t at = editor.GetHitPosition();
        // The new point takes the line's own value at that position, so the line does not jump
        // before the drag.
        if (!editor.InsertPoint(at, editor.ValueAt(at), inserted.Out()) || !inserted)
            return true;
        list->Add(inserted.Get());
        ::SetCursor(::LoadCursor(nullptr, IDC_SIZEALL));
    }
    ComRef<IEditCommand> moved;
    // The group is recorded only when the drag yields a command. It then goes into the history and
    // the document is flagged as modified.
    if (editor.Drag(x, y, moved.Out()) && moved) {
        list->Add(moved.Get());
        doc->GetHistory()->Add(group.Get(), TRUE);
        doc->SetModifiedFlag(TRUE);
    } else if (inserted) {
        // Nothing moved: the point put in for the drag goes again, and nothing is recorded.
        inserted->Undo();
    }
    m_view->InvalidateTrackArea(m_view->GetTrackWaveRect(track));
    return true;
}

namespace {
std::vector<EnvelopePoint> HandlesOf(const CFadeHandleEditor& handles)
{
    std::vector<EnvelopePoint> points;
    for (const HandlePoint& h : handles.Handles())
        points.push_back(EnvelopePoint{h.position, h.gain});
    return points;
}
} // namespace

void CTrackAreaPane::DrawFadeHandles(HDC dc, const RECT& clip, int track)
{
    CFadeHandleEditor* handles = m_view->GetMultiTrackDoc()->GetHandleEditTrack(track);
    RECT wave = m_view->GetTrackWaveRect(track), r;
    // Nothing is drawn without a handle editor, without handles, or without overlap with the clip.
    // The editor covers the handle editor's range rather than the visible range.
    if (!handles || handles->Handles().empty() || !Meets(wave, clip, &r))
        return;
    int64_t start = 0, end = 0;
    handles->GetRange(&start, &end);
    CEnvelopeEditor editor;
    editor.LoadHandles(m_view, track, start, end, HandlesOf(*handles));
    editor.Draw(dc, r);
}

bool CTrackAreaPane::FadeHandleGesture(int x, int y)
{
    int track = m_view->TrackFromY(y, 1);
    CFadeHandleEditor* handles = track >= 0 ? m_view->GetMultiTrackDoc()->GetHandleEditTrack(track) : nullptr;
    // OnLButtonDown ignores this result and returns after the call in every case.
    if (!handles || handles->Handles().empty())
        return false;
    int64_t start = 0, end = 0;
    handles->GetRange(&start, &end);
    CEnvelopeEditor editor;
    editor.LoadHandles(m_view, track, start, end, HandlesOf(*handles));
    if (editor.HitTest(x, y) == CEnvelopeEditor::kHitNone)
        return false;
    // A press on the line between handles adds one there first, as on an envelope.
    if (editor.HitTest(x, y) == CEnvelopeEditor::kHitLine) {
        int64_t at = editor.GetHitPosition();
        handles->SetHandles(at, editor.ValueAt(at));
        // The editor is reloaded so that the drag sees the new handle.
        editor.LoadHandles(m_view, track, start, end, HandlesOf(*handles));
    }
    // Drag gets no command pointer, so handle moves leave no undo step. When it reports a move,
    // the handle list is rebuilt from the editor's points.
    if (editor.Drag(x, y, nullptr)) {
        handles->Reset(-1);
        for (const EnvelopePoint& p : editor.Points())
            handles->SetHandles(p.position, p.value);
    }
    // Grouped tracks are updated and the track is repainted even when nothing moved, e.g. after a
    // line press that only added a handle.
    CopyHandlesToGroup(m_view->GetMultiTrackDoc(), track);
    handles->InvalidateTrack(1);
    return true;
}

void CTrackAreaPane::PaintBuffered(const std::function<void(HDC buffer, HDC window, const RECT& client)>& paint)
{
    if (!m_hWnd)
        return;
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HDC window = ::GetDC(m_hWnd);
    CDC target(window);
    {
        MemoryDC buffer;
        if (CDC* dc = buffer.Create(&target, client))
            paint(dc->m_hDC, window, client);
    }
    ::ReleaseDC(m_hWnd, window);
}

void CTrackAreaPane::RedrawRect(const RECT& rect)
{
    // Draws just rect outside WM_PAINT: it is clipped in the buffer and copied to the same place
    // in the window, and the clip region is cleared afterwards.
    PaintBuffered([&](HDC dc, HDC window, const RECT& client) {
        ::IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        DrawTracks(dc, rect, client);
        ::BitBlt(window, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, dc, rect.left, rect.top,
                 SRCCOPY);
        ::SelectClipRgn(dc, nullptr);
    });
}

int CTrackAreaPane::RenderBackBuffer(int create)
{
    // SetCaretHidden(create) hides the caret while the frozen picture is up and shows it again
    // when create is 0.
    SetCaretHidden(create);
    if (m_backBuffer) {
        ::DeleteObject(m_backBuffer);
        m_backBuffer = nullptr;
    }
    if (create && m_hWnd) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        HDC window = ::GetDC(m_hWnd);
        HDC memory = ::CreateCompatibleDC(window);
        m_backBuffer =
            ::CreateCompatibleBitmap(window, std::max<int>(client.right, 1), std::max<int>(client.bottom, 1));
        ::ReleaseDC(m_hWnd, window);
        if (memory && m_backBuffer) {
            HGDIOBJ old = ::SelectObject(memory, m_backBuffer);
            if (!m_view)
                AttachToView();
            // The whole client area is drawn once, and OnPaint copies this picture until the next
            // call. The result is always 1.
            DrawTracks(memory, client, client);
            ::SelectObject(memory, old);
        }
        if (memory)
            ::DeleteDC(memory);
    }
    return 1;
}

// Caret ----------------------------------------------------------------------------------------

void CTrackAreaPane::InvalidateCaret(int show)
{
    if (!m_view)
        AttachToView();
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    CSelectionModel* selection = doc ? doc->GetSelection() : nullptr;
    // The caret is shown only with the caret enabled, at least one track, show set, no sample edit
    // row (m_sampleEditRow at -1) and a selection. Anything else hides it.
    if (m_view && m_view->IsCaretEnabled() && doc && doc->GetTrackCount() > 0 && show && m_sampleEditRow == -1 &&
        selection) {
        int64_t start = 0, end = 0;
        selection->GetOrderedSelection(&start, &end);
        int lower = 0, upper = 0;
        selection->GetOrderedRowRange(&lower, &upper);
        // x is the selection end, placed on the wave of the track that holds the last selected
        // row.
        RECT wave = m_view->GetTrackWaveRect(m_view->TrackFromRow(upper, 0));
        int x = int(m_view->SampleToPixel(end - m_view->GetFirstVisibleSample())) + wave.left;
        // Only a collapsed selection whose x lies within the wave, edges included, gets a caret.
        // In a handle edit mode the caret is left as it is.
        if (start == end && wave.left <= x && x <= wave.right) {
            if (InFadeMode(m_view))
                return;
            // A caret moving to a new x is taken down at the old x before m_caret.x changes.
            if (m_caret.shown && m_caret.x != x)
                SetCaretHidden(1);
            m_caret.x = x;
            SetCaretHidden(0);
            return;
        }
    }
    SetCaretHidden(1);
}

void CTrackAreaPane::SetCaretHidden(int hide)
{
    // Showing does nothing when a drawn copy is already out. Otherwise drawnPhase restarts at 0
    // and DrawCaret puts one up. Hiding draws once more only when drawnPhase says a copy is out,
    // so the draws come in pairs.
    if (!hide) {
        if (m_caret.shown && m_caret.drawnPhase)
            return;
        m_caret.drawnPhase = 0;
        m_caret.shown = 1;
        DrawCaret();
        return;
    }
    if (m_caret.drawnPhase)
        DrawCaret();
    m_caret.shown = 0;
}

void CTrackAreaPane::DrawCaret()
{
    // Nothing is drawn while the transport is busy or the caret is not shown, and drawnPhase then
    // stays as it is.
    if (!m_view || !m_hWnd || !m_view->IsTransportIdle() || !m_caret.shown)
        return;
    bool editing = m_view->InPlaceEditWritable();
    // A writable in-place editor keeps a new caret from appearing. A caret already out is drawn
    // once more and then marked as not shown.
    if (editing && m_caret.drawnPhase == 0) {
        m_caret.shown = 0;
        return;
    }
    CSelectionModel* selection = m_view->GetSelection();
    if (selection) {
        int lower = 0, upper = 0;
        selection->GetOrderedRowRange(&lower, &upper);
        HDC dc = ::GetDC(m_hWnd);
        // The caret is drawn in each selected row between the first and last selected rows, and
        // rows of zero width are skipped.
        for (int row = lower; row <= upper; ++row) {
            if (!selection->IsRowSelected(row))
                continue;
            RECT r = m_view->GetChannelRect(row, -1);
            if (r.right > r.left)
                m_caret.Draw(dc, r);
        }
        ::ReleaseDC(m_hWnd, dc);
    }
    // drawnPhase flips on every draw.
    m_caret.drawnPhase = !m_caret.drawnPhase;
    if (editing)
        m_caret.shown = 0;
}

void CTrackAreaPane::RefreshCaret()
{
    // Hiding first makes the following show redraw the caret at its current place, even when it
    // was already up.
    if (m_caret.shown)
        InvalidateCaret(0);
    InvalidateCaret(1);
}

/*
 * Holds the document's selection: a sample range whose ends may be in either order, and a row
 * range of anchor and current rows backed by one flag per view row, where rows are the channels of
 * tracks. Attach must come first, because row and region queries go through the view. Each setter
 * keeps the previous range so that SelectionRegion can repaint the union of old and new. Setters
 * pass their result to the engine's IMtSelection unless m_tracking is set, and the engine calls
 * throw on failure.
 */
#include "SelectionModel.h"

#include "ComRef.h"
#include "KsMultiTrack.h"
#include "KvSSException.h"
#include "MultiTrackDoc.h"
#include "ViewGeometry.h"

#include <algorithm>

CSelectionModel::CSelectionModel() = default;

CSelectionModel::~CSelectionModel() = default;

HRESULT CSelectionModel::Attach(CNyMultiTrackDoc* document)
{
    if (!document)
        return kSelErrInvalidParameter;
    m_document = document;
    m_view = document->GetMultiTrackView();
    return S_OK;
}

bool CSelectionModel::GetSelection(int64_t* start, int64_t* end) const
{
    *start = m_start;
    *end = m_end;
    // The ends are returned as stored, which may be in reverse order; an empty selection (start ==
    // end) gives false.
    return m_start != m_end;
}

bool CSelectionModel::GetOrderedSelection(int64_t* start, int64_t* end) const
{
    if (!GetSelection(start, end))
        return false;
    *start = std::min(m_start, m_end);
    *end = std::max(m_start, m_end);
    return true;
}

int64_t CSelectionModel::GetStartAndLength(int64_t* start) const
{
    *start = std::min(m_start, m_end);
    // The start is the lower end, and the return value is the length, which is 0 when the
    // selection is empty.
    return std::max(m_start, m_end) - *start;
}

HRESULT CSelectionModel::SetSelection(int64_t start, int64_t end, BOOL force)
{
    // Ignored outside edit mode 0.
    if (m_view && m_view->GetEditMode() != 0)
        return S_OK;
    // A previous start of -1 forces the first call to notify even when the values are unchanged.
    if (m_previousStart == -1)
        force = TRUE;
    m_previousStart = m_start;
    m_previousEnd = m_end;
    if (start != m_start) {
        m_start = start;
        force = TRUE;
    }
    if (end != m_end) {
        m_end = end;
        force = TRUE;
    }
    if (!force)
        return S_OK;
    if (m_view)
        m_view->SelectionChanged();
    // While m_tracking is set, the view is updated but the engine is not told.
    if (!m_tracking)
        SendRangeToEngine(m_start, m_end);
    return S_OK;
}

RECT CSelectionModel::SelectionRegion()
{
    RECT area{0, 0, 0, 0};
    if (!m_view)
        return area;
    // Covers the rows of both the previous and the current range, so rows that were selected and
    // are now unselected are repainted too.
    int lowerRow = std::min(std::min(m_anchorRow, m_currentRow), std::min(m_previousAnchorRow, m_previousCurrentRow));
    int upperRow = std::max(std::max(m_anchorRow, m_currentRow), std::max(m_previousAnchorRow, m_previousCurrentRow));
    area.top = m_view->GetChannelRect(lowerRow, -1).top;
    area.bottom = m_view->GetChannelRect(upperRow, -1).bottom;

    int64_t first = m_view->GetFirstVisibleSample();
    int64_t lower = std::min(std::min(m_previousStart, m_previousEnd), std::min(m_start, m_end)) - first;
    int64_t upper = std::max(std::max(m_previousStart, m_previousEnd), std::max(m_start, m_end)) - first;
    // Offsets before the first visible sample are clamped to 0 so the region starts at the wave's
    // left edge.
    lower = std::max<int64_t>(lower, 0);
    upper = std::max<int64_t>(upper, 0);
    RECT wave = m_view->GetTrackWaveRect(-1);
    int x1 = wave.left + static_cast<int>(m_view->SampleToPixel(lower));
    int x2 = wave.left + static_cast<int>(m_view->SampleToPixel(upper)) + 1;
    double spp = m_view->GetSamplesPerPixel(0);
    // When zoomed in below one sample per pixel, each side is widened by one sample's width in
    // pixels; 0.25 samples per pixel widens by 4.
    if (spp < 1.0) {
        int widen = static_cast<int>(1.0 / spp);
        x1 -= widen;
        x2 += widen;
    }
    area.left = std::max(x1, static_cast<int>(wave.left));
    area.right = std::min(x2, static_cast<int>(wave.right));
    return area;
}

void CSelectionModel::InvalidateSelection()
{
    if (m_view)
        m_view->InvalidateTrackArea(SelectionRegion());
}

void CSelectionModel::Collapse(int which)
{
    // -1 collapses onto the current row and the end of the range; any other value collapses onto
    // the anchor row and the start.
    if (which == -1) {
        SetRowRange(m_currentRow, m_currentRow);
        SetSelection(m_end, m_end);
    } else {
        SetRowRange(m_anchorRow, m_anchorRow);
        SetSelection(m_start, m_start);
    }
}

int CSelectionModel::SyncRowCount()
{
    int count = m_view ? m_view->GetRowCount() : 0;
    if (count <= 0) {
        // With no rows the flag storage is released; otherwise resize keeps the existing flags and
        // clears only the added rows.
        std::vector<int32_t>().swap(m_rowFlags);
        return 0;
    }
    m_rowFlags.resize(static_cast<size_t>(count), 0);
    return count;
}

void CSelectionModel::SetRowRange(int anchor, int current, BOOL keepFlags)
{
    int count = SyncRowCount();
    m_previousAnchorRow = m_anchorRow;
    m_previousCurrentRow = m_currentRow;
    // The anchor is clamped to the last row. A current row out of range becomes the last row, so
    // with four rows SetRowRange(1, -1) selects rows 1 to 3.
    anchor = std::min(anchor, count - 1);
    if (current < 0 || current > count - 1)
        current = count - 1;
    m_anchorRow = anchor;
    m_currentRow = current;
    // A negative anchor stores the rows but sets no flags.
    if (anchor < 0)
        return;
    // All-tracks mode lasts only while the range spans every row.
    if (m_allTracks && abs(current - anchor) != count - 1)
        m_allTracks = 0;
    // keepFlags moves the anchor and current rows without touching the flags or the engine.
    if (keepFlags)
        return;
    if (anchor == current)
        m_singleRow = anchor;
    int lo = std::min(anchor, current), hi = std::max(anchor, current);
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        int32_t flag = (i >= lo && i <= hi) ? 1 : 0;
        changed |= m_rowFlags[static_cast<size_t>(i)] != flag;
        m_rowFlags[static_cast<size_t>(i)] = flag;
    }
    // The headers draw the selected tracks apart; a click or drag in the track area repaints
    // only the range it covers.
    if (changed && m_view)
        m_view->RepaintTrackHeader();
    if (!m_tracking)
        SendTrackSelectionToEngine(-1);
}

int CSelectionModel::GetRowRange(int* anchor, int* current) const
{
    *anchor = m_anchorRow;
    *current = m_currentRow;
    // The return value tells whether the current row is flagged, not whether the range is
    // non-empty.
    return IsRowSelected(m_currentRow);
}

int CSelectionModel::GetOrderedRowRange(int* lower, int* upper) const
{
    *lower = std::min(m_anchorRow, m_currentRow);
    *upper = std::max(m_anchorRow, m_currentRow);
    return IsRowSelected(m_currentRow);
}

void CSelectionModel::GetPreviousRowRange(int* anchor, int* current) const
{
    *anchor = m_previousAnchorRow;
    *current = m_previousCurrentRow;
}

int CSelectionModel::IsRowSelected(int row) const
{
    // A row outside the flag list reads as unselected.
    return row >= 0 && row < RowCount() ? m_rowFlags[static_cast<size_t>(row)] : 0;
}

int CSelectionModel::IsTrackSelectedAt(int track)
{
    if (!m_document || !m_view || track < 0 || track >= m_document->GetTrackCount())
        return 0;
    // A track counts as selected when any row of its channels is flagged.
    int first = m_view->GetTrackRow(track, 0);
    int channels = m_document->GetTrackChannels(track);
    if (first < 0 || first >= RowCount() || channels < 1)
        return 0;
    for (int row = first; row < first + channels && row < RowCount(); ++row)
        if (m_rowFlags[static_cast<size_t>(row)])
            return 1;
    return 0;
}

int CSelectionModel::IsChannelSelected(int track, int channel)
{
    if (!m_document || !m_view || track < 0 || track >= m_document->GetTrackCount())
        return 0;
    return IsRowSelected(m_view->GetRowOfChannel(track, channel));
}

HRESULT CSelectionModel::SetTrackSelected(int track, BOOL selected)
{
    int count = SyncRowCount();
    if (track >= 0) {
        int first = m_view ? m_view->GetTrackRow(track, 0) : 0;
        int channels = m_document ? m_document->GetTrackChannels(track) : 1;
        // Fails when the track's rows run past the flag list, for example while the row count is
        // still stale.
        if (first + channels > count)
            return kSelErrFailed;
        for (int row = first; row < first + channels; ++row)
            m_rowFlags[static_cast<size_t>(row)] = selected ? 1 : 0;
    } else {
        std::fill(m_rowFlags.begin(), m_rowFlags.end(), selected ? 1 : 0);
    }
    // Afterwards the anchor and current rows become the outer flagged rows, keeping the old
    // direction. With no flagged row, lower stays at the row count and upper at -1.
    int lower = count, upper = -1;
    for (int row = 0; row < count; ++row) {
        if (m_rowFlags[static_cast<size_t>(row)]) {
            lower = std::min(lower, row);
            upper = row;
        }
    }
    if (m_anchorRow > m_currentRow) {
        m_anchorRow = upper;
        m_currentRow = lower;
    } else {
        m_anchorRow = lower;
        m_currentRow = upper;
    }
    // A negative track sends every track's state to the engine.
    SendTrackSelectionToEngine(track);
    return S_OK;
}

int CSelectionModel::IsAllTracksMode()
{
    int rows = m_view ? m_view->GetRowCount() : 0;
    if (rows <= 0 || RowCount() == 0)
        return 0;
    // The stored all-tracks value is reported only while every row flag is set, so clearing any
    // row ends the mode.
    if (m_allTracks) {
        int n = std::min(rows, RowCount());
        for (int row = 0; row < n; ++row)
            if (!m_rowFlags[static_cast<size_t>(row)])
                return 0;
    }
    return m_allTracks;
}

void CSelectionModel::UpdateChannelZone(int x, int y)
{
    m_zone = 0;
    if (!m_view || !m_document)
        return;
    // Each channel of a multichannel track is split into four equal bands, and the zone is 4 *
    // channel + band. A point above channel c's top takes zone 4 * c, and a mono track keeps zone
    // 0.
    int track = m_view->TrackFromY(y, 1);
    int channels = m_document->GetTrackChannels(track);
    if (track < 0 || channels <= 1)
        return;
    for (int c = 0; c < channels; ++c) {
        RECT r = m_view->GetChannelRect(track, c);
        if (y < r.top) {
            m_zone = 4 * c;
            return;
        }
        int band = (r.bottom - r.top) / 4;
        for (int b = 0; b < 4; ++b) {
            RECT part{r.left, r.top + band * b, r.right, r.top + band * (b + 1)};
            POINT p{x, y};
            if (PtInRect(&part, p)) {
                m_zone = 4 * c + b;
                return;
            }
        }
    }
}

void CSelectionModel::RowsForZone(int zone, int clickedRow, int* first, int* last)
{
    *first = *last = clickedRow;
    if (!m_view)
        return;
    int track = m_view->TrackFromRow(clickedRow, 0);
    int top = m_view->GetTrackRow(track, 0);
    int bottom = m_view->GetTrackRow(track, 1);
    // Zones 1 to 6 select the track's first two rows, 9 to 14 the whole track, and 17 to 22 the
    // last two rows; any other zone keeps only the clicked row.
    if (zone >= 1 && zone <= 6) {
        *first = top;
        *last = top + 1;
    } else if (zone >= 9 && zone <= 14) {
        *first = top;
        *last = bottom;
    } else if (zone >= 17 && zone <= 22) {
        *first = bottom - 1;
        *last = bottom;
    }
}

HRESULT CSelectionModel::SendRangeToEngine(int64_t start, int64_t end)
{
    IMtTrackSet* engine = m_document ? m_document->GetTrackSet() : nullptr;
    if (!engine)
        return S_OK;
    ComRef<IMtSelection> selection;
    ThrowIfFailed(engine->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    return ThrowIfFailed(selection->SetRange(start, end));
}

HRESULT CSelectionModel::SendTrackSelectionToEngine(int track)
{
    IMtTrackSet* engine = m_document ? m_document->GetTrackSet() : nullptr;
    if (!engine)
        return S_OK;
    ComRef<IMtSelection> selection;
    ThrowIfFailed(engine->QueryInterface(__uuidof(IMtSelection), reinterpret_cast<void**>(selection.Out())));
    // Sends every track when track is negative, and only that track otherwise.
    int first = track < 0 ? 0 : track;
    int last = track < 0 ? m_document->GetTrackCount() - 1 : track;
    HRESULT hr = S_OK;
    for (int t = first; t <= last; ++t) {
        int selected = IsTrackSelectedAt(t);
        hr = ThrowIfFailed(selection->SelectTrack(t, selected));
        if (!selected)
            continue;
        ComRef<IMtTrack> object;
        ThrowIfFailed(engine->GetTrack(t, object.Out()));
        WORD channels = 0;
        ThrowIfFailed(object->GetChannels(&channels));
        DWORD mask = 0;
        bool all = true;
        // Bit c of the mask marks channel c. On a stereo track with only channel 1 selected the
        // mask is 2, and when every channel is selected the all-channels value is sent instead.
        for (int c = 0; c < channels; ++c) {
            if (IsChannelSelected(t, c))
                mask |= 1u << c;
            else
                all = false;
        }
        hr = ThrowIfFailed(object->SetSelectedChannels(all ? kMtAllChannels : mask));
    }
    return hr;
}

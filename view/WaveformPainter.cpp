/*
 * Paints the multitrack view's waveform rows and the two one-pixel markers drawn over them.
 * DrawTrackPeaks reads interleaved minimum/maximum peak pairs for a track's visible span into a
 * movable global buffer that grows on demand and is kept between paints. It then hands each
 * channel row touched by the clip to DrawChannel, which fills the background, hatches the area
 * outside the clip, fills the selection, and draws grid lines, guide lines and the waveform.
 * DrawChannel finds its first point from m_readStart, so it must run after DrawTrackPeaks has set
 * it. The edit caret and the play-cursor line are drawn by inverting a column, so drawing the same
 * column twice erases it; Show, Hide and Update rely on that pairing.
 */
#include "WaveformPainter.h"

#include "ComRef.h"
#include "KsMultiTrack.h"
#include "MemoryDC.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SelectionModel.h"
#include "SkinTables.h"
#include "TrackAreaPane.h"

#include <algorithm>
#include <cmath>

namespace {

// String resource loaded into the message box when no peak buffer at all can be allocated.
constexpr UINT kStringAllocFailed = 20376;

// Returns an all-zero rectangle when there is no overlap, so callers can test right <= left or
// IsRectEmpty.
RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r;
    if (!::IntersectRect(&r, &a, &b))
        return RECT{0, 0, 0, 0};
    return r;
}

// True only for an overlap of nonzero area, since IntersectRect reports empty intersections as
// failure.
bool Meets(const RECT& a, const RECT& b)
{
    RECT r;
    return ::IntersectRect(&r, &a, &b) != 0;
}

} // namespace

// An opaque ExtTextOut with no text paints the rectangle in the background colour; the previous
// background colour is restored so the caller's DC state is unchanged.
void FillColour(HDC dc, const RECT& r, COLORREF colour)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    COLORREF old = ::SetBkColor(dc, colour);
    ::ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

// Draws into a memory DC the size of the client area and blits it in one step. When not ready, or
// when the memory DC cannot be created, nothing is drawn, but BeginPaint/EndPaint still validate
// the update region.
void PaintBuffered(HWND wnd, bool ready, const std::function<void(HDC, const RECT&)>& draw)
{
    PAINTSTRUCT ps;
    HDC paint = ::BeginPaint(wnd, &ps);
    RECT client;
    ::GetClientRect(wnd, &client);
    CDC target(paint);
    MemoryDC buffer;
    if (CDC* mem = ready ? buffer.Create(&target, client) : nullptr) {
        draw(mem->m_hDC, client);
        ::BitBlt(paint, 0, 0, client.right, client.bottom, mem->m_hDC, 0, 0, SRCCOPY);
    }
    ::EndPaint(wnd, &ps);
}

void DrawHLine(HDC dc, const RECT& r, int y, COLORREF colour)
{
    // r.bottom counts as inside, so DrawRowLines can draw at row.bottom + 1 when that is the
    // bottom edge of its grown rectangle.
    if (y < r.top || y > r.bottom)
        return;
    RECT line{r.left, y, r.right, y + 1};
    FillColour(dc, line, colour);
}

void DrawSampleSquare(HDC dc, COLORREF colour, int x, int y)
{
    // A 5×5 square centred on (x, y): columns x-2 to x+2, because the right and bottom edges are
    // exclusive.
    RECT square{x - 2, y - 2, x + 3, y + 3};
    FillColour(dc, square, colour);
}

// Painter --------------------------------------------------------------------------------------

CWaveformPainter::~CWaveformPainter()
{
    if (m_buffer)
        ::GlobalFree(m_buffer);
    if (m_hatch)
        ::DeleteObject(m_hatch);
}

// First tries the exact size when it fits in 32 bits. If the request is too large or that
// allocation fails, it shifts the size below 4 GiB and then halves it before each attempt until an
// allocation succeeds or the size drops below 2. Example: a failed 12 MB request tries 6 MB, then
// 3 MB, and so on. The old block is freed on every path, so total failure leaves a null buffer and
// size 0.
void CWaveformPainter::GrowBuffer(uint64_t bytes)
{
    if (bytes < 0xFFFFFFFFull) {
        if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(bytes))) {
            if (m_buffer)
                ::GlobalFree(m_buffer);
            m_buffer = block;
            m_bufferSize = uint32_t(bytes);
            return;
        }
    }
    while (bytes > 0xFFFFFFFFull)
        bytes >>= 1;
    HGLOBAL block = nullptr;
    while (!block && bytes >= 2) {
        bytes /= 2;
        block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, SIZE_T(bytes));
    }
    if (m_buffer)
        ::GlobalFree(m_buffer);
    m_buffer = block;
    m_bufferSize = block ? uint32_t(bytes) : 0;
}

uint32_t CWaveformPainter::EntriesToRead(uint64_t wanted, int channels) const
{
    // A halved buffer holds fewer entries than asked: read only whole points that fit.
    uint64_t fits = BufferEntries() / uint32_t(channels) * uint32_t(channels);
    return uint32_t(std::min(wanted, fits));
}

void CWaveformPainter::DrawTrackPeaks(HDC dc, int track, IMtTrack* object, const RECT& clip)
{
    if (!m_view || !object)
        return;
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    if (!doc)
        return;
    // At least one channel, so the entry count and the channel stride below are never zero.
    int channels = std::max<int>(1, doc->GetTrackChannels(track));
    RECT wave = m_view->GetTrackWaveRect(track);
    RECT visible = Intersect(wave, clip);
    if (visible.right <= visible.left)
        return;
    PointStep step = PointStepFor(m_view->GetSamplesPerPixel(0));
    int flag = doc->GetSettings().waveShowMode == 0 ? 1 : 0;

    // One point per pixel step across the visible width plus two: one read before the left edge
    // and one past the right. Example: 100 pixels, step 1, 2 channels gives 102 × 2 = 204 entries,
    // or 1632 bytes at 8 bytes each.
    uint64_t entries = uint64_t((visible.right - visible.left) / step.pixelStep + 2) * uint64_t(channels);
    uint64_t needed = entries * 8;
    if (!m_buffer || m_bufferSize < needed)
        GrowBuffer(needed);
    // With no buffer at all, the user is told and nothing of the track is drawn.
    if (!m_buffer) {
        CString text;
        text.LoadString(kStringAllocFailed);
        AfxMessageBox(text, MB_OK);
        return;
    }
    // May be fewer than entries when GrowBuffer fell back to a halved block.
    uint32_t ask = EntriesToRead(entries, channels);

    auto* items = static_cast<MtPeakItem*>(::GlobalLock(m_buffer));
    if (!items)
        return;
    ComRef<IMtPeakReader> reader;
    DWORD read = 0;
    int64_t first = m_view->GetFirstVisibleSample();
    int64_t p = first;
    // Reading starts one point before the first drawn column so the line from the previous point
    // enters at the left edge. At sample 0 there is no earlier point.
    if (visible.left > wave.left) {
        p += m_view->PixelToSample(visible.left - wave.left);
        if (p > 0)
            p -= step.samplesPerPoint;
    } else if (p > 0) {
        p -= m_view->PixelToSample(step.pixelStep);
    }
    // DrawChannel uses this start to place the first entry when the clip reaches the row's left
    // edge.
    m_readStart = p;
    // When ask is zero or the reader fails, read stays 0; the channel rows still get their
    // backgrounds and lines, but no waveform.
    if (ask && SUCCEEDED(object->CreatePeakReader(reader.Out(), DWORD(step.samplesPerPoint), flag)) && reader) {
        reader->Seek(p);
        if (FAILED(reader->Read(items, ask, &read)))
            read = 0;
        reader->End();
    }
    // Capped so the loop in DrawChannel never indexes past the entries requested.
    read = std::min<DWORD>(read, ask);

    PeakDrawInfo info;
    LONG silenced = 0;
    object->IsSilenced(&silenced);
    info.silenced = silenced;
    info.backgroundIndex = silenced ? 7 : 1;
    LONGLONG start = 0, length = 0;
    object->GetStartOffset(&start);
    object->GetLength(&length);
    info.clipStart = start;
    info.clipEnd = start + length;
    info.track = track;
    // Rows are visited in order, and the loop stops at the first row lying wholly below the clip.
    // The buffer stays locked until every channel is drawn.
    for (int c = 0; c < channels; ++c) {
        RECT row = m_view->GetChannelRect(track, c);
        if (Meets(row, clip))
            DrawChannel(dc, clip, info, c, row, items, read, channels);
        else if (clip.bottom < row.top)
            break;
    }
    ::GlobalUnlock(m_buffer);
}

void CWaveformPainter::HatchRect(HDC dc, const RECT& r, COLORREF a, COLORREF b)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // The pattern is built once and kept in m_hatch. Monochrome bitmap rows are word-aligned, so
    // each row is one WORD with the pattern in its leading byte, and the zero bit moves one place
    // per row to form the diagonal.
    if (!m_hatch) {
        // Diagonal lines, one pixel in four.
        WORD bits[8];
        for (int y = 0; y < 8; ++y)
            bits[y] = WORD(~(0x8888u >> (y % 4)) & 0xFF);
        m_hatch = ::CreateBitmap(8, 8, 1, 1, bits);
    }
    // In a monochrome pattern brush, zero bits take the text colour (a) and one bits the
    // background colour (b). Without the bitmap, the area is filled with b alone.
    HBRUSH brush = m_hatch ? ::CreatePatternBrush(m_hatch) : ::CreateSolidBrush(b);
    COLORREF oldText = ::SetTextColor(dc, a), oldBack = ::SetBkColor(dc, b);
    // The brush origin's x is set to 1 or 0 from the parity of the first visible sample's pixel.
    POINT origin{int(m_view ? m_view->SampleToPixel(m_view->GetFirstVisibleSample()) : 0) & 1 ? 1 : 0, 0};
    ::LPtoDP(dc, &origin, 1);
    POINT oldOrigin;
    ::SetBrushOrgEx(dc, origin.x, origin.y, &oldOrigin);
    ::FillRect(dc, &r, brush);
    ::SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
    ::SetTextColor(dc, oldText);
    ::SetBkColor(dc, oldBack);
    ::DeleteObject(brush);
}

// Reports the selection's pixel span through left and right, which DrawChannel uses to colour the
// waveform. Both are 0 when this channel is not selected or there is no selection.
void CWaveformPainter::FillSelection(HDC dc, const RECT& clipRow, const PeakDrawInfo& info, int channel,
                                     const RECT& row, int* left, int* right)
{
    *left = *right = 0;
    CSelectionModel* selection = m_view->GetSelection();
    int64_t start = 0, end = 0;
    if (!selection || !selection->IsChannelSelected(info.track, channel) ||
        !selection->GetOrderedSelection(&start, &end))
        return;
    int64_t first = m_view->GetFirstVisibleSample();
    int64_t spp = int64_t(m_view->GetSamplesPerPixel(0));
    // A selection shorter than one pixel becomes one pixel wide at the next pixel boundary.
    // Example: spp 100, selection 250–260 becomes 300–400.
    if (spp && end - start < spp) {
        start = (start / spp + 1) * spp;
        end = start + spp;
    }
    int x1 = AxisPixel(m_view->SampleToPixel(start - first)) + row.left;
    int x2 = AxisPixel(m_view->SampleToPixel(end - first)) + row.left;
    // An end that falls inside a pixel also covers that partial column.
    if (spp && (end - first) % spp != 0)
        x2 += 1;
    if (x1 == x2)
        x2 += 1;
    *left = x1;
    *right = x2;
    RECT r = Intersect(RECT{x1, clipRow.top, x2, clipRow.bottom}, clipRow);
    // Skin colour 1 in the fade-handle modes (edit modes 1 and 2), 6 otherwise.
    FillColour(dc, r, SkinColorAt(m_view->GetEditMode() == 1 || m_view->GetEditMode() == 2 ? 1 : 6));
}

void CWaveformPainter::DrawGridLines(HDC dc, const RECT& area, const RECT& row)
{
    double offset = 0, spacing = 0;
    int64_t index = 0;
    // The ruler supplies the first tick's pixel offset, its index and the spacing; every tenth
    // tick is dark. Example: offset 5, spacing 20, index 8 puts ticks at 5, 25 and a dark one at
    // 45.
    if (!m_view->GetTimeRuler().GetTickGrid(&offset, &index, &spacing) || !(spacing > 0))
        return;
    COLORREF light = SkinColorAt(45), dark = SkinColorAt(46);
    for (double x = row.left + offset; x < area.right; x += spacing, ++index) {
        if (x >= area.left)
            FillColour(dc, RECT{int(x), area.top, int(x) + 1, area.bottom}, index % 10 == 0 ? dark : light);
    }
}

void CWaveformPainter::DrawRowLines(HDC dc, const RECT& clip, const RECT& row)
{
    // The grown rectangle lets the border lines one pixel outside the row pass the clip test.
    RECT grown{row.left - 1, row.top - 1, row.right + 1, row.bottom + 1};
    RECT r = Intersect(grown, clip);
    if (r.right > r.left) {
        DrawHLine(dc, r, row.top - 1, SkinColorAt(11));
        DrawHLine(dc, r, row.bottom + 1, SkinColorAt(11));
        DrawHLine(dc, r, row.bottom, SkinColorAt(20));
    }
    RECT inner{row.left, row.top + 2, row.right, row.bottom - 2};
    // Guides sit at the centre, the quarter heights and the inner edges. Example: top 0, bottom
    // 104 gives inner 2–102, h 50 and mid 52, with guides at 27, 77, 2 and 102.
    int h = (inner.bottom - inner.top) / 2, mid = inner.top + h;
    RECT across{std::max(inner.left, clip.left), clip.top, std::min(inner.right, clip.right), clip.bottom};
    if (across.right <= across.left)
        return;
    COLORREF guide = ::GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    DrawHLine(dc, across, mid, SkinColorAt(17));
    for (int y : {int(mid - h / 2), int(mid + h / 2), int(inner.top), int(inner.top + 2 * h)})
        DrawHLine(dc, across, y, guide);
}

void CWaveformPainter::DrawChannel(HDC dc, const RECT& clip, const PeakDrawInfo& info, int channel, const RECT& row,
                                   const MtPeakItem* buffer, uint32_t entries, int channels)
{
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    CSelectionModel* selection = m_view->GetSelection();
    RECT clipRow = Intersect(clip, row);
    bool fadeMode = m_view->GetEditMode() == 1 || m_view->GetEditMode() == 2;

    int background = info.backgroundIndex;
    if (fadeMode) {
        int64_t s = 0, e = 0;
        if (selection)
            selection->GetOrderedSelection(&s, &e);
        // In fade modes, the normal background is used only when the track has edit handles and
        // the selection is empty.
        background = doc->HasEditHandles(info.track) && s == e ? 1 : 7;
    }
    FillColour(dc, clipRow, SkinColorAt(background));

    int64_t first = 0, last = 0;
    m_view->GetVisibleRange(&first, &last);
    PointStep step = PointStepFor(m_view->GetSamplesPerPixel(0));

    RECT before{0, 0, 0, 0}, after{0, 0, 0, 0};
    // The part of the row before the clip starts, and after it ends within the visible range, is
    // hatched. The end moves one pixel right when it falls inside a point.
    if (info.clipStart - first > 0) {
        int x = AxisPixel(m_view->SampleToPixel(info.clipStart - first)) + row.left;
        before = Intersect(RECT{row.left, row.top, x, row.bottom}, clipRow);
        HatchRect(dc, before, SkinColorAt(9), SkinColorAt(20));
    }
    if (info.clipEnd <= last) {
        int x = int(m_view->SampleToPixel(info.clipEnd - first) + row.left);
        if ((info.clipEnd - first) % step.samplesPerPoint != 0)
            x += 1;
        after = Intersect(RECT{x, row.top, row.right, row.bottom}, clipRow);
        HatchRect(dc, after, SkinColorAt(9), SkinColorAt(20));
    }
    int selLeft = 0, selRight = 0;
    FillSelection(dc, clipRow, info, channel, row, &selLeft, &selRight);
    // Grid lines are drawn only over the hatched areas outside the clip.
    for (const RECT* hatched : {&before, &after})
        if (!::IsRectEmpty(hatched))
            DrawGridLines(dc, *hatched, row);
    DrawRowLines(dc, clip, row);
    if (info.clipEnd == info.clipStart)
        return;

    RECT wave{row.left, row.top + 2, row.right, row.bottom - 2};
    int offset = 0;
    int64_t position = 0;
    // When the clip reaches the row's left edge, the first entry is the point read one step early,
    // drawn one pixel step left of the row. Otherwise the start is computed the same way
    // DrawTrackPeaks computed it, so the entries line up with their columns.
    if (clip.left <= row.left) {
        offset = first > 0 ? -step.pixelStep : 0;
        position = m_readStart;
    } else {
        position = first + m_view->PixelToSample(clip.left - row.left);
        if (position > 0)
            position -= step.samplesPerPoint;
        offset = int(m_view->SampleToPixel(position - first));
    }

    COLORREF waveColour = SkinColorAt(WaveColorFor(info.silenced, channel));
    COLORREF selectedColour = fadeMode ? waveColour : SkinColorAt(1);
    HPEN wavePen = ::CreatePen(PS_SOLID, 1, waveColour), selectedPen = ::CreatePen(PS_SOLID, 1, selectedColour);
    HGDIOBJ oldPen = ::SelectObject(dc, wavePen);
    HPEN current = wavePen;
    // Silenced tracks keep one colour across the selection.
    bool inversion = !info.silenced && selRight > selLeft;
    auto inSelection = [&](int x) { return inversion && selLeft <= x && x < selRight; };

    int32_t fullScale = FullScaleForBits(doc->GetBitsPerSample());
    int magnification = m_view->GetWaveMagnification();
    int rowNumber = m_view->GetRowOfChannel(info.track, channel);
    CTrackAreaPane& pane = m_view->GetTrackArea();
    int64_t editAt = -1;
    // While the track area edits a sample on this row, the point at the selection start shows the
    // edited value instead of the read peak.
    if (pane.GetSampleEditRow() == rowNumber && rowNumber >= 0 && selection)
        selection->GetStartAndLength(&editAt);
    // Lines to the previous point and the leading off-row point can extend beyond the row; the
    // clip region confines them to the visible part of it.
    HRGN region = ::CreateRectRgnIndirect(&clipRow);
    ::SelectClipRgn(dc, region);
    bool squares = m_view->IsSampleWide();

    // Whole columns go to the device in batches, one call per run of one pen instead of two
    // calls per column: the same pixels, a fraction of the cost of a wide repaint.
    m_columns.clear();
    m_columnCounts.clear();
    auto flushColumns = [&] {
        if (!m_columnCounts.empty())
            ::PolyPolyline(dc, m_columns.data(), m_columnCounts.data(), DWORD(m_columnCounts.size()));
        m_columns.clear();
        m_columnCounts.clear();
    };
    int previousX = 0, previousA = 0, previousB = 0;
    // Entries are interleaved by channel: with 2 channels, channel 1 reads entries 1, 3, 5 and so
    // on.
    for (uint32_t k = uint32_t(channel); k < entries; k += uint32_t(channels)) {
        int x = row.left + offset;
        offset += step.pixelStep;
        int64_t pointPosition = position;
        position += step.samplesPerPoint;
        // Points under the leading hatch are skipped, but x and position have already advanced, so
        // later points stay aligned.
        if (!::IsRectEmpty(&before) && x < before.right)
            continue;
        int32_t a = buffer[k].minimum, b = buffer[k].maximum;
        if (editAt >= 0 && pointPosition == editAt)
            a = b = pane.GetEditedValue();
        int ya = SampleValueToY(row.left, wave.top, row.right, wave.bottom, a, magnification, fullScale);
        int yb = SampleValueToY(row.left, wave.top, row.right, wave.bottom, b, magnification, fullScale);
        // The first drawn point has no predecessor, so it joins to itself.
        if (previousX == 0) {
            previousX = x;
            previousA = ya;
            previousB = yb;
        }
        if (squares) {
            // The square marks the maximum, centred in its step when a step spans several pixels.
            int cx = step.pixelStep > 1 ? x + step.pixelStep / 2 : x;
            DrawSampleSquare(dc, inSelection(x) ? selectedColour : waveColour, cx, yb);
        } else {
            HPEN want = inSelection(x) ? selectedPen : wavePen;
            // PolyPolyline draws with the pen currently selected, so the batch must be sent before
            // the pen changes.
            if (want != current) {
                flushColumns();
                ::SelectObject(dc, want);
                current = want;
            }
            if (step.pixelStep == 1) {
                // Neighbouring columns: the column reaches to its neighbour's values, so that
                // every pixel of a column takes the column's own colour.
                int low = std::min({ya, yb, previousA, previousB}), high = std::max({ya, yb, previousA, previousB});
                // A polyline omits its end point, hence high + 1.
                m_columns.push_back(POINT{x, low});
                m_columns.push_back(POINT{x, high + 1});
                m_columnCounts.push_back(2);
            } else {
                ::MoveToEx(dc, x, yb, nullptr);
                ::LineTo(dc, previousX, previousA);
                // Wider steps join this point's maximum to the previous minimum and its minimum to
                // the previous maximum. The second line is skipped when both points are flat. The
                // vertical stroke's end also gets + 1 because LineTo excludes the end point.
                if (!(ya == yb && previousA == previousB)) {
                    ::MoveToEx(dc, x, ya, nullptr);
                    ::LineTo(dc, previousX, previousB);
                }
                ::MoveToEx(dc, x, std::min(ya, yb), nullptr);
                ::LineTo(dc, x, std::max(ya, yb) + 1);
            }
        }
        previousX = x;
        previousA = ya;
        previousB = yb;
    }
    // Columns still batched after the last point are sent before the old pen is restored.
    flushColumns();
    ::SelectObject(dc, oldPen);
    ::SelectClipRgn(dc, nullptr);
    ::DeleteObject(region);
    ::DeleteObject(wavePen);
    ::DeleteObject(selectedPen);
}

// Caret ----------------------------------------------------------------------------------------

void CEditCaret::Draw(HDC dc, const RECT& row)
{
    // Drawing a hidden caret does nothing. InvertRect means a second Draw at the same x erases the
    // column.
    if (!shown)
        return;
    RECT column{x, row.top, x + 1, row.bottom};
    ::InvertRect(dc, &column);
}

// Play-cursor line -------------------------------------------------------------------------------

int CPlayCursorLine::ColumnOf(int64_t position)
{
    CNyMultiTrackView* view = m_owner->GetView();
    // A column relative to the row's left edge, or 0 without a view.
    return view ? int(view->SampleToPixel(position - view->GetFirstVisibleSample())) : 0;
}

void CPlayCursorLine::Draw(HDC dc, const RECT& clip, int x)
{
    CNyMultiTrackView* view = m_owner->GetView();
    if (!view || m_position < 0)
        return;
    // -1 asks for the column of the stored position.
    if (x == -1)
        x = ColumnOf(m_position);
    for (int row : m_rows) {
        // Each entry of m_rows gives its rectangle through GetChannelRect with channel -1, and
        // only the part inside the clip is inverted.
        RECT r = view->GetChannelRect(row, -1);
        RECT column{r.left + x, r.top, r.left + x + 1, r.bottom};
        RECT hit = Intersect(column, clip);
        if (!::IsRectEmpty(&hit))
            ::InvertRect(dc, &hit);
    }
}

void CPlayCursorLine::DrawOnWindow(int x)
{
    // Draws straight onto the window's DC outside WM_PAINT, so the inversion lands on whatever is
    // currently shown.
    HWND wnd = m_owner->m_hWnd;
    if (!wnd)
        return;
    RECT client;
    ::GetClientRect(wnd, &client);
    HDC dc = ::GetDC(wnd);
    Draw(dc, client, x);
    ::ReleaseDC(wnd, dc);
}

void CPlayCursorLine::Show()
{
    // The m_shown guard prevents a second inversion, which would erase the line.
    if (m_shown)
        return;
    DrawOnWindow(-1);
    m_shown = 1;
}

void CPlayCursorLine::Hide()
{
    if (!m_shown)
        return;
    // Inverting again at the stored position removes the line; the position is then cleared so the
    // next Show draws nothing until Update sets one.
    DrawOnWindow(-1);
    m_position = -1;
    m_shown = 0;
}

void CPlayCursorLine::Update()
{
    CNyMultiTrackView* view = m_owner->GetView();
    // Nothing happens while hidden or when the view has no play position.
    if (!m_shown || !view || view->GetPlayPosition() < 0)
        return;
    int64_t play = view->GetPlayPosition();
    int oldX = ColumnOf(m_position), newX = ColumnOf(play);
    // Nothing is redrawn while the play position stays within the same column. Otherwise the old
    // column is inverted back first, while m_position still holds it, and then the new one is
    // drawn.
    if (oldX == newX)
        return;
    DrawOnWindow(oldX);
    m_position = play;
    DrawOnWindow(newX);
}

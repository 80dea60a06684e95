/*
 * CEnvelopeEditor keeps a local, position-sorted copy of one kind of envelope for one track over a
 * sample range, read from the document by Load or given as draggable handles by LoadHandles.
 * Lookups and drawing (FindSegment, ValueAt, HitTest, Draw) read only that copy, and positions map
 * to pixels through the view's zoom and first visible sample. Each edit changes the copy and then
 * runs a document command, which the caller can take through out. DeletePassedPoints needs
 * SetAnchor first and moves the anchor on each call. Drag runs its own captured mouse loop and in
 * handle mode records no command.
 */
#include "EnvelopeEditor.h"

#include "SelectionMouse.h"

#include "ChangeMixingParamCommand.h"
#include "ComObject.h"
#include "EnvelopeCommands.h"
#include "KsMultiTrack.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "SkinTables.h"
#include "TipWindow.h"
#include "TransactionCommand.h"
#include "ViewHost.h"
#include "KvSSException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
// The undo name of every command made here; InsertPoint passes an empty name instead when it only
// changes the value of an existing point.
constexpr const char* kEnvelopeName = "Envelope";

// Puts a newly created command into a ComRef; a null from Create stays null, and Run then refuses
// it.
ComRef<IEditCommand> Hand(IEditCommand* made)
{
    return ComRef<IEditCommand>(made);
}

// False when the command is null or its Do fails; on success with out, the reference is detached
// from command and handed to the caller, otherwise it stays with command.
bool Run(ComRef<IEditCommand>& command, IEditCommand** out)
{
    if (!command || FAILED(command->Do()))
        return false;
    if (out)
        *out = command.Detach();
    return true;
}
} // namespace

// Positions come as distances: the walk starts at the track's start and adds each item's distance.
// The last point before start is kept, earlier ones dropped, and the first point at or past end is
// kept, so the range's edges have neighbours. Example: start 100, end 500, track start 0,
// distances 40, 50, 30, 200 give 40, 90, 120, 320, and the copy keeps 90, 120, 320.
void CEnvelopeEditor::Load(CNyMultiTrackView* view, int track, int kind, int64_t start, int64_t end)
{
    m_view = view;
    m_pane = view->GetTrackArea().m_hWnd;
    m_track = track;
    m_kind = kind;
    m_rangeStart = start;
    m_rangeEnd = end;
    // Cleared before the early returns, so a failed read leaves no points and lookups fall back to
    // m_defaultValue.
    m_points.clear();
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    ComRef<IMtEnvelopeSet> set = QueryCom<IMtEnvelopeSet>(doc ? doc->GetTrack(track) : nullptr);
    if (!set)
        return;
    // Kind 2 values are stored negated, both the default and every point.
    float sign = kind == 2 ? -1.0f : 1.0f;
    if (SUCCEEDED(set->GetValue(kind, &m_defaultValue)))
        m_defaultValue *= sign;
    ComRef<IMtEnvelope> envelope;
    ComRef<IMtEnvelopePointEnum> points;
    if (FAILED(set->GetEnvelope(kind, envelope.Out())) || FAILED(envelope->EnumPoints(points.Out())))
        return;
    int64_t p = doc->GetTrackExtent(track, -1);
    bool previous = false;
    EnvelopePoint last{0, 0};
    MtEnvelopePointItem item{};
    // One point is held back in last; it is pushed only once the next point reaches start, or
    // after the loop ends.
    while (points->Next(&item) == S_OK) {
        if (p >= end)
            break;
        p += item.distance;
        if (previous && (p >= start || p > end))
            m_points.push_back(last);
        last = EnvelopePoint{p, item.value * sign};
        previous = true;
    }
    if (previous)
        m_points.push_back(last);
}

void CEnvelopeEditor::LoadHandles(CNyMultiTrackView* view, int track, int64_t start, int64_t end,
                                  const std::vector<EnvelopePoint>& handles)
{
    m_view = view;
    m_pane = view->GetTrackArea().m_hWnd;
    m_track = track;
    m_kind = 0;
    m_rangeStart = start;
    m_rangeEnd = end;
    m_points = handles;
    m_defaultValue = 0.0f;
    m_handles = true;
}

// Fills out around position: 0 outside the range; 2 for the stretch that position lies in; 3 when
// it sits exactly on a point, giving that point in out[1] and its neighbours in out[0] and out[2].
// Missing neighbours are the range ends carrying the nearest point's value. Example: points 100
// (0.5) and 200 (1.0), range 0..300: 150 gives 100 and 200; 200 gives 100, 200 and 300 (1.0).
int CEnvelopeEditor::FindSegment(int64_t position, EnvelopePoint out[3])
{
    if (position < m_rangeStart || position > m_rangeEnd)
        return 0;
    size_t n = m_points.size();
    if (n == 0) {
        out[0] = EnvelopePoint{m_rangeStart, m_defaultValue};
        out[1] = EnvelopePoint{m_rangeEnd, m_defaultValue};
        return 2;
    }
    size_t i = 0;
    while (i < n && m_points[i].position < position)
        ++i;
    if (i == n) {
        out[0] = m_points[n - 1];
        out[1] = EnvelopePoint{m_rangeEnd, m_points[n - 1].value};
        return 2;
    }
    out[0] = i == 0 ? EnvelopePoint{m_rangeStart, m_points[0].value} : m_points[i - 1];
    out[1] = m_points[i];
    if (m_points[i].position != position)
        return 2;
    out[2] = i + 1 < n ? m_points[i + 1] : EnvelopePoint{m_rangeEnd, m_points[i].value};
    return 3;
}

// Linear between out[0] and out[1]; on a point t is 1, so the point's own value comes back.
// Example with the points above: 150 gives 0.5 + 0.5 × 0.5 = 0.75.
float CEnvelopeEditor::ValueAt(int64_t position)
{
    EnvelopePoint seg[3];
    if (!FindSegment(position, seg))
        return m_defaultValue;
    // Equal positions would divide by zero.
    if (seg[1].position == seg[0].position)
        return seg[0].value;
    double t = double(position - seg[0].position) / double(seg[1].position - seg[0].position);
    return float(seg[0].value + (seg[1].value - seg[0].value) * t);
}

// Only the local copy changes and nothing is re-sorted; Drag keeps the new position between the
// neighbours and uses this for live feedback and to restore the start on cancel.
int CEnvelopeEditor::SetPointAt(int64_t oldPosition, int64_t newPosition, float value)
{
    for (EnvelopePoint& p : m_points)
        if (p.position == oldPosition) {
            p.position = newPosition;
            p.value = value;
            return 1;
        }
    return 0;
}

// An empty range or a position outside it gives 0 and no command.
int CEnvelopeEditor::InsertPoint(int64_t position, float value, IEditCommand** out)
{
    if (m_rangeStart == m_rangeEnd || position < m_rangeStart || position > m_rangeEnd)
        return 0;
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    // lower_bound keeps the copy sorted, so FindSegment and Draw can walk it in order.
    auto at = std::lower_bound(m_points.begin(), m_points.end(), position,
                               [](const EnvelopePoint& p, int64_t v) { return p.position < v; });
    const char* name = kEnvelopeName;
    if (at != m_points.end() && at->position == position) {
        at->value = value;
        name = "";
    } else {
        m_points.insert(at, EnvelopePoint{position, value});
    }
    ComRef<IEditCommand> command =
        Hand(ComObject<IEditCommand>::Create<InsertEnvelopePointCommand>(name, doc, m_track, m_kind, position, value));
    // Returns 1 only when the command ran; the local copy is changed before that.
    return Run(command, out) ? 1 : 0;
}

// position -1 clears the whole envelope; any other value deletes only a point exactly there and
// gives 0 when none sits there. With no points, 1 and no command.
int CEnvelopeEditor::DeletePoint(int64_t position, IEditCommand** out)
{
    if (m_points.empty())
        return 1;
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    if (position == -1) {
        // The clear and the reset of the track's value to 1.0 for kind 0, otherwise 0.0, go into
        // one transaction, so they undo as a single step.
        ComRef<IEditCommand> group = Hand(ComObject<IEditCommand>::Create<TransactionCommand>(kEnvelopeName));
        ComRef<ICommandList> list = QueryCom<ICommandList>(group.Get());
        if (!list)
            return 0;
        ComRef<IEditCommand> clear =
            Hand(ComObject<IEditCommand>::Create<DeleteClearEnvelopeCommand>(kEnvelopeName, doc, m_track, m_kind));
        ComRef<IEditCommand> reset = Hand(ComObject<IEditCommand>::Create<ChangeMixingParamCommand>(
            kEnvelopeName, doc, m_track, m_kind, m_kind == 0 ? 1.0f : 0.0f, 0.0f));
        if (!clear || !reset || FAILED(list->Add(clear.Get())) || FAILED(list->Add(reset.Get())))
            return 0;
        if (!Run(group, out))
            return 0;
        m_points.clear();
        RefreshMixerStrip();
        return 1;
    }
    auto at = std::find_if(m_points.begin(), m_points.end(),
                           [position](const EnvelopePoint& p) { return p.position == position; });
    if (at == m_points.end())
        return 0;
    m_points.erase(at);
    ComRef<IEditCommand> command = Hand(
        ComObject<IEditCommand>::Create<DeleteEnvelopePointCommand>(kEnvelopeName, doc, m_track, m_kind, position));
    if (!Run(command, out))
        return 0;
    RefreshMixerStrip();
    return 1;
}

// Only when the mixer shows this editor's view; kind 0 refreshes the strip's volume, every other
// kind its pan.
void CEnvelopeEditor::RefreshMixerStrip() const
{
    // Otherwise the strip still shows the level the points gave at the position.
    IViewMixer* mixer = GetViewHost().GetMixer();
    if (mixer && mixer->GetView() == m_view) {
        if (m_kind == 0)
            mixer->RefreshStripVolume(m_track);
        else
            mixer->RefreshStripPan(m_track);
    }
}

// m_anchor is where DeletePassedPoints measures from; -1 means no anchor.
int CEnvelopeEditor::SetAnchor(int64_t position)
{
    m_anchor = position;
    return 1;
}

int CEnvelopeEditor::ClearAnchor()
{
    m_anchor = -1;
    return 1;
}

// Deletes the points from the anchor to position, both included, then moves the anchor to
// position. When position is below the anchor, playback looped: points at or past the anchor and
// at or before position go. Example: anchor 1000, position 200, points 50, 600 and 1500: 50 and
// 1500 go, 600 stays. With no points, 1 and the anchor stays; with no anchor, 0.
int CEnvelopeEditor::DeletePassedPoints(int64_t position, ICommandList* list)
{
    if (m_points.empty())
        return 1;
    if (m_anchor == -1)
        return 0;
    const int64_t anchor = m_anchor;
    auto passed = [&](int64_t p) {
        if (anchor <= position)
            return anchor <= p && p <= position;
        return p <= position || p >= anchor; // looped back to the start
    };
    m_anchor = position;
    // Positions are collected first, because erasing from m_points while looping over it would
    // break the loop.
    std::vector<int64_t> gone;
    for (const EnvelopePoint& p : m_points)
        if (passed(p.position))
            gone.push_back(p.position);
    if (gone.empty())
        return 1;
    CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc();
    for (int64_t at : gone) {
        m_points.erase(std::find_if(m_points.begin(), m_points.end(),
                                    [at](const EnvelopePoint& p) { return p.position == at; }));
        ComRef<IEditCommand> command =
            Hand(ComObject<IEditCommand>::Create<DeleteEnvelopePointCommand>(kEnvelopeName, doc, m_track, m_kind, at));
        // Each command runs at once; a failure throws, and with list each command is added to the
        // open step.
        if (!command)
            throw CKvSSException(E_OUTOFMEMORY);
        ThrowIfFailed(command->Do());
        if (list)
            ThrowIfFailed(list->Add(command.Get()));
    }
    // The whole track strip is repainted at once, so the removed squares vanish while playback
    // goes on.
    RECT wave = m_view->GetTrackWaveRect(m_track);
    ::InvalidateRect(m_pane, &wave, TRUE);
    ::UpdateWindow(m_pane);
    return 1;
}

// HitTest sets m_hitPosition; only a hit on a stored point returns one, so a hit on a line or a
// range-end corner gives null. The pointer is into m_points and is lost on any insert or erase.
const EnvelopePoint* CEnvelopeEditor::FindPointAt(int x, int y)
{
    if (HitTest(x, y) == kHitNone)
        return nullptr;
    for (const EnvelopePoint& p : m_points)
        if (p.position == m_hitPosition)
            return &p;
    return nullptr;
}

// A single point counts only as first; last then has position -1, which Drag's bounds read as no
// end point.
void CEnvelopeEditor::GetEndPoints(EnvelopePoint* first, EnvelopePoint* last) const
{
    const EnvelopePoint none{-1, m_defaultValue};
    *first = m_points.empty() ? none : m_points.front();
    *last = m_points.size() >= 2 ? m_points.back() : none;
}

// m_shown gates HitTest: with 0 nothing can be hit.
void CEnvelopeEditor::InvalidateTrack(int shown)
{
    m_shown = shown;
    RECT wave = m_view->GetTrackWaveRect(m_track);
    ::InvalidateRect(m_pane, &wave, FALSE);
}

// Zoomed in past one sample per pixel, half a sample's width in pixels, so corners sit mid-sample.
// Example: 0.25 samples per pixel is 4 pixels per sample, giving 2; at 1 or more it is 0.
int CEnvelopeEditor::HalfSampleWidth() const
{
    double spp = m_view->GetSamplesPerPixel(0);
    return spp > 0 && spp < 1.0 ? int(1.0 / spp) / 2 : 0;
}

// Kind 0 puts value 0 at the bottom and 1.5 at the top (h × 1.5 × 0.6666667 ≈ h). Other kinds put
// 1 at the bottom, 0 in the middle and -1 at the top.
int CEnvelopeEditor::ValueToY(const RECT& wave, float value) const
{
    int h = wave.bottom - wave.top;
    if (m_kind == 0)
        return wave.bottom - int(h * value * 0.6666667);
    return wave.bottom - int((1.0 - value) * h * 0.5);
}

// The inverse, in percent: kind 0 gives 0..150 from bottom to top, other kinds -100 at the top to
// 100 at the bottom. A height of at least 1 avoids division by zero.
int CEnvelopeEditor::YToPercent(const RECT& wave, int y) const
{
    int h = std::max<int>(1, wave.bottom - wave.top);
    if (m_kind == 0)
        return std::clamp(int((wave.bottom - y) * 150 / h), 0, 150);
    return std::clamp(int((y - wave.top) * 200 / h - 100), -100, 100);
}

// Kept in double, so a point far off screen does not overflow an int before Draw cuts its stretch.
double CEnvelopeEditor::XAt(const RECT& wave, int64_t position) const
{
    return wave.left + HalfSampleWidth() +
           std::trunc(m_view->SampleToPixel(position - m_view->GetFirstVisibleSample()));
}

POINT CEnvelopeEditor::ToPixels(const RECT& wave, int64_t position, float value) const
{
    return POINT{AxisPixel(XAt(wave, position)), ValueToY(wave, value)};
}

// Handles, and edit modes 1 and 2, take skin colour 28. Otherwise each kind has a pair, with kinds
// above 2 using the last pair, and the second entry applies when the track set reads automation.
COLORREF CEnvelopeEditor::Colour() const
{
    if (m_handles || m_view->GetEditMode() == 1 || m_view->GetEditMode() == 2)
        return SkinColorAt(28);
    int on = 0;
    if (CNyMultiTrackDoc* doc = m_view->GetMultiTrackDoc())
        if (IMtTrackSet* set = doc->GetTrackSet()) {
            LONG automation = 0;
            on = SUCCEEDED(set->GetReadAutomation(&automation)) && automation > 0;
        }
    static const int kColours[3][2] = {{31, 29}, {33, 32}, {35, 34}};
    return SkinColorAt(kColours[std::min(m_kind, 2)][on]);
}

void CEnvelopeEditor::Draw(HDC dc, const RECT& clip)
{
    RECT wave = m_view->GetTrackWaveRect(m_track);
    // SaveDC and RestoreDC put back the clip and the original pen and brush, so the created ones
    // are no longer selected when they are deleted.
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    COLORREF colour = Colour();
    HPEN pen = ::CreatePen(PS_SOLID, 1, colour);
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::SelectObject(dc, pen);
    ::SelectObject(dc, brush);
    auto meets = [&](int left, int top, int right, int bottom) {
        return left < clip.right && right > clip.left && top < clip.bottom && bottom > clip.top;
    };
    // The line as one path: a corner joins the path only when it moves, so that a stretch of
    // zero length draws nothing, as a separate line would.
    std::vector<POINT> path;
    auto lineTo = [&](POINT p) {
        if (path.empty() || path.back().x != p.x || path.back().y != p.y)
            path.push_back(p);
    };
    auto flush = [&] {
        if (path.size() > 1)
            ::Polyline(dc, path.data(), int(path.size()));
        path.clear();
    };
    // No points: one flat line at the default value from column 0 to the clip's right.
    if (m_points.empty()) {
        int y = ValueToY(wave, m_defaultValue);
        if (meets(0, y, clip.right + 1, y + 1)) {
            ::MoveToEx(dc, 0, y, nullptr);
            ::LineTo(dc, clip.right, y);
        }
    } else {
        // Columns in double: zoomed in, a stretch may reach further than an int; it is cut a
        // million pixels out, where every strip of the window cuts it alike, so that its visible
        // part keeps its slope however far off its ends lie.
        struct Corner {
            double x;
            int y;
        };
        // The cut lies 2^20 pixels beyond each side of the wave rectangle.
        const double lo = wave.left - double(1 << 20), hi = wave.right + double(1 << 20);
        auto corner = [&](int64_t position, float value) { return Corner{XAt(wave, position), ValueToY(wave, value)}; };
        auto along = [](Corner a, Corner b, double x) {
            return b.x == a.x ? b.y : int(a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x));
        };
        // Level from the range's start to the first point; a first point before the window starts
        // the line itself, so that the edge shows the stretch that crosses it.
        const EnvelopePoint& front = m_points.front();
        // The first corner has the first point's value at the range start, or at the point itself
        // when it lies earlier, giving the level stretch before it.
        Corner previous = corner(std::min(m_rangeStart, front.position), front.value);
        // Only when zoomed in and the first point lies in the range: the level from the wave's
        // left edge goes out as its own path, flushed before the main path starts.
        if (HalfSampleWidth() && front.position >= m_rangeStart) {
            lineTo(POINT{wave.left, previous.y});
            lineTo(POINT{LONG(std::clamp(previous.x, lo, hi)), previous.y});
            flush();
        }
        // Only the points near the clip are drawn: a long envelope costs its visible part.
        int64_t from = m_view->XToSample(std::max<int>(clip.left - 4, wave.left));
        auto first = std::lower_bound(m_points.begin(), m_points.end(), std::max<int64_t>(from, 0),
                                      [](const EnvelopePoint& p, int64_t v) { return p.position < v; });
        // One point back, so the stretch entering the clip from the left is drawn; previous
        // becomes the point before that one, or stays at the range-start corner.
        if (first != m_points.begin()) {
            --first;
            if (first != m_points.begin())
                previous = corner((first - 1)->position, (first - 1)->value);
        }
        bool entered = false;
        // Points denser than the pixels: one square per column, and a column's run of points
        // goes into the path as its first, lowest, highest and last corner, which cover the
        // same pixels as every stretch between them.
        int squareX = INT_MIN;
        POINT runFirst{}, runLast{};
        int runLow = 0, runHigh = 0;
        bool run = false;
        auto endRun = [&] {
            if (!run)
                return;
            for (LONG y : {runFirst.y, LONG(runLow), LONG(runHigh), runLast.y})
                lineTo(POINT{runFirst.x, y});
            run = false;
        };
        for (auto it = first; it != m_points.end(); ++it) {
            const Corner q = corner(it->position, it->value);
            POINT p{LONG(q.x), q.y};
            // The first stretch, and any with an end past lo or hi, is cut there with y
            // interpolated. Example: lo -1048576, previous (-3000000, 10), q (100, 110): y0 is
            // about 10 + 100 × 0.65 = 75.
            if (!entered || previous.x < lo || q.x > hi) {
                endRun();
                const int y0 = previous.x < lo && q.x > lo ? along(previous, q, lo) : previous.y;
                const int y1 = q.x > hi && previous.x < hi ? along(previous, q, hi) : q.y;
                lineTo(POINT{LONG(std::clamp(previous.x, lo, hi)), y0});
                p = POINT{LONG(std::clamp(q.x, lo, hi)), y1};
                entered = true;
            }
            // Another point in the same column only widens the run's low and high.
            if (run && p.x == runFirst.x) {
                runLow = std::min<int>(runLow, p.y);
                runHigh = std::max<int>(runHigh, p.y);
            } else {
                endRun();
                runFirst = p;
                runLow = runHigh = p.y;
                run = true;
            }
            runLast = p;
            // squareX holds the last column given a square, so dense points draw one square per
            // column.
            if (p.x != squareX && meets(p.x - 2, p.y - 2, p.x + 3, p.y + 3)) {
                ::PatBlt(dc, p.x - 2, p.y - 2, 5, 5, PATCOPY);
                squareX = p.x;
            }
            previous = q;
            // Stops after the first point beyond the clip, whose stretch into it has been drawn.
            if (q.x > clip.right + 4)
                break;
        }
        endRun();
        // Past the last point the level runs on to the clip's right edge while the range goes on
        // beyond it.
        if (m_points.back().position < m_rangeEnd && previous.x <= clip.right)
            lineTo(POINT{clip.right, previous.y});
        flush();
    }
    ::RestoreDC(dc, saved);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
}

// Returns kHitPoint or kHitLine and sets m_hitPosition to the corner's position, or to the sample
// under x for a line.
int CEnvelopeEditor::HitTest(int x, int y)
{
    m_hitPosition = -1;
    if (!m_shown)
        return kHitNone;
    RECT wave = m_view->GetTrackWaveRect(m_track);
    EnvelopePoint seg[3];
    int64_t position = m_view->XToSample(x);
    int n = FindSegment(position, seg);
    // A column outside the range is tried again 3 pixels to the left, then 3 to the right.
    for (int dx : {-3, 3}) {
        if (n)
            break;
        int64_t p = m_view->XToSample(x + dx);
        if (p != -1) {
            position = p;
            n = FindSegment(position, seg);
        }
    }
    if (!n)
        return kHitNone;
    // A point is hit within a 7 by 7 box around its corner; corners before the first visible
    // sample are skipped.
    for (int i = 0; i < n; ++i) {
        if (seg[i].position < m_view->GetFirstVisibleSample())
            continue;
        POINT p = ToPixels(wave, seg[i].position, seg[i].value);
        if (x >= p.x - 3 && x < p.x + 4 && y >= p.y - 3 && y < p.y + 4) {
            m_hitPosition = seg[i].position;
            return kHitPoint;
        }
    }
    EnvelopePoint a = seg[0], b = seg[1];
    // On a point, a column at or right of it tests the stretch that follows the point.
    if (n == 3 && x >= ToPixels(wave, seg[1].position, seg[1].value).x) {
        a = seg[1];
        b = seg[2];
    }
    const double xa = XAt(wave, a.position), xb = XAt(wave, b.position);
    const int ya = ValueToY(wave, a.value), yb = ValueToY(wave, b.value);
    // A vertical segment has no slope: it is hit within 5 pixels of its column.
    int lineY = xb == xa ? y : ya + int((yb - ya) * (x - xa) / (xb - xa));
    if (xb == xa && std::abs(x - xa) >= 5)
        return kHitNone;
    // A line is hit within 5 pixels above or below it at x.
    if (std::abs(lineY - y) >= 5)
        return kHitNone;
    m_hitPosition = position;
    return position == a.position || position == b.position ? kHitPoint : kHitLine;
}

// R2_NOT inverts the pixels, so drawing the same lines twice restores the screen; Drag draws once
// to show them and again to erase them. With no neighbour a line runs to the range start or end,
// or stays at the point when the end lies before it.
void CEnvelopeEditor::DrawDragLines(HDC dc, const RECT& wave, int64_t position) const
{
    auto at = std::find_if(m_points.begin(), m_points.end(),
                           [position](const EnvelopePoint& p) { return p.position == position; });
    if (at == m_points.end())
        return;
    POINT line[3];
    int n = 0;
    if (at == m_points.begin())
        line[n++] = ToPixels(wave, m_rangeStart, at->value);
    else
        line[n++] = ToPixels(wave, (at - 1)->position, (at - 1)->value);
    line[n++] = ToPixels(wave, at->position, at->value);
    if (at + 1 == m_points.end())
        line[n++] = ToPixels(wave, std::max(m_rangeEnd, at->position), at->value);
    else
        line[n++] = ToPixels(wave, (at + 1)->position, (at + 1)->value);
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, wave.left, wave.top, wave.right, wave.bottom);
    ::SetROP2(dc, R2_NOT);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::Polyline(dc, line, n);
    ::RestoreDC(dc, saved);
}

// The squares of the point and its neighbours, in the normal colour; they stay until the strip is
// repainted.
void CEnvelopeEditor::DrawDragSquares(HDC dc, const RECT& wave, int64_t position) const
{
    auto at = std::find_if(m_points.begin(), m_points.end(),
                           [position](const EnvelopePoint& p) { return p.position == position; });
    if (at == m_points.end())
        return;
    const int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, wave.left, wave.top, wave.right, wave.bottom);
    HBRUSH brush = ::CreateSolidBrush(Colour());
    ::SelectObject(dc, brush);
    for (auto it = at == m_points.begin() ? at : at - 1; it != m_points.end() && it <= at + 1; ++it) {
        POINT p = ToPixels(wave, it->position, it->value);
        ::PatBlt(dc, p.x - 2, p.y - 2, 5, 5, PATCOPY);
    }
    ::RestoreDC(dc, saved);
    ::DeleteObject(brush);
}

// A modal loop under capture; only the local copy moves until the release, then one move command
// records the change. Returns 1 when the move was recorded, or with handles when anything moved.
int CEnvelopeEditor::Drag(int x, int y, IEditCommand** out)
{
    // The samples one pixel spans, at least 1; Drag keeps the point this far or twice as far from
    // its neighbours.
    int64_t pixel = std::max<int64_t>(1, m_view->PixelToSample(1.0));
    if (HitTest(x, y) == kHitNone)
        return 0;
    EnvelopePoint seg[3];
    int n = FindSegment(m_hitPosition, seg);
    // The neighbours bound the drag: out[0] and out[2] on a point, the stretch's ends on a line.
    int64_t left = seg[0].position, right = seg[n == 3 ? 2 : 1].position;
    // Truncated to whole percent: the point's value when it is on one, else the value of the
    // stretch end that was hit.
    int percent = int((n == 3 ? seg[1].value : m_hitPosition == seg[0].position ? seg[0].value : seg[1].value) * 100);
    m_dragLeftBound = left;
    m_dragRightBound = right;
    EnvelopePoint firstPoint, lastPoint;
    GetEndPoints(&firstPoint, &lastPoint);
    const int64_t first = firstPoint.position, last = lastPoint.position;
    int64_t startPosition = m_hitPosition, current = m_hitPosition;
    const int startPercent = percent;
    RECT wave = m_view->GetTrackWaveRect(m_track);
    // With 2 pixels trimmed from top and bottom, the percent reaches its limits just inside the
    // strip.
    wave.top += 2;
    wave.bottom -= 2;
    ::SetCapture(m_pane);
    HDC dc = ::GetDC(m_pane);
    const RECT full = m_view->GetTrackWaveRect(m_track);
    std::unique_ptr<ValueTipWnd> tip;
    bool cancelled = false, moved = false;
    for (;;) {
        MSG msg;
        DragMessage next = NextDragMessage(m_pane, &msg);
        if (next == DragMessage::kEnded)
            break;
        if (next == DragMessage::kEscape) {
            cancelled = true;
            break;
        }
        int px = short(LOWORD(msg.lParam)), py = short(HIWORD(msg.lParam));
        // Nothing is dragged until the mouse leaves the point it was pressed at: a click lands
        // a pixel or two off the value the line stands for, and must not move it there.
        if (!moved && px == x && py == y) {
            if (msg.message == WM_LBUTTONUP)
                break;
            continue;
        }
        // Columns count from the wave's left edge, added to the first visible sample.
        int64_t position = m_view->GetFirstVisibleSample() + m_view->PixelToSample(px - (wave.left));
        int newPercent = YToPercent(wave, py);
        if (m_handles && (left == startPosition || right == startPosition)) {
            position = startPosition; // an end handle keeps its place
        } else if (m_handles) {
            // Handles stay two pixels clear of a neighbouring handle that is a real end point,
            // else one.
            if (position <= left)
                position = left + (left >= first && first >= 0 ? 2 * pixel : pixel);
            if (position >= right)
                position = right - (right >= last && last >= 0 ? 2 * pixel : pixel);
        } else {
            // A real point on the left keeps it a pixel away; the range-start corner can be
            // reached.
            if (position <= left)
                position = left + (left >= first && first >= 0 ? pixel : 0);
            // The stretch's end lies past the track's last sample: the point stops a pixel short.
            if (position >= right)
                position = right - (right >= last ? pixel : 0);
        }
        // Only a change redraws: the old lines are inverted away, the copy moves, new lines and
        // squares are drawn, and the tip shows the percent.
        if (newPercent != percent || position != current) {
            if (moved)
                DrawDragLines(dc, full, current);
            SetPointAt(current, position, newPercent * 0.01f);
            current = position;
            percent = newPercent;
            moved = true;
            DrawDragLines(dc, full, current);
            DrawDragSquares(dc, full, current);
            if (!tip)
                tip = std::make_unique<ValueTipWnd>(m_view);
            // The tip sits 50 pixels left of the wave, at its top, in screen coordinates.
            POINT at{wave.left - 50, wave.top};
            ::ClientToScreen(m_pane, &at);
            char text[16];
            std::snprintf(text, sizeof text, "%d", percent);
            tip->ShowAt(text, at.x, at.y);
        }
        if (msg.message == WM_LBUTTONUP)
            break;
    }
    if (moved)
        DrawDragLines(dc, full, current);
    ::ReleaseDC(m_pane, dc);
    tip.reset();
    if (::GetCapture() == m_pane)
        ::ReleaseCapture();
    m_dragLeftBound = m_dragRightBound = 0;
    // During playback the whole pane is repainted; otherwise only the columns both old and new
    // stretches cover.
    if (m_view->GetPlayPosition() >= 0) {
        ::InvalidateRect(m_pane, nullptr, TRUE);
    } else {
        // The strip over both changed segments.
        const int x0 = std::min(ToPixels(full, left, 0).x, ToPixels(full, startPosition, 0).x) - 3;
        const int x1 = std::max(ToPixels(full, right, 0).x, ToPixels(full, current, 0).x) + 3;
        RECT strip{std::max<int>(x0, full.left), full.top, std::min<int>(x1, full.right), full.bottom};
        if (m_handles)
            strip = RECT{full.left, wave.top, full.right, wave.bottom};
        ::InvalidateRect(m_pane, &strip, TRUE);
    }
    // Escape or a press that never moved leaves the envelope as it was: nothing to record.
    if (cancelled || !moved) {
        // The copy goes back to the start position and value.
        SetPointAt(current, startPosition, startPercent * 0.01f);
        return 0;
    }
    // Handles record no command; only the copy moved.
    if (m_handles)
        return 1;
    // One command from the start position to the final one, with the value as percent × 0.01.
    ComRef<IEditCommand> move = Hand(ComObject<IEditCommand>::Create<MoveEnvelopePointCommand>(
        kEnvelopeName, m_view->GetMultiTrackDoc(), m_track, m_kind, startPosition, current, percent * 0.01f));
    if (!Run(move, out))
        return 0;
    RefreshMixerStrip();
    return 1;
}

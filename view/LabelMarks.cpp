/*
 * Draws the document's labels and lets the mouse move them. Cues, sections and the loop are drawn
 * in the marker strips and the time ruler, with their lines down the track rows. ShownMarks
 * gathers the visible labels that are drawn, sorted by start, with their pixel columns; both
 * painters consume that list and draw skin images through Stamps. DragLabel runs its own message
 * loop and writes the moving record straight into the label table so the mark follows the mouse.
 * Afterwards it puts the original back and commits the move through DoModMark as one history step.
 * EditLabelAt and SelectLabel tie a label's range to the selection model.
 */
#include "LabelMarks.h"

#include "ComObject.h"
#include "ComRef.h"
#include "CommandInterfaces.h"
#include "DocCommandIds.h"
#include "FontSet.h"
#include "LabelRecord.h"
#include "LabelTable.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "ResourceModule.h"
#include "SelectionModel.h"
#include "SelectionMouse.h"
#include "SkinImage.h"
#include "SkinTables.h"
#include "ViewHost.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// View option that must be on before marks of a track strip are drawn or hit; ruler marks (track
// -1) are handled regardless.
constexpr int kOptionMarkers = 1014;
// At most this many characters of a name are shown; it also sizes the assumed name width when
// painting and measuring.
constexpr int kShownNameLength = 16;

// The buffer starts as "Cue" before the resource string is loaded into it; the result names every
// history step DoModMark makes.
std::string CueText()
{
    char text[256] = "Cue";
    ::LoadStringA(GetResourceModule(), IDS_CMD_CUE, text, sizeof text);
    return text;
}

// Only the low byte of kind selects the mark kind, so higher bits never change how a mark is
// drawn; 0x0102 gives 2.
int KindOf(const LabelRecord& r)
{
    return r.kind & 0xFF;
}

// Loops and sections have their own start images; every other kind gets the cue image.
int StartImage(int kind)
{
    return kind == kLabelLoop ? kSkinLoopStart : kind == kLabelSection ? kSkinMarkStart : kSkinMarkCue;
}

int EndImage(int kind)
{
    return kind == kLabelLoop ? kSkinLoopEnd : kSkinMarkEnd;
}

COLORREF TextColour(int kind)
{
    return SkinColorAt(kind == kLabelLoop ? 23 : kind == kLabelSection ? 25 : 24);
}

int LineImage(int kind)
{
    return kind == kLabelLoop ? kSkinLoopLine : kind == kLabelSection ? kSkinSecLine : kSkinCueLine;
}

// Only these three kinds are drawn, hit-tested or invalidated; other records in the table are
// passed over.
bool Drawn(const LabelRecord& r)
{
    int kind = KindOf(r);
    return kind == kLabelCue || kind == kLabelSection || kind == kLabelLoop;
}

// The visible marks of a track sorted by start, one per pixel and kind, with their pixels. The
// records stay in the table, which a paint does not change.
struct ShownMark {
    const LabelRecord* record;
    // Pixel columns of start and end: the axis left plus the floor of the pixel offset from the
    // first visible sample.
    int x, endX;
};

// Equal starts keep table order because the sort is stable. Since marks are sorted, equal pixels
// of one kind arrive in turn, so a mark is dropped when the last kept mark of its kind sits in the
// same column. For example, two cues whose starts both floor to pixel 125 yield one entry.
std::vector<ShownMark> ShownMarks(CNyMultiTrackView* view, int track)
{
    std::vector<ShownMark> shown;
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    if (!doc)
        return shown;
    int64_t first = 0, last = 0;
    view->GetVisibleRange(&first, &last);
    std::vector<const LabelRecord*> marks;
    doc->GetLabels().ForEachInRange(track, first, last, -1, [&](const LabelRecord& r) {
        if (Drawn(r))
            marks.push_back(&r);
    });
    std::stable_sort(marks.begin(), marks.end(),
                     [](const LabelRecord* a, const LabelRecord* b) { return a->start < b->start; });
    // Track -1's wave rectangle gives the x at which the first visible sample lands; every track
    // shares this axis.
    RECT axis = view->GetTrackWaveRect(-1);
    // The pixel of the last mark of each kind byte.
    std::array<int, 256> lastX;
    std::array<bool, 256> seen{};
    for (const LabelRecord* r : marks) {
        int x = axis.left + int(std::floor(view->SampleToPixel(r->start - first)));
        const int kind = KindOf(*r);
        if (seen[size_t(kind)] && lastX[size_t(kind)] == x)
            continue;
        seen[size_t(kind)] = true;
        lastX[size_t(kind)] = x;
        shown.push_back({r, x, axis.left + int(std::floor(view->SampleToPixel(r->end - first)))});
    }
    return shown;
}

// The skin's images for one drawing, each made ready when first drawn.
class Stamps {
public:
    explicit Stamps(int height) : m_height(height) {}
    // Each image id gets its stamp built on first use and cached for the rest of the drawing; an
    // id whose image is missing stays null and is tried again on the next call.
    void Draw(HDC dc, int id, int x, int y)
    {
        std::unique_ptr<SkinStamp>& stamp = m_stamps[id];
        if (!stamp)
            if (SkinImage* image = SkinImageAt(id))
                stamp = std::make_unique<SkinStamp>(*image, m_height);
        if (stamp)
            stamp->Draw(dc, x, y);
    }

private:
    // Passed to every stamp: 0 for strip images, the rows' height when lines are tiled down.
    int m_height;
    std::map<int, std::unique_ptr<SkinStamp>> m_stamps;
};

// The first characters of a name as the strip shows them.
std::string ShownName(const LabelRecord& r)
{
    // strnlen is bounded by both the field size and the shown length, so a name with no terminator
    // is still cut; a 20-character name shows its first 16.
    return std::string(r.name, strnlen(r.name, std::min<size_t>(sizeof r.name, kShownNameLength)));
}

// Invalidates with erase in the ruler or the track area; nothing happens before the pane's window
// exists.
void Repaint(CNyMultiTrackView* view, const RECT& r, bool ruler)
{
    CWnd& pane = ruler ? static_cast<CWnd&>(view->GetTimeRuler()) : view->GetTrackArea();
    if (pane.m_hWnd)
        ::InvalidateRect(pane.m_hWnd, &r, TRUE);
}

// The track area and the ruler repainted now, whole.
void RepaintBoth(CNyMultiTrackView* view)
{
    for (HWND pane : {view->GetTimeRuler().m_hWnd, view->GetTrackArea().m_hWnd})
        if (pane) {
            ::InvalidateRect(pane, nullptr, TRUE);
            ::UpdateWindow(pane);
        }
}

// Fails with E_UNEXPECTED without a history and E_OUTOFMEMORY when the command cannot be made;
// otherwise the history's own result is returned.
HRESULT DoModMark(CNyMultiTrackDoc* doc, const LabelRecord& record)
{
    if (!doc->GetHistory())
        return E_UNEXPECTED;
    ComRef<ModMarkCommand> command(ComObject<IEditCommand>::Create<ModMarkCommand>(CueText().c_str(), doc, record));
    return command ? doc->GetHistory()->Do(command.Get(), TRUE) : E_OUTOFMEMORY;
}

} // namespace

// Strips of a track need the markers option, and an empty overlap of strip and clip draws nothing.
// SaveDC and RestoreDC undo the clip, font, text colour and background mode set here.
void DrawTrackLabels(CNyMultiTrackView* view, HDC dc, int track, const RECT& strip, const RECT& clip)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    RECT shown;
    if (!doc || (track != -1 && !doc->GetViewOption(kOptionMarkers)) || !::IntersectRect(&shown, &strip, &clip))
        return;
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, strip.left, strip.top, strip.right, strip.bottom);
    ::SetBkMode(dc, TRANSPARENT);
    if (CFont* font = FontSet::Get(2))
        ::SelectObject(dc, font->m_hObject);
    // A name reaches no further right than this from where it starts.
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);
    // The widest possible name, so a mark starting left of the clip whose name may still reach
    // into it is not skipped; tmMaxCharWidth 9 gives 144.
    const int nameWidth = kShownNameLength * std::max<int>(1, metrics.tmMaxCharWidth);
    Stamps stamps(0);
    for (const ShownMark& m : ShownMarks(view, track)) {
        // Sorted by start: every mark from here on starts right of what is drawn.
        if (m.x >= shown.right)
            break;
        int kind = KindOf(*m.record);
        CSize image = GetSkinImageSize(StartImage(kind));
        // Rightmost pixel the mark can draw: start image plus name, or for sections and loops the
        // end image, whichever is further. With x 100, image 10 and name width 144 that is 254; an
        // end at 300 with a 10-pixel image makes it 310.
        const int reach = std::max<int>(m.x + image.cx + nameWidth,
                                        kind != kLabelCue ? m.endX + GetSkinImageSize(EndImage(kind)).cx : m.x);
        if (reach <= shown.left)
            continue;
        stamps.Draw(dc, StartImage(kind), m.x, strip.top);
        if (kind != kLabelCue)
            stamps.Draw(dc, EndImage(kind), m.endX, strip.top);
        std::string name = ShownName(*m.record);
        ::SetTextColor(dc, TextColour(kind));
        // The name starts right of the start image; the strip clip cuts whatever passes the
        // strip's right edge.
        RECT text{m.x + image.cx, strip.top, strip.right, strip.bottom};
        ::DrawTextA(dc, name.c_str(), int(name.size()), &text, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    }
    ::RestoreDC(dc, saved);
}

// Marks of the track and the all-tracks marks (-1) both add lines, so ruler marks run down every
// track. add keeps only lines overlapping the shown columns, while thin records whether every line
// image is one pixel wide.
void DrawMarkers(CNyMultiTrackView* view, HDC dc, int track, const RECT& area, const RECT& clip)
{
    RECT shown;
    if (!::IntersectRect(&shown, &area, &clip))
        return;
    struct Line {
        int x, image;
    };
    std::vector<Line> lines;
    bool thin = true;
    auto add = [&](int x, int image) {
        const int width = std::max<int>(1, GetSkinImageSize(image).cx);
        thin &= width == 1;
        if (x + width > shown.left && x < shown.right)
            lines.push_back({x, image});
    };
    for (int t : {track, -1}) {
        for (const ShownMark& m : ShownMarks(view, t)) {
            int kind = KindOf(*m.record), image = LineImage(kind);
            add(m.x, image);
            if (kind != kLabelCue)
                add(m.endX, image);
        }
    }
    // A line one pixel wide covers only its own column, and the skin's lines are of solid or
    // clear pixels: there each image counts once, at its last turn, so many marks to a pixel
    // draw no more than one line of each kind.
    if (thin) {
        // Walking backwards keeps the last occurrence of each column and image, then reverses back
        // into drawing order: (5,A),(5,B),(5,A) becomes (5,B),(5,A).
        std::vector<Line> last;
        std::set<std::pair<int, int>> seen;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (seen.insert({it->x, it->image}).second)
                last.push_back(*it);
        lines.assign(last.rbegin(), last.rend());
    }
    int saved = ::SaveDC(dc);
    ::IntersectClipRect(dc, shown.left, shown.top, shown.right, shown.bottom);
    // Tiled down from the top of the rows, wherever the clip begins.
    Stamps stamps(area.bottom - area.top);
    for (const Line& line : lines)
        stamps.Draw(dc, line.image, line.x, area.top);
    ::RestoreDC(dc, saved);
}

// Half the cue image's width, never below 2: a 9-pixel image gives 4, a 3-pixel one 2.
int LabelHitHalfWidth()
{
    return std::max<int>(2, GetSkinImageSize(kSkinMarkCue).cx / 2);
}

// A missing label, or one with id 0 or below, gives an empty rectangle. The height is the track's
// marker strip, or the ruler's client area for an all-tracks mark. The name is measured with font
// 2 in a memory DC; without that font, 8 pixels per shown character are assumed. The right edge is
// one past the further of the name's end and the end image's end.
RECT GetLabelRect(CNyMultiTrackView* view, int labelId)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    LabelRecord r{};
    if (!doc || !doc->GetLabels().FindById(labelId, &r) || r.id <= 0)
        return RECT{};
    RECT strip = r.trackId == -1 ? RECT{} : view->GetTrackMarkerRect(doc->TrackIdToIndex(r.trackId));
    if (r.trackId == -1 && view->GetTimeRuler().m_hWnd)
        ::GetClientRect(view->GetTimeRuler().m_hWnd, &strip);
    int64_t first = view->GetFirstVisibleSample();
    RECT axis = view->GetTrackWaveRect(-1);
    int x = axis.left + int(std::floor(view->SampleToPixel(r.start - first)));
    int endX = axis.left + int(std::floor(view->SampleToPixel(r.end - first)));
    int kind = KindOf(r);
    CSize image = GetSkinImageSize(StartImage(kind));
    int textWidth = kShownNameLength * 8;
    if (CFont* font = FontSet::Get(2)) {
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, font->m_hObject);
        std::string name = ShownName(r);
        SIZE size{};
        ::GetTextExtentPoint32A(dc, name.c_str(), int(name.size()), &size);
        textWidth = size.cx;
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
    }
    int right = std::max<int>(x + image.cx + textWidth, endX + GetSkinImageSize(EndImage(kind)).cx);
    return RECT{x, strip.top, right + 1, strip.bottom};
}

// Besides the strip rectangle, two columns as wide as the kind's line image are invalidated at
// start and end over the whole track-area height; for a cue with start equal to end they coincide.
void InvalidateLabel(CNyMultiTrackView* view, int labelId)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    LabelRecord r{};
    if (!doc || !doc->GetLabels().FindById(labelId, &r) || r.id <= 0 || !Drawn(r))
        return;
    const RECT strip = GetLabelRect(view, labelId);
    Repaint(view, strip, r.trackId == -1);
    HWND area = view->GetTrackArea().m_hWnd;
    if (!area)
        return;
    RECT client{};
    ::GetClientRect(area, &client);
    const int64_t first = view->GetFirstVisibleSample();
    const int left = view->GetTrackWaveRect(-1).left;
    const int width = std::max<int>(1, GetSkinImageSize(LineImage(KindOf(r))).cx);
    for (int64_t at : {r.start, r.end}) {
        const int x = left + int(std::floor(view->SampleToPixel(at - first)));
        RECT line{x, client.top, x + width, client.bottom};
        ::InvalidateRect(area, &line, TRUE);
    }
}

// The caret stays hidden while the selection is rebuilt. An all-tracks label selects every row,
// while a track label selects from its first row to its last.
void SelectLabel(CNyMultiTrackView* view, int labelId, bool scroll)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CSelectionModel* selection = view->GetSelection();
    LabelRecord r{};
    if (!doc || !selection || !doc->GetLabels().FindById(labelId, &r) || r.id <= 0)
        return;
    CTrackAreaPane& area = view->GetTrackArea();
    area.SetCaretHidden(1);
    if (selection->HasSelection())
        selection->Collapse(1);
    view->SetEditPosition(r.start);
    if (scroll)
        view->EnsureSampleVisible(r.start);
    if (r.trackId == -1) {
        selection->SetAllTracksMode(TRUE);
        selection->SetRowRange(0, view->GetRowCount() - 1);
    } else {
        int track = doc->TrackIdToIndex(r.trackId);
        selection->SetAllTracksMode(FALSE);
        selection->SetRowRange(view->GetTrackRow(track, 0), view->GetTrackRow(track, 1));
    }
    selection->SetSelection(r.start, r.end);
    selection->InvalidateSelection();
    area.SetCaretHidden(0);
    area.InvalidateCaret(1);
    GetViewHost().UpdateAnalysisAndEffects();
}

// Moves the label the last hit test made current; hit part 5 makes the end follow the mouse, any
// other part the start.
void DragLabel(CNyMultiTrackView* view, HWND pane, int x, int)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    if (!doc)
        return;
    CLabelTable& labels = doc->GetLabels();
    int part = labels.GetHitPart();
    LabelRecord saved{}, moving{};
    if (!labels.GetCurrentLabel(&saved) || saved.id <= 0)
        return;
    moving = saved;
    const BOOL wasModified = doc->IsModified();
    GetViewHost().RefreshMarkerList(saved.id);
    labels.SetActiveId(saved.id);
    bool onRuler = saved.trackId == -1;
    ::SetCapture(pane);
    HCURSOR cursor = ::GetCursor();
    // The length is kept, so a drag moves the whole mark without resizing it.
    int64_t length = saved.end - saved.start;
    bool moved = false, cancelled = false;
    for (;;) {
        MSG msg;
        DragMessage next = NextDragMessage(pane, &msg);
        if (next == DragMessage::kEnded)
            break;
        if (next == DragMessage::kEscape) {
            cancelled = true;
            break;
        }
        if (msg.message == WM_LBUTTONUP)
            break;
        POINT p{short(LOWORD(msg.lParam)), short(HIWORD(msg.lParam))};
        // Until the mouse leaves a 2-pixel dead zone, the press counts as a click, which opens the
        // name editor after the loop.
        if (!moved && std::abs(p.x - x) < 2)
            continue;
        RECT wave = view->GetTrackWaveRect(-1);
        // Outside the wave area each message scrolls one line and clamps the point to the edge, so
        // holding the mouse there keeps scrolling.
        if (p.x < wave.left) {
            view->SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
            p.x = wave.left;
        } else if (p.x >= wave.right) {
            view->SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
            p.x = wave.right - 1;
        }
        int64_t position = view->GetFirstVisibleSample() + view->PixelToSample(double(p.x - wave.left));
        // With Alt held, the position snaps to the ruler tick at or before it.
        if (::GetKeyState(VK_MENU) & 0x8000)
            position = view->GetTimeRuler().GetTickAtOrBefore(position);
        // The end is clamped to at least the length so the start never goes below 0: length 500
        // with the mouse at 200 gives end 500, start 0.
        if (part == 5) {
            position = std::max(position, length);
            moving.end = position;
            moving.start = position - length;
        } else {
            moving.start = std::max<int64_t>(0, position);
            moving.end = moving.start + length;
        }
        if (!moved) {
            moved = true;
            ::SetCursor(::LoadCursor(nullptr, IDC_SIZEWE));
            view->GetTrackArea().SetCaretHidden(1);
        }
        // Invalidating before and after the write repaints both the old and new place; the whole
        // track area is invalidated without erase for the lines.
        Repaint(view, GetLabelRect(view, moving.id), onRuler);
        labels.SetAt(moving);
        Repaint(view, GetLabelRect(view, moving.id), onRuler);
        if (view->GetTrackArea().m_hWnd)
            ::InvalidateRect(view->GetTrackArea().m_hWnd, nullptr, FALSE);
    }
    if (::GetCapture() == pane)
        ::ReleaseCapture();
    // Only a moved mark was written; a click or a drag taken back leaves the document as it was.
    if (moved) {
        // The table gets the original record back first, so the command applies the move to the
        // label as it was before the drag; a cancel also restores the modified flag read at the
        // start.
        labels.SetAt(saved);
        if (cancelled)
            doc->SetModifiedFlag(wasModified);
    }
    if (moved && !cancelled) {
        HRESULT hr = DoModMark(doc, moving);
        if (FAILED(hr))
            GetViewHost().ShowErrorBox(hr, nullptr);
        // After the step: the list shows where the mark now stands.
        GetViewHost().RefreshMarkerList(saved.id);
    }
    // Read back after the step, so the selection lands where the label actually stands even when
    // the command failed.
    LabelRecord now{};
    labels.FindById(saved.id, &now);
    RepaintBoth(view);
    if (!moved && !cancelled)
        GetViewHost().BeginLabelEdit(view, saved.id);
    if (!cancelled) {
        if (CSelectionModel* selection = view->GetSelection()) {
            selection->SetSelection(now.start, now.start);
            selection->InvalidateSelection();
        }
        SelectLabel(view, labels.GetActiveId(), false);
    }
    view->GetTrackArea().SetCaretHidden(0);
    ::SetCursor(cursor);
}

// Returning true tells the caller the press was consumed by a mark drag.
bool PressOnLabel(CNyMultiTrackView* view, HWND pane, int track, int x, int y)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    if (!doc || (track != -1 && !doc->GetViewOption(kOptionMarkers)))
        return false;
    if (!doc->GetLabels().HitTest(track, x, y, LabelHitHalfWidth()))
        return false;
    DragLabel(view, pane, x, y);
    return true;
}

bool ActiveLabelStretchable(CNyMultiTrackView* view)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    LabelRecord r{};
    // The result is looked up as a label id; when no label matches, nothing is stretchable.
    if (!doc || !doc->GetLabels().FindById(doc->GetLabels().IsActiveLabelInSelection(), &r) || r.id <= 0)
        return false;
    return KindOf(r) == kLabelSection || KindOf(r) == kLabelLoop;
}

// The ordinary selection press runs first; an empty resulting selection clears the active label
// and leaves it unchanged. Otherwise the label takes the selection's range as one step, and on
// failure the error is shown with no repaint.
void EditLabelAt(CNyMultiTrackView* view, HWND pane, bool fromRuler, int edge, int x, int y, UINT flags)
{
    CNyMultiTrackDoc* doc = view->GetMultiTrackDoc();
    CSelectionModel* selection = view->GetSelection();
    if (!doc || !selection)
        return;
    CLabelTable& labels = doc->GetLabels();
    LabelRecord r{};
    if (!labels.FindById(labels.GetActiveId(), &r) || r.id <= 0)
        return;
    SelectionMouseDown(view, pane, fromRuler, edge, x, y, flags);
    int64_t start = 0;
    int64_t length = selection->GetStartAndLength(&start);
    if (length == 0) {
        labels.SetActiveId(0);
        return;
    }
    r.start = start;
    r.end = start + length;
    HRESULT hr = DoModMark(doc, r);
    if (FAILED(hr)) {
        GetViewHost().ShowErrorBox(hr, nullptr);
        return;
    }
    RepaintBoth(view);
    GetViewHost().RefreshMarkerList(r.id);
}

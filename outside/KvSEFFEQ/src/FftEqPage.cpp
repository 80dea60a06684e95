/*
 * The property page of the FFT equalizer. It keeps a copy of the filter's parameter values and
 * turns the point parameters into a frequency-sorted list of curve points. The user adds a point
 * by clicking empty space, drags points, deletes one with a right click, or types the selected
 * point's frequency and gain. Each edit is written back into m_values by CurveEdited, which marks
 * the page dirty; OnApplyChanges then sends the points to the filter. ReadFilter pulls the values
 * and the measured spectrum from the connected object. A registered window message carries a stage
 * number that applies pending changes and locks the page (1, 2), unlocks it (3, 4) or reloads it
 * (0). The curve window's class is registered on first use and unregistered when its last window
 * goes.
 */
#include "FftEqPage.h"

#include "EffectFilter.h"
#include "EffectPage.h"
#include "EffectPageIds.h"
#include "IEffectParameters.h"
#include "PageSkin.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

namespace fx {

namespace {

const wchar_t kCurveClass[] = L"KvSEFFEQCurve";
// CurveProc counts up on WM_NCCREATE and down on WM_NCDESTROY; at zero it unregisters the class.
int g_curveWindows = 0; // the class is ours while a curve window lives

// Margins of the plot inside the curve control, in pixels: level labels left, gain labels
// right, frequency labels below.
constexpr int kLeft = 34, kRight = 30, kTop = 6, kBottom = 16;
constexpr int kHandle = 4;        // half a point's square
constexpr int kPointsHeight = 24; // the row of the point's edits under the curve

UINT ButtonDownMessage()
{
    // The message is registered once per process. The same name yields the same id in every
    // process, so the sender and this page agree on it.
    static const UINT message = RegisterWindowMessageW(L"WM_FFTEQ_BUTTONDOWN");
    return message;
}

bool RegisterCurveClass(WNDPROC proc)
{
    WNDCLASSW wc{};
    // When the class already exists, it is reused as it stands, together with the window procedure
    // it was first registered with.
    if (GetClassInfoW(fxkit::ModuleInstance(), kCurveClass, &wc))
        return true;
    wc.style = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = fxkit::ModuleInstance();
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32515)); // IDC_CROSS
    wc.lpszClassName = kCurveClass;
    return RegisterClassW(&wc) != 0;
}

// A step of 1, 2 or 5 times a power of ten that gives about `lines` lines over `span`.
double NiceStep(double span, int lines)
{
    // Worked example: a span of 22050 over 5 lines gives a raw step of 4410 and a power of 1000; 1
    // and 2 thousand are too small, so 5000 is chosen.
    const double raw = span / std::max(lines, 1);
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw)
            return m * power;
    return 10 * power;
}

// 2000 becomes "2k", 1500 becomes "1.5k" and 500 stays "500".
void FrequencyText(double f, wchar_t* text, size_t size)
{
    if (f >= 1000)
        std::swprintf(text, size, L"%gk", f / 1000);
    else
        std::swprintf(text, size, L"%g", f);
}

} // namespace

FftEqPage::FftEqPage()
{
    Setup(fxkit::ModuleInstance(), IDD_EFFECT_PAGE, L"FFT Equalizer");
    // The defaults give the curve points to show before any filter is connected.
    for (int i = 0; i < kFeqParamCount; ++i)
        m_values[i] = kFftEqParams[i].defaultValue;
    m_points = CurvePointsOf(m_values);
    m_selected = m_points.empty() ? -1 : 0;
}

FftEqPage::~FftEqPage()
{
    // Close the dialog while this class can still answer its WM_DESTROY.
    if (Window())
        Deactivate();
}

HRESULT FftEqPage::OnConnect(IUnknown* object)
{
    if (!object)
        return E_POINTER;
    // Both interfaces are required; if either is missing, nothing is kept and the page stays
    // unconnected.
    ComRef<IEffectParameters> params = QueryCom<IEffectParameters>(object);
    ComRef<IFftEqualizerSpectrum> spectrum = QueryCom<IFftEqualizerSpectrum>(object);
    if (!params || !spectrum)
        return E_NOINTERFACE;
    m_params = std::move(params);
    m_spectrumSource = std::move(spectrum);
    ReadFilter(true);
    return S_OK;
}

void FftEqPage::OnDisconnect()
{
    m_params.Reset();
    m_spectrumSource.Reset();
}

void FftEqPage::ReadFilter(bool curveToo)
{
    // Without curveToo, only the parameters numbered below kFeqPointCount are read again, so
    // unapplied point edits are not overwritten.
    if (m_params)
        for (int i = 0; i < kFeqParamCount; ++i)
            if (curveToo || i < kFeqPointCount)
                m_params->GetParameter(i, &m_values[i]);
    if (curveToo) {
        m_points = CurvePointsOf(m_values);
        m_dragging = -1;
        // The selection is kept where possible, clamped into the new list, or set to -1 when the
        // list is empty.
        m_selected = m_points.empty() ? -1 : std::clamp(m_selected, 0, int(m_points.size()) - 1);
    }
    m_spectrum.clear();
    m_rate = 0;
    UINT bins = 0;
    // The first call, with no buffer, asks only for the bin count and rate; the second call fills
    // the buffer. Fewer than 2 bins leaves no spectrum to draw, and m_rate stays 0.
    if (m_spectrumSource && SUCCEEDED(m_spectrumSource->GetSpectrum(nullptr, 0, &bins, &m_rate)) && bins > 1) {
        m_spectrum.resize(bins);
        m_spectrumSource->GetSpectrum(m_spectrum.data(), bins, &bins, &m_rate);
    }
    ShowPoint();
    if (m_curve)
        InvalidateRect(m_curve, nullptr, FALSE);
}

void FftEqPage::OnActivate()
{
    HWND dialog = Window();
    geq::PageSkinProc(dialog, WM_INITDIALOG, 0, 0);
    HFONT font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    HINSTANCE instance = fxkit::ModuleInstance();
    auto make = [&](DWORD exStyle, const wchar_t* cls, const wchar_t* text, DWORD style, int id, void* param) {
        HWND w = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, dialog,
                                 reinterpret_cast<HMENU>(INT_PTR(id)), instance, param);
        SendMessageW(w, WM_SETFONT, WPARAM(font), FALSE);
        return w;
    };
    if (RegisterCurveClass(CurveProc))
        m_curve = make(0, kCurveClass, L"", WS_TABSTOP, kCurveControlId, this);
    const wchar_t* labels[2] = {L"Frequency", L"Gain"};
    const wchar_t* units[2] = {L"Hz", L"dB"};
    for (int i = 0; i < 2; ++i) {
        m_labels[i] = make(0, L"STATIC", labels[i], SS_RIGHT, IDC_FX_LABEL + i, nullptr);
        m_edits[i] = make(WS_EX_CLIENTEDGE, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP, IDC_FX_EDIT + i, nullptr);
        m_units[i] = make(0, L"STATIC", units[i], SS_LEFT, IDC_FX_UNIT + i, nullptr);
    }
    Layout();
    ShowPoint();
    // The controls have just been created, so the current lock state is applied to them again.
    Lock(m_locked);
}

void FftEqPage::Layout()
{
    HWND dialog = Window();
    if (!dialog)
        return;
    RECT r;
    GetClientRect(dialog, &r);
    const int width = r.right, height = r.bottom;
    // The row of edits is measured for the dialog's font at 96 dots per inch (base units 6 by
    // 13) and grows with the font, so that its texts stay whole with larger text sizes.
    RECT base{0, 0, 4, 8};
    // Mapping 4 by 8 dialog units gives the horizontal and vertical base units in pixels. For
    // example, a horizontal base unit of 12 turns sx(64) into 128 pixels.
    MapDialogRect(dialog, &base);
    auto sx = [&](int px) { return MulDiv(px, base.right, 6); };
    auto sy = [&](int px) { return MulDiv(px, base.bottom, 13); };
    // The row is never made shorter than its 96-dpi height of 24 pixels.
    const int rowHeight = std::max(kPointsHeight, sy(kPointsHeight));
    if (m_curve)
        MoveWindow(m_curve, 4, 4, std::max(width - 8, 0), std::max(height - 8 - rowHeight, 0), TRUE);
    const int y = height - rowHeight + 2;
    int x = 4;
    for (int i = 0; i < 2; ++i) {
        MoveWindow(m_labels[i], x, y + sy(3), sx(60), sy(16), TRUE);
        MoveWindow(m_edits[i], x + sx(64), y, sx(64), sy(20), TRUE);
        MoveWindow(m_units[i], x + sx(132), y + sy(3), sx(24), sy(16), TRUE);
        x += sx(170);
    }
}

void FftEqPage::ShowPoint()
{
    if (!m_edits[0])
        return;
    wchar_t text[2][32] = {};
    if (m_selected >= 0 && m_selected < int(m_points.size())) {
        // m_held records the values as shown, so that text which is not a number can put the point
        // back there.
        m_held = m_points[size_t(m_selected)];
        std::swprintf(text[0], 32, L"%.0f", m_points[size_t(m_selected)].frequency);
        std::swprintf(text[1], 32, L"%.1f", m_points[size_t(m_selected)].gainDb);
    }
    m_showing = true; // our own text is no typing
    for (int i = 0; i < 2; ++i) {
        SetWindowTextW(m_edits[i], text[i]);
        EnableWindow(m_edits[i], !m_locked && m_selected >= 0);
    }
    m_showing = false;
}

void FftEqPage::Lock(bool locked)
{
    m_locked = locked;
    // Capture is released only while a drag holds it; the drag always ends.
    if (locked && m_dragging >= 0 && GetCapture() == m_curve)
        ReleaseCapture();
    m_dragging = -1;
    for (HWND edit : m_edits)
        if (edit)
            EnableWindow(edit, !locked && m_selected >= 0);
}

void FftEqPage::CurveEdited()
{
    // The layout is the point count, then a frequency and a gain for each point in order.
    m_values[kFeqPointCount] = double(m_points.size());
    for (size_t p = 0; p < m_points.size(); ++p) {
        m_values[kFeqFirstPoint + 2 * p] = m_points[p].frequency;
        m_values[kFeqFirstPoint + 2 * p + 1] = m_points[p].gainDb;
    }
    if (m_curve)
        InvalidateRect(m_curve, nullptr, FALSE);
    SetDirty(true);
}

HRESULT FftEqPage::OnApplyChanges()
{
    if (!m_params)
        return E_UNEXPECTED;
    // One parameter plus two per current point is sent, starting at kFeqPointCount; with three
    // points, that is seven parameters.
    for (int i = kFeqPointCount; i < kFeqPointCount + 1 + 2 * int(m_points.size()); ++i)
        m_params->SetParameter(i, m_values[i]);
    return S_OK;
}

void FftEqPage::MovePoint(int point, double frequency, double gain)
{
    CurvePoint& p = m_points[size_t(point)];
    // Frequencies are rounded to whole hertz and gains to 0.1 dB, then both are clamped to the
    // filter's ranges; for example, 1234.6 Hz becomes 1235.
    p.frequency = std::clamp(std::round(frequency), kFeqMinFrequency, kFeqMaxFrequency);
    p.gainDb = std::clamp(std::round(gain * 10) / 10, kFeqMinGain, kFeqMaxGain);
    // "-0" or "-0.04" rounds to a zero that would be shown as "-0.0".
    if (p.gainDb == 0)
        p.gainDb = 0;
    // Keep the points in frequency order; the moved one stays chosen.
    int at = point;
    // One insertion pass on each side is enough, because only this point has moved.
    while (at > 0 && m_points[size_t(at - 1)].frequency > m_points[size_t(at)].frequency) {
        std::swap(m_points[size_t(at - 1)], m_points[size_t(at)]);
        --at;
    }
    while (at + 1 < int(m_points.size()) && m_points[size_t(at + 1)].frequency < m_points[size_t(at)].frequency) {
        std::swap(m_points[size_t(at + 1)], m_points[size_t(at)]);
        ++at;
    }
    // The selection and the drag index follow the point to its new place in the list.
    if (m_selected == point)
        m_selected = at;
    if (m_dragging == point)
        m_dragging = at;
}

void FftEqPage::OnStage(LPARAM stage)
{
    switch (stage) {
    case 1:
    case 2:
        // Pending edits reach the filter before the page is locked against further edits.
        if (IsPageDirty() == S_OK && SUCCEEDED(OnApplyChanges()))
            SetDirty(false);
        Lock(true);
        break;
    case 3:
    case 4:
        Lock(false);
        ShowPoint();
        break;
    case 0:
        Lock(false);
        // Stage 0 reloads everything, points included, and drops any unapplied changes.
        ReadFilter(true);
        SetDirty(false);
        break;
    default:
        break;
    }
}

bool FftEqPage::OnEditCommand(HWND edit, int code)
{
    const int which = edit == m_edits[0] ? 0 : edit == m_edits[1] ? 1 : -1;
    if (which < 0)
        return false;
    if (code == EN_CHANGE && !m_showing && !m_locked && m_selected >= 0) {
        // Typing reaches the filter at once; the text stays the user's until the edit is left.
        // Text that is no number ("3," on the way to "3,5", none either) puts the point back
        // where it was shown, not where its leading digit took it.
        const CurvePoint& p = m_points[size_t(m_selected)];
        // v starts from the held value, so text that cannot be read leaves v there.
        double v = which == 0 ? m_held.frequency : m_held.gainDb;
        const bool number = fxkit::ReadTypedNumber(edit, &v);
        // The other edit's value, typed before this one, is the one to keep.
        if (number)
            (which == 0 ? m_held.gainDb : m_held.frequency) = which == 0 ? p.gainDb : p.frequency;
        // A failed read still moves the point when it lies away from the held place; for example,
        // it restores the frequency after the field is emptied.
        if (number || v != (which == 0 ? p.frequency : p.gainDb)) {
            MovePoint(m_selected, which == 0 ? v : p.frequency, which == 1 ? v : p.gainDb);
            CurveEdited();
        }
        return true;
    }
    // Leaving the field replaces the user's text with the rounded and clamped values.
    if (code == EN_KILLFOCUS) {
        ShowPoint();
        return true;
    }
    // Every EN_CHANGE counts as handled, even one that is ignored; other notification codes are
    // left to the dialog.
    return code == EN_CHANGE;
}

INT_PTR FftEqPage::OnReceiveMessage(UINT msg, WPARAM wp, LPARAM lp)
{
    // The skin answers first; any message it handles goes no further.
    const INT_PTR skin = geq::PageSkinProc(Window(), msg, wp, lp);
    if (skin)
        return skin;
    if (msg == ButtonDownMessage()) {
        OnStage(lp);
        return TRUE;
    }
    switch (msg) {
    case WM_SIZE:
        Layout();
        return TRUE;
    case WM_COMMAND:
        return OnEditCommand(reinterpret_cast<HWND>(lp), HIWORD(wp)) ? TRUE : FALSE;
    case WM_DESTROY:
        // The handles are cleared so that Layout, ShowPoint and Lock do not touch windows that are
        // being destroyed.
        m_curve = nullptr;
        for (int i = 0; i < 2; ++i)
            m_labels[i] = m_edits[i] = m_units[i] = nullptr;
        return 0;
    default:
        return 0;
    }
}

// ---- the curve control ----

LRESULT CALLBACK FftEqPage::CurveProc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_NCCREATE) {
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
        // The pointer must be stored before any later message looks it up; earlier messages, with
        // no pointer yet, go to DefWindowProcW.
        ++g_curveWindows;
    }
    auto* page = reinterpret_cast<FftEqPage*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        // The module may be unloaded once its last page is gone: its window procedure with it.
        if (--g_curveWindows == 0)
            UnregisterClassW(kCurveClass, fxkit::ModuleInstance());
        return DefWindowProcW(window, msg, wp, lp);
    }
    if (!page)
        return DefWindowProcW(window, msg, wp, lp);
    return page->OnCurveMessage(window, msg, wp, lp);
}

LRESULT FftEqPage::OnCurveMessage(HWND window, UINT msg, WPARAM wp, LPARAM lp)
{
    // The coordinates are signed, because a captured mouse can report positions left of or above
    // the window.
    const POINT at{short(LOWORD(lp)), short(HIWORD(lp))};
    switch (msg) {
    case WM_ERASEBKGND:
        // The background is not erased, because the double-buffered WM_PAINT covers every pixel;
        // this avoids flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        HDC memory = CreateCompatibleDC(dc);
        // The bitmap is at least 1 by 1 pixel, so an empty control still gets a valid bitmap.
        HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        Paint(memory, client);
        BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The dialog's refresh: read again and draw, change nothing.
        ReadFilter(IsPageDirty() != S_OK);
        return 0;
    case WM_LBUTTONDOWN: {
        SetFocus(window);
        if (m_locked)
            return 0;
        int hit = HitPoint(at);
        if (hit < 0) {
            // At kFeqMaxPoints, a click on empty space adds nothing.
            if (int(m_points.size()) >= kFeqMaxPoints)
                return 0;
            m_points.push_back({kFeqMinFrequency, 0});
            hit = int(m_points.size()) - 1;
            m_selected = m_dragging = hit;
            // MovePoint sorts the new point into place, so its final index is taken from
            // m_selected afterwards.
            MovePoint(hit, XToFrequency(at.x), YToGain(at.y));
            hit = m_selected;
            CurveEdited();
        }
        m_selected = m_dragging = hit;
        SetCapture(window);
        ShowPoint();
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (m_dragging >= 0 && !m_locked && (wp & MK_LBUTTON)) {
            MovePoint(m_dragging, XToFrequency(at.x), YToGain(at.y));
            ShowPoint();
            CurveEdited();
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == window)
            ReleaseCapture();
        m_dragging = -1;
        return 0;
    case WM_CAPTURECHANGED:
        // When capture is taken away (a focus change or another window), the drag stops without a
        // button-up.
        m_dragging = -1;
        return 0;
    case WM_RBUTTONDOWN: {
        const int hit = HitPoint(at);
        if (m_locked || hit < 0)
            return 0;
        m_points.erase(m_points.begin() + hit);
        // After a deletion, the point that took the deleted point's place is selected, or the last
        // point when the deleted one was at the end.
        m_selected = m_points.empty() ? -1 : std::min(hit, int(m_points.size()) - 1);
        m_dragging = -1;
        ShowPoint();
        CurveEdited();
        return 0;
    }
    default:
        return DefWindowProcW(window, msg, wp, lp);
    }
}

// ---- geometry ----

RECT FftEqPage::Plot() const
{
    RECT r{};
    if (m_curve)
        GetClientRect(m_curve, &r);
    r.left += kLeft;
    // The plot is always at least one pixel wide and high, so the conversions between pixels and
    // values never divide by zero.
    r.right = std::max(r.left + 1, r.right - kRight);
    r.top += kTop;
    r.bottom = std::max(r.top + 1, r.bottom - kBottom);
    return r;
}

double FftEqPage::Nyquist() const
{
    // Before any spectrum arrives, m_rate is 0, so the axis ends at 22050 Hz.
    return (m_rate ? m_rate : 44100) / 2.0;
}

double FftEqPage::LowestFrequency() const
{
    // Axis setting 1 selects a linear axis from 0 Hz; any other setting gives a log axis from
    // kFeqMinFrequency.
    return m_values[kFeqAxis] == 1 ? 0.0 : kFeqMinFrequency;
}

int FftEqPage::FrequencyToX(double frequency) const
{
    const RECT p = Plot();
    const double lo = LowestFrequency(), hi = Nyquist();
    double t = 0;
    // On the log axis, halfway across the plot lies the geometric mean of the two ends,
    // sqrt(lo·hi). Anything below lo is drawn at the left edge.
    if (lo > 0)
        t = std::log(std::max(frequency, lo) / lo) / std::log(hi / lo);
    else
        t = frequency / hi;
    return p.left + int(std::lround(t * (p.right - p.left)));
}

double FftEqPage::XToFrequency(int x) const
{
    const RECT p = Plot();
    const double t = double(x - p.left) / double(p.right - p.left);
    const double lo = LowestFrequency(), hi = Nyquist();
    // This is the inverse of FrequencyToX, so a point dragged under the mouse stays under it.
    return lo > 0 ? lo * std::pow(hi / lo, t) : t * hi;
}

int FftEqPage::GainToY(double gain) const
{
    const RECT p = Plot();
    // The highest gain is at the top of the plot and the lowest at the bottom.
    return p.top + int(std::lround((kFeqMaxGain - gain) / (kFeqMaxGain - kFeqMinGain) * (p.bottom - p.top)));
}

double FftEqPage::YToGain(int y) const
{
    const RECT p = Plot();
    return kFeqMaxGain - double(y - p.top) / double(p.bottom - p.top) * (kFeqMaxGain - kFeqMinGain);
}

int FftEqPage::LevelToY(double level) const
{
    const RECT p = Plot();
    const double lo = m_values[kFeqMinDb], hi = m_values[kFeqMaxDb];
    // Levels outside the chosen range are pinned to the edges, and a range narrower than 1 dB is
    // treated as 1 dB.
    const double t = std::clamp((hi - level) / std::max(hi - lo, 1.0), 0.0, 1.0);
    return p.top + int(std::lround(t * (p.bottom - p.top)));
}

int FftEqPage::HitPoint(POINT at) const
{
    // The search runs from the last point down, so the point drawn on top wins. The hit box
    // reaches kHandle + 2 pixels each way.
    for (int i = int(m_points.size()) - 1; i >= 0; --i) {
        const int x = FrequencyToX(m_points[size_t(i)].frequency), y = GainToY(m_points[size_t(i)].gainDb);
        if (std::abs(at.x - x) <= kHandle + 2 && std::abs(at.y - y) <= kHandle + 2)
            return i;
    }
    return -1;
}

// ---- drawing ----

void FftEqPage::Paint(HDC dc, const RECT& client) const
{
    const RECT plot = Plot();
    HBRUSH margin = CreateSolidBrush(RGB(228, 230, 234));
    FillRect(dc, &client, margin);
    DeleteObject(margin);
    HBRUSH ground = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(dc, &plot, ground);
    DeleteObject(ground);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Window(), WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(70, 70, 80));
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(222, 224, 230));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    wchar_t text[32];

    // Frequency lines: 1, 2, 5 per decade on the log axis, an even step on the linear one.
    std::vector<double> marks;
    if (LowestFrequency() > 0) {
        // Each decade adds its 2, 5 and 10 multiples, kept within the axis: for example 20, 50 and
        // 100, then 200, 500, 1k.
        for (double decade = 10; decade < Nyquist(); decade *= 10)
            for (double m : {2.0, 5.0, 10.0})
                if (decade * m >= kFeqMinFrequency && decade * m <= Nyquist())
                    marks.push_back(decade * m);
    } else {
        // On the linear axis, there is about one frequency line per 70 pixels of plot width, and
        // at least 2.
        const double step = NiceStep(Nyquist(), std::max(2, int(plot.right - plot.left) / 70));
        for (double f = step; f <= Nyquist(); f += step)
            marks.push_back(f);
    }
    for (double f : marks) {
        const int x = FrequencyToX(f);
        MoveToEx(dc, x, plot.top, nullptr);
        LineTo(dc, x, plot.bottom);
        FrequencyText(f, text, 32);
        RECT t{x - 20, plot.bottom + 1, x + 20, client.bottom};
        DrawTextW(dc, text, -1, &t, DT_CENTER | DT_SINGLELINE | DT_NOCLIP);
    }
    // Level lines and labels on the left (the spectrum's range).
    const double lo = m_values[kFeqMinDb], hi = m_values[kFeqMaxDb];
    // There is about one level line per 28 pixels of plot height.
    const double levelStep = NiceStep(hi - lo, std::max(2, int(plot.bottom - plot.top) / 28));
    for (double v = std::ceil(lo / levelStep) * levelStep; v <= hi; v += levelStep) {
        const int y = LevelToY(v);
        std::swprintf(text, 32, L"%g", v);
        RECT t{0, y - 7, kLeft - 3, y + 7};
        DrawTextW(dc, text, -1, &t, DT_RIGHT | DT_SINGLELINE | DT_NOCLIP);
    }
    // Gain lines and labels on the right (the curve's scale), 0 dB darker.
    for (double g = kFeqMinGain; g <= kFeqMaxGain; g += 12) {
        const int y = GainToY(g);
        HPEN line = CreatePen(PS_SOLID, 1, g == 0 ? RGB(150, 150, 160) : RGB(222, 224, 230));
        HGDIOBJ before = SelectObject(dc, line);
        MoveToEx(dc, plot.left, y, nullptr);
        LineTo(dc, plot.right, y);
        SelectObject(dc, before);
        DeleteObject(line);
        std::swprintf(text, 32, L"%+g", g);
        RECT t{plot.right + 3, y - 7, client.right, y + 7};
        DrawTextW(dc, text, -1, &t, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);

    // The spectrum and the curve are clipped to the plot; the handles are drawn after the clip is
    // removed, so they show whole at the edges.
    HRGN clip = CreateRectRgn(plot.left, plot.top, plot.right, plot.bottom);
    SelectClipRgn(dc, clip);
    // The spectrum, filled down to the floor: bins joined straight where they lie apart, the
    // loudest of those that share a column where they crowd.
    if (m_spectrum.size() > 1) {
        // The bins run from 0 Hz to Nyquist, so there are size - 1 intervals between them; for
        // example, 513 bins at 44100 Hz are about 43.07 Hz apart.
        const double binHz = Nyquist() / double(m_spectrum.size() - 1);
        // The polygon starts on the floor under bin 1, and bin 0 is left out. This suits the log
        // axis, which cannot place 0 Hz.
        std::vector<POINT> shape{{FrequencyToX(binHz), plot.bottom}};
        for (size_t k = 1; k < m_spectrum.size(); ++k) {
            const POINT p{FrequencyToX(double(k) * binHz), LevelToY(m_spectrum[k])};
            // Among bins that land in the same column, the smallest y (the loudest bin) is kept.
            // The first point, on the floor, is never merged.
            if (shape.size() > 1 && shape.back().x == p.x)
                shape.back().y = std::min(shape.back().y, p.y);
            else
                shape.push_back(p);
        }
        // The outline is closed back down to the floor under the last column.
        shape.push_back({shape.back().x, plot.bottom});
        HBRUSH fill = CreateSolidBrush(RGB(176, 204, 232));
        HPEN edge = CreatePen(PS_SOLID, 1, RGB(70, 120, 180));
        HGDIOBJ b = SelectObject(dc, fill), p = SelectObject(dc, edge);
        Polygon(dc, shape.data(), int(shape.size()));
        SelectObject(dc, b);
        SelectObject(dc, p);
        DeleteObject(fill);
        DeleteObject(edge);
    }
    // The curve and its points.
    HPEN curvePen = CreatePen(PS_SOLID, 2, RGB(200, 60, 40));
    HGDIOBJ before = SelectObject(dc, curvePen);
    // The curve is evaluated once per pixel column through XToFrequency, so it follows the axis
    // scale exactly.
    for (int x = plot.left; x <= plot.right; ++x) {
        const int y = GainToY(CurveGainDb(m_points, XToFrequency(x)));
        if (x == plot.left)
            MoveToEx(dc, x, y, nullptr);
        else
            LineTo(dc, x, y);
    }
    SelectObject(dc, before);
    DeleteObject(curvePen);
    SelectClipRgn(dc, nullptr);
    DeleteObject(clip);
    HBRUSH handle = CreateSolidBrush(RGB(200, 60, 40));
    HBRUSH hollow = CreateSolidBrush(RGB(255, 255, 255));
    HPEN outline = CreatePen(PS_SOLID, 1, RGB(140, 30, 20));
    before = SelectObject(dc, outline);
    for (size_t i = 0; i < m_points.size(); ++i) {
        const int x = FrequencyToX(m_points[i].frequency), y = GainToY(m_points[i].gainDb);
        // The selected point is filled; the others are drawn hollow.
        HGDIOBJ b = SelectObject(dc, int(i) == m_selected ? handle : hollow);
        Rectangle(dc, x - kHandle, y - kHandle, x + kHandle + 1, y + kHandle + 1);
        SelectObject(dc, b);
    }
    SelectObject(dc, before);
    DeleteObject(outline);
    DeleteObject(handle);
    DeleteObject(hollow);
    HPEN frame = CreatePen(PS_SOLID, 1, RGB(120, 124, 136));
    before = SelectObject(dc, frame);
    // A null brush leaves the plot's contents visible inside the frame.
    HGDIOBJ noFill = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, plot.left - 1, plot.top - 1, plot.right + 1, plot.bottom + 1);
    SelectObject(dc, noFill);
    SelectObject(dc, before);
    DeleteObject(frame);
    SelectObject(dc, oldFont);
}

} // namespace fx

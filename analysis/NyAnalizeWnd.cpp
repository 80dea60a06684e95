/*
 * The window paints the spectrum held by its own analyzer and reads its settings from the
 * application's settings store once, at construction. Each command changes one field of
 * m_settings, saves it at once, and then repaints or starts a new analysis. Paint and mouse moves
 * both take the shown channel from the selected entry of the frame's channel list, so the frame
 * must be this window's parent. Mouse moves lay the graph out again from the system font's metrics
 * to find the value under the pointer, which goes to status part 0.
 */
#include "NyAnalizeWnd.h"

#include "AnalysisDialogs.h"
#include "AnalysisIds.h"
#include "MemoryDC.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "NyAnalizeFrame.h"
#include "Settings.h"
#include "SkinTables.h"
#include "FrequencyAnalyzer.h"
#include "FrequencyGraphPaint.h"

#include <cstdio>
#include <vector>

namespace {
// The skin colour entry given to the painter as the curve's colour at each paint.
const int kSkinColorSpectrum = 2;
} // namespace

// Axis and graph types arrive as id ranges and the handlers work out the setting from the id. The
// channel list's update shares the Refresh rule, so the list is enabled only when Refresh is.
BEGIN_MESSAGE_MAP(CNyAnalizeWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_CONTEXTMENU()
    ON_WM_SIZE()
    ON_COMMAND(ID_ANALYSIS_AMP_RANGE, OnAmplitudeRange)
    ON_COMMAND_RANGE(ID_ANALYSIS_AXIS_LOG, ID_ANALYSIS_AXIS_LINEAR, OnAxisType)
    ON_UPDATE_COMMAND_UI_RANGE(ID_ANALYSIS_AXIS_LOG, ID_ANALYSIS_AXIS_LINEAR, OnUpdateAxisType)
    ON_COMMAND_RANGE(ID_ANALYSIS_NARROW, ID_ANALYSIS_THIRD_OCTAVE, OnGraphType)
    ON_UPDATE_COMMAND_UI_RANGE(ID_ANALYSIS_NARROW, ID_ANALYSIS_THIRD_OCTAVE, OnUpdateGraphType)
    ON_COMMAND(ID_ANALYSIS_FFT_PARAMETERS, OnFftParameters)
    ON_UPDATE_COMMAND_UI(ID_ANALYSIS_FFT_PARAMETERS, OnUpdateFftParameters)
    ON_COMMAND(ID_ANALYSIS_SAVE_DATA, OnSaveData)
    ON_UPDATE_COMMAND_UI(ID_ANALYSIS_SAVE_DATA, OnUpdateSaveData)
    ON_COMMAND(ID_ANALYSIS_CLOSE, OnClosePane)
    ON_COMMAND(ID_ANALYSIS_REFRESH, OnRefreshCommand)
    ON_UPDATE_COMMAND_UI(ID_ANALYSIS_REFRESH, OnUpdateRefresh)
    ON_CBN_SELCHANGE(IDC_ANALYSIS_CHANNELS, OnChannelChange)
    ON_UPDATE_COMMAND_UI(IDC_ANALYSIS_CHANNELS, OnUpdateRefresh)
    ON_COMMAND_RANGE(ID_ANALYSIS_TRACK_FIRST, ID_ANALYSIS_TRACK_LAST, OnSelectTrack)
END_MESSAGE_MAP()

CNyAnalizeWnd::CNyAnalizeWnd() : m_analyzer(std::make_unique<CSpectrumAnalyzer>())
{
    AnalysisSettings stored;
    stored.ampUpper = GetSettingInt(kSettingsSection, "AnalizeAmpRange", 0);
    stored.ampLower = GetSettingInt(kSettingsSection, "AnalizeAmpRangeLow", -130);
    stored.axisType = GetSettingInt(kSettingsSection, "AnalizeAxis", 2);
    stored.graphType = GetSettingInt(kSettingsSection, "AnalizeViewType", 1);
    stored.fftSize = GetSettingInt(kSettingsSection, "AnalizeTapSize", 128);
    stored.overlap = GetSettingInt(kSettingsSection, "AnalizeOverlapTapSize", 0);
    stored.windowType = GetSettingInt(kSettingsSection, "AnalizeWindowType", 0);
    stored.autoRefresh = GetSettingInt(kSettingsSection, "AnalizeAutoUpdate", 1);
    // Every handler reads this clamped copy, never the raw stored values.
    m_settings = ClampAnalysisSettings(stored);
    // The analyzer starts as one channel of signed 16-bit samples at 44100 Hz. SetView later sets
    // the rate from each document.
    CSpectrumAnalyzer& a = *m_analyzer;
    a.SetChannels(1);
    a.SetFftSize(m_settings.fftSize);
    a.SetOverlap(m_settings.overlap);
    a.SetWindow(m_settings.windowType);
    a.SetSampleRate(44100);
    a.SetBytesPerSample(2);
    a.SetSignedBytes(1);
    // One block of zeros, as long as the FFT, gives the analyzer a result before any track is
    // analysed. When Begin does not return 1, nothing is fed.
    if (a.Begin() == 1) {
        const std::vector<int16_t> silence(size_t(m_settings.fftSize));
        a.AddSamples(silence.data(), m_settings.fftSize);
        a.Finish();
    }
}

// The unique_ptr frees the analyzer.
CNyAnalizeWnd::~CNyAnalizeWnd() = default;

BOOL CNyAnalizeWnd::Create(const char* className, const char* windowName, DWORD style, const RECT& rect, CWnd* parent,
                           UINT id, void* createParam)
{
    // The class has no background brush. OnEraseBkgnd skips erasing, and OnPaint covers the whole
    // client area.
    if (!className)
        className = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    return CWnd::Create(className, windowName, style, rect, parent, id, createParam);
}

CNyAnalizeFrame* CNyAnalizeWnd::GetFrame() const
{
    // Null before the window exists, or when the parent has no permanent CNyAnalizeFrame object.
    // Every caller checks for that.
    return m_hWnd ? dynamic_cast<CNyAnalizeFrame*>(CWnd::FromHandlePermanent(::GetParent(m_hWnd))) : nullptr;
}

void CNyAnalizeWnd::SetView(CNyMultiTrackView* view)
{
    // Setting the same view again keeps the spectrum and the status text.
    if (view == m_view)
        return;
    m_view = view;
    // -1 means that no track or channel has been analysed for this view.
    m_track = m_channel = -1;
    InvalidateKey();
    // The value under the mouse was read from the last document's curve; the pointer shows this
    // one's when it moves.
    m_cursorFrequency = m_cursorLevel = -1.0;
    // The spectrum and the track named are the last document's: shown under this one's name,
    // they put its frequencies and levels into this one's export whenever the size is above what
    // a refresh analyses.
    // The empty graph's axis runs to this document's half rate.
    if (CNyMultiTrackDoc* doc = view ? view->GetMultiTrackDoc() : nullptr)
        m_analyzer->SetSampleRate(int(doc->GetSamplesPerSec()));
    m_analyzer->ClearResult();
    CNyAnalizeFrame* frame = GetFrame();
    if (frame) {
        frame->SetStatusText(0, "");
        frame->SetStatusText(1, "");
    }
    // The list named the last document's channels: one this document lacks, chosen there, put
    // its name on another track's spectrum. The next analysis lists this one's.
    if (HWND list = frame ? frame->GetChannelList() : nullptr)
        ::SendMessageA(list, CB_RESETCONTENT, 0, 0);
    // SetView may come before the window is created.
    if (m_hWnd)
        Invalidate(FALSE);
}

GraphSettings CNyAnalizeWnd::CurrentGraphSettings() const
{
    // Only the amplitude range and the two types reach the graph. The FFT size, overlap and window
    // stay in the analyzer.
    return {m_settings.ampUpper, m_settings.ampLower, m_settings.axisType, m_settings.graphType};
}

void CNyAnalizeWnd::SaveSetting(const char* entry, int value)
{
    SetSettingInt(kSettingsSection, entry, value);
}

std::string CNyAnalizeWnd::SelectedEntryText() const
{
    // GetFrame is called twice, but both calls read the same parent.
    HWND list = GetFrame() ? GetFrame()->GetChannelList() : nullptr;
    const int selected = list ? int(::SendMessageA(list, CB_GETCURSEL, 0, 0)) : -1;
    if (selected < 0)
        return std::string();
    char text[64] = "";
    // The length excludes the terminator, so at most 63 characters are copied into the 64-byte
    // buffer. A longer entry gives an empty string.
    if (::SendMessageA(list, CB_GETLBTEXTLEN, WPARAM(selected), 0) < LRESULT(sizeof text))
        ::SendMessageA(list, CB_GETLBTEXT, WPARAM(selected), reinterpret_cast<LPARAM>(text));
    return text;
}

int CNyAnalizeWnd::ShownChannel() const
{
    int track = 0, channel = 0;
    // An empty or unparsable entry, including no selection, shows channel 0.
    return ParseChannelEntry(SelectedEntryText(), &track, &channel) ? channel : 0;
}

// Painting and the mouse -----------------------------------------------------------------------

BOOL CNyAnalizeWnd::OnEraseBkgnd(CDC*)
{
    // Nothing is erased, because the buffered paint covers every pixel.
    return TRUE;
}

void CNyAnalizeWnd::OnSize(UINT, int, int)
{
    // The layout depends on the size, so the whole graph is painted again.
    Invalidate(FALSE);
}

void CNyAnalizeWnd::OnPaint()
{
    CPaintDC paint(m_hWnd);
    RECT client;
    GetClientRect(&client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    // A zero-sized client paints nothing. The CPaintDC still validates the region.
    if (width <= 0 || height <= 0)
        return;
    // The buffer every pane paints in: a bitmap of its own at each paint cost a page fault per
    // page, at every refresh while sound plays.
    MemoryDC buffer;
    CDC* dc = buffer.Create(&paint, client);
    if (!dc)
        return;
    HDC memory = dc->m_hDC;
    ::FillRect(memory, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    RECT edge = client;
    ::DrawEdge(memory, &edge, EDGE_SUNKEN, BF_RECT);
    // m_graph is kept up to date at each paint, and the export copies it.
    m_graph.channel = ShownChannel();
    // Whether a view is set tells the painter if there is a document curve to draw.
    PaintSpectrumGraph(memory, client, *m_analyzer, CurrentGraphSettings(), m_view != nullptr,
                       SkinColorAt(kSkinColorSpectrum), m_graph);
    ::BitBlt(paint.m_hDC, 0, 0, width, height, memory, 0, 0, SRCCOPY);
}

void CNyAnalizeWnd::OnMouseMove(UINT, CPoint point)
{
    // Without a view no curve is drawn, so there is no value under the mouse.
    if (!m_view)
        return;
    RECT client;
    GetClientRect(&client);
    CClientDC dc(m_hWnd);
    const GraphMetrics metrics = SystemFontMetrics(dc.m_hDC);
    const GraphLayout layout =
        LayoutGraph({client.left, client.top, client.right, client.bottom}, metrics.lineHeight, metrics.charWidth);
    const GraphRect& area = layout.mouseArea;
    // Outside the mouse area the status keeps its last value.
    if (point.x < area.left || point.x >= area.right || point.y < area.top || point.y >= area.bottom)
        return;
    GraphState state;
    state.plot = layout.plot;
    state.channel = ShownChannel();
    const SpectrumGraph graph(*m_analyzer, CurrentGraphSettings(), state);
    GraphValue value = {};
    if (!graph.ValueAt(point.x, &value))
        return;
    // An unchanged value leaves the status text alone.
    if (value.frequency == m_cursorFrequency && value.level == m_cursorLevel)
        return;
    m_cursorFrequency = value.frequency;
    m_cursorLevel = value.level;
    char text[96];
    // For example, 1000 Hz at -20.5 dB reads "1000.00Hz   -20.50dB". The width of 5 is a minimum,
    // so longer numbers are not cut off.
    std::snprintf(text, sizeof text, "%5.2fHz  %7.2lfdB", value.frequency, value.level);
    if (CNyAnalizeFrame* frame = GetFrame())
        frame->SetStatusText(0, text);
}

void CNyAnalizeWnd::OnContextMenu(CWnd*, CPoint point)
{
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_ANALYSIS_MENU));
    if (!menu)
        return;
    // (-1, -1) comes from the keyboard (Shift+F10). The menu then opens at the client's top-left
    // corner.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(0, 0);
        ClientToScreen(&point);
    }
    // With the frame as owner, the chosen command goes through the frame's OnCmdMsg, which offers
    // it to this window first.
    CWnd* owner = GetFrame() ? static_cast<CWnd*>(GetFrame()) : this;
    ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, owner->m_hWnd,
                     nullptr);
    ::DestroyMenu(menu);
}

// View commands and dialogs -----------------------------------------------------------------------

void CNyAnalizeWnd::OnAmplitudeRange()
{
    CAnalysisRangeDialog dialog(this);
    dialog.m_upper = m_settings.ampUpper;
    dialog.m_lower = m_settings.ampLower;
    if (dialog.DoModal() != IDOK)
        return;
    // The larger value becomes the upper bound. For example, upper -100 and lower 0 are stored as
    // 0 and -100.
    m_settings.ampUpper = dialog.m_upper > dialog.m_lower ? dialog.m_upper : dialog.m_lower;
    m_settings.ampLower = dialog.m_upper > dialog.m_lower ? dialog.m_lower : dialog.m_upper;
    SaveSetting("AnalizeAmpRange", m_settings.ampUpper);
    SaveSetting("AnalizeAmpRangeLow", m_settings.ampLower);
    Invalidate(FALSE);
}

void CNyAnalizeWnd::OnAxisType(UINT id)
{
    // Any id but the log one means linear.
    m_settings.axisType = id == ID_ANALYSIS_AXIS_LOG ? kAxisLog : kAxisLinear;
    SaveSetting("AnalizeAxis", m_settings.axisType);
    Invalidate(FALSE);
}

void CNyAnalizeWnd::OnUpdateAxisType(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_settings.axisType == (cmdUI->m_nID == ID_ANALYSIS_AXIS_LOG ? kAxisLog : kAxisLinear));
}

void CNyAnalizeWnd::OnGraphType(UINT id)
{
    // The ids must be consecutive and in the same order as the graph types. The second id gives
    // kGraphNarrow + 1.
    m_settings.graphType = int(id - ID_ANALYSIS_NARROW) + kGraphNarrow;
    SaveSetting("AnalizeViewType", m_settings.graphType);
    Invalidate(FALSE);
}

void CNyAnalizeWnd::OnUpdateGraphType(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_settings.graphType == int(cmdUI->m_nID - ID_ANALYSIS_NARROW) + kGraphNarrow);
}

void CNyAnalizeWnd::OnFftParameters()
{
    CAnalysisFftDialog dialog(this);
    dialog.m_fftSize = m_settings.fftSize;
    dialog.m_overlap = m_settings.overlap;
    dialog.m_window = m_settings.windowType;
    dialog.m_autoRefresh = m_settings.autoRefresh;
    if (dialog.DoModal() != IDOK)
        return;
    // All four values are saved even when none has changed.
    SaveSetting("AnalizeTapSize", dialog.m_fftSize);
    SaveSetting("AnalizeOverlapTapSize", dialog.m_overlap);
    SaveSetting("AnalizeWindowType", dialog.m_window);
    SaveSetting("AnalizeAutoUpdate", dialog.m_autoRefresh);
    // This must be worked out before m_settings is overwritten below. A change of auto refresh
    // alone does not start a new analysis.
    const bool changed = dialog.m_fftSize != m_settings.fftSize || dialog.m_overlap != m_settings.overlap ||
                         dialog.m_window != m_settings.windowType;
    m_settings.fftSize = dialog.m_fftSize;
    m_settings.overlap = dialog.m_overlap;
    m_settings.windowType = dialog.m_window;
    m_settings.autoRefresh = dialog.m_autoRefresh;
    if (changed) {
        InvalidateKey();
        // m_channel = -1 marks the analysed channel as unknown before the new run.
        m_channel = -1;
        AnalyzeSelection(TRUE);
    }
}

void CNyAnalizeWnd::OnUpdateFftParameters(CCmdUI* cmdUI)
{
    // FFT parameters cannot be changed while the view plays.
    cmdUI->Enable(!m_view || !m_view->IsPlaying());
}

void CNyAnalizeWnd::OnClosePane()
{
    // The pane is only hidden, so its window and settings remain.
    if (CNyAnalizeFrame* frame = GetFrame())
        frame->ShowWindow(SW_HIDE);
}

void CNyAnalizeWnd::OnRefreshCommand()
{
    // This is the same sequence as after a change of FFT parameters, except that m_channel is
    // kept.
    InvalidateKey();
    AnalyzeSelection(TRUE);
}

void CNyAnalizeWnd::OnUpdateRefresh(CCmdUI* cmdUI)
{
    CNyMultiTrackDoc* doc = m_view ? m_view->GetMultiTrackDoc() : nullptr;
    // Refresh needs a document with at least one track, an idle transport, and no analysis already
    // running.
    cmdUI->Enable(doc && doc->GetTrackCount() > 0 && m_view->IsTransportIdle() && !m_busy);
}

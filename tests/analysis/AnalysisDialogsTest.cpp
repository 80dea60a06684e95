// Amplitude Range and FFT Parameters opened as the user sees them, typed into, their buttons
// pressed and the values read back; the pane's handler orders and stores the range.
#include "AnalysisDialogs.h"
#include "AnalysisPaneFixture.h"
#include "BrowserStandIn.h"
#include "HelpLauncher.h"
#include "RealInput.h"
#include "SettingsTestKit.h"
#include "FrequencyGraphPaint.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

using namespace settingstest;

TEST(AnalysisFftDialogTest, OverlapStaysBelowTheSizeAndAutoRefreshOnlyUpTo1024)
{
    CAnalysisFftDialog dialog;
    dialog.m_fftSize = 256;
    dialog.m_overlap = 0;
    dialog.m_window = 2;
    dialog.m_autoRefresh = 1;
    ASSERT_TRUE(dialog.Create(IDD_ANALYSIS_FFT));
    dialog.ShowWindow(SW_SHOW);
    HWND hwnd = dialog.m_hWnd;
    EXPECT_EQ(ComboItems(::GetDlgItem(hwnd, IDC_ANALYSIS_FFT_SIZE)),
              (std::vector<std::string>{"128", "256", "512", "1024", "2048", "4096", "8192", "16384", "32768", "65536"}));
    EXPECT_EQ(ComboItems(::GetDlgItem(hwnd, IDC_ANALYSIS_WINDOW)),
              (std::vector<std::string>{"Hanning", "Hamming", "Blackman", "Bartlett", "Rectangular", "Blackman-Harris"}));
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_FFT_SIZE), "256");
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_WINDOW), "Blackman");
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_OVERLAP_RATIO), "/256 ( 0.000%)");
    Type(hwnd, IDC_ANALYSIS_OVERLAP, "300");
    ::SetFocus(::GetDlgItem(hwnd, IDCANCEL));
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_OVERLAP), "255");
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_OVERLAP_RATIO), "/256 (99.609%)");
    Choose(hwnd, IDC_ANALYSIS_FFT_SIZE, 4);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_ANALYSIS_AUTO_REFRESH))) << "2048";
    EXPECT_EQ(Text(hwnd, IDC_ANALYSIS_OVERLAP_RATIO), "/2048 (12.451%)");
    Choose(hwnd, IDC_ANALYSIS_FFT_SIZE, 3);
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hwnd, IDC_ANALYSIS_AUTO_REFRESH))) << "1024";
    Choose(hwnd, IDC_ANALYSIS_WINDOW, 5);
    Click(hwnd, IDC_ANALYSIS_AUTO_REFRESH);
    // OK with the focus still in the edit: an overlap at or above the size is clamped too.
    Type(hwnd, IDC_ANALYSIS_OVERLAP, "5000");
    Press(hwnd, IDOK);
    EXPECT_EQ(dialog.m_hWnd, nullptr);
    EXPECT_EQ(dialog.m_fftSize, 1024);
    EXPECT_EQ(dialog.m_overlap, 1023);
    EXPECT_EQ(dialog.m_window, 5);
    EXPECT_EQ(dialog.m_autoRefresh, 0);
}

// The ratio text of every size, at its widest overlap, is shown whole on one line beside the
// edit and clear of the buttons: from 16384 on it wrapped after the size, so the percentage
// fell below the static's one line and only "/65536" could be seen.
TEST(AnalysisFftDialogTest, TheRatioOfEverySizeIsShownWhole)
{
    CAnalysisFftDialog dialog;
    dialog.m_fftSize = 128;
    dialog.m_overlap = 0;
    dialog.m_window = 0;
    ASSERT_TRUE(dialog.Create(IDD_ANALYSIS_FFT));
    dialog.ShowWindow(SW_SHOW);
    HWND hwnd = dialog.m_hWnd, ratio = ::GetDlgItem(hwnd, IDC_ANALYSIS_OVERLAP_RATIO);
    RECT box{}, cancel{};
    ::GetWindowRect(ratio, &box);
    ::GetWindowRect(::GetDlgItem(hwnd, IDCANCEL), &cancel);
    EXPECT_LE(box.right, cancel.left);
    for (int i = 0; i < 10; ++i) {
        Choose(hwnd, IDC_ANALYSIS_FFT_SIZE, i);
        const int size = 128 << i;
        Type(hwnd, IDC_ANALYSIS_OVERLAP, std::to_string(size - 1).c_str());
        ::SetFocus(::GetDlgItem(hwnd, IDCANCEL));
        const std::string text = Text(hwnd, IDC_ANALYSIS_OVERLAP_RATIO);
        HDC dc = ::GetDC(ratio);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(ratio, WM_GETFONT, 0, 0)));
        SIZE extent{};
        ::GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
        ::SelectObject(dc, old);
        ::ReleaseDC(ratio, dc);
        RECT client{};
        ::GetClientRect(ratio, &client);
        EXPECT_LE(extent.cx, client.right) << text;
    }
    dialog.DestroyWindow();
}

// An overlap that is no number: Cancel clicked with the mouse, or Escape, leaves the dialog at
// once and says nothing (the edit losing the focus to Cancel once put up the framework's message
// and took the focus back, so no click on Cancel ever reached it); OK still refuses the text.
TEST(AnalysisFftDialogTest, AnOverlapThatIsNoNumberIsLeftByCancelAndRefusedByOk)
{
    enum Gesture { kCancelClicked, kEscape, kOkClicked };
    const struct {
        Gesture gesture;
        const char* name;
        bool closes;
        const char* message;
    } cases[] = {
        {kCancelClicked, "Cancel clicked", true, nullptr},
        {kEscape, "Escape", true, nullptr},
        {kOkClicked, "OK clicked", false, "Please enter an integer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAnalysisFftDialog dialog;
        dialog.m_fftSize = 256;
        dialog.m_overlap = 0;
        dialog.m_window = 0;
        dialog.m_autoRefresh = 1;
        MessageCatcher boxes;
        bool begun = false, stayed = false;
        int ticks = 0;
        ModalScript script([&] {
            HWND hwnd = ::GetActiveWindow();
            if (!hwnd || !::GetDlgItem(hwnd, IDC_ANALYSIS_OVERLAP) || !::IsWindowVisible(hwnd))
                return false;
            if (!begun) {
                begun = true;
                Type(hwnd, IDC_ANALYSIS_OVERLAP, "abc");
                if (c.gesture == kEscape) {
                    kvtest::PressKey(VK_ESCAPE);
                } else {
                    HWND button = ::GetDlgItem(hwnd, c.gesture == kOkClicked ? IDOK : IDCANCEL);
                    RECT r{};
                    ::GetClientRect(button, &r);
                    POINT at = kvtest::ScreenPoint(button, r.right / 2, r.bottom / 2);
                    kvtest::Click(at);
                }
                return false;
            }
            if (++ticks < 50) // a second for the gesture to arrive
                return false;
            stayed = true;
            Type(hwnd, IDC_ANALYSIS_OVERLAP, "0");
            Press(hwnd, IDCANCEL);
            return true;
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(begun);
        EXPECT_EQ(!stayed, c.closes);
        if (c.message) {
            ASSERT_FALSE(boxes.messages.empty());
            EXPECT_EQ(boxes.messages[0], c.message);
        } else {
            EXPECT_TRUE(boxes.messages.empty()) << boxes.messages[0];
        }
    }
}

// Help of either dialog opens the page that tells of frequency analysis, not one on saving.
TEST(AnalysisDialogsHelpTest, HelpOpensThePageOnAnalysis)
{
    kvtest::BrowserStandIn browser;
    for (int id : {IDD_ANALYSIS_RANGE, IDD_ANALYSIS_FFT}) {
        SCOPED_TRACE(id);
        browser.Forget();
        CAnalysisRangeDialog range;
        CAnalysisFftDialog fft;
        CDialog& dialog = id == IDD_ANALYSIS_RANGE ? static_cast<CDialog&>(range) : fft;
        ASSERT_TRUE(dialog.Create(id));
        MessageCatcher boxes;
        Press(dialog.m_hWnd, IDHELP);
        const std::string page = std::string(HelpLauncher().HelpFolder()) + "effects.html";
        EXPECT_EQ(page, browser.Opened());
        std::ifstream in(page, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_NE(text.find("id=\"analysis\""), std::string::npos);
        EXPECT_TRUE(boxes.messages.empty());
        dialog.DestroyWindow();
    }
}

TEST(AnalysisRangeDialogTest, RangesAreCheckedAndEqualValuesRefused)
{
    const struct {
        const char *upper, *lower;
        bool closes;
        const char* message;
    } cases[] = {
        {"100", "99", true, nullptr},
        {"-300", "-310", false, "Please enter"},
        {"0", "-301", false, "Please enter"},
        {"-20", "-20", false, "Same value was specified for both Min. and Max. values."},
        {"-20", "0", true, nullptr},
    };
    for (const auto& c : cases) {
        CAnalysisRangeDialog dialog;
        ASSERT_TRUE(dialog.Create(IDD_ANALYSIS_RANGE));
        EXPECT_EQ(Text(dialog.m_hWnd, IDC_ANALYSIS_MAX), "0");
        EXPECT_EQ(Text(dialog.m_hWnd, IDC_ANALYSIS_MIN), "-130");
        MessageCatcher boxes;
        Type(dialog.m_hWnd, IDC_ANALYSIS_MAX, c.upper);
        Type(dialog.m_hWnd, IDC_ANALYSIS_MIN, c.lower);
        Press(dialog.m_hWnd, IDOK);
        EXPECT_EQ(dialog.m_hWnd == nullptr, c.closes) << c.upper << " / " << c.lower;
        if (c.message) {
            ASSERT_EQ(boxes.messages.size(), 1u) << c.upper << " / " << c.lower;
            EXPECT_EQ(boxes.messages[0].rfind(c.message, 0), 0u) << boxes.messages[0];
            dialog.DestroyWindow();
        } else {
            EXPECT_TRUE(boxes.messages.empty());
        }
    }
}

namespace {

// The pane's Amplitude Range, with enter run on the dialog once it shows; the pane, or null.
CNyAnalizeWnd* ChooseAmplitudeRange(CNyAnalizeWnd* pane, void (*enter)(HWND))
{
    if (!pane)
        return nullptr;
    ModalScript script([enter] {
        HWND dialog = ::GetActiveWindow();
        if (!dialog || !::GetDlgItem(dialog, IDC_ANALYSIS_MAX))
            return false;
        enter(dialog);
        return true;
    });
    pane->GetFrame()->SendMessage(WM_COMMAND, ID_ANALYSIS_AMP_RANGE, 0);
    return pane;
}

// The graph's plot as the pane lays it out in its client area with the system font.
GraphRect PlotOf(CNyAnalizeWnd* pane)
{
    RECT client;
    pane->GetClientRect(&client);
    HDC dc = ::GetDC(pane->m_hWnd);
    const GraphMetrics metrics = SystemFontMetrics(dc);
    ::ReleaseDC(pane->m_hWnd, dc);
    return LayoutGraph({client.left, client.top, client.right, client.bottom}, metrics.lineHeight, metrics.charWidth)
        .plot;
}

} // namespace

TEST_F(AnalysisPaneTest, AmplitudeRangeOfUpperBelowLowerIsStoredTheRightWayUp)
{
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    CNyAnalizeWnd* pane = ChooseAmplitudeRange(ChooseFrequencyAnalysis(), [](HWND dialog) {
        Type(dialog, IDC_ANALYSIS_MAX, "-20");
        Type(dialog, IDC_ANALYSIS_MIN, "0");
        Click(dialog, IDOK);
    });
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeAmpRange", 99), 0);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeAmpRangeLow", 99), -20);
    EXPECT_EQ(pane->GetSettings().ampUpper, 0);
    EXPECT_EQ(pane->GetSettings().ampLower, -20);
}

// Keys as a user types them: the first unit's mnemonic (Alt+D) leads into Max., the second's
// (Alt+B) into Min., each selecting the old value; Enter is OK.
TEST_F(AnalysisPaneTest, TheUnitMnemonicsOfAmplitudeRangeLeadIntoTheirOwnFields)
{
    frame_->SendMessage(WM_COMMAND, ID_FILE_NEW, 0);
    CNyAnalizeWnd* pane = ChooseAmplitudeRange(ChooseFrequencyAnalysis(), [](HWND) {
        kvtest::KeyStrokes()
            .Alt('D')
            .Press({VK_OEM_MINUS, '6'})
            .Alt('B')
            .Press({VK_OEM_MINUS, '6', '0'})
            .Press(VK_RETURN)
            .Send();
    });
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->GetSettings().ampUpper, -6);
    EXPECT_EQ(pane->GetSettings().ampLower, -60);
}

TEST_F(AnalysisPaneTest, NewFftParametersAreStoredAndAnalysedAtOnce)
{
    CNyMultiTrackDoc* doc = NewDocument(44100, {{2, Sine16(8192, 2, {1000, 3000}, 44100, 0.25)}});
    ASSERT_NE(doc, nullptr);
    doc->GetSelection()->SetSelection(0, 8192, TRUE);
    CNyAnalizeWnd* pane = ChooseFrequencyAnalysis();
    ASSERT_NE(pane, nullptr);
    // The right channel first: new parameters start again from the first entry.
    ::SendMessageA(ChannelList(pane), CB_SETCURSEL, 0, 0);
    ::SendMessageA(ChannelList(pane), WM_KEYDOWN, VK_DOWN, 0);
    ASSERT_EQ(pane->GetChannel(), 1);
    ModalScript script([] {
        HWND dialog = ::GetActiveWindow();
        if (!dialog || !::GetDlgItem(dialog, IDC_ANALYSIS_FFT_SIZE))
            return false;
        Choose(dialog, IDC_ANALYSIS_FFT_SIZE, 2); // 512
        Type(dialog, IDC_ANALYSIS_OVERLAP, "256");
        Choose(dialog, IDC_ANALYSIS_WINDOW, 1);
        Click(dialog, IDOK);
        return true;
    });
    pane->GetFrame()->SendMessage(WM_COMMAND, ID_ANALYSIS_FFT_PARAMETERS, 0);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeTapSize", 0), 512);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeOverlapTapSize", 0), 256);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeWindowType", 0), 1);
    EXPECT_EQ(pane->GetAnalyzer().GetFftSize(), 512);
    EXPECT_EQ(pane->GetAnalyzer().GetFrameCount(), 31); // (8192 - 512) / 256 + 1
    EXPECT_EQ(pane->GetChannel(), 0);
    // Command 1000 + n picks the n-th selected track (here the only one).
    pane->GetFrame()->SendMessage(WM_COMMAND, ID_ANALYSIS_TRACK_FIRST, 0);
    EXPECT_EQ(pane->GetTrack(), 0);
}

TEST_F(AnalysisPaneTest, MenuCommandsSwitchAxisAndGraphWithTheirChecksAndTheMouseShowsTheValue)
{
    SetSettingInt(kSettingsSection, "AnalizeWindowType", 4);
    CNyAnalizeWnd* pane = AnalysedSine();
    ASSERT_NE(pane, nullptr);
    HMENU menu = ::LoadMenuA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDR_ANALYSIS_MENU));
    HMENU view = ::GetSubMenu(::GetSubMenu(menu, 0), 1);
    HMENU axis = ::GetSubMenu(view, 0), graph = ::GetSubMenu(view, 2);
    HWND paneFrame = PaneFrame(pane);
    auto checked = [&](HMENU popup, UINT id) {
        ::SendMessageA(paneFrame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        return (::GetMenuState(popup, id, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    HMENU file = ::GetSubMenu(::GetSubMenu(menu, 0), 0);
    ::SendMessageA(paneFrame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_FALSE(::GetMenuState(file, ID_ANALYSIS_SAVE_DATA, MF_BYCOMMAND) & MF_GRAYED) << "a document with sound";
    EXPECT_TRUE(checked(axis, ID_ANALYSIS_AXIS_LINEAR));
    EXPECT_FALSE(checked(axis, ID_ANALYSIS_AXIS_LOG));
    EXPECT_TRUE(checked(graph, ID_ANALYSIS_NARROW));
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_AXIS_LOG, 0);
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_OCTAVE, 0);
    EXPECT_TRUE(checked(axis, ID_ANALYSIS_AXIS_LOG));
    EXPECT_TRUE(checked(graph, ID_ANALYSIS_OCTAVE));
    EXPECT_FALSE(checked(graph, ID_ANALYSIS_NARROW));
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeAxis", 0), 1);
    EXPECT_EQ(GetSettingInt(kSettingsSection, "AnalizeViewType", 0), 2);
    // The entries that open those popups carry no mark of their first items, and keep their names.
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_NARROW, 0);
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_AXIS_LOG, 0);
    ::SendMessageA(paneFrame, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), 1);
    for (UINT entry : {0u, 2u}) {
        EXPECT_FALSE(::GetMenuState(view, entry, MF_BYPOSITION) & MF_CHECKED) << entry;
        char name[64] = "";
        ::GetMenuStringA(view, entry, name, sizeof name, MF_BYPOSITION);
        EXPECT_STREQ(name, entry == 0 ? "X-&Axis Type" : "Graph &Type");
    }
    ::DestroyMenu(menu);

    // Back to the narrow band on a linear axis: the mouse over the sine's bin.
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_AXIS_LINEAR, 0);
    ::SendMessageA(paneFrame, WM_COMMAND, ID_ANALYSIS_NARROW, 0);
    GraphState state;
    state.plot = PlotOf(pane);
    const SpectrumGraph shown(pane->GetAnalyzer(), {0, -130, kAxisLinear, kGraphNarrow}, state);
    const int x = shown.FrequencyToX(5512.5), y = (state.plot.top + state.plot.bottom) / 2;
    ::SendMessageA(pane->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    EXPECT_EQ(StatusText(pane, 0), "5512.50Hz   -20.00dB");
}

// A float track holding a sample that is no number (a project of another tool keeps it): the
// analysis still draws the sine and the mouse reads its level, where the whole graph was empty
// and read "nandB".
TEST_F(AnalysisPaneTest, ASampleThatIsNoNumberLeavesTheSineItsGraphAndReadout)
{
    SetSettingInt(kSettingsSection, "AnalizeWindowType", 4);
    std::vector<float> sine;
    for (int i = 0; i < 512; ++i)
        sine.push_back(float(0.1 * std::sin(2.0 * 3.14159265358979323846 * 16 * i / 128)));
    sine[300] = std::numeric_limits<float>::quiet_NaN();
    CNyMultiTrackDoc* doc = NewFloatDocument(44100, {{1, sine}});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->GetBitsPerSample(), 32);
    doc->GetSelection()->SetSelection(0, 512, TRUE);
    CNyAnalizeWnd* pane = ChooseFrequencyAnalysis();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->AnalyzeSelection(TRUE), S_OK);
    GraphState state;
    state.plot = PlotOf(pane);
    const SpectrumGraph shown(pane->GetAnalyzer(), {0, -130, kAxisLinear, kGraphNarrow}, state);
    const std::vector<GraphPoint> curve = shown.CurvePoints();
    ASSERT_FALSE(curve.empty());
    for (const GraphPoint& p : curve)
        ASSERT_TRUE(p.y >= state.plot.top - 2000 && p.y <= state.plot.bottom + 2000) << "a point off the graph";
    const int x = shown.FrequencyToX(5512.5), y = (state.plot.top + state.plot.bottom) / 2;
    ::SendMessageA(pane->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    const std::string readout = StatusText(pane, 0);
    EXPECT_EQ(readout.find("nan"), std::string::npos) << readout;
    // One silent sample among the sine's 512 moves its level by less than a decibel.
    const double level = std::atof(readout.substr(readout.find("Hz") + 2).c_str());
    EXPECT_NEAR(level, -20.0, 1.0) << readout;
}

TEST_F(AnalysisPaneTest, AfterTheDocumentClosesTheMouseReadsNothingFromTheEmptyGraph)
{
    CNyAnalizeWnd* pane = AnalysedSine();
    ASSERT_NE(pane, nullptr);
    RECT client;
    pane->GetClientRect(&client);
    const int y = (client.top + client.bottom) / 2;
    ::SendMessageA(pane->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM((client.left + client.right) / 2, y));
    ASSERT_FALSE(StatusText(pane, 0).empty()) << "the mouse over the curve of an open document";
    ASSERT_EQ(StatusText(pane, 1), "TRACK 1");

    frame_->MDIGetActive()->SendMessage(WM_CLOSE);
    Pump();
    ASSERT_EQ(pane->GetView(), nullptr);
    // No curve is drawn any more: neither the value last read nor the track of the closed
    // document stays, and the mouse over the empty grid reads no level.
    EXPECT_EQ(StatusText(pane, 0), "");
    EXPECT_EQ(StatusText(pane, 1), "");
    for (int x = client.left; x < client.right; x += 7)
        ::SendMessageA(pane->m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    EXPECT_EQ(StatusText(pane, 0), "");
}

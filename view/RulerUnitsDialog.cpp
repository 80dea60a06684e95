/*
 * Lets the user pick the ruler's time unit, amplitude unit and frame rate, and converts between
 * the stored unit bit mask with its rate and the dialog's radio indices with rate text.
 * RunRulerUnitsCommand reads the document settings into a RulerUnitsChoice with ChoiceFromUnits
 * and runs the modal dialog. It turns the result back with UnitsFromChoice and writes it to the
 * document, the host's default settings and the stored settings, then repaints the ruler, the
 * scale and the track area. Preset rate names come from string resources and are compared as text,
 * so a preset is recognised only by its exact name.
 */
#include "RulerUnitsDialog.h"

#include "DocumentHost.h"
#include "DrawIds.h"
#include "HelpLauncher.h"
#include "MultiTrackDoc.h"
#include "MultiTrackView.h"
#include "RulerCore.h"
#include "Settings.h"
#include "ViewHost.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// The presets pair by index: kPresetBits[i] goes with kPresetRates[i] and with string
// IDS_RULER_FILM24 + i.
constexpr uint32_t kPresetBits[4] = {kRulerFilm24, kRulerPal25, kRulerNtsc2997, kRulerNtsc30};
constexpr double kPresetRates[4] = {24.0, 25.0, 29.97, 30.0};
// The positions in these arrays are the radio indices that ChoiceFromUnits and UnitsFromChoice
// use.
constexpr uint32_t kTimeBits[6] = {kRulerHms,     kRulerSeconds, kRulerMilliseconds,
                                   kRulerSamples, kRulerFrames,  kRulerTimeCode};
constexpr uint32_t kAmplitudeBits[4] = {kRulerPercentage, kRulerDecimal, kRulerDb, kRulerHexadecimal};
// The inclusive range accepted for a typed frame rate.
constexpr double kLowestRate = 0.05;
constexpr int kHighestRate = 1000;
} // namespace

void LoadRulerPresetNames(std::string presets[4])
{
    for (int i = 0; i < 4; ++i) {
        CString text;
        // This relies on the four preset string ids being consecutive.
        text.LoadString(IDS_RULER_FILM24 + i);
        presets[i] = text.GetString();
    }
}

RulerUnitsChoice ChoiceFromUnits(uint32_t units, double frameRate, bool floatSamples, const std::string presets[4])
{
    RulerUnitsChoice c;
    // Time defaults to index 5, and the loop tests only the first five bits, so a mask with none
    // of them lands on 5.
    c.timeIndex = 5;
    for (int i = 0; i < 5; ++i)
        if (units & kTimeBits[i]) {
            c.timeIndex = i;
            break;
        }
    // The first amplitude bit found wins; with none set, the choice is index 3.
    c.amplitudeIndex = units & kRulerPercentage ? 0 : units & kRulerDecimal ? 1 : units & kRulerDb ? 2 : 3;
    // With float samples, indices 1 and 3 fall back to 0, matching the buttons that OnInitDialog
    // disables.
    if (floatSamples && (c.amplitudeIndex == 1 || c.amplitudeIndex == 3))
        c.amplitudeIndex = 0;
    for (int i = 0; i < 4; ++i)
        if (units & kPresetBits[i]) {
            c.rateText = presets[i];
            return c;
        }
    char text[64];
    // A whole rate is written without decimals and any other with three; for example, 25 gives 25
    // and 23.976 gives 23.976.
    if (frameRate == std::floor(frameRate))
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(frameRate));
    else
        std::snprintf(text, sizeof text, "%.3f", frameRate);
    c.rateText = text;
    return c;
}

uint32_t UnitsFromChoice(const RulerUnitsChoice& choice, const std::string presets[4], double* frameRate)
{
    // Indices are clamped: a time index above 4 maps to 5 and a negative one to 0, and the
    // amplitude index is kept within 0..3.
    uint32_t units = kTimeBits[choice.timeIndex > 4 ? 5 : std::max(choice.timeIndex, 0)] |
                     kAmplitudeBits[std::min(std::max(choice.amplitudeIndex, 0), 3)];
    // A rate text equal to a preset name sets that preset's rate and bit. Any other text is parsed
    // with atof and sets no preset bit.
    for (int i = 0; i < 4; ++i)
        if (choice.rateText == presets[i]) {
            *frameRate = kPresetRates[i];
            return units | kPresetBits[i];
        }
    *frameRate = std::atof(choice.rateText.c_str());
    return units;
}

bool IsValidFrameRateText(const std::string& text, const std::string presets[4])
{
    for (int i = 0; i < 4; ++i)
        if (text == presets[i])
            return true;
    // The whole text is the number: "29,97" is no rate of 29.
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // Trailing spaces and tabs are allowed; any other character after the number fails.
    if (end == text.c_str() || end[std::strspn(end, " \t")] != 0)
        return false;
    // For example, 0.05 and 1000 pass, while 0.04 fails.
    return value >= kLowestRate && value <= kHighestRate;
}

BEGIN_MESSAGE_MAP(CRulerUnitsDialog, CDialog)
    ON_COMMAND(IDC_RULER_HMS, OnUnitWithoutFrames)
    ON_COMMAND(IDC_RULER_SECONDS, OnUnitWithoutFrames)
    ON_COMMAND(IDC_RULER_MILLISECONDS, OnUnitWithoutFrames)
    ON_COMMAND(IDC_RULER_SAMPLES, OnUnitWithoutFrames)
    ON_COMMAND(IDC_RULER_FRAMES, OnUnitWithFrames)
    ON_COMMAND(IDC_RULER_TIMECODE, OnUnitWithFrames)
    ON_COMMAND(9, OnHelp)
END_MESSAGE_MAP()

CRulerUnitsDialog::CRulerUnitsDialog(CWnd* parent) : CDialog(IDD_RULER_UNITS, parent) {}

void CRulerUnitsDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Radio(dx, IDC_RULER_HMS, m_timeIndex);
    DDX_Radio(dx, IDC_RULER_PERCENTAGE, m_amplitudeIndex);
    DDX_CBString(dx, IDC_RULER_FPS, m_rateText);
    // Validation runs only when saving; loading just fills the controls.
    if (!dx->m_bSaveAndValidate)
        return;
    std::string presets[4];
    LoadRulerPresetNames(presets);
    if (!IsValidFrameRateText(m_rateText.GetString(), presets)) {
        CString format;
        format.LoadString(IDS_RULER_BAD_RATE);
        char text[256];
        std::snprintf(text, sizeof text, format.GetString(), kLowestRate, kHighestRate);
        dx->PrepareCtrl(IDC_RULER_FPS);
        // Fail leaves focus on the rate box and keeps the dialog open after OK.
        dx->Fail(text);
    }
}

BOOL CRulerUnitsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND combo = ::GetDlgItem(m_hWnd, IDC_RULER_FPS);
    std::string presets[4];
    LoadRulerPresetNames(presets);
    for (const std::string& name : presets)
        ::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    // The stored rate text selects a matching preset, or else is typed into the combo's edit
    // field.
    LRESULT found =
        ::SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(m_rateText.GetString()));
    if (found != CB_ERR)
        ::SendMessageA(combo, CB_SETCURSEL, WPARAM(found), 0);
    else
        ::SetWindowTextA(combo, m_rateText.GetString());
    // The rate controls are live only for Frames and Time Code, radio indices 4 and 5.
    EnableRate(m_timeIndex == 4 || m_timeIndex == 5);
    // In edit modes 1 and 2, every control whose window lies wholly inside the amplitude group box
    // is disabled, but not the box itself. Otherwise, float samples disable only Decimal and
    // Hexadecimal.
    if (m_amplitudeLocked) {
        RECT group;
        ::GetWindowRect(::GetDlgItem(m_hWnd, IDC_RULER_AMPLITUDE_GROUP), &group);
        for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
            RECT r;
            ::GetWindowRect(child, &r);
            RECT inside;
            if (child != ::GetDlgItem(m_hWnd, IDC_RULER_AMPLITUDE_GROUP) && ::IntersectRect(&inside, &r, &group) &&
                ::EqualRect(&inside, &r))
                ::EnableWindow(child, FALSE);
        }
    } else if (m_floatSamples) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RULER_DECIMAL), FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RULER_HEXADECIMAL), FALSE);
    }
    return TRUE;
}

void CRulerUnitsDialog::EnableRate(bool on)
{
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RULER_FPS), on);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_RULER_FPS_LABEL), on);
}

void CRulerUnitsDialog::OnUnitWithoutFrames()
{
    EnableRate(false);
}

void CRulerUnitsDialog::OnUnitWithFrames()
{
    EnableRate(true);
}

void CRulerUnitsDialog::OnHelp()
{
    HelpLauncher().ShowTopic(kTopicRulerUnits, 0);
}

void RunRulerUnitsCommand(CNyMultiTrackView* view)
{
    CNyMultiTrackDoc* doc = view ? view->GetMultiTrackDoc() : nullptr;
    if (!doc)
        return;
    DocumentSettings& settings = doc->GetSettings();
    std::string presets[4];
    LoadRulerPresetNames(presets);
    // 32 bits per sample is treated as float samples, which restricts the amplitude choices.
    bool floatSamples = doc->GetBitsPerSample() == 32;
    RulerUnitsChoice choice = ChoiceFromUnits(settings.rulerUnit, settings.frameRate, floatSamples, presets);
    CRulerUnitsDialog dialog(view);
    dialog.m_timeIndex = choice.timeIndex;
    dialog.m_amplitudeIndex = choice.amplitudeIndex;
    dialog.m_rateText = choice.rateText.c_str();
    dialog.m_floatSamples = floatSamples ? 1 : 0;
    dialog.m_amplitudeLocked = view->GetEditMode() == 1 || view->GetEditMode() == 2 ? 1 : 0;
    // Cancel leaves every setting unchanged.
    if (dialog.DoModal() != IDOK)
        return;
    choice.timeIndex = dialog.m_timeIndex;
    choice.amplitudeIndex = dialog.m_amplitudeIndex;
    choice.rateText = dialog.m_rateText.GetString();
    double rate = 0;
    uint32_t units = UnitsFromChoice(choice, presets, &rate);
    settings.rulerUnit = units;
    settings.frameRate = rate;
    // The choice is also written to the host's default settings and to the Unit and UnitFrames
    // settings, with the rate stored as text with three decimals.
    GetDocumentHost().DefaultSettings().rulerUnit = units;
    GetDocumentHost().DefaultSettings().frameRate = rate;
    SetSettingInt(kSettingsSection, "Unit", int(units));
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", rate);
    SetSettingString(kSettingsSection, "UnitFrames", text);
    view->GetTimeRuler().SetUnits(units, rate);
    // The amplitude scale receives the same mask with a rate of 0.
    view->GetAmplitudeScale().SetUnits(units, 0);
    view->RecalcLayout();
    for (CWnd* pane : {static_cast<CWnd*>(&view->GetTimeRuler()), static_cast<CWnd*>(&view->GetAmplitudeScale()),
                       static_cast<CWnd*>(&view->GetTrackArea())})
        if (pane->m_hWnd)
            ::InvalidateRect(pane->m_hWnd, nullptr, FALSE);
    // The Selection Control shows its fields in the unit just chosen.
    GetViewHost().RefreshSelectionPane(view);
    GetViewHost().RulerUnitsChanged(view, units);
}

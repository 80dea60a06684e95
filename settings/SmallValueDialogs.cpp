/*
 * Implements three modal dialogs. SetValueDialog turns a stored value into the edit's text in the
 * form chosen by bits 8 to 11 of m_form with DisplayText, and reads that text back with ParseText;
 * OnValueKillFocus and OnOK both run the edit's text through this pair, while the amplitude form
 * only shows decibels. TrackLabelDialog limits its edit to what a label record's name holds.
 * AutoStopTimerDialog loads its members from the settings before the framework's data exchange
 * fills the controls, and writes them back only on an OK that passes validation.
 */
#include "SmallValueDialogs.h"

#include "AnsiText.h"
#include "HelpLauncher.h"
#include "LabelRecord.h"
#include "NumberText.h"
#include "Settings.h"
#include "SettingsIds.h"
#include "UiUtilities.h"

#include <commctrl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr DWORD kHelpTrackLabel = 308, kHelpTrackLabelFallback = 307, kHelpAutoStop = 700;

CString ResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

// Returning TRUE consumes a Tab keydown here, so the dialog's keyboard handling never sees it and
// cannot move the focus on; every other message takes the usual path.
BOOL SetValueEdit::PreTranslateMessage(MSG* msg)
{
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB)
        return TRUE;
    return CWnd::PreTranslateMessage(msg);
}

// ------------------------------------------------------------------------------------------
// Set Value

BEGIN_MESSAGE_MAP(SetValueDialog, CDialog)
    ON_EN_KILLFOCUS(IDC_VALUE_EDIT, OnValueKillFocus)
END_MESSAGE_MAP()

SetValueDialog::SetValueDialog(CWnd* parent) : CDialog(IDD_SET_VALUE, parent) {}

// Positive values are measured against the room above the offset and negative ones against the
// offset itself: with m_max 255 and m_offset 128, 127 gives 100 and -128 gives -100.
double SetValueDialog::Percentage(int value) const
{
    double side = value >= 0 ? (double)m_max - m_offset : (double)m_offset;
    return side == 0.0 ? 0.0 : value * 100.0 / side;
}

CString SetValueDialog::DisplayText(int value) const
{
    CString text;
    switch (Form()) {
    case kPercentage:
        text.Format("%.2f", Percentage(value));
        break;
    case kHexadecimal: {
        // When not zero-based the offset is added back; the mask keeps only m_bits bits, so with 8
        // bits -1 shows as FF over HexDigits() digits, here 2.
        uint32_t shown = (uint32_t)(m_zeroBased ? value : value + m_offset);
        if (m_bits < 32)
            shown &= (1u << m_bits) - 1;
        text.Format("%0*X", HexDigits(), shown);
        break;
    }
    default:
        text.Format("%ld", (long)(m_zeroBased ? value : value + m_offset));
        break;
    }
    return text;
}

bool SetValueDialog::ParseText(const char* text, int* result) const
{
    // The 8 characters are the number's: blanks before it would push its last digits out.
    while (*text == ' ' || *text == '\t')
        ++text;
    char head[9] = "";
    lstrcpynA(head, text, (int)sizeof head);
    // Text with no number in it is no value: it would otherwise set the point to 0. Nor is a
    // number with more after it ("12,5" typed with a decimal comma is no 12).
    int used = 0;
    switch (Form()) {
    case kPercentage: {
        double typed = 0;
        if (!ParseWholeNumber(head, typed))
            return false;
        const float percent = (float)typed;
        // The percentage goes back through the same side as Percentage and is truncated toward
        // zero: with m_max 255 and m_offset 128, 50 gives 63 and -50 gives -64.
        double side = percent >= 0 ? (double)m_max - m_offset : (double)m_offset;
        *result = (int)(percent * 0.01 * side);
        return true;
    }
    case kHexadecimal: {
        unsigned int raw = 0;
        if (sscanf(head, "%x %n", &raw, &used) != 1 || head[used])
            return false;
        // Zero-based, a raw number above the top of the range wraps to a negative one, matching
        // DisplayText's mask: with m_max 255 and m_offset 128, FF gives 255 - 256 = -1. When not
        // zero-based the offset is taken off, so 80 gives 0.
        long long value = raw;
        if (!m_zeroBased)
            value -= m_offset;
        else if (value > (long long)m_max - m_offset)
            value -= (long long)m_max + 1;
        *result = (int)value;
        return true;
    }
    default: {
        long value = 0;
        if (sscanf(head, "%ld %n", &value, &used) != 1 || head[used])
            return false;
        *result = (int)(m_zeroBased ? value : value - m_offset);
        return true;
    }
    }
}

BOOL SetValueDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_edit.SubclassWindow(::GetDlgItem(m_hWnd, IDC_VALUE_EDIT));
    CString position;
    position.Format("%lld", (long long)m_position);
    SetDlgItemText(IDC_VALUE_POSITION, position);
    CString separator = ResourceText(IDS_RANGE_SEPARATOR), range;
    // The range is shown in the edit's own terms: -m_offset to m_max - m_offset when zero-based,
    // otherwise 0 to m_max, which is the same span shifted by the offset.
    long low = m_zeroBased ? -m_offset : 0, high = m_zeroBased ? (long)m_max - m_offset : m_max;
    switch (Form()) {
    case kPercentage:
        range.Format("-100.00%s100.00 %%", (const char*)separator);
        break;
    case kHexadecimal: {
        uint32_t mask = m_bits < 32 ? (1u << m_bits) - 1 : 0xFFFFFFFFu;
        range.Format("%0*X%s%0*X", HexDigits(), (uint32_t)low & mask, (const char*)separator, HexDigits(),
                     (uint32_t)high & mask);
        break;
    }
    case kAmplitude: {
        SetWindowText(ResourceText(IDS_NUMBER_FORMAT));
        range = ResourceText(IDS_AMPLITUDE);
        // The amplitude form only shows the value in decibels of full scale, so 50 percent shows
        // about -6.02. A zero value has no finite logarithm and shows the minus-infinity text
        // instead.
        double percent = Percentage(m_value);
        CString decibels;
        if (percent == 0.0)
            decibels = ResourceText(IDS_MINUS_INFINITY);
        else
            decibels.Format("%.2f", 20.0 * std::log10(std::fabs(percent) * 0.01));
        SetDlgItemText(IDC_VALUE_AMPLITUDE, decibels);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_VALUE_AMPLITUDE), SW_SHOW);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_VALUE_EDIT), SW_HIDE);
        ::ShowWindow(::GetDlgItem(m_hWnd, IDOK), SW_HIDE);
        // With OK and the edit hidden, Cancel is the only button left and is labelled OK; it still
        // ends the dialog through the default cancel path.
        SetDlgItemText(IDCANCEL, "OK");
        break;
    }
    default:
        range.Format("%ld%s%ld", low, (const char*)separator, high);
        break;
    }
    SetDlgItemText(IDC_VALUE_RANGE, range);
    if (Form() != kAmplitude)
        SetDlgItemText(IDC_VALUE_EDIT, DisplayText(m_value));
    return TRUE;
}

void SetValueDialog::OnValueKillFocus()
{
    CString text;
    GetDlgItemText(IDC_VALUE_EDIT, text);
    // If the text does not parse, value keeps m_value and the edit goes back to the current value;
    // otherwise the typed value is rewritten in its canonical form, without a range check.
    int value = m_value;
    ParseText(text, &value);
    SetDlgItemText(IDC_VALUE_EDIT, DisplayText(value));
}

void SetValueDialog::OnOK()
{
    if (Form() == kAmplitude) {
        EndDialog(IDOK);
        return;
    }
    CString text;
    GetDlgItemText(IDC_VALUE_EDIT, text);
    // The value as shown stays as it is: read back, its rounded text may name a neighbour.
    if (text == DisplayText(m_value)) {
        EndDialog(IDOK);
        return;
    }
    int value = 0;
    // Text that parses is still refused outside -m_offset .. m_max - m_offset; the dialog stays
    // open and m_value is left unchanged.
    if (!ParseText(text, &value) || value < -m_offset || (long long)value > (long long)m_max - m_offset) {
        AfxMessageBox(ResourceText(IDS_VALUE_OUT_OF_RANGE), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_value = value;
    EndDialog(IDOK);
}

// ------------------------------------------------------------------------------------------
// Set Track Label

BEGIN_MESSAGE_MAP(TrackLabelDialog, CDialog)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

TrackLabelDialog::TrackLabelDialog(CWnd* parent) : CDialog(IDD_TRACK_LABEL, parent) {}

BOOL TrackLabelDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_TRACK_LABEL, m_label);
    // What a track's label holds before its terminator: more would be cut when it is stored.
    SendDlgItemMessage(IDC_TRACK_LABEL, EM_LIMITTEXT, sizeof(LabelRecord::name) - 1, 0);
    MoveWindowNearCursor(this);
    return TRUE;
}

void TrackLabelDialog::OnOK()
{
    // The read uses the same bound as the edit's limit, so the stored label fits the record's name
    // together with its terminator.
    m_label = WindowTextWithin(::GetDlgItem(m_hWnd, IDC_TRACK_LABEL), sizeof(LabelRecord::name) - 1).c_str();
    EndDialog(IDOK);
}

void TrackLabelDialog::OnHelp()
{
    HelpLauncher help;
    if (!help.ShowTopic(kHelpTrackLabel, 0))
        help.ShowTopic(kHelpTrackLabelFallback, 0);
}

// ------------------------------------------------------------------------------------------
// Auto Stop Recording Timer

BEGIN_MESSAGE_MAP(AutoStopTimerDialog, CDialog)
    ON_BN_CLICKED(IDC_TIMER_ON, OnTimerCheck)
    ON_BN_CLICKED(IDHELP, OnHelp)
END_MESSAGE_MAP()

AutoStopTimerDialog::AutoStopTimerDialog(CWnd* parent) : CDialog(IDD_AUTO_STOP_TIMER, parent) {}

BOOL AutoStopTimerDialog::OnInitDialog()
{
    // The spin ranges and members are set before CDialog::OnInitDialog, because its data exchange
    // copies the members into the controls. The stored minutes are split, so 90 shows as 1 hour
    // and 30 minutes.
    SendDlgItemMessage(IDC_TIMER_HOURS_SPIN, UDM_SETRANGE32, 0, 99);
    SendDlgItemMessage(IDC_TIMER_MINUTES_SPIN, UDM_SETRANGE32, 0, 59);
    m_timerOn = GetSettingInt(kSettingsSection, "RecTimerOn", 0) ? 1 : 0;
    int total = GetSettingInt(kSettingsSection, "RecTimerValue", 0);
    m_hours = total / 60;
    m_minutes = total % 60;
    CDialog::OnInitDialog();
    EnableTimeControls(m_timerOn);
    return TRUE;
}

void AutoStopTimerDialog::DoDataExchange(CDataExchange* dx)
{
    DDX_Check(dx, IDC_TIMER_ON, m_timerOn);
    if (dx->m_bSaveAndValidate && !m_timerOn)
        return; // the times only count while the timer is on
    DDX_Text(dx, IDC_TIMER_HOURS, m_hours);
    DDV_MinMaxInt(dx, m_hours, 0, 99);
    DDX_Text(dx, IDC_TIMER_MINUTES, m_minutes);
    DDV_MinMaxInt(dx, m_minutes, 0, 59);
}

void AutoStopTimerDialog::EnableTimeControls(BOOL on)
{
    // When off, the spins are disabled and the edits made read-only, so the times stay visible but
    // cannot change.
    for (int id : {IDC_TIMER_HOURS_SPIN, IDC_TIMER_MINUTES_SPIN})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), on);
    for (int id : {IDC_TIMER_HOURS, IDC_TIMER_MINUTES})
        SendDlgItemMessage(id, EM_SETREADONLY, !on, 0);
}

void AutoStopTimerDialog::OnTimerCheck()
{
    // The check box's state is read from the control, because m_timerOn only changes at the next
    // data exchange.
    EnableTimeControls(::IsDlgButtonChecked(m_hWnd, IDC_TIMER_ON) == BST_CHECKED);
}

void AutoStopTimerDialog::OnOK()
{
    // A failed validation keeps the dialog open; DDV_MinMaxInt has already reported the field.
    if (!UpdateData(TRUE))
        return;
    if (m_timerOn && m_hours == 0 && m_minutes == 0) {
        AfxMessageBox(ResourceText(IDS_NO_TIMER_VALUE), MB_OK | MB_ICONSTOP);
        return;
    }
    // The minutes are written only while the timer is on, so turning it off keeps the last stored
    // time for the next use.
    if (m_timerOn)
        SetSettingInt(kSettingsSection, "RecTimerValue", m_hours * 60 + m_minutes);
    SetSettingInt(kSettingsSection, "RecTimerOn", m_timerOn);
    EndDialog(IDOK);
}

void AutoStopTimerDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void AutoStopTimerDialog::OnHelp()
{
    HelpLauncher help;
    help.ShowTopic(kHelpAutoStop, 0);
}

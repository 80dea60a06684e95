// The preset list of the effect dialog: the effect's own presets first, then the user's, kept
// in the registry as the effect's state (EffectPresetStore); "(UnTitled)" holds the settings
// last used and is never listed.
#include "EffectDialog.h"

#include "EffectIds.h"
#include "EffectPresetStore.h"
#include "EffectProgramHost.h"
#include "IEffectPresets.h"
#include "PresetNameDialog.h"
#include "ResourceModule.h"

namespace {

std::string Text(UINT id)
{
    // The buffer starts zeroed, so a string missing from the resources gives an empty text.
    char text[512] = {};
    ::LoadStringA(GetResourceModule(), id, text, sizeof text);
    return text;
}

// The entry of that name, letter case aside, or -1. The list's own exact search finds no empty
// name, so an empty name stored twice was listed twice and overwritten without a question.
int FindPresetEntry(const CComboBox& list, const char* name)
{
    // Checks every entry, built-in and user alike, with a case-insensitive comparison.
    for (int i = 0, count = list.GetCount(); i < count; ++i) {
        CString entry;
        list.GetLBText(i, entry);
        if (::lstrcmpiA(entry, name) == 0)
            return i;
    }
    return -1;
}

} // namespace

HRESULT CEffectDialog::SaveEffectState(const char* name)
{
    // The preset name is passed on to the preset store together with this dialog's filter.
    return ::SaveEffectState(m_filter.Get(), name);
}

HRESULT CEffectDialog::LoadEffectState(const char* name)
{
    return ::LoadEffectState(m_filter.Get(), name);
}

HRESULT CEffectDialog::SaveLastSettings()
{
    return SaveEffectState(kLastSettingsName);
}

HRESULT CEffectDialog::LoadLastSettings()
{
    return LoadEffectState(kLastSettingsName);
}

void CEffectDialog::FillPresetList()
{
    // Built-in presets are listed first, so every index below m_builtInCount belongs to the
    // effect. OnPresetSelChange and OnRegisterPreset rely on that split.
    m_presetList.ResetContent();
    m_builtInCount = 0;
    int count = 0;
    // With no preset interface, or a failing or zero count, the list holds only user presets.
    if (m_presets && SUCCEEDED(m_presets->GetPresetCount(&count)) && count > 0) {
        for (int i = 0; i < count; ++i) {
            wchar_t wide[128] = {};
            char name[256] = {};
            // A name that cannot be read is still listed, empty, so each index keeps matching the
            // effect's own preset number.
            if (SUCCEEDED(m_presets->GetPresetName(static_cast<unsigned>(i), wide, 128)))
                ::WideCharToMultiByte(CP_ACP, 0, wide, -1, name, sizeof name, nullptr, nullptr);
            m_presetList.AddString(name);
        }
        m_builtInCount = count;
    }
    // The user's presets for this filter come after the built-in ones.
    for (const std::string& name : ListPresetNames(m_filter.Get()))
        m_presetList.AddString(name.c_str());
    HWND deleteButton = ::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET);
    if (m_presetList.GetCount() == 0) {
        m_presetList.EnableWindow(FALSE);
        ::EnableWindow(deleteButton, FALSE);
        return;
    }
    m_presetList.EnableWindow(TRUE);
    ::EnableWindow(deleteButton, m_builtInCount == 0);
    m_presetList.SetCurSel(0);
}

void CEffectDialog::OnPresetSelChange()
{
    const int index = m_presetList.GetCurSel();
    if (index < 0)
        return;
    HRESULT hr;
    // An index below the built-in count asks the effect to select its own preset; any other index
    // loads the stored state of that name.
    if (index < m_builtInCount) {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET), FALSE);
        hr = m_presets ? m_presets->SelectPreset(static_cast<unsigned>(index)) : E_FAIL;
    } else {
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET), TRUE);
        CString name;
        m_presetList.GetLBText(index, name);
        hr = LoadEffectState(name);
    }
    // The pages re-read the filter only after a successful load.
    if (SUCCEEDED(hr))
        RefreshPages(m_filter.Get());
}

void CEffectDialog::OnRegisterPreset()
{
    CPresetNameDialog ask(this);
    CString proposed;
    GetDlgItemText(IDC_EFFECT_PRESETS, proposed);
    ask.SetName(proposed);
    if (ask.DoModal() != IDOK)
        return;
    const CString name = ask.GetName();
    int index = FindPresetEntry(m_presetList, name);
    // A name that matches a built-in preset, in any letter case, is refused with a warning and
    // nothing is saved.
    if (index >= 0 && index < m_builtInCount) {
        AfxMessageBox(Text(IDS_PRESET_BUILT_IN).c_str(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // An existing user preset is overwritten only after a Yes.
    if (index >= 0 && AfxMessageBox(Text(IDS_PRESET_EXISTS).c_str(), MB_YESNO) != IDYES)
        return;
    const HRESULT hr = SaveEffectState(name);
    if (FAILED(hr)) {
        // Nothing was stored: the list stays as it was.
        GetEffectProgramHost().ShowErrorBox(hr, nullptr, MB_ICONEXCLAMATION);
        return;
    }
    // A new name is appended and selected at the index AddString returns; an overwritten one keeps
    // its entry.
    if (index < 0)
        index = m_presetList.AddString(name);
    m_presetList.SetCurSel(index);
    m_presetList.EnableWindow(TRUE);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET), TRUE);
}

void CEffectDialog::OnDeletePreset()
{
    const int index = m_presetList.GetCurSel();
    if (index < 0 || AfxMessageBox(Text(IDS_PRESET_DELETE).c_str(), MB_YESNO) != IDYES)
        return;
    CString name;
    m_presetList.GetLBText(index, name);
    // The stored value is removed first, and then the list entry.
    DeletePresetValue(m_filter.Get(), name);
    m_presetList.DeleteString(index);
    if (m_presetList.GetCount() == 0) {
        m_presetList.EnableWindow(FALSE);
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET), FALSE);
        return;
    }
    // After a delete the first entry is selected and loaded, which also sets the Delete button for
    // it.
    m_presetList.SetCurSel(0);
    OnPresetSelChange();
    // When that first entry is built-in, Delete is now disabled, so the focus goes to the list
    // instead of staying on a disabled button.
    if (!::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_EFFECT_DELETE_PRESET)))
        m_presetList.SetFocus();
}

// OK of the split-to-files dialog: the folder, the cuts, the names, then the divider's run.
// Nothing reaches the divider before every check has passed, and each run gives it its cuts
// once: a refused OK leaves it as it was.
#include "SplitToFilesDialog.h"

#include "CoreMessageBox.h"
#include "EffectProgramHost.h"
#include "FileNames.h"
#include <mmreg.h>

#include "KvSDivFl.h"
#include "LabelRecord.h"
#include "MultiTrackDoc.h"
#include "RenderWorker.h"
#include "Settings.h"
#include "SilenceDetectionDialog.h"
#include "SplitIds.h"
#include "SplitRender.h"
#include "SplitValues.h"
#include "SplitWizard.h"

#include <algorithm>

namespace {
constexpr UINT kIdsPlugin = 21021;          // "Plug-in"
constexpr UINT kIdsNotWritable = 20455;     // "You do not have permission to save in this folder. ..."
constexpr UINT kIdsInvalidFileName = 20251; // "An invalid file name was specified."
constexpr UINT kIdsPathTooLong = 20400;     // "The path name is too long."

// Read whole: a cut folder name made a folder the user never named.
std::string ItemText(HWND dialog, int id)
{
    HWND item = ::GetDlgItem(dialog, id);
    std::string text(static_cast<size_t>(::GetWindowTextLengthA(item)) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(item, &text[0], static_cast<int>(text.size()))));
    return text;
}

void Warn(UINT id)
{
    AfxMessageBox(SplitText(id).c_str(), MB_OK | MB_ICONEXCLAMATION);
}
} // namespace

bool CSplitToFilesDialog::CheckFolder()
{
    m_folder = ItemText(m_hWnd, IDC_SPLIT_FOLDER);
    m_prefix = ItemText(m_hWnd, IDC_SPLIT_PREFIX);
    if (!EndsWithPathSeparator(m_folder))
        m_folder += '\\';
    // An empty folder is no folder: taken as "\" it put the files in the current drive's root.
    const std::string bare = m_folder.substr(0, m_folder.size() - 1);
    if (bare.empty()) {
        Warn(IDS_SPLIT_NO_FOLDER);
        return false;
    }
    // Checked here as well: an existing folder found under such a name is not asked to be made.
    if (HasNameCutWhenMade(bare)) {
        ShowCoreMessage(kIdsInvalidFolder, MB_OK);
        return false;
    }
    // Refused before anything is created: no file of such a name can be written.
    if (split::RegionFileName(m_folder, m_prefix, 1, SelectedFormatId()).size() >= MAX_PATH) {
        Warn(kIdsPathTooLong);
        return false;
    }
    // A missing folder is offered for creation first: it could never pass the write test.
    if (!IsExistingFolder(bare) && !CreateDirectoryPath(bare))
        return false;
    if (!CNyMultiTrackDoc::IsFolderWritable(m_folder.c_str())) {
        Warn(kIdsNotWritable);
        return false;
    }
    return true;
}

bool CSplitToFilesDialog::ComputeSplitPoints(std::vector<int64_t>* cuts)
{
    const int64_t length = m_document->GetLength();
    cuts->clear();
    if (m_splitType == kAtInterval) {
        *cuts = split::IntervalPositions(m_document->GetSamplesPerSec(), m_intervalMs, length);
    } else if (m_splitType == kAtSilence) {
        // The document cannot change while the dialog is open: one detection serves every OK.
        if (!m_silencesFound) {
            CSilenceDetectionDialog detection;
            detection.m_valueMs = m_silenceMs;
            detection.m_levelA = m_levelA;
            detection.m_levelB = m_levelB;
            detection.m_cutPositions = &m_silences;
            if (FAILED(detection.DetectSilence(m_document, this)))
                return false;
            m_silencesFound = true;
        }
        *cuts = m_silences;
    } else {
        // Every live cue point inside the document: the table keeps removed records in place.
        // A cue at the very end starts no region: counted, it had the name check ask about a
        // file the run never writes.
        LabelRecord label{};
        for (int index = 0; m_document->GetLabelAt(index, &label); ++index)
            if (label.id > 0 && (label.kind & 0xFF) == kLabelCue && label.start > 0 && label.start < length)
                cuts->push_back(label.start);
    }
    std::sort(cuts->begin(), cuts->end());
    cuts->erase(std::unique(cuts->begin(), cuts->end()), cuts->end());
    cuts->erase(std::remove_if(cuts->begin(), cuts->end(), [](int64_t p) { return p <= 0; }), cuts->end());
    return true;
}

bool CSplitToFilesDialog::ValidateNames(size_t cutCount)
{
    const std::string bare = m_folder.substr(0, m_folder.size() - 1);
    WIN32_FIND_DATAA found{};
    HANDLE search = ::FindFirstFileA(bare.c_str(), &found);
    // A drive's root ("C:") has no entry of its own to find.
    if (search == INVALID_HANDLE_VALUE && !IsExistingFolder(m_folder)) {
        Warn(IDS_SPLIT_NO_FOLDER);
        return false;
    }
    if (search != INVALID_HANDLE_VALUE)
        ::FindClose(search);
    const int formatId = SelectedFormatId();
    // A prefix such as "CON." names a device whatever the number after it: the files were
    // taken as existing, and the run then failed after the dialog had closed.
    if (!split::IsValidSplitPrefix(m_prefix) ||
        IsDeviceFileName(SplitFileName(split::RegionFileName(m_folder, m_prefix, 1, formatId)))) {
        Warn(kIdsInvalidFileName);
        return false;
    }
    for (size_t region = 1; region <= cutCount + 1; ++region) {
        const std::string name = split::RegionFileName(m_folder, m_prefix, static_cast<int>(region), formatId);
        if (::GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        return AfxMessageBox(SplitText(IDS_SPLIT_OVERWRITE).c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
    }
    return true;
}

HRESULT CSplitToFilesDialog::RunDivider(const std::vector<int64_t>& cuts)
{
    m_settings->SetFormatWord(m_document->GetStoredBits());
    m_settings->SetChannelWord(m_formatWord);
    SetSettingString(kSettingsSection, "LastSaveDir", m_folder.c_str());
    m_settings->SetOutputBase((m_folder + m_prefix).c_str());
    m_settings->SetFormatId(SelectedFormatId());
    for (int64_t cut : cuts)
        m_settings->AddSplitPoint(cut);
    return m_render->Run(this);
}

void CSplitToFilesDialog::OnOK()
{
    if (!m_settings || !m_render)
        return;
    if (!m_settings->CanWrite()) {
        Warn(IDS_SPLIT_CANNOT_WRITE);
        return;
    }
    std::vector<int64_t> cuts;
    if (!CheckFolder() || !ComputeSplitPoints(&cuts) || !ValidateNames(cuts.size()))
        return;
    EnableWindow(FALSE);
    const HRESULT hr = RunDivider(cuts);
    EnableWindow(TRUE);
    m_cuts = cuts;
    if (FAILED(hr) && hr != kRenderCancelled)
        GetEffectProgramHost().ShowErrorBox(hr, SplitText(kIdsPlugin).c_str(), MB_ICONEXCLAMATION);
    // The divider holds this run's cuts: the dialog ends with its run.
    EndDialog(SUCCEEDED(hr) ? IDOK : IDCANCEL);
}

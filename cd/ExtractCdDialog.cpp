/*
 * Runs the CD extraction dialog. It lists the machine's playable CD drives, reads the chosen
 * drive's track table into a check list of audio tracks, plays one track as a preview through the
 * host's file module, and imports the ticked tracks into documents. An import runs on the dialog's
 * own thread. During loads the engine sends progress reports to OnEngineReport, which lets the
 * Cancel and Close clicks through and hands m_cancel back to the engine. While m_importing is set,
 * refreshes, device changes and closing are only recorded in flags, and Import applies them once
 * it ends. OnInitDialog sets the host's channel split to 0 and OnDestroy restores the saved value.
 */
#include "ExtractCdDialog.h"

#include "AudioRenderer.h"
#include "CommandSupport.h"
#include "DocCommandSupport.h"
#include "ErrorText.h"
#include "ExtractCdRows.h"
#include "FileCommands.h"
#include "GlobalMemory.h"
#include "HelpLauncher.h"
#include "IKvSKsFIO.h"
#include "KsMultiTrackLoader.h"
#include "KvSSException.h"
#include "MarkCommands.h"
#include "MultiTrackDoc.h"
#include "ProgressRecord.h"
#include "Settings.h"
#include "TransactionCommand.h"
#include "ViewGeometry.h"
#include "ViewIds.h"

#include <dbt.h>

#include <cstdio>
#include <vector>

namespace {

// The message whose lParam carries a ProgressRecord; the map below sends it to OnEngineReport.
constexpr UINT kEngineReport = WM_USER + 10;
constexpr UINT kPreviewEvent = 0x536;
constexpr int kTrackType = 11;

// The buffer starts zeroed, so an id with no string gives an empty result; LoadStringA cuts longer
// text at 511 characters.
std::string ResourceText(UINT id)
{
    char text[512] = {};
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CExtractCdDialog, CDialog)
    ON_BN_CLICKED(IDC_CD_SELECT_ALL, OnSelectAll)
    ON_BN_CLICKED(IDC_CD_DESELECT_ALL, OnDeselectAll)
    ON_BN_CLICKED(IDC_CD_REFRESH, OnRefresh)
    ON_CBN_SELCHANGE(IDC_CD_DRIVE, OnRefresh)
    ON_BN_CLICKED(IDC_CD_CANCEL, OnCancelImport)
    ON_BN_CLICKED(IDC_CD_IMPORT_NEW, OnImportNew)
    ON_BN_CLICKED(IDC_CD_IMPORT_ACTIVE, OnImportActive)
    ON_BN_CLICKED(IDC_CD_PREVIEW, OnPreview)
    ON_BN_CLICKED(IDHELP, OnHelp)
    ON_WM_DESTROY()
    ON_WM_DRAWITEM()
    ON_NOTIFY(LVN_ITEMCHANGED, IDC_CD_TRACKS, OnTracksChanged)
    ON_MESSAGE(kEngineReport, OnEngineReport)
    ON_MESSAGE(kPreviewEvent, OnPreviewEvent)
    ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
END_MESSAGE_MAP()

CExtractCdDialog::CExtractCdDialog(CWnd* parent, CdHost& host) : CDialog(IDD, parent), m_host(host) {}

CExtractCdDialog::~CExtractCdDialog()
{
    if (m_images)
        ImageList_Destroy(m_images);
}

void CExtractCdDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Binds m_asOne to the checkbox; Import reads it through UpdateData(TRUE) before it collects
    // the rows.
    DDX_Check(dx, IDC_CD_AS_ONE, m_asOne);
}

BOOL CExtractCdDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The combo box and progress bar are attached, not subclassed, so OnDestroy must detach them;
    // the track list is subclassed so that its own class handles the control.
    m_drives.Attach(::GetDlgItem(m_hWnd, IDC_CD_DRIVE));
    m_tracks.SubclassDlgItem(IDC_CD_TRACKS, this);
    m_progress.Attach(::GetDlgItem(m_hWnd, IDC_CD_PROGRESS));
    FillDriveList();
    std::string last;
    // The stored value is the one-letter string OnDestroy writes. The match ignores case, and the
    // combo's item data holds the letter. With no match, the first drive is kept.
    GetSettingString("Settings", "LastCdDrive", "", &last);
    int select = 0;
    if (!last.empty()) {
        const char letter = char(toupper(static_cast<unsigned char>(last[0])));
        for (int i = 0; i < m_drives.GetCount(); ++i)
            if (char(m_drives.GetItemData(i)) == letter)
                select = i;
    }
    // With no drives listed nothing is selected, so SelectedLetter returns 0 and RefreshTracks
    // reads no table.
    if (m_drives.GetCount())
        m_drives.SetCurSel(select);

    ListView_SetExtendedListViewStyle(m_tracks.m_hWnd, LVS_EX_GRIDLINES);
    RECT client;
    ::GetClientRect(m_tracks.m_hWnd, &client);
    m_tracks.InsertColumn(0, ResourceText(IDS_CD_TRACK_NUMBER).c_str(), LVCFMT_LEFT, 100);
    // The file name column takes the width the other columns leave, but at least 40: a 500-wide
    // client gives 264, and a 250-wide client gives 40.
    m_tracks.InsertColumn(1, ResourceText(IDS_CD_FILENAME).c_str(), LVCFMT_LEFT, client.right - 236 > 40 ? client.right - 236 : 40);
    m_tracks.InsertColumn(2, ResourceText(IDS_CD_LENGTH).c_str(), LVCFMT_RIGHT, 60);
    m_images = ImageList_LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(IDB_CD_CHECK_STATES), 16, 0,
                                    RGB(255, 0, 0), IMAGE_BITMAP, 0);
    // State image 1 (the bitmap's first image) unticked, 2 ticked.
    if (m_images)
        ListView_SetImageList(m_tracks.m_hWnd, m_images, LVSIL_STATE);
    RefreshTracks();
    // Saved here and restored in OnDestroy; the dialog's own loads run with split 0.
    m_savedSplit = m_host.ChannelSplit();
    m_host.SetChannelSplit(0);
    return TRUE;
}

void CExtractCdDialog::OnDrawItem(int id, LPDRAWITEMSTRUCT draw)
{
    if (id == IDC_CD_TRACKS)
        m_tracks.DrawItem(draw);
}

char CExtractCdDialog::SelectedLetter()
{
    const int i = m_drives.GetCurSel();
    // Gives the letter stored as item data, or 0 with no selection; callers take 0 as no drive.
    return i < 0 ? 0 : char(m_drives.GetItemData(i));
}

void CExtractCdDialog::FillDriveList()
{
    m_drives.ResetContent();
    // The shared drive is closed, and each letter is then tried with a local CCdDrive of its own.
    m_drive.Close();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        char root[4];
        // Builds a root path such as "D:\" for GetDriveTypeA. Only CD-ROM drives that open and can
        // play get an entry, with text such as "D: " followed by the device name.
        snprintf(root, sizeof root, "%c:\\", letter);
        if (GetDriveTypeA(root) != DRIVE_CDROM)
            continue;
        try {
            CCdDrive drive;
            if (FAILED(drive.Open(letter)) || !drive.CanPlay())
                continue;
            char text[300];
            snprintf(text, sizeof text, "%c: %s", letter, drive.GetDeviceName().c_str());
            const int item = m_drives.AddString(text);
            m_drives.SetItemData(item, DWORD_PTR(letter));
        } catch (const CKvSSException&) {
            // A drive whose object cannot be made is not listed.
        }
    }
}

void CExtractCdDialog::RefreshTracks()
{
    // A drive chosen or Refresh pressed while tracks are read (the clicks come in with the
    // engine's reports) waits for the import's end, which looks its rows up in the list.
    if (m_importing) {
        m_mediaChanged = true;
        return;
    }
    // A playing preview is stopped before the rows it was started from are replaced.
    StopPreview();
    const char letter = SelectedLetter();
    if (letter) {
        HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
        SetDlgItemText(IDC_CD_STATUS, "");
        // Rows are replaced only when both the open and the table read succeed; otherwise the old
        // rows stay. Data entries are skipped, so a row's item data keeps its table index: with a
        // data track at index 0 and audio at 1 and 2, rows 0 and 1 hold 1 and 2.
        if (SUCCEEDED(m_drive.Open(letter)) && SUCCEEDED(m_drive.ReadTrackTable())) {
            m_tracks.DeleteAllItems();
            int row = 0;
            for (int i = 0; i < int(m_drive.TableSize()); ++i) {
                const CCdTrackEntry& entry = m_drive.GetTrack(i);
                if (!entry.IsAudioType())
                    continue;
                const CdTrackRowTexts texts = TrackRowTexts(entry);
                m_tracks.InsertItem(row, texts.number.c_str());
                m_tracks.SetItemText(row, 1, texts.name.c_str());
                m_tracks.SetItemText(row, 2, texts.length.c_str());
                m_tracks.SetItemData(row, DWORD_PTR(i));
                m_tracks.SetChecked(row, false);
                ++row;
            }
        }
        m_drive.Close();
        SetCursor(cursor);
    }
    // After any refresh every action button is off, and none is ticked. UpdateButtons turns them
    // back on as ticks change, and only an engine report turns on Cancel.
    for (int id : {IDC_CD_IMPORT_NEW, IDC_CD_IMPORT_ACTIVE, IDC_CD_CANCEL, IDC_CD_AS_ONE, IDC_CD_PREVIEW})
        ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
}

void CExtractCdDialog::UpdateButtons()
{
    // Counts the ticked rows; ExtractButtonsFor decides from that count, whether an active
    // document exists and whether a row is selected. During an import the four buttons stay off
    // whatever it returns.
    int ticked = 0;
    for (int row = 0; row < m_tracks.GetItemCount(); ++row) {
        m_tracks.SetItemText(row, 3, "");
        if (m_tracks.IsChecked(row))
            ++ticked;
    }
    const bool selected = ListView_GetNextItem(m_tracks.m_hWnd, -1, LVNI_SELECTED) >= 0;
    const ExtractButtons b = ExtractButtonsFor(ticked, m_host.ActiveDocument() != nullptr, selected);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_IMPORT_NEW), b.importNew && !m_importing);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_IMPORT_ACTIVE), b.importActive && !m_importing);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_AS_ONE), b.asOne && !m_importing);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_PREVIEW), b.preview && !m_importing);
}

void CExtractCdDialog::OnTracksChanged(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Only state changes, such as ticks and selection, recompute the buttons; text changes do not.
    if (change->uChanged & LVIF_STATE)
        UpdateButtons();
    *result = 0;
}

void CExtractCdDialog::SetTicks(bool ticked)
{
    for (int row = 0; row < m_tracks.GetItemCount(); ++row)
        m_tracks.SetChecked(row, ticked);
}

void CExtractCdDialog::OnSelectAll()
{
    SetTicks(true);
}

void CExtractCdDialog::OnDeselectAll()
{
    SetTicks(false);
}

void CExtractCdDialog::OnRefresh()
{
    RefreshTracks();
}

void CExtractCdDialog::OnCancelImport()
{
    // Import's loop checks this before each track, and OnEngineReport passes it to the engine
    // during a load.
    m_cancel = 1;
}

void CExtractCdDialog::OnCancel()
{
    // Close (or Esc) while tracks are read stops the import; the dialog goes once it has ended.
    if (m_importing) {
        m_cancel = 1;
        m_closeWhenDone = true;
        return;
    }
    CDialog::OnCancel();
}

// The import runs on this thread, which reads no input meanwhile: the clicks given to Cancel
// and Close since the last report are taken here, so that they can stop it.
void CExtractCdDialog::TakeStopClicks()
{
    // Only messages sent to these two buttons' own windows are removed, so input elsewhere in the
    // dialog stays queued until the import returns.
    for (int id : {IDC_CD_CANCEL, IDCANCEL}) {
        HWND button = ::GetDlgItem(m_hWnd, id);
        MSG msg;
        while (button && ::PeekMessageA(&msg, button, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

void CExtractCdDialog::OnHelp()
{
    HelpLauncher help;
    help.ShowTopic(116, 0);
}

void CExtractCdDialog::StopPreview()
{
    // m_preview is 0 when nothing plays; stopping puts the button's idle label back.
    if (!m_preview)
        return;
    if (IKvSKsFIO* fio = m_host.FileModule())
        fio->StopPreview();
    SetDlgItemText(IDC_CD_PREVIEW, ResourceText(20371).c_str());
    m_preview = 0;
}

void CExtractCdDialog::OnPreview()
{
    if (m_preview) {
        StopPreview();
        return;
    }
    // Without a sound output there is nothing to play on: said in the program's words, not
    // the wave device's.
    if (!CanCreateAudioRenderer()) {
        m_host.ShowErrorBox(kKvErrorNoPlaybackDevice);
        return;
    }
    // A preview uses the selected row, not the ticks; without a selection or a file module the
    // click does nothing.
    const int row = ListView_GetNextItem(m_tracks.m_hWnd, -1, LVNI_SELECTED);
    IKvSKsFIO* fio = m_host.FileModule();
    if (row < 0 || !fio)
        return;
    // The row's item data gives the table index, and the path is built from the drive letter and
    // that entry's track number.
    const CCdTrackEntry& entry = m_drive.GetTrack(int(m_tracks.GetItemData(row)));
    const HRESULT hr = fio->PlayPreview(m_hWnd, CdTrackPath(SelectedLetter(), entry.GetTrackNumber()).c_str());
    if (FAILED(hr)) {
        m_host.ShowErrorBox(hr);
        return;
    }
    // The new label and m_preview = 1 make the next click stop the preview.
    SetDlgItemText(IDC_CD_PREVIEW, ResourceText(20372).c_str());
    m_preview = 1;
}

LRESULT CExtractCdDialog::OnPreviewEvent(WPARAM, LPARAM)
{
    IKvSKsFIO* fio = m_host.FileModule();
    LONG code = 0;
    LONG_PTR a = 0, b = 0;
    // Drains every pending event until GetNextEvent stops returning S_OK. An event of code 1
    // during a preview resets the button, so a finished track leaves it ready to play again.
    while (fio && fio->GetNextEvent(&code, &a, &b, 0) == S_OK)
        if (code == 1 && m_preview) {
            SetDlgItemText(IDC_CD_PREVIEW, ResourceText(20371).c_str());
            m_preview = 0;
        }
    return 0;
}

LRESULT CExtractCdDialog::OnEngineReport(WPARAM state, LPARAM data)
{
    auto* report = reinterpret_cast<ProgressRecord*>(data);
    if (!report)
        return 0;
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_CANCEL), (report->flags & 1) == 0);
    // The bar moves only for states 2 and 3 with a value from 0 to 100; any other report leaves it
    // where it is.
    if ((state == 2 || state == 3) && report->value >= 0 && report->value <= 100)
        m_progress.SetPos(report->value);
    if (m_importing)
        TakeStopClicks();
    // Only the Cancel of a running import stops the engine; a preview is never cancelled here.
    report->cancel = m_importing && m_cancel ? 1 : 0;
    return 0;
}

void CExtractCdDialog::OnImportNew()
{
    Import(true);
}

void CExtractCdDialog::OnImportActive()
{
    Import(false);
}

void CExtractCdDialog::Import(bool newWindow)
{
    // Pulls the as-one checkbox into m_asOne for this import.
    UpdateData(TRUE);
    std::vector<int> rows;
    for (int row = 0; row < m_tracks.GetItemCount(); ++row) {
        m_tracks.SetItemText(row, 3, "");
        if (m_tracks.IsChecked(row))
            rows.push_back(row);
    }
    if (rows.empty())
        return;
    StopPreview();
    // m_cancel stays 1 outside imports; it is cleared only for the length of this loop.
    m_cancel = 0;
    m_importing = true;
    UpdateButtons();
    // The hint holds for each load below and is reset to -1 after the loop.
    m_host.SetFileTypeHint(kTrackType);
    const char letter = SelectedLetter();
    CNyMultiTrackDoc* first = nullptr;
    int anchor = -1;
    bool loaded = false;
    // A Cancel click, Close or a cancelled progress box sets m_cancel, and the loop stops before
    // the next track.
    for (size_t k = 0; k < rows.size() && !m_cancel; ++k) {
        m_importRow = rows[k];
        char status[32];
        // Shows the position in the ticked rows, for example "2/5" for the second of five.
        snprintf(status, sizeof status, "%d/%d", int(k + 1), int(rows.size()));
        SetDlgItemText(IDC_CD_STATUS, status);
        const CCdTrackEntry& entry = m_drive.GetTrack(int(m_tracks.GetItemData(rows[k])));
        const std::string path = CdTrackPath(letter, entry.GetTrackNumber());
        CNyMultiTrackDoc* document = nullptr;
        // As one track, a new window is made until a track is in it.
        const bool made = newWindow && (!m_asOne || !loaded);
        if (made)
            document = m_host.NewDocument();
        else
            document = m_asOne && first ? first : m_host.ActiveDocument();
        // The host gave no document, so this track is skipped.
        if (!document)
            continue;
        if (!m_asOne || !loaded) {
            if (newWindow) {
                char title[32];
                snprintf(title, sizeof title, "Track%02d", entry.GetTrackNumber());
                document->SetTitle(title);
            }
            ComRef<IUnknown> command;
            int loadStatus = 0;
            // Loaded as a new track: a new window's empty default tracks keep their own channels.
            if (!document->LoadFile(path.c_str(), 1, &loadStatus, command.Out())) {
                // Cancel in the progress box ends the import, not only this track.
                if (m_host.LoadCancelled())
                    m_cancel = 1;
                // The window made for the track would stay empty.
                if (made)
                    document->OnCloseDocument();
                continue;
            }
            ComRef<IEditCommand> edit = QueryCom<IEditCommand>(command.Get());
            if (edit && document->GetHistory()) {
                document->GetHistory()->Add(edit.Get(), TRUE);
                // The title shows the window unsaved, as after any edit; a new window's title
                // was made before its load.
                document->SyncModifiedWithHistory();
                document->UpdateFrameCounts();
            }
            // The track the load created; in a document of mono tracks the left one of its pair.
            anchor = document->GetLeadTrack();
            if (document->GetTrackChannels(anchor) == 1 && anchor > 0)
                --anchor;
            first = document;
            loaded = true;
        } else if (!AppendToAnchor(document, anchor, path)) {
            continue;
        }
        // Puts an empty selection at the start of the document.
        document->SetSelectionRange(0, 0, TRUE);
        // The whole track in sight, not the new window's first few milliseconds: the view's
        // Fit to Window, as after a recovery.
        if (auto* view = dynamic_cast<CWnd*>(document->GetMultiTrackView()); view && view->m_hWnd)
            view->SendMessage(WM_COMMAND, kCmdFitToWindow, 0);
        document->UpdateAllViews(nullptr);
    }
    // After the loop: documents are updated, the hint is reset, m_cancel goes back to 1 and no row
    // is being imported.
    m_host.UpdateAllDocuments();
    m_host.SetFileTypeHint(-1);
    m_importing = false;
    m_cancel = 1;
    m_importRow = -1;
    // The engine's reports enabled Cancel; with the import over there is nothing to stop.
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_CD_CANCEL), FALSE);
    UpdateButtons();
    // A drive rebuild takes priority over a track refresh, because RebuildDrives itself rereads
    // the tracks when a drive is still selected.
    if (m_drivesChanged)
        RebuildDrives();
    else if (m_mediaChanged)
        RefreshTracks();
    m_drivesChanged = m_mediaChanged = false;
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        // Carries out the close that OnCancel put off during the import.
        EndDialog(IDCANCEL);
    }
}

bool CExtractCdDialog::AppendToAnchor(CNyMultiTrackDoc* document, int anchor, const std::string& path)
{
    IKvSKsFIO* fio = m_host.FileModule();
    // Anchor -1 means no track of this import has loaded yet, so there is nothing to append to.
    if (!fio || anchor < 0)
        return false;
    FileInfoRecord record{};
    // A track whose rate or bits differ from the document's is refused without a message.
    if (FAILED(fio->QueryFileInfo(m_hWnd, path.c_str(), kTrackType, 1, &record)))
        return false;
    if (record.samplesPerSec != document->GetSamplesPerSec() || record.bitsPerSample != document->GetBitsPerSample())
        return false; // the first track gave the document the disc's format
    // A document of mono tracks holds the disc's two channels on two tracks.
    const bool split = document->GetTrackChannels(anchor) == 1;
    char* names = nullptr;
    void* markers = nullptr;
    void* loop = nullptr;
    LONG files = 0, channels = 0;
    WORD markerCount = 0;
    // The conversion writes track files. Names come back as 2*files fixed-size entries of
    // kFioNameLength, and each file takes the pair at 2k and 2k+1. The markers and loop are freed
    // unused.
    HRESULT hr = fio->ConvertToTrackFiles(m_hWnd, path.c_str(), &record, nullptr, &names, 0, &files, &channels,
                                          &markerCount, &markers, &loop, split ? 1 : 0, 2);
    GlobalUnlockFree(markers);
    GlobalUnlockFree(loop);
    std::vector<std::string> fileNames;
    for (LONG i = 0; names && i < 2 * files; ++i)
        fileNames.emplace_back(names + size_t(i) * kFioNameLength);
    GlobalUnlockFree(names);
    // When the conversion fails or the files would reach past the last track, every file written
    // is deleted. Example: anchor 4, two files and five tracks give 6 > 5, which is refused.
    if (FAILED(hr) || files < 1 || anchor + files > document->GetTrackCount()) {
        for (const std::string& name : fileNames)
            DeleteFileA(name.c_str());
        return false;
    }
    ComRef<TransactionCommand> transaction(NewCommand<TransactionCommand>(ResourceText(21024).c_str()));
    IEditCommand* group = static_cast<IEditCommand*>(transaction.Get());
    try {
        // The anchor track's extent, so the new audio starts where it ends; all files of a pair
        // use the same position.
        const int64_t position = document->GetTrackExtent(anchor, 1);
        CommandDocument* doc = document;
        for (LONG k = 0; k < files; ++k) {
            MtFileItemRecord request{};
            lstrcpynA(request.path, path.c_str(), sizeof request.path);
            // With split, track numbers are 1 and 2 for the pair; without it, 0. When the
            // conversion reports no channel count, 2 is used.
            request.trackNumber = WORD(split ? k + 1 : 0);
            request.channels = WORD(channels ? channels : 2);
            request.bitsPerSample = document->GetBitsPerSample();
            request.samplesPerSec = document->GetSamplesPerSec();
            ComRef<IMtItemList> items;
            ThrowIfFailed(MtEngine::CreateItemList(items));
            ThrowIfFailed(items->AddFileItem(&request, fileNames[size_t(2 * k)].c_str(),
                                             fileNames[size_t(2 * k + 1)].c_str(), 0));
            ThrowIfFailed(items->ResetItems(0));
            ComRef<IUnknown> item;
            LONG id = 0;
            ThrowIfFailed(items->NextItem(item.Out(), &id));
            // File k goes on track anchor+k; each command runs at once and joins the group.
            doccmd::RunAndAppend(group,
                                 doccmd::MakeCommand<OpenFileCommand>(doc, anchor + int(k), position, 0, item.Get()).Get());
        }
        // Puts a mark at the join on the anchor track.
        doccmd::RunAndAppend(group, doccmd::MakeCommand<AddMarkCommand>("", doc, anchor, position, 0).Get());
    } catch (const CKvSSException& e) {
        // Commands already run in the group are undone, so a failed append leaves the document and
        // its history unchanged.
        group->Undo();
        m_host.ShowErrorBox(e.m_hr);
        return false;
    }
    // The whole append becomes one undo step.
    if (document->GetHistory())
        document->GetHistory()->Add(group, TRUE);
    document->SetModifiedFlag(TRUE);
    return true;
}

void CExtractCdDialog::RebuildDrives()
{
    // The selection is kept by letter. If that drive is gone nothing is selected, and the track
    // rows are left as they were.
    const char selected = SelectedLetter();
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    FillDriveList();
    m_drives.SetCurSel(-1);
    for (int i = 0; i < m_drives.GetCount(); ++i)
        if (char(m_drives.GetItemData(i)) == selected)
            m_drives.SetCurSel(i);
    if (SelectedLetter())
        RefreshTracks();
    SetCursor(cursor);
}

LRESULT CExtractCdDialog::OnDeviceChange(WPARAM event, LPARAM data)
{
    // The import looks its next rows up in the list and the drive's table: while it runs, both
    // stay as it found them (the message comes in while a track is read).
    bool concerns = false;
    // Only volume arrivals and removals are examined; MediaChangeConcerns decides from their unit
    // mask and flags whether the selected drive is affected.
    if ((event == DBT_DEVICEARRIVAL || event == DBT_DEVICEREMOVECOMPLETE) && data) {
        const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
        if (header->dbch_devicetype == DBT_DEVTYP_VOLUME) {
            const auto* volume = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(data);
            concerns = MediaChangeConcerns(header->dbch_devicetype, volume->dbcv_flags, volume->dbcv_unitmask,
                                           SelectedLetter());
        }
    }
    // During an import, changes are only recorded; afterwards Import rebuilds the drive list or
    // refreshes the tracks.
    if (m_importing) {
        m_drivesChanged = m_drivesChanged || event == DBT_DEVNODES_CHANGED;
        m_mediaChanged = m_mediaChanged || concerns;
    } else if (event == DBT_DEVNODES_CHANGED) {
        RebuildDrives();
    } else if (concerns) {
        RefreshTracks();
    }
    return TRUE;
}

void CExtractCdDialog::OnDestroy()
{
    StopPreview();
    // Saves the selected letter for the next OnInitDialog, gives back the host's channel split,
    // and detaches the attached controls before the base class runs.
    const char letter = SelectedLetter();
    const char text[2] = {letter, 0};
    SetSettingString("Settings", "LastCdDrive", text);
    m_host.SetChannelSplit(m_savedSplit);
    m_drives.Detach();
    m_progress.Detach();
    CDialog::OnDestroy();
}

// The dialog of the document's Save As and Export, fed by the file module's save formats.
#include "ComRef.h"
#include "DocumentHost.h"
#include "FileNames.h"
#include "SaveFormatConverter.h"
#include "FwApp.h"
#include "GlobalMemory.h"
#include "MultiTrackDoc.h"
#include "ResourceModule.h"
#include "SaveDlg.h"
#include "Settings.h"

#include <cstdio>
#include <cstring>

namespace {

// String resource loaded from the resource module when a save would hold more channels than the
// format allows.
constexpr UINT kIdsTooManyTracks = 20245;

bool IsProjectCode(int code)
{
    // Codes 0, 1 and 20 are project formats; mode 1 lists only these, and the other modes list
    // only the rest.
    return code == 0 || code == 1 || code == 20;
}

// "Name|*.a;*.b|" for one entry.
std::string FilterOf(const FileFormatEntry& entry)
{
    std::string patterns, extensions(entry.extensions);
    // The bound "at <= size" lets the last item, after the final ";", be handled. Empty items are
    // skipped, so "wav;;bwf" gives "*.wav;*.bwf" and the entry becomes "Wave|*.wav;*.bwf|".
    for (size_t at = 0; at <= extensions.size();) {
        size_t end = extensions.find(';', at);
        if (end == std::string::npos)
            end = extensions.size();
        if (end > at)
            patterns += (patterns.empty() ? "*." : ";*.") + extensions.substr(at, end - at);
        at = end + 1;
    }
    return std::string(entry.description) + "|" + patterns + "|";
}

// The attribute object the written file takes its information entries from: a copy of the
// document's, or an empty one of the file module's.
ComRef<IUnknown> WrittenAttributes(CNyMultiTrackDoc* document, IKvSKsFIO* fio)
{
    ComRef<IUnknown> copy;
    // A clone is taken when the document has attributes. If it has none or the clone fails, the
    // file module supplies an empty object.
    if (ComRef<IKvSFileAttributes> own = QueryCom<IKvSFileAttributes>(document->GetDocumentAttributes()))
        own->Clone(copy.Out());
    if (!copy)
        fio->GetFileAttributes(nullptr, nullptr, copy.Out());
    return copy;
}

// The first character goes in the lowest byte, so "DISP" has 'D' in bits 0-7.
constexpr uint32_t FourCC(const char (&id)[5])
{
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

// The title (DISP) is also the file's name (INAM) when it has none: readers of the file's
// information list show that one as its title. A name that was only the old title's copy
// follows a changed title, else readers would go on showing the old one.
std::vector<FioInfoEntry> WithTitleAsName(const std::vector<FioInfoEntry>& before, std::vector<FioInfoEntry> entries)
{
    // Entries with empty text count as absent.
    auto find = [](const std::vector<FioInfoEntry>& list, uint32_t id) -> const FioInfoEntry* {
        for (const FioInfoEntry& e : list)
            if (e.id == id && e.text[0])
                return &e;
        return nullptr;
    };
    const FioInfoEntry* oldTitle = find(before, FourCC("DISP"));
    const FioInfoEntry* oldName = find(before, FourCC("INAM"));
    const FioInfoEntry* title = find(entries, FourCC("DISP"));
    for (FioInfoEntry& e : entries) {
        // Only the first non-empty INAM is looked at. It is rewritten to the new title, or to
        // empty text when there is no title, only when the old name equalled the old title and the
        // name is unchanged.
        if (e.id != FourCC("INAM") || !e.text[0])
            continue;
        const bool copiedTitle = oldTitle && oldName && std::strcmp(oldName->text, oldTitle->text) == 0 &&
                                 std::strcmp(e.text, oldName->text) == 0;
        if (copiedTitle)
            std::snprintf(e.text, sizeof e.text, "%s", title ? title->text : "");
        return entries;
    }
    // With no name, a copy of the title is added, but only while the list is below
    // kFioMaxInfoEntries.
    if (title && entries.size() < kFioMaxInfoEntries) {
        FioInfoEntry name = *title;
        name.id = FourCC("INAM");
        entries.push_back(name);
    }
    return entries;
}

} // namespace

BOOL RunSaveAsDialog(CNyMultiTrackDoc* document, int mode, SaveAsChoice* choice)
{
    IKvSKsFIO* fio = GetDocumentHost().FileModule();
    // The dialog is not shown without a file module or a document.
    if (!fio || !document)
        return FALSE;
    LONG count = 0;
    FileFormatEntry* table = nullptr;
    if (FAILED(fio->GetSaveFormats(document->IsMultichannel(), &count, &table)))
        return FALSE;
    std::vector<FileFormatEntry> formats;
    std::string filter;
    // This is a 1-based index into formats; it stays at the first entry when no format matches the
    // document's type.
    int selected = 1;
    for (LONG i = 0; i < count; ++i) {
        const FileFormatEntry& entry = table[i];
        const bool project = IsProjectCode(entry.type);
        if ((mode == 1) != project)
            continue;
        // A multichannel document's project list keeps only code 20.
        if (mode == 1 && document->IsMultichannel() && entry.type != 20)
            continue;
        formats.push_back(entry);
        filter += FilterOf(entry);
        // A multichannel document of type 14 preselects code 5.
        if (entry.type == document->GetFileType() ||
            (document->IsMultichannel() && document->GetFileType() == 14 && entry.type == 5))
            selected = int(formats.size());
    }
    if (table)
        GlobalUnlockFree(table);
    // The extra "|" ends the filter, as in "A|*.a||".
    filter += "|";
    // The document's title without the modified mark, before its extension.
    std::string name = static_cast<const char*>(document->GetTitle());
    // For example, "Song.wav *" becomes "Song.wav", then "Song". Text from ";" on is also dropped.
    size_t mark = name.find(" *");
    if (mark != std::string::npos)
        name.resize(mark);
    name = name.substr(0, name.find(';'));
    if (name.find_last_of('.') != std::string::npos)
        name.resize(name.find_last_of('.'));
    std::string folder;
    // This folder is combined with the name to form the dialog's initial path.
    GetSettingString("Settings", "LastSaveDir", "", &folder);
    folder = WithTrailingSeparator(folder);
    // The file's information entries start as the document's; the dialog edits its own copy.
    ComRef<IUnknown> attributes = WrittenAttributes(document, fio);
    // The entries are copied before the dialog opens, so WithTitleAsName can compare the edited
    // list with the original one.
    std::vector<FioInfoEntry> info;
    if (ComRef<IKvSFileAttributes> own = QueryCom<IKvSFileAttributes>(attributes.Get())) {
        WORD count = 0;
        void* block = nullptr;
        if (SUCCEEDED(own->GetInfoEntries(&count, &block)) && block) {
            const auto* first = static_cast<const FioInfoEntry*>(block);
            info.assign(first, first + count);
            GlobalUnlockFree(block);
        }
    }
    ComRef<IFormatConverter> converter(CreateFormatConverter(document->GetSamplesPerSec(), document->GetStoredBits(),
                                                             document->GetFileInfo().formatTag,
                                                             WORD(document->GetTotalChannels())));
    CSaveDlg dialog(mode, document, filter.c_str(), (folder + name).c_str());
    dialog.SetFormats(converter.Get(), formats, selected);
    dialog.SetInfoEntries(info);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    choice->path = static_cast<const char*>(dialog.GetPathName());
    choice->type = dialog.GetFormatCode();
    choice->formatLoss = dialog.IsMixdown();
    choice->mixAll = dialog.IsMixAll();
    for (const FileFormatEntry& entry : formats)
        if (entry.type == choice->type) {
            choice->description = entry.description;
            choice->extensions = entry.extensions;
            break;
        }
    if (IOutputFormatSettings* settings = dialog.GetSettings()) {
        settings->GetWaveFormat(&choice->waveFormat);
        choice->options = settings->GetOptionWord();
    }
    // The edited entries go back into the attributes object, which the choice then carries to the
    // write.
    if (ComRef<IKvSFileAttributes> written = QueryCom<IKvSFileAttributes>(attributes.Get())) {
        std::vector<FioInfoEntry> entries = WithTitleAsName(info, dialog.InfoEntries());
        written->SetInfoEntries(WORD(entries.size()), entries.empty() ? nullptr : entries.data());
        choice->attributes = attributes;
    }
    // This applies to formats that are not projects, not code 3 and not mixdown. Channels are
    // summed over all tracks, and more than 6 (multichannel) or 2 is refused; for example, two
    // stereo tracks in a stereo document give 4, so the save stops.
    if (!IsProjectCode(choice->type) && choice->type != 3 && !choice->formatLoss) {
        int channels = 0;
        for (int i = 0; i < document->GetTrackCount(); ++i)
            channels += document->GetTrackChannels(i);
        if (channels > (document->IsMultichannel() ? 6 : 2)) {
            char text[256] = {};
            LoadStringA(GetResourceModule(), kIdsTooManyTracks, text, sizeof(text));
            AfxMessageBox(text, MB_ICONEXCLAMATION);
            return FALSE;
        }
    }
    // Mode 2 leaves LastSaveDir unchanged; the folder is stored without its trailing separator.
    if (mode != 2) {
        size_t slash = LastPathSeparator(choice->path);
        if (slash != std::string::npos)
            SetSettingString("Settings", "LastSaveDir", choice->path.substr(0, slash).c_str());
    }
    return TRUE;
}

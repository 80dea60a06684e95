/*
 * Fills a range of one track with an engine item. Do saves the track's content before the edit and
 * selects the track afterwards. PutItem and GetItem carry the item in the journal record as the
 * engine's item record, which is looked up again in the engine's temporary store on load. OnLoaded
 * adopts the item's format before replaying Do.
 */
#include "ClipCommands.h"

#include "CommandSupport.h"
#include "KsMultiTrackLoader.h"
#include "OperationEdge.h"

// Shares the caller's item, adding a reference, and passes no item on to the base.
CreateClipCommand::CreateClipCommand(const char* name, CommandDocument* document, int trackIndex, int64_t start,
                                     int64_t length, IUnknown* item)
    : RecordedCommand(name, document, trackIndex, start, length, nullptr), m_item(ComRef<IUnknown>::Share(item))
{
}

HRESULT CreateClipCommand::Edit(IMtTrack* track, int64_t start, int64_t length)
{
    return track->FillRange(m_item.Get(), start, length);
}

HRESULT CreateClipCommand::Do()
{
    return RunAtEdge([&] {
        ComRef<IMtTrack> track = GetTrack();
        // The content is saved before Edit changes it, so the state being saved is the one before
        // the fill.
        ThrowIfFailed(SaveTrackContent());
        HRESULT hr = ThrowIfFailed(Edit(track.Get(), m_range.start, m_range.end - m_range.start));
        m_document->SetTrackSelected(m_trackIndex, TRUE);
        return hr;
    });
}

HRESULT CreateClipCommand::OnLoaded()
{
    return RunAtEdge([&] {
        // A document emptied of its sound took the format of a file imported into it outside
        // the edits: the item replayed here is the journal's only word of it.
        MtFileItemRecord info{};
        ComRef<IMtItem> item = QueryCom<IMtItem>(m_item.Get());
        // A zero sample rate means the item reported no format, and the document's format is left
        // as it is.
        if (item && SUCCEEDED(item->GetInfo(&info)) && info.samplesPerSec)
            m_document->TakeFormatOfSound(info.bitsPerSample, info.samplesPerSec);
        return Do();
    });
}

void CreateClipCommand::PutItem(uint8_t* at) const
{
    ComRef<IMtItem> item = QueryCom<IMtItem>(m_item.Get());
    if (!item)
        throw CKvSSException(E_NOINTERFACE);
    MtFileItemRecord info{};
    ThrowIfFailed(item->GetInfo(&info));
    // Writes the whole record at at; the caller must leave sizeof(MtFileItemRecord) bytes there.
    std::memcpy(at, &info, sizeof info);
}

void CreateClipCommand::GetItem(const uint8_t* at)
{
    MtFileItemRecord info{};
    std::memcpy(&info, at, sizeof info);
    // The path read from the journal is forced to end within its buffer before the lookup uses it.
    info.path[sizeof info.path - 1] = 0;
    ComRef<IMtTempStore> store;
    ThrowIfFailed(MtEngine::CreateTempStore(store));
    ComRef<IUnknown> item;
    // Only S_OK together with a non-null item counts; S_FALSE and other success codes are thrown
    // as E_FAIL.
    if (store->LookupTrack(&info, item.Out(), 1) != S_OK || !item)
        throw CKvSSException(E_FAIL);
    m_item = std::move(item);
}

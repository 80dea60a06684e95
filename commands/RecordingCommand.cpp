/*
 * Places recorded takes into the document, each over the selection captured when the command was
 * made. A take whose track is missing, or whose size cannot be read, gets a new appended track in
 * a group of its own. Each take's file is opened onto its track by a child OpenFileCommand. Do
 * copies the engine's take list into one of its own so later journal writes still name the takes.
 * PutList writes each take's info and track index as a fixed-size record, and GetList rebuilds the
 * take list from such records, skipping empty files.
 */
#include "FileCommands.h"

#include "CommandSupport.h"
#include "ErrorText.h"
#include "KsMultiTrackLoader.h"
#include "OperationEdge.h"
#include "TrackCommands.h"

RecordingCommand::RecordingCommand(CommandDocument* document, IMtItemList* takes)
    : m_document(document), m_takes(ComRef<IMtItemList>::Share(takes))
{
    // The selection is taken at construction, not at Do, and Undo restores exactly this range.
    document->GetOrderedSelection(&m_range.start, &m_range.end);
}

HRESULT RecordingCommand::Do()
{
    return RunAtEdge([&] {
        if (!m_takes || m_takes->IsEmpty())
            throw CKvSSException(kErrNothingToDo);
        HRESULT last = S_OK;
        try {
            m_document->SetTrackSelected(-1, FALSE);
            int count = m_document->GetTrackCount();
            IMtTrackSet* set = m_document->GetTrackSet();
            if (!set)
                throw CKvSSException(E_POINTER);
            // The list is rewound so NextItem starts from its first take.
            ThrowIfFailed(m_takes->ResetItems(0));
            // The takes come in the engine's list, emptied once the step is made: an Undo and
            // Redo write the step to the journal again, and it must still name its takes then.
            ComRef<IMtItemList> own;
            ThrowIfFailed(MtEngine::CreateItemList(own));
            int64_t replaced = Magnitude(m_range.end, m_range.start);
            ComRef<IUnknown> item;
            LONG trackId = -1;
            while (m_takes->NextItem(item.Out(), &trackId) == S_OK) {
                // Each take is copied into the command's own list before it is placed.
                ThrowIfFailed(own->AddItem(item.Get(), trackId));
                LONG index = -1;
                // A track id with no track counts as index -1, so the take gets a new track.
                if (FAILED(set->TrackIdToIndex(trackId, &index)))
                    index = -1;
                ComRef<IMtItem> take = QueryCom<IMtItem>(item.Get());
                if (!take)
                    throw CKvSSException(E_NOINTERFACE);
                LONGLONG bytes = 0;
                HRESULT sized = take->GetSize(&bytes);
                MtFileItemRecord info{};
                take->GetInfo(&info);
                // Only takes whose size could be read count toward m_recorded, the longest take,
                // which sets the selection after Do.
                if (sized == S_OK)
                    m_recorded = std::max(m_recorded, ItemFrames(take.Get()));
                // A new track is used when the size is unknown or the index falls outside the
                // current track count.
                if (sized != S_OK || index < 0 || index >= count) {
                    auto* insert = NewCommand<InsertTrackCommand>(nullptr, m_document, info.channels, -1);
                    DoAndAddChild(this, insert);
                    // The engine makes it in group 0, which every take would share: muting or
                    // soloing one take would take the others along.
                    m_document->SetTrackGroup(insert->Track(), m_document->GetFreeGroupNumber());
                    // The count is refreshed so later takes are checked against the grown set, and
                    // the new track is the last one.
                    count = m_document->GetTrackCount();
                    index = count - 1;
                }
                auto* open = NewCommand<OpenFileCommand>(m_document, index, m_range.start, replaced, item.Get());
                // held keeps the child alive while it runs. If Add refuses it, the child is not in
                // the group, so it is undone here directly.
                ComRef<IEditCommand> held(static_cast<IEditCommand*>(open));
                last = ThrowIfFailed(open->Do());
                HRESULT added = Add(open);
                if (FAILED(added)) {
                    open->Undo();
                    throw CKvSSException(added);
                }
            }
            // The command's own list replaces the engine's only after every take is placed.
            m_takes = std::move(own);
        } catch (...) {
            // Any failure undoes the children already added, newest first, and then rethrows.
            UndoChildrenBackwards(this);
            throw;
        }
        m_document->SetSelectionRange(m_range.start, m_range.start + m_recorded, FALSE);
        return last;
    });
}

HRESULT RecordingCommand::Redo()
{
    return RunAtEdge([&] {
        m_document->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Redo());
        m_document->SetSelectionRange(m_range.start, m_range.start + m_recorded, FALSE);
        return S_OK;
    });
}

HRESULT RecordingCommand::Undo()
{
    return RunAtEdge([&] {
        m_document->SetTrackSelected(-1, FALSE);
        ThrowIfFailed(CommandGroup::Undo());
        m_document->SetSelectionRange(m_range.start, m_range.end, FALSE);
        return S_OK;
    });
}

size_t RecordingCommand::ListCount()
{
    LONG count = 0;
    if (m_takes && FAILED(m_takes->GetCount(&count)))
        count = 0;
    // A failed or negative count gives 0 records.
    return count > 0 ? size_t(count) : 0;
}

void RecordingCommand::PutList(uint8_t* first, size_t count)
{
    static_assert(Take::Fields().Sound(), "every field inside the take, over no other");
    if (!m_takes)
        return;
    ThrowIfFailed(m_takes->ResetItems(0));
    ComRef<IUnknown> item;
    LONG trackId = -1;
    IMtTrackSet* set = m_document ? m_document->GetTrackSet() : nullptr;
    // Writing stops at count records or at the list's end, whichever comes first. Record i goes at
    // first + kTakeSize*i.
    for (size_t i = 0; i < count && m_takes->NextItem(item.Out(), &trackId) == S_OK; ++i) {
        ComRef<IMtItem> data = QueryCom<IMtItem>(item.Get());
        if (!data)
            throw CKvSSException(E_NOINTERFACE);
        Take take;
        ThrowIfFailed(data->GetInfo(&take.info));
        LONG index = -1;
        // With no track set, or an id that no longer maps to a track, the record stores index -1.
        if (!set || FAILED(set->TrackIdToIndex(trackId, &index)))
            index = -1;
        take.trackIndex = index;
        Take::Fields().Put(take, first + kTakeSize * i);
    }
}

void RecordingCommand::GetList(const uint8_t* first, size_t count)
{
    ComRef<IMtItemList> takes;
    ThrowIfFailed(MtEngine::CreateItemList(takes));
    ComRef<IMtTempStore> store;
    ThrowIfFailed(MtEngine::CreateTempStore(store));
    IMtTrackSet* set = m_document->GetTrackSet();
    for (size_t i = 0; i < count; ++i) {
        Take take;
        Take::Fields().Get(take, first + kTakeSize * i);
        // The last byte of the path is forced to zero so the path is a terminated string whatever
        // bytes were read.
        take.info.path[sizeof take.info.path - 1] = 0;
        // A take armed and never released left an empty file: it holds no sound.
        WIN32_FILE_ATTRIBUTE_DATA file{};
        const bool exists = ::GetFileAttributesExA(take.info.path, GetFileExInfoStandard, &file) != FALSE;
        // An existing zero-byte file is skipped, while a missing file goes on to the lookup and is
        // reported as not found.
        if (exists && file.nFileSizeLow == 0 && file.nFileSizeHigh == 0)
            continue;
        // A take whose file is gone is named as such, not as a failure of no kind.
        ComRef<IUnknown> item;
        if (store->LookupTrack(&take.info, item.Out(), 1) != S_OK || !item)
            throw CKvSSException(exists ? E_FAIL : kKvErrorFileNotFound);
        LONG id = -1;
        // A stored index of -1, or one with no track now, gives id -1.
        if (take.trackIndex < 0 || !set || FAILED(set->TrackIndexToId(take.trackIndex, &id)))
            id = -1;
        ThrowIfFailed(takes->AddItem(item.Get(), id));
    }
    // The list built from the records replaces the current one only after every record is read.
    m_takes = std::move(takes);
}

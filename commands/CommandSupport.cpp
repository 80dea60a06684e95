/*
 * Shared helpers of the edit commands: finding a journal's document from its user value, adding
 * children to a group with or without running them first, undoing a group's children in reverse,
 * counting an item's frames from its byte size and format, and scaling frame counts between rates.
 * Failed lookups, adds and size reads leave through CKvSSException.
 */
#include "CommandSupport.h"

#include "FwApp.h"

CommandDocument* JournalDocument(IJournalFile* stream)
{
    if (!stream)
        throw CKvSSException(E_POINTER);
    UINT_PTR value = 0;
    ThrowIfFailed(stream->GetUserValue(&value));
    // A zero user value means no document was attached, so it is thrown rather than cast to a null
    // pointer.
    if (!value)
        throw CKvSSException(E_POINTER);
    return reinterpret_cast<CommandDocument*>(value);
}

void AddChild(ICommandList* group, IEditCommand* child)
{
    ComRef<IEditCommand> held(child);
    ThrowIfFailed(group->Add(child));
}

void DoAndAddChild(ICommandList* group, IEditCommand* child)
{
    ComRef<IEditCommand> held(child);
    // The child runs before it joins the group; if Add then fails, the child is undone so its
    // change does not stay behind outside the group.
    ThrowIfFailed(child->Do());
    HRESULT hr = group->Add(child);
    if (FAILED(hr)) {
        child->Undo();
        throw CKvSSException(hr);
    }
}

void UndoChildrenBackwards(ICommandList* group)
{
    UINT count = 0;
    group->GetCount(&count);
    // i-- > 0 walks from count-1 down to 0: with 3 children it visits 2, 1, 0, and with 0 children
    // the body never runs.
    for (UINT i = count; i-- > 0;) {
        ComRef<IEditCommand> child;
        if (SUCCEEDED(group->GetAt(i, child.Out())) && child)
            child->Undo();
    }
    group->Clear();
}

int64_t ItemFrames(IMtItem* item, MtFileItemRecord* info)
{
    LONGLONG bytes = 0;
    ThrowIfFailed(item->GetSize(&bytes));
    MtFileItemRecord record{};
    ThrowIfFailed(item->GetInfo(&record));
    if (info)
        *info = record;
    // Example: 24-bit stereo gives (24+7)/8 = 3 bytes times 2 channels = 6, so 600 bytes are 100
    // frames; 0 channels give 0 frames.
    int64_t blockAlign = static_cast<int64_t>((record.bitsPerSample + 7) / 8) * record.channels;
    return blockAlign > 0 ? bytes / blockAlign : 0;
}

int64_t ItemFramesOf(IUnknown* object, MtFileItemRecord* info)
{
    ComRef<IMtItem> item = QueryCom<IMtItem>(object);
    if (!item)
        throw CKvSSException(E_NOINTERFACE);
    return ItemFrames(item.Get(), info);
}

void ClearRowsAndSelect(CommandDocument* document, int64_t start, int64_t end)
{
    document->SetTrackSelected(-1, FALSE);
    document->SetSelectionRange(start, end, FALSE);
}

bool AskConvertFormat()
{
    return AfxMessageBox(20261, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

int64_t ConvertFrames(int64_t frames, DWORD fromRate, DWORD toRate)
{
    // The rate converter makes as many frames as the same time holds at the new rate, a part
    // frame counted whole; so must what moves after the converted sound.
    if (frames <= 0 || fromRate == 0)
        return 0;
    const uint64_t wide = static_cast<uint64_t>(frames) * toRate;
    // Rounds up: 100 frames from 44100 to 48000 is 4,800,000 / 44100 = 108.8, returned as 109.
    return static_cast<int64_t>((wide + fromRate - 1) / fromRate);
}

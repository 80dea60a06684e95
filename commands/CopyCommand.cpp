/*
 * Copies the selected part of each selected track into engine clips and keeps them in a
 * process-wide pending list, each under a serial number. The clipboard receives only a block of
 * serials in a registered format of this program. ReadClipboardCopies turns those serials back
 * into clips by looking them up in the list, and only when this process owns the clipboard. The
 * list holds one reference per clip until ReleasePendingCopies drops them all.
 */
#include "ClipboardCommands.h"

#include "CommandSupport.h"
#include "FwApp.h"
#include "OperationEdge.h"

#include <algorithm>

namespace {

// The serial links a number in the clipboard block to this entry. The document identity lets
// PendingCopyDocument tell which document a copy came from.
struct PendingCopy {
    uint32_t serial;
    IMtClip* copy; // one reference
    unsigned document; // CommandDocument::Identity of the copied document
};

std::vector<PendingCopy>& PendingCopies()
{
    // A function-local static, built on first use, so the list exists before any caller touches
    // it.
    static std::vector<PendingCopy> copies;
    return copies;
}

// Starts at 1 and goes up once for each clip copied, so serials stay distinct within a run.
uint32_t g_nextSerial = 1;
HWND g_ownerWindow = nullptr;

// A window set through SetClipboardOwnerWindow wins; otherwise the main window is used, and null
// results when neither exists.
HWND OwnerWindow()
{
    if (g_ownerWindow)
        return g_ownerWindow;
    CWnd* main = AfxGetMainWnd();
    return main ? main->GetSafeHwnd() : nullptr;
}

// The serials mean something only to this process's list, so clipboard data is read only when the
// owner window belongs to this process.
bool ClipboardOwnedHere()
{
    HWND owner = ::GetClipboardOwner();
    DWORD process = 0;
    return owner && ::GetWindowThreadProcessId(owner, &process) && process == ::GetCurrentProcessId();
}

// A zero last error becomes E_FAIL, so a failed call never reports success.
HRESULT LastError()
{
    DWORD error = ::GetLastError();
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

} // namespace

UINT GetCopyClipboardFormat()
{
    // Registered once, on the first call, so writers and readers share the same format id.
    static UINT format = ::RegisterClipboardFormatA("KorvaneSound4 Copy");
    return format;
}

void ReleasePendingCopies()
{
    // Taken out of the list first: a release may reach code that looks at the list.
    std::vector<PendingCopy> copies;
    // The list is emptied before any Release runs, so code reached from a release sees an empty
    // list.
    copies.swap(PendingCopies());
    for (PendingCopy& entry : copies)
        entry.copy->Release();
}

size_t PendingCopyCount()
{
    return PendingCopies().size();
}

void SetClipboardOwnerWindow(HWND window)
{
    g_ownerWindow = window;
}

bool HasOwnCopyOnClipboard()
{
    return ::IsClipboardFormatAvailable(GetCopyClipboardFormat()) && ClipboardOwnedHere();
}

HRESULT ReadClipboardCopies(std::vector<ComRef<IMtClip>>& copies)
{
    copies.clear();
    if (!ClipboardOwnedHere())
        return E_FAIL;
    HANDLE block = ::GetClipboardData(GetCopyClipboardFormat());
    if (!block)
        return E_FAIL;
    SIZE_T size = ::GlobalSize(block);
    const uint8_t* data = static_cast<const uint8_t*>(::GlobalLock(block));
    if (!data)
        return E_FAIL;
    HRESULT hr = S_OK;
    uint32_t count = size >= 4 ? GetField<uint32_t>(data, 0) : 0;
    // Block layout: a uint32 count, then count uint32 serials. Example: a 12-byte block holds
    // (12-4)/4 = 2 serials, so a count of 3 is refused, and so is a count of 0.
    if (count < 1 || (size - 4) / 4 < count) {
        hr = E_FAIL;
    } else {
        for (uint32_t i = 0; i < count && hr == S_OK; ++i) {
            uint32_t serial = GetField<uint32_t>(data, 4 + 4 * static_cast<size_t>(i));
            auto found = std::find_if(PendingCopies().begin(), PendingCopies().end(),
                                      [&](const PendingCopy& entry) { return entry.serial == serial; });
            // One serial missing from the list fails the whole read.
            if (found == PendingCopies().end())
                hr = E_FAIL;
            else
                copies.push_back(ComRef<IMtClip>::Share(found->copy));
        }
    }
    ::GlobalUnlock(block);
    // Partial results are dropped, so the caller gets either every copy or none.
    if (FAILED(hr))
        copies.clear();
    return hr;
}

unsigned PendingCopyDocument(IMtClip* copy)
{
    for (const PendingCopy& entry : PendingCopies())
        if (entry.copy == copy)
            return entry.document;
    // 0 when the clip is not in the pending list.
    return 0;
}

HRESULT CopyCommand::Do()
{
    HWND owner = OwnerWindow();
    if (!owner || !m_document)
        return E_POINTER;
    if (!::OpenClipboard(owner))
        return LastError();
    if (!::EmptyClipboard()) {
        HRESULT hr = LastError();
        ::CloseClipboard();
        return hr;
    }
    // The clipboard is already open and emptied here, so every path below reaches CloseClipboard.
    HRESULT hr = RunAtEdge([&] {
        int64_t start = 0, end = 0;
        m_document->GetOrderedSelection(&start, &end);
        if (Magnitude(end, start) < 1)
            throw CKvSSException(E_FAIL);
        IMtTrackSet* set = m_document->GetTrackSet();
        if (!set)
            throw CKvSSException(E_POINTER);
        HRESULT last = S_OK;
        for (int i = 0; i < m_document->GetTrackCount(); ++i) {
            if (!m_document->IsTrackSelectedAt(i))
                continue;
            ComRef<IMtTrack> track;
            ThrowIfFailed(set->GetTrack(i, track.Out()));
            LONGLONG trackStart = 0, trackLength = 0;
            ThrowIfFailed(track->GetStartOffset(&trackStart));
            ThrowIfFailed(track->GetLength(&trackLength));
            // The copy stops at the track's end. Example: selection 100..500 on a track spanning
            // 0..300 gives min(500, 300) - 100 = 200 frames; a track ending before 100 gives 0.
            int64_t length = std::max<int64_t>(0, std::min<int64_t>(end, trackStart + trackLength) - start);
            ComRef<IMtClip> copy;
            last = ThrowIfFailed(track->CopyRange(copy.Out(), start, length));
            if (!copy)
                throw CKvSSException(E_FAIL);
            // Detach moves the clip's single reference into the list, which releases it later.
            PendingCopies().push_back({g_nextSerial++, copy.Detach(), m_document->Identity()});
        }
        size_t count = PendingCopies().size();
        // Holds the count plus the serial of every entry in the pending list, not only the clips
        // added by this call.
        HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4 + 4 * count);
        if (!block)
            throw CKvSSException(E_OUTOFMEMORY);
        auto* data = static_cast<uint8_t*>(::GlobalLock(block));
        PutField<uint32_t>(data, 0, static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            PutField<uint32_t>(data, 4 + 4 * i, PendingCopies()[i].serial);
        ::GlobalUnlock(block);
        // After SetClipboardData succeeds the system owns the block; only on failure is it freed
        // here.
        if (!::SetClipboardData(GetCopyClipboardFormat(), block)) {
            HRESULT failed = LastError();
            ::GlobalFree(block);
            throw CKvSSException(failed);
        }
        // Returns the last CopyRange result, which may be a success code other than S_OK.
        return last;
    });
    // On failure every pending copy is released, including copies left from earlier calls.
    if (FAILED(hr))
        ReleasePendingCopies();
    ::CloseClipboard();
    return hr;
}

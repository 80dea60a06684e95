/*
 * Brings one engine track out into the channel splitter's temporary files: first the samples,
 * split per channel or copied interleaved, then peak points of kPeakDataFrames frames each, read
 * only after the channel files are closed. However the export ends, its files are closed and then
 * deleted.
 */
#include "TrackExport.h"

#include "KvSSException.h"
#include "ProjectRecords.h"

TrackExport::TrackExport(IMtTrack* track, WORD storedBits, DWORD rate, bool interleaved, int peakShift)
{
    try {
        // A destructor does not run when its constructor throws, so the files made so far are
        // removed here before the error goes on.
        Export(track, storedBits, rate, interleaved, peakShift);
    } catch (...) {
        Remove();
        throw;
    }
}

void TrackExport::Export(IMtTrack* track, WORD storedBits, DWORD rate, bool interleaved, int peakShift)
{
    ComRef<IMtItem> item;
    ThrowIfFailed(track->CreateReader(item.Out(), 0));
    ThrowIfFailed(track->GetStartOffset(&start));
    ThrowIfFailed(track->GetChannels(&channels));
    ThrowIfFailed(track->GetLength(&length));
    const LONGLONG end = -1;
    ThrowIfFailed(item->SetRange(&start, &end));
    ThrowIfFailed(item->BeginRead());
    HRESULT hr = interleaved ? split.CopyInterleavedWithProgress(item.Get(), storedBits, rate, channels, length)
                             : split.SplitWithProgress(item.Get(), storedBits, rate, channels, length);
    // The read is ended before the result is checked, so a failed copy still ends it.
    item->EndRead();
    ThrowIfFailed(hr);
    split.CloseChannelFiles();

    ComRef<IMtPeakReader> peaks;
    ThrowIfFailed(track->CreatePeakReader(peaks.Out(), DWORD(kPeakDataFrames), 0));
    ThrowIfFailed(peaks->Seek(start));
    if (interleaved)
        split.CopyBlocks(peaks.Get(), channels);
    else
        split.SplitBlocks(peaks.Get(), channels, peakShift);
    peaks->End();
    split.ClosePeakFiles();
}

TrackExport::~TrackExport()
{
    Remove();
}

void TrackExport::Remove()
{
    split.CloseChannelFiles();
    split.DeleteChannelFiles();
    split.ClosePeakFiles();
    split.DeletePeakFiles();
}

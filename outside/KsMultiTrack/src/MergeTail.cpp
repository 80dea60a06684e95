/*
 * Sums two contents over a span 65536 frames at a time in float, converts each sum to the format's
 * storage and writes it to a temporary data file. The same bytes go to a peak builder, so OpenFile
 * receives computed peaks and does not read the file back.
 */
#include "MergeTail.h"

#include "ContentIO.h"
#include "TempDataFile.h"

#include <algorithm>

ItemDataPtr MixIntoFile(const Content& under, LONGLONG from, const Content& added, LONGLONG addedFrom, LONGLONG frames,
                        const MtFormat& format)
{
    const int channels = format.channels;
    const SampleKind kind = KindOfBits(format.bits);
    const size_t bps = size_t(BytesPerSample(format.bits));
    const LONGLONG kBlock = 65536;
    // Buffers hold at most one block: for 1000 stereo frames, 2000 floats each.
    const size_t most = size_t(std::min(kBlock, frames)) * size_t(channels);
    std::vector<float> sum(most), more(most);
    std::vector<uint8_t> bytes(most * bps);
    TempDataFile file;
    // The peaks made on the way, so that the new file is not read back for them.
    BlockPeakBuilder peaks(format);
    for (LONGLONG done = 0; done < frames; done += kBlock) {
        const LONGLONG n = std::min(kBlock, frames - done);
        const size_t count = size_t(n) * size_t(channels);
        ReadContentFloat(under, from + done, n, channels, sum.data());
        ReadContentFloat(added, addedFrom + done, n, channels, more.data());
        for (size_t i = 0; i < count; ++i)
            sum[i] += more[i];
        ConvertSamples(reinterpret_cast<const uint8_t*>(sum.data()), SampleKind::F32, bytes.data(), kind, count);
        file.Write(bytes.data(), count * bps);
        peaks.Add(bytes.data(), count * bps);
    }
    file.Close();
    // OpenFile runs before Keep, so a throw from it skips Keep.
    auto data = ItemData::OpenFile(file.Path(), std::string(), format, true, peaks.Take());
    file.Keep();
    return data;
}

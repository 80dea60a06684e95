#include "Resample.h"

#include "ContentIO.h"

#include "KvSSException.h"
#include "Resampler.h"
#include "TempDataFile.h"

#include <algorithm>
#include <cmath>

ContentPtr ResampleContent(const Content& content, const MtFormat& from, const MtFormat& to)
{
    const LONGLONG inFrames = content.Length();
    if (inFrames == 0)
        return Content::Empty();
    const int channels = from.channels;
    // As many frames as the same time holds at the new rate.
    const uint64_t outFrames = (uint64_t(inFrames) * to.rate + from.rate - 1) / from.rate;
    const pcm::Form form = FormOf(KindOfBits(to.bits));
    const size_t bps = size_t(BytesPerSample(to.bits));

    // Large steps down go in stages the resampler can take.
    fxkit::ResamplerChain chain;
    if (!chain.Setup(from.rate, to.rate, channels))
        throw CKvSSException(kMtErrFormatNotSupported);
    TempDataFile file;
    MtFormat f = to;
    f.channels = static_cast<WORD>(channels);
    // The peaks made on the way, so that the new file is not read back for them.
    BlockPeakBuilder peaks(f);
    uint64_t written = 0;
    std::vector<uint8_t> bytes;
    auto emit = [&](std::vector<float>& made) {
        const size_t frames = size_t(std::min<uint64_t>(made.size() / size_t(channels), outFrames - written));
        bytes.resize(frames * size_t(channels) * bps);
        pcm::Encode(made.data(), frames * size_t(channels), form, bytes.data());
        file.Write(bytes.data(), bytes.size());
        peaks.Add(bytes.data(), bytes.size());
        written += frames;
        made.clear();
    };
    const LONGLONG kBlock = 65536;
    std::vector<float> in, out;
    for (LONGLONG first = 0; first < inFrames; first += kBlock) {
        const LONGLONG n = std::min(kBlock, inFrames - first);
        in.resize(static_cast<size_t>(n * channels));
        ReadContentFloat(content, first, n, channels, in.data());
        chain.Process(in.data(), size_t(n), out);
        emit(out);
    }
    chain.Flush(out);
    emit(out);
    file.Close();
    auto data = ItemData::OpenFile(file.Path(), std::string(), f, true, peaks.Take());
    file.Keep();
    return Content::FromItem(data, 0, data->Frames());
}

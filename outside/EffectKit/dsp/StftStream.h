// StftStream: the streaming half of a short-time Fourier effect. It keeps the last `size`
// input frames, asks for a frame every `hop` frames, overlap-adds what the frame gives back and
// hands out the finished frames; latency `size`.
//
//   stream.Configure(2048, 512, channels);
//   stream.Process(in, out, frames, [&] { for each channel: stream.Gather(c, window, x);
//                                         transform x ...; stream.Add(c, x, window, scale); });
// A channel's frame is real (for the kit's real transform); a pair of channels goes in one
// complex frame (GatherPair, AddPair). A NaN or an infinity coming in is taken as silence
// or the largest float (so no frame's state takes it in), and what goes out stays in range.
// Each channel's history and sums are rings of their own, in float: a frame is read and summed
// in runs, and a stereo stream is taken apart and put together once per frame that passes,
// not once per transform. The runs go eight at a time where the processor has AVX
// (StftStreamWide.h).
#pragma once
#include "Fft.h"
#include "Finite.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace fxkit {

class StftStream {
public:
    void Configure(size_t size, size_t hop, int channels);
    void Reset();
    size_t Size() const { return m_size; }
    size_t Hop() const { return m_hop; }

    // The last `size` frames of a channel, oldest first, times the window, for the float
    // transforms. A frame with samples near the float range would overflow a float transform's
    // sums: it comes scaled down by a power of two, the factor returned (else 1), for Add's scale
    // to divide by.
    float Gather(size_t channel, const float* window, float* out) const;
    // A frame (real), times the window and scale, onto the overlap-add.
    void Add(size_t channel, const float* frame, const float* window, double scale);
    // Two channels in one complex frame as split parts: `first` the real part, the next channel
    // the imaginary. Scaled as Gather's, by one factor for both or, `apart`, each by its own.
    struct PairScale {
        float first, second;
    };
    PairScale GatherPair(size_t first, const float* window, float* re, float* im, bool apart) const;
    void AddPair(size_t first, const float* re, const float* im, const float* window, double firstScale,
                 double secondScale);
    // A pair's whole frame through `fft` (of the stream's size), a gain per pair of bins:
    // GatherPair (one factor for both), fft.ScalePairsSplit, AddPair with `scale` over that
    // factor for both. Where the transform can (FloatFft::ScalePairsQuarters), its first pass
    // reads the history and its last adds onto the sums, with the same results bit for bit (for
    // a window within +-1, as a window's values are, and fixed while the stream is configured).
    // re and im are its work.
    void ScalePairFrame(size_t first, const FloatFft& fft, const float* window, BasicPairScaler<float> scaler,
                        void* context, double scale, float* re, float* im);

    // The input is taken and the output handed out a run at a time up to the next frame (in
    // and out may be one buffer).
    template <class RunFrame>
    void Process(const float* in, float* out, size_t frames, RunFrame&& runFrame)
    {
        const size_t ch = m_channels;
        for (size_t i = 0; i < frames;) {
            const size_t run = std::min(frames - i, m_hop - m_sinceFrame);
            Take(in + i * ch, run);
            HandOut(out + i * ch, run);
            m_sinceFrame += run;
            i += run;
            if (m_sinceFrame == m_hop) {
                m_sinceFrame = 0;
                runFrame();
                // The hop the frame finished goes out next; the sum moves on past it.
                m_handOut = m_sumStart;
                m_sumStart = (m_sumStart + m_hop) % m_size;
            }
        }
    }

private:
    void Take(const float* in, size_t frames); // into the history, finite
    // A run of frames into the history at `first` as it is: false where a sample was not finite
    // or reached 2^40 (the history then to be taken again).
    bool TakeQuiet(const float* in, size_t frames, float* first);
    // Each sample made finite: the run's peak.
    float TakeCleaned(const float* in, size_t frames, float* first);
    // The next frames of the finished hop, from the sums (their places cleared for the frames
    // to come).
    void HandOut(float* out, size_t frames);
    float Window(size_t channel, const float* window, float* out) const; // the peak
    // The window times `by`, kept while they stay the same (a window's values are taken as fixed
    // while the stream is configured).
    const float* Shares(const float* window, float by);
    const float* History(size_t channel) const { return &m_history[channel * m_size]; }
    float* Sum(size_t channel) { return &m_sum[channel * m_size]; }

    // Frame i of the history (oldest first) is at (i + m_write) mod m_size: two runs.
    template <class Each>
    void ForHistory(Each&& each) const
    {
        each(size_t(0), m_write, m_size - m_write);
        each(m_size - m_write, size_t(0), m_write);
    }

    // Frame i of the overlap-add (oldest first) is at (i + m_sumStart) mod m_size: each run of
    // it as (first i, its place in the ring, count).
    template <class Each>
    void ForSumRuns(Each&& each)
    {
        const size_t first = m_size - m_sumStart;
        each(size_t(0), m_sumStart, first);
        each(first, size_t(0), m_sumStart);
    }

    size_t m_size = 2048, m_hop = 512, m_channels = 2;
    std::vector<float> m_history; // per channel a ring of its last m_size samples
    size_t m_write = 0, m_sinceFrame = 0;
    size_t m_sinceLoud = 0;   // frames taken since a run held a sample a transform takes scaled
    std::vector<float> m_sum; // overlap-add, per channel a ring of m_size samples
    size_t m_sumStart = 0;
    size_t m_handOut = 0; // where in the sums the next frame handed out is
    std::vector<float> m_shares;
    const float* m_sharesOf = nullptr;
    float m_sharesBy = 0;
};

} // namespace fxkit

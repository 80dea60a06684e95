/*
 * Turns a track set's stereo float mix into 16-bit frames one stretch at a time. Begin holds the
 * set and fixes the range. Refresh builds a mix reader for the marked tracks, or for all of them
 * when none are marked. Render reads up to the next wrap or the range end, encodes the frames,
 * measures their peaks and advances the position. The caller drives it by calling Render
 * repeatedly; Seek moves the position and the reader together, and m_done stops reads until Begin
 * or a Seek clears it.
 */
#include "PlaybackRenderer.h"

#include "PcmCodec.h"

#include <algorithm>
#include <cmath>

#include <emmintrin.h>

namespace {

// Largest magnitude of each side of interleaved stereo frames; NaN counts as nothing.
void StereoPeaks(const float* frames, size_t count, float* left, float* right)
{
    // Mask that clears each float's sign bit, so an AND gives the absolute value.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 peak = _mm_setzero_ps(); // (left, right, left, right)
    size_t i = 0;
    // Each step takes two stereo frames (four floats), and an odd count leaves one frame for the
    // tail. E.g. count 5 runs the loop for i = 0 and 2, and the tail takes frame 4.
    for (; i + 2 <= count; i += 2)
        peak = _mm_max_ps(_mm_and_ps(_mm_loadu_ps(frames + 2 * i), magnitude), peak);
    float lanes[4];
    _mm_storeu_ps(lanes, peak);
    *left = std::max(lanes[0], lanes[2]);
    *right = std::max(lanes[1], lanes[3]);
    // std::max keeps its first argument when compared with NaN, so the tail ignores NaN as well.
    if (i < count) {
        *left = std::max(*left, std::fabs(frames[2 * i]));
        *right = std::max(*right, std::fabs(frames[2 * i + 1]));
    }
}

} // namespace

PlaybackRenderer::~PlaybackRenderer()
{
    End();
}

HRESULT PlaybackRenderer::Begin(IMtTrackSet* set, LONGLONG start, LONGLONG end)
{
    // Drops any earlier set and reader before taking the new ones.
    End();
    if (!set)
        return E_POINTER;
    m_set = ComRef<IMtTrackSet>::Share(set);
    HRESULT hr = m_set->GetSamplesPerSec(&m_rate);
    if (FAILED(hr))
        return hr;
    // Reversed bounds are swapped; equal bounds give an empty range that is done at once.
    m_start = std::min(start, end);
    m_end = std::max(start, end);
    m_position = m_start;
    m_done = m_start >= m_end;
    return Refresh();
}

void PlaybackRenderer::End()
{
    m_reader.Reset();
    m_set.Reset();
}

HRESULT PlaybackRenderer::Refresh()
{
    DWORD flags = 0;
    // Without the selection interface the flags stay 0; with it, zero marked tracks asks for every
    // track.
    if (ComRef<IMtSelection> selection = QueryCom<IMtSelection>(m_set.Get())) {
        LONG marked = 0;
        if (SUCCEEDED(selection->GetMarkedCount(&marked)) && marked == 0)
            flags |= kMtMixAllTracks;
    }
    ComRef<IMtMixReader> reader;
    // Asks for two channels, matching the two floats per frame that Render reads from m_mix.
    HRESULT hr = m_set->CreateMixReader(2, flags, reader.Out());
    if (FAILED(hr))
        return hr;
    reader->SetRange(m_start, m_end);
    reader->Seek(m_position);
    // The old reader is replaced only once the new one exists, so a failed refresh keeps the
    // previous mix in place.
    m_reader = std::move(reader);
    m_sinceRefresh = 0;
    return S_OK;
}

void PlaybackRenderer::LoopBounds(LONGLONG* a, LONGLONG* b) const
{
    LONGLONG loopStart = 0, loopEnd = 0;
    m_set->GetLoopRange(&loopStart, &loopEnd);
    *a = m_start;
    *b = m_end;
    // The loop counts only when it is non-empty and overlaps the range. E.g. range 0..1000 with
    // loop 800..1200 gives a=800, b=1000; loop 1200..1500 leaves 0..1000.
    if (loopEnd > loopStart && loopEnd > m_start && loopStart < m_end) {
        *a = std::max(loopStart, m_start);
        *b = std::min(loopEnd, m_end);
    }
}

void PlaybackRenderer::Seek(LONGLONG position)
{
    // E.g. range 100..500: Seek(900) lands on 500 and marks the range done, and Seek(50) lands on
    // 100.
    m_position = std::max(m_start, std::min(position, m_end));
    m_done = m_position >= m_end;
    // A jump to the end of what plays comes round, as playing to it does.
    LONG repeat = 0;
    if (m_done && m_set && SUCCEEDED(m_set->GetShuttleStart(&repeat)) && repeat) {
        LONGLONG a = 0, b = 0;
        LoopBounds(&a, &b);
        if (b > a) {
            m_position = a;
            m_done = false;
        }
    }
    if (m_reader)
        m_reader->Seek(m_position);
}

size_t PlaybackRenderer::Render(int16_t* out, size_t frames, LONGLONG* from, HRESULT* hr)
{
    *hr = S_OK;
    *from = m_position;
    if (m_done || !m_reader || frames == 0)
        return 0;
    // Rebuilds the reader after every rate/10 frames rendered, e.g. every 4410 frames at 44100 Hz
    // (100 ms).
    if (m_sinceRefresh >= m_rate / 10) {
        *hr = Refresh();
        if (FAILED(*hr))
            return 0;
    }
    // The repeat switch and the loop range are read for every stretch.
    LONG repeat = 0;
    m_set->GetShuttleStart(&repeat);
    LONGLONG a = m_start, b = m_end;
    LoopBounds(&a, &b);
    // With repeat on and the position before the loop end, the stretch stops at b; otherwise it
    // runs to the range end. E.g. position 1000, b 1500, frames 1024 gives want 500.
    const LONGLONG boundary = (repeat && m_position < b) ? b : m_end;
    const LONGLONG want = std::min<LONGLONG>(static_cast<LONGLONG>(frames), boundary - m_position);
    // Two floats per frame; a negative want leaves the buffer empty.
    m_mix.resize(static_cast<size_t>(std::max<LONGLONG>(want, 0)) * 2);
    DWORD got = 0;
    if (want > 0) {
        *hr = m_reader->Read(m_mix.data(), static_cast<DWORD>(want), &got);
        if (FAILED(*hr))
            return 0;
    }
    pcm::Encode(m_mix.data(), size_t(got) * 2, pcm::Form::S16, out);
    if (got > 0) {
        float peakL = 0.0f, peakR = 0.0f;
        StereoPeaks(m_mix.data(), got, &peakL, &peakR);
        // Scales to 16-bit units and caps the result, e.g. 0.5 gives 16384 and 1.0 gives 32767.
        m_peakLeft = static_cast<LONG>(std::min(32767.0f, peakL * 32768.0f));
        m_peakRight = static_cast<LONG>(std::min(32767.0f, peakR * 32768.0f));
    }
    m_position += got;
    m_sinceRefresh += got;
    // A short read ends playback even with repeat on, since got then differs from want.
    if (m_position >= boundary || static_cast<LONGLONG>(got) < want) {
        // Sent past the loop's end (a wind or a marker jump), the sound comes round at the end
        // of what plays: a loop ends only when it is switched off.
        if (repeat && b > a && static_cast<LONGLONG>(got) == want) {
            m_position = a;
            m_reader->Seek(a);
        } else {
            m_done = true;
        }
    }
    return got;
}

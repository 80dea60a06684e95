// Wave formats for the equaliser, and what its engine alone makes of a whole input: the
// reference a filter in a graph must match.
#pragma once
#include "EqEngine.h"
#include "GraphicEqParams.h"
#include "TestWaveFormat.h"

#include <mmreg.h>

#include <cstdint>
#include <vector>

namespace geqtest {

inline WAVEFORMATEXTENSIBLE Wave(WORD tag, WORD bits, WORD channels, DWORD rate = 44100, bool extensible = false)
{
    return dshowtest::MakeWave(tag, bits, channels, rate, extensible);
}

inline geq::WaveFormat EngineFormat(const WAVEFORMATEXTENSIBLE& w)
{
    geq::WaveFormat f{};
    geq::CopyWaveFormat(f, &w, sizeof w);
    return f;
}

// One call with the block's settings, then the drain.
inline std::vector<uint8_t> EngineOutput(const WAVEFORMATEXTENSIBLE& w, const std::vector<uint8_t>& in,
                                         const int* block)
{
    geq::EqEngine e;
    e.Prepare(EngineFormat(w), EngineFormat(w));
    float gains[geq::kBandCount];
    for (int i = 0; i < geq::kBandCount; ++i)
        gains[i] = float(block[i]) * 0.1f;
    e.SetMode(block[geq::kModeIndex] == 1);
    e.SetBandGains(gains);
    e.SetMasterGain(float(block[geq::kMasterIndex]) * 0.1f);
    const size_t frames = in.size() / w.Format.nBlockAlign;
    std::vector<uint8_t> out((e.MaxOutputFrames(frames) + e.MaxOutputFrames(0)) * w.Format.nBlockAlign);
    size_t written = e.Process(in.data(), frames, out.data());
    e.SetDrain(true);
    written += e.Process(nullptr, 0, out.data() + written * w.Format.nBlockAlign);
    out.resize(written * w.Format.nBlockAlign);
    return out;
}

} // namespace geqtest

/*
 * Runs the shared filter conformance check on each test filter and on the null renderer, giving
 * each one the upstream or downstream peer it needs. Every test creates its filters, fills a
 * ConformanceSetup and releases each filter it made.
 */
#include "FilterConformance.h"
#include "GraphRunner.h"
#include "NullRenderer.h"
#include "TestFilters.h"

#include <gtest/gtest.h>

using namespace kvtest;

namespace {

// All tests here use 44.1 kHz 16-bit stereo PCM.
WAVEFORMATEX Stereo16()
{
    return MakeWaveFormat(SampleKind::Pcm, 44100, 16, 2);
}

} // namespace

TEST(BaseLayerConformance, TransformPassesTheSequence)
{
    ComScope com;
    TestPcmSource* source = TestPcmSource::New(Stereo16(), MakeRamp16(20000, 2));
    TestGain* gain = TestGain::New(2);
    TestRenderer* sink = TestRenderer::New();
    ConformanceSetup setup{CLSID_TestGain, 1, 1};
    setup.upstream = source;
    setup.downstream = sink;
    CheckFilterConformance(gain, setup);
    // A count of one means the check gave back every reference it took, leaving only the test's
    // own.
    EXPECT_EQ(1u, RefCount(static_cast<IBaseFilter*>(gain)));
    source->Release();
    gain->Release();
    sink->Release();
}

TEST(BaseLayerConformance, SourceAndRendererPassTheSequence)
{
    ComScope com;
    {
        // Each block uses fresh filters: first the source with a renderer downstream, then the
        // renderer with a source upstream.
        TestPcmSource* source = TestPcmSource::New(Stereo16(), MakeRamp16(5000, 2));
        TestRenderer* sink = TestRenderer::New();
        ConformanceSetup setup{CLSID_TestPcmSource, 0, 1};
        setup.downstream = sink;
        CheckFilterConformance(source, setup);
        source->Release();
        sink->Release();
    }
    {
        TestPcmSource* source = TestPcmSource::New(Stereo16(), MakeRamp16(5000, 2));
        TestRenderer* sink = TestRenderer::New();
        ConformanceSetup setup{CLSID_TestRenderer, 1, 0};
        setup.upstream = source;
        CheckFilterConformance(sink, setup);
        source->Release();
        sink->Release();
    }
}

TEST(BaseLayerConformance, NullRendererPassesTheSequence)
{
    ComScope com;
    TestPcmSource* source = TestPcmSource::New(Stereo16(), MakeRamp16(5000, 2));
    IBaseFilter* sink = nullptr;
    ASSERT_EQ(S_OK, CreateNullRenderer(&sink));
    // The class id is GUID_NULL here because this renderer is made through CreateNullRenderer.
    ConformanceSetup setup{GUID_NULL, 1, 0};
    setup.upstream = source;
    CheckFilterConformance(sink, setup);
    EXPECT_EQ(1u, RefCount(sink));
    source->Release();
    sink->Release();
}

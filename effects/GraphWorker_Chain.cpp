// The effect chain: filters entering it, its connection between the source and the sink (with
// the attribute module's converter where the formats differ), and taking it apart again.
#include "GraphWorker.h"

#include "AudioRenderer.h"
#include "EffectModuleTable.h"
#include "FormatConverter.h"
#include "GraphHelpers.h"
#include "IAttributeSettings.h"
#include "IEffectEnvironment.h"
#include "IKsDShowSource.h"
#include "KsMultiTrack.h"
#include "KvSSException.h"
#include "ModuleObjects.h"
#include "NullRenderer.h"
#include "ResourceModule.h"

#include <control.h>
#include <evcode.h>
#include <mmreg.h>
#include <uuids.h>

#include <cstring>
#include <string>

namespace {

// The wave format of a connected pin's media type; false when it has none.
bool ConnectionFormat(IPin* pin, WAVEFORMATEX* format)
{
    // Zeroed so the format block and pUnk checks below read null when the call leaves them unset.
    AM_MEDIA_TYPE type;
    std::memset(&type, 0, sizeof type);
    if (FAILED(pin->ConnectionMediaType(&type)))
        return false;
    // Any block of at least WAVEFORMATEX size is accepted, so a larger extensible format passes
    // too, and only its leading WAVEFORMATEX part is copied.
    bool ok = type.pbFormat && type.cbFormat >= sizeof(WAVEFORMATEX);
    if (ok)
        std::memcpy(format, type.pbFormat, sizeof *format);
    // The caller owns the media type's format block and pUnk, so both are released whether or not
    // the format was copied.
    if (type.pbFormat)
        ::CoTaskMemFree(type.pbFormat);
    if (type.pUnk)
        type.pUnk->Release();
    return ok;
}

// Null pins are skipped, so an entry with no output pin, such as a sink chain's last filter, can
// be passed as it is.
void DisconnectPin(IGraphBuilder* graph, IPin* pin)
{
    if (pin)
        graph->Disconnect(pin);
}

} // namespace

// Keeps only the first input pin and the first output pin it finds. sinkChain is stored before any
// check, so a call that returns E_FAIL still sets the mode. On a throw the filter is neither added
// to the graph nor put in the chain. Otherwise it is appended, and the chain's order is the order
// ConnectChain connects in.
HRESULT CGraphWorker::AddEffectFilter(IUnknown* filter, BOOL sinkChainFlag)
{
    sinkChain = sinkChainFlag;
    if (!filter || !graph)
        return E_FAIL;
    try {
        ChainEntry entry{};
        ThrowIfFailed(filter->QueryInterface(IID_IBaseFilter, entry.filter.OutVoid()));
        ComRef<IEnumPins> pins;
        ThrowIfFailed(entry.filter->EnumPins(pins.Out()));
        ComRef<IPin> pin;
        while (pins->Next(1, pin.Out(), nullptr) == S_OK) {
            PIN_DIRECTION direction;
            if (FAILED(pin->QueryDirection(&direction)))
                continue;
            if (direction == PINDIR_INPUT && !entry.input)
                entry.input = pin;
            else if (direction == PINDIR_OUTPUT && !entry.output)
                entry.output = pin;
        }
        // Every filter needs an input. It may lack an output only when sinkChainFlag says it ends
        // the chain as the sink.
        if (!entry.input || (!entry.output && !sinkChainFlag))
            throw CKvSSException(E_FAIL);
        ThrowIfFailed(graph->AddFilter(entry.filter.Get(), nullptr));
        ComRef<IEffectChannelNeed> need;
        // The interface is optional. Without it, channelNeed keeps the zero from entry{}, and
        // ChainNeedsTwoChannels only tests for 2.
        if (SUCCEEDED(entry.filter->QueryInterface(__uuidof(IEffectChannelNeed), need.OutVoid())))
            need->GetChannelNeed(&entry.channelNeed);
        chain.push_back(std::move(entry));
        return S_OK;
    } catch (const CKvSSException& e) {
        return e.m_hr;
    }
}

// Links the source output through each entry's input and output in chain order and hands back the
// last output in current. With an empty chain, current is the source's own output pin.
HRESULT CGraphWorker::ConnectChain(IKsDShowSource* api, ComRef<IPin>* current)
{
    for (int attempt = 0;; ++attempt) {
        ComRef<IPin> output;
        HRESULT hr = FindPinByDirection(source.Get(), PINDIR_OUTPUT, output.Out());
        if (FAILED(hr))
            return hr;
        // failed stays at chain.size() only when every link succeeds, which is what marks success
        // below.
        size_t failed = chain.size();
        for (size_t i = 0; i < chain.size(); ++i) {
            hr = graph->ConnectDirect(output.Get(), chain[i].input.Get(), nullptr);
            if (FAILED(hr)) {
                failed = i;
                break;
            }
            // The next link starts at this entry's output. For a sink-chain last filter that
            // output may be null, and BuildChain then does not use current.
            output = chain[i].output;
        }
        if (failed == chain.size()) {
            *current = output;
            return S_OK;
        }
        // Float samples refused somewhere: everything goes back and the chain is tried once
        // more with integer samples from the source.
        ComRef<IPin> sourceOut;
        FindPinByDirection(source.Get(), PINDIR_OUTPUT, sourceOut.Out());
        DisconnectPin(graph.Get(), sourceOut.Get());
        // Walks back from failed-1 to 0, touching only the entries whose input was connected. For
        // example, failed=2 disconnects entries 1 and 0, and the source output disconnect above
        // breaks the source-to-first link.
        for (size_t i = failed; i-- > 0;) {
            DisconnectPin(graph.Get(), chain[i].input.Get());
            DisconnectPin(graph.Get(), chain[i].output.Get());
        }
        // At most two attempts are made: the failing hr is returned on the retry, or when the
        // source already gives format 1.
        if (attempt > 0 || api->GetOutputSampleFormat() == 1)
            return hr;
        api->SetOutputSampleFormat(1);
    }
}

// Decides from the engine's bits (16 when there is no engine or no IMtTrackSet) whether a
// converter goes before the sink. Float output with a 16- or 8-bit engine needs one with target 16
// or 8. Integer output with a 32-bit engine needs target 32. A preview with a 32-bit engine always
// gets target 16. Failures are thrown through ThrowIfFailed to BuildChain's handler.
HRESULT CGraphWorker::InsertConverter(IKsDShowSource* api, BOOL preview, ComRef<IPin>* current)
{
    WORD bits = 16;
    ComRef<IUnknown> attached;
    if (SUCCEEDED(api->GetEngine(attached.Out())) && attached) {
        ComRef<IMtTrackSet> set;
        if (SUCCEEDED(attached->QueryInterface(__uuidof(IMtTrackSet), set.OutVoid())))
            set->GetBitsPerSample(&bits);
    }
    const bool floatOutput = api->GetOutputSampleFormat() == 3;
    bool needed = floatOutput ? (bits == 16 || bits == 8) : bits == 32;
    WORD target = bits;
    if (preview && bits == 32) {
        needed = true;
        target = 16;
    }
    if (!needed)
        return S_OK;
    // Created once and kept across runs. The module is kept loaded so that the object's code stays
    // mapped.
    if (!converter) {
        HMODULE module = nullptr;
        ThrowIfFailed(
            CreateModuleObject("KvSEAttr.dll", CLSID_KvSEAttr, IID_IBaseFilter, converter.OutVoid(), &module));
        KeepModuleLoaded(module);
    }
    // Left in the graph by a run that failed before it connected.
    graph->RemoveFilter(converter.Get());
    ComRef<IAttributeSettings> settings;
    ThrowIfFailed(converter->QueryInterface(__uuidof(IAttributeSettings), settings.OutVoid()));
    // The last run's target must not refuse this run's input: follow the input until connected.
    ThrowIfFailed(settings->SetBitsPerSample(0));
    ThrowIfFailed(settings->SetChannels(0));
    ThrowIfFailed(settings->SetSamplesPerSec(0));
    ThrowIfFailed(graph->AddFilter(converter.Get(), nullptr));
    ComRef<IPin> in, out;
    ThrowIfFailed(FindPinByDirection(converter.Get(), PINDIR_INPUT, in.Out()));
    // The input accepts whatever current offers, and the connected format then supplies channels
    // and rate. For example, a 44100 Hz stereo input with target 16 leaves the converter set to 16
    // bits, 2 channels, 44100 Hz.
    ThrowIfFailed(graph->ConnectDirect(current->Get(), in.Get(), nullptr));
    WAVEFORMATEX format{};
    if (!ConnectionFormat(in.Get(), &format))
        throw CKvSSException(E_FAIL);
    // Set before the output pin is found and before BuildChain connects it to the sink, so the
    // output offers the target format.
    ThrowIfFailed(settings->SetBitsPerSample(target));
    ThrowIfFailed(settings->SetChannels(format.nChannels));
    ThrowIfFailed(settings->SetSamplesPerSec(format.nSamplesPerSec));
    ThrowIfFailed(FindPinByDirection(converter.Get(), PINDIR_OUTPUT, out.Out()));
    *current = out;
    return S_OK;
}

// Effects get format 3 from the source only when the chain has filters. In sink-chain mode the
// chain's last filter is the end, so no sink or converter is used.
HRESULT CGraphWorker::BuildChain(BOOL preview)
{
    try {
        if (!graph || !source)
            throw CKvSSException(E_FAIL);
        ComRef<IKsDShowSource> api;
        ThrowIfFailed(source->QueryInterface(__uuidof(IKsDShowSource), api.OutVoid()));
        if (!chain.empty())
            api->SetOutputSampleFormat(3);
        ComRef<IPin> current;
        ThrowIfFailed(ConnectChain(api.Get(), &current));
        if (sinkChain)
            return S_OK;
        // The sink's input is looked up before the converter goes in, so a sink without an input
        // fails before the converter is touched.
        if (!sink)
            throw CKvSSException(E_FAIL);
        ComRef<IPin> sinkIn;
        ThrowIfFailed(FindPinByDirection(sink.Get(), PINDIR_INPUT, sinkIn.Out()));
        ThrowIfFailed(InsertConverter(api.Get(), preview, &current));
        // This result is returned as it is, not thrown.
        return graph->ConnectDirect(current.Get(), sinkIn.Get(), nullptr);
    } catch (const CKvSSException& e) {
        return e.m_hr;
    }
}

// Graph Disconnect acts on one pin only, so each link is broken from both ends. Whatever feeds the
// sink is unlinked, and a feeding filter that is neither the source, the sink nor a chain filter
// is taken as the converter and removed from the graph. The converter member still holds it for
// the next InsertConverter.
HRESULT CGraphWorker::DisconnectChain()
{
    AutoLock hold(lock);
    if (!graph || !source)
        return S_OK;
    ComRef<IPin> sourceOut;
    HRESULT hr = FindPinByDirection(source.Get(), PINDIR_OUTPUT, sourceOut.Out());
    if (FAILED(hr))
        return hr;
    ComRef<IPin> peer;
    // Only a connected source output is disconnected here.
    if (SUCCEEDED(sourceOut->ConnectedTo(peer.Out())))
        graph->Disconnect(sourceOut.Get());
    if (sink) {
        ComRef<IPin> sinkIn;
        hr = FindPinByDirection(sink.Get(), PINDIR_INPUT, sinkIn.Out());
        if (FAILED(hr))
            return hr;
        ComRef<IPin> upstream;
        if (SUCCEEDED(sinkIn->ConnectedTo(upstream.Out())) && upstream) {
            graph->Disconnect(sinkIn.Get());
            PIN_INFO info{};
            if (SUCCEEDED(upstream->QueryPinInfo(&info)) && info.pFilter) {
                ComRef<IBaseFilter> other(info.pFilter);
                // The feeding filter is compared with the source, the sink and every chain filter
                // to tell the converter apart.
                bool ours = other.Get() == source.Get() || other.Get() == sink.Get();
                for (const ChainEntry& entry : chain)
                    ours = ours || entry.filter.Get() == other.Get();
                graph->Disconnect(upstream.Get());
                if (!ours) {
                    // The converter the chain put in: its input goes too, then the filter.
                    ComRef<IPin> otherIn;
                    if (SUCCEEDED(FindPinByDirection(other.Get(), PINDIR_INPUT, otherIn.Out()))) {
                        ComRef<IPin> feeding;
                        if (SUCCEEDED(otherIn->ConnectedTo(feeding.Out())) && feeding)
                            graph->Disconnect(feeding.Get());
                        graph->Disconnect(otherIn.Get());
                    }
                    graph->RemoveFilter(other.Get());
                }
            }
        }
    }
    // Chain pins are released last; DisconnectPin skips the missing output of a sink-chain filter.
    for (ChainEntry& entry : chain) {
        DisconnectPin(graph.Get(), entry.input.Get());
        DisconnectPin(graph.Get(), entry.output.Get());
    }
    return S_OK;
}

// Drops pins before each filter and removes the filter from the graph when both exist, then
// empties the chain. TakeDownChain stops and disconnects before calling this.
HRESULT CGraphWorker::RemoveEffectFilters()
{
    for (ChainEntry& entry : chain) {
        entry.input.Reset();
        entry.output.Reset();
        if (graph && entry.filter)
            graph->RemoveFilter(entry.filter.Get());
        entry.filter.Reset();
    }
    chain.clear();
    return S_OK;
}

// True when any entry reported a channel need of 2; an empty chain gives false.
bool CGraphWorker::ChainNeedsTwoChannels() const
{
    for (const ChainEntry& entry : chain)
        if (entry.channelNeed == 2)
            return true;
    return false;
}

// On any failure graph is reset, so a null graph means no graph was built.
HRESULT CGraphWorker::BuildEngineSourceGraph()
{
    HRESULT hr =
        ::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, graph.OutVoid());
    if (FAILED(hr))
        return hr;
    ComRef<IUnknown> created;
    HMODULE module = nullptr;
    hr = CreateModuleObject("KsDShowSrc.dll", CLSID_KsDShowSrc, __uuidof(IKsDShowSource), created.OutVoid(), &module);
    // Called whatever the outcome; module may be null here.
    KeepModuleLoaded(module);
    // Success without an object counts as failure.
    if (SUCCEEDED(hr) && !created)
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = created->QueryInterface(IID_IBaseFilter, source.OutVoid());
    if (FAILED(hr)) {
        graph.Reset();
        return hr;
    }
    return graph->AddFilter(source.Get(), nullptr);
}

// Failures are thrown; the source is switched to format 3 after the engine is attached.
void CGraphWorker::AttachEngineSource(IMtTrackSet* engine, LONG mix, LONG live)
{
    ComRef<IKsDShowSource> api;
    ThrowIfFailed(source->QueryInterface(__uuidof(IKsDShowSource), api.OutVoid()));
    ThrowIfFailed(api->AttachEngine(engine, mix, live));
    api->SetOutputSampleFormat(3);
}

void CGraphWorker::UseNullRenderer()
{
    // Ours, not the platform's: that one now and then loses the completion of a stream that
    // ends as the graph goes to running (a measuring pass of a short track is one sample), and
    // the job then waits for it for ever.
    ComRef<IBaseFilter> renderer;
    ThrowIfFailed(CreateNullRenderer(renderer.Out()));
    ReplaceSink(renderer.Get());
    // With no sync source the graph runs as fast as its filters go instead of at playback pace.
    RunWithoutClock();
}

void CGraphWorker::RunWithoutClock()
{
    ComRef<IMediaFilter> timing;
    if (SUCCEEDED(graph->QueryInterface(IID_IMediaFilter, timing.OutVoid())))
        timing->SetSyncSource(nullptr);
}

void CGraphWorker::UseAudioRenderer()
{
    ComRef<IBaseFilter> renderer;
    ThrowIfFailed(CreateAudioRendererFilter(renderer.Out()));
    ReplaceSink(renderer.Get());
    // sinkHeard is set only here.
    sinkHeard = true;
    ComRef<IFilterGraph> filterGraph;
    // Restores a clock after RunWithoutClock cleared it, so sound plays at its own pace.
    if (SUCCEEDED(graph->QueryInterface(IID_IFilterGraph, filterGraph.OutVoid())))
        filterGraph->SetDefaultSyncSource();
}

void CGraphWorker::TakeDownChain()
{
    // Stopping comes first because pins of a running graph cannot be disconnected.
    StopGraph(0);
    DisconnectChain();
    RemoveEffectFilters();
}

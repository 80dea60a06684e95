/*
 * Implements the input pin, which accepts a connection from an output pin and passes samples, end
 * of stream, flushes and new segments to its filter's Pin... hooks. Samples and end of stream are
 * checked under the filter's stream lock against the flushing and end-of-stream flags. Active and
 * Inactive clear both flags. A sample or end of stream that reaches a stopped filter is refused
 * through RefuseStopped. When upstream asks, the pin makes its own MemAllocator; otherwise it
 * keeps the one named in NotifyAllocator.
 */
#include "Pins.h"

#include "BaseFilter.h"
#include "MemAllocator.h"

#include <uuids.h>

namespace {

// Upstream's stop follows this filter's within the graph's one Stop: a hold that lasts longer
// is one on an upstream filter stopped some other way.
constexpr DWORD kUpstreamStopWait = 1000;

} // namespace

InputPin::InputPin(BaseFilter* filter, const wchar_t* name)
{
    Init(filter, name, PINDIR_INPUT);
}

InputPin::~InputPin()
{
    ClearConnection();
    if (m_allocator)
        m_allocator->Release();
}

HRESULT InputPin::Active()
{
    m_flushing = false;
    m_eos = false;
    return S_OK;
}

HRESULT InputPin::Inactive()
{
    m_flushing = false;
    m_eos = false;
    return S_OK;
}

STDMETHODIMP InputPin::Connect(IPin*, const AM_MEDIA_TYPE*)
{
    return E_UNEXPECTED;
}

STDMETHODIMP InputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt)
{
    if (!connector || !mt)
        return E_POINTER;
    if (!m_filter)
        return E_UNEXPECTED;
    // The state-change lock is taken before the state lock; keep this order wherever both are
    // held.
    AutoLock change(m_filter->StateChangeLock());
    AutoLock lock(m_filter->StateLock());
    if (m_peer)
        return VFW_E_ALREADY_CONNECTED;
    if (!FilterStopped())
        return VFW_E_NOT_STOPPED;
    PIN_DIRECTION dir;
    if (FAILED(connector->QueryDirection(&dir)) || dir != PINDIR_OUTPUT)
        return VFW_E_INVALID_DIRECTION;
    // Only an exact S_OK accepts the type; S_FALSE or any failure becomes VFW_E_TYPE_NOT_ACCEPTED.
    if (m_filter->PinCheckMediaType(this, *mt) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The peer and type are set before PinCompleteConnect, so the hook sees the pin as connected
    // with its new type.
    SetConnection(connector, *mt);
    HRESULT hr = m_filter->PinCompleteConnect(this, connector);
    if (FAILED(hr)) {
        ClearConnection();
        return hr;
    }
    return S_OK;
}

STDMETHODIMP InputPin::Disconnect()
{
    HRESULT hr = BasePin::Disconnect();
    // The allocator is dropped only when the base disconnect succeeded, so a refused disconnect
    // keeps it.
    if (hr == S_OK && m_allocator) {
        m_allocator->Release();
        m_allocator = nullptr;
        m_ownAllocator = false;
    }
    return hr;
}

STDMETHODIMP InputPin::EndOfStream()
{
    if (!m_filter)
        return E_UNEXPECTED;
    {
        AutoLock lock(m_filter->StreamLock());
        if (m_flushing)
            return S_FALSE;
        // Past this point the filter is paused or running. The flag is set before the hook so the
        // filter sees the pin at end of stream while it handles it.
        if (m_filter->State() != State_Stopped) {
            m_eos = true;
            return m_filter->PinEndOfStream(this);
        }
    }
    // Reached after the stream lock is released, so the wait in RefuseStopped does not block
    // flushes or other stream calls.
    return RefuseStopped();
}

HRESULT InputPin::RefuseStopped()
{
    // The wait happens only when this pin made the allocator and the filter asks for it. It lasts
    // at most kUpstreamStopWait (1000 ms), and the result is VFW_E_WRONG_STATE either way.
    if (m_ownAllocator && m_filter->PinHoldsRefusalsUntilUpstreamStops())
        static_cast<MemAllocator*>(m_allocator)->WaitDecommitted(kUpstreamStopWait);
    return VFW_E_WRONG_STATE;
}

STDMETHODIMP InputPin::BeginFlush()
{
    if (!m_filter)
        return E_UNEXPECTED;
    // Not under the stream lock: a flush must get past a Receive that blocks downstream.
    m_flushing = true;
    return m_filter->PinBeginFlush(this);
}

STDMETHODIMP InputPin::EndFlush()
{
    if (!m_filter)
        return E_UNEXPECTED;
    AutoLock lock(m_filter->StreamLock());
    // End of stream is cleared so a new stream after the flush is accepted again.
    m_eos = false;
    HRESULT hr = m_filter->PinEndFlush(this);
    // Flushing stays set until the filter's hook returns, so the filter's end-flush work runs
    // before samples are taken again.
    m_flushing = false;
    return hr;
}

STDMETHODIMP InputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    // The segment is recorded in the base even when the pin is detached, before the E_UNEXPECTED
    // check.
    BasePin::NewSegment(start, stop, rate);
    if (!m_filter)
        return E_UNEXPECTED;
    AutoLock lock(m_filter->StreamLock());
    return m_filter->PinNewSegment(this, start, stop, rate);
}

STDMETHODIMP InputPin::GetAllocator(IMemAllocator** alloc)
{
    if (!alloc)
        return E_POINTER;
    *alloc = nullptr;
    // The pool is made on the first request and reused after that; m_ownAllocator marks it as this
    // pin's, which RefuseStopped relies on.
    if (!m_allocator) {
        HRESULT hr = MemAllocator::Create(&m_allocator);
        if (FAILED(hr))
            return hr;
        m_ownAllocator = true;
    }
    *alloc = m_allocator;
    m_allocator->AddRef();
    return S_OK;
}

STDMETHODIMP InputPin::NotifyAllocator(IMemAllocator* alloc, BOOL)
{
    if (!alloc)
        return E_POINTER;
    // AddRef comes before Release so that notifying the allocator already held does not drop its
    // last reference.
    alloc->AddRef();
    if (m_allocator)
        m_allocator->Release();
    // Being told the same allocator keeps ownership; any other allocator ends it.
    if (alloc != m_allocator)
        m_ownAllocator = false;
    m_allocator = alloc;
    return S_OK;
}

STDMETHODIMP InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*)
{
    return E_NOTIMPL;
}

STDMETHODIMP InputPin::Receive(IMediaSample* sample)
{
    if (!sample)
        return E_POINTER;
    if (!m_filter)
        return E_UNEXPECTED;
    {
        AutoLock lock(m_filter->StreamLock());
        if (m_flushing)
            return S_FALSE;
        if (m_filter->State() != State_Stopped)
            return ReceiveLocked(sample);
    }
    return RefuseStopped();
}

HRESULT InputPin::ReceiveLocked(IMediaSample* sample)
{
    // A sample after end of stream is refused until an EndFlush or Active or Inactive clears the
    // flag.
    if (m_eos)
        return VFW_E_SAMPLE_REJECTED_EOS;
    AM_MEDIA_TYPE* changed = nullptr;
    // A sample carrying a new type switches the connection type only if the filter accepts it; the
    // sample's copy is freed either way.
    if (sample->GetMediaType(&changed) == S_OK && changed) {
        HRESULT check = m_filter->PinCheckMediaType(this, *changed);
        if (check == S_OK)
            m_mt.Set(*changed);
        DeleteMediaType(changed);
        if (check != S_OK)
            return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return m_filter->PinReceive(this, sample);
}

STDMETHODIMP InputPin::ReceiveMultiple(IMediaSample** samples, LONG count, LONG* done)
{
    if (!samples || !done)
        return E_POINTER;
    *done = 0;
    HRESULT hr = S_OK;
    // The loop stops at the first result that is not S_OK, including S_FALSE while flushing. *done
    // counts only the accepted samples; a count of zero or less returns S_OK with *done 0.
    while (*done < count) {
        hr = Receive(samples[*done]);
        if (hr != S_OK)
            break;
        ++*done;
    }
    return hr;
}

STDMETHODIMP InputPin::ReceiveCanBlock()
{
    return S_OK;
}

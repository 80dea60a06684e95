// NullRenderer: a renderer that takes any media type and drops every sample; it sends
// EC_COMPLETE at the end of the stream once it runs, like every RendererFilter. Used where a
// graph runs only for what its filters see on the way (a measuring pass, an analysis), in
// place of the platform's null renderer, which now and then loses the completion of a stream
// that ends while it goes to running: that run then never ends.
//
//   ComRef<IBaseFilter> sink;
//   CreateNullRenderer(sink.Out());
//   graph->AddFilter(sink.Get(), nullptr);
#pragma once
#include "RendererFilter.h"

#include <strmif.h>

class NullRenderer : public RendererObject<RendererFilter> {
protected:
    HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_OK; }
    HRESULT RenderSample(IMediaSample*) override { return S_OK; }
};

// A new NullRenderer with one reference; E_OUTOFMEMORY when none could be made.
HRESULT CreateNullRenderer(IBaseFilter** out);

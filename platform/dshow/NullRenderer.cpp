/*
 * Makes a NullRenderer and returns it as an IBaseFilter holding one reference.
 */
#include "NullRenderer.h"

HRESULT CreateNullRenderer(IBaseFilter** out)
{
    if (!out)
        return E_POINTER;
    NullRenderer* renderer = NullRenderer::Create<NullRenderer>();
    *out = renderer ? static_cast<RendererFilter*>(renderer) : nullptr;
    return *out ? S_OK : E_OUTOFMEMORY;
}

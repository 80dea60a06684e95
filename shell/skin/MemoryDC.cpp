#include "MemoryDC.h"

#include <algorithm>
#include <atomic>

// A DIB section rather than a bitmap compatible with the screen: Wine checks its display settings
// with three server round trips at each creation and each select of a device-dependent bitmap,
// and a pane makes and selects one at every paint.
HBITMAP CreateBufferBitmap(HDC target, int width, int height)
{
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return ::CreateDIBSection(target, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The bitmaps the buffers share, one per level of buffers in use at once (an element drawn
// into its pane's buffer takes the second). Left to the end of the process, which frees them.
struct MemoryDC::SharedBuffer {
    std::atomic<bool> busy{false};
    HBITMAP bitmap = nullptr;
    SIZE size = {0, 0};

    // Its bitmap at the size or larger, or null when it cannot be grown; the caller holds it.
    HBITMAP Bitmap(HDC target, int width, int height)
    {
        if (bitmap && width <= size.cx && height <= size.cy)
            return bitmap;
        const SIZE grown = {std::max<LONG>(width, size.cx), std::max<LONG>(height, size.cy)};
        HBITMAP bigger = CreateBufferBitmap(target, grown.cx, grown.cy);
        if (!bigger)
            return nullptr;
        if (bitmap)
            ::DeleteObject(bitmap);
        bitmap = bigger;
        size = grown;
        return bigger;
    }
};

namespace {
constexpr int kSharedBuffers = 4;
}

MemoryDC::SharedBuffer* MemoryDC::Shared()
{
    static SharedBuffer* shared = new SharedBuffer[kSharedBuffers];
    return shared;
}

MemoryDC::~MemoryDC()
{
    Release();
}

void MemoryDC::Release()
{
    if (m_dc.m_hDC && m_previousBitmap)
        m_dc.SelectObject(m_previousBitmap);
    m_previousBitmap = nullptr;
    m_dc.DeleteDC();
    m_bitmap.DeleteObject();
    if (m_shared)
        m_shared->busy = false;
    m_shared = nullptr;
}

CDC* MemoryDC::Create(CDC* target, const RECT& rect)
{
    Release();
    if (!target || !target->m_hDC || rect.right <= 0 || rect.bottom <= 0 || IsRectEmpty(&rect))
        return nullptr;
    if (!m_dc.CreateCompatibleDC(target))
        return nullptr;
    HBITMAP bitmap = nullptr;
    for (int i = 0; m_sharing == Sharing::Shared && !m_shared && i < kSharedBuffers; ++i)
        if (!Shared()[i].busy.exchange(true))
            m_shared = &Shared()[i];
    if (m_shared) {
        bitmap = m_shared->Bitmap(target->m_hDC, rect.right, rect.bottom);
    } else if (m_bitmap.Attach(CreateBufferBitmap(target->m_hDC, rect.right, rect.bottom))) {
        bitmap = m_bitmap;
    }
    if (!bitmap) {
        Release();
        return nullptr;
    }
    m_previousBitmap = m_dc.SelectObject(bitmap);
    // Black, as a new bitmap is: the last paint's pixels must not show through what is drawn.
    if (m_shared)
        m_dc.PatBlt(0, 0, rect.right, rect.bottom, BLACKNESS);
    return &m_dc;
}

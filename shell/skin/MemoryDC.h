// MemoryDC: the off-screen buffer a skinned pane paints into before copying to the screen.
//
//   CPaintDC paint(m_hWnd);
//   CRect client; GetClientRect(&client);
//   MemoryDC buffer;
//   if (CDC* dc = buffer.Create(&paint, client)) {
//       ... draw everything into *dc ...
//       paint.BitBlt(r.left, r.top, r.Width(), r.Height(), dc, r.left, r.top, SRCCOPY);
//   }
//
// The rectangle is a client rectangle: the buffer has at least rect.right x rect.bottom pixels,
// all black when it is handed out. The buffers share a few bitmaps, kept between paints and only
// grown, one for each buffer in use at once (a pane's, an element's drawn into it): a bitmap made
// for every paint cost a page fault for each of its pages (about 600, 5 ms, at every redraw of a
// maximised track area). A buffer made while all are in use gets a bitmap of its own, and so
// does a buffer kept from one paint to the next (a member made with Sharing::Own): holding a
// shared bitmap, it would leave other paints a new bitmap.
#pragma once
#include "Framework.h"

class MemoryDC {
public:
    enum class Sharing { Shared, Own };

    explicit MemoryDC(Sharing sharing = Sharing::Shared) : m_sharing(sharing) {}
    // Selects the previous bitmap back and deletes the DC and the bitmap.
    ~MemoryDC();
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    // The memory DC with a compatible bitmap selected, or null for a null target, an empty
    // rectangle or when the DC or bitmap cannot be made. Creating again releases the first.
    CDC* Create(CDC* target, const RECT& rect);
    CDC* GetDC() { return m_dc.m_hDC ? &m_dc : nullptr; }

private:
    struct SharedBuffer;
    static SharedBuffer* Shared();
    void Release();

    const Sharing m_sharing;
    HGDIOBJ m_previousBitmap = nullptr;
    CDC m_dc;
    CBitmap m_bitmap;      // a bitmap of its own, when the shared one was in use
    SharedBuffer* m_shared = nullptr; // the shared bitmap selected, if one is
};

// A 32-bit off-screen bitmap of the size (both at least 1) for drawing that is then copied to
// the screen: on a 32-bit display the same pixels as a screen-compatible bitmap; the caller
// deletes it. Null when it cannot be made.
HBITMAP CreateBufferBitmap(HDC target, int width, int height);

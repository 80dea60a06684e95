/*
 * Loads skin pictures from a PNG or BMP file next to a given name, or from RCDATA resources of a
 * module mapped as data, and draws them into device contexts. Files load lazily: SetFile only
 * records the path, GetSize reads the header (keeping a PNG's bytes), and Decoded turns the
 * pending file into pixels when they are first needed. Plain PNGs decode into a DIB section that
 * GDI+ and GDI share; other pictures go through GDI+'s decoder. Adopt owns the bitmap and GDI
 * handles and keeps m_opaque, which lets drawing use BitBlt for pictures with no transparent
 * pixel. SkinStamp copies a picture into a premultiplied DIB for repeated blits or alpha blends.
 */
#include "SkinImage.h"

#include "ComRef.h"
#include "GdiplusInclude.h"
#include "SkinPng.h"

#include <shlwapi.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// True only for an existing file; a directory with that name does not count.
bool FileExists(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The whole file; false when it cannot be read or is larger than any skin picture.
bool ReadWholeFile(const char* file, std::vector<uint8_t>* bytes)
{
    HANDLE handle = ::CreateFileA(file, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    constexpr LONGLONG kLargest = 64 << 20;
    // Empty files and files over 64 MB are refused, and a read shorter than the stated size counts
    // as a failure.
    bool read = ::GetFileSizeEx(handle, &size) && size.QuadPart > 0 && size.QuadPart <= kLargest;
    if (read) {
        bytes->resize(size_t(size.QuadPart));
        DWORD got = 0;
        read = ::ReadFile(handle, bytes->data(), DWORD(bytes->size()), &got, nullptr) && got == bytes->size();
    }
    ::CloseHandle(handle);
    return read;
}

// A plain 8-bit RGB or RGBA PNG, decoded without GDI+'s codec lookup into a DIB section that
// GDI+ draws from in place and GDI blits from: one copy of the pixels, none made for GDI (a
// copy for every picture cost the start about 6 ms and as many page faults again). Empty for
// anything else.
SkinPixels DecodeSkinPngBytes(const uint8_t* bytes, size_t size)
{
    SkinPixels pixels;
    SkinPngLayout layout;
    // The layout is checked before any DIB is made, so unsupported PNGs cost no allocation.
    if (!ReadSkinPng(bytes, size, &layout))
        return pixels;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = layout.width;
    info.bmiHeader.biHeight = -layout.height; // top row first, as GDI+ lays rows out
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // A 32-bit top-down DIB whose bits, at width times 4 bytes per row, are the buffer
    // DecodeSkinPng writes.
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        if (dib)
            ::DeleteObject(dib);
        return pixels;
    }
    const int stride = layout.width * 4;
    bool transparent = false;
    std::unique_ptr<Gdiplus::Bitmap> bitmap;
    // The GDI+ bitmap is built over the DIB's memory, so the DIB must outlive it; SkinPixels
    // carries both and Adopt frees the bitmap first.
    if (DecodeSkinPng(bytes, size, layout, static_cast<uint8_t*>(bits), stride, &transparent))
        bitmap.reset(
            new Gdiplus::Bitmap(layout.width, layout.height, stride, PixelFormat32bppARGB, static_cast<BYTE*>(bits)));
    // On a failed decode or a bad bitmap the DIB is deleted and empty pixels are returned, which
    // sends the caller to GDI+'s own decoder.
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) {
        bitmap.reset();
        ::DeleteObject(dib);
        return pixels;
    }
    pixels.bitmap = std::move(bitmap);
    pixels.dib = dib;
    pixels.transparent = transparent;
    return pixels;
}

SkinPixels DecodeSkinPngFile(const CString& file)
{
    std::vector<uint8_t> bytes;
    return ReadWholeFile(file, &bytes) ? DecodeSkinPngBytes(bytes.data(), bytes.size()) : SkinPixels();
}

// The path is converted from the ANSI code page into a MAX_PATH buffer; a longer path fails the
// conversion and gives null.
std::unique_ptr<Gdiplus::Bitmap> DecodeFile(const CString& file)
{
    wchar_t wide[MAX_PATH + 1] = {};
    if (!MultiByteToWideChar(CP_ACP, 0, file, -1, wide, MAX_PATH))
        return nullptr;
    // GDI+'s own operator new gives null on failure.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromFile(wide));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

// Four bytes read most significant first, as PNG stores its numbers.
uint32_t BigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t LittleEndian32(const unsigned char* p)
{
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The size a PNG's IHDR chunk or a BMP's info header states; false for anything else, which
// is then decoded to learn its size.
bool ReadHeaderSize(const std::vector<uint8_t>& bytes, CSize* size)
{
    // 26 bytes cover the PNG signature, IHDR length and type and the width and height at 16 to 23,
    // and a BMP's header size and the width and height of either header kind.
    if (bytes.size() < 26)
        return false;
    const unsigned char* head = bytes.data();
    // The signature is followed by the IHDR chunk's length, 13, stored big-endian.
    constexpr unsigned char kPngSignature[12] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    int64_t width = 0, height = 0;
    if (memcmp(head, kPngSignature, sizeof kPngSignature) == 0 && memcmp(head + 12, "IHDR", 4) == 0) {
        width = BigEndian32(head + 16);
        height = BigEndian32(head + 20);
    } else if (head[0] == 'B' && head[1] == 'M') {
        const uint32_t infoSize = LittleEndian32(head + 14);
        // A 12-byte core header holds 16-bit sizes; a header of 40 or more holds signed 32-bit
        // ones, with a negative height meaning top-down rows, so its magnitude is taken. Other
        // header sizes leave 0 and fail.
        if (infoSize == 12) {
            width = head[18] | head[19] << 8;
            height = head[20] | head[21] << 8;
        } else if (infoSize >= 40) {
            width = int32_t(LittleEndian32(head + 18));
            height = int32_t(LittleEndian32(head + 22));
            height = height < 0 ? -height : height;
        }
    }
    // Beyond any skin: left to the decoder to judge.
    constexpr int64_t kLargest = 1 << 16;
    // A width of 70000 fails here, and the picture is then decoded to learn its size.
    if (width < 1 || height < 1 || width > kLargest || height > kLargest)
        return false;
    *size = CSize(int(width), int(height));
    return true;
}

// A GDI+ drawing surface over the DC for one call, copying pixels as they are.
class PixelGraphics {
public:
    // Half-pixel offset makes unscaled pieces map source pixels onto whole destination pixels.
    explicit PixelGraphics(HDC dc) : m_graphics(dc)
    {
        m_graphics.SetPageUnit(Gdiplus::UnitPixel);
        m_graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    }
    Gdiplus::Graphics* operator->() { return &m_graphics; }

private:
    Gdiplus::Graphics m_graphics;
};

// Set through geq::SetSkinModulePath; an empty or null path returns to the default name.
std::wstring g_modulePath; // empty: the module's own name

std::wstring SkinModulePath()
{
    // The default is the module's name with ".dll", left to the loader's search.
    return g_modulePath.empty() ? std::wstring(geq::kSkinModuleName) + L".dll" : g_modulePath;
}

// The module is only a container of images: it is mapped as data, so a damaged or replaced
// file is never run.
class ScopedModule {
public:
    // Each ScopedModule loads the module and frees it when it goes; nothing stays loaded between
    // calls.
    ScopedModule() : m_module(LoadLibraryExW(SkinModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ScopedModule()
    {
        if (m_module)
            FreeLibrary(m_module);
    }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module;
};

// True when the bytes lie in memory that can be read: a damaged module may place a resource
// past the end of its file.
bool Mapped(const void* data, size_t size)
{
    // Walks the range region by region through VirtualQuery; every region touched must be
    // committed and neither no-access nor guard. A zero size passes.
    const auto* at = static_cast<const BYTE*>(data);
    const BYTE* end = at + size;
    while (at < end) {
        MEMORY_BASIC_INFORMATION region;
        if (!VirtualQuery(at, &region, sizeof region) || region.State != MEM_COMMIT ||
            (region.Protect & (PAGE_NOACCESS | PAGE_GUARD)))
            return false;
        at = static_cast<const BYTE*>(region.BaseAddress) + region.RegionSize;
    }
    return true;
}


} // namespace

// Only finds the file; decoding waits for first use.
SkinImage::SkinImage(const char* nameWithoutExtension)
{
    LoadFile(nameWithoutExtension);
}

SkinImage::SkinImage() = default;

// Adopt with null frees the bitmap and both GDI handles.
SkinImage::~SkinImage()
{
    Adopt(nullptr);
}

namespace {

// Formats without alpha count as opaque; a failed lock counts as transparent, so that picture is
// never blitted as opaque. The scan stops at the first alpha below 0xFF.
bool HasTransparency(Gdiplus::Bitmap& bitmap)
{
    if (!Gdiplus::IsAlphaPixelFormat(bitmap.GetPixelFormat()))
        return false;
    Gdiplus::Rect all(0, 0, int(bitmap.GetWidth()), int(bitmap.GetHeight()));
    Gdiplus::BitmapData data{};
    if (bitmap.LockBits(&all, Gdiplus::ImageLockModeRead, PixelFormat32bppARGB, &data) != Gdiplus::Ok)
        return true;
    bool transparent = false;
    for (UINT y = 0; y < data.Height && !transparent; ++y) {
        const auto* row = static_cast<const BYTE*>(data.Scan0) + INT_PTR(y) * data.Stride;
        for (UINT x = 0; x < data.Width; ++x)
            if (row[4 * x + 3] != 0xFF) {
                transparent = true;
                break;
            }
    }
    bitmap.UnlockBits(&data);
    return transparent;
}

} // namespace

// m_opaque may be the same handle as m_pixels, so it is deleted only when separate. A GDI+-only
// bitmap with no transparent pixel gets its own opaque HBITMAP through CreateHBitmap, which goes
// through Decoded; hence Decoded empties m_pending first.
void SkinImage::Adopt(std::unique_ptr<Gdiplus::Bitmap> bitmap) const
{
    // The GDI+ image goes before the pixels it may draw from.
    m_bitmap.reset();
    if (m_opaque && m_opaque != m_pixels)
        ::DeleteObject(m_opaque);
    if (m_pixels)
        ::DeleteObject(m_pixels);
    m_opaque = nullptr;
    m_pixels = nullptr;
    m_bitmap = std::move(bitmap);
    if (m_bitmap && !HasTransparency(*m_bitmap))
        m_opaque = CreateHBitmap();
}

// The DIB is owned through m_pixels and doubles as m_opaque when no pixel is transparent.
void SkinImage::Adopt(SkinPixels pixels) const
{
    Adopt(nullptr);
    m_bitmap = std::move(pixels.bitmap);
    m_pixels = pixels.dib;
    if (!pixels.transparent)
        m_opaque = m_pixels;
}

// False when there is no opaque handle or the piece leaves the picture; the caller then draws
// through GDI+. m_opaque is only set together with m_bitmap, which the size check reads.
bool SkinImage::BlitOpaque(HDC dc, int x, int y, int sourceX, int sourceY, int width, int height) const
{
    if (!m_opaque || sourceX < 0 || sourceY < 0 || sourceX + width > int(m_bitmap->GetWidth()) ||
        sourceY + height > int(m_bitmap->GetHeight()))
        return false;
    HDC source = ::CreateCompatibleDC(dc);
    if (!source)
        return false;
    HGDIOBJ old = ::SelectObject(source, m_opaque);
    const BOOL done = ::BitBlt(dc, x, y, width, height, source, sourceX, sourceY, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    return done != FALSE;
}

// PNG is preferred over BMP; a null or empty name gives an empty path.
CString SkinImage::FindFile(const char* nameWithoutExtension)
{
    const std::string name = nameWithoutExtension ? nameWithoutExtension : "";
    if (name.empty())
        return CString();
    if (FileExists(name + ".png"))
        return CString(name + ".png");
    if (FileExists(name + ".bmp"))
        return CString(name + ".bmp");
    return CString();
}

bool SkinImage::LoadFile(const char* nameWithoutExtension)
{
    SetFile(nameWithoutExtension);
    return IsLoaded();
}

// Drops the current picture and any cached header or bytes; true when a file was found, which is
// decoded only later.
bool SkinImage::SetFile(const char* nameWithoutExtension)
{
    Adopt(nullptr);
    m_headerSize = CSize(0, 0);
    m_pendingBytes.clear();
    m_pending = FindFile(nameWithoutExtension);
    return !m_pending.IsEmpty();
}

Gdiplus::Bitmap* SkinImage::Decoded() const
{
    if (!m_pending.IsEmpty()) {
        // Emptied first: Adopt asks for the pixels through CreateHBitmap.
        const CString file = m_pending;
        m_pending.Empty();
        // The bytes are present only when GetSize read a PNG; otherwise the file is read again
        // here.
        const std::vector<uint8_t> bytes = std::move(m_pendingBytes);
        m_pendingBytes.clear();
        SkinPixels plain = bytes.empty() ? DecodeSkinPngFile(file) : DecodeSkinPngBytes(bytes.data(), bytes.size());
        // A picture the plain PNG path refuses goes through GDI+'s decoder from the file.
        if (plain.bitmap)
            Adopt(std::move(plain));
        else
            Adopt(DecodeFile(file));
    }
    return m_bitmap.get();
}

// Clears any file-based state first, so a failure leaves the image empty; GDI+ must already be
// running.
bool SkinImage::LoadResource(int id)
{
    Adopt(nullptr);
    m_pending.Empty();
    m_pendingBytes.clear();
    m_headerSize = CSize(0, 0);
    if (!GdiplusSession::Running())
        return false;
    ScopedModule module;
    if (!module.Get())
        return false;
    HRSRC res = FindResourceW(module.Get(), MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RCDATA */);
    if (!res)
        return false;
    const DWORD size = SizeofResource(module.Get(), res);
    HGLOBAL loaded = ::LoadResource(module.Get(), res);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    // The resource must be non-empty and wholly readable memory before any byte is decoded.
    if (!data || !size || !Mapped(data, size))
        return false;
    if (SkinPixels plain = DecodeSkinPngBytes(static_cast<const uint8_t*>(data), size); plain.bitmap) {
        Adopt(std::move(plain));
        return true;
    }
    // Other formats are copied into movable global memory for a stream; with TRUE the stream frees
    // that memory when released, so GlobalFree is only needed when the stream was not made.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return false;
    void* dst = GlobalLock(copy);
    if (!dst) {
        GlobalFree(copy);
        return false;
    }
    memcpy(dst, data, size);
    GlobalUnlock(copy);
    ComRef<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(copy, TRUE, stream.Out()))) {
        GlobalFree(copy);
        return false;
    }
    // GDI+'s own operator new gives null on failure.
    std::unique_ptr<Gdiplus::Bitmap> bitmap(new Gdiplus::Bitmap(stream.Get(), TRUE));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return false;
    Adopt(std::move(bitmap));
    return true;
}

CSize SkinImage::GetSize() const
{
    if (!m_pending.IsEmpty() && m_headerSize.cx <= 0) {
        // The whole file is read once: a PNG is then decoded from these bytes when first drawn,
        // instead of being opened again.
        std::vector<uint8_t> bytes;
        // The first byte 0x89 marks a PNG, whose bytes are kept for Decoded; a BMP's bytes are
        // dropped and it is decoded from the file. When the header gives no size, the picture is
        // decoded in full below.
        if (ReadWholeFile(m_pending, &bytes) && ReadHeaderSize(bytes, &m_headerSize) && bytes[0] == 0x89)
            m_pendingBytes = std::move(bytes);
    }
    if (!m_pending.IsEmpty() && m_headerSize.cx > 0)
        return m_headerSize;
    Gdiplus::Bitmap* bitmap = Decoded();
    if (!bitmap)
        return CSize(0, 0);
    return CSize(int(bitmap->GetWidth()), int(bitmap->GetHeight()));
}

// The whole picture at its own size.
void SkinImage::Draw(CDC* dc, int x, int y) const
{
    const CSize size = GetSize();
    DrawPiece(dc, x, y, 0, 0, size.cx, size.cy);
}

// The destination rectangle becomes a width and height for DrawPiece.
void SkinImage::DrawPart(CDC* dc, int left, int top, int right, int bottom, int sourceX, int sourceY) const
{
    DrawPiece(dc, left, top, sourceX, sourceY, right - left, bottom - top);
}

// Nothing is drawn for an empty piece or a missing DC; an opaque picture is blitted, anything else
// goes through GDI+.
void SkinImage::DrawPiece(CDC* dc, int x, int y, int sourceX, int sourceY, int width, int height) const
{
    Gdiplus::Bitmap* bitmap = width > 0 && height > 0 && dc && dc->m_hDC ? Decoded() : nullptr;
    if (!bitmap)
        return;
    if (BlitOpaque(dc->m_hDC, x, y, sourceX, sourceY, width, height))
        return;
    PixelGraphics g(dc->m_hDC);
    g->DrawImage(bitmap, Gdiplus::Rect(x, y, width, height), sourceX, sourceY, width, height,
                 Gdiplus::UnitPixel);
}

// Stretches the whole picture over the rectangle.
void SkinImage::DrawScaled(CDC* dc, int left, int top, int right, int bottom) const
{
    Gdiplus::Bitmap* bitmap = dc && dc->m_hDC ? Decoded() : nullptr;
    if (!bitmap)
        return;
    const CSize size = GetSize();
    PixelGraphics g(dc->m_hDC);
    // Whole-pixel sampling at the edges: no half-transparent seam where tiles or bands meet.
    Gdiplus::ImageAttributes attributes;
    attributes.SetWrapMode(Gdiplus::WrapModeTileFlipXY);
    g->DrawImage(bitmap, Gdiplus::Rect(left, top, right - left, bottom - top), 0, 0, size.cx, size.cy,
                 Gdiplus::UnitPixel, &attributes);
}

// Tiles from the top-left corner, clipping the last row and column: a 32-wide picture over 100
// pixels draws at 0, 32, 64 and 96, the last 4 wide. If the opaque DC cannot be made, GDI+ draws
// instead.
void SkinImage::DrawTiled(CDC* dc, int left, int top, int right, int bottom) const
{
    Gdiplus::Bitmap* bitmap = dc && dc->m_hDC ? Decoded() : nullptr;
    if (!bitmap)
        return;
    const CSize size = GetSize();
    const int width = right - left, height = bottom - top;
    if (width < 1 || height < 1 || size.cx < 1 || size.cy < 1)
        return;
    if (HDC source = m_opaque ? ::CreateCompatibleDC(dc->m_hDC) : nullptr) {
        HGDIOBJ old = ::SelectObject(source, m_opaque);
        for (int x = left; x < right; x += size.cx)
            for (int y = top; y < bottom; y += size.cy)
                ::BitBlt(dc->m_hDC, x, y, std::min<int>(size.cx, right - x), std::min<int>(size.cy, bottom - y),
                         source, 0, 0, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
        return;
    }
    PixelGraphics g(dc->m_hDC);
    for (int x = left; x < right; x += size.cx) {
        const int w = std::min<int>(size.cx, right - x);
        for (int y = top; y < bottom; y += size.cy) {
            const int h = std::min<int>(size.cy, bottom - y);
            g->DrawImage(bitmap, Gdiplus::Rect(x, y, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
        }
    }
}

// Height 0 takes the picture's own height; a larger one repeats rows cyclically, so a 10-row
// picture at height 25 gives rows 0 to 9, 0 to 9, 0 to 4. A negative height makes nothing.
SkinStamp::SkinStamp(const SkinImage& image, int height)
{
    Gdiplus::Bitmap* bitmap = image.GetBitmap();
    const CSize size = image.GetSize();
    if (!bitmap || size.cx < 1 || size.cy < 1 || height < 0)
        return;
    const int rows = height > 0 ? height : size.cy;
    Gdiplus::Rect whole(0, 0, size.cx, size.cy);
    Gdiplus::BitmapData data{};
    // Premultiplied, as the alpha blend takes them.
    if (bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) != Gdiplus::Ok)
        return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size.cx;
    info.bmiHeader.biHeight = -rows;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    m_bitmap = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (m_bitmap) {
        const size_t rowBytes = size_t(size.cx) * 4;
        for (int y = 0; y < rows; ++y) {
            const auto* from = static_cast<const uint8_t*>(data.Scan0) + ptrdiff_t(y % size.cy) * data.Stride;
            memcpy(static_cast<uint8_t*>(bits) + size_t(y) * rowBytes, from, rowBytes);
        }
    }
    bitmap->UnlockBits(&data);
    // Opacity is judged from the source picture, so Draw can choose a plain blit.
    m_opaque = !HasTransparency(*bitmap);
    if (!m_bitmap)
        return;
    m_dc = ::CreateCompatibleDC(nullptr);
    if (!m_dc) {
        ::DeleteObject(m_bitmap);
        m_bitmap = nullptr;
        return;
    }
    // The DIB stays selected in m_dc for the stamp's life; the destructor restores the old object
    // before deleting both.
    m_old = ::SelectObject(m_dc, m_bitmap);
    m_size = CSize(size.cx, rows);
}

SkinStamp::~SkinStamp()
{
    if (m_dc) {
        ::SelectObject(m_dc, m_old);
        ::DeleteDC(m_dc);
    }
    if (m_bitmap)
        ::DeleteObject(m_bitmap);
}

// AC_SRC_ALPHA with constant alpha 255 blends by each pixel's own alpha, which needs the
// premultiplied rows made in the constructor.
void SkinStamp::Draw(HDC dc, int x, int y) const
{
    if (!m_dc || !dc)
        return;
    if (m_opaque) {
        ::BitBlt(dc, x, y, m_size.cx, m_size.cy, m_dc, 0, 0, SRCCOPY);
        return;
    }
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ::GdiAlphaBlend(dc, x, y, m_size.cx, m_size.cy, m_dc, 0, 0, m_size.cx, m_size.cy, blend);
}

// The rectangle is in picture pixels and must lie within it, else Clone fails and null is
// returned; the new image adopts the clone and builds its own opaque handle.
std::unique_ptr<SkinImage> SkinImage::CloneArea(int left, int top, int right, int bottom) const
{
    Gdiplus::Bitmap* bitmap = right - left > 0 && bottom - top > 0 ? Decoded() : nullptr;
    if (!bitmap)
        return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> clone(
        bitmap->Clone(Gdiplus::Rect(left, top, right - left, bottom - top), bitmap->GetPixelFormat()));
    if (!clone || clone->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    auto image = std::make_unique<SkinImage>();
    image->Adopt(std::move(clone));
    return image;
}

// The handle is new; the caller owns it, and Adopt keeps it as m_opaque and deletes it later.
HBITMAP SkinImage::CreateHBitmap(DWORD argbBackground) const
{
    Gdiplus::Bitmap* image = Decoded();
    if (!image)
        return nullptr;
    HBITMAP bitmap = nullptr;
    if (image->GetHBITMAP(Gdiplus::Color(argbBackground), &bitmap) != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

// 0 by 0 for a null or unreadable handle.
CSize GetBitmapSize(HBITMAP bitmap)
{
    BITMAP info = {};
    if (!bitmap || !GetObjectA(bitmap, sizeof info, &info))
        return CSize(0, 0);
    return CSize(info.bmWidth, info.bmHeight);
}

// The images folder beside the executable's folder, always ending in a backslash; if
// canonicalising fails the joined path is returned as it stands.
CString GetImagesFolder()
{
    char module[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    PathRemoveFileSpecA(module);
    char folder[MAX_PATH + 1] = {};
    std::string joined = std::string(module) + "\\..\\images\\";
    if (!PathCanonicalizeA(folder, joined.c_str()))
        return CString(joined);
    std::string result = folder;
    if (result.empty() || result.back() != '\\')
        result += '\\';
    return CString(result);
}

namespace geq {

// A null path returns to the default module name.
void SetSkinModulePath(const wchar_t* path)
{
    g_modulePath = path ? path : L"";
}

// Loads the module as data and frees it at once; only whether the load works is kept.
bool SkinModuleAvailable()
{
    ScopedModule module;
    return module.Get() != nullptr;
}

} // namespace geq

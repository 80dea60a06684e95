/*
 * Plays the video stream of an AVI file through the system's AVIFile library. Open first walks the
 * file with ReadAviStructure and declines any file whose buffers, Cinepak frames or codec it will
 * not hand to AVIFile; otherwise it opens the stream, picks a decompressor output format and opens
 * a DrawDib context. DrawFrame gets each frame through FetchFrame. FetchFrame decodes the frame
 * with AVIStreamGetFrame, or reads uncompressed BI_RGB bits itself through ReadRawFrame, and
 * copies the result bottom-up into one reusable movable global block. Close undoes everything Open
 * acquired and can run any number of times. When Open declines a stream it has already measured,
 * it leaves the frame period in m_framePeriod.
 */
#include "AviVideoSource.h"

#include "AviStructure.h"
#include "CinepakCheck.h"
#include "SoundFile.h"
#include "KvSSException.h"

#include <cstdlib>
#include <cstring>

namespace {

// Bytes per bitmap row, rounded up to a multiple of four. Width 3 at 24 bits gives (72+31)/8 = 12,
// which stays 12. Width 5 at 8 bits gives (40+31)/8 = 8.
size_t Stride(int width, int bits)
{
    return ((size_t(width) * bits + 31) / 8) & ~size_t(3);
}

// Reads each video chunk at its recorded offset and stops with false at the first frame
// IsSoundCinepakFrame rejects. The height's magnitude is passed because AVI heights may be
// negative.
bool CinepakFramesAreSound(const char* path, const AviStreamInfo& video)
{
    InFile file(path);
    std::vector<uint8_t> frame;
    for (const AviChunkRef& c : video.chunks) {
        frame.resize(c.size);
        // A zero-size chunk is not read and is checked as an empty frame.
        if (c.size)
            file.ReadAt(c.offset, frame.data(), c.size);
        if (!IsSoundCinepakFrame(frame.data(), frame.size(), video.width, std::abs(video.height)))
            return false;
    }
    return true;
}

} // namespace

CAviVideoSource::CAviVideoSource() = default;

CAviVideoSource::~CAviVideoSource()
{
    Close();
}

// Releases in dependency order: the frame decoder before its stream, the stream before its file,
// and AVIFileExit last, only when AVIFileInit was called. The reset that follows lets the
// destructor, or a later Open, run after an earlier Close.
void CAviVideoSource::Close()
{
    if (m_decoder)
        AVIStreamGetFrameClose(m_decoder);
    if (m_stream)
        AVIStreamRelease(m_stream);
    if (m_file)
        AVIFileRelease(m_file);
    if (m_drawDib)
        DrawDibClose(m_drawDib);
    if (m_copy)
        GlobalFree(m_copy);
    if (m_libraryOpen)
        AVIFileExit();
    m_decoder = nullptr;
    m_stream = nullptr;
    m_file = nullptr;
    m_drawDib = nullptr;
    m_copy = nullptr;
    m_copyCapacity = 0;
    // -1 marks the global block as holding no frame, so FetchFrame never mistakes its old contents
    // for a cached frame.
    m_copyIndex = -1;
    m_fetched = nullptr;
    m_fetchedIndex = -1;
    m_libraryOpen = false;
}

// Returns false for a null or empty path, and while a file is already open.
bool CAviVideoSource::Open(const char* path)
{
    if (!path || !*path || m_file)
        return false;
    // Nothing of the file reaches AVIFile before our walk has checked its structure.
    bool openDml = false;
    try {
        const AviStructure avi = ReadAviStructure(path, kAviVideo);
        // A movi list larger than the largest signed 32-bit value is declined before AVIFile sees
        // it.
        if (avi.moviSize > 0x7FFFFFFF)
            return false;
        // The system's library reads a frame into a buffer of the size the headers suggest: a
        // frame larger than that overruns it. Such a file goes to the graph road.
        const AviStreamInfo& video = *avi.Find(kAviVideo);
        if ((video.suggestedBuffer && video.suggestedBuffer < video.largestChunk) ||
            (avi.suggestedBuffer && avi.suggestedBuffer < video.largestChunk))
            return false;
        // The system's Cinepak decoder writes past its buffers on frames that lie.
        if (video.compression == mmioFOURCC('c', 'v', 'i', 'd') && !CinepakFramesAreSound(path, video))
            return false;
        // Only counts when m_refuseOpenDml is set; it is acted on once the stream's rate is known.
        openDml = avi.openDml && m_refuseOpenDml;
    } catch (const CKvSSException&) {
        // Any failure of the structure walk or of the frame check declines the file without
        // touching AVIFile.
        return false;
    }
    AVIFileInit();
    // Set straight after AVIFileInit, so that every later Close balances it with AVIFileExit.
    m_libraryOpen = true;
    if (AVIFileOpenA(&m_file, path, OF_READ | OF_SHARE_DENY_NONE, nullptr) != 0 ||
        AVIFileGetStream(m_file, &m_stream, streamtypeVIDEO, 0) != 0 ||
        AVIStreamInfoA(m_stream, &m_info, sizeof m_info) != 0 || m_info.dwRate == 0 || m_info.dwScale == 0) {
        Close();
        return false;
    }
    // Frame period in 100-nanosecond units, multiplied before dividing in 64 bits: scale 1 and
    // rate 25 give 400000, and scale 1001 and rate 30000 give 333666.
    const int64_t period = static_cast<int64_t>(m_info.dwScale) * 10000000 / m_info.dwRate;
    const DWORD handler = m_info.fccHandler;
    if (openDml || handler == mmioFOURCC('D', 'X', '5', '0') || handler == mmioFOURCC('D', 'I', 'V', 'X')) {
        m_framePeriod = period;
        Close();
        return false;
    }
    LONG formatSize = 0;
    BITMAPINFOHEADER coded{};
    // The first call, with no buffer, only asks for the format size. Only formats from 40 bytes up
    // to below 1 MiB are read, and m_rawFormat is kept only for BI_RGB, so an empty m_rawFormat
    // sends FetchFrame to the decoder.
    if (AVIStreamReadFormat(m_stream, 0, nullptr, &formatSize) == 0 && formatSize >= 40 && formatSize < (1 << 20)) {
        m_rawFormat.resize(formatSize);
        const bool read = AVIStreamReadFormat(m_stream, 0, m_rawFormat.data(), &formatSize) == 0;
        if (read)
            coded = *reinterpret_cast<const BITMAPINFOHEADER*>(m_rawFormat.data());
        if (!read || coded.biCompression != BI_RGB)
            m_rawFormat.clear();
    }
    // DrawDib draws bottom-up RGB here: ask the decoder for 24 bits first, then for what it likes.
    // Frames coded in 16 bits are asked for in 16: the MS Video 1 decoder gives 24 bits with red
    // and blue swapped and the blocks a frame leaves unchanged black.
    BITMAPINFOHEADER rgb{};
    rgb.biSize = sizeof rgb;
    rgb.biWidth = m_info.rcFrame.right - m_info.rcFrame.left;
    rgb.biHeight = m_info.rcFrame.bottom - m_info.rcFrame.top;
    rgb.biPlanes = 1;
    // If the format was not read, coded is still zeroed and 24 bits is asked for.
    rgb.biBitCount = coded.biBitCount == 16 ? 16 : 24;
    rgb.biCompression = BI_RGB;
    m_decoder = AVIStreamGetFrameOpen(m_stream, &rgb);
    if (!m_decoder && rgb.biBitCount != 24) {
        rgb.biBitCount = 24;
        m_decoder = AVIStreamGetFrameOpen(m_stream, &rgb);
    }
    // A null format asks the decoder for the format it prefers.
    if (!m_decoder)
        m_decoder = AVIStreamGetFrameOpen(m_stream, nullptr);
    // A codec no installed decoder reads may still play through a graph.
    if (!m_decoder && m_refuseOpenDml) {
        m_framePeriod = period;
        Close();
        return false;
    }
    m_drawDib = DrawDibOpen();
    if (!m_drawDib) {
        Close();
        return false;
    }
    return true;
}

// Returns units of 100 microseconds: scale 1 and rate 25 give 400. Returns 0 before any stream
// info has been read.
double CAviVideoSource::GetFrameDuration()
{
    return m_info.dwRate ? static_cast<double>(m_info.dwScale) / m_info.dwRate * 10000.0 : 0.0;
}

int CAviVideoSource::RealizePalette(HDC dc, BOOL background)
{
    return m_drawDib ? static_cast<int>(DrawDibRealize(m_drawDib, dc, background)) : 0;
}

std::string CAviVideoSource::GetCodecText()
{
    return FourCCText(m_info.fccHandler);
}

// When the global block already holds the requested frame, it returns true without decoding again.
// m_fetched points into the decoder's or m_rawFrame's buffer and changes with the next fetch.
bool CAviVideoSource::FetchFrame(int frame)
{
    if (frame < 0 || frame >= GetFrameCount() || !m_decoder)
        return false;
    if (m_copyIndex == frame)
        return true;
    auto* decoded = m_rawFormat.empty() ? static_cast<const BITMAPINFOHEADER*>(AVIStreamGetFrame(m_decoder, frame))
                                        : ReadRawFrame(frame);
    if (!decoded || decoded->biWidth <= 0 || decoded->biHeight == 0)
        return false;
    m_fetched = decoded;
    m_fetchedIndex = frame;
    // Sized by the height's magnitude: a top-down frame has a negative height.
    const int height = decoded->biHeight < 0 ? -decoded->biHeight : decoded->biHeight;
    const size_t stride = Stride(decoded->biWidth, decoded->biBitCount);
    // Compressed frames use their stated biSizeImage. BI_RGB frames, or frames stating zero, use
    // stride times height.
    const size_t image = decoded->biCompression == BI_RGB || decoded->biSizeImage == 0 ? stride * height
                                                                                       : decoded->biSizeImage;
    // Palette entries: biClrUsed, else 2^bits up to 8 bits. An 8-bit frame with biClrUsed 0
    // carries 256 entries, 1024 bytes after the header.
    const size_t colors = decoded->biClrUsed ? decoded->biClrUsed : (decoded->biBitCount <= 8 ? 1u << decoded->biBitCount : 0);
    const size_t header = decoded->biSize + colors * sizeof(RGBQUAD);
    const size_t need = header + image;
    // The block only ever grows. Its contents are lost on reallocation, so the cached index is
    // dropped first.
    if (need > m_copyCapacity) {
        if (m_copy)
            GlobalFree(m_copy);
        m_copy = GlobalAlloc(GMEM_MOVEABLE, need);
        m_copyCapacity = m_copy ? need : 0;
        m_copyIndex = -1;
        if (!m_copy)
            return false;
    }
    auto* out = static_cast<uint8_t*>(GlobalLock(m_copy));
    const auto* in = reinterpret_cast<const uint8_t*>(decoded);
    std::memcpy(out, in, header);
    auto* outHeader = reinterpret_cast<BITMAPINFOHEADER*>(out);
    // Written so the copy states the image size it was built with.
    outHeader->biSizeImage = static_cast<DWORD>(image);
    if (decoded->biHeight < 0 && decoded->biCompression == BI_RGB) {
        // Kept bottom-up, as DrawDib draws it.
        outHeader->biHeight = height;
        // Source row y goes to row height-1-y, so the first stored row becomes the last.
        for (int y = 0; y < height; ++y)
            std::memcpy(out + header + stride * (height - 1 - y), in + header + stride * y, stride);
    } else {
        std::memcpy(out + header, in + header, image);
    }
    GlobalUnlock(m_copy);
    m_copyIndex = frame;
    return true;
}

// Builds a packed bitmap in m_rawFrame: the stored format bytes, then one frame's bits read with
// AVIStreamRead. A failed or short read gives null.
const BITMAPINFOHEADER* CAviVideoSource::ReadRawFrame(int frame)
{
    const auto* format = reinterpret_cast<const BITMAPINFOHEADER*>(m_rawFormat.data());
    const int height = format->biHeight < 0 ? -format->biHeight : format->biHeight;
    const size_t image = Stride(format->biWidth, format->biBitCount) * height;
    m_rawFrame.assign(m_rawFormat.begin(), m_rawFormat.end());
    m_rawFrame.resize(m_rawFormat.size() + image);
    LONG bytes = 0;
    if (AVIStreamRead(m_stream, frame, 1, m_rawFrame.data() + m_rawFormat.size(), static_cast<LONG>(image), &bytes,
                      nullptr) != 0 ||
        static_cast<size_t>(bytes) < image)
        return nullptr;
    // biSize is set to the format size minus the palette, so header plus palette ends where the
    // bits begin. An 8-bit format of 1064 bytes with biClrUsed 0 gives 1064 - 1024 = 40.
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(m_rawFrame.data());
    // The palette (if any) lies between the header and the bits, as in a packed bitmap.
    header->biSize = static_cast<DWORD>(m_rawFormat.size()) -
                     static_cast<DWORD>((header->biClrUsed ? header->biClrUsed : (header->biBitCount <= 8 ? 1u << header->biBitCount : 0)) * sizeof(RGBQUAD));
    return header;
}

void CAviVideoSource::Draw(HDC dc, int x, int y, int width, int height, const BITMAPINFOHEADER* frame)
{
    // Finds the bits after the header and palette by the same count FetchFrame used, and takes the
    // whole frame as the source rectangle.
    const size_t colors = frame->biClrUsed ? frame->biClrUsed : (frame->biBitCount <= 8 ? 1u << frame->biBitCount : 0);
    auto* bits = const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(frame)) + frame->biSize + colors * sizeof(RGBQUAD);
    DrawDibDraw(m_drawDib, dc, x, y, width, height, const_cast<BITMAPINFOHEADER*>(frame), bits, 0, 0, frame->biWidth,
                frame->biHeight < 0 ? -frame->biHeight : frame->biHeight, 0);
}

// The last parameter is not used. A frame outside the stream paints black and clears the fetched
// index.
bool CAviVideoSource::DrawFrame(HDC dc, int x, int y, int width, int height, int frame, int)
{
    const RECT r{x, y, x + width, y + height};
    if (frame < 0 || frame >= GetFrameCount()) {
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        m_fetchedIndex = -1;
        return true;
    }
    if (!m_decoder) {
        // No decoder: white hatched with backward diagonals, the pattern tied to the place.
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        HBRUSH hatch = CreateHatchBrush(HS_BDIAGONAL, RGB(128, 0, 0));
        POINT old;
        // The brush origin follows x and y modulo 8, so the hatch lines stay fixed to the screen
        // position. The old origin is put back after the fill.
        SetBrushOrgEx(dc, x % 8, y % 8, &old);
        FillRect(dc, &r, hatch);
        SetBrushOrgEx(dc, old.x, old.y, nullptr);
        DeleteObject(hatch);
        m_fetchedIndex = -1;
        return true;
    }
    // When the fetch fails, nothing is drawn and the caller gets false.
    if (!FetchFrame(frame))
        return false;
    // The movable block is locked only for the length of the draw.
    auto* copy = static_cast<const BITMAPINFOHEADER*>(GlobalLock(m_copy));
    Draw(dc, x, y, width, height, copy);
    GlobalUnlock(m_copy);
    return true;
}

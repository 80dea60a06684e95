/*
 * Implements a chunk file over one Win32 file handle. Open makes the handle and reads the size.
 * Reads and chunk create, descend and ascend go to the chunk list, while writes and seeks go to
 * the handle store. Close ascends every chunk still open, so created chunks get their sizes, and
 * then drops the handle. Open calls Close first, so opening again ends the earlier file.
 */
#include "ChunkFile.h"

#include "KvSSException.h"

#include <algorithm>
#include <cstring>
#include <new>

// Writes value little-endian into the first bytes, up to 8, and zeroes the rest; a null buffer or
// one of fewer than 2 bytes is left untouched. Example: 0x0102 into 4 bytes gives 02 01 00 00.
void Int64ToBytes(uint64_t value, void* buffer, size_t length)
{
    if (!buffer || length < 2)
        return;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memset(out, 0, length);
    for (size_t i = 0; i < std::min<size_t>(length, 8); ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

IChunkFile* CreateChunkFile()
{
    // Returns null when allocation fails, instead of throwing.
    return new (std::nothrow) ChunkFile();
}

ChunkFile::~ChunkFile()
{
    try {
        Close();
    } catch (const CKvSSException&) {
        // the handle is closed anyway; a destructor has no one to tell
    }
}

uint64_t ChunkFile::Open(DWORD mode)
{
    // Any other mode throws E_FAIL before a file that is already open gets closed.
    if (mode != kFileRead && mode != kFileReadWrite && mode != kFileCreate)
        throw CKvSSException(E_FAIL);
    // When fixing chunk sizes fails, Close has still dropped the old handle, and its throw stops
    // this open.
    Close();
    DWORD access = mode == kFileRead ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode == kFileCreate ? CREATE_ALWAYS : OPEN_EXISTING;
    HANDLE handle = ::CreateFileA(m_name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, disposition,
                                  FILE_ATTRIBUTE_ARCHIVE, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw CKvSSException(LastErrorCode());
    // Owned at once, so a failing size read closes the new handle and the object keeps no
    // half-opened file.
    FileHandle opened(handle);
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(handle, &size))
        throw CKvSSException(LastErrorCode());
    m_handle = std::move(opened);
    m_mode = mode;
    m_size = static_cast<uint64_t>(size.QuadPart);
    return m_size;
}

void ChunkFile::Close()
{
    if (!m_handle.IsValid())
        return;
    // Sizes of created chunks are fixed before the handle goes, even when one fix fails.
    HRESULT failure = m_chunks.AscendAll();
    m_handle.Reset();
    m_mode = 0;
    m_size = 0;
    ThrowIfFailed(failure);
}

DWORD ChunkFile::Read(void* buffer, DWORD bytes)
{
    return m_chunks.Read(buffer, bytes);
}

DWORD ChunkFile::Write(const void* buffer, DWORD bytes)
{
    return m_store.Write(buffer, bytes);
}

uint64_t ChunkFile::Seek(int64_t offset, DWORD origin)
{
    return m_store.Seek(offset, origin);
}

uint64_t ChunkFile::GetPosition()
{
    return Seek(0, kSeekCurrent);
}

BOOL ChunkFile::SetEndOfFile()
{
    // FALSE, without a system call, when the file is not open for writing.
    if (!IsWritable())
        return FALSE;
    return ::SetEndOfFile(m_handle.Get());
}

BOOL ChunkFile::Exists()
{
    if (IsOpen())
        return TRUE;
    // The probe opens and at once closes the file. A file that exists but cannot be opened for
    // reading counts as absent.
    FileHandle probe(::CreateFileA(m_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return probe.IsValid() ? TRUE : FALSE;
}

DWORD ChunkFile::GetFileName(char* buffer, DWORD length)
{
    DWORD nameLength = static_cast<DWORD>(m_name.size());
    if (buffer && length) {
        // Example: a name of 10 bytes and a buffer of 8 copy 8 bytes with no end mark. The return
        // is still 10, so a caller can tell the name was cut.
        DWORD copy = std::min(length, nameLength + 1); // end mark only when it fits
        std::memcpy(buffer, m_name.c_str(), copy);
    }
    return nameLength;
}

HRESULT ChunkFile::CreateChunkById(InterfaceTag id, DWORD flags)
{
    ChunkInfo info{id, 0, 0, 0};
    return CreateChunk(&info, flags);
}

HRESULT ChunkFile::CreateChunk(ChunkInfo* info, DWORD /*flags*/)
{
    return m_chunks.Create(info);
}

HRESULT ChunkFile::DescendById(InterfaceTag id, DWORD flags)
{
    ChunkInfo info{id, 0, 0, 0};
    return Descend(&info, flags);
}

HRESULT ChunkFile::Descend(ChunkInfo* info, DWORD flags)
{
    return m_chunks.Descend(info, flags);
}

HRESULT ChunkFile::Ascend()
{
    return m_chunks.Ascend();
}

ChunkInfo* ChunkFile::GetCurrentChunk()
{
    return m_chunks.Current();
}

DWORD ChunkFile::HandleStore::Read(void* buffer, DWORD bytes)
{
    DWORD done = 0;
    // Returns the bytes read, which can be fewer than asked and 0 at the end of the file. Only a
    // failing call throws.
    if (!::ReadFile(m_handle.Get(), buffer, bytes, &done, nullptr))
        throw CKvSSException(LastErrorCode());
    return done;
}

DWORD ChunkFile::HandleStore::Write(const void* buffer, DWORD bytes)
{
    if (!WriteWhole(m_handle.Get(), buffer, bytes))
        throw CKvSSException(LastErrorCode());
    // WriteWhole fails on a short write, so the count asked is the only count returned.
    return bytes;
}

uint64_t ChunkFile::HandleStore::Seek(int64_t offset, DWORD origin)
{
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    // An origin past kSeekEnd is refused before the system call, with ERROR_INVALID_PARAMETER set
    // so that LastErrorCode names it.
    if (origin > kSeekEnd || !::SetFilePointerEx(m_handle.Get(), distance, &position, origin)) {
        if (origin > kSeekEnd)
            ::SetLastError(ERROR_INVALID_PARAMETER);
        throw CKvSSException(LastErrorCode());
    }
    return static_cast<uint64_t>(position.QuadPart);
}

uint64_t ChunkFile::HandleStore::CurrentSize()
{
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(m_handle.Get(), &size))
        throw CKvSSException(LastErrorCode());
    return static_cast<uint64_t>(size.QuadPart);
}

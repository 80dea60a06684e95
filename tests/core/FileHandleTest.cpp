// Writing every byte: a write the system reports done but cut short is a full disk, named so.
#include <gtest/gtest.h>

#include "FileHandle.h"
#include "TestSupport.h"

#include <string>
#include <vector>

TEST(WriteWhole, AWriteCutShortFailsAsAFullDiskAndOthersKeepTheirOwnError)
{
    const std::vector<char> block(65536, 'k');

    // A pipe that takes less than asked and says so without an error, as a disk does when it
    // fills during a write.
    const std::string name = "\\\\.\\pipe\\kv-short-" + std::to_string(::GetCurrentProcessId());
    FileHandle server(
        ::CreateNamedPipeA(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 4096, 0, nullptr));
    ASSERT_TRUE(server.IsValid());
    FileHandle client(::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(client.IsValid());
    DWORD mode = PIPE_NOWAIT;
    ASSERT_TRUE(::SetNamedPipeHandleState(client.Get(), &mode, nullptr, nullptr));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(client.Get(), block.data(), DWORD(block.size()), &written, nullptr));
    ASSERT_LT(written, block.size()) << "the pipe must cut the write short";
    ::SetLastError(0);
    EXPECT_FALSE(WriteWhole(client.Get(), block.data(), DWORD(block.size())));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), LastErrorCode());

    kvtest::ScratchFolder scratch;
    const std::string path = scratch.File("whole.bin");
    {
        FileHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
        EXPECT_TRUE(WriteWhole(file.Get(), block.data(), DWORD(block.size())));
    }
    FileHandle reading(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size{};
    ASSERT_TRUE(::GetFileSizeEx(reading.Get(), &size));
    EXPECT_EQ(LONGLONG(block.size()), size.QuadPart);
    // A handle that cannot write fails with the system's own reason.
    EXPECT_FALSE(WriteWhole(reading.Get(), block.data(), 16));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), LastErrorCode());
}

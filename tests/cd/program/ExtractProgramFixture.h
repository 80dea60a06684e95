// The program started over a disc image on drive R (two audio tracks and a data track), with
// Extract Audio from CD opened through its menu command.
#pragma once
#include "CdIds.h"
#include "CdPrefix.h"
#include "DialogDriving.h"
#include "KvSSException.h"
#include "ProgramProcess.h"
#include "SoundFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dbt.h>

#include <memory>
#include <string>
#include <vector>

namespace cdtest {

constexpr char kExtractLetter = 'R';
constexpr UINT kExtractCommand = 1103;
constexpr UINT kExportCommand = 1001;

inline void Click(HWND dialog, int id)
{
    SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

inline std::vector<std::string> MdiTitles(HWND frame)
{
    std::vector<std::string> titles;
    HWND client = FindWindowExA(frame, nullptr, "MDIClient", nullptr);
    for (HWND child = client ? GetWindow(client, GW_CHILD) : nullptr; child; child = GetWindow(child, GW_HWNDNEXT)) {
        char title[256] = {};
        GetWindowTextA(child, title, sizeof title);
        titles.push_back(title);
    }
    return titles;
}

inline std::string DialogText(HWND dialog, int id)
{
    char text[64] = {};
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

// WM_DEVICECHANGE as the mount manager sends it for a volume's medium.
inline void SendVolumeChange(HWND dialog, WPARAM event, char letter, WORD flags)
{
    DEV_BROADCAST_VOLUME volume{};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << (letter - 'A');
    volume.dbcv_flags = flags;
    DWORD_PTR answer = 0;
    SendMessageTimeoutA(dialog, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_NORMAL, 20000, &answer);
}

class ExtractProgram : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DriverOverridesSet()) << kDriverOverridesHint;
        kvtest::ClearProgramKey();
        // Other test programs may offer image drives of their own meanwhile.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Korvane\\KorvaneSound5 Tarn US\\Settings", 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, "LastCdDrive", 0, REG_SZ, reinterpret_cast<const BYTE*>("R"), 2);
        RegCloseKey(key);
        m_image = std::make_unique<ScopedImageDrive>(kExtractLetter, Disc());
        ASSERT_TRUE(m_image->IsCdRom());
        m_program = std::make_unique<kvtest::ProgramProcess>(kvtest::BinFolder() + "KvSound5EU.exe");
        m_frame = m_program->WaitForFrame();
        ASSERT_NE(nullptr, m_frame);
    }
    void TearDown() override
    {
        m_program.reset();
        m_image.reset();
        ForgetSessions();
        kvtest::ClearProgramKey();
    }
    // The program is ended, not closed: the journals of the windows it had made would have the
    // next start of this test program offer to recover them.
    static void ForgetSessions()
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        const std::string folder = std::string(temp) + "kv5eu\\";
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((folder + "KVC*.tmp").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE)
            return;
        do
            DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(find, &found));
        FindClose(find);
    }
    HWND OpenDialog()
    {
        PostMessageA(m_frame, WM_COMMAND, kExtractCommand, 0);
        return WaitForBoxTitled(*m_program, "Extract Audio from CD");
    }

    std::string Diagnose() { return DescribeBoxes(*m_program); }
    // The disc in the drive when the program starts.
    virtual std::vector<cdkit::ImageTrack> Disc() const { return StandardDisc(); }

    // Presses Import into new window and waits until both tracks are in and it can be pressed again.
    testing::AssertionResult ImportIntoNewWindows(HWND dialog)
    {
        PostMessageA(GetDlgItem(dialog, IDC_CD_IMPORT_NEW), BM_CLICK, 0, 0);
        if (WaitFor(
                [&] {
                    return DialogText(dialog, IDC_CD_STATUS) == "2/2" &&
                           IsWindowEnabled(GetDlgItem(dialog, IDC_CD_IMPORT_NEW));
                },
                60000))
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << Diagnose() << " windows " << MdiTitles(m_frame).size() << " status "
                                           << DialogText(dialog, IDC_CD_STATUS);
    }

    // Exports the window in front as a WAV at path and reads it back: its format and its
    // samples (16-bit, as a disc's).
    testing::AssertionResult ExportActiveWindow(const std::string& path, SoundFile* sound,
                                                std::vector<int16_t>* samples)
    {
        if (!SaveActiveDocumentAs(*m_program, m_frame, kExportCommand, path))
            return testing::AssertionFailure() << "the export did not end: " << Diagnose();
        try {
            InFile file(path.c_str());
            ReadWav(file, sound);
            samples->assign(size_t(sound->frames) * sound->format.channels, 0);
            file.ReadAt(sound->dataOffset, samples->data(), samples->size() * 2);
        } catch (const CKvSSException& e) {
            return testing::AssertionFailure() << "the saved file does not read: " << std::hex << e.m_hr;
        }
        return testing::AssertionSuccess();
    }

    std::unique_ptr<ScopedImageDrive> m_image;
    std::unique_ptr<kvtest::ProgramProcess> m_program;
    HWND m_frame = nullptr;
};

} // namespace cdtest

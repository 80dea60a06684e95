// The progress dialog driven by the reporter's messages and the worker's 0x40A, over a main
// window of the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include "AppIds.h"
#include "EngineFixture.h"
#include "FormatConverter.h"
#include "NyApp.h"
#include "ProgressDlg.h"
#include "ProgressReporter.h"
#include "RealInput.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

class ProgressDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* cls = AfxRegisterWndClass(0);
        ASSERT_TRUE(main_.CreateEx(0, cls, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
        app_.m_pMainWnd = &main_;
        ASSERT_TRUE(dialog_.Create(CProgressDlg::IDD, &main_));
    }
    void TearDown() override
    {
        dialog_.DestroyWindow();
        app_.m_pMainWnd = nullptr;
        main_.DestroyWindow();
    }
    // Handles what is queued for ms milliseconds.
    static void Pump(DWORD ms)
    {
        const DWORD start = GetTickCount();
        do {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
            Sleep(10);
        } while (GetTickCount() - start < ms);
    }
    LRESULT Open(DWORD delay, DWORD flags = 0)
    {
        record_.flags = flags;
        return dialog_.SendMessage(ProgressOpenMessage(), reinterpret_cast<WPARAM>(&record_), delay);
    }
    LRESULT Update() { return dialog_.SendMessage(ProgressUpdateMessage(), reinterpret_cast<WPARAM>(&record_), 0); }
    LRESULT Close(DWORD delay) { return dialog_.SendMessage(ProgressCloseMessage(), 0, delay); }
    void PressEscape()
    {
        dialog_.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        Update();
    }
    bool CancelShown() { return IsWindowVisible(GetDlgItem(dialog_.m_hWnd, IDCANCEL)) != FALSE; }
    // A real resampling of three minutes of stereo sound to 48 kHz 24-bit, reporting to the
    // dialog. `cancel` is set going just before it and ended by what it returns once the run is
    // over; the run must come out cancelled, leaving nothing behind and the main window enabled.
    void ExpectResamplingCancelled(const std::function<std::function<void()>()>& cancel)
    {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        {
            kvtest::EngineFixture engine;
            ASSERT_TRUE(engine.Ok());
            ASSERT_EQ(S_OK, engine.AddTrack16(kvtest::Sine16(440, 44100, 44100 * 180, 2), 2));
            IMtItemList* receiver = engine.NewItemList();
            ASSERT_NE(receiver, nullptr);
            const std::vector<std::string> before = kvtest::TempFiles();
            const std::function<void()> end = cancel();
            FormatConverter converter;
            const HRESULT result = ConvertFileFormat(converter, engine.Set(), 48000, 24, dialog_.m_hWnd, 8, receiver);
            end();
            EXPECT_EQ(result, kConversionCancelled);
            EXPECT_EQ(kvtest::TempFiles(), before) << "no data or peak file is left";
            EXPECT_TRUE(receiver->IsEmpty());
            EXPECT_EQ(dialog_.FinishCode(), static_cast<int>(kProgressCancelled));
            EXPECT_FALSE(dialog_.IsWindowVisible());
            EXPECT_TRUE(main_.IsWindowEnabled());
            receiver->Release();
        }
        CoUninitialize();
    }

    CNyApp app_;
    CWnd main_;
    CProgressDlg dialog_;
    ProgressMessageRecord record_ = {40, "Working", "", 0};
};

} // namespace

TEST_F(ProgressDlgTest, ADelayedOpenClosedInTimeNeverShowsAndOpensNest)
{
    Open(500);
    Pump(100);
    Close(0);
    Pump(700);
    EXPECT_FALSE(dialog_.IsWindowVisible());
    EXPECT_TRUE(main_.IsWindowEnabled());

    Open(0);
    Open(0);
    EXPECT_TRUE(dialog_.IsWindowVisible());
    EXPECT_FALSE(main_.IsWindowEnabled());
    Close(0);
    EXPECT_TRUE(dialog_.IsWindowVisible());
    EXPECT_FALSE(main_.IsWindowEnabled());
    Close(0);
    EXPECT_FALSE(dialog_.IsWindowVisible());
    EXPECT_TRUE(main_.IsWindowEnabled());

    // The caption: the record's, or the product's when it gives none.
    char caption[64] = {};
    Open(0);
    GetWindowTextA(dialog_.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "KorvaneSound5 Tarn");
    strcpy(record_.caption, "Saving");
    Update();
    GetWindowTextA(dialog_.m_hWnd, caption, sizeof caption);
    EXPECT_STREQ(caption, "Saving");
    Close(0);
}

TEST_F(ProgressDlgTest, EscapeCancelsOnlyWhileCancelIsOffered)
{
    Open(0, kProgressCannotCancel);
    EXPECT_FALSE(CancelShown());
    PressEscape();
    EXPECT_EQ(Update(), 1);
    Close(0);

    Open(0);
    EXPECT_TRUE(CancelShown());
    PressEscape();
    EXPECT_TRUE(dialog_.IsCancelled());
    EXPECT_EQ(Update(), 0);
    Close(0);
    // A new open starts uncancelled.
    Open(0);
    EXPECT_EQ(Update(), 1);
    Close(0);
}

// The one-line text drew a line break as a box glyph ("Please wait.\nThis operation...",
// shown when a render reaches its end): it is shown as the same text with a space.
TEST_F(ProgressDlgTest, ALineBreakInTheTextDrawsAsASpace)
{
    HWND text = GetDlgItem(dialog_.m_hWnd, IDC_PROGRESS_TEXT);
    RECT box = {};
    GetClientRect(text, &box);
    // The static's pixels as it paints itself.
    auto pixels = [&] {
        HDC screen = GetDC(text);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, box.right, box.bottom);
        HGDIOBJ old = SelectObject(memory, bitmap);
        SendMessageA(text, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
        std::vector<COLORREF> out;
        for (int y = 0; y < box.bottom; ++y)
            for (int x = 0; x < box.right; ++x)
                out.push_back(GetPixel(memory, x, y));
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(text, screen);
        return out;
    };
    struct Case {
        const char* shown;
        const char* spaced;
    };
    for (const Case& c : {Case{"Please wait.\nThis operation may take more than a minute.",
                               "Please wait. This operation may take more than a minute."},
                          Case{"One\r\nTwo", "One Two"}}) {
        lstrcpynA(record_.text, c.shown, sizeof record_.text);
        Open(0);
        const std::vector<COLORREF> withBreak = pixels();
        Close(0);
        lstrcpynA(record_.text, c.spaced, sizeof record_.text);
        Open(0);
        const std::vector<COLORREF> withSpace = pixels();
        Close(0);
        EXPECT_NE(std::count(withSpace.begin(), withSpace.end(), withSpace.front()), std::ptrdiff_t(withSpace.size()))
            << "the text is drawn";
        EXPECT_TRUE(withBreak == withSpace) << c.spaced;
    }
}

TEST_F(ProgressDlgTest, TheWorkersRecordCarriesCancelAndItsEndFinishesTheWait)
{
    ProgressRecord worker = {};
    worker.value = 10;
    memset(worker.text, 'x', sizeof worker.text - 1); // 319 characters: the dialog shows 127
    dialog_.SendMessage(kProgressMessage, kProgressStarted, reinterpret_cast<LPARAM>(&worker));
    EXPECT_TRUE(dialog_.IsWindowVisible());
    char text[400] = {};
    GetDlgItemTextA(dialog_.m_hWnd, IDC_PROGRESS_TEXT, text, sizeof text);
    EXPECT_EQ(strlen(text), 127u);

    dialog_.SendMessage(kProgressMessage, kProgressStep, reinterpret_cast<LPARAM>(&worker));
    EXPECT_EQ(worker.cancel, 0);
    dialog_.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    dialog_.SendMessage(kProgressMessage, kProgressStep, reinterpret_cast<LPARAM>(&worker));
    EXPECT_EQ(worker.cancel, 1);

    // A worker thread ends with code 5 while the main thread waits.
    worker.closeValue = 77;
    HWND target = dialog_.m_hWnd;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            auto* args = static_cast<std::pair<HWND, ProgressRecord*>*>(p);
            Sleep(200);
            PostMessageA(args->first, kProgressMessage, 5, reinterpret_cast<LPARAM>(args->second));
            delete args;
            return 0;
        },
        new std::pair<HWND, ProgressRecord*>(target, &worker), 0, nullptr);
    EXPECT_EQ(dialog_.WaitUntilDone(), 1);
    WaitForSingleObject(thread, 5000);
    CloseHandle(thread);
    EXPECT_TRUE(dialog_.IsDone());
    EXPECT_EQ(dialog_.FinishCode(), 5);
    EXPECT_EQ(dialog_.FinalValue(), 77);
    EXPECT_FALSE(dialog_.IsWindowVisible());
    EXPECT_TRUE(main_.IsWindowEnabled());
}

TEST_F(ProgressDlgTest, WhileHiddenOnlyInputForOtherWindowsIsDroppedAndAQuitSurvives)
{
    Open(5000); // not shown yet
    const UINT kMine = WM_APP + 7;
    main_.PostMessage(WM_LBUTTONDOWN, 0, 0);
    main_.PostMessage(kMine, 0, 0);
    EXPECT_EQ(Update(), 1);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, main_.m_hWnd, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) << "input not dropped";
    EXPECT_FALSE(PeekMessageA(&msg, main_.m_hWnd, kMine, kMine, PM_REMOVE)) << "handled, not left";

    // A quit asked for meanwhile is still there for the program's loop.
    PostQuitMessage(3);
    EXPECT_EQ(Update(), 1);
    bool quit = false;
    while (!quit && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        quit = msg.message == WM_QUIT && msg.wParam == 3;
    EXPECT_TRUE(quit);
    Close(0);
}

// A resampling of three minutes of sound reports to the dialog; Esc pressed while it runs
// stops it with nothing left behind and the main window enabled again.
TEST_F(ProgressDlgTest, EscapeStopsARealResamplingCleanly)
{
    ExpectResamplingCancelled([&] {
        // The key waits in the queue until the dialog's first update pumps it.
        dialog_.PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        return [] {};
    });
    EXPECT_TRUE(dialog_.IsDone());
}

// Enter pressed on the shown dialog, whose only button is Cancel, stops a real resampling as
// the button and Esc do; before, the key reached the button as a plain key and the resampling
// ran to its end.
TEST_F(ProgressDlgTest, EnterOnTheShownDialogStopsARealResamplingCleanly)
{
    // The key comes from the keyboard once the dialog shows with the focus on Cancel.
    std::atomic<bool> pressed{false}, stop{false};
    std::thread user;
    ExpectResamplingCancelled([&] {
        main_.SetActiveWindow();
        HWND dialog = dialog_.m_hWnd;
        user = std::thread([&pressed, &stop, dialog] {
            for (int waited = 0; waited < 20000 && !stop; waited += 10, Sleep(10)) {
                GUITHREADINFO info{};
                info.cbSize = sizeof info;
                if (IsWindowVisible(dialog) && GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) &&
                    info.hwndFocus == GetDlgItem(dialog, IDCANCEL)) {
                    kvtest::PressKey(VK_RETURN);
                    pressed = true;
                    return;
                }
            }
        });
        return [&] {
            stop = true;
            user.join();
        };
    });
    if (user.joinable()) {
        stop = true;
        user.join();
    }
    EXPECT_TRUE(pressed) << "the dialog never showed with the focus on Cancel";
}

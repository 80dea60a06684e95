// The effect tests' fixture for sound heard at the sound server's null sink: the capture of its
// monitor running, the skin loaded and the program's effect dialogs installed.
#pragma once
#include "AudioRig.h"
#include "DialogScript.h"
#include "EffectFixture.h"
#include "EffectProgramHost.h"
#include "PaneSkin.h"
#include "RealInput.h"

#include <algorithm>
#include <cmath>

namespace fxtest {

class AudioEffectTest : public EffectTest {
public:
    static constexpr LONGLONG kRate = 48000;

    // A tone's level heard in half a second from a tenth of a second on, in dB of full scale:
    // over a quarter second of it clear of the sound server's stalls (a 45 ms stall inside the
    // whole half second took 0.8 dB off), so a tone fainter than -26 dB reads as silence.
    static double HeardDb(double hz)
    {
        rig::Capture& capture = rig::Capture::Get();
        const LONGLONG from = capture.Now() + kRate / 10;
        capture.WaitFor(from + kRate / 2, 5000);
        const std::vector<int16_t> heard = capture.Take(from, from + kRate / 2);
        const double amplitude = rig::ClearToneAmplitude(heard, 0, hz, kRate / 4);
        return 20.0 * std::log10(std::max(amplitude, 1e-9));
    }

protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        ASSERT_TRUE(rig::Capture::Get().WaitRunning(8000)) << "no capture of the sound server";
        ASSERT_TRUE(skin_.Loaded());
        InstallEffectDialogs(nullptr);
    }
    void TearDown() override
    {
        RemoveEffectDialogs();
        EffectTest::TearDown();
    }

    PaneSkin skin_;
};

// A preview press waits in its dialog until the sound ends: what happens meanwhile runs from a
// timer inside that wait, once, after 1.5 s of sound.
struct InPreviewWait {
    static inline void (*step)() = nullptr;
    static inline int ticks = 0;
    static void Run(void (*s)())
    {
        step = s;
        ticks = 0;
        ::SetTimer(nullptr, 0, 20, &Tick);
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR timer, DWORD)
    {
        if (++ticks < 75)
            return;
        ::KillTimer(nullptr, timer);
        step();
    }
};

// In a preview's wait: it reads the button and OK, hears the tone, presses the button again
// (Stop) and hears what is left.
struct WhilePlaying {
    static inline HWND dialog = nullptr;
    static inline int button = 0;
    static inline double toneHz = 1000.0;
    static inline std::string caption;
    static inline bool okEnabled = true;
    static inline double heard = -200;
    static inline double afterStop = 0;
    static void Start(HWND window, int previewButton, double hz)
    {
        dialog = window;
        button = previewButton;
        toneHz = hz;
        caption.clear();
        okEnabled = true;
        heard = -200;
        afterStop = 0;
        InPreviewWait::Run(&Act);
    }
    static void Act()
    {
        caption = ItemText(dialog, button);
        okEnabled = ::IsWindowEnabled(::GetDlgItem(dialog, IDOK)) != FALSE;
        heard = AudioEffectTest::HeardDb(toneHz);
        Click(dialog, button); // Stop
        afterStop = AudioEffectTest::HeardDb(toneHz);
    }
};

// A user's gesture in a preview's wait, once it has heard the tone (acted: the gesture found
// what it acts on).
struct GestureWhilePlaying {
    static inline HWND dialog = nullptr;
    static inline bool (*gesture)(HWND) = nullptr;
    static inline double toneHz = 1000.0;
    static inline double heard = -200;
    static inline bool acted = false;
    static inline LONGLONG actedAt = 0;
    static void Start(HWND d, bool (*act)(HWND), double hz)
    {
        dialog = d;
        gesture = act;
        toneHz = hz;
        heard = -200;
        acted = false;
        actedAt = 0;
        InPreviewWait::Run(&Act);
    }
    static void Act()
    {
        heard = AudioEffectTest::HeardDb(toneHz);
        actedAt = rig::Capture::Get().Now();
        acted = gesture(dialog);
    }
    // The tone's level at the sink from 0.3 s to 0.8 s after the gesture, in dB.
    static double LevelAfter()
    {
        rig::Capture& capture = rig::Capture::Get();
        const LONGLONG from = actedAt + rig::kRate * 3 / 10, until = from + rig::kRate / 2;
        capture.WaitFor(until, 5000);
        const double after = rig::ClearToneAmplitude(capture.Take(from, until), 0, toneHz, rig::kRate / 4);
        return 20.0 * std::log10(std::max(after, 1e-9));
    }
};

// A real click on the dialog's close box; false when it has none.
inline bool ClickTheCloseBox(HWND dialog)
{
    RECT r{};
    ::GetWindowRect(dialog, &r);
    for (int y = r.top + 2; y < r.top + 40; ++y)
        for (int x = r.right - 2; x > r.right - 120; --x)
            if (::SendMessageA(dialog, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                kvtest::Click(POINT{x, y});
                return true;
            }
    return false;
}

} // namespace fxtest

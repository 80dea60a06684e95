// The dialogs behind the document's effect commands, and the program's services they use.
#include "EffectProgramHost.h"

#include "DocWiring.h"
#include "EffectDialog.h"
#include "EffectPaletteView.h"
#include "ErrorText.h"
#include "FadeDialogs.h"
#include "FftEqDialog.h"
#include "GeneratorDialog.h"
#include "MultiTrackDoc.h"
#include "ResourceModule.h"
#include "SampleTypeDialog.h"
#include "SplitWizard.h"

namespace {

// A code equal to this is treated as a cancellation: ShowErrorBox below shows nothing for it.
constexpr HRESULT kCancelled = static_cast<HRESULT>(0x83E80005);

// Without the program: no progress dialog, a wait that runs the messages itself, a plain box.
class StandAloneHost final : public IEffectProgramHost {
public:
    HWND OpenProgressDialog(CWnd*) override { return nullptr; }
    void CloseProgressDialog() override {}
    // With no progress dialog to keep things running, the wait pumps the thread's messages itself,
    // so sends from the worker are still answered.
    void WaitForHandle(HANDLE handle) override { WaitDispatching(handle); }
    void ShowErrorBox(HRESULT code, const char* caption, UINT icon) override
    {
        if (code == kCancelled)
            return;
        // The box text is looked up for the code from the resource module; the caption argument
        // plays no part.
        ErrorText text(GetResourceModule());
        AfxMessageBox(text.GetText(code), MB_OK | icon);
        (void)caption;
    }
    CEffectPaletteView* GetEffectLauncher() override { return nullptr; }
};

StandAloneHost g_standAlone;
// g_host starts at the stand-alone host, so GetEffectProgramHost has a target before
// InstallEffectDialogs runs and again after RemoveEffectDialogs.
IEffectProgramHost* g_host = &g_standAlone;

class Dialogs final : public DocWiring::EffectDialogs {
public:
    HRESULT RunEffectDialog(CEffectDescriptor& descriptor, CNyMultiTrackDoc* document) override
    {
        CEffectDialog dialog;
        // The document's effect command names the step "Effect" and shows the preset buttons.
        dialog.m_recordAsEffect = TRUE;
        dialog.m_showPresets = TRUE;
        CWnd* main = AfxGetMainWnd();
        // With no main window the report window is null.
        return dialog.Execute(descriptor, document, main ? main->m_hWnd : nullptr);
    }
    HRESULT RunGeneratorDialog(EffectModuleEntry* row, CNyMultiTrackDoc* document) override
    {
        // A missing module row is refused before any dialog is built.
        if (!row)
            return E_INVALIDARG;
        CGeneratorDialog dialog;
        CWnd* main = AfxGetMainWnd();
        return dialog.LoadPlugin(*row, document, main ? main->m_hWnd : nullptr);
    }
    HRESULT RunFftEqualizerDialog(EffectModuleEntry* row, CNyMultiTrackDoc* document) override
    {
        if (!row)
            return E_INVALIDARG;
        CFftEqDialog dialog;
        CWnd* main = AfxGetMainWnd();
        return dialog.LoadPlugin(row, document, main ? main->m_hWnd : nullptr);
    }
    BOOL RunSampleTypeDialog(CNyMultiTrackDoc*, DWORD* rate, WORD* bits, DWORD* precision) override
    {
        // The dialog starts from the caller's rate and bits. The three outputs are written only on
        // OK, so a failure or a Cancel leaves them as they were.
        CSampleTypeDialog dialog(AfxGetMainWnd(), *rate, *bits);
        const HRESULT hr = dialog.LoadAttributePage();
        if (FAILED(hr)) {
            // A page that cannot load is reported through the current host, and the caller gets
            // FALSE as for a Cancel.
            g_host->ShowErrorBox(hr, nullptr, MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (dialog.DoModal() != IDOK)
            return FALSE;
        *rate = dialog.SamplesPerSec();
        *bits = dialog.BitsPerSample();
        *precision = dialog.CalcPrecision();
        return TRUE;
    }
    void RunFadeDialog(CNyMultiTrackDoc* document, bool crossfade) override
    {
        if (crossfade) {
            CrossfadeDialog dialog(document, AfxGetMainWnd());
            dialog.DoModal();
        } else {
            FadeInOutDialog dialog(document, AfxGetMainWnd());
            dialog.DoModal();
        }
    }
    void UpdateEffectPalette() override
    {
        // There is no launcher with the stand-alone host, so nothing is updated.
        if (CEffectPaletteView* launcher = g_host->GetEffectLauncher())
            launcher->UpdateRows();
    }
};

Dialogs g_dialogs;

} // namespace

void WaitDispatching(HANDLE handle)
{
    WaitDispatching(handle, nullptr);
}

void WaitDispatching(HANDLE handle, HWND dialog)
{
    // Wakes at least every 100 ms or when input arrives, empties the queue each time, and ends
    // only once the handle is signalled.
    while (::MsgWaitForMultipleObjects(1, &handle, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // The quit stays queued for the loop that ends the program. The worker may be
                // sending to this thread (progress, an error): those are still answered.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                // Only sent messages wake this wait. PM_QS_SENDMESSAGE delivers them without
                // removing posted ones, so the quit posted above stays queued.
                while (::MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0) {
                    MSG sent;
                    ::PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
                }
                return;
            }
            // The application's pre-translation comes first, and a message it handles is not
            // dispatched.
            if (CWinApp* app = AfxGetApp(); app && app->PreTranslateMessage(&msg))
                continue;
            // Keys aimed at the given dialog or its controls go through dialog navigation, so Tab
            // and Enter keep working there during the wait.
            if (dialog && msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST &&
                (msg.hwnd == dialog || ::IsChild(dialog, msg.hwnd)) && ::IsDialogMessageA(dialog, &msg))
                continue;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

IEffectProgramHost& GetEffectProgramHost()
{
    return *g_host;
}

void InstallEffectDialogs(IEffectProgramHost* host)
{
    // A null host falls back to the stand-alone one.
    g_host = host ? host : &g_standAlone;
    DocWiring::SetEffectDialogs(&g_dialogs);
    FftEqButtonDownMessage(); // registered before any dialog exists
    DocWiring::SetSplitWizard(&RunSplitWaveform);
}

void RemoveEffectDialogs()
{
    // Goes back to the stand-alone host and leaves the document wiring with no dialogs and no
    // split wizard.
    g_host = &g_standAlone;
    DocWiring::SetEffectDialogs(nullptr);
    DocWiring::SetSplitWizard(nullptr);
}

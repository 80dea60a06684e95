// The application's side of the shell: command line, file-type registration and DDE commands.
#include "FwApp.h"
#include "FwDocTemplate.h"
#include "FwDocument.h"
#include "FwFrame.h"
#include <vector>

// Flags arrive without their / or -; unknown flags are ignored. The first plain argument is the
// file to open and later ones are dropped. Only FileNew turns into FileOpen, so "/dde file" stays
// FileDDE while "file /dde" ends as FileDDE as well, the flag coming last.
void CCommandLineInfo::ParseParam(const char* param, BOOL flag, BOOL)
{
    if (flag) {
        if (lstrcmpiA(param, "dde") == 0) {
            m_nShellCommand = FileDDE;
        } else if (lstrcmpiA(param, "embedding") == 0) {
            m_bRunEmbedded = TRUE;
            m_bShowSplash = FALSE;
        } else if (lstrcmpiA(param, "automation") == 0) {
            m_bRunAutomated = TRUE;
            m_bShowSplash = FALSE;
        } else if (lstrcmpiA(param, "nologo") == 0) {
            m_bShowSplash = FALSE;
        }
        return;
    }
    if (m_strFileName.IsEmpty()) {
        m_strFileName = param;
        if (m_nShellCommand == FileNew)
            m_nShellCommand = FileOpen;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& info)
{
    // Arguments are separated by blanks; double quotes group blanks into one argument.
    std::vector<std::string> args;
    std::string current;
    bool quoted = false, any = false;
    // Quotes only switch grouping and are dropped: x"y z" gives xy z. A quoted empty pair still
    // counts as an argument, because any is set by the quote.
    for (const char* p = m_lpCmdLine ? m_lpCmdLine : ""; *p; ++p) {
        if (*p == '"') {
            quoted = !quoted;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !quoted) {
            if (any)
                args.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
            any = true;
        }
    }
    if (any)
        args.push_back(current);
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone / or - is not a flag and becomes a file name.
        BOOL flag = arg.size() > 1 && (arg[0] == '/' || arg[0] == '-');
        info.ParseParam(flag ? arg.c_str() + 1 : arg.c_str(), flag, i + 1 == args.size());
    }
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& info)
{
    // FileDDE and FileNothing open nothing here and report success; FileOpen succeeds only if the
    // document opens.
    switch (info.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        OnFileNew();
        return TRUE;
    case CCommandLineInfo::FileOpen:
        return OpenDocumentFile(info.m_strFileName) != nullptr;
    case CCommandLineInfo::FileDDE:
    case CCommandLineInfo::FileNothing:
    default:
        return TRUE;
    }
}

void CWinApp::EnableShellOpen()
{
    // Runs once; the application atom is the program file's name without its path or extension,
    // and the topic atom is "system".
    if (m_atomApp)
        return;
    char module[MAX_PATH];
    ::GetModuleFileNameA(m_hInstance, module, MAX_PATH);
    const char* name = strrchr(module, '\\');
    CString app(name ? name + 1 : module);
    int dot = app.ReverseFind('.');
    if (dot > 0)
        app = app.Left(dot);
    m_atomApp = ::GlobalAddAtomA(app);
    m_atomSystemTopic = ::GlobalAddAtomA("system");
}

namespace {

// Writes value as the key's default value, creating the key when missing.
bool SetKeyText(HKEY root, const CString& path, const char* value)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LONG rc = ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                               static_cast<DWORD>(lstrlenA(value)) + 1);
    ::RegCloseKey(key);
    return rc == ERROR_SUCCESS;
}

} // namespace

bool SetShellClassText(const char* path, const char* value)
{
    const bool written = SetKeyText(HKEY_CURRENT_USER, CString("Software\\Classes\\") + path, value);
    // Also through the classes view the shell reads: where that view leaves the user's classes
    // out (Wine's), the shell finds the type only there. Where it takes them in, this write
    // lands on the user's key just written.
    SetKeyText(HKEY_CLASSES_ROOT, path, value);
    return written;
}

// Only templates with a file type id are registered. The icon entry is the program path with a
// negated resource id; with DDE enabled the shell starts the program with /dde and sends the open
// command, otherwise it passes the file quoted.
void CWinApp::RegisterShellFileTypes(BOOL)
{
    char module[MAX_PATH];
    ::GetModuleFileNameA(m_hInstance, module, MAX_PATH);
    for (auto& tpl : m_templates) {
        CString typeId, typeName, ext;
        if (!tpl->GetDocString(typeId, CDocTemplate::regFileTypeId))
            continue;
        tpl->GetDocString(typeName, CDocTemplate::regFileTypeName);
        SetShellClassText(typeId, typeName.IsEmpty() ? typeId : typeName);
        CString icon;
        icon.Format("%s,-%u", module, tpl->GetResourceId());
        SetShellClassText(typeId + "\\DefaultIcon", icon);
        CString command;
        if (m_atomApp) {
            command.Format("\"%s\" /dde", module);
            SetShellClassText(typeId + "\\shell\\open\\ddeexec", "[open(\"%1\")]");
        } else {
            command.Format("\"%s\" \"%%1\"", module);
        }
        SetShellClassText(typeId + "\\shell\\open\\command", command);
        // An extension is mapped to the type only when it starts with a dot.
        if (tpl->GetDocString(ext, CDocTemplate::filterExt) && ext[0] == '.')
            SetShellClassText(ext, typeId);
    }
}

// Example: [open("report.txt")] opens report.txt. The prefix compares without case, the suffix
// exactly; an empty path is refused by the length check.
BOOL CWinApp::OnDDECommand(char* command)
{
    // [open("path")]
    CString text(command);
    text.Trim();
    const char prefix[] = "[open(\"";
    const char suffix[] = "\")]";
    int prefixLength = static_cast<int>(sizeof prefix) - 1, suffixLength = static_cast<int>(sizeof suffix) - 1;
    if (text.GetLength() <= prefixLength + suffixLength || text.Left(prefixLength).CompareNoCase(prefix) != 0 ||
        text.Right(suffixLength) != suffix)
        return FALSE;
    CString path = text.Mid(prefixLength, text.GetLength() - prefixLength - suffixLength);
    if (m_pMainWnd && m_pMainWnd->m_hWnd) {
        // The system's Restore, which brings back the owned windows minimising hid.
        if (m_pMainWnd->IsIconic())
            m_pMainWnd->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
        m_pMainWnd->SetForegroundWindow();
    }
    // TRUE once the command is understood, whether or not the file opens.
    OpenDocumentFile(path);
    return TRUE;
}

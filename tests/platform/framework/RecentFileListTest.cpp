// The recent-file list: order, menu entries, and persistence through the registry.
#include "FrameworkTestSupport.h"

namespace {
std::string RegistryValue(const std::string& app, const char* entry)
{
    std::string key = "Software\\KvTest\\" + app + "\\Recent File List";
    char data[MAX_PATH] = "";
    // RegGetValueA takes the buffer size in bytes and writes back the size it used, so this must
    // be the full size of the buffer.
    DWORD size = sizeof data;
    if (::RegGetValueA(HKEY_CURRENT_USER, key.c_str(), entry, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return "<none>";
    return data;
}
} // namespace

TEST_F(FrameworkTest, RecentFilesAreNewestFirstWithoutDuplicates)
{
    std::string a = MakeFile("a.smp"), b = MakeFile("b.smp"), c = MakeFile("c.smp");
    // Opening a again after b and c moves it to the front instead of adding a second entry, so the
    // expected order is a, c, b with a count of 3.
    for (const std::string& path : {a, b, c, a}) {
        CDocument* doc = m_app->OpenDocumentFile(path.c_str());
        ASSERT_NE(doc, nullptr);
        doc->OnCloseDocument();
    }
    // The list is created by LoadStdProfileSettings(4) in CSampleApp::InitInstance.
    CRecentFileList& list = *m_app->m_pRecentFileList;
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_STREQ(list[0], a.c_str());
    EXPECT_STREQ(list[1], c.c_str());
    EXPECT_STREQ(list[2], b.c_str());
}

TEST_F(FrameworkTest, RecentFilesPersistThroughTheRegistry)
{
    std::string a = MakeFile("persist_a.smp"), b = MakeFile("persist_b.smp");
    m_app->OpenDocumentFile(a.c_str());
    m_app->OpenDocumentFile(b.c_str());
    // The registry is read only after StopApp, where the list is expected to have been written;
    // File1 holds the newest entry.
    StopApp();
    EXPECT_EQ(RegistryValue(m_appName, "File1"), b);
    EXPECT_EQ(RegistryValue(m_appName, "File2"), a);
    // Only two files were opened, so a third entry must not exist.
    EXPECT_EQ(RegistryValue(m_appName, "File3"), "<none>");

    // After a restart, the list is read back from the registry in the same newest-first order.
    StartApp();
    CRecentFileList& list = *m_app->m_pRecentFileList;
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_STREQ(list[0], b.c_str());
    EXPECT_STREQ(list[1], a.c_str());
}

TEST_F(FrameworkTest, RecentFileMenuListsTheFilesAndOpensThem)
{
    CSampleMainFrame* main = m_app->MainFrame();
    HMENU file = ::GetSubMenu(main->GetMenu(), 0);
    // An empty list leaves the placeholder greyed.
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    // WM_INITMENUPOPUP makes the frame update the File popup; with no recent files, the single
    // ID_FILE_MRU_FILE1 item stays as a greyed placeholder.
    EXPECT_TRUE(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);

    std::string a = MakeFile("menu_a.smp"), b = MakeFile("menu_b.smp");
    m_app->OpenDocumentFile(a.c_str())->OnCloseDocument();
    m_app->OpenDocumentFile(b.c_str())->OnCloseDocument();
    int countBefore = ::GetMenuItemCount(file);
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    // Two files replace the one placeholder with two items, so the menu grows by exactly one item.
    EXPECT_EQ(::GetMenuItemCount(file), countBefore + 1);
    char text[MAX_PATH + 8] = "";
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    // Each entry starts with "&" and its number, which makes the number the entry's mnemonic;
    // entries run newest first.
    EXPECT_EQ(std::string(text), "&1 " + b);
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1 + 1, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), "&2 " + a);
    EXPECT_FALSE(::GetMenuState(file, ID_FILE_MRU_FILE1 + 1, MF_BYCOMMAND) & MF_GRAYED);
    // Opening the menu again does not duplicate the entries; the items after them stay.
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(::GetMenuItemCount(file), countBefore + 1);
    EXPECT_NE(::GetMenuState(file, ID_APP_EXIT, MF_BYCOMMAND), static_cast<UINT>(-1));

    // Choosing the second entry's command opens a, the older file.
    main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1, 0);
    CDocument* doc = main->GetActiveFrame()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetPathName(), a.c_str());
    doc->OnCloseDocument();

    // Emptied list: the entries shrink back to the greyed placeholder.
    while (m_app->m_pRecentFileList->GetCount() > 0)
        m_app->m_pRecentFileList->Remove(0);
    file = ::GetSubMenu(main->GetMenu(), 0);
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    // With the list emptied, the two entries collapse back to one item, so the count returns to
    // what it was before any file was opened.
    EXPECT_EQ(::GetMenuItemCount(file), countBefore);
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    EXPECT_STREQ(text, "Recent File");
    EXPECT_TRUE(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);
}

// A "&" in a file's name is part of the name, not a mnemonic: the menu shows it, and the
// entry's number stays the key that opens it.
TEST_F(FrameworkTest, RecentFileMenuShowsAnAmpersandInTheName)
{
    std::string rb = MakeFile("R&B.smp"), other = MakeFile("other.smp");
    m_app->OpenDocumentFile(other.c_str())->OnCloseDocument();
    m_app->OpenDocumentFile(rb.c_str())->OnCloseDocument();
    CSampleMainFrame* main = m_app->MainFrame();
    HMENU file = ::GetSubMenu(main->GetMenu(), 0);
    main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);

    std::string shown = rb;
    // A menu string shows a literal "&" only when it is doubled, so the expected text doubles the
    // first "&".
    shown.replace(shown.find('&'), 1, "&&");
    char text[MAX_PATH + 8] = "";
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), "&1 " + shown);
    ::GetMenuStringA(file, ID_FILE_MRU_FILE1 + 1, text, static_cast<int>(sizeof text), MF_BYCOMMAND);
    EXPECT_EQ(std::string(text), "&2 " + other);

    // ID_FILE_MRU_FILE1 is the newest entry, which is rb because it was opened last.
    main->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    CDocument* doc = main->GetActiveFrame()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_STREQ(doc->GetPathName(), rb.c_str());
    doc->OnCloseDocument();
}

TEST_F(FrameworkTest, RecentFileThatIsGoneLeavesTheList)
{
    std::string a = MakeFile("gone.smp");
    m_app->OpenDocumentFile(a.c_str())->OnCloseDocument();
    ::DeleteFileA(a.c_str());
    // The entry's file no longer exists, so the open fails; the entry is expected to leave the
    // list and no document is created.
    m_app->MainFrame()->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1, 0);
    EXPECT_EQ(m_app->m_pRecentFileList->GetCount(), 0);
    EXPECT_EQ(m_app->Template()->GetDocumentCount(), 0);
}

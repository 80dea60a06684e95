// Modules loaded ahead on a thread of their own: each keeps only the references its users take.
#include <gtest/gtest.h>
#include <windows.h>

#include "AppHelpers.h"
#include "ModulePreload.h"

#include <string>

namespace {

constexpr char kModule[] = "CoreTestModule.dll";

bool Loaded()
{
    return ::GetModuleHandleA(kModule) != nullptr;
}

} // namespace

TEST(ModulePreload, AModuleIsLoadedWhileThePreloadLivesAndKeepsOnlyItsUsersReferences)
{
    ASSERT_FALSE(Loaded()) << "the test needs a module this program has not loaded";
    const std::string path = ProgramFolder() + kModule;
    struct Case {
        const char* what;
        bool userLoads;
    };
    for (const Case& c : {Case{"nobody else loads it", false}, Case{"its user loads it meanwhile", true}}) {
        SCOPED_TRACE(c.what);
        HMODULE own = nullptr;
        {
            ModulePreload preload({"no such module.dll", path});
            // The missing module is left out, without a message.
            ASSERT_EQ(preload.Wait().size(), 1u);
            EXPECT_EQ(preload.Wait().front(), ::GetModuleHandleA(kModule));
            if (c.userLoads) {
                own = ::LoadLibraryA(path.c_str());
                EXPECT_EQ(own, preload.Wait().front()) << "the user's load finds the preloaded module";
            }
        }
        EXPECT_EQ(Loaded(), c.userLoads);
        if (own)
            ::FreeLibrary(own);
        EXPECT_FALSE(Loaded());
    }
}

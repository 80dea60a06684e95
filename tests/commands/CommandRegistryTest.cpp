/*
 * Checks the global table of command type names: it has a fixed size and no duplicates, names are
 * matched exactly and case by case, a name keeps its first create function, and a created command
 * is held only by the caller.
 */
#include <gtest/gtest.h>

#include "CommandRegistry.h"
#include "TestCommands.h"

#include <set>

using namespace kvtest;

TEST(CommandRegistry, ListsEveryTypeNameOnceAndCreatesTheTypesThatExist)
{
    // The table's size is pinned, so adding or removing a built-in type must change this count.
    EXPECT_EQ(CommandTypeCount(), 51u);
    std::set<std::string> names;
    size_t creatable = 0;
    for (size_t i = 0; i < CommandTypeCount(); ++i) {
        const char* name = CommandTypeName(i);
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(names.insert(name).second) << name;
        // Every listed name is already registered, so registering it again returns null.
        EXPECT_EQ(RegisterCommandType(name, CreateCommandOf<StepCommand>), nullptr)
            << name << " is reserved: a second registration is ignored";
        // The sentinel is not null, so the check on a failed create shows that the out pointer was
        // left as it was.
        IEditCommand* command = reinterpret_cast<IEditCommand*>(1);
        HRESULT hr = CreateCommandByName(name, &command);
        if (hr == E_FAIL) {
            EXPECT_EQ(command, reinterpret_cast<IEditCommand*>(1)) << "out pointer untouched";
            continue;
        }
        ASSERT_EQ(hr, S_OK) << name;
        ++creatable;
        EXPECT_EQ(TypeNameOf(command), name);
        EXPECT_EQ(command->Release(), 0u) << name << ": the caller holds the only reference";
    }
    // One past the last index gives null rather than a name.
    EXPECT_EQ(CommandTypeName(CommandTypeCount()), nullptr);
    EXPECT_GE(creatable, 1u);
    EXPECT_TRUE(names.count("transaction"));
}

TEST(CommandRegistry, LooksNamesUpCaseSensitively)
{
    IEditCommand* command = nullptr;
    EXPECT_EQ(CreateCommandByName("Transaction", &command), E_FAIL);
    EXPECT_EQ(CreateCommandByName("", &command), E_FAIL);
    EXPECT_EQ(CreateCommandByName(nullptr, &command), E_FAIL);
    EXPECT_EQ(CreateCommandByName("transaction", nullptr), E_POINTER);
}

TEST(CommandRegistry, KeepsTheFirstRegistrationOfAName)
{
    const char* name = RegisterCommandType("test.registry.first", CreateCommandOf<StepCommand>);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "test.registry.first");
    // A second registration of a taken name returns null, and the name keeps its first create
    // function.
    EXPECT_EQ(RegisterCommandType("test.registry.first", CreateCommandOf<BodyCommand>), nullptr);
    ComRef<IEditCommand> command;
    ASSERT_EQ(CreateCommandByName("test.registry.first", command.Out()), S_OK);
    EXPECT_EQ(TypeNameOf(command.Get()), StepCommand::kTypeName) << "made by the first create function";
    EXPECT_EQ(RegisterCommandType(nullptr, CreateCommandOf<StepCommand>), nullptr);
}

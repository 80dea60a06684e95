#include <gtest/gtest.h>

#include "AnsiText.h"

#include <string>

// Names held in 255 bytes: under code page 932 a Japanese character takes two bytes, the
// first a lead byte, and a cut between them leaves a broken last character.
TEST(AnsiText, ACutKeepsDoubleByteCharactersWhole)
{
    std::string list; // 表 x 128: 256 bytes
    for (int i = 0; i < 128; ++i)
        list += "\x95\x5c";
    struct Case {
        std::string text;
        size_t limit;
        UINT codePage;
        std::string cut;
    };
    const Case cases[] = {
        {list, 255, 932, list.substr(0, 254)},
        {"a" + list, 255, 932, "a" + list.substr(0, 254)},
        {"ab" + list, 255, 932, "ab" + list.substr(0, 252)},
        {"\x95\x5c"
         "abc",
         3, 932,
         "\x95\x5c"
         "a"},
        {"\x95\x5c"
         "abc",
         1, 932, ""},
        {"abc\x95", 10, 932, "abc\x95"}, // a lead byte without its trail is one character
        {"short", 255, 932, "short"},
        {list, 255, 1252, list.substr(0, 255)}, // single-byte: every byte is a character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.text.size()) + " bytes, limit " + std::to_string(c.limit) + ", page " +
                     std::to_string(c.codePage));
        EXPECT_EQ(CutAtCharacter(c.text, c.limit, c.codePage), c.cut);
    }
}

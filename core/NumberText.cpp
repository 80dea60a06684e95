#include "NumberText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

bool ParseWholeNumber(const char* text, double& value)
{
    if (!text)
        return false;
    const char* blanks = " \t\r\n";
    const char* first = text + std::strspn(text, blanks);
    std::string number(first);
    while (!number.empty() && std::strchr(blanks, number.back()))
        number.pop_back();
    // Only what a decimal number is made of: the runtime's parse would also take "inf",
    // "nan" and hexadecimal.
    if (number.empty() || number.find_first_not_of("0123456789.+-eE") != std::string::npos)
        return false;
    char* end = nullptr;
    const double parsed = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

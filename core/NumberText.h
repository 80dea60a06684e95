// Typed numbers read whole, with a point as the decimal mark in every locale (as the program
// shows and stores them).
#pragma once

// True when the text, blanks around it aside, is one decimal number ("-3.5", "+2", ".5",
// "1e3") that fits a double. Text after the number ("3,5" typed with a decimal comma, "3x"),
// no number at all, an empty text, "inf", "nan" and hexadecimal are refused: reading the
// leading part would take a value the user did not type. The value is left as it was then.
bool ParseWholeNumber(const char* text, double& value);

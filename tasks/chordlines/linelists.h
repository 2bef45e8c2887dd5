// The custom line lists of the chord-line tasks: a text of line numbers 1 to 9, counted from the
// top or the bottom of a chord, with any of " ,.:;-+" between them.
#pragma once

class FCString;
class FCStrings;

// The separators between the line numbers of a custom line list.
inline constexpr const char* LineListSeparators = " ,.:;-+";

// The pieces of the text between separators; the caller owns the list.
FCStrings* CreateLineList(const FCString* text);

// True when the text names at least one line and every piece is one digit 1 to 9; otherwise
// the error text holds the message for the user.
bool CheckLineListText(const FCString* text, FCString* errorText);

/*
 * Splits a custom line list into pieces and checks them. The check runs on the same split that
 * callers of CreateLineList get, so both agree on what a piece is.
 */
#include "tasks/chordlines/linelists.h"

#include <memory>

#include "core/strings.h"

namespace {

bool IsLineNumber(const FCString* piece) {
    // A piece such as "12" fails here, since two line numbers need a separator between them.
    if (piece->GetLength() != 1) return false;
    char16_t digit = piece->GetUnicodeString()[0];
    return digit >= u'1' && digit <= u'9';
}

}  // namespace

FCStrings* CreateLineList(const FCString* text) { return text->Split(LineListSeparators); }

bool CheckLineListText(const FCString* text, FCString* errorText) {
    errorText->Clear();
    // CreateLineList hands over ownership, so the list is freed on each return path.
    std::unique_ptr<FCStrings> pieces(CreateLineList(text));
    if (pieces->GetCount() == 0) {
        errorText->SetCString(
            "Please enter at least one line number that should be processed. Separate each "
            "line number, for example with a space.");
        return false;
    }
    for (int index = 0; index < pieces->GetCount(); ++index) {
        if (IsLineNumber(pieces->GetItemAt(index))) continue;
        errorText->SetCString(
            "Only numbers between 1 and 9 are allowed. Use a separator between each line "
            "number, for example a space.");
        return false;
    }
    return true;
}

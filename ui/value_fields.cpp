/*
 * Converts between the editing text of the string, integer and yes/no fields and the variables
 * they are bound to. load fills text_ from the value and store writes the edited text back. The
 * string field keeps its text blank-padded to the field width while it is edited.
 */
#include "ui/value_fields.h"

#include <climits>
#include <cstdlib>

#include "ui/screen.h"

void StringField::load() {
    text_ = value_;
    fitToWidth();
}

void StringField::fitToWidth() {
    // resize pads with blanks or cuts, so at width 10, "abc" gets seven trailing blanks; a width
    // of 0 or less leaves the text as it is.
    if (width_ > 0) text_.resize(static_cast<std::size_t>(width_), ' ');
}

void StringField::clearForFirstKey() {
    InputField::clearForFirstKey();
    fitToWidth();
}

void StringField::store() {
    // Text that is empty or all blanks stores an empty string.
    std::size_t end = text_.find_last_not_of(' ');
    value_ = end == std::string::npos ? std::string() : text_.substr(0, end + 1);
}

void IntegerField::store() { value_ = integerFromText(text_); }

bool YesNoField::acceptsCharacter(int key) const {
    return key == 'Y' || key == 'N' || key == 'y' || key == 'n';
}

void YesNoField::putCharacter(int key, Keyboard& keyboard) {
    insertChar(static_cast<char>(key == 'y' ? 'Y' : key == 'n' ? 'N' : key), keyboard);
    // Back to position 0 after each letter, the field's only cell.
    position_ = 0;
    placeCursor();
}

std::int32_t integerFromText(const std::string& text) {
    // strtol stops at the first character that cannot continue the number, so "12ab" gives 12 and
    // "" gives 0.
    long value = std::strtol(text.c_str(), nullptr, 10);
    // Wider than 32 bits only when typed into a field wider than the program's; keep the nearest value.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

double numberFromText(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

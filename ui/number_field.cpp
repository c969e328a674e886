/*
 * Edits a double as text, keeping the decimal point fixed. load and store convert through format,
 * with store parsing the text back through numberFromText. insertChar picks insert or overwrite
 * from where the cursor stands relative to the point, and handleKey reworks the keys that would
 * move or remove digits, passing the rest to InputField.
 */
#include "ui/number_field.h"

#include <cstdio>

#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/value_fields.h"

std::string NumberField::format(double value, int decimals) {
    char buffer[512];
    // A decimals of 0 or less prints six digits and then trims. For example, 2.5 → "2.500000" →
    // "2.5", and 3 → "3.000000" → "3.", because the trim never goes left of the point.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals > 0 ? decimals : 6, value);
    std::string text = buffer;
    if (decimals <= 0) {
        std::size_t point = text.find('.');
        if (point != std::string::npos) {
            std::size_t last = text.find_last_not_of('0');
            text.resize(std::max(last, point) + 1);
        }
    }
    return text;
}

int NumberField::pointPosition() const {
    std::size_t point = text_.find('.');
    return point == std::string::npos ? -1 : static_cast<int>(point);
}

void NumberField::clearForFirstKey() {
    InputField::clearForFirstKey();
    if (decimals_ > 0) {
        // With 2 decimals the field becomes ".00", keeping the point and its zero digits.
        text_ = "." + std::string(static_cast<std::size_t>(decimals_), '0');
        show(0, text_);
        placeCursor();
    }
}

void NumberField::insertChar(char character, Keyboard& keyboard) {
    if (decimals_ <= 0) {
        InputField::insertChar(character, keyboard);
        return;
    }
    int point = pointPosition();
    bool insert;
    if (point < 0) {
        // Without a point, characters only overwrite; in insert mode they are dropped.
        if (keyboard.insertMode) return;
        insert = false;
    } else if (position_ > point) {
        // Example: with 2 decimals and the point at 3, positions 4 and 5 overwrite, while 6 is
        // past the last decimal and drops the character.
        if (position_ - point > decimals_) return;
        insert = false;
    } else if (position_ == point) {
        // Typing at the point always inserts before it, and only while roomLeftOfPoint allows.
        // Width 8 with 2 decimals allows the point to move up to index 5, so 5 + 1 + 2 characters
        // fill the width.
        if (!roomLeftOfPoint(point)) return;
        insert = true;
    } else {
        if (keyboard.insertMode && !roomLeftOfPoint(point)) return;
        insert = keyboard.insertMode;
    }
    // The base insertion does the work in the mode chosen here; the user's mode is left as it was.
    bool userMode = keyboard.insertMode;
    keyboard.insertMode = insert;
    InputField::insertChar(character, keyboard);
    keyboard.insertMode = userMode;
}

void NumberField::handleKey(Keyboard& keyboard) {
    int point = pointPosition();
    auto size = static_cast<int>(text_.size());
    switch (key_) {
        case '-':
            // A minus sign is taken only at the field's start.
            if (position_ == 0) insertChar('-', keyboard);
            return;
        case '.':
            if (point < 0) {
                InputField::insertChar('.', keyboard);
            } else {
                // An existing point is not duplicated: the cursor jumps to the first decimal,
                // clamped to the field's last column.
                position_ = point + 1;
                if (width_ > 0 && position_ >= width_) position_ = width_ - 1;
                placeCursor();
            }
            return;
        case Key::backspace:
            if (position_ > 0) {
                // Backspace over the point only moves the cursor left, leaving the point in place.
                if (text_[static_cast<std::size_t>(position_ - 1)] != '.') {
                    show(position_ - 1, text_.substr(static_cast<std::size_t>(position_)));
                    bool rightOfPoint = point >= 0 && position_ > point;
                    theScreen->write(rightOfPoint ? "0" : " ");
                    text_.erase(static_cast<std::size_t>(position_ - 1), 1);
                    // Right of the point a '0' is appended, so the count of decimals stays the
                    // same; left of it the freed column is blanked.
                    if (rightOfPoint) text_ += '0';
                }
                --position_;
                placeCursor();
            }
            return;
        case Key::del:
            // Delete at the point does nothing, so the point cannot be removed.
            if (position_ < size && position_ != point) {
                bool rightOfPoint = point >= 0 && position_ > point;
                text_.erase(static_cast<std::size_t>(position_), 1);
                show(position_, text_.substr(static_cast<std::size_t>(position_)));
                theScreen->write(rightOfPoint ? "0" : " ");
                if (rightOfPoint) text_ += '0';
                placeCursor();
            }
            return;
        case Key::ctrlY:
            // Ctrl-Y is swallowed here and never reaches InputField::handleKey.
            return;
        default:
            InputField::handleKey(keyboard);
    }
}

void NumberField::store() {
    value_ = numberFromText(text_);
    // The edited text is replaced by the parsed value formatted afresh, so partial or padded input
    // shows in its standard form.
    text_ = format(value_, decimals_);
    show(0, text_);
    if (static_cast<int>(text_.size()) < width_) theScreen->write(std::string(static_cast<std::size_t>(width_) - text_.size(), ' '));
}

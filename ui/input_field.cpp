/*
 * Runs the editing loop that every input field kind shares. edit() loads the bound value into the
 * text, draws it at the screen cursor and then reads keys. Each key is first tested as an exit
 * key, then taken as a character through the kind's acceptsCharacter and putCharacter, or else
 * handled as an editing key. Whatever key ends the loop, store() converts the text back into the
 * bound value. The steps share the position, the text and the keyboard's switches, and all drawing
 * is relative to the column and row recorded at the start.
 */
#include "ui/input_field.h"

#include <algorithm>

#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {
// A paste types its characters into the field being edited; nowhere else takes them.
class PasteIntoField {
public:
    // Saves the keyboard's setting and turns pasting on; the destructor restores it however edit
    // returns.
    explicit PasteIntoField(Keyboard& keyboard) : keyboard_(keyboard), before_(keyboard.takesPaste) {
        keyboard.takesPaste = true;
    }
    ~PasteIntoField() { keyboard_.takesPaste = before_; }
    PasteIntoField(const PasteIntoField&) = delete;
    PasteIntoField& operator=(const PasteIntoField&) = delete;

private:
    Keyboard& keyboard_;
    bool before_;
};

int typedOrPasted(Keyboard& keyboard) {
    const int key = keyboard.getKey();
    // A pasted key becomes its plain character, so pasted text takes the same path as typing.
    return Key::isPasted(key) ? Key::pastedCharacter(key) : key;
}
}  // namespace

int InputField::edit(Keyboard& keyboard) {
    PasteIntoField paste(keyboard);
    load();
    // All later drawing is relative to this spot, so callers place the screen cursor before
    // calling edit.
    column_ = theScreen->cursorColumn();
    row_ = theScreen->cursorRow();
    // A position kept from an earlier, longer value must not point past the text.
    position_ = std::clamp(position_, 0, static_cast<int>(text_.size()));
    show(0, text_);
    placeCursor();
    applyCursorShape(keyboard);
    key_ = typedOrPasted(keyboard);
    // Only the first key can clear: "ABC" followed by 'x' blanks three cells, empties the text and
    // then types the x at position 0. An editing key such as Right coming first keeps the old
    // text.
    if (keyboard.clearOnFirstKey && clearsOnFirstKey(key_)) clearForFirstKey();
    // The exit test comes first, so Enter or a hot key is never typed in or handled as an editing
    // key.
    while (!isExitKey(keyboard)) {
        if (acceptsCharacter(key_)) {
            putCharacter(key_, keyboard);
        } else {
            handleKey(keyboard);
            afterEditingKey();
        }
        key_ = typedOrPasted(keyboard);
    }
    // The text is stored whatever the exit key, Escape included.
    store();
    theScreen->setCursorShape(CursorHidden);
    return key_;
}

void InputField::clearForFirstKey() {
    theScreen->setCursor(column_, row_);
    // Blanks as many cells as the old text had, starting at the field's first column.
    show(0, std::string(text_.size(), ' '));
    text_.clear();
    position_ = 0;
    placeCursor();
}

bool InputField::isExitKey(Keyboard& keyboard) {
    if (key_ == Key::enter) return true;
    if (keyboard.autoExit) {
        // Example with width 3 at position 2: Right leaves at once, and a printable character is
        // put in first and then returned as the exit key.
        if (key_ == Key::left && position_ == 0) return true;
        if (key_ == Key::right && position_ + 1 == width_) return true;
        if (isPrintableKey(key_) && position_ + 1 == width_) {
            insertChar(static_cast<char>(key_), keyboard);
            return true;
        }
    }
    // Runs the hot key's handler when there is one; Escape ends editing only by being a hot key.
    return keyboard.dispatchHotKey(key_);
}

void InputField::insertChar(char character, Keyboard& keyboard) {
    if (width_ > 0 && position_ >= width_) return;
    if (keyboard.upperCase && character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
    auto at = static_cast<std::size_t>(position_);
    if (at >= text_.size()) {
        text_ += character;
    } else if (!keyboard.insertMode) {
        text_[at] = character;
    } else {
        // The last character drops out to make room; the rest of the text moves right on the screen.
        if (width_ > 0 && text_.size() > static_cast<std::size_t>(width_ - 1)) text_.resize(static_cast<std::size_t>(width_ - 1));
        text_.insert(at, 1, character);
        show(position_, text_.substr(at));
        placeCursor();
    }
    // Written at the cursor, which stands at position_ here.
    theScreen->write(&character, 1);
    // At the last position the cursor stays put: "abcde" typed into width 3 gives "abe" at
    // position 2.
    if (width_ == 0 || position_ + 1 < width_) {
        ++position_;
    } else {
        placeCursor();   // the last position keeps the cursor; further characters overwrite it
    }
}

void InputField::handleKey(Keyboard& keyboard) {
    auto size = static_cast<int>(text_.size());
    switch (key_) {
        case Key::backspace:
            if (position_ > 0) {
                --position_;
                text_.erase(static_cast<std::size_t>(position_), 1);
                // The trailing blank wipes the cell that the shorter text no longer covers.
                show(position_, text_.substr(static_cast<std::size_t>(position_)) + " ");
            }
            break;
        case Key::del:
            if (position_ < size) {
                text_.erase(static_cast<std::size_t>(position_), 1);
                show(position_, text_.substr(static_cast<std::size_t>(position_)) + " ");
            }
            break;
        case Key::left:
            if (position_ > 0) --position_;
            break;
        case Key::right:
            // Right stops both at the end of the text and at the field's last position.
            if (position_ < size && (width_ == 0 || position_ + 1 < width_)) ++position_;
            break;
        case Key::home:
            position_ = 0;
            break;
        case Key::end: {
            // To the end of the word, or from blanks to the end of the next one; pressed on blank
            // padding, to the field's last position.
            while (position_ < size && text_[static_cast<std::size_t>(position_)] == ' ') ++position_;
            if (position_ < size) {
                std::size_t blank = text_.find(' ', static_cast<std::size_t>(position_) + 1);
                position_ = blank == std::string::npos ? size : static_cast<int>(blank);
            }
            if (width_ > 0 && position_ >= width_) position_ = width_ - 1;
            break;
        }
        case Key::ctrlY: {
            // Without a width, the old text's length is what needs blanking.
            int blanks = width_ > 0 ? width_ : size;
            text_.clear();
            position_ = 0;
            show(0, std::string(static_cast<std::size_t>(blanks), ' '));
            break;
        }
        case Key::insert:
            // The mode lives in the keyboard, so the next edit starts in it too.
            keyboard.insertMode = !keyboard.insertMode;
            applyCursorShape(keyboard);
            break;
        default:
            break;
    }
    // Every key ends with the cursor at the position, whatever moved it.
    placeCursor();
}

void InputField::show(int from, const std::string& text) {
    theScreen->setCursor(static_cast<std::uint16_t>(column_ + from), static_cast<std::uint16_t>(row_));
    theScreen->write(text);
}

void InputField::placeCursor() {
    theScreen->setCursor(static_cast<std::uint16_t>(column_ + position_), static_cast<std::uint16_t>(row_));
}

void InputField::applyCursorShape(const Keyboard& keyboard) {
    theScreen->setCursorShape(keyboard.insertMode ? CursorBlock : CursorNormal);
}

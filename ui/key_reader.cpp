/*
 * Reads one key, or repeats until a key from the accepted list arrives.
 */
#include "ui/key_reader.h"

#include <algorithm>

#include "ui/keyboard.h"

KeyReader::KeyReader(const std::string& acceptedCharacters) : InputField(0) {
    // Casting through unsigned char makes code page bytes above 127 match key codes 128-255
    // instead of negative values.
    for (char character : acceptedCharacters) accepted_.push_back(static_cast<unsigned char>(character));
}

int KeyReader::edit(Keyboard& keyboard) {
    do {
        key_ = keyboard.getKey();
    } while (!accepted_.empty() && std::find(accepted_.begin(), accepted_.end(), key_) == accepted_.end());
    return key_;
}

int waitKey() {
    KeyReader reader;
    return reader.edit(*theKeyboard);
}

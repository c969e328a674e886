#pragma once
// InputField: edits one value on one screen line, starting wherever the screen cursor stands when
// editing starts. The text is what is shown and edited; when a key ends editing, the text is converted
// back into the bound value (whatever the key, Escape included) and the key goes to the caller.
// The kinds differ in the value they are bound to and the characters they accept; the editing keys,
// the exit keys and the keyboard's switches (insert mode, upper case, auto-exit, clear-on-first-key)
// are shared. Bound values belong to the caller and must outlive the field.
#include <cstdint>
#include <string>

class Keyboard;

// Validation callbacks: true when the value must be corrected (the owner then keeps the user there).
using StringCheck = bool (*)(std::string* value);
using IntegerCheck = bool (*)(std::int32_t* value);
using NumberCheck = bool (*)(double* value);
using LogicalCheck = bool (*)(bool* value);

class InputField {
public:
    virtual ~InputField() = default;

    // The bound value into the text.
    virtual void load() = 0;
    // Edits at the screen cursor; returns the key that ended editing. The cursor is hidden afterwards.
    virtual int edit(Keyboard& keyboard);
    // Asks the kind's validation callback about the bound value; false without a callback.
    virtual bool rejects() = 0;

    // Enter; with auto-exit, Left at the start and Right or a character at the end; otherwise any hot
    // key of the keyboard (whose handler runs first).
    virtual bool isExitKey(Keyboard& keyboard);
    virtual void insertChar(char character, Keyboard& keyboard);
    // The editing keys: Backspace, Delete, Left, Right, Home, End, Ctrl-Y, Insert.
    virtual void handleKey(Keyboard& keyboard);

    void setStringCheck(StringCheck check) { stringCheck_ = check; }
    void setIntegerCheck(IntegerCheck check) { integerCheck_ = check; }
    void setNumberCheck(NumberCheck check) { numberCheck_ = check; }
    void setLogicalCheck(LogicalCheck check) { logicalCheck_ = check; }

    int key() const { return key_; }
    const std::string& text() const { return text_; }
    int width() const { return width_; }
    // The index into the text where editing goes on; kept between edits (forms set it).
    int position() const { return position_; }
    void setPosition(int position) { position_ = position; }

protected:
    explicit InputField(int width) : width_(width) {}

    // A key the kind takes as a character in the editing loop.
    virtual bool acceptsCharacter(int key) const = 0;
    // A first key that wipes the old value when clear-on-first-key is on.
    virtual bool clearsOnFirstKey(int key) const { return acceptsCharacter(key); }
    // Wipes the old value from screen and text for a first typed key.
    virtual void clearForFirstKey();
    // Puts an accepted character in.
    virtual void putCharacter(int key, Keyboard& keyboard) { insertChar(static_cast<char>(key), keyboard); }
    // After an editing key was handled.
    virtual void afterEditingKey() {}
    // The text into the bound value, at the end of editing.
    virtual void store() = 0;

    // Writes `text` at (column + from, row) and leaves the screen cursor after it.
    void show(int from, const std::string& text);
    // Screen cursor to (column + position, row).
    void placeCursor();
    void applyCursorShape(const Keyboard& keyboard);

    StringCheck stringCheck_ = nullptr;
    IntegerCheck integerCheck_ = nullptr;
    NumberCheck numberCheck_ = nullptr;
    LogicalCheck logicalCheck_ = nullptr;
    int key_ = 0;
    int column_ = 1;
    int row_ = 1;
    int position_ = 0;
    int width_ = 0;          // 0: unlimited (the program gives every field a width)
    std::string text_;
};

// A printable key: codes 32 to 255.
inline bool isPrintableKey(int key) { return key >= 32 && key <= 255; }
// A digit or the minus sign: the characters of the number fields.
inline bool isNumberKey(int key) { return (key >= '0' && key <= '9') || key == '-'; }
// What a number field takes as typed at `position`: a digit, or the minus sign at the start.
inline bool isNumberCharacterAt(int key, int position) { return (key >= '0' && key <= '9') || (key == '-' && position == 0); }

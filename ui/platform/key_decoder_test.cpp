/*
 * Checks decodeKey and decodePasted against byte strings as terminals send them, comparing result,
 * key and length. decodeAll and decodeWithPastes feed a whole input the way a reader would: ask
 * without the timeout, ask again with it on incomplete, keep keys and erase the consumed length.
 * decodeWithPastes also tracks whether it is between the paste markers and uses decodePasted
 * there.
 */
#include "ui/platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/platform/key_codes.h"

namespace {
// Decodes a whole input as a user's typing would arrive, the last bytes followed by the Escape timeout.
std::vector<int> decodeAll(std::string bytes) {
    std::vector<int> keys;
    while (!bytes.empty()) {
        KeyDecoding decoded = decodeKey(bytes, false);
        // Asking again with final true acts as if the Escape timeout had passed; decodeKey then
        // never answers incomplete, so each pass erases at least one byte and the loop ends.
        if (decoded.result == KeyDecoding::Result::incomplete) decoded = decodeKey(bytes, true);
        if (decoded.result == KeyDecoding::Result::key) keys.push_back(decoded.key);
        // Ignored bytes are erased whole too, so a dropped sequence leaves nothing behind that
        // could read as typed characters.
        bytes.erase(0, decoded.length);
    }
    return keys;
}

struct Case {
    const char* bytes;
    int key;
};

TEST(KeyDecoder, OneSequenceGivesOneKey) {
    // Each entry must decode in one call without the timeout and use every byte. In ESC [ 1 ; 5 A
    // the ';' ends the first number and the 5 is skipped, and a first number of at most 1 lets A
    // give Up (18432). C3 A9 builds code point 0xE9 (3 << 6 | 0x29), which decodes as 130.
    const Case cases[] = {
        {"\r", 13}, {"\n", 13}, {"\x1bOM", 13}, {"\x7f", 8}, {"\b", 8}, {"\t", 9}, {"\x19", 25}, {"a", 97},
        {"\x03", 3},   // Ctrl-C is a key like any other in raw mode
        {"\x1b[A", 18432}, {"\x1bOA", 18432}, {"\x1b[1;5A", 18432}, {"\x1b[a", 18432},
        {"\x1b[B", 20480}, {"\x1bOB", 20480}, {"\x1b[D", 19200}, {"\x1b[C", 19712},
        {"\x1b[1~", 18176}, {"\x1b[H", 18176}, {"\x1bOH", 18176}, {"\x1b[7~", 18176},
        {"\x1b[4~", 20224}, {"\x1b[F", 20224}, {"\x1bOF", 20224}, {"\x1b[8~", 20224},
        {"\x1b[5~", 18688}, {"\x1b[6~", 20736}, {"\x1b[2~", 20992}, {"\x1b[3~", 21248}, {"\x1b[3;5~", 21248},
        {"\x1bOP", 59 * 256}, {"\x1bOQ", 60 * 256}, {"\x1bOR", 61 * 256}, {"\x1bOS", 62 * 256},
        {"\x1b[[A", 59 * 256}, {"\x1b[[E", 63 * 256}, {"\x1b[11~", 59 * 256}, {"\x1b[14~", 62 * 256},
        {"\x1b[1;2P", 59 * 256}, {"\x1b[15~", 63 * 256}, {"\x1b[17~", 64 * 256}, {"\x1b[21~", 68 * 256},
        {"\x1b[23~", 133 * 256}, {"\x1b[24~", 134 * 256}, {"\x1b[Z", 15 * 256}, {"\x1b[2$", 20992},
        {"\x1bOp", '0'}, {"\x1bOy", '9'}, {"\x1bOk", '+'},
        {"\xc3\xa9", 130}, {"\xc3\x9f", 225}, {"\xe2\x96\x91", 176}, {"\xce\xb2", 0xE1},
    };
    for (const Case& c : cases) {
        KeyDecoding decoded = decodeKey(c.bytes, false);
        EXPECT_EQ(decoded.result, KeyDecoding::Result::key) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.length, std::string(c.bytes).size()) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, StartedSequencesWaitForTheRest) {
    // Each input is a true prefix of a known sequence or UTF-8 character, so without the timeout
    // the decoder must wait rather than guess.
    for (const char* bytes : {"\x1b", "\x1b[", "\x1b[1", "\x1b[1;5", "\x1bO", "\x1b[[", "\xc3", "\xe2\x96"}) {
        EXPECT_EQ(decodeKey(bytes, false).result, KeyDecoding::Result::incomplete)
            << testing::PrintToString(std::string(bytes));
    }
}

TEST(KeyDecoder, AfterTheTimeoutALoneEscapeIsEscapeAndCutSequencesAreDropped) {
    KeyDecoding escape = decodeKey("\x1b", true);
    EXPECT_EQ(escape.result, KeyDecoding::Result::key);
    EXPECT_EQ(escape.key, 27);
    for (const char* bytes : {"\x1b[", "\x1b[1;5", "\x1bO", "\xe2\x96"}) {
        KeyDecoding cut = decodeKey(bytes, true);
        EXPECT_EQ(cut.result, KeyDecoding::Result::ignored) << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(cut.length, std::string(bytes).size());
    }
}

TEST(KeyDecoder, RunsOfKeysAsOneReadDeliversThem) {
    // ESC followed by ESC is a lone Escape of length 1, so the second ESC still begins the Up
    // sequence.
    EXPECT_EQ(decodeAll("\x1b\x1b[A"), (std::vector<int>{27, 18432}));          // Escape, Up
    EXPECT_EQ(decodeAll("\x1b\x1b\x1b[B"), (std::vector<int>{27, 27, 20480}));  // Escape, Escape, Down
    EXPECT_EQ(decodeAll("\x1b" "a"), (std::vector<int>{30 * 256}));                // Alt+A, not Escape and a
    EXPECT_EQ(decodeAll("ab\x1b[A"), (std::vector<int>{97, 98, 18432}));
    EXPECT_EQ(decodeAll("\x1b"), (std::vector<int>{27}));
}

TEST(KeyDecoder, UnknownOrUntypeableInputIsDroppedWithoutHarmingLaterKeys) {
    // The '?' in ESC [ ? 1 ; 2 c marks a private sequence, which is dropped whole. The lone 0xE9
    // reads as a three-byte lead, but '\r' is no continuation byte, so only 0xE9 is dropped and
    // both line ends give Enter.
    EXPECT_EQ(decodeAll("\x1b[99~x"), (std::vector<int>{'x'}));          // unknown numbered key
    EXPECT_EQ(decodeAll("\x1b[?1;2cx"), (std::vector<int>{'x'}));        // a terminal's report
    EXPECT_EQ(decodeAll("\x1bOzx"), (std::vector<int>{'x'}));
    EXPECT_EQ(decodeAll("\xe2\x82\xac" "x"), (std::vector<int>{'x'}));  // the euro sign has no CP437 byte
    EXPECT_EQ(decodeAll("\xe9\r\n"), (std::vector<int>{13, 13}));        // a stray Latin-1 byte
    EXPECT_EQ(decodeAll("\xc3" "x"), (std::vector<int>{'x'}));           // a broken UTF-8 character
    EXPECT_EQ(decodeAll(std::string("\0x", 2)), (std::vector<int>{'x'}));
}

TEST(KeyDecoder, EscapeFollowedAtOnceByACharacterIsThatAltKey) {
    // y sits at index 5 of the top letter row, which starts at scan 0x10, giving 0x15, that is 21
    // * 256. '!' maps to its unshifted '1' and so shares Alt+1's 120 * 256.
    const Case cases[] = {
        {"\x1b" "y", 21 * 256}, {"\x1b" "Y", 21 * 256}, {"\x1b" "n", 49 * 256}, {"\x1b" "q", 16 * 256}, {"\x1b" "p", 25 * 256},
        {"\x1b" "a", 30 * 256}, {"\x1b" "l", 38 * 256}, {"\x1b" "z", 44 * 256}, {"\x1b" "m", 50 * 256},
        {"\x1b" "1", 120 * 256}, {"\x1b" "9", 128 * 256}, {"\x1b" "0", 129 * 256}, {"\x1b" "!", 120 * 256},
        {"\x1b" "-", 130 * 256}, {"\x1b" "=", 131 * 256}, {"\x1b" "[", 0}, {"\x1b" ";", 39 * 256}, {"\x1b" "/", 53 * 256},
        {"\x1b" "\r", 28 * 256}, {"\x1b" "\x7f", 14 * 256}, {"\x1b" "\t", 165 * 256}, {"\x1b" " ", ' '},
    };
    for (const Case& c : cases) {
        if (c.key == 0) continue;   // ESC [ starts a sequence, not Alt+[
        KeyDecoding decoded = decodeKey(c.bytes, false);
        EXPECT_EQ(decoded.result, KeyDecoding::Result::key) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.length, 2u);
    }
    // Alt with a key the PC has no Alt code for is dropped whole, never Escape and a character.
    EXPECT_EQ(decodeAll("\x1b\x01x"), (std::vector<int>{'x'}));
    // ESC plus C3 A9 is dropped with all three bytes, so é never arrives as a typed key.
    EXPECT_EQ(decodeAll("\x1b\xc3\xa9x"), (std::vector<int>{'x'}));
}

// Decodes input the way the terminal keyboard does, switching to paste decoding between the markers.
std::vector<int> decodeWithPastes(std::string bytes) {
    std::vector<int> keys;
    bool inPaste = false;
    while (!bytes.empty()) {
        KeyDecoding decoded = inPaste ? decodePasted(bytes, false) : decodeKey(bytes, false);
        if (decoded.result == KeyDecoding::Result::incomplete)
            decoded = inPaste ? decodePasted(bytes, true) : decodeKey(bytes, true);
        if (decoded.result == KeyDecoding::Result::pasteStart) inPaste = true;
        if (decoded.result == KeyDecoding::Result::pasteEnd) inPaste = false;
        if (decoded.result == KeyDecoding::Result::key) keys.push_back(decoded.key);
        bytes.erase(0, decoded.length);
    }
    return keys;
}

TEST(KeyDecoder, APasteGivesPastedCharactersAndNeverKeys) {
    using Key::pasted;
    // Inside the paste, '\r', '\n', '\t' and Ctrl-C are dropped, and each ESC that does not begin
    // ESC [ 201 ~ is dropped alone. So ESC ESC [ A gives pasted '[' and 'A', not Up, and the '\r'
    // after the end marker is Enter again.
    EXPECT_EQ(decodeWithPastes("a\x1b[200~2\r\nb\x1b\x1b[A\t\x03\xc3\xa9\x1b[201~\r"),
              (std::vector<int>{'a', pasted('2'), pasted('b'), pasted('['), pasted('A'), pasted(130), 13}));
    // The end marker cut after a few bytes waits for the rest; an ESC that cannot begin it is dropped.
    EXPECT_EQ(decodePasted("\x1b[20", false).result, KeyDecoding::Result::incomplete);
    // ESC [ 21 already differs from the end marker, so only its ESC is dropped, even without the
    // timeout.
    EXPECT_EQ(decodePasted("\x1b[21", false).result, KeyDecoding::Result::ignored);
    KeyDecoding start = decodeKey("\x1b[200~", false);
    EXPECT_EQ(start.result, KeyDecoding::Result::pasteStart);
    EXPECT_EQ(start.length, 6u);
    EXPECT_TRUE(Key::isPasted(pasted('x')) && !Key::isPasted('x') && !Key::isPasted(Key::del));
    EXPECT_EQ(Key::pastedCharacter(pasted(130)), 130);
}
}  // namespace

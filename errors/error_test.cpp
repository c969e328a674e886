/*
 * Tests the error family. SystemError takes errno's standard text, a copied Error keeps its own
 * message, and a DatabaseError is caught as an Error while staying a DatabaseError. The last test
 * checks that displayable writes control bytes in caret notation.
 */
#include "errors/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "errors/displayable.h"

TEST(Error, SystemErrorCarriesTheStandardTextOfTheFailure) {
    // Removing a file under a directory that does not exist fails with ENOENT, which the default
    // constructor then reads.
    ASSERT_NE(std::remove("/nonexistent-quillon-dir/no-such-file"), 0);
    SystemError error;
    EXPECT_EQ(error.message(), "No such file or directory");
    EXPECT_EQ(error.errorNumber(), ENOENT);
}

TEST(Error, CopiesAreIndependentAndCaughtByKind) {
    Error original("REVISION");
    Error copy = original;
    // Assigning to the original after copying shows that the copy holds its own text.
    original = Error("other");
    EXPECT_EQ(copy.message(), "REVISION");
    try {
        throw DatabaseError::invalidField("DOSNAME");
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "DOSNAME: Invalid Field.");
        EXPECT_NE(dynamic_cast<const DatabaseError*>(&e), nullptr);
    }
}

TEST(Displayable, ShowsControlCharactersInCaretNotationAndLeavesTheRestAlone) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"FILE.ZIP", "FILE.ZIP"},
        {"\x1b[2J\x1b]0;owned\x07", "^[[2J^[]0;owned^G"},
        {"A.ZIP\r\nERROR: forged", "A.ZIP^M^JERROR: forged"},
        {std::string("NUL\0IN", 6), "NUL^@IN"},
        {"\x1f\x7f", "^_^?"},
        {"^[ \x80\xff", "^[ \x80\xff"},   // printable and high bytes (code page 437) stay
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayable(c.text), c.shown) << c.shown;
}

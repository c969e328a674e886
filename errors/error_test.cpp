#include "errors/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

TEST(Error, SystemErrorCarriesTheStandardTextOfTheFailure) {
    ASSERT_NE(std::remove("/nonexistent-quillon-dir/no-such-file"), 0);
    SystemError error;
    EXPECT_EQ(error.message(), "No such file or directory");
    EXPECT_EQ(error.errorNumber(), ENOENT);
}

TEST(Error, CopiesAreIndependentAndCaughtByKind) {
    Error original("REVISION");
    Error copy = original;
    original = Error("other");
    EXPECT_EQ(copy.message(), "REVISION");
    try {
        throw DatabaseError::invalidField("DOSNAME");
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), "DOSNAME: Invalid Field.");
        EXPECT_NE(dynamic_cast<const DatabaseError*>(&e), nullptr);
    }
}

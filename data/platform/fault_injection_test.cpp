/*
 * Checks the fault-injecting services end to end: that exactly the chosen operation fails and
 * later ones run, that a search survives an injected failure, and the exact log text. Further
 * tests check that only a positive number in the environment brings in the wrapper, and that the
 * choice is fixed when the program starts.
 */
#include "data/platform/fault_injection.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "data/platform/system_file_services.h"
#include "testing/temporary_directory.h"

namespace {

TEST(FaultInjection, FailsExactlyTheNthOperationAndLogsEach) {
    TemporaryDirectory temp;
    std::string a = temp.write("d/A.ZIP", "a");
    std::string log = temp / "ops.log";
    // failAt 4 lands on the first next() of the search opened as operation 3.
    FaultInjectingFileServices services(systemFileServices(), 4, EIO, log);

    EXPECT_EQ(services.exists(a), 0);                                  // 1
    EXPECT_EQ(services.copy(a, temp / "d/B.ZIP"), 0);                  // 2
    int error = -1;
    auto search = services.search(temp / "d", "*.*", error);           // 3
    ASSERT_NE(search, nullptr);
    FoundFile found;
    EXPECT_FALSE(search->next(found));                                 // 4: fails
    EXPECT_EQ(search->error(), EIO);
    // The failed call did not advance the wrapped search, so a match is still returned.
    EXPECT_TRUE(search->next(found));                                  // 5: the search goes on
    EXPECT_EQ(services.remove(a), 0);                                  // 6
    EXPECT_EQ(services.operationCount(), 6);

    // failAt 1 with EACCES makes the very first remove fail without touching the file.
    FaultInjectingFileServices failRemove(systemFileServices(), 1, EACCES);
    std::string b = temp / "d/B.ZIP";
    EXPECT_EQ(failRemove.remove(b), EACCES);
    EXPECT_TRUE(std::filesystem::exists(b));                           // the failed one did nothing
    EXPECT_EQ(failRemove.remove(b), 0);

    const std::string d = temp / "d";
    // The log shows the copy as "from -> to", and each next() logged with the search's directory.
    EXPECT_EQ(TemporaryDirectory::read(log),
              "1 exists " + a + "\n2 copy " + a + " -> " + d + "/B.ZIP\n3 search " + d + "\n4 next " + d + "\n5 next " +
                  d + "\n6 remove " + a + "\n");
}

TEST(FaultInjection, EnvironmentChoosesTheServices) {
    SystemFileServices& base = systemFileServices();
    ::unsetenv("QUILLON_FAIL_AT");
    ::unsetenv("QUILLON_FAIL_LOG");
    EXPECT_EQ(&servicesFromEnvironment(base), &base);
    ::setenv("QUILLON_FAIL_AT", "zero", 1);
    EXPECT_EQ(&servicesFromEnvironment(base), &base);   // not a count: ignored

    ::setenv("QUILLON_FAIL_AT", "2", 1);
    // Here a wrapper is allocated, and it is never freed.
    FileServices& injected = servicesFromEnvironment(base);
    ::unsetenv("QUILLON_FAIL_AT");
    ASSERT_NE(&injected, &base);
    EXPECT_EQ(injected.exists("/"), 0);
    // Only the second call fails; the third runs again, with the count at 3.
    EXPECT_EQ(injected.exists("/"), EIO);
    EXPECT_EQ(injected.exists("/"), 0);
}

// The variable is read as the program starts: a change afterwards makes no difference, and a program
// started with it set fails the chosen operation. The death test re-executes this test program.
TEST(FaultInjectionDeathTest, ProgramReadsEnvironmentAtStart) {
    // The threadsafe style re-executes the test program, so the child reads QUILLON_FAIL_AT=1
    // during static initialisation.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::setenv("QUILLON_FAIL_AT", "1", 1);
    EXPECT_EXIT(
        {
            ::unsetenv("QUILLON_FAIL_AT");
            bool firstFailed = fileServices().exists("/") == EIO;
            bool secondRan = fileServices().exists("/") == 0;
            std::exit(firstFailed && secondRan ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // This process made its choice at start, when the variable was unset, so setting it since then
    // has no effect.
    EXPECT_EQ(fileServices().exists("/"), 0);   // this process started without it
    ::unsetenv("QUILLON_FAIL_AT");
}

}  // namespace

#include "data/platform/fault_injection.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "data/platform/system_file_services.h"
#include "data/platform/temporary_directory.h"

extern char** environ;

namespace {

TEST(FaultInjection, FailsExactlyTheNthOperationAndLogsEach) {
    TemporaryDirectory temp;
    std::string a = temp.write("d/A.ZIP", "a");
    std::string log = temp / "ops.log";
    FaultInjectingFileServices services(systemFileServices(), 4, EIO, log);

    EXPECT_EQ(services.exists(a), 0);                                  // 1
    EXPECT_EQ(services.copy(a, temp / "d/B.ZIP"), 0);                  // 2
    int error = -1;
    auto search = services.search(temp / "d", "*.*", error);           // 3
    ASSERT_NE(search, nullptr);
    FoundFile found;
    EXPECT_FALSE(search->next(found));                                 // 4: fails
    EXPECT_EQ(search->error(), EIO);
    EXPECT_TRUE(search->next(found));                                  // 5: the search goes on
    EXPECT_EQ(services.remove(a), 0);                                  // 6
    EXPECT_EQ(services.operationCount(), 6);

    FaultInjectingFileServices failRemove(systemFileServices(), 1, EACCES);
    std::string b = temp / "d/B.ZIP";
    EXPECT_EQ(failRemove.remove(b), EACCES);
    EXPECT_TRUE(std::filesystem::exists(b));                           // the failed one did nothing
    EXPECT_EQ(failRemove.remove(b), 0);

    const std::string d = temp / "d";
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
    FileServices& injected = servicesFromEnvironment(base);
    ::unsetenv("QUILLON_FAIL_AT");
    ASSERT_NE(&injected, &base);
    EXPECT_EQ(injected.exists("/"), 0);
    EXPECT_EQ(injected.exists("/"), EIO);
    EXPECT_EQ(injected.exists("/"), 0);
}

// Run as a child process with QUILLON_FAIL_AT=1 (the test below): the variable was read before main.
TEST(FaultInjection, ChildProcessSeesFirstOperationFail) {
    const char* failAt = std::getenv("QUILLON_FAIL_AT");
    if (failAt == nullptr || std::string(failAt) != "1") {
        GTEST_SKIP() << "run by FaultInjection.ProgramReadsEnvironmentAtStart";
    }
    ::unsetenv("QUILLON_FAIL_AT");   // too late to matter
    EXPECT_EQ(fileServices().exists("/"), EIO);
    EXPECT_EQ(fileServices().exists("/"), 0);
}

TEST(FaultInjection, ProgramReadsEnvironmentAtStart) {
    std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=FaultInjection.ChildProcessSeesFirstOperationFail";
    char* argv[] = {self.data(), filter.data(), nullptr};
    std::vector<char*> environment;
    std::string setting = "QUILLON_FAIL_AT=1";
    environment.push_back(setting.data());
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("QUILLON_FAIL_", 0) != 0 && std::string(*e).rfind("GTEST_", 0) != 0) {
            environment.push_back(*e);
        }
    }
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environment.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

// Runs a real program with its standard output redirected to a file, as a sysop keeping a transcript
// of an unattended run does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

TEST(ConsoleRedirect, FileHoldsTheTranscriptWithCarriageReturnLineFeed) {
    char directory[] = "/tmp/quillon-console-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    std::string transcript = std::string(directory) + "/transcript.txt";

    // Any TZ entry in the inherited environment is dropped below, so the child sees only this one
    // and everything else unchanged.
    std::vector<std::string> environment = {"TZ=XST+5"};   // fixes the rendering of the time value
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::string(*e).rfind("TZ=", 0) != 0) {
            environment.emplace_back(*e);
        }
    }
    std::vector<char*> envp;
    for (std::string& e : environment) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::string program = QUILLON_TRANSCRIPT_WRITER;
    char* argv[] = {program.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output is the transcript file, created or emptied. The console's bytes
    // therefore go through write(2) to a file, not to a terminal.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, transcript.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // A zero exit shows that main returned normally. The static destructor's text is checked in
    // the bytes below.
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::ifstream in(transcript, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each '\n' leaves as CR LF, the missing text adds nothing before 14, and "Press any key..."
    // arrives with no line end. That unflushed text and the destructor's line both arrive after
    // main has returned.
    EXPECT_EQ(bytes,
              "\r\n"
              "AUTO-CLEANING: 12/31/69 19:00:00\r\n"
              "    FILE.ZIP not found.\r\n"
              "  Size: 14\r\n"
              "Press any key..."
              "after main\r\n");
    ::unlink(transcript.c_str());
    ::rmdir(directory);
}

}  // namespace

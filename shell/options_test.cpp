#include "shell/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// words is taken by value, so inserting the program name leaves the caller's list alone; the
// parser skips argv[0].
Options read(std::vector<const char*> words, std::span<const OptionSpec> table = quillonOptions())
{
    words.insert(words.begin(), "quillon");
    return readCommandLine(static_cast<int>(words.size()), words.data(), "/start/here", table);
}

}  // namespace

TEST(Options, HelpAndVersionInEveryForm)
{
    // Help is found in each form, whether it comes before or after a /S.
    for (auto words : {std::vector<const char*>{"--help"}, {"-h"}, {"/?"}, {"/S", "--help"}, {"/?", "/S"}})
        EXPECT_TRUE(read(words).help) << words[0];
    EXPECT_TRUE(read({"--version"}).version);
    EXPECT_FALSE(read({"/S"}).help);
}

TEST(Options, SortWordsKeepTheOldRule)
{
    struct Case { std::vector<const char*> words; int sorts; } cases[] = {
        {{}, 0},
        {{"/S"}, 1},
        {{"/s", "/Sort", "x/S", "S", "/T", "/"}, 2},
        {{"/S", "anything", "/S"}, 2},
        {{"--", "-S", "/S"}, 1},          // after "--" a word with a dash is no option
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.words).sorts, c.sorts) << c.words.size();
}

TEST(Options, UnknownOrMalformedOptionsAreUsageErrors)
{
    // "-S" starts with a dash, so it is an option, and an unknown one. "--help=yes" gives a flag a
    // value, "--versions" does not match exactly, and "-hv" is longer than two characters.
    for (auto words : {std::vector<const char*>{"--bogus"}, {"-S"}, {"-x", "/S"}, {"/S", "--help=yes"},
                       {"--versions"}, {"-hv"}}) {
        EXPECT_THROW(read(words), UsageError) << words[0];
    }
}

namespace {
// At file scope because the store function is a captureless lambda, which cannot reach a local of
// the test.
std::string reported;   // where the test table's path option stores
}  // namespace

TEST(Options, APathOptionIsTakenFromTheStartDirectoryAndCanNeedASort)
{
    // The sort's own options will be of this kind.
    const OptionSpec table[] = {
        {"help", 'h', &Options::help, OptionSpec::anyMode, "help"},
        {"report", 'r', PathValue{[](Options&, std::string path) { reported = std::move(path); }, "FILE"},
         OptionSpec::needsSort, "needs /S"},
    };
    // "--report=../x" keeps the "..", and a path that already starts with '/' is stored unchanged.
    struct Case { std::vector<const char*> words; const char* path; } stored[] = {
        {{"/S", "--report", "out.txt"}, "/start/here/out.txt"},
        {{"--report=../x", "/s"}, "/start/here/../x"},
        {{"-r", "/var/log/q", "/Sort"}, "/var/log/q"},
    };
    for (const Case& c : stored) {
        reported.clear();
        read(c.words, table);
        EXPECT_EQ(reported, c.path) << c.words[1];
    }
    // Refused, in turn: -r with no /S, "/T" that is no sort, "--report" at the end with no value,
    // and "--report=" with an empty one.
    for (auto words : {std::vector<const char*>{"-r", "x"}, {"--report=x", "/T"}, {"/S", "--report"},
                       {"/S", "--report="}})
        EXPECT_THROW(read(words, table), UsageError) << words[0];
    EXPECT_TRUE(read({"-r", "x", "-h"}, table).help);   // help is obeyed even without the /S
}

TEST(Options, UsageTextListsEveryOption)
{
    const std::string text = usageText();
    for (const OptionSpec& option : quillonOptions())
        EXPECT_NE(text.find(std::string("--") + option.longName), std::string::npos) << option.longName;
    for (const char* part : {"/S", "QUILLON_DIR", "CTL/_GSET.DBF", "130", "man quillon"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

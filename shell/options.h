#pragma once
// The command line, read whole before anything else happens. Words that begin with '-' are options
// (with their values); the other words keep the old rule: each that begins with "/S" in either case
// runs one sort, "/?" asks for the usage text, anything else is passed over without a message.
//
// Adding an option is one line in the table of options.cpp: its names, where its value goes, whether
// it needs a sort (/S) to mean anything, and its line of the usage text.
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

struct Options {
    bool help = false;      // --help, -h, /?
    bool version = false;   // --version
    int sorts = 0;          // the number of /S words: one sort each
    bool dryRun = false;    // --dry-run, -n: the sorts decide and report as usual, and change nothing
    std::string report;     // --report FILE: the new-files report is appended there (absolute path)
};

// Where an option's value goes: a flag is set; a path is made absolute and handed to `store`
// (a captureless lambda in the table: [](Options& o, std::string p) { o.report = std::move(p); }).
struct PathValue {
    void (*store)(Options& options, std::string absolutePath);
    const char* valueName;   // in the usage text: --report FILE
};

struct OptionSpec {
    enum Needs { anyMode, needsSort };
    const char* longName;    // without the leading "--"
    char shortName;          // without the leading '-'; 0 for none
    std::variant<bool Options::*, PathValue> target;
    Needs needs;             // needsSort: refused without a /S word
    const char* help;        // its line in the usage text
};

// The program's options.
std::span<const OptionSpec> quillonOptions();

// A command line that cannot be obeyed: an unknown option, a missing value, an option that needs /S
// given without one. The program says so on standard error and exits 2, having touched nothing.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]. Relative paths given to options are made absolute against `startDirectory`,
// the directory the program was started in. Throws UsageError.
// Options are looked up in `table`.
Options readCommandLine(int argc, const char* const* argv, const std::string& startDirectory,
                        std::span<const OptionSpec> table = quillonOptions());

// The usage text for --help: the modes, /S, the options, the program directory and QUILLON_DIR, where
// the settings live, the exit codes, where the manual is.
std::string usageText();
// The one line for --version.
std::string versionText();
// The hint that follows a usage error.
constexpr const char* usageHint = "Try 'quillon --help' for more information.";

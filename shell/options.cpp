/*
 * Parses the command line against a table of option specs. Words not starting with '-' are counted
 * as sort switches or taken as "/?". "--name[=value]" and two-character "-x" words are looked up
 * in the table: flags are set through member pointers, and path values are made absolute before
 * they are stored. Options that need /S are checked only after the whole line is read, and not at
 * all when help or version was asked for. The same table also drives the options section of the
 * usage text.
 */
#include "shell/options.h"

#include <cstdio>

#include "shell/application.h"
#include "shell/command_line.h"

namespace {

// Every option, one line each.
const OptionSpec optionTable[] = {
    {"help", 'h', &Options::help, OptionSpec::anyMode, "show this text and exit"},
    {"version", 0, &Options::version, OptionSpec::anyMode, "show the name and version and exit"},
    {"dry-run", 'n', &Options::dryRun, OptionSpec::needsSort, "show what the sort would do; change nothing"},
    {"report", 0, PathValue{[](Options& o, std::string p) { o.report = std::move(p); }, "FILE"}, OptionSpec::needsSort,
     "append a report of the files each sort placed to FILE"},
};

// An exact, case-sensitive search; nullptr when nothing matches, which readCommandLine turns into
// a usage error.
const OptionSpec* findLong(std::span<const OptionSpec> table, const std::string& name)
{
    for (const OptionSpec& option : table)
        if (name == option.longName)
            return &option;
    return nullptr;
}

// Entries with shortName 0 are skipped, so they can never be reached by a short spelling.
const OptionSpec* findShort(std::span<const OptionSpec> table, char name)
{
    for (const OptionSpec& option : table)
        if (option.shortName != 0 && option.shortName == name)
            return &option;
    return nullptr;
}

// Flag-value and needs-/S errors name the option this way whatever form was typed; missing-value
// errors quote the word as typed instead.
std::string spelling(const OptionSpec& option)
{
    return std::string("--") + option.longName;
}

}  // namespace

std::span<const OptionSpec> quillonOptions()
{
    return optionTable;
}

Options readCommandLine(int argc, const char* const* argv, const std::string& startDirectory,
                        std::span<const OptionSpec> table)
{
    Options options;
    // Every option seen is kept, duplicates included, because a /S later on the line can still
    // satisfy an option given before it.
    std::vector<const OptionSpec*> given;
    bool optionsEnded = false;   // after "--" every word keeps the old rule
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // A lone "-" or any word shorter than two characters is no option; isSortSwitch decides
        // whether it is a /S, and other words are ignored.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            if (isSortSwitch(word))
                ++options.sorts;
            else if (word == "/?")
                options.help = true;
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = nullptr;
        std::string value;
        bool hasValue = false;
        if (word[1] == '-') {
            const std::size_t equals = word.find('=');
            // The name runs from index 2 up to the '=': for "--report=x", equals is 8, so
            // substr(2, 6) gives "report". Without '=' the name runs to the end of the word.
            option = findLong(table, word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
            if (equals != std::string::npos) {
                value = word.substr(equals + 1);
                hasValue = true;
            }
        } else if (word.size() == 2) {
            option = findShort(table, word[1]);
        }
        if (option == nullptr)
            throw UsageError("unknown option '" + word + "'");
        // A flag given "=value" is refused; a flag given twice simply stays true.
        if (const auto* flag = std::get_if<bool Options::*>(&option->target)) {
            if (hasValue)
                throw UsageError("option '" + spelling(*option) + "' takes no value");
            options.*(*flag) = true;
        } else {
            const PathValue& path = std::get<PathValue>(option->target);
            // Without '=', the next word is taken as the value whatever it looks like, and i moves
            // past it.
            if (!hasValue) {
                if (i + 1 >= argc)
                    throw UsageError("option '" + word + "' needs a value (" + path.valueName + ")");
                value = argv[++i];
            }
            // An empty value, as in "--report=", is refused just like a missing one.
            if (value.empty())
                throw UsageError("option '" + word + "' needs a value (" + path.valueName + ")");
            // Only a leading '/' counts as absolute: "out.txt" from "/start/here" becomes
            // "/start/here/out.txt", and ".." is kept as it is, not resolved.
            path.store(options, value[0] == '/' ? value : startDirectory + "/" + value);
        }
        given.push_back(option);
    }
    // Asking for help or the version is always obeyed; nothing else runs then.
    if (options.help || options.version)
        return options;
    // The first offending option in command-line order is the one reported.
    for (const OptionSpec* option : given)
        if (option->needs == OptionSpec::needsSort && options.sorts == 0)
            throw UsageError("option '" + spelling(*option) + "' needs /S");
    return options;
}

std::string versionText()
{
    char revision[32];
    // Three decimals, so a revision of 1 prints as "1.000".
    std::snprintf(revision, sizeof revision, "%.3f", static_cast<double>(programRevision));
    return std::string("Quillon ") + revision;
}

std::string usageText()
{
    std::string text =
        "Usage: quillon [OPTION]... [/S]...\n"
        "Sorts the files a BBS receives through FidoNet file echoes (its TIC area) into the BBS's file areas.\n"
        "\n"
        "  quillon            the main menu: \"Edit Configuration\" and \"Sort TICs\"\n"
        "  quillon /S         sorts the TIC area once per /S (also /s, /Sort), without any screen;\n"
        "                     the transcript goes to standard output (for cron and systemd timers)\n"
        "\n"
        "Options:\n";
    // Names are padded to 20 columns so the help texts line up: "-n, --dry-run" (13) and "
    // --report FILE" (17) both get padding. A longer name would push its help further right.
    for (const OptionSpec& option : optionTable) {
        std::string names = option.shortName != 0 ? std::string("-") + option.shortName + ", " : "    ";
        names += spelling(option);
        if (const auto* path = std::get_if<PathValue>(&option.target))
            names += std::string(" ") + path->valueName;
        if (names.size() < 20)
            names.resize(20, ' ');
        text += "  " + names + " " + option.help + (option.needs == OptionSpec::needsSort ? " (with /S)" : "") + "\n";
    }
    text +=
        "  /?                   the same as --help\n"
        "Relative paths given to options are taken from the directory quillon was started in.\n"
        "\n"
        "The program directory holds the settings (CTL/_GSET.DBF: VELSETPATH, the BBS home directory, and\n"
        "TICAREA, the file area for new areas) and the drive map dosdevices/ (dosdevices/d: -> drive D).\n"
        "It is $QUILLON_DIR when that is set (an absolute path to an existing directory); otherwise the\n"
        "directory of the command as typed (the part before its last '/'). Quillon never creates its\n"
        "settings in a directory it cannot write to or in one named bin or sbin: set QUILLON_DIR.\n"
        "\n"
        "Exit codes:\n"
        "  0    normal end\n"
        "  1    an error, reported on its own line\n"
        "  2    a command line that cannot be obeyed; nothing was done\n"
        "  129  stopped by SIGHUP, 130 by Ctrl-C or SIGINT, 143 by SIGTERM, after the file in hand\n"
        "\n"
        "The manual: man quillon\n";
    return text;
}

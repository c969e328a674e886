#pragma once
// The sorts the command line asks for: one complete sort of the TIC area per "/S" word, in order.
// (shell/options.h reads the command line.)
#include <string>

class Application;
class RetryPrompt;
struct Options;
struct SorterSettings;

// True for "/S", "/s", "/Sort" and the like: the word begins with "/S" in either case.
bool isSortSwitch(const std::string& word);

// Throws Error when no BBS home directory is configured; both modes say it in the same words.
void requireHomeDirectory(const SorterSettings& settings);

// Runs one SortRun (open, run, close) per sort switch, each with its own run. Returns whether at least
// one ran. An Error of a run leaves at once; later sorts are not made.
bool processCommandLine(const Options& options, Application& application, RetryPrompt& prompt);

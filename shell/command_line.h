#pragma once
// The command line: every argument that begins with "/S" (any case) runs one complete sort of the TIC
// area, in order; other arguments are passed over without a message.
#include <string>

class Application;
class RetryPrompt;

// True for "/S", "/s", "/Sort" and the like: the word begins with "/S" in either case.
bool isSortSwitch(const std::string& word);

// Runs one SortRun (open, run, close) per sort switch, each with its own run. Returns whether at least
// one ran. An Error of a run leaves at once; later arguments are not looked at.
bool processCommandLine(int argc, char** argv, Application& application, RetryPrompt& prompt);

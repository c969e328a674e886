#pragma once
// The menu's "Sort TICs": one sort run on a screen of its own. The screen is saved, cleared white on
// black, and handed to the transcript; after "Press any key..." and a key it comes back exactly as it
// was. An Error that ends the run is shown in the "ERROR" box and the action returns normally (the
// menu then repaints); the saved screen is not put back in that case. Other failures pass on.
class Application;
class RetryPrompt;

// `prompt` answers the retry question when a file list cannot be put in place.
void sortTics(const Application& application, RetryPrompt& prompt);

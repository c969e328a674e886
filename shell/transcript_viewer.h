#pragma once
// Reading a sort's transcript back at its "Press any key...": PgUp, PgDn, Up, Down, Home and End
// scroll through all of it (rows 0-23, lines longer than the screen wrapped), the bottom row says
// which lines are shown and which keys scroll. Any other key ends the reading and is returned.
#include <string>
#include <vector>

int browseTranscript(const std::vector<std::string>& lines);

#pragma once
// The exit codes main chooses. (255 after a failed field assertion comes from the data layer.)
enum class ExitCode { ok = 0, error = 1 };

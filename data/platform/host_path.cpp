#include "data/platform/host_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string_view>
#include <vector>

#include "data/platform/unique_fd.h"
#include "text/ascii.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool hasDrive(std::string_view path) {
    return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Only ASCII letters fold: other bytes (code page 437 or UTF-8) are compared as they are.
bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// An OS/2 path taken apart: where it starts on the host, and the components below that.
struct SplitPath {
    std::string root;                     // "" relative, "/" absolute, or the drive's dosdevices entry
    std::vector<std::string> components;  // no empty ones
    bool trailingSeparator = false;
};

SplitPath split(std::string_view path) {
    SplitPath result;
    if (hasDrive(path)) {
        result.root = programDirectory();
        if (result.root.back() != '/') {
            result.root += '/';
        }
        result.root += "dosdevices/";
        result.root += asciiLower(path[0]);
        result.root += ':';
        path.remove_prefix(2);
    } else if (!path.empty() && isSeparator(path.front())) {
        result.root = "/";
    }
    result.trailingSeparator = !path.empty() && isSeparator(path.back());
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        if (end > start) {
            result.components.emplace_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return result;
}

std::string join(const SplitPath& path, const std::vector<std::string>& components) {
    std::string host = path.root;
    for (const std::string& component : components) {
        if (!host.empty() && host.back() != '/') {
            host += '/';
        }
        host += component;
    }
    if (path.trailingSeparator && !host.empty() && host.back() != '/') {
        host += '/';
    }
    return host;
}

// The entry of the directory equal to `name` ignoring ASCII case; empty when there is none.
std::string entryIgnoringCase(int directoryFd, const std::string& name) {
    int fd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return {};
    }
    DIR* directory = ::fdopendir(fd);
    if (directory == nullptr) {
        ::close(fd);
        return {};
    }
    std::string best;
    while (const dirent* entry = ::readdir(directory)) {
        std::string_view candidate = entry->d_name;
        if (equalIgnoringAsciiCase(candidate, name) && (best.empty() || candidate < best)) {
            best = candidate;
        }
    }
    ::closedir(directory);
    return best;
}

std::string withCase(const std::string& name, char (*convert)(char)) {
    std::string converted = name;
    for (char& c : converted) {
        c = convert(c);
    }
    return converted;
}

// Opens the entry of the directory equal to `component` ignoring case, giving its spelling in `name`:
// the exact spelling, else all lower case, else all upper case (the usual spellings, one lookup each),
// else the smallest match in byte order found by reading the whole directory.
UniqueFd openIgnoringCase(int directoryFd, const std::string& component, std::string& name) {
    const std::string candidates[] = {component, withCase(component, asciiLower), withCase(component, asciiUpper)};
    for (std::size_t i = 0; i < std::size(candidates); ++i) {
        if (i > 0 && candidates[i] == candidates[i - 1]) {
            continue;
        }
        UniqueFd fd(::openat(directoryFd, candidates[i].c_str(), O_PATH | O_CLOEXEC));
        if (fd.valid() || errno != ENOENT) {
            name = candidates[i];
            return fd;
        }
    }
    name = entryIgnoringCase(directoryFd, component);
    if (name.empty()) {
        name = component;
        return UniqueFd();
    }
    return UniqueFd(::openat(directoryFd, name.c_str(), O_PATH | O_CLOEXEC));
}

// Walks the components one directory at a time, each resolved relative to the previous one, so a
// component costs a lookup or three, and a directory read only when no usual spelling exists.
std::string matchIgnoringCase(const SplitPath& path) {
    constexpr int kMissing = -1;
    UniqueFd held;
    int at = AT_FDCWD;
    if (!path.root.empty()) {
        held.reset(::open(path.root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        at = held.valid() ? held.get() : kMissing;
    }
    std::vector<std::string> matched;
    matched.reserve(path.components.size());
    for (const std::string& component : path.components) {
        if (at == kMissing) {   // nothing exists below a missing component
            matched.push_back(component);
            continue;
        }
        std::string name;
        UniqueFd next = openIgnoringCase(at, component, name);
        matched.push_back(std::move(name));
        held = std::move(next);
        at = held.valid() ? held.get() : kMissing;
    }
    return join(path, matched);
}

std::string& storedProgramDirectory() {
    static std::string directory;
    return directory;
}

std::string currentDirectory() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) {
            return ".";
        }
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    return buffer;
}

}  // namespace

std::string toHostPath(const std::string& os2Path) {
    SplitPath path = split(os2Path);
    std::string exact = join(path, path.components);
    // Most paths are spelled as they are on disk: one access() settles those.
    if (exact.empty() || ::access(exact.c_str(), F_OK) == 0) {
        return exact;
    }
    // A name about to be made (a file moving into an area) mostly lies in a directory spelled as it is
    // on disk: only the last component needs matching then. The walk would find the same, since it
    // tries each component's exact spelling first.
    if (path.components.size() > 1) {
        const std::vector<std::string> parentComponents(path.components.begin(), path.components.end() - 1);
        const std::string parent = join(SplitPath{path.root, parentComponents, false}, parentComponents);
        UniqueFd directory(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (directory.valid()) {
            std::string name;
            openIgnoringCase(directory.get(), path.components.back(), name);
            path.components.back() = name;
            return join(path, path.components);
        }
    }
    return matchIgnoringCase(path);
}

void setProgramDirectory(const std::string& hostDirectory) {
    std::string directory = hostDirectory.empty() ? "." : hostDirectory;
    if (directory.front() != '/') {
        directory = currentDirectory() + "/" + directory;
    }
    while (directory.size() > 1 && directory.back() == '/') {
        directory.pop_back();
    }
    storedProgramDirectory() = directory;
}

const std::string& programDirectory() {
    if (storedProgramDirectory().empty()) {
        setProgramDirectory(currentDirectory());
    }
    return storedProgramDirectory();
}

/*
 * Tests the host file services, mostly through the process-wide instance and once through a
 * locally constructed one, plus the file identity helpers, all against real files in a temporary
 * directory. Small helpers read modification times, set them with utimensat, list a directory in
 * sorted order, and drain a directory search into a set of names. That last helper checks both the
 * error reported when the search starts and the one it reports after its last entry. Each test
 * builds its own tree of files, symlinks, FIFOs and directories, checks the error number each call
 * returns, and checks that refused calls leave the files as they were.
 */
#include "data/platform/system_file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "data/platform/file_identity.h"
#include "testing/temporary_directory.h"

namespace {

namespace fs = std::filesystem;

// A failed stat is recorded as a non-fatal failure naming the path, and the zeroed time is
// returned, so the caller's comparison fails as well.
timespec modificationTime(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mtim;
}

// Index 0 of the array is the access time and index 1 the modification time; both get the same
// whole second. The ASSERT only returns from this helper, not from the calling test.
void setModificationTime(const std::string& path, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Sorting makes the result independent of directory order, so it can be compared with an expected
// vector; the tests use it to show that no temporary file was left beside a target.
std::vector<std::string> entries(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::set<std::string> search(const std::string& directory, const std::string& pattern) {
    // Starts at -1 so the following check proves that search really wrote the error.
    int error = -1;
    auto found = systemFileServices().search(directory, pattern, error);
    EXPECT_EQ(error, 0);
    std::set<std::string> names;
    FoundFile file;
    // A null search skips the loop, and the error check below then compares -1 with 0 and fails.
    // Otherwise next() fills `file` until it returns false, and error() tells a normal end apart
    // from a failure in the middle of reading.
    while (found && found->next(file)) {
        names.insert(file.name);
    }
    EXPECT_EQ(found ? found->error() : -1, 0);
    return names;
}

TEST(SystemFileServices, CopyReplacesTargetAndKeepsModificationTime) {
    TemporaryDirectory temp;
    std::string big(200000, 'x');   // past one read buffer, so every copy path is walked
    // Every seventh byte gets a letter from its position, for example byte 7 gets 'a' + 7 % 26 =
    // 'h', so a chunk that is repeated, dropped or moved shows up in the comparison.
    for (std::size_t i = 0; i < big.size(); i += 7) {
        big[i] = static_cast<char>('a' + i % 26);
    }
    std::string source = temp.write("src/LIST.DBF", big);
    std::string target = temp.write("dst/LIST.$$$", "old contents");
    setModificationTime(source, 819'979'200);   // 1995-12-26
    ::chmod(source.c_str(), 0640);

    // The copy goes over an existing target, and content, modification time and permission bits
    // must all come from the source.
    ASSERT_EQ(systemFileServices().copy(source, target), 0);
    EXPECT_EQ(TemporaryDirectory::read(target), big);
    EXPECT_EQ(modificationTime(target).tv_sec, 819'979'200);
    // Masking with perms::all compares only the nine permission bits that chmod set.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(entries(temp / "dst"), std::vector<std::string>{"LIST.$$$"});   // no temporary left

    ASSERT_EQ(systemFileServices().copy(source, temp / "dst/EMPTYDIR.NEW"), 0);   // a new target
    EXPECT_EQ(TemporaryDirectory::read(temp / "dst/EMPTYDIR.NEW"), big);
    ASSERT_EQ(systemFileServices().copy(source, source), 0);                     // onto itself
    EXPECT_EQ(TemporaryDirectory::read(source), big);
}

// Each refused copy must return its error number and leave the target with its old content and no
// stray file beside it.
TEST(SystemFileServices, FailedCopyLeavesTargetAlone) {
    TemporaryDirectory temp;
    std::string target = temp.write("dst/FILE.ZIP", "precious");
    temp.makeDirectory("adir");

    EXPECT_EQ(systemFileServices().copy(temp / "missing.zip", target), ENOENT);
    // A directory as the source is refused with EISDIR.
    EXPECT_EQ(systemFileServices().copy(temp / "adir", target), EISDIR);
    // Neither through a symlink nor from a FIFO, whose open would wait for a writer for ever.
    std::string outside = temp.write("outside/SECRET", "outside");
    fs::create_symlink(outside, temp / "LINKED.ZIP");
    // A symlink as the source is refused with ELOOP, so the file it points to is never read.
    EXPECT_EQ(systemFileServices().copy(temp / "LINKED.ZIP", target), ELOOP);
    ASSERT_EQ(::mkfifo((temp / "PIPE.ZIP").c_str(), 0600), 0);
    EXPECT_EQ(systemFileServices().copy(temp / "PIPE.ZIP", target), EINVAL);
    // A target in a directory that does not exist gives ENOENT.
    EXPECT_EQ(systemFileServices().copy(target, temp / "nodir/FILE.ZIP"), ENOENT);
    EXPECT_EQ(TemporaryDirectory::read(target), "precious");
    EXPECT_EQ(entries(temp / "dst"), std::vector<std::string>{"FILE.ZIP"});
}

// Unlike a replacing move, rename refuses an existing target with EEXIST and leaves both files
// untouched.
TEST(SystemFileServices, RenameRefusesAnExistingTarget) {
    TemporaryDirectory temp;
    std::string from = temp.write("A.ZIP", "a");
    std::string to = temp.write("B.ZIP", "b");

    EXPECT_EQ(systemFileServices().rename(from, to), EEXIST);
    EXPECT_EQ(TemporaryDirectory::read(from), "a");
    EXPECT_EQ(TemporaryDirectory::read(to), "b");

    EXPECT_EQ(systemFileServices().rename(from, temp / "C.ZIP"), 0);
    EXPECT_EQ(TemporaryDirectory::read(temp / "C.ZIP"), "a");
    EXPECT_FALSE(fs::exists(from));
    // The source has already been moved, so a second rename finds nothing.
    EXPECT_EQ(systemFileServices().rename(from, temp / "D.ZIP"), ENOENT);
}

TEST(SystemFileServices, MoveAcrossFileSystemsFails) {
    TemporaryDirectory here;
    struct stat shm {}, tmp {};
    // Skipped unless /dev/shm exists, is writable and has a different st_dev from the temporary
    // directory; on the same device the rename would succeed and EXDEV could not be tested.
    if (::stat("/dev/shm", &shm) != 0 || ::access("/dev/shm", W_OK) != 0 || ::stat(here.path().c_str(), &tmp) != 0 ||
        shm.st_dev == tmp.st_dev) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    TemporaryDirectory there("/dev/shm");
    std::string from = here.write("FILE.ZIP", "data");
    // Moving across devices fails with EXDEV and keeps the source in place.
    EXPECT_EQ(systemFileServices().rename(from, there / "FILE.ZIP"), EXDEV);
    EXPECT_EQ(TemporaryDirectory::read(from), "data");
    EXPECT_EQ(systemFileServices().copy(from, there / "FILE.ZIP"), 0);   // what the caller does instead
    EXPECT_EQ(TemporaryDirectory::read(there / "FILE.ZIP"), "data");
}

TEST(SystemFileServices, ExistsRemoveMakeDirectory) {
    TemporaryDirectory temp;
    std::string file = temp.write("FILE.ZIP");
    EXPECT_EQ(systemFileServices().exists(file), 0);
    // exists() reports 0 for a directory as well as for a file.
    EXPECT_EQ(systemFileServices().exists(temp.path()), 0);
    EXPECT_EQ(systemFileServices().exists(temp / "none"), ENOENT);

    EXPECT_EQ(systemFileServices().remove(file), 0);
    EXPECT_EQ(systemFileServices().remove(file), ENOENT);

    EXPECT_EQ(systemFileServices().makeDirectory(temp / "AREA"), 0);
    EXPECT_EQ(systemFileServices().makeDirectory(temp / "AREA"), 0);   // existing is fine
    EXPECT_TRUE(fs::is_directory(temp / "AREA"));
    // A plain file at the path gives EEXIST rather than counting as an existing directory.
    EXPECT_EQ(systemFileServices().makeDirectory(temp.write("PLAIN")), EEXIST);
    // A missing parent gives ENOENT, so makeDirectory does not create parent directories.
    EXPECT_EQ(systemFileServices().makeDirectory(temp / "no/such"), ENOENT);
}

// Only visible regular files are listed. Dot files, subdirectories, symlinks to a file or to a
// directory, dangling symlinks and FIFOs are all left out, while a read-only file is kept.
TEST(SystemFileServices, SearchListsVisibleRegularFilesOnly) {
    TemporaryDirectory temp;
    std::string dir = temp.makeDirectory("tic");
    temp.write("tic/FILE.ZIP", "12345");
    temp.write("tic/readme");
    temp.write("tic/.hidden");
    temp.write("tic/ReadOnly.txt");
    ::chmod((temp / "tic/ReadOnly.txt").c_str(), 0444);
    temp.makeDirectory("tic/SUBDIR");
    temp.write("elsewhere/target.zip");
    temp.makeDirectory("elsewhere/dir");
    fs::create_symlink(temp / "elsewhere/target.zip", temp / "tic/LINKED.ZIP");
    fs::create_directory_symlink(temp / "elsewhere/dir", temp / "tic/LINKDIR");
    fs::create_symlink(temp / "nothing", temp / "tic/DANGLING.ZIP");
    ::mkfifo((temp / "tic/PIPE").c_str(), 0600);

    // "*.*" also takes "readme", which has no dot, through the ".*" rule of the wildcard
    // convention.
    EXPECT_EQ(search(dir, "*.*"), (std::set<std::string>{"FILE.ZIP", "ReadOnly.txt", "readme"}));
    EXPECT_EQ(search(dir, "*.zip"), (std::set<std::string>{"FILE.ZIP"}));
    // The pattern matches without regard to case, and the name comes back as it is spelled on
    // disk.
    EXPECT_EQ(search(dir, "README"), (std::set<std::string>{"readme"}));
    EXPECT_EQ(search(dir, "*.ARJ"), std::set<std::string>{});

    int error = 0;
    // A missing directory gives no search object and sets the error to ENOENT.
    EXPECT_EQ(systemFileServices().search(temp / "missing", "*.*", error), nullptr);
    EXPECT_EQ(error, ENOENT);
}

TEST(SystemFileServices, SearchReportsSizeAndTime) {
    TemporaryDirectory temp;
    setModificationTime(temp.write("d/FILE.ZIP", "12345"), 820'411'200);
    {   // sparse, so it costs no disk: past what 32 bits hold
        int fd = ::open((temp / "d/HUGE.ISO").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        // 5LL << 30 is 5368709120 bytes, past the 4294967295 that 32 bits can hold.
        bool sized = ::ftruncate(fd, 5LL << 30) == 0;
        ::close(fd);
        // The skip comes after close, so no descriptor is left open.
        if (!sized) {
            GTEST_SKIP() << "no sparse files here";
        }
    }
    int error = 0;
    auto found = systemFileServices().search(temp / "d", "*.*", error);
    ASSERT_NE(found, nullptr);
    FoundFile file;
    std::map<std::string, FoundFile> byName;
    while (found->next(file)) {
        byName[file.name] = file;
    }
    EXPECT_EQ(byName.at("FILE.ZIP").size, 5u);
    EXPECT_EQ(byName.at("FILE.ZIP").modified, 820'411'200);
    // 0xFFFFFFFF is the largest 32-bit value; the true size, 5368709120, would wrap to 1073741824
    // if it were cut to 32 bits.
    EXPECT_EQ(byName.at("HUGE.ISO").size, 0xFFFFFFFFu);   // clamped, never wrapped to a small size
}

}  // namespace

// File kinds come from the entry itself, with symlinks not followed, so a link to a regular file
// or to a directory counts as other. Directory identities do follow symlinks and resolve ".." and
// a trailing slash to the same directory.
TEST(FileIdentity, KindsAndDirectoriesAreToldByTheFileSystemNotBySpelling) {
    TemporaryDirectory temp;
    temp.write("home/CTL/_TNAMES.DBF");
    temp.makeDirectory("home/TIC");
    fs::create_directory_symlink(temp / "home/CTL", temp / "home/LINKCTL");
    fs::create_symlink(temp / "home/CTL/_TNAMES.DBF", temp / "home/TIC/LINK.ZIP");
    ASSERT_EQ(::mkfifo((temp / "home/TIC/PIPE").c_str(), 0600), 0);

    EXPECT_EQ(fileKindAt(temp / "home/CTL/_TNAMES.DBF"), FileKind::regularFile);
    EXPECT_EQ(fileKindAt(temp / "home/TIC"), FileKind::directory);
    EXPECT_EQ(fileKindAt(temp / "home/TIC/LINK.ZIP"), FileKind::other);
    EXPECT_EQ(fileKindAt(temp / "home/LINKCTL"), FileKind::other);
    EXPECT_EQ(fileKindAt(temp / "home/TIC/PIPE"), FileKind::other);
    EXPECT_EQ(fileKindAt(temp / "home/NONE"), FileKind::missing);

    const auto ctl = directoryIdentityAt(temp / "home/CTL");
    ASSERT_TRUE(ctl);
    EXPECT_EQ(directoryIdentityAt(temp / "home/LINKCTL"), ctl);
    EXPECT_EQ(directoryIdentityAt(temp / "home/TIC/../CTL/"), ctl);
    EXPECT_FALSE(directoryIdentityAt(temp / "home/CTL/_TNAMES.DBF"));

    auto contains = [](const std::vector<FileIdentity>& chain, const std::optional<FileIdentity>& d) {
        return std::find(chain.begin(), chain.end(), *d) != chain.end();
    };
    const auto home = directoryIdentityAt(temp / "home");
    const auto tic = directoryIdentityAt(temp / "home/TIC");
    // Most of the path does not exist. The chain still holds CTL, reached through the LINKCTL
    // symlink, and home, but not TIC, which the path does not pass through.
    const auto throughLink = enclosingDirectoriesOf(temp / "home/LINKCTL/NEW/DEEPER/");
    EXPECT_TRUE(contains(throughLink, ctl));
    EXPECT_TRUE(contains(throughLink, home));
    EXPECT_FALSE(contains(throughLink, tic));
    const auto beside = enclosingDirectoriesOf(temp / "home/NEWAREA");
    EXPECT_FALSE(contains(beside, ctl));
    EXPECT_TRUE(contains(beside, home));
    // The chain of enclosing directories ends at the root.
    EXPECT_EQ(beside.back(), *directoryIdentityAt("/"));
}

TEST(SystemFileServices, StatusOfRegularFilesOnlyAndDirectorySync) {
    TemporaryDirectory dir;
    // A locally constructed instance, not the shared one.
    SystemFileServices services;
    const std::string file = dir.write("FILE.ZIP", std::string(1500, 'x'));
    setModificationTime(file, 1700000000);
    fs::create_symlink(file, dir / "LINK.ZIP");
    ::mkfifo((dir / "FIFO").c_str(), 0600);

    // The name is preset to "kept" to show that status() fills size and modification time only and
    // leaves the name alone.
    FoundFile found{"kept", 0, 0};
    EXPECT_EQ(services.status(file, found), 0);
    EXPECT_EQ(found.size, 1500u);
    EXPECT_EQ(found.modified, 1700000000);
    EXPECT_EQ(found.name, "kept");
    // status() refuses a symlink, a FIFO and a directory with EINVAL; only a regular file gives 0.
    EXPECT_EQ(services.status(dir / "LINK.ZIP", found), EINVAL);
    EXPECT_EQ(services.status(dir / "FIFO", found), EINVAL);
    EXPECT_EQ(services.status(dir.path(), found), EINVAL);
    EXPECT_EQ(services.status(dir / "MISSING", found), ENOENT);

    EXPECT_EQ(services.syncDirectory(dir.path()), 0);
    // A trailing slash is accepted; a missing path gives ENOENT, and a file gives ENOTDIR.
    EXPECT_EQ(services.syncDirectory(dir.path() + "/"), 0);
    EXPECT_EQ(services.syncDirectory(dir / "MISSING"), ENOENT);
    EXPECT_EQ(services.syncDirectory(file), ENOTDIR);
}

// Runs one command and prints what it cost: "<wall seconds> <bytes written> <peak resident KB>".
// The peak memory of a process includes what it had before exec: started straight from the Python
// script it would report the script's own size, so this small program forks it instead. Bytes
// written: write_bytes of this process's I/O accounting, which takes in the children it waited for.
// The command's standard output goes to /dev/null.
//   sortrun_measure COMMAND [ARGS...]   (exit code 1, and nothing printed, when the command fails)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ctime>
#include <unistd.h>

namespace {

long long writtenBytes(void)
{
    FILE* io = fopen("/proc/self/io", "r");
    char line[128];
    long long bytes = 0;
    if (!io)
        return 0;
    while (fgets(line, sizeof line, io))
        if (strncmp(line, "write_bytes:", 12) == 0)
            bytes = atoll(line + 12);
    fclose(io);
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: sortrun_measure COMMAND [ARGS...]\n");
        return 2;
    }
    const long long before = writtenBytes();
    struct timespec started, ended;
    clock_gettime(CLOCK_MONOTONIC, &started);
    const pid_t child = fork();
    if (child == 0) {
        // The command's own output (a transcript) is not what is measured.
        if (!freopen("/dev/null", "w", stdout))
            _exit(127);
        execv(argv[1], argv + 1);
        perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (child < 0 || wait4(child, &status, 0, &usage) != child)
        return 1;
    clock_gettime(CLOCK_MONOTONIC, &ended);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return 1;
    printf("%.6f %lld %ld\n", static_cast<double>(ended.tv_sec - started.tv_sec) + static_cast<double>(ended.tv_nsec - started.tv_nsec) / 1e9,
           writtenBytes() - before, usage.ru_maxrss);
    return 0;
}

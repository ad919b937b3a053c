// Stands in for ffmpeg in the encoder tests: a child program that reads the
// engine's pipes (descriptors 3 and 4) as ffmpeg does, then does what its first
// argument says:
//   consume REPORT   read both inputs to their end, write "video=N audio=M" to REPORT, exit 0
//   exit N           exit with status N at once, reading nothing
//   abort            die (abort) at once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long drain(int fd)
{
    char buffer[65536];
    long long total = 0;
    for (;;) {
        const auto n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            return total;
        total += n;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "consume") == 0) {
        const long long video = drain(3);
        const long long audio = drain(4);
        std::FILE* report = std::fopen(argv[2], "w");
        if (!report)
            return 70;
        std::fprintf(report, "video=%lld audio=%lld", video, audio);
        return std::fclose(report) == 0 ? 0 : 71;
    }
    if (argc >= 3 && std::strcmp(argv[1], "exit") == 0)
        return std::atoi(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "abort") == 0)
        std::abort();
    return 64;
}

// fd_probe: a stand-in for any program the app starts (a recogniser, ffmpeg). Writes the
// descriptors it was started with, in one line "0 1 2 ...", to the file $VELMOR_FD_REPORT.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include <dirent.h>

int main()
{
    const char* report = std::getenv("VELMOR_FD_REPORT");
    if (!report)
        return 2;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir)
        return 3;
    std::set<int> open;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            open.insert(std::atoi(entry->d_name));
    }
    open.erase(::dirfd(dir));   // the listing's own
    ::closedir(dir);
    std::string line;
    for (const int fd : open)
        line += (line.empty() ? "" : " ") + std::to_string(fd);
    FILE* out = std::fopen(report, "w");
    if (!out)
        return 4;
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
    return 0;
}

#include "Host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <numbers>

using corvan::host::Plugin;

namespace vsthost {

std::unique_ptr<Plugin> Library::load() const
{
    std::string error;
    auto plugin = Plugin::load(mPath, &error, 2400, mRate, mBlock);
    if (!plugin)
        std::fprintf(stderr, "vsthost: %s\n", error.c_str());
    return plugin;
}

std::unique_ptr<Plugin> Library::start() const
{
    auto plugin = load();
    if (plugin)
        plugin->start(static_cast<float>(mRate), mBlock);
    return plugin;
}

bool Library::isNamedBy(const std::string& name) const
{
    return name == mPath || name == baseName(mPath);
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool checkLibraryNames(const Options& o, const std::vector<Library>& libraries)
{
    std::vector<std::string> distinct;
    for (const Library& l : libraries)
        if (std::find(distinct.begin(), distinct.end(), l.path()) == distinct.end())
            distinct.push_back(l.path());
    auto check = [&](const std::string& name, const char* option) {
        if (name.empty()) {
            if (distinct.size() <= 1)
                return true;
            std::fprintf(stderr,
                         "vsthost: this run has several libraries; say which one %s is for, as in %s "
                         "%s:%s\n",
                         option, option, baseName(distinct.front()).c_str(),
                         std::strcmp(option, "--set") == 0 ? "PARAM=VALUE" : "N");
            return false;
        }
        if (std::any_of(libraries.begin(), libraries.end(), [&](const Library& l) { return l.isNamedBy(name); }))
            return true;
        std::fprintf(stderr, "vsthost: %s names %s, which this run does not load\n", option, name.c_str());
        return false;
    };
    for (const ProgramChoice& p : o.programs)
        if (!check(p.library, "--program"))
            return false;
    for (const Setting& s : o.settings)
        if (!check(s.library, "--set"))
            return false;
    return true;
}

void warnIfRateRefused(const Library& lib, const std::string& name)
{
    const double rate = lib.rate();
    auto p = lib.load();
    if (!p)
        return;
    p->open();
    // The latency a plug-in reports once told `rate` right after `before`: the same from any rate before when it takes
    // the rate, the one it had when it keeps that.
    auto latencyAfter = [&](double before) {
        for (const double r : {before, rate}) {
            p->setSampleRate(static_cast<float>(r));
            p->setBlockSize(lib.block());
            p->resume();
            p->suspend();
        }
        return p->effect()->initialDelay;
    };
    const double a = rate == 44100.0 ? 48000.0 : 44100.0;
    const double b = rate == 96000.0 ? 88200.0 : 96000.0;
    const int fromA = latencyAfter(a), fromB = latencyAfter(b);
    if (fromA != fromB)
        std::fprintf(stderr,
                     "vsthost: warning: %s does not take a rate of %.0f Hz: it keeps the rate it had (its latency "
                     "stays at that rate's), so it does not run at %.0f Hz\n",
                     name.c_str(), rate, rate);
}

ChannelBuffers::ChannelBuffers(int channels, int frames)
    : mData(static_cast<std::size_t>(std::max(channels, 1)), std::vector<float>(static_cast<std::size_t>(frames))),
      mFrames(frames)
{
    for (auto& c : mData)
        mPointers.push_back(c.data());
}

void writeTone(float* out, int frames, long long firstFrame, double hz, double rate, double amplitude)
{
    for (int k = 0; k < frames; ++k)
        out[k] = static_cast<float>(amplitude *
                                    std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(firstFrame + k) / rate));
}

bool checkOutputPath(const std::string& path, bool* special)
{
    *special = false;
    struct stat st
    {
    };
    if ((!path.empty() && path.back() == '/') || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        std::fprintf(stderr, "vsthost: %s is a folder; give the output file's name\n", path.c_str());
        return false;
    }
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (::access(path.c_str(), W_OK) != 0) {
            std::fprintf(stderr, "vsthost: %s is a special file that cannot be written: %s\n", path.c_str(),
                         std::strerror(errno));
            return false;
        }
        *special = true;
        return true;
    }
    // The result is written beside the target and renamed into place: the folder must take a new file.
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "vsthost: cannot write %s: there is no folder %s\n", path.c_str(), folder.c_str());
        return false;
    }
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
        std::fprintf(stderr, "vsthost: cannot write %s: the folder %s cannot be written: %s\n", path.c_str(),
                     folder.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool checkInputPath(const std::string& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            std::fprintf(stderr, "vsthost: %s does not exist\n", path.c_str());
        else
            std::fprintf(stderr, "vsthost: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "vsthost: %s is a folder, not a sound file\n", path.c_str());
        return false;
    }
    if (::access(path.c_str(), R_OK) != 0) {
        std::fprintf(stderr, "vsthost: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

} // namespace vsthost

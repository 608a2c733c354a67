#include "Host.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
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

namespace {

// What a file that is not a regular file is, for the message that refuses it.
const char* kindOf(mode_t mode)
{
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of links ends at when that file is yet to be made (a dangling link names where it will be).
std::string danglingTarget(const std::string& path)
{
    std::string at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st
        {
        };
        char next[PATH_MAX];
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            break;
        const ssize_t n = ::readlink(at.c_str(), next, sizeof next);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof next))
            break;
        const std::string named(next, static_cast<std::size_t>(n));
        at = named.front() == '/' ? named : folderOf(at) + "/" + named;
    }
    return at;
}

} // namespace

bool checkOutputPath(const std::string& path, std::string* target)
{
    struct stat st
    {
    };
    if ((!path.empty() && path.back() == '/') || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        std::fprintf(stderr, "vsthost: %s is a folder; give the output file's name\n", path.c_str());
        return false;
    }
    if (::stat(path.c_str(), &st) == 0) {
        // Writing in place into a device or a pipe would leave half a file there on a failure, and replacing one (run
        // as root, /dev/stdout) would break the system: only files are written.
        if (!S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "vsthost: cannot write %s: it is %s; the output must be a file or a link to one\n",
                         path.c_str(), kindOf(st.st_mode));
            return false;
        }
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        *target = real;
        std::free(real);
        // The folder alone does not say: a file the user may not write is not replaced by one of the user's own.
        if (::access(target->c_str(), W_OK) != 0) {
            std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
    } else if (errno == ENOENT) {
        *target = danglingTarget(path);
    } else {
        std::fprintf(stderr, "vsthost: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // The result is written beside its target and renamed into place: the target's folder must take a new file.
    const std::string folder = folderOf(*target);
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

namespace {

// The part file a signal removes; a fixed buffer, since a signal handler may not allocate.
char gPartPath[PATH_MAX + 8] = {};
constexpr const auto& kStopSignals = kEndingSignals;
struct sigaction gPrevious[std::size(kStopSignals)] = {};

extern "C" void removePartAndStop(int signal)
{
    ::unlink(gPartPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The process that guards against a plug-in's end of the program; a child forked from it is left to end as it ends.
pid_t gGuardedProcess = 0;

// The signals by which a plug-in's abort or crash ends the program, with their names for the line that says so.
constexpr int kFatalSignals[] = {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr const char* kFatalNames[] = {"SIGABRT", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGTRAP", "SIGSYS"};
static_assert(std::size(kFatalSignals) == std::size(kFatalNames));

// The handler runs on a stack of its own, so that a plug-in that overflows the main thread's stack is reported too.
alignas(16) char gSignalStack[64 * 1024];

// One line built without allocating and written with one write(2), as a signal handler may.
class SignalSafeLine
{
public:
    SignalSafeLine& operator<<(const char* text)
    {
        for (; *text != 0 && mSize < sizeof mText; ++text)
            mText[mSize++] = *text;
        return *this;
    }
    SignalSafeLine& operator<<(int number)
    {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + number % 10);
            number /= 10;
        } while (number > 0 && n < static_cast<int>(sizeof digits));
        while (n > 0 && mSize < sizeof mText)
            mText[mSize++] = digits[--n];
        return *this;
    }
    void write(int fd) const { [[maybe_unused]] const auto written = ::write(fd, mText, mSize); }

private:
    char mText[256];
    std::size_t mSize = 0;
};

extern "C" void reportFatalSignal(int signal)
{
    if (::getpid() == gGuardedProcess) {
        const bool wasWriting = gPartPath[0] != 0;
        if (wasWriting)
            ::unlink(gPartPath);
        const char* name = "";
        for (std::size_t i = 0; i < std::size(kFatalSignals); ++i)
            if (kFatalSignals[i] == signal)
                name = kFatalNames[i];
        SignalSafeLine line;
        line << "vsthost: ";
        if (corvan::host::insidePluginCall())
            line << (signal == SIGABRT ? "the plug-in aborted" : "the plug-in crashed");
        else
            line << "ended";
        line << " (signal " << signal << ", " << name << ")" << (wasWriting ? "; no output was written" : "") << "\n";
        line.write(STDERR_FILENO);
    }
    // Ended as the signal ends a program that does not catch it: the same status, and a core dump where one is made.
    struct sigaction byDefault
    {
    };
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    std::raise(signal);
}

// A plug-in that calls exit has not finished what the host asked of it: whatever status it gives, the run failed.
extern "C" void failExitFromPlugin()
{
    if (::getpid() != gGuardedProcess || !corvan::host::insidePluginCall())
        return;
    const bool wasWriting = gPartPath[0] != 0;
    if (wasWriting)
        ::unlink(gPartPath);
    std::fflush(stdout);
    std::fprintf(stderr, "vsthost: the plug-in ended the program (it called exit) before its run was done%s\n",
                 wasWriting ? "; no output was written" : "");
    std::_Exit(2);
}

// Six letters or digits no other run guesses.
std::string randomLetters()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string out;
    for (const unsigned char b : bytes)
        out.push_back(kLetters[b % (sizeof kLetters - 1)]);
    return out;
}

} // namespace

void guardAgainstPluginEnds()
{
    gGuardedProcess = ::getpid();
    std::atexit(failExitFromPlugin);
    std::at_quick_exit(failExitFromPlugin);
    stack_t stack{};
    stack.ss_sp = gSignalStack;
    stack.ss_size = sizeof gSignalStack;
    const bool ownStack = sigaltstack(&stack, nullptr) == 0;
    struct sigaction a
    {
    };
    a.sa_handler = reportFatalSignal;
    a.sa_flags = ownStack ? SA_ONSTACK : 0;
    sigemptyset(&a.sa_mask);
    for (const int s : kFatalSignals)
        sigaction(s, &a, nullptr);
}

PartFile::PartFile(std::string target) : mTarget(std::move(target))
{
    // No stop signal may come between the file's making and the handler that knows its name.
    sigset_t stops, before;
    sigemptyset(&stops);
    for (const int s : kStopSignals)
        sigaddset(&stops, s);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    struct stat old
    {
    };
    const bool replaces = ::stat(mTarget.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // A name of its own, made only if nothing is there: not another run's part file, nor a link planted to lead the
    // write elsewhere.
    for (int tries = 0; tries < 100 && mFd < 0; ++tries) {
        mPath = mTarget + "." + randomLetters() + ".part";
        mFd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (mFd < 0 && errno != EEXIST)
            break;
    }
    if (mFd < 0) {
        mError = std::strerror(errno);
        mPath.clear();
    } else if (replaces) {
        // The result takes the place of the file it replaces, its mode and, where we may give them, its owner and
        // group: an output kept private stays private. The mode goes last, since a change of owner may clear bits.
        if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(mFd, old.st_uid, old.st_gid) != 0 &&
            ::fchown(mFd, static_cast<uid_t>(-1), old.st_gid) != 0) {
            // Only root gives a file away; otherwise the result is the user's own, with the old mode.
        }
        ::fchmod(mFd, old.st_mode & 0777);
    }
    if (mFd >= 0 && mPath.size() < sizeof gPartPath && gPartPath[0] == 0) {
        std::memcpy(gPartPath, mPath.c_str(), mPath.size() + 1);
        struct sigaction a
        {
        };
        a.sa_handler = removePartAndStop;
        sigemptyset(&a.sa_mask);
        for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
            sigaction(kStopSignals[i], nullptr, &gPrevious[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (gPrevious[i].sa_handler != SIG_IGN)
                sigaction(kStopSignals[i], &a, nullptr);
        }
        mGuarded = true;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

PartFile::~PartFile()
{
    if (mFd >= 0)
        ::close(mFd);
    if (!mCommitted && !mPath.empty())
        ::unlink(mPath.c_str());
    if (!mGuarded)
        return;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i)
        sigaction(kStopSignals[i], &gPrevious[i], nullptr);
    gPartPath[0] = 0;
}

int PartFile::descriptor() const
{
    return mFd < 0 ? -1 : ::fcntl(mFd, F_DUPFD_CLOEXEC, 0);
}

bool PartFile::commit(const std::string& shownName)
{
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (mPath.empty() || std::rename(mPath.c_str(), mTarget.c_str()) != 0) {
        std::fprintf(stderr, "vsthost: could not put the result at %s: %s\n", shownName.c_str(),
                     mPath.empty() ? mError.c_str() : std::strerror(errno));
        return false;
    }
    mCommitted = true;
    // The name is the result's now: a signal from here on has nothing to remove.
    if (mGuarded)
        gPartPath[0] = 0;
    return true;
}

bool checkInputChannels(const std::string& input, int channels, Plugin& p)
{
    if (channels <= std::max(p.numInputs(), 1) && p.numOutputs() >= 1)
        return true;
    std::fprintf(stderr, "vsthost: %s has %d channels, but the plug-in takes %d input(s) and gives %d output(s)\n",
                 input.c_str(), channels, p.numInputs(), p.numOutputs());
    return false;
}

bool checkNotSameFile(const std::string& input, const std::string& output)
{
    struct stat in
    {
    }, out{};
    if (::stat(input.c_str(), &in) != 0 || ::stat(output.c_str(), &out) != 0 || in.st_dev != out.st_dev ||
        in.st_ino != out.st_ino)
        return true;
    std::fprintf(stderr, "vsthost: %s and %s are the same file: the output would replace its own input\n",
                 input.c_str(), output.c_str());
    return false;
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

SoundFile::~SoundFile()
{
    if (file != nullptr)
        sf_close(file);
}

namespace {

// What a WAV or AIFF file's header says of its length against what the file holds, from libsndfile's account of the
// header ("data : 352800 (should be 49920)"): whole, cut short, never written, as by a program that wrote to a pipe
// and could not go back to it (the length left at a placeholder of 2 GB and more), or giving no audio at all (0).
enum class HeaderLength { Whole, CutShort, Unwritten, Empty };

HeaderLength headerLength(SNDFILE* file, long long* declared, long long* held)
{
    std::vector<char> log(16384, 0);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size() - 1));
    const std::string text(log.data());
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::size_t first = text.find_first_not_of(' ', at);
        if (first >= end || (text.compare(first, 6, "data :") != 0 && text.compare(first, 6, "SSND :") != 0))
            continue;
        const std::string line = text.substr(first + 6, end - first - 6);
        const int n = std::sscanf(line.c_str(), "%lld (should be %lld)", declared, held);
        if (n < 1)
            return HeaderLength::Whole;
        if (*declared >= 0x7FFFF000LL)
            return HeaderLength::Unwritten;
        if (*declared == 0)
            return HeaderLength::Empty;
        return n == 2 && *declared > *held ? HeaderLength::CutShort : HeaderLength::Whole;
    }
    return HeaderLength::Whole;
}

// libsndfile's FLAC decoder reads only from a file it can seek: from a pipe it loses sync after the bytes libsndfile
// read to recognise the stream. A FLAC stream in a pipe is therefore copied whole into a file of our own, removed
// from its folder as it is made, and read from there. The pipe is looked into with tee(2), which leaves what it
// shows in the pipe, so that any other stream is read from the pipe as it comes. A pipe is opened once only: a named
// one opened again finds its writer gone (it has written all and closed: the open waits for ever) or kills it with
// SIGPIPE (it was still writing when we closed). Returns the copy's descriptor, `pipeFd` itself when it holds no
// FLAC, or -2 after printing why the copy failed (`pipeFd` closed).
int copiedFlacStream(const std::string& path, int pipeFd)
{
    int look[2] = {-1, -1};
    if (::pipe2(look, O_CLOEXEC) != 0)
        return pipeFd;
    // The first four bytes, waited for a little while a writer is slow to give them.
    char head[4] = {};
    ssize_t seen = 0;
    for (int tries = 0; tries < 2000 && seen < 4; ++tries) {
        const ssize_t teed = ::tee(pipeFd, look[1], sizeof head, 0);
        if (teed <= 0)
            break;
        seen = ::read(look[0], head, static_cast<std::size_t>(teed));
        if (seen < 4)
            ::usleep(1000);
    }
    ::close(look[0]);
    ::close(look[1]);
    if (seen < 4 || std::memcmp(head, "fLaC", 4) != 0)
        return pipeFd;
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = tmp != nullptr && *tmp != 0 ? tmp : "/tmp";
    int copy = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) {
        std::string name = folder + "/vsthost-XXXXXX";
        copy = ::mkostemp(name.data(), O_CLOEXEC);
        if (copy >= 0)
            ::unlink(name.c_str());
    }
    if (copy < 0) {
        std::fprintf(stderr, "vsthost: cannot read FLAC from the pipe %s: a copy in %s could not be made: %s\n",
                     path.c_str(), folder.c_str(), std::strerror(errno));
        ::close(pipeFd);
        return -2;
    }
    std::vector<char> chunk(1 << 16);
    for (;;) {
        const ssize_t got = ::read(pipeFd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            break;
        ssize_t put = 0;
        while (got > 0 && put < got) {
            const ssize_t n = ::write(copy, chunk.data() + put, static_cast<std::size_t>(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            put += n;
        }
        if (got < 0 || put < got) {
            const char* why = std::strerror(errno != 0 ? errno : ENOSPC);
            if (got < 0)
                std::fprintf(stderr, "vsthost: reading %s failed: %s\n", path.c_str(), why);
            else
                std::fprintf(stderr, "vsthost: cannot read FLAC from the pipe %s: copying it into %s failed: %s\n",
                             path.c_str(), folder.c_str(), why);
            ::close(pipeFd);
            ::close(copy);
            return -2;
        }
    }
    ::close(pipeFd);
    ::lseek(copy, 0, SEEK_SET);
    return copy;
}

} // namespace

bool openSoundFile(const std::string& path, SoundFile* in, SF_INFO* info, sf_count_t* frames)
{
    if (!checkInputPath(path))
        return false;
    struct stat st
    {
    };
    int fd = -1;
    if (::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            std::fprintf(stderr, "vsthost: cannot read %s: %s\n", path.c_str(), std::strerror(errno));
            return false;
        }
        fd = copiedFlacStream(path, fd);
        if (fd == -2)
            return false;
    }
    in->file = fd >= 0 ? sf_open_fd(fd, SFM_READ, info, SF_TRUE) : sf_open(path.c_str(), SFM_READ, info);
    if (in->file == nullptr) {
        std::fprintf(stderr, "vsthost: cannot read %s: it is not a sound file libsndfile reads (%s)\n", path.c_str(),
                     sf_strerror(nullptr));
        return false;
    }
    long long declared = 0, held = 0;
    const HeaderLength header = headerLength(in->file, &declared, &held);
    if (header == HeaderLength::CutShort) {
        std::fprintf(stderr,
                     "vsthost: reading %s failed: it is cut short: its header gives %lld bytes of audio, the "
                     "file holds %lld\n",
                     path.c_str(), declared, held);
        return false;
    }
    // A header's rate is held to the limits of --rate: a file that says 1 Hz is as unusable as --rate 1.
    if (info->samplerate < kMinRate || info->samplerate > kMaxRate) {
        std::fprintf(stderr,
                     "vsthost: cannot use %s: its header gives a rate of %d Hz; vsthost runs at %.0f..%.0f Hz\n",
                     path.c_str(), info->samplerate, kMinRate, kMaxRate);
        return false;
    }
    // libsndfile gives the greatest count there is for a length it cannot know.
    *frames = header == HeaderLength::Unwritten || info->frames == SF_COUNT_MAX ? -1 : info->frames;
    // libsndfile, as sox, reads nothing of a WAV or AIFF file whose header gives 0 bytes of audio, whatever follows
    // the header: a header never finished is read to its end only when its lengths were left at their greatest.
    if (*frames == 0 || (header == HeaderLength::Empty && *frames < 0)) {
        std::fprintf(stderr, "vsthost: %s holds no audio%s\n", path.c_str(),
                     header == HeaderLength::Empty
                         ? ": its header gives 0 bytes of audio, and nothing after the header is read"
                         : "");
        return false;
    }
    return true;
}

} // namespace vsthost

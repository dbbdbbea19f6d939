/*
 * Implements the writing rules of safewrite.h on plain POSIX calls. A TWriter is made for each
 * call. Its check refuses inputs, directories, read-only regular files and another user's link in
 * a sticky directory, and resolves links into a TTarget. Its write then either writes a device or
 * FIFO in place, or replaces the target through a temporary file, fsync and rename. Failures are
 * kept as text in the writer's Error and Reason, and the two exported functions copy them out. The
 * only state shared between calls is the cancellation callback, which is read while waiting on a
 * FIFO.
 */
#include "common/safewrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>
#include <string>

#include "common/systemtext.h"

namespace q04 {
namespace {

// Atomic, so a store by SetWriteCancellation and a load in a waiting writer need no lock. Null
// means a wait is never given up.
std::atomic<TWriteCancelled> g_cancelled{nullptr};

bool cancelled() {
    const TWriteCancelled check = g_cancelled.load();
    return check && check();
}

constexpr int kMaxLinks = 40;            // as the kernel follows at most
constexpr int kWaitStepMs = 100;         // how often a waiting write asks whether to give up
// Bounds the temporary name however long the target's name is: a 200-byte name contributes only
// its first 64 bytes.
constexpr std::size_t kTempBaseBytes = 64;  // of the target's name in the new file's name
const char* const kTempTag = ".q04-";

// "a.txt" gives ".", "/a" gives "/", and "/x/y/a" gives "/x/y". This is the directory that
// receives the temporary file and the directory fsync.
std::string dirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "/x/y/a" gives "a". A path ending in '/' gives an empty name.
std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Compares device and inode, so a link to an input, or another name for it, matches too. A path
// that cannot be stat-ed, such as one that does not exist yet, never matches.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Where a write of `path` lands and what is there now.
struct TTarget {
    std::string Path;   // the final path, links followed
    // False when nothing is at Path, and also for a link that was not followed, so that such a
    // link goes to replace().
    bool Exists = false;
    // The lstat result for Path, valid only when something was found there.
    struct stat Stat {};
};

// One write attempt. check must run first, because write relies on the TTarget that check fills.
// The caller reads Error, Reason and Opened afterwards.
class TWriter {
public:
    TWriter(const std::string& path, const TFileRules& rules) : shown_(path), rules_(rules) {}

    // Inputs are tested on the name as given, before resolve, because sameFile follows links
    // itself. A missing target passes. Only regular files get the permission test; devices and
    // FIFOs are left to the open in writeInPlace.
    bool check(const std::string& name, TTarget& target) {
        if (name.empty()) return fail("Не задано имя файла");
        for (const std::string& input : rules_.Inputs) {
            if (!input.empty() && sameFile(name, input))
                return fail("Не записывается файл " + shown_ + ": это обрабатываемый файл " + input);
        }
        if (!resolve(name, target)) return false;
        if (!target.Exists) return true;
        const mode_t mode = target.Stat.st_mode;
        if (S_ISDIR(mode)) return fail("Не записывается файл " + shown_ + ": это каталог");
        // (mode & 0222) == 0 refuses a 0444 file even for root, which faccessat alone would allow.
        // AT_EACCESS tests with the effective ids.
        if (S_ISREG(mode) &&
            ((mode & 0222) == 0 || ::faccessat(AT_FDCWD, target.Path.c_str(), W_OK, AT_EACCESS) != 0))
            return fail("Не записывается файл " + shown_ + ": файл только для чтения");
        return true;
    }

    // Anything that exists and is not regular (a device, FIFO or socket) is written through. A
    // missing target, a regular file or an unfollowed link is replaced.
    bool write(const TTarget& target, std::string_view bytes) {
        if (target.Exists && !S_ISREG(target.Stat.st_mode)) return writeInPlace(target, bytes);
        return replace(target, bytes);
    }

    // The full message, naming the file as the caller gave it.
    std::string Error;
    // Only the system's reason, and empty when a rule refused the write.
    std::string Reason;
    // Set once a descriptor was obtained, even if the write fails afterwards.
    bool Opened = false;

private:
    bool fail(std::string text) {
        Error = std::move(text);
        return false;
    }
    // Keeps the bare reason in Reason and builds the full message from it.
    bool failWith(int error) {
        Reason = SystemReasonText(error);
        return fail("Не записывается файл " + shown_ + ": " + Reason);
    }

    // Follows the links of the last component as the kernel would, refusing another user's
    // link in a sticky world-writable directory.
    bool resolve(std::string path, TTarget& target) {
        // Each pass calls lstat on the current path. ENOENT ends with a missing target at that
        // path, so a dangling link resolves to the name it points at. Any other lstat error fails.
        for (int hops = 0;; ++hops) {
            struct stat st {};
            if (::lstat(path.c_str(), &st) != 0) {
                if (errno != ENOENT) return failWith(errno);
                target.Path = path;
                target.Exists = false;
                return true;
            }
            // With FollowLinks false, a link stops here and counts as absent, so write replaces
            // the link itself.
            if (!S_ISLNK(st.st_mode) || !rules_.FollowLinks) {
                target.Path = path;
                target.Exists = !S_ISLNK(st.st_mode);
                target.Stat = st;
                return true;
            }
            // hops counts links already followed: 40 links can be followed, and a 41st still at
            // the path fails with ELOOP.
            if (hops == kMaxLinks) return failWith(ELOOP);
            const std::string dir = dirOf(path);
            struct stat ds {};
            // Refuses only when the directory is sticky and world-writable and the link belongs
            // neither to this user nor to the directory's owner. A directory that cannot be
            // stat-ed skips the test.
            if (::stat(dir.c_str(), &ds) == 0 && (ds.st_mode & S_ISVTX) && (ds.st_mode & S_IWOTH) &&
                st.st_uid != ::geteuid() && st.st_uid != ds.st_uid)
                return fail("Не записывается файл " + shown_ +
                            ": это символическая ссылка другого пользователя в общем каталоге");
            // One byte more than the size lstat reports, or 4096 when it reports 0. readlink does
            // not terminate the text; resize keeps exactly n bytes.
            std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
            const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
            if (n < 0) return failWith(errno);
            link.resize(static_cast<std::size_t>(n));
            // A relative target is taken from the link's own directory: /d/l pointing to ../f
            // becomes /d/../f, not a path from the working directory.
            path = link.starts_with('/') ? link : dir + "/" + link;
        }
    }

    // Waits until fd can take more bytes or the program is asked to end.
    bool waitWritable(int fd) {
        // Polls in 100 ms steps, so the callback is asked about ten times a second. A poll error
        // other than EINTR returns true and lets the next write report the real error.
        while (!cancelled()) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = ::poll(&p, 1, kWaitStepMs);
            if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
        }
        return false;
    }

    // Loops because write may take fewer bytes than given. EINTR retries unless cancelled. EAGAIN
    // can come only from the non-blocking FIFO and waits when mayWait is set. A zero-byte write is
    // reported as EIO.
    bool writeAll(int fd, std::string_view bytes, bool mayWait) {
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += n;
                continue;
            }
            if (n < 0 && errno == EINTR && !cancelled()) continue;
            if (n < 0 && errno == EAGAIN && mayWait) {
                if (waitWritable(fd)) continue;
                // A cancelled wait is reported through EINTR's reason text.
                errno = EINTR;
            }
            return failWith(n < 0 ? errno : EIO);
        }
        return true;
    }

    // A FIFO is opened once a reader has it open, asking meanwhile whether to give up (a plain
    // open would wait for a reader through any signal).
    int openFifo(const std::string& path) {
        // A non-blocking write-only open of a FIFO fails with ENXIO while no reader has it open.
        // Any other outcome, descriptor or error, returns at once. Otherwise it retries every 50
        // ms until cancelled, which is reported as EINTR.
        while (true) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 || errno != ENXIO) return fd;
            if (cancelled()) {
                errno = EINTR;
                return -1;
            }
            ::usleep(kWaitStepMs * 1000 / 2);
        }
    }

    bool writeInPlace(const TTarget& target, std::string_view bytes) {
        const bool fifo = S_ISFIFO(target.Stat.st_mode);
        // Only the FIFO descriptor is non-blocking, which is why mayWait is set only for it.
        // O_NOCTTY keeps a terminal from becoming the controlling one.
        const int fd = fifo ? openFifo(target.Path) : ::open(target.Path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) return failWith(errno);
        Opened = true;
        bool ok = writeAll(fd, bytes, fifo);
        // A close error counts only after a successful write and when it is not EINTR, so the
        // first failure's message is kept.
        if (::close(fd) != 0 && ok && errno != EINTR) ok = failWith(errno);
        return ok;
    }

    // A new file of ours beside the target, created exclusively with the permissions the
    // umask gives a new file.
    int createTemp(const std::string& dir, const std::string& base, std::string& name) {
        // Stale files are cleared first, so leftovers of killed writers go with the next write of
        // the same target. O_EXCL|O_NOFOLLOW never opens an existing file or link. Up to 100 name
        // clashes (EEXIST) are retried, and then EEXIST is reported.
        removeStaleTemps(dir, base);
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            name = dir + "/." + base.substr(0, kTempBaseBytes) + kTempTag + std::to_string(::getpid()) + "-" +
                   std::to_string(random() % 1000000);
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0 || errno != EEXIST) return fd;
        }
        errno = EEXIST;
        return -1;
    }

    // New files of this target left by a process of this user that no longer runs.
    static void removeStaleTemps(const std::string& dir, const std::string& base) {
        // Reads the names that createTemp builds: the prefix, then digits up to the first dash
        // that must parse as a positive pid.
        const std::string prefix = "." + base.substr(0, kTempBaseBytes) + kTempTag;
        DIR* d = ::opendir(dir.c_str());
        if (!d) return;
        while (const dirent* e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (!name.starts_with(prefix)) continue;
            const std::string rest = name.substr(prefix.size());
            const std::size_t dash = rest.find('-');
            if (dash == std::string::npos || dash == 0) continue;
            char* end = nullptr;
            const long pid = std::strtol(rest.c_str(), &end, 10);
            if (end != rest.c_str() + dash || pid <= 0) continue;
            // Skipped while the pid runs, or when kill fails for another reason such as EPERM.
            // Only ESRCH marks the writer as dead.
            if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
            const std::string full = dir + "/" + name;
            struct stat st {};
            // Only a regular file owned by this user is removed. lstat keeps a link of that name
            // from counting as regular.
            if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                ::unlink(full.c_str());
        }
        ::closedir(d);
    }

    // The temporary file sits in the target's own directory so that rename stays on one file
    // system.
    bool replace(const TTarget& target, std::string_view bytes) {
        const std::string dir = dirOf(target.Path);
        std::string temp;
        const int fd = createTemp(dir, baseOf(target.Path), temp);
        if (fd < 0) return failWith(errno);
        Opened = true;
        bool ok = writeAll(fd, bytes, false);
        // Only an existing target has a mode and owner to copy. Failures of fchmod and fchown are
        // ignored, leaving the umask mode and this user as owner rather than failing the write.
        if (ok && target.Exists) {
            // The new file keeps the old one's permissions (and owner, where that is allowed).
            ::fchmod(fd, target.Stat.st_mode & 07777);
            [[maybe_unused]] const int owned = ::fchown(fd, target.Stat.st_uid, target.Stat.st_gid);
        }
        // The bytes reach the disk before the file takes the old one's place: a full disk
        // shows here, not after the old file is gone.
        if (ok && ::fsync(fd) != 0) ok = failWith(errno);
        if (::close(fd) != 0 && ok && errno != EINTR) ok = failWith(errno);
        // rename swaps the file in one step, so a reader of the path sees either the old content
        // or the new, never a part.
        if (ok && ::rename(temp.c_str(), target.Path.c_str()) != 0) ok = failWith(errno);
        // Any failure from write through rename removes the temporary file. The target is left as
        // it was, because rename either was not reached or did not succeed.
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        // Syncing the directory makes the rename itself durable. A failure here is ignored, since
        // the file is already in place.
        if (const int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
            ::fsync(d);
            ::close(d);
        }
        return true;
    }

    // The path as the caller gave it, used in every message.
    std::string shown_;
    // Held by reference: the rules must outlive the writer, as they do for the local writers
    // below.
    const TFileRules& rules_;
};

}  // namespace

bool WriteFileSafelyText(const std::string& path, std::string_view bytes, std::string* error, const TFileRules& rules,
                         bool* opened, std::string* reason) {
    TWriter writer(path, rules);
    TTarget target;
    // write runs only when check passed.
    const bool written = writer.check(path, target) && writer.write(target, bytes);
    // Reported even when check refused the write; it is then false.
    if (opened) *opened = writer.Opened;
    if (written) return true;
    if (error) *error = writer.Error;
    if (reason) *reason = writer.Reason;
    return false;
}

// Runs only check, so it cannot foresee failures of open, write or rename, such as a full disk.
bool MayWriteFileText(const std::string& path, std::string* error, const TFileRules& rules) {
    TWriter writer(path, rules);
    TTarget target;
    if (writer.check(path, target)) return true;
    if (error) *error = writer.Error;
    return false;
}

// Passing nullptr turns cancellation off again.
void SetWriteCancellation(TWriteCancelled cancelled) { g_cancelled.store(cancelled); }

}  // namespace q04

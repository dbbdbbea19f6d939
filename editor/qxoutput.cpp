/*
 * Writes the calculation's text to a path the user names, choosing the method by what the path is.
 * WriteOutputFile refuses the project file itself and directories. It writes FIFOs, devices and
 * other non-regular files in place through writeInPlace. It passes a regular file, or the file a
 * link names, to SaveBytes, which replaces it through QSaveFile. Every failure returns false with
 * the system's strerror text or Qt's error string. While a FIFO has no reader, openFifo keeps
 * polling, and a noted termination signal ends that wait.
 */
#include "editor/qxoutput.h"

#include "editor/qxsignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace q04::editor {
namespace {

QString reasonOf(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// Two names match when stat gives the same device and inode, so a link or "./name" counts as the
// same file. The result is false whenever either stat fails, for instance when the output does not
// exist yet.
bool sameFile(const QString& a, const QString& b) {
    struct stat sa {}, sb {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Opens a FIFO for writing once a reader has it open, checking meanwhile for a termination
// signal (a plain open would wait for a reader and through the signal).
int openFifo(const QByteArray& path) {
    // With O_NONBLOCK, open fails with ENXIO while no reader has the FIFO open, so the loop
    // retries every 50 ms until one does. Any other error ends it with -1 and errno left as open
    // set it.
    while (true) {
        const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) return -1;
        if (TerminationRequested() != 0) {
            errno = EINTR;
            return -1;
        }
        ::usleep(50 * 1000);
    }
}

bool writeInPlace(const std::string& bytes, const QString& path, bool fifo, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    // There is no O_CREAT or O_TRUNC: this path is taken only for an existing file that is not
    // regular. O_NOCTTY stops a terminal device from becoming the controlling terminal.
    const int fd = fifo ? openFifo(name) : ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    int failure = fd < 0 ? errno : 0;
    // Short writes resume from `done`, and EINTR is retried. A write that returns 0 counts as EIO,
    // so the loop cannot spin without progress.
    for (size_t done = 0; failure == 0 && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) failure = n < 0 ? errno : EIO;
        else done += static_cast<size_t>(n);
    }
    // A close error is reported only when every write succeeded, and an EINTR from close is
    // ignored.
    if (fd >= 0 && ::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure == 0) return true;
    *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), reasonOf(failure));
    return false;
}

}  // namespace

bool WriteOutputFile(const std::string& bytes, const QString& path, const QString& projectPath, QString* error) {
    if (!projectPath.isEmpty() && sameFile(path, projectPath)) {
        *error = QStringLiteral("will not write %1: it is the project file").arg(QDir::toNativeSeparators(path));
        return false;
    }
    struct stat st {};
    // When stat fails, for example because the path does not exist yet, control falls through to
    // SaveBytes, which creates the file. stat follows links, so a link to a FIFO is also written
    // in place.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            *error = QStringLiteral("cannot write %1: it is a directory").arg(QDir::toNativeSeparators(path));
            return false;
        }
        return writeInPlace(bytes, path, S_ISFIFO(st.st_mode), error);
    }
    // A link to a regular file: the file it names is replaced, the link stays.
    const QFileInfo info(path);
    // For a dangling link exists() is false, so the link's own path goes to QSaveFile.
    const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
    QString reason;
    if (SaveBytes(bytes, target, &reason)) return true;
    *error = QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

bool SaveBytes(const std::string& bytes, const QString& path, QString* reason, bool* opened) {
    QSaveFile file(path);
    const auto size = static_cast<qint64>(bytes.size());
    // errno is cleared before each step so that a non-zero value afterwards belongs to that step;
    // otherwise Qt's errorString is used.
    errno = 0;
    const bool open = file.open(QIODevice::WriteOnly);
    if (opened) *opened = open;
    bool written = open;
    if (!open) *reason = errno ? reasonOf(errno) : file.errorString();
    if (written && file.write(bytes.data(), size) != size) {
        written = false;
        *reason = errno ? reasonOf(errno) : file.errorString();
    }
    if (written) {
        // The data reaches the disk before the file is put in place: a full disk shows here.
        errno = 0;
        written = file.flush() && ::fsync(file.handle()) == 0;
        if (!written) *reason = reasonOf(errno ? errno : EIO);
    }
    if (written) {
        errno = 0;
        if (!file.commit()) {
            written = false;
            *reason = errno ? reasonOf(errno) : file.errorString();
        }
    }
    // cancelWriting discards the temporary file, so the old file stays whole; isOpen skips this
    // when the open itself failed.
    if (!written && file.isOpen()) file.cancelWriting();
    return written;
}

}  // namespace q04::editor

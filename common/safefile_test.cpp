#include "common/safefile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

namespace q04 {
namespace {

class SafeFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray get(const QString& name) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Everything in the directory, hidden files too: a failed write leaves nothing of its own.
    QStringList entries() const { return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); }

    QTemporaryDir dir_;
};

// The files a write must leave alone: each refused with a message naming it, unchanged.
TEST_F(SafeFileTest, RefusesTheInputsDirectoriesAndReadOnlyFilesAndKeepsThem) {
    put("p.q04", "project");
    put("ro.txt", "read only");
    ::chmod(QFile::encodeName(path("ro.txt")).constData(), 0444);
    ASSERT_EQ(::symlink("p.q04", QFile::encodeName(path("link.q04")).constData()), 0);
    QDir(dir_.path()).mkdir("sub");
    const TWriteRules rules{{path("p.q04")}};
    struct Case {
        QString Name;
        QString Why;
    } cases[] = {{"p.q04", "обрабатываемый файл"},
                 {"link.q04", "обрабатываемый файл"},
                 {"sub", "это каталог"},
                 {"ro.txt", "только для чтения"}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(WriteFileSafely(path(c.Name), "new", &error, rules)) << c.Name.toStdString();
        EXPECT_TRUE(error.contains(c.Why) && error.contains(QDir::toNativeSeparators(path(c.Name))))
            << error.toStdString();
        EXPECT_FALSE(MayWriteFile(path(c.Name), nullptr, rules)) << c.Name.toStdString();
    }
    EXPECT_EQ(get("p.q04"), "project");
    EXPECT_EQ(get("ro.txt"), "read only");
    EXPECT_EQ(entries().size(), 4);
}

TEST_F(SafeFileTest, ReplacesARegularFileKeepingItsModeAndWritesThroughALinkToIt) {
    put("out.txt", "an older and longer text");
    ::chmod(QFile::encodeName(path("out.txt")).constData(), 0640);
    ASSERT_EQ(::symlink("out.txt", QFile::encodeName(path("link.txt")).constData()), 0);
    QString error;
    ASSERT_TRUE(WriteFileSafely(path("link.txt"), "new", &error)) << error.toStdString();
    EXPECT_EQ(get("out.txt"), "new");
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path("link.txt")).constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(QFile::encodeName(path("out.txt")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A link is replaced itself, never followed, where the caller asks so.
    ASSERT_TRUE(WriteFileSafely(path("link.txt"), "own", &error, {{}, false}));
    EXPECT_EQ(get("out.txt"), "new");
    EXPECT_EQ(get("link.txt"), "own");
    EXPECT_EQ(entries(), (QStringList{"link.txt", "out.txt"}));
}

TEST_F(SafeFileTest, WritesDevicesAndFifosInPlace) {
    QString error;
    EXPECT_TRUE(WriteFileSafely("/dev/null", "x", &error)) << error.toStdString();
    error.clear();
    EXPECT_FALSE(WriteFileSafely("/dev/full", "x", &error));
    EXPECT_TRUE(error.contains("Нет места на диске")) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    const QByteArray fifo = QFile::encodeName(path("fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    const QByteArray big(1 << 20, 'a');  // more than the pipe holds: the writer waits for room
    QByteArray read;
    std::thread reader([&] {
        QFile f(path("fifo"));
        if (f.open(QIODevice::ReadOnly)) read = f.readAll();
    });
    ASSERT_EQ(::symlink("fifo", QFile::encodeName(path("pipe-link")).constData()), 0);
    EXPECT_TRUE(WriteFileSafely(path("pipe-link"), big, &error)) << error.toStdString();
    reader.join();
    EXPECT_EQ(read.size(), big.size());
    ASSERT_EQ(::lstat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A FIFO nobody reads: the writer waits, asking whether to give up, and gives up as soon as the
// program is asked to end (here at its fifth question).
TEST_F(SafeFileTest, AWaitForAFifoReaderEndsWhenCancelled) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
    static int asked = 0;
    asked = 0;
    SetWriteCancellation([] { return ++asked >= 5; });
    QString error;
    EXPECT_FALSE(WriteFileSafely(path("fifo"), "x", &error));
    SetWriteCancellation(nullptr);
    EXPECT_EQ(asked, 5);
    EXPECT_TRUE(error.contains("Прервано")) << error.toStdString();
}

// A write the file system refuses part-way (here a file-size limit, as a full disk would) keeps
// the old file and leaves nothing else behind.
TEST_F(SafeFileTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    put("p.q04", "the old project");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        QString error;
        const bool written = WriteFileSafely(path("p.q04"), QByteArray(100, 'n'), &error);
        ::_exit(!written && error.contains("Файл больше, чем разрешено") && error.contains("p.q04") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(get("p.q04"), "the old project");
    EXPECT_EQ(entries(), QStringList{"p.q04"});
}

// A new file left by a killed writer goes with the next write of the same file; one of a
// running process stays.
TEST_F(SafeFileTest, RemovesNewFilesOfDeadWriters) {
    pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const QString stale = QStringLiteral(".out.xlsx.q04-%1-123").arg(dead);
    const QString live = QStringLiteral(".out.xlsx.q04-%1-456").arg(::getpid());
    put(stale, "stale");
    put(live, "live");
    ASSERT_TRUE(WriteFileSafely(path("out.xlsx"), "book", nullptr));
    EXPECT_EQ(entries(), (QStringList{live, "out.xlsx"}));
}

// A link another user planted in a sticky world-writable directory is refused, its target
// unchanged; the kernel refuses to follow such links too (fs.protected_symlinks).
TEST_F(SafeFileTest, RefusesAnotherUsersLinkInAStickyDirectory) {
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "needs root to give a link to another user";
    QDir(dir_.path()).mkdir("shared");
    ::chmod(QFile::encodeName(path("shared")).constData(), 01777);
    put("victim.txt", "keep");
    const QByteArray link = QFile::encodeName(path("shared/out.txt"));
    ASSERT_EQ(::symlink(QFile::encodeName(path("victim.txt")).constData(), link.constData()), 0);
    ASSERT_EQ(::lchown(link.constData(), nobody->pw_uid, nobody->pw_gid), 0);
    QString error;
    EXPECT_FALSE(WriteFileSafely(path("shared/out.txt"), "stolen", &error));
    EXPECT_TRUE(error.contains("ссылка другого пользователя")) << error.toStdString();
    EXPECT_EQ(get("victim.txt"), "keep");
    // The same link of this user's own is followed.
    ASSERT_EQ(::lchown(link.constData(), ::geteuid(), ::getegid()), 0);
    EXPECT_TRUE(WriteFileSafely(path("shared/out.txt"), "mine", &error)) << error.toStdString();
    EXPECT_EQ(get("victim.txt"), "mine");
}

}  // namespace
}  // namespace q04

#include "editor/qxoutput.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <future>

#include "editor/qxsignals.h"

namespace q04::editor {
namespace {

std::string contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("<unreadable>");
}

void put(const QString& path, const std::string& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.data(), static_cast<qint64>(text.size()));
}

class OutputFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString at(const char* name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

TEST_F(OutputFile, RegularFilesAreReplacedAndTheProjectIsNeverOverwritten) {
    const QString project = at("village.q04"), out = at("out.txt"), link = at("link.txt");
    put(project, "[Project]\r\n");
    put(out, std::string(5000, 'x'));
    QString error;
    ASSERT_TRUE(WriteOutputFile("report", out, project, &error)) << error.toStdString();
    EXPECT_EQ(contentOf(out), "report");
    // Through a link: the file it names is replaced, the link stays a link.
    ASSERT_TRUE(QFile::link(out, link));
    ASSERT_TRUE(WriteOutputFile("again", link, project, &error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(out), "again");
    // The project itself, by its name or through a link, is refused and left as it was.
    ASSERT_TRUE(QFile::link(project, at("project-link")));
    for (const QString& target : {project, at("project-link"), at("./village.q04")}) {
        error.clear();
        EXPECT_FALSE(WriteOutputFile("report", target, project, &error)) << target.toStdString();
        EXPECT_NE(error.indexOf("project file"), -1) << error.toStdString();
        EXPECT_EQ(contentOf(project), "[Project]\r\n");
    }
    EXPECT_FALSE(WriteOutputFile("report", dir_.path(), project, &error));
}

TEST_F(OutputFile, DevicesAndFifosAreWrittenInPlace) {
    // A FIFO, directly and through a link: it stays a FIFO and its reader gets the text.
    const QString fifo = at("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(fifo, at("pipe-link")));
    for (const QString& target : {fifo, at("pipe-link")}) {
        auto reader = std::async(std::launch::async, [&] { return contentOf(fifo); });
        QString error;
        EXPECT_TRUE(WriteOutputFile("through the pipe", target, at("none.q04"), &error)) << error.toStdString();
        EXPECT_EQ(reader.get(), "through the pipe");
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
    // A full device: the failure says what and why, and the device is still a device.
    QString error;
    EXPECT_FALSE(WriteOutputFile(std::string(100000, 'x'), "/dev/full", at("none.q04"), &error));
    EXPECT_NE(error.indexOf("/dev/full"), -1);
    EXPECT_NE(error.indexOf(QString::fromLocal8Bit(std::strerror(ENOSPC))), -1) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A write that the file system refuses part-way (here the file-size limit, as a full disk
// would) names the file and the reason, and leaves the old file whole.
TEST_F(OutputFile, AFailedWriteSaysWhatAndWhyAndKeepsTheOldFile) {
    const QString out = at("out.txt");
    put(out, "old");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString reason;
    const bool saved = SaveBytes(std::string(100000, 'x'), out, &reason);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(contentOf(out), "old");
}

// A termination signal is only noted; the program ends with it once it has cleaned up.
TEST(TerminationSignals, AreNotedThenEndTheProgramAfterCleanUp) {
    EXPECT_EXIT(
        {
            InstallTerminationHandlers();
            std::raise(SIGHUP);
            if (TerminationRequested() != SIGHUP) std::_Exit(1);  // the handler did not note it
            std::_Exit(FinishTermination(0));
        },
        ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_EQ(FinishTermination(7), 7);  // no signal: the status as it was
}

}  // namespace
}  // namespace q04::editor

/*
 * Exercises the engine cache end to end, each test in its own QTemporaryDir root so no two share a
 * cache. Tests call EnsureEngineCache or PlaceEngineFiles and then inspect the disk with lstat, so
 * a symbolic link is seen as a link and never followed. expectIntact compares every cached file
 * byte for byte with the carried bytes, which catches damage the stamp alone would not. The cases
 * cover a first write and a second look, seven kinds of damage, a root that is a link, pruning by
 * age and a real engine run on a linked work directory.
 */
#include "refdata/enginecache.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>

#include "common/textfile.h"
#include "refdata/qxreg.h"

namespace q04::refdata {
namespace {

std::string sourceDir() { return std::string(Q04_DEFAULT_SOURCE_DIR) + "/"; }

std::string bytesOf(const std::string& path) { return readFileBytes(path).value_or("(unreadable)"); }

// The trailing "/" is needed because the cache functions join names onto a root by plain
// concatenation.
std::string scratch(const QTemporaryDir& d) { return QFile::encodeName(d.path()).toStdString() + "/"; }

// The cached files of this build: every carried file but the work file and the catalogue.
std::vector<const TEmbeddedFile*> engineReads() {
    // Uses the literal numbers that carried.h gives kWorkFileResId and kCatalogueResId, so the
    // selection is checked independently of CachedFiles.
    std::vector<const TEmbeddedFile*> files;
    for (const TEmbeddedFile& f : EmbeddedFiles())
        if (f.ResId != 2038 && f.ResId != 2040) files.push_back(&f);
    return files;
}

// Every cached file holds exactly the carried bytes and is read-only; the directory is private.
void expectIntact(const std::string& dir) {
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // mkdtemp creates the fresh directory as 0700, and the rename into place keeps that mode.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const TEmbeddedFile* f : engineReads()) {
        const std::string path = dir + f->WrittenName;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
        // writeCache sets 0500 on the executable engine and 0400 on every other file.
        EXPECT_EQ(st.st_mode & 0777, f->Executable ? 0500u : 0400u) << path;
        EXPECT_EQ(readFileBytes(path), EmbeddedBytes(f->ResId)->toStdString()) << path;
    }
}

// Gives 0 for a missing path, so comparing it with a real inode fails instead of passing by
// accident.
ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(EngineCache, WrittenOnceIntoAPrivateDirectoryNamedByTheBuildsHash) {
    QTemporaryDir home;
    const std::string root = scratch(home) + "cache/Quorvex04/";
    QString error;
    const std::string dir = EnsureEngineCache(root, &error);
    ASSERT_FALSE(dir.empty()) << error.toStdString();
    EXPECT_EQ(dir, root + "engine-" + EmbeddedFilesHash() + "/");
    // The hash is expected as 32 hexadecimal digits.
    EXPECT_EQ(EmbeddedFilesHash().size(), 32u);
    expectIntact(dir);
    struct stat st {};
    ASSERT_EQ(::lstat(root.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The second use only looks: nothing is written again.
    const ino_t engine = inodeOf(dir + kEngineFileName);
    EXPECT_EQ(EnsureEngineCache(root, &error), dir);
    // A rewrite would create every file anew with O_EXCL in a fresh directory and rename it into
    // place, so an unchanged inode proves the second call only looked.
    EXPECT_EQ(inodeOf(dir + kEngineFileName), engine);
}

TEST(EngineCache, DamageIsFoundAndRepaired) {
    struct Case {
        const char* what;
        std::function<void(const std::string& dir)> damage;
    } cases[] = {
        {"a directory changed in place (same size)",
         [](const std::string& dir) {
             // Flips one bit at offset 10, keeping the size, so it is the stamped modification
             // time that no longer matches. The temporary 0600 allows the write; 0400 restores the
             // read-only mode.
             const std::string p = dir + "SPRAV1.DAT";
             ASSERT_EQ(::chmod(p.c_str(), 0600), 0);
             std::string bytes = bytesOf(p);
             bytes[10] ^= 1;
             ASSERT_TRUE(writeFileBytes(p, bytes));
             ASSERT_EQ(::chmod(p.c_str(), 0400), 0);
         }},
        {"the engine cut short",
         [](const std::string& dir) { ASSERT_EQ(::truncate((dir + kEngineFileName).c_str(), 1000), 0); }},
        {"a file missing", [](const std::string& dir) { ASSERT_EQ(::unlink((dir + "Z05.DAT").c_str()), 0); }},
        {"a file replaced by a link",
         [](const std::string& dir) {
             ASSERT_EQ(::unlink((dir + "HAP.DAT").c_str()), 0);
             // EngineCacheStampLine uses lstat, so the link is not a regular file and the look
             // fails.
             ASSERT_EQ(::symlink("/etc/hostname", (dir + "HAP.DAT").c_str()), 0);
         }},
        {"the stamp missing (a write that never finished)",
         [](const std::string& dir) { ASSERT_EQ(::unlink((dir + ".complete").c_str()), 0); }},
        {"the directory opened to others", [](const std::string& dir) { ASSERT_EQ(::chmod(dir.c_str(), 0755), 0); }},
        {"a file made writable", [](const std::string& dir) { ASSERT_EQ(::chmod((dir + "inputg.DAT").c_str(), 0600), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const std::string root = scratch(home);
        QString error;
        const std::string dir = EnsureEngineCache(root, &error);
        ASSERT_FALSE(dir.empty()) << error.toStdString();
        c.damage(dir);
        // The same path must come back. Here rename(fresh, name) fails because the damaged
        // directory is not empty; EngineCacheIntact is false, so the damaged one is moved to an
        // ".old-" directory, the fresh one is renamed into place, and the old one is removed.
        ASSERT_EQ(EnsureEngineCache(root, &error), dir) << error.toStdString();
        expectIntact(dir);
    }
}

// The root exists as a symbolic link: mkdir reports EEXIST, and lstat then sees a link rather than
// a directory, so EnsureEngineCache refuses it.
TEST(EngineCache, ARootThatIsALinkIsNotUsedAndTheFilesAreWrittenAsBefore) {
    QTemporaryDir home, elsewhere;
    const std::string link = scratch(home) + "cache";
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere.path()).constData(), link.c_str()), 0);
    QString error;
    // EnsureEngineCache strips the final "/" before lstat; with it, lstat would follow the link to
    // the real directory.
    EXPECT_TRUE(EnsureEngineCache(link + "/", &error).empty());
    EXPECT_FALSE(error.isEmpty());

    TMainReg reg;
    ASSERT_FALSE(reg.WorkDir().empty());
    // With no cache, PlaceEngineFiles falls back to ExtractAll, so every item must be a real file,
    // not a link.
    ASSERT_TRUE(PlaceEngineFiles(reg, &error, link + "/")) << error.toStdString();
    for (const TResourceItem& item : reg.EngineFiles()) {
        const QFileInfo info(QFile::decodeName(item.Path.c_str()));
        EXPECT_TRUE(info.isFile() && !info.isSymLink()) << item.Path;
    }
}

// The root is new, so IntactEngineCache fails, a cache is written and pruneOthers runs. The limits
// are 30 days for other builds and 1 day for ".new-" or ".old-" leftovers: 45 days is removed, 3
// kept, the leftover at 2 days removed, the one at 0 kept. "notes" does not match "engine-*", so
// even at 400 days it stays.
TEST(EngineCache, CachesOfOtherBuildsLongUnusedAreRemovedWhenOneIsWritten) {
    QTemporaryDir home;
    const std::string root = scratch(home);
    struct Entry {
        std::string name;
        int ageDays;
        bool kept;
    } entries[] = {{"engine-0123456789abcdef0123456789abcdef", 45, false},
                   {"engine-fedcba9876543210fedcba9876543210", 3, true},
                   {"engine-" + EmbeddedFilesHash() + ".new-abc123", 2, false},
                   {"engine-" + EmbeddedFilesHash() + ".new-def456", 0, true},
                   {"notes", 400, true}};
    for (const Entry& e : entries) {
        const std::string path = root + e.name;
        ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
        // Sets both access and modification times; pruneOthers reads lastModified.
        const timespec when[2] = {{time(nullptr) - e.ageDays * 86400L, 0}, {time(nullptr) - e.ageDays * 86400L, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), when, 0), 0);
    }
    QString error;
    ASSERT_FALSE(EnsureEngineCache(root, &error).empty()) << error.toStdString();
    for (const Entry& e : entries) EXPECT_EQ(QFileInfo::exists(QFile::decodeName((root + e.name).c_str())), e.kept) << e.name;
}

// The work directory holds links to the cache and the run's own files; the engine runs there
// as it does on copies, and neither the run nor the removal of the work directory touches
// the cache.
TEST(EngineCache, RunsWorkOnLinksAndLeaveTheCacheAsItWas) {
    QTemporaryDir home;
    const std::string root = scratch(home);
    QString error;
    std::string cache;
    std::string output;
    {
        TMainReg reg;
        ASSERT_FALSE(reg.WorkDir().empty());
        // Writes the cache and links the work directory to it.
        ASSERT_TRUE(PlaceEngineFiles(reg, &error, root)) << error.toStdString();
        // The cache is already intact, so this only looks and returns its path.
        cache = EnsureEngineCache(root, &error);
        for (const TResourceItem& item : reg.EngineFiles()) {
            const QFileInfo info(QFile::decodeName(item.Path.c_str()));
            // LinkEngineFiles unlinks the work file rather than linking it.
            if (item.ResId == 2038) {
                EXPECT_FALSE(info.exists()) << "the engine writes its work file itself";
                continue;
            }
            EXPECT_TRUE(info.isSymLink()) << item.Path;
            // Resolving the file link through ".engine" must land on the cached file.
            EXPECT_EQ(info.canonicalFilePath(),
                      QFileInfo(QFile::decodeName((cache + FindEmbeddedFile(item.ResId)->WrittenName).c_str())).canonicalFilePath());
        }
        ASSERT_TRUE(writeFileBytes(reg.JobPath(), bytesOf(sourceDir() + "resources/samples/village.txt")));
        QProcess engine;
        engine.setWorkingDirectory(QFile::decodeName(reg.WorkDir().c_str()));
        // The engine itself is started through its link in the work directory.
        engine.start(QFile::decodeName(reg.EnginePath().c_str()), {});
        ASSERT_TRUE(engine.waitForFinished(30000));
        EXPECT_EQ(engine.exitCode(), 0) << engine.readAllStandardError().toStdString();
        output = bytesOf(reg.OutputPath());
        // The engine must create WORK.FIL itself and write something into it.
        EXPECT_GT(QFileInfo(QFile::decodeName((reg.WorkDir() + "WORK.FIL").c_str())).size(), 0);
        reg.EngineFiles().RemoveAll();
    }
    EXPECT_NE(output.find("\r\n"), std::string::npos);
    // After the run the cache still holds exactly the carried bytes, and the next call accepts it
    // as it is.
    expectIntact(cache);
    EXPECT_EQ(EnsureEngineCache(root, &error), cache);
}

}  // namespace
}  // namespace q04::refdata

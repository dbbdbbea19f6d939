/*
 * Checks the guide's search order in a temporary directory laid out as an installation prefix and
 * as a build tree.
 */
#include "editor/qxguide.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace q04::editor {
namespace {

TEST(Guide, FoundBesideTheProgramInstalledAndInTheBuildTree) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // Writes a small PDF-headed file under the temporary root, creating its directories, and
    // returns the cleaned path to compare with GuidePath.
    auto place = [&](const QString& relative) {
        const QString path = root.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
        return QDir::cleanPath(path);
    };
    QDir().mkpath(root.filePath("usr/bin"));
    // With no guide placed yet, a guide may still be found outside the root (the build-time
    // install directory); only a result inside the root would break the test.
    EXPECT_TRUE(GuidePath(root.filePath("usr/bin")).isEmpty() ||
                !GuidePath(root.filePath("usr/bin")).startsWith(root.path()));
    const QString installed = place("usr/share/doc/quorvex04/QUORVEX04.pdf");
    EXPECT_EQ(GuidePath(root.filePath("usr/bin")), installed);
    const QString beside = place("usr/bin/QUORVEX04.pdf");
    EXPECT_EQ(GuidePath(root.filePath("usr/bin")), beside);  // beside the program comes first
    const QString built = place("build/doc/QUORVEX04.pdf");
    QDir().mkpath(root.filePath("build/editor"));
    EXPECT_EQ(GuidePath(root.filePath("build/editor")), built);
}

}  // namespace
}  // namespace q04::editor

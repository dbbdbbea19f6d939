/*
 * Finds the program directory, holds the zone and scheme name lists, and writes the program's
 * embedded files to disk. TMainReg computes ProgramDir and makes its own work directory.
 * SetWorkDir derives the job, output and engine paths from that directory and refills the lists,
 * where FillLists pairs each embedded file with a path in the work directory.
 * TResourceItem::Extract takes the file's bytes from the Qt resource registered by
 * initEmbeddedResources and writes them by removing the old file and then creating the new one
 * exclusively. TFileResList applies this to each of its items and stops at the first failure.
 */
#include "refdata/qxreg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cassert>

#include "common/codepage.h"
#include "common/engine_texts.h"
#include "common/messages.h"
#include "common/workdirs.h"

// The embedded files are compiled into this library by rcc under the name q04embedded; a static
// library drops their registration unless something refers to it, so it is done here.
static void initEmbeddedResources() {
    // A function-local static is initialized once, even under concurrent calls, so Q_INIT_RESOURCE
    // runs a single time however often this is called.
    static const bool done = [] {
        Q_INIT_RESOURCE(q04embedded);
        return true;
    }();
    (void)done;
}

namespace q04::refdata {
namespace {

// Resource id 7 gives ":/embedded/7".
QString resourcePath(std::int32_t resId) { return QStringLiteral(":/embedded/%1").arg(resId); }

QString nativeName(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
// QFile::encodeName converts to the file system encoding, the reverse of nativeName.
std::string fromQt(const QString& path) { return QFile::encodeName(path).toStdString(); }

// An empty string becomes "/", so callers that mean "no directory" must not pass it here.
std::string withSeparator(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace

std::string ProgramDir() {
    // The running file's directory. Without an application object (a test) the running file is
    // found through the process's own link.
    std::string dir;
    QString file;
    if (QCoreApplication::instance()) {
        dir = withSeparator(fromQt(QCoreApplication::applicationDirPath()));
        file = QCoreApplication::applicationFilePath();
    } else if (const QFileInfo self(QStringLiteral("/proc/self/exe")); self.exists()) {
        file = self.canonicalFilePath();
        dir = withSeparator(fromQt(QFileInfo(file).absolutePath()));
    } else {
        return withSeparator(fromQt(QDir::currentPath()));
    }
    // The core, executed by the program: the program's directory is its own in the build tree,
    // and the installation's program directory otherwise.
    if (QFileInfo(file).fileName() == QLatin1String("quorvex04-core") && !QFileInfo::exists(nativeName(dir + "Quorvex04")))
        return withSeparator(fromQt(QDir::cleanPath(nativeName(dir + Q04_PROGRAM_RELDIR))));
    return dir;
}

std::string TFNameItem::DisplayText() const {
    std::string caption = Caption;
    // Captions with line breaks are shown on one line: scheme 10 gives "10 - КТП 1250 - 1600 кВА с
    // ВА".
    std::replace(caption.begin(), caption.end(), '\n', ' ');
    return std::to_string(Number) + " - " + caption;
}

int TFNameList::Add(std::int16_t number, std::string fileName, std::string caption) {
    items_.push_back({number, std::move(fileName), std::move(caption)});
    return Count() - 1;
}

int TFNameList::IndexOfNumber(std::int32_t number) const {
    for (int i = 0; i < Count(); ++i) {
        if (std::int32_t{items_[i].Number} == number) return i;
    }
    // An absent number gives Count(), one past the end, rather than -1, so callers compare the
    // result with Count().
    return Count();
}

const TFNameItem& TFNameList::At(int position) const {
    // The range precondition is checked only by assert, which compiles away under NDEBUG.
    assert(position >= 0 && position < Count() && "name list position out of range");
    return items_[position];
}

std::optional<QByteArray> EmbeddedBytes(std::int32_t resId) {
    // An id missing from the embedded table gives nullopt before any resource access.
    if (!FindEmbeddedFile(resId)) return std::nullopt;
    initEmbeddedResources();
    QFile resource(resourcePath(resId));
    if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
    return resource.readAll();
}

bool TResourceItem::Extract(QString* error) const {
    const TEmbeddedFile* file = FindEmbeddedFile(ResId);
    const std::optional<QByteArray> bytes = EmbeddedBytes(ResId);
    // The table entry is needed for its Executable flag and the resource for the bytes; either one
    // missing is reported the same way.
    if (!file || !bytes) {
        if (error) *error = QString::fromUtf8("В программе нет встроенного файла %1").arg(ResId);
        return false;
    }
    const QString path = nativeName(Path);
    // Path is empty when there is no work directory (see SetWorkDir), so nothing is written under
    // a relative name.
    if (Path.empty()) {
        if (error) *error = QString::fromUtf8("Не задан путь для встроенного файла %1").arg(ResId);
        return false;
    }
    // Remove first, then create exclusively: nothing that was at the path (a longer file, a
    // link to somewhere else) can receive or keep any of the bytes.
    const QByteArray name = QFile::encodeName(path);
    ::unlink(name.constData());
    // O_NOFOLLOW refuses a symbolic link as the last component. The mode is further reduced by the
    // umask.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          file->Executable ? 0755 : 0644);
    if (fd < 0) {
        if (error) *error = QString::fromUtf8("Не удаётся создать файл %1: %2").arg(ShownPath(path), SystemReason(errno));
        return false;
    }
    int failure = 0;
    // Partial writes are continued and EINTR is retried. A zero-byte write counts as EIO so the
    // loop cannot spin.
    for (qsizetype done = 0; failure == 0 && done < bytes->size();) {
        const ssize_t n = ::write(fd, bytes->constData() + done, static_cast<std::size_t>(bytes->size() - done));
        if (n > 0) done += n;
        else if (n < 0 && errno == EINTR) continue;
        else failure = n < 0 ? errno : EIO;
    }
    // An EINTR from close is not counted as a failure, and a close error never replaces an earlier
    // write error.
    if (::close(fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure == 0) return true;
    if (error) *error = QString::fromUtf8("Не удаётся записать файл %1: %2").arg(ShownPath(path), SystemReason(failure));
    ::unlink(name.constData());
    return false;
}

void TResourceItem::Remove() const {
    if (!Path.empty()) QFile::remove(nativeName(Path));
}

int TFileResList::Add(std::int32_t resId, std::string path) {
    items_.push_back({resId, std::move(path)});
    return Count() - 1;
}

const TResourceItem& TFileResList::At(int position) const {
    assert(position >= 0 && position < Count() && "file list position out of range");
    return items_[position];
}

bool TFileResList::ExtractAll(QString* error) const {
    for (const auto& item : items_) {
        // Files extracted before the failing one stay on disk; *error holds the failing item's
        // message.
        if (!item.Extract(error)) return false;
    }
    return true;
}

void TFileResList::RemoveAll() const {
    // Every item is attempted; failures of QFile::remove are ignored.
    for (const auto& item : items_) item.Remove();
}

// formsDir_ is built from exeDir_, so exeDir_ must be declared before it in the class.
TMainReg::TMainReg() : exeDir_(ProgramDir()), formsDir_(exeDir_ + "Forms/") {
    ownWorkDir_ = MakeWorkDir();
    // If no work directory can be made, an empty string is passed and every derived path stays
    // empty.
    SetWorkDir(ownWorkDir_ ? fromQt(ownWorkDir_->path()) : std::string());
}

TMainReg::~TMainReg() = default;

void TMainReg::SetWorkDir(const std::string& dir) {
    // No directory: no paths at all (never names relative to the current directory).
    workDir_ = dir.empty() ? std::string() : withSeparator(dir);
    // Each path is empty when there is no work directory, never a bare file name.
    auto in = [&](const std::string& name) { return workDir_.empty() ? std::string() : workDir_ + name; };
    jobPath_ = in("untitled1.txt");
    outputPath_ = in("outputg.DAT");
    enginePath_ = in(kEngineFileName);
    // Runs after workDir_ is set, because the extraction paths are built from it.
    FillLists();
}

void TMainReg::FillLists() {
    // Each list is cleared first, so calling SetWorkDir again does not duplicate entries.
    zones_.Clear();
    zones_.Add(1, "EI1.DAT", cp1251("ЗОНА 1. ОЭС ЦЕНТРА,СЕВЕРО-ЗАПАДА,СРЕДНЕЙ ВОЛГИ,УРАЛА,ЮГА"));
    zones_.Add(2, "EI2.DAT", cp1251("ЗОНА 2. ОЭС СРЕДНЕЙ АЗИИ,СЕВЕРНОГО КАВКАЗА,ЗАКАВКАЗЬЯ"));
    zones_.Add(3, "EI3.DAT", cp1251("ЗОНА 3. ОЭС КАЗАХСТАНА"));
    zones_.Add(4, "EI4.DAT", cp1251("ЗОНА 4. ОЭС СИБИРИ"));
    zones_.Add(5, "EI5.DAT", cp1251("ЗОНА 5. ОЭС ДАЛЬНЕГО ВОСТОКА"));

    // "с" is the Cyrillic letter throughout, except the Latin "c" of scheme 9 ("RBK c ППН").
    schemes_.Clear();
    schemes_.Add(1, "Z01.DAT", cp1251("КТП 25 - 1000 кВА\nс ВА57-35, ВА52-37, ВА52-39, ВА55-41"));
    schemes_.Add(2, "Z02.DAT", cp1251("КТП 25 - 1000 кВА\nс РПС-1, РПС-2, РПС-4"));
    schemes_.Add(3, "Z03.DAT", cp1251("КТП 25 - 1000 кВА\nс ВА СЭЩ"));
    schemes_.Add(4, "Z04.DAT", cp1251("КТП 25 - 250 кВА\nс ПВР-0,38"));
    schemes_.Add(5, "Z05.DAT", cp1251("КТП 25 - 630 кВА с ВА04-36"));
    schemes_.Add(6, "Z06.DAT", cp1251("КТП 25 - 1000 кВА\nс ВА88"));
    schemes_.Add(7, "Z07.DAT", cp1251("КТП 25 - 63 кВА с АП50Б"));
    schemes_.Add(8, "Z08.DAT", cp1251("КТП 25 - 1000 кВА\nс ARS 00/ППН-33, ARS 2/ППН-35, ARS 2/ППН-37, ARS 3/ППН-39"));
    schemes_.Add(9, "Z09.DAT", cp1251("КТП 25 - 1000 кВА\nЗащита RBK c ППН"));
    schemes_.Add(10, "Z10.DAT", cp1251("КТП 1250 - 1600 кВА\nс ВА"));
    schemes_.Add(11, "Z11.DAT", cp1251("КТП 1250 - 2500 кВА\nс Рубильник/предохранитель"));

    catalogueFiles_.Clear();
    auto in = [&](const std::string& name) { return workDir_.empty() ? std::string() : workDir_ + name; };
    catalogueFiles_.Add(kCatalogueResId, in(FindEmbeddedFile(kCatalogueResId)->WrittenName));

    engineFiles_.Clear();
    for (const auto& file : EmbeddedFiles()) {
        // The catalogue is kept out of engineFiles_, so each embedded file appears in exactly one
        // list.
        if (file.ResId != kCatalogueResId) engineFiles_.Add(file.ResId, in(file.WrittenName));
    }
}

}  // namespace q04::refdata

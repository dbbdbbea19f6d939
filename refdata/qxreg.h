// The application registry (Qxreg): the editor's paths, the lists of climatic zones and
// typical protection schemes, and the engine files the program carries inside itself and
// writes to the work directory.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "refdata/carried.h"

namespace q04::refdata {

// A numbered zone or scheme with the engine directory file that describes it.
struct TFNameItem {
    std::int16_t Number = 0;  // counted from 1; the number the project stores
    std::string FileName;     // bare file name, without directory
    std::string Caption;      // Windows-1251; may hold one line feed

    // The number, " - " and the caption with every line feed replaced by a space.
    std::string DisplayText() const;
};

// Zones or schemes in insertion order; positions count from 0.
class TFNameList {
public:
    void Clear() { items_.clear(); }
    // Appends an item; returns its position.
    int Add(std::int16_t number, std::string fileName, std::string caption);
    // The position of the first item whose Number equals `number` (the 16-bit Number is
    // sign-extended, not `number` truncated); Count() when there is none, so a caller must
    // check the result before it uses it as a position.
    int IndexOfNumber(std::int32_t number) const;

    int Count() const { return static_cast<int>(items_.size()); }
    // The item at `position` (0 .. Count() - 1).
    const TFNameItem& At(int position) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<TFNameItem> items_;
};

// The bytes of the carried file with this number, or nothing when the program does not carry it.
std::optional<QByteArray> EmbeddedBytes(std::int32_t resId);

// One embedded file and where to write it. Paths here and in TMainReg are in the file
// system's own encoding (QFile::encodeName), not Windows-1251: a file system path need not
// fit that code page.
struct TResourceItem {
    std::int32_t ResId = 0;
    std::string Path;  // full path of the file to write; empty when the item is created

    // Writes the resource's bytes to Path exactly. Whatever was at Path is removed first and
    // the file is created anew, so a longer old file leaves nothing behind and a symbolic link
    // planted at Path is replaced, never written through. False with a message in *error
    // when the program does not carry ResId or the file cannot be written; a partly written
    // file is removed.
    [[nodiscard]] bool Extract(QString* error) const;
    // Deletes the file at Path if there is one; a file already gone is no error, and the
    // outcome is not examined.
    void Remove() const;
};

// Embedded files to write and later remove, in insertion order.
class TFileResList {
public:
    void Clear() { items_.clear(); }
    // Appends an item; returns its position.
    int Add(std::int32_t resId, std::string path);

    int Count() const { return static_cast<int>(items_.size()); }
    const TResourceItem& At(int position) const;

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Extract on every item in list order; stops at the first failure, leaving the later
    // items unwritten, and returns false with that item's message in *error.
    [[nodiscard]] bool ExtractAll(QString* error) const;
    // Remove on every item in list order; calling it again is harmless.
    void RemoveAll() const;

private:
    std::vector<TResourceItem> items_;
};

// The directory of the program the user started (Quorvex04), ending with "/": also when the
// running file is the core it hands its calls to, which an installation keeps elsewhere.
std::string ProgramDir();

// The registry: created once by the main window before anything else reads it.
class TMainReg {
public:
    // Takes the program's directory and a private work directory of its own (mode 0700, made
    // inside the system temporary directory and removed with the registry), then FillLists.
    // Another user's files in the shared temporary directory are never read, run or
    // overwritten, and two copies of the program do not share files. WorkDir is empty when the
    // directory cannot be made; writing the files then fails with a message.
    TMainReg();
    ~TMainReg();
    TMainReg(const TMainReg&) = delete;
    TMainReg& operator=(const TMainReg&) = delete;

    // Refills Zones, Schemes, CatalogueFiles and EngineFiles from the built-in tables.
    void FillLists();

    // Moves the work directory to `dir` (file system encoding; a final "/" is added when
    // missing): JobPath, OutputPath, EnginePath and the paths of both file lists follow it.
    // For a private directory per run instead of the shared temporary directory.
    void SetWorkDir(const std::string& dir);

    // Every directory ends with "/" and every path is its directory immediately followed by
    // the file name.
    const std::string& ExeDir() const { return exeDir_; }    // directory of the program file
    const std::string& WorkDir() const { return workDir_; }  // the private work directory
    const std::string& FormsDir() const { return formsDir_; }  // ExeDir + "Forms/"
    // The engine's job input, written by the calculation command.
    const std::string& JobPath() const { return jobPath_; }  // WorkDir + "untitled1.txt"
    // The engine's one output file, named exactly as the engine creates it.
    const std::string& OutputPath() const { return outputPath_; }  // WorkDir + "outputg.DAT"
    // The engine program as EngineFiles writes it; run it with WorkDir as working directory.
    const std::string& EnginePath() const { return enginePath_; }  // WorkDir + kEngineFileName

    const TFNameList& Zones() const { return zones_; }      // the five climatic zones
    const TFNameList& Schemes() const { return schemes_; }  // the eleven protection schemes
    // Needed only at start-up: the consumer catalogue, removed once it has been read.
    const TFileResList& CatalogueFiles() const { return catalogueFiles_; }
    // The engine and its files; they stay in WorkDir until the main window closes.
    const TFileResList& EngineFiles() const { return engineFiles_; }

private:
    std::unique_ptr<QTemporaryDir> ownWorkDir_;
    std::string exeDir_;
    std::string workDir_;
    std::string formsDir_;
    std::string jobPath_;
    std::string outputPath_;
    std::string enginePath_;
    TFNameList zones_;
    TFNameList schemes_;
    TFileResList catalogueFiles_;
    TFileResList engineFiles_;
};

}  // namespace q04::refdata

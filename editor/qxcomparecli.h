// Two projects calculated for a comparison: each in a work directory of its own with the engine
// as an asynchronous child, so that two engines can run at once; and the command line
//   Quorvex04 --compare A.q04 B.q04 [--xlsx FILE] [--json FILE]
#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "editor/qxcalcasync.h"
#include "editor/qxcompare.h"

namespace q04::refdata {
class TMainReg;
}

namespace q04::editor {

// One project file calculated into a variant.
class TVariantCalc : public QObject {
    Q_OBJECT
public:
    explicit TVariantCalc(QObject* parent = nullptr);
    ~TVariantCalc() override;

    // Reads the project, writes the engine files into a private work directory and starts the
    // engine. OnFinished follows in every case (from the event loop), unless Cancel comes first.
    void Start(const QString& projectPath, const std::string& variantName);
    void Cancel();
    bool Running() const { return running_; }

    // After OnFinished: the exit status of the command line (cli::kDone when the report was
    // read), the reason when there is no variant (UTF-8), the variant when the engine ended
    // normally and its output was read (also without a report, for its diagnostics).
    int Status() const { return status_; }
    const QString& Error() const { return error_; }
    const std::optional<TCompareVariant>& Variant() const { return variant_; }

    std::function<void()> OnFinished;

private:
    void finish(int status, const QString& error);

    std::unique_ptr<refdata::TMainReg> reg_;
    TCalcJob job_;
    TQuorv04_Project project_;
    std::string name_;
    bool running_ = false;
    int status_ = 0;
    QString error_;
    std::optional<TCompareVariant> variant_;
};

struct TCompareArgs {
    QString A, B;
    QString Xlsx, Json;
};

// The arguments (without the program name) of a comparison: "--compare A B" and at most one
// --xlsx and one --json; nothing when they are wrong.
std::optional<TCompareArgs> ParseCompareArguments(const QStringList& arguments);
bool IsCompareCall(const QStringList& arguments);

extern const char* const kCompareUsage;

// Calculates both projects (at once when the machine has two cores or more), prints the
// comparison as text on standard output and writes the files. The exit status is the worst of
// the two calculations (cli::), and kEngineFailed when a file cannot be written.
int RunCompare(const TCompareArgs& args);

}  // namespace q04::editor

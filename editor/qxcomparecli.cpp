/*
 * Compares two project files from the command line. TVariantCalc loads one project, puts the
 * engine files into a private work directory, starts a TCalcJob and turns its result into a
 * TCompareVariant. Every outcome goes through finish, which reports on a zero-delay timer, so
 * OnFinished always comes from the event loop. RunCompare drives two such calculations under a
 * local QEventLoop, at once when two or more threads are available and one after the other
 * otherwise. It then prints the text comparison, writes the optional JSON and XLSX files and folds
 * every failure into the worst exit status.
 */
#include "editor/qxcomparecli.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <cstdio>

#include "common/codepage.h"
#include "common/messages.h"
#include "common/safefile.h"
#include "editor/qxcalccli.h"
#include "editor/qxsignals.h"
#include "refdata/enginecache.h"
#include "refdata/qxreg.h"

namespace q04::editor {

using namespace cli;

// Usage text for the comparison command. Its promise about the exit code matches RunCompare, which
// adds kEngineFailed for an unwritten file.
const char* const kCompareUsage =
    "Запуск: Quorvex04 --compare <A.q04> <B.q04> [--xlsx <файл>] [--json <файл>]\n"
    "  Рассчитывает оба проекта (две расчётные программы сразу, где у машины есть ядра) и выводит,\n"
    "  что изменилось от варианта А к варианту Б: строку итога, изменённые участки и диагностику,\n"
    "  найденную только в одном варианте. --xlsx пишет таблицы сравнения (изменённые ячейки\n"
    "  выделены), --json сравнение для программ. Код завершения: худший из двух расчётов, как\n"
    "  у --calc; 1 также когда файл не записан.\n";

TVariantCalc::TVariantCalc(QObject* parent) : QObject(parent) {
    // A run that did not finish gives only a status and a message. A finished run must still have
    // readable output before a variant exists.
    job_.OnFinished = [this](const TCalcResult& result) {
        const int status = CliStatus(result);
        if (result.Outcome != TCalcOutcome::Finished) {
            QString text = result.Message;
            const QString console = QString::fromLocal8Bit(result.EngineConsole.c_str()).trimmed();
            // The console output is trimmed and cut to its last 300 characters, so 2000 characters
            // of engine log leave only the final 300 on the error line.
            if (!console.isEmpty()) text += QStringLiteral(": ") + console.right(300);
            finish(status, text);
            return;
        }
        // Results are read against an origin built from this project and the reported nodes. A
        // read failure counts as kEngineFailed even though the engine itself finished.
        const TResultsOrigin origin = OriginOf(project_, result.Nodes);
        TReadResult read = ReadResults(result.Output, &origin);
        if (!read.Results) {
            finish(kEngineFailed, QString::fromStdString(read.Error));
            return;
        }
        // The variant is kept even when no report was written, because its diagnostics still take
        // part in the comparison.
        variant_ = TCompareVariant{name_, std::move(*read.Results), LimitsOf(project_, result.Nodes)};
        QString error;
        if (!result.ReportWritten && !result.Message.isEmpty()) error = result.Message;
        finish(status, error);
    };
}

TVariantCalc::~TVariantCalc() { Cancel(); }

// Any earlier job is cancelled and every output is reset before the new run, so nothing from a
// previous run leaks into this one.
void TVariantCalc::Start(const QString& projectPath, const std::string& variantName) {
    Cancel();
    name_ = variantName;
    variant_.reset();
    error_.clear();
    status_ = kDone;
    // running_ is set before any early finish, because the queued report does nothing while it is
    // false.
    running_ = true;
    project_ = TQuorv04_Project{};
    QString loadError;
    if (!project_.LoadFromFile(projectPath, &loadError)) {
        finish(kProjectUnreadable, loadError);
        return;
    }
    // A work directory of its own: the engine's files have fixed names.
    reg_ = std::make_unique<refdata::TMainReg>();
    if (reg_->WorkDir().empty()) {
        finish(kNotPrepared, QStringLiteral("Не удаётся создать рабочий каталог во временном каталоге"));
        return;
    }
    QString extractError;
    const bool extracted = refdata::PlaceEngineFiles(*reg_, &extractError);
    if (!extracted) {
        finish(kNotPrepared, extractError);
        return;
    }
    // The job returns a result here only when it stopped at once. That result is still reported
    // through the event loop.
    if (const auto stopped = job_.Start(project_, CalcSetupOf(*reg_, true)))
        finish(CliStatus(*stopped), stopped->Message);
}

// Clearing running_ turns an already queued report into a no-op, so OnFinished does not follow a
// Cancel.
void TVariantCalc::Cancel() {
    job_.Cancel();
    running_ = false;
}

void TVariantCalc::finish(int status, const QString& error) {
    status_ = status;
    error_ = error;
    // Always from the event loop, so that the caller sees the same order of events whether the
    // calculation stopped at once or the engine ran.
    QTimer::singleShot(0, this, [this] {
        if (!running_) return;
        running_ = false;
        // The work directory is released before the callback, which may start the other
        // calculation.
        reg_.reset();  // the work directory goes
        if (OnFinished) OnFinished();
    });
}

bool IsCompareCall(const QStringList& arguments) { return !arguments.isEmpty() && arguments.first() == "--compare"; }

std::optional<TCompareArgs> ParseCompareArguments(const QStringList& args) {
    if (args.size() < 3 || args[0] != "--compare" || args[1].startsWith("--") || args[2].startsWith("--"))
        return std::nullopt;
    TCompareArgs out{args[1], args[2], {}, {}};
    // Options come in pairs from index 3. For example, "--compare A B --json out.json" fills Json.
    // A flag without a value, an unknown or repeated flag, or an empty value rejects the whole
    // line.
    for (int i = 3; i < args.size(); i += 2) {
        if (i + 1 >= args.size()) return std::nullopt;
        QString* slot = args[i] == "--xlsx" ? &out.Xlsx : args[i] == "--json" ? &out.Json : nullptr;
        if (!slot || !slot->isEmpty() || args[i + 1].isEmpty()) return std::nullopt;
        *slot = args[i + 1];
    }
    return out;
}

int RunCompare(const TCompareArgs& args) {
    auto printError = [](const QString& project, const QString& text) {
        PrintError(QStringLiteral("%1: %2").arg(ShownPath(project), text));
    };
    // The variants are named by their files; by their paths when the names are the same.
    QString nameA = QFileInfo(args.A).fileName(), nameB = QFileInfo(args.B).fileName();
    // For example, dir1/p.q04 and dir2/p.q04 both give p.q04, so the full paths become the names.
    if (nameA == nameB) nameA = args.A, nameB = args.B;

    TVariantCalc a, b;
    QEventLoop loop;
    // pending counts the calculations still running; the loop quits when both have reported.
    int pending = 2;
    auto done = [&] {
        if (--pending == 0) loop.quit();
    };
    a.OnFinished = done;
    b.OnFinished = done;
    const bool parallel = QThread::idealThreadCount() >= 2;
    // With one core, B starts from A's callback. done runs first, so pending is already 1 when B
    // starts.
    if (!parallel) a.OnFinished = [&] {
        done();
        b.Start(args.B, nameB.toStdString());
    };
    // A termination request cancels both calculations and leaves the loop. Because they are
    // cancelled, done is never called.
    WatchTermination(&loop, [&] {
        a.Cancel();
        b.Cancel();
        loop.quit();
    });
    a.Start(args.A, nameA.toStdString());
    if (parallel) b.Start(args.B, nameB.toStdString());
    // The check before exec covers a termination request that arrived during the starts.
    if (!TerminationRequested()) loop.exec();
    if (TerminationRequested()) return kEngineFailed;

    int status = CliWorst(a.Status(), b.Status());
    for (const auto& [calc, path] : {std::pair<const TVariantCalc*, QString>{&a, args.A}, {&b, args.B}})
        if (!calc->Error().isEmpty()) printError(path, calc->Error());
    // Without both variants nothing is compared. The status worsens only when a file was asked
    // for, since that file now goes unwritten.
    if (!a.Variant() || !b.Variant()) {
        printError(!a.Variant() ? args.A : args.B, QStringLiteral("нет результатов для сравнения"));
        return (args.Xlsx.isEmpty() && args.Json.isEmpty()) ? status : CliWorst(status, kEngineFailed);
    }
    const TComparison c = Compare(*a.Variant(), *b.Variant());
    const std::string text = ComparisonText(c, *a.Variant(), *b.Variant());
    // The text is written and flushed before any file, so it appears even if a later write fails.
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    // Never over one of the projects: the program's write rules refuse it.
    const TWriteRules rules{{args.A, args.B}};
    // The error string is shared by both writes, and each write is tried whatever the other's
    // outcome.
    QString error;
    if (!args.Json.isEmpty() && !WriteFileSafely(args.Json, ComparisonJson(c, *a.Variant(), *b.Variant()), &error, rules)) {
        PrintError(error);
        status = CliWorst(status, kEngineFailed);
    }
    if (!args.Xlsx.isEmpty() && !WriteXlsx(ComparisonTables(c, *a.Variant(), *b.Variant()), args.Xlsx, &error, rules)) {
        PrintError(error);
        status = CliWorst(status, kEngineFailed);
    }
    return status;
}

}  // namespace q04::editor

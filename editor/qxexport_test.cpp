#include "editor/qxexport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace q04::editor {
namespace {

const TResultCell& valueOf(const std::vector<TResultTable>& tables, const std::string& item) {
    static const TResultCell none;
    for (const TResultTable& t : tables)
        if (t.Name == "Сводка")
            for (const auto& row : t.Rows)
                if (row[0].Text == item) return row[1];
    ADD_FAILURE() << item;
    return none;
}

// A run stopped before its report: what the engine did not produce is absent in the workbook
// (an empty cell) and in the JSON (null), never 0; the substation's number is the project's own.
TEST(Export, AStoppedRunWritesNoZerosAsFacts) {
    TResults stopped;
    stopped.ReportWritten = false;
    stopped.Diagnostics.push_back({2, "НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ", true, {}, {}});
    TResults reported = stopped;
    reported.ReportWritten = true;
    reported.Substation = {5, 2, 250, "12022-76", {}, {}, {}, {}};
    reported.LineCount = 1;

    for (const int number : {0, 12}) {
        stopped.Substation.Number = number;
        const std::vector<TResultTable> tables = ResultTables(stopped, {});
        for (const char* item : {"Число трансформаторов", "Мощность трансформатора", "ГОСТ", "Линий", "Участков"}) {
            EXPECT_FALSE(valueOf(tables, item).Number) << item;
            EXPECT_EQ(valueOf(tables, item).Display(), "") << item;
        }
        EXPECT_EQ(valueOf(tables, "ТП №").Number, number ? TNum(number) : TNum()) << number;

        const QJsonObject sub = QJsonDocument::fromJson(ResultsJson(stopped, {}, "p")).object()["substation"].toObject();
        for (const char* key : {"transformers", "powerKva", "standard"}) EXPECT_TRUE(sub[key].isNull()) << key;
        EXPECT_EQ(sub["number"].isNull(), number == 0);
        if (number) {
            EXPECT_EQ(sub["number"].toInt(), number);
        }
    }
    // With the report every value is the engine's, 0 included.
    const std::vector<TResultTable> tables = ResultTables(reported, {});
    EXPECT_EQ(valueOf(tables, "Число трансформаторов").Number, TNum(2));
    EXPECT_EQ(valueOf(tables, "Участков").Number, TNum(0));
    const QJsonObject sub = QJsonDocument::fromJson(ResultsJson(reported, {}, "p")).object()["substation"].toObject();
    EXPECT_EQ(sub["powerKva"].toInt(), 250);
    EXPECT_EQ(sub["standard"].toString(), QStringLiteral("12022-76"));
}

}  // namespace
}  // namespace q04::editor

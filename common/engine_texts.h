// Texts of the engine's job diagnostics (UTF-8; the engine writes them in code page 1251). The
// engine builds its messages from them and the editor recognises the messages by them in the
// engine's output: both sides take them from here, so a change of wording reaches both.
#pragma once

#include <array>
#include <string_view>

namespace q04::enginetext {

// The record that ends each job the engine calculated, blank included.
inline constexpr std::string_view kJobEnd = " КОНЕЦ ЗАДАНИЯ";
// The first heading of the report (from the report's template, FORMAT.DAT): where the report
// begins after the echo of the job.
inline constexpr std::string_view kReportHeading = "СЕЗОННЫЕ НАГРУЗКИ,КВА";

// The closed-or-broken network, the one diagnostic the editor looks for on its own.
inline constexpr std::string_view kNetworkBroken = "СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ";

// The others, each the part of its message the editor looks for.
inline constexpr std::string_view kExistingWires = "НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ";
inline constexpr std::string_view kNoTransformer = "ПО РАСЧЕТНОЙ НАГРУЗКЕ";
inline constexpr std::string_view kLineDeviceRating = "НОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ";
inline constexpr std::string_view kNoSchemeForPower = "В СПРАВОЧНИКЕ ЗАЩИТ НЕТ ТИПОВОЙ СХЕМЫ ДЛЯ ТР-РА МОЩН.";
inline constexpr std::string_view kNoSchemeForSubstation = "В СПРАВ-Е ЗАЩИТ НЕТ НИ ОДНОЙ ТИПОВОЙ СХЕМЫ ДЛЯ ТП МОЩН.";
inline constexpr std::string_view kNoWireByHeating = "ПО НАГРЕВУ НЕ М/Б ВЫБРАН НИ ОДИН ПРОВОД";
inline constexpr std::string_view kNoMarkFrom35 = "В РАЗДЕЛЕ 1 ТАБЛИЦЫ 2 ИСХ.ДАННЫХ НЕТ НИ ОДНОЙ МАРКИ ДЛЯ";
inline constexpr std::string_view kPhaseLoss = "РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ";
inline constexpr std::string_view kMotorVoltage = "ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА";
inline constexpr std::string_view kNoLineStartDevice = "В НАБОРЕ ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ СПРАВ-КА НЕТ НИ";
inline constexpr std::string_view kDeviceNotChosen = "АППАРАТ ЗАЩИТЫ НА УЧАСТКЕ";
inline constexpr std::string_view kBreakingCurrent = "ПРЕД.ОТКЛЮЧАЕМЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-";
inline constexpr std::string_view kReleaseCurrent = "ТОК СРАБАТЫВАНИЯ ЭЛ.МАГН.РАСЦЕПИТЕЛЯ АППАРАТА НА УЧАСТКЕ";
inline constexpr std::string_view kCutoffCurrent = "ЭФФЕКТ.ТОК.ОТСЕЧКИ АППАРАТА НА УЧАСТКЕ 1-";
inline constexpr std::string_view kNoRoomForSection = "В ИНФОРМАЦИОННОЙ МОДЕЛИ НЕТ МЕСТА ДЛЯ РАЗМЕЩЕНИЯ";
inline constexpr std::string_view kDeviceCoverage = "НЕ ОБЕСПЕЧИВАЕТ ЕГО ЗАЩИТУ";
inline constexpr std::string_view kLightingLoss = "РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ ОТ ОСВЕТИТЕЛЬНОЙ НАГРУЗКИ";

// The seventeen texts above in the order of the editor's table (positions 0..16).
inline constexpr std::array<std::string_view, 17> kDiagnosticKeys = {
    kExistingWires,  kNoTransformer, kLineDeviceRating, kNoSchemeForPower,  kNoSchemeForSubstation, kNoWireByHeating,
    kNoMarkFrom35,   kPhaseLoss,     kMotorVoltage,     kNoLineStartDevice, kDeviceNotChosen,       kBreakingCurrent,
    kReleaseCurrent, kCutoffCurrent, kNoRoomForSection, kDeviceCoverage,    kLightingLoss,
};

// Parts of the records in which the engine refuses a value of a job or drops the job or the run.
inline constexpr std::array<std::string_view, 5> kStopKeys = {"ОШИБКА", "СНЯТО ПО", "ЗАДАЧА СНЯТА", "НЕПОЛНЫЙ",
                                                              "НЕТ ФАЙЛА"};

// How the record of each diagnostic (JobError 1..18) begins, blank included; where the engine
// puts a number or a section right after it, the text ends where the number starts. Position 0
// is unused.
inline constexpr std::array<std::string_view, 19> kDiagnosticLeads = {
    "",
    " СЕТЬ ЗАМКНУТА ЛИБО ИМЕЕТ РАЗРЫВ",
    " НЕКОРРЕКТНОСТЬ В СУЩЕСТВУЮЩИХ ПРОВОДАХ",
    " ПО РАСЧЕТНОЙ НАГРУЗКЕ",
    " В СПРАВОЧНИКЕ ЗАЩИТ НЕТ ТИПОВОЙ СХЕМЫ ДЛЯ ТР-РА МОЩН.",
    " В СПРАВ-Е ЗАЩИТ НЕТ НИ ОДНОЙ ТИПОВОЙ СХЕМЫ ДЛЯ ТП МОЩН.",
    " ПО НАГРЕВУ НЕ М/Б ВЫБРАН НИ ОДИН ПРОВОД",
    " В РАЗДЕЛЕ 1 ТАБЛИЦЫ 2 ИСХ.ДАННЫХ НЕТ НИ ОДНОЙ МАРКИ ДЛЯ",
    " РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ В ФАЗНЫХ ПРОВОДАХ БОЛЬШЕ ",
    " ОТНОС.НАПРЯЖЕНИЕ НА ЗАЖИМАХ ДВИГАТЕЛЯ НИЖЕ МИНИМУМА",
    " В НАБОРЕ ЗАЩИТ В НАЧАЛЕ ОТХОДЯЩИХ ЛИНИЙ СПРАВ-КА НЕТ НИ",
    " НОМИНАЛЬНЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-",
    " АППАРАТ ЗАЩИТЫ НА УЧАСТКЕ",
    " ПРЕД.ОТКЛЮЧАЕМЫЙ ТОК АППАРАТА ЗАЩИТЫ НА УЧАСТКЕ 1-",
    " ТОК СРАБАТЫВАНИЯ ЭЛ.МАГН.РАСЦЕПИТЕЛЯ АППАРАТА НА УЧАСТКЕ 1-",
    " ЭФФЕКТ.ТОК.ОТСЕЧКИ АППАРАТА НА УЧАСТКЕ 1-",
    " В ИНФОРМАЦИОННОЙ МОДЕЛИ НЕТ МЕСТА ДЛЯ РАЗМЕЩЕНИЯ ",
    " АППАРАТ НА УЧАСТКЕ",
    " РАСЧЕТНЫЕ ПОТЕРИ НАПРЯЖЕНИЯ ОТ ОСВЕТИТЕЛЬНОЙ НАГРУЗКИ ",
};

// What the record of each diagnostic ends with, after its lead and the number or section the
// engine puts there; empty where the lead is the whole record. Position 0 is unused. The engine
// writes its records from these, and the editor's results reader accepts no other record.
inline constexpr std::array<std::string_view, 19> kDiagnosticTails = {
    "",
    "",
    "",
    " КВА НЕ М/Б ВЫБРАН НИ ОДИН ТР-Р",
    "",
    " ОТХОД.ЛИН.",
    "",
    " СЕЧЕНИЯ БОЛЬШЕ ИЛИ РАВНОГО 35 ММ2",
    "ДОПУСТИМЫХ",
    "",
    " ОДНОЙ ЗАЩИТЫ,ВЫБИРАЕМОЙ ПРОИЗВОЛЬНО ПО РАСЧЕТНОМУ ТОКУ ЛИНИИ",
    " МЕНЬШЕ РАСЧЕТНОГО",
    " НЕ ВЫБРАН",
    " МЕНЬШЕ МАКСИМАЛЬНОГО ТОКА К.З.",
    " МЕНЬШЕ ТОКА УСТАВКИ",
    " МЕНЬШЕ МИНИМУМА",
    "ДОПОЛНИТЕЛЬНОГО УЧАСТКА",
    " НЕ ОБЕСПЕЧИВАЕТ ЕГО ЗАЩИТУ",
    "БОЛЬШЕ ДОПУСТИМЫХ",
};
// The part of the transformer messages (4 and 5) between the power and the standard.
inline constexpr std::string_view kPowerStandard = " КВА ГОСТ ";

// The fixed records of the table of chosen protection devices (UTF-8), as the engine writes
// them and the editor finds them; the typical scheme's heading is written after one blank.
inline constexpr std::string_view kTableTypical = "  ТИПОВЫЕ ЗАЩИТЫ               IН    IПР     IЭР    IЗ0";
inline constexpr std::string_view kTableMore = "$ДЛЯ ВЫВОДА ВЫБРАННЫХ ЗАЩИТ НАЖМИТЕ <ВК>  ";
inline constexpr std::string_view kTableSelected =
    "   ВЫБРАННЫЕ ЗАЩИТЫ      IН      IР    IПР   IМАКС    IЭР    IУСТ    ЭТО LМАКС";
inline constexpr std::string_view kTableColumns =
    " N ЛИНИИ И АППАРАТ  :                      A                     :  -   :  М  :";
inline constexpr std::string_view kTableQuestion =
    " СОГЛАСНЫ ? ЕСЛИ ДА - <ВК>,НЕТ - ВАШИ ПРЕДЛОЖЕНИЯ ЛИБО ^Z ДЛЯ СНЯТИЯ ЗАДАНИЯ";
// The names the phase-wire step lists after each wire-selection pass (after one blank).
inline constexpr std::string_view kPhaseStep = "NC0412";
inline constexpr std::string_view kPhaseStepReduced = "NC0412C";

// Each text the editor looks for is part of its diagnostic's record (the coverage text follows
// the section, after the lead).
constexpr bool leadHolds(int code, std::string_view key) {
    return kDiagnosticLeads[static_cast<std::size_t>(code)].find(key) != std::string_view::npos;
}
static_assert(leadHolds(1, kNetworkBroken) && leadHolds(2, kExistingWires) && leadHolds(3, kNoTransformer) &&
              leadHolds(4, kNoSchemeForPower) && leadHolds(5, kNoSchemeForSubstation) && leadHolds(6, kNoWireByHeating) &&
              leadHolds(7, kNoMarkFrom35) && leadHolds(8, kPhaseLoss) && leadHolds(9, kMotorVoltage) &&
              leadHolds(10, kNoLineStartDevice) && leadHolds(11, kLineDeviceRating) && leadHolds(12, kDeviceNotChosen) &&
              leadHolds(13, kBreakingCurrent) && leadHolds(14, kReleaseCurrent) && leadHolds(15, kCutoffCurrent) &&
              leadHolds(16, kNoRoomForSection) && leadHolds(18, kLightingLoss));
static_assert(kDiagnosticTails[17].substr(1) == kDeviceCoverage);

}  // namespace q04::enginetext

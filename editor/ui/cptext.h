// The document keeps its texts as Windows-1251 bytes; the windows show and read them as
// QString. Conversions both ways, and the marker the check-mark cells show.
#pragma once

#include <QString>
#include <QValidator>

#include <optional>
#include <string>

namespace q04::ui {

// Windows-1251 bytes of the document as shown in a window.
QString fromCp1251(const std::string& bytes);

// Text typed in a window as Windows-1251 bytes. A character the code page cannot hold becomes
// "?"; the text fields that write into the document refuse such characters beforehand
// (Cp1251Validator), so this happens only for text that never came from the user.
std::string toCp1251(const QString& text);

// Text typed in a window as Windows-1251 bytes, or nothing when it holds a character the code
// page cannot store (for fields that explain the refusal instead of blocking the key).
std::optional<std::string> exactCp1251(const QString& text);

// Refuses input that Windows-1251 cannot store, so whatever the user sees is what is saved.
class Cp1251Validator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// The mark of a checked cell: a black diamond (U+25C6) drawn in the normal font.
inline const QString kDiamond = QStringLiteral("\u25C6");

}  // namespace q04::ui

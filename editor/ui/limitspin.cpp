/*
 * Implements number fields that accept any value but mark one outside the engine's range with a
 * red border and a tooltip, without clamping it. Every value change reruns mark(), and Fill
 * records the stored value so Problem() stays empty while that value is shown unchanged.
 * FirstProblem, AddProblemRow and ShowProblem let a dialog show the first field's message beside
 * its buttons and hold OK back until that message is empty.
 */
#include "editor/ui/limitspin.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>

#include <cmath>
#include <limits>

#include "editor/qxjobcheck.h"

namespace q04::ui {

namespace {

// Passed to setRange so the real box itself clamps nothing within plus or minus 1e9.
constexpr double kWidest = 1e9;  // what a real field holds at all

// C locale with up to 12 significant digits, so 2.5 prints as "2.5" whatever the system locale.
QString numberText(double v) { return QLocale::c().toString(v, 'g', 12); }

// An open minimum excludes its bound, so the text reads "больше min" instead of "от min".
QString rangeText(const enginerule::FieldRange& r) {
    return r.minOpen ? QStringLiteral("больше %1 и не больше %2").arg(numberText(r.min), numberText(r.max))
                     : QStringLiteral("от %1 до %2").arg(numberText(r.min), numberText(r.max));
}

void setMarked(QAbstractSpinBox* box, bool outside, const QString& range) {
    box->setProperty("outOfRange", outside);
    box->setStyleSheet(outside ? QStringLiteral("QAbstractSpinBox { border: 1px solid #d00000; color: #b00000; }")
                               : QString());
    box->setToolTip(outside ? QStringLiteral("Значение вне пределов: допустимо %1").arg(range)
                            : QStringLiteral("Допустимо %1").arg(range));
}

}  // namespace

TLimitSpinBox::TLimitSpinBox(const QString& label, enginerule::JobField field, QWidget* parent)
    : TLimitSpinBox(label, 0, 0, parent) {
    const enginerule::FieldRange r = editor::FieldRangeOf(field);
    // Whole bounds from a real range: an open minimum of 0 gives 1, a closed minimum of 0.5 gives
    // 1, a maximum of 16.9 gives 16; both are held within int limits before the cast.
    const double low = r.minOpen ? std::floor(r.min) + 1 : std::ceil(r.min);
    low_ = static_cast<int>(std::max<double>(low, std::numeric_limits<int>::min()));
    high_ = static_cast<int>(std::min<double>(std::floor(r.max), std::numeric_limits<int>::max()));
    mark();
}

TLimitSpinBox::TLimitSpinBox(const QString& label, int min, int max, QWidget* parent)
    : QSpinBox(parent), label_(label), low_(min), high_(max) {
    // The box spans all of int so typing is never clamped; low_ and high_ only decide the marking.
    setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    setMaximumWidth(130);
    connect(this, &QSpinBox::valueChanged, this, &TLimitSpinBox::mark);
    mark();
}

void TLimitSpinBox::Fill(int value) {
    setValue(value);
    filled_ = true;
    stored_ = value;
    mark();
}

QString TLimitSpinBox::Problem() const {
    // With bounds 1..16 after Fill(17), there is no problem while 17 stays; typing 18 gives the
    // message, and typing 17 back clears it.
    if (InRange() || (filled_ && value() == stored_)) return {};
    return QStringLiteral("«%1»: значение %2 вне пределов, допустимо от %3 до %4.")
        .arg(label_)
        .arg(value())
        .arg(low_)
        .arg(high_);
}

void TLimitSpinBox::mark() {
    setMarked(this, !InRange(), QStringLiteral("от %1 до %2").arg(low_).arg(high_));
}

TLimitRealSpinBox::TLimitRealSpinBox(const QString& label, enginerule::JobField field, QWidget* parent)
    : QDoubleSpinBox(parent), label_(label), range_(editor::FieldRangeOf(field)) {
    setLocale(QLocale::c());
    setDecimals(2);
    setSingleStep(0.5);
    setRange(-kWidest, kWidest);
    setMaximumWidth(130);
    connect(this, &QDoubleSpinBox::valueChanged, this, &TLimitRealSpinBox::mark);
    mark();
}

void TLimitRealSpinBox::Fill(double value) {
    setValue(value);
    filled_ = true;
    stored_ = value;
    // The box rounds to two decimals, so Fill(1.234) shows 1.23; shown_ records that rounded
    // value.
    shown_ = this->value();
    mark();
}

// While 1.23 is still shown, Exact returns the stored 1.234 instead of the rounded value.
double TLimitRealSpinBox::Exact() const { return filled_ && value() == shown_ ? stored_ : value(); }

QString TLimitRealSpinBox::Problem() const {
    if (InRange() || (filled_ && value() == shown_)) return {};
    return QStringLiteral("«%1»: значение %2 вне пределов, допустимо %3.")
        .arg(label_, numberText(value()), rangeText(range_));
}

void TLimitRealSpinBox::mark() { setMarked(this, !InRange(), rangeText(range_)); }

QString FirstProblem(std::initializer_list<const QAbstractSpinBox*> fields) {
    for (const QAbstractSpinBox* field : fields) {
        // Fields of other types are skipped, and the list order decides whose message comes first.
        if (const auto* whole = qobject_cast<const TLimitSpinBox*>(field)) {
            if (QString p = whole->Problem(); !p.isEmpty()) return p;
        } else if (const auto* real = qobject_cast<const TLimitRealSpinBox*>(field)) {
            if (QString p = real->Problem(); !p.isEmpty()) return p;
        }
    }
    return {};
}

QLabel* AddProblemRow(QDialog* dialog, QBoxLayout* layout, QWidget* buttons) {
    auto* label = new QLabel(dialog);
    label->setObjectName(QStringLiteral("LabProblem"));
    label->setStyleSheet(QStringLiteral("color: #b00000"));
    label->hide();
    auto* bottom = new QHBoxLayout;
    // The stretch on the label keeps the buttons at the right edge while it is hidden.
    bottom->addWidget(label, 1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    return label;
}

bool ShowProblem(QLabel* label, const QString& problem) {
    label->setText(problem);
    label->setVisible(!problem.isEmpty());
    // The caller can accept the dialog on true and keep it open on false, with the message shown.
    return problem.isEmpty();
}

}  // namespace q04::ui

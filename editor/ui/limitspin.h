// Number fields with the range the engine accepts for their value. The box itself holds any
// number, so nothing is clamped: a stored value outside the range is shown as it is, marked,
// and kept unless the user changes it; a typed value outside the range stays as typed, marked,
// until it is corrected, and Problem() says why the dialog cannot take it.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

#include <initializer_list>

#include "common/engine_rules.h"

class QWidget;

class QBoxLayout;
class QDialog;
class QLabel;

namespace q04::ui {

class TLimitSpinBox : public QSpinBox {
    Q_OBJECT
public:
    // `label` names the field in messages.
    TLimitSpinBox(const QString& label, enginerule::JobField field, QWidget* parent = nullptr);
    TLimitSpinBox(const QString& label, int min, int max, QWidget* parent = nullptr);

    // Shows a stored value; that value is kept on OK even outside the range.
    void Fill(int value);
    int Low() const { return low_; }
    int High() const { return high_; }
    bool InRange() const { return value() >= low_ && value() <= high_; }
    // Why the value cannot be stored, or "" when it can.
    QString Problem() const;

private:
    void mark();

    QString label_;
    int low_ = 0, high_ = 0;
    bool filled_ = false;
    int stored_ = 0;
};

class TLimitRealSpinBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    TLimitRealSpinBox(const QString& label, enginerule::JobField field, QWidget* parent = nullptr);

    // Shows a stored value; while the shown value is not changed, Exact gives it back unrounded.
    void Fill(double value);
    double Exact() const;
    bool InRange() const { return range_.contains(value()); }
    QString Problem() const;

private:
    void mark();

    QString label_;
    enginerule::FieldRange range_;
    bool filled_ = false;
    double stored_ = 0;
    double shown_ = 0;
};

// The first problem of the fields, or "".
QString FirstProblem(std::initializer_list<const QAbstractSpinBox*> fields);

// The bottom row of a dialog whose fields can hold a value out of range: the label that says
// why OK is not accepted (hidden until then), then the buttons. Returns the label.
QLabel* AddProblemRow(QDialog* dialog, QBoxLayout* layout, QWidget* buttons);

// Shows `problem` in its label; true when there is none (the dialog may close).
bool ShowProblem(QLabel* label, const QString& problem);

}  // namespace q04::ui

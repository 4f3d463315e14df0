#pragma once

#include <QLineEdit>

namespace glucalog {

// A number box for a glucose limit. It shows the value rounded to its display
// decimals but keeps the exact value until the user types a new one, so 60 mg/dL
// held as 3.3314825 mmol/L and shown as "3.3" is saved as 60 again, not 59.
class LimitEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit LimitEdit(QWidget *parent = nullptr);

    double value() const { return m_value; }
    // False while the box holds what the user typed and it is no number (emptied,
    // or a lone "."): value() is then the last number, not what the box shows.
    bool hasNumber() const { return m_hasNumber; }
    void setValue(double value);
    // 0 for "0", 1 for "0.0".
    void setDisplayDecimals(int decimals);

private:
    void showValue();

    double m_value = 0.0;
    bool m_hasNumber = true;
    int m_decimals = 0;
};

} // namespace glucalog

/*
 * A line edit that holds its number apart from the text on show: typing changes the number, while
 * setting a value or the decimals, or finishing an edit, rewrites the text from it.
 */
#include "ui/LimitEdit.h"

#include "store/SetupRules.h"
#include "ui/ErrorBoundary.h"

#include <QDoubleValidator>

namespace glucalog {

LimitEdit::LimitEdit(QWidget *parent) : QLineEdit(parent)
{
    auto *validator = new QDoubleValidator(0.0, 9999.0, 3, this);
    validator->setNotation(QDoubleValidator::StandardNotation);
    validator->setLocale(QLocale::c());
    setValidator(validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // textEdited comes from the user's edits, not from setText(), so the rounded text showValue()
    // writes does not replace the exact m_value.
    connect(this, &QLineEdit::textEdited, this, guarded([this](const QString &text) {
        bool ok = false;
        const double typed = QLocale::c().toDouble(text, &ok);
        m_hasNumber = ok;
        if (ok)
            m_value = typed;
    }));
    connect(this, &QLineEdit::editingFinished, this, guarded([this] { showValue(); }));
}

void LimitEdit::setValue(double value)
{
    m_value = value;
    showValue();
}

void LimitEdit::setDisplayDecimals(int decimals)
{
    m_decimals = decimals;
    showValue();
}

void LimitEdit::showValue()
{
    m_hasNumber = true;
    setText(limitDisplayText(m_value, m_decimals > 0));
}

} // namespace glucalog

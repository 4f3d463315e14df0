/*
 * Fits a text to a widget's present size by lowering the font one pixel at a time, to 9 at the
 * least. Sizes start from the base font passed in, not from the widget's own, so a widget shrunk
 * for a long text gets its full size back for a short one. The widget must have its final size
 * before the call, as nothing here follows a later resize.
 */
#include "ui/FitText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QStyle>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace glucalog {

namespace {
constexpr int kMinimumPixelSize = 9;
constexpr int kLabelMargin = 6;   // keeps the text off a header's edges
constexpr int kButtonMargin = 16; // the button's frame and padding
} // namespace

QFont fittingFont(const QFont &base, const QString &text, int room)
{
    QFont font = base;
    // QFontInfo gives pixels even for a font set in points, where QFont::pixelSize() returns -1.
    int size = QFontInfo(base).pixelSize();
    font.setPixelSize(size);
    // From 12 pixels, a text that first fits at 10 is measured at 12, 11 and 10. A base of 9 or
    // less is kept.
    while (size > kMinimumPixelSize && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPixelSize(--size);
    return font;
}

void setFittingText(QLabel *label, const QFont &base, const QString &text)
{
    label->setFont(fittingFont(base, text, label->width() - kLabelMargin));
    label->setText(text);
}

void setFittingText(QAbstractButton *button, const QFont &base, const QString &text)
{
    // A check box's text starts after its indicator.
    const int margin = qobject_cast<QCheckBox *>(button)
                           ? button->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button)
                                 + button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) + 4
                           : kButtonMargin;
    const QFont font = fittingFont(base, text, button->width() - margin);
    button->setFont(font);
    // Too long even in the smallest type: cut short, whole in the tooltip, never
    // over the next control.
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, button->width() - margin);
    button->setText(shown);
    if (shown != text)
        button->setToolTip(text);
}

void setFittingWrappedText(QLabel *label, const QFont &base, const QString &text)
{
    // heightForWidth below measures the label's own text and font, so both must be set before it
    // is asked.
    label->setText(text);
    const QMargins margins = label->contentsMargins();
    const int room = label->width() - margins.left() - margins.right();
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFont font = base;
    for (int size = QFontInfo(base).pixelSize();; --size) {
        font.setPixelSize(size);
        label->setFont(font);
        // Ends the loop at the smallest size, whether the text fits or not.
        if (size <= kMinimumPixelSize)
            return;
        const QFontMetrics metrics(font);
        // Lines break between words, so a word wider than the room would be cut although the
        // height fits.
        const bool wordsFit = std::all_of(words.begin(), words.end(),
                                          [&](const QString &word) { return metrics.horizontalAdvance(word) <= room; });
        if (wordsFit && label->heightForWidth(label->width()) <= label->height())
            return;
    }
}

} // namespace glucalog

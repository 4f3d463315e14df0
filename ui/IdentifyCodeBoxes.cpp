#include "ui/IdentifyCodeBoxes.h"

#include "store/IdentifyCode.h"
#include "ui/ErrorBoundary.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace glucalog {

namespace {

constexpr int kLength = 3;

bool isCode(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isIdentifyCodeCharacter);
}

} // namespace

IdentifyCodeBoxes::IdentifyCodeBoxes(const std::array<QLineEdit *, 3> &boxes, QObject *parent)
    : QObject(parent), m_boxes(boxes)
{
    for (int i = 0; i < kLength; ++i) {
        QLineEdit *box = m_boxes[size_t(i)];
        // Room for a pasted code beside the character held; edited() spreads it.
        box->setMaxLength(kLength + 1);
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]{0,4}")), box));
        m_held[size_t(i)] = box->text();
        connect(box, &QLineEdit::textChanged, this, guarded([this, i](const QString &text) {
            if (text.size() <= 1)
                m_held[size_t(i)] = text;
        }));
        connect(box, &QLineEdit::textEdited, this, guarded([this, i](const QString &text) { edited(i, text); }));
    }
}

QString IdentifyCodeBoxes::code() const
{
    QString joined;
    for (const QLineEdit *box : m_boxes)
        joined += box->text();
    return joined;
}

bool IdentifyCodeBoxes::isComplete() const
{
    return std::all_of(m_boxes.begin(), m_boxes.end(), [](const QLineEdit *box) { return box->text().size() == 1; });
}

int IdentifyCodeBoxes::indexOf(const QObject *box) const
{
    const auto found = std::find(m_boxes.begin(), m_boxes.end(), box);
    return found == m_boxes.end() ? -1 : int(found - m_boxes.begin());
}

bool IdentifyCodeBoxes::keyPress(const QObject *watched, const QKeyEvent *key)
{
    const int index = indexOf(watched);
    if (index < 0)
        return false;
    QLineEdit *box = m_boxes[size_t(index)];
    if (key->matches(QKeySequence::Paste)) {
        fill(index, QGuiApplication::clipboard()->text().trimmed());
        return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (isComplete())
            return false;
        // Not a whole code yet: to the first box still empty, and nothing is saved.
        const auto empty = std::find_if(m_boxes.begin(), m_boxes.end(), [](const QLineEdit *b) { return b->text().isEmpty(); });
        focusBox(int(empty - m_boxes.begin()), 0);
        return true;
    }
    if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::NoModifier && !box->hasSelectedText()
        && box->cursorPosition() == 0) {
        if (index > 0) {
            m_boxes[size_t(index - 1)]->clear();
            focusBox(index - 1, 0);
        }
        return true;
    }
    // Keys without printable text (editing keys, Tab) and shortcuts work as ever.
    const QString text = key->text();
    if (text.isEmpty() || !text.at(0).isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    fill(index, text);
    return true;
}

void IdentifyCodeBoxes::fill(int index, const QString &text)
{
    // A whole code is the whole code, whichever box it lands in; a part that
    // would not fit from here changes nothing, rather than lose a character.
    const int first = text.size() == kLength ? 0 : index;
    if (!isCode(text) || first + text.size() > kLength)
        return;
    for (int i = 0; i < text.size(); ++i)
        m_boxes[size_t(first + i)]->setText(text.at(i));
    const int next = first + int(text.size());
    if (next < kLength)
        focusBox(next, 0);
    else
        focusBox(kLength - 1, 1);
}

void IdentifyCodeBoxes::edited(int index, const QString &text)
{
    if (text.size() <= 1)
        return;
    // The box held at most one character: what was added is the rest.
    const QString held = m_held[size_t(index)];
    QString added = text;
    if (!held.isEmpty() && text.startsWith(held))
        added = text.mid(held.size());
    else if (!held.isEmpty() && text.endsWith(held))
        added = text.chopped(held.size());
    m_boxes[size_t(index)]->setText(held);
    fill(index, added);
}

void IdentifyCodeBoxes::focusBox(int index, int cursor)
{
    QLineEdit *box = m_boxes[size_t(index)];
    box->setFocus(Qt::OtherFocusReason);
    box->deselect();
    box->setCursorPosition(std::min(cursor, int(box->text().size())));
}

} // namespace glucalog

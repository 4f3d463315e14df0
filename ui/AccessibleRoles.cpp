#include "ui/AccessibleRoles.h"

#include <QAccessible>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QRadioButton>
#include <QToolButton>

namespace glucalog {

namespace {

// A button read by what it is, whatever Qt makes of a checkable one: a picture
// or page button that stays pressed is a button (pressed or not), and a choice
// whose group the screen keeps exclusive itself is a radio button.
class ButtonAccessible : public QAccessibleWidget
{
public:
    ButtonAccessible(QAbstractButton *button, QAccessible::Role role) : QAccessibleWidget(button, role)
    {
        addControllingSignal(QStringLiteral("clicked(bool)"));
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty())
            text = QString(button()->text()).remove(QLatin1Char('&'));
        return text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isCheckable()) {
            s.checkable = true;
            s.checked = button()->isChecked();
            s.pressed = role() == QAccessible::PushButton && button()->isChecked();
        }
        if (button()->isDown())
            s.pressed = true;
        return s;
    }

    QStringList actionNames() const override
    {
        return button()->isEnabled() ? QStringList{pressAction()} : QStringList{};
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && button()->isEnabled())
            button()->click();
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(widget()); }
};

// The name is the box's own, the value its entry; the arrow keys change the value
// (which Qt announces), Space opens the list.
class ComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit ComboBoxAccessible(QComboBox *box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        // Its own name or its label's; a box with neither is at least called by
        // its entry, as Qt does.
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? box()->currentText() : text;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = box()->view() && box()->view()->isVisible();
        return s;
    }

    QStringList actionNames() const override
    {
        return box()->isEnabled() ? QStringList{showMenuAction()} : QStringList{};
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == showMenuAction() && box()->isEnabled())
            box()->showPopup();
    }

private:
    QComboBox *box() const { return static_cast<QComboBox *>(widget()); }
};

QAccessibleInterface *rolesFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("QToolButton")) {
        auto *button = qobject_cast<QToolButton *>(object);
        // A button with a menu keeps Qt's own reading.
        if (button && !button->menu())
            return new ButtonAccessible(button, QAccessible::PushButton);
    } else if (className == QLatin1String("QRadioButton")) {
        if (auto *radio = qobject_cast<QRadioButton *>(object))
            return new ButtonAccessible(radio, QAccessible::RadioButton);
    } else if (className == QLatin1String("QComboBox")) {
        auto *box = qobject_cast<QComboBox *>(object);
        if (box && !box->isEditable())
            return new ComboBoxAccessible(box);
    }
    return nullptr;
}

} // namespace

void setSpokenDescription(QWidget *widget, const QString &description)
{
    if (widget->accessibleDescription() == description)
        return;
    widget->setAccessibleDescription(description);
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

void installAccessibleRoles()
{
    QAccessible::installFactory(rolesFactory);
}

} // namespace glucalog

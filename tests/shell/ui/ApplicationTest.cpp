/*
 * Checks that exceptions thrown in event handlers, start-up code and slots end as messages and
 * leave the program running. The fixture swaps the application's showFailure for one that collects
 * the texts and puts the old one back after each test, since the application object outlives them.
 * Failures come in through delivered events, through run and through guarded slots.
 */
#include "shell/ui/GlucalogApplication.h"
#include "store/Errors.h"
#include "ui/ErrorBoundary.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace glucalog;

namespace {

class FailingHandler : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw GlucalogError(QStringLiteral("The folder could not be created."));
        return QObject::event(e);
    }
};

// What the application would show in a message box, collected.
class Application : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(app, nullptr);
        previous = app->showFailure;
        app->showFailure = [this](const QString &message) { shown << message; };
    }
    void TearDown() override
    {
        if (app)
            app->showFailure = previous;
    }

    // Null if the test program runs under another application class. SetUp stops the test then,
    // but TearDown still runs after a failed SetUp, so it checks again.
    GlucalogApplication *app = qobject_cast<GlucalogApplication *>(QCoreApplication::instance());
    std::function<void(const QString &)> previous;
    QStringList shown;
};

} // namespace

TEST_F(Application, AFailureInAHandlerIsShownAndTheProgramGoesOn)
{
    FailingHandler handler;
    QEvent first(QEvent::User);
    QCoreApplication::sendEvent(&handler, &first);
    // The queue takes ownership of a posted event and deletes it, hence the new; sendEvent leaves
    // its event with the caller. processEvents delivers the posted one, which gives the second
    // message.
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    EXPECT_EQ(shown, QStringList({"The folder could not be created.", "The folder could not be created."}));
}

TEST_F(Application, StartUpShowsAFailureOfAnyKind)
{
    EXPECT_EQ(app->run([]() -> int { throw GlucalogError(QStringLiteral("Our own.")); }), 1);
    EXPECT_EQ(app->run([]() -> int { throw std::runtime_error("A library's."); }), 1);
    EXPECT_EQ(app->run([]() -> int { throw 42; }), 1);
    EXPECT_EQ(app->run([] { return 0; }), 0);

    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], "Our own.");
    EXPECT_EQ(shown[1], "A library's.");
    // An int carries no text of its own, so the wording is left open.
    EXPECT_FALSE(shown[2].isEmpty());
}

// A slot's failure stops at its own boundary: the signal's sender never sees
// it (setText and click return normally, with no help from notify), the
// message is shown, and the other slots of the signal still run.
TEST_F(Application, AFailingSlotIsShownAtItsBoundaryAndTheSignalGoesOn)
{
    QLineEdit edit;
    QStringList seen;
    bool laterSlotRan = false;
    // Slots run in the order they were connected, so the throwing one comes before the one that
    // sets laterSlotRan.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, guarded([&](const QString &text) {
        seen << text;
        throw GlucalogError(QStringLiteral("No patient \"%1\".").arg(text));
    }));
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, guarded([&] { laterSlotRan = true; }));
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, guarded([] { throw std::runtime_error("A library's."); }));

    EXPECT_NO_THROW(edit.setText(QStringLiteral("Ann")));
    EXPECT_NO_THROW(button.click());

    EXPECT_EQ(seen, QStringList{"Ann"});
    EXPECT_TRUE(laterSlotRan);
    EXPECT_EQ(shown, QStringList({"No patient \"Ann\".", "A library's."}));
}

/*
 * Tests qtui::Guard, qtui::DisplayText and the runner's TGuardedApplication. Guard runs a handler,
 * passes the text of any exception that escapes it to a show callback, and returns whether the
 * handler finished. The Backstop fixture checks that exceptions thrown from click and timer
 * handlers reach the application's error callback while the event loop goes on. That callback is
 * set in SetUp and cleared in TearDown because every test shares the one application object.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <new>
#include <stdexcept>

#include "qtui/guard.h"
#include "tests/qtui/unknowntext.h"

namespace {

// One kind of throw: a label for failure messages, a handler that throws it, and the single text
// Guard must show for it.
struct ThrownCase {
    const char* what;
    std::function<void()> handler;
    QString shown;
};

TEST(Guard, ShowsTheTextOfWhatEscapedAndAnswersFalse) {
    const QString unknown = QStringLiteral("Unknown here");
    const std::vector<ThrownCase> cases = {
        {"a std::exception", [] { throw std::runtime_error("Stream read error"); }, "Stream read error"},
        {"its text as it is", [] { throw std::logic_error("line\rnext"); }, "line\rnext"},
        {"an allocation failure", [] { throw std::bad_alloc(); }, "Out of memory"},
        {"no known kind", [] { throw 42; }, unknown},
    };
    for (const ThrownCase& c : cases) {
        QStringList shown;
        // unknown is given as the text for a throw of no known kind, which the int 42 case
        // expects.
        EXPECT_FALSE(qtui::Guard(c.handler, [&](const QString& t) { shown << t; }, unknown)) << c.what;
        EXPECT_EQ(shown, QStringList{c.shown}) << c.what;
    }
}

TEST(Guard, AHandlerThatReturnsShowsNothing) {
    int ran = 0;
    QStringList shown;
    EXPECT_TRUE(qtui::Guard([&] { ++ran; }, [&](const QString& t) { shown << t; }, "unknown"));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(shown.isEmpty());
}

TEST(Guard, NeverThrowsItself) {
    // An empty show callback and a throwing one must both still give false, with nothing escaping
    // Guard.
    EXPECT_FALSE(qtui::Guard([] { throw std::runtime_error("x"); }, {}, "unknown"));
    EXPECT_FALSE(qtui::Guard([] { throw std::runtime_error("x"); },
                             [](const QString&) { throw std::runtime_error("the box failed"); }, "unknown"));
}

TEST(DisplayText, KeptLineBreaksBecomeNewLines) {
    // CR LF and a lone CR each become one LF; "\r\r\n" gives two, so a lone CR is not merged with
    // the pair after it.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a\rb\r\nc", "a\nb\nc"},
        {"\r\r\n", "\n\n"},
        {"a\nb", "a\nb"},
        {"", ""},
    };
    for (const auto& [kept, shown] : cases) EXPECT_EQ(qtui::DisplayText(kept), shown) << kept.toStdString();
}

// The test runner's own application object: events reach handlers through it.
class Backstop : public ::testing::Test {
protected:
    void SetUp() override {
        // dynamic_cast gives null if the runner made some other application type, and the assert
        // then stops the test.
        app = dynamic_cast<qtui::TGuardedApplication*>(QCoreApplication::instance());
        ASSERT_NE(app, nullptr);
        app->SetOnError([this](const QString& text) { shown << text; });
    }
    void TearDown() override {
        // Clearing the callback keeps it, since it captures this fixture, from being called after
        // the fixture is destroyed.
        if (app) app->SetOnError({});
    }

    qtui::TGuardedApplication* app = nullptr;
    QStringList shown;
};

TEST_F(Backstop, AClickWhoseHandlerThrowsIsShownAndTheProgramGoesOn) {
    QPushButton button("Make");
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        // Only the first click throws. The second must run normally, showing that the throw left
        // the button neither pressed nor disconnected.
        if (++clicks == 1) throw std::runtime_error("Unable to create file \"x\"");
    });
    button.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&button));

    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{"Unable to create file \"x\""});
    // The button took its release and works on.
    EXPECT_FALSE(button.isDown());
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(Backstop, ATimerHandlerOfNoKnownKindShowsTheProgramsText) {
    bool later = false;
    QTimer::singleShot(0, [] { throw 7; });
    // The second timer is queued after the throwing one, so once it has run, the throw has already
    // been delivered and handled.
    QTimer::singleShot(0, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_EQ(shown, QStringList{QString::fromLatin1(qtuitest::SUnknown)});
}

TEST_F(Backstop, WithoutAnErrorHandlerTheExceptionIsDropped) {
    // With no error callback the throw must be swallowed; the later timer firing shows that the
    // loop survived it.
    app->SetOnError({});
    QObject receiver;
    bool later = false;
    QTimer::singleShot(0, &receiver, [] { throw std::bad_alloc(); });
    QTimer::singleShot(0, &receiver, [&] { later = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return later; }, 5000));
    EXPECT_TRUE(shown.isEmpty());
}

}  // namespace

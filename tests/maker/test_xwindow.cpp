// Runs only in a real X window (ctest's maker_xwindow starts it under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <cstdlib>

#include "maker/ui/unit1.h"
#include "scripted_prompts.h"
#include "test_util.h"

using namespace maker;
using namespace maker::test;

TEST(XWindow, OpensAtItsInitialSizeWithEveryComponentLaidOut) {
    // Frame geometry, focus and screen grabs need a real X server; under any other platform the
    // test is skipped.
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display; run by the maker_xwindow test";
    // Held for the whole test so any folders the form makes land in a temporary TEMP.
    TempBase temp;
    ScriptedPrompts prompts;
    TForm1 form(prompts);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // A short wait after exposure lets layout and window placement settle before geometry is read.
    QTest::qWait(200);

    EXPECT_EQ(form.size(), QSize(462, 389));
    EXPECT_EQ(form.focusWidget(), static_cast<QWidget*>(form.BitBtn1()));
    QRect screen = form.screen()->availableGeometry();
    // The frame must be centred horizontally on the available screen area within 20 pixels.
    EXPECT_LE(std::abs(form.frameGeometry().center().x() - screen.center().x()), 20);
    QRect client = form.rect();
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // Only the form's own components are checked: unnamed widgets, names starting lower-case
        // and separate windows are skipped.
        if (w->objectName().isEmpty() || !w->objectName().at(0).isUpper() || w->isWindow()) continue;
        if (w->objectName() == "Label7") continue;  // the progress text starts empty
        EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QRect r(w->mapTo(&form, QPoint(0, 0)), w->size());
        EXPECT_FALSE(r.isEmpty()) << w->objectName().toStdString();
        EXPECT_TRUE(client.contains(r)) << w->objectName().toStdString();
    }
    plat::TTreeViewBounds b = form.TreeView1()->Bounds();
    EXPECT_EQ(b.Width, 175);
    EXPECT_EQ(b.Height, 219);

    // The grab is saved as PNG in the working folder and read back; sampling every third pixel in
    // both directions and finding more than eight colours shows the window was actually drawn.
    QPixmap shot = form.screen()->grabWindow(form.winId());
    ASSERT_FALSE(shot.isNull());
    QString png = QDir::currentPath() + "/maker-window.png";
    ASSERT_TRUE(shot.save(png, "PNG"));
    QImage image(png);
    ASSERT_EQ(image.size(), QSize(462, 389));
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8) << "blank window";
}

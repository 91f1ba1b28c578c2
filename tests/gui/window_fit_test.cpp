// The window's first place on screens of every size, and the window itself on a small one.

#include "gui/base/window_fit.h"

#include <gtest/gtest.h>

#include <QScreen>
#include <QTest>

#include "gui/app/options_dlg.h"
#include "window_fixture.h"

namespace {

TEST(WindowFitTest, TheFirstGeometryStaysOnTheScreen) {
    struct Case {
        const char* name;
        QRect available;
        QSize wanted, minimum;
        QRect expected;
        QMargins frame = {};
    };
    const Case cases[] = {
        {"room to spare: centred", {0, 0, 1280, 900}, {990, 524}, {250, 195}, {145, 188, 990, 524}},
        {"scale 2 on 1920x1080: as wide as the screen", {0, 0, 960, 540}, {990, 524}, {250, 195},
         {0, 8, 960, 524}},
        {"too tall, below a top panel", {0, 27, 1024, 573}, {900, 700}, {250, 195},
         {62, 27, 900, 573}},
        {"second screen to the right", {1920, 0, 1024, 600}, {990, 524}, {250, 195},
         {1937, 38, 990, 524}},
        {"screen smaller than the minimum: top left in reach", {0, 20, 200, 150}, {990, 524},
         {250, 195}, {0, 20, 250, 195}},
        {"framed: title bar and borders on the screen too", {0, 0, 960, 540}, {960, 532},
         {250, 195}, {2, 23, 956, 515}, {2, 23, 2, 2}},
        {"framed with room to spare: centred with its frame", {0, 0, 1280, 900}, {990, 532},
         {250, 195}, {145, 195, 990, 532}, {2, 23, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FitToScreen(c.available, c.wanted, c.minimum, c.frame), c.expected);
    }
}

using SmallScreenTest = WindowTest;

// The offscreen screen (800x600) is narrower than the window wants, and the offscreen platform
// frames its windows: the window fits with its frame, and keeps its size on Connect and on every
// page.
TEST_F(SmallScreenTest, TheWindowFitsTheScreenAndKeepsItsSize) {
    Open({"vtmconnect", "debug"});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    ASSERT_LT(available.width(), window->sizeHint().width());
    EXPECT_TRUE(available.contains(window->frameGeometry())) << window->frameGeometry().width();

    const QSize first = window->size();
    ConnectToSimulator();
    for (int page = 0; page < window->Sheet()->PageCount(); ++page) {
        window->Sheet()->SetActivePage(page);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->size(), first) << page;
    }
}

}  // namespace

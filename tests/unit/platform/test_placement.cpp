// Where a window's frame goes: centred over its opener, kept on the screen's
// available area, its title bar on the screen when it is larger than that area.
#include "platform/ui/placement.h"

#include <gtest/gtest.h>

using qolva::ui::centredFramePos;

TEST(WindowPlacement, FrameCentredOverOpenerAndKeptOnScreen)
{
    const QRect screen(0, 0, 800, 600);
    const QRect belowPanel(0, 30, 800, 570); // a panel along the top edge
    struct Case {
        const char *what;
        QSize frame;
        QRect over;
        QRect area;
        QPoint expected;
    } cases[] = {
        {"centred over the opener", {200, 100}, {100, 100, 400, 300}, screen, {200, 200}},
        {"odd sizes keep the centre", {201, 101}, {101, 101, 401, 301}, screen, {201, 201}},
        {"opener at the right and bottom edges", {200, 100}, {700, 500, 300, 300}, screen, {600, 500}},
        {"opener off the screen to the left and top", {200, 100}, {-500, -400, 300, 200}, screen, {0, 0}},
        {"opener off the screen under a panel", {200, 100}, {-500, -400, 300, 200}, belowPanel, {0, 30}},
        {"no opener: centred on the area", {200, 100}, belowPanel, belowPanel, {300, 265}},
        {"wider than the area", {1000, 100}, {100, 100, 400, 300}, screen, {0, 200}},
        {"larger than the area: title bar inside", {1000, 700}, {300, 200, 400, 300}, belowPanel, {0, 30}},
        {"area not at the origin", {200, 100}, {2000, 0, 100, 100}, {1280, 0, 1024, 768}, {1950, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QPoint p = centredFramePos(c.frame, c.over, c.area);
        EXPECT_EQ(p.x(), c.expected.x());
        EXPECT_EQ(p.y(), c.expected.y());
    }
}

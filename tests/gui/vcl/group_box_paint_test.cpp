// The group box draws its own etched frame with the caption set into the top
// edge.
#include <QImage>

#include "Fixture.h"

namespace {

using GroupBoxPaint = VclTest;

bool AnyPixelNot(const QImage& image, const QRect& area, QRgb colour) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != colour) return true;
        }
    }
    return false;
}

TEST_F(GroupBoxPaint, EtchedFrameWithCaptionInTheTopEdge) {
    std::unique_ptr<TTestForm> form(NewForm<TTestForm>(Application));
    ShowActive(form.get());
    QWidget* group = vcl::WidgetOf(form->grp1);
    const QImage image = group->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette& colours = group->palette();
    const QRgb face = colours.color(QPalette::Window).rgb();
    const int middle = image.height() / 2;
    // Left edge: shadow line, then the light one inside it.
    EXPECT_EQ(image.pixel(0, middle), colours.color(QPalette::Mid).rgb());
    EXPECT_EQ(image.pixel(1, middle), colours.color(QPalette::Light).rgb());
    EXPECT_EQ(image.pixel(image.width() - 2, middle), colours.color(QPalette::Mid).rgb());
    const int top = group->fontMetrics().height() / 2;
    EXPECT_EQ(image.pixel(image.width() / 2 + 60, top), colours.color(QPalette::Mid).rgb());
    // The caption interrupts the top edge and is drawn in the text colour.
    const int caption = group->fontMetrics().horizontalAdvance(group->property("title").toString());
    EXPECT_TRUE(AnyPixelNot(image, QRect(8, 0, caption, group->fontMetrics().height()), face));
    EXPECT_NE(image.pixel(7, top), colours.color(QPalette::Mid).rgb());

    // A group without a caption keeps its top edge whole.
    const QImage plain =
        vcl::WidgetOf(form->grp2)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(plain.pixel(10, top), colours.color(QPalette::Mid).rgb());
}

}  // namespace

// The observation zone editor on one point slot, and the viewer's painting checked at a few
// pixels.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "gui/editing/obs_zone_edit.h"
#include "gui/editing/obs_zone_viewer.h"

namespace {

// Drives the zone editor through its child widgets, found by object name, and reads the results
// from the point slot it was opened on; the viewer is judged by pixels of an off-screen render.
// The editor works on the caller's slot itself, not on a copy, so each slot is declared before its
// editor and must outlive it. Angles are stored in tenths of a degree and shown in whole degrees:
// an A1 of 1800 reads "180".
sTaskPoint Point(std::uint32_t style, std::uint32_t r1, std::uint32_t a1, std::uint32_t r2 = 0,
                 std::uint32_t a2 = 0, bool line = false) {
    sTaskPoint p{};
    p.zone.SetStyle(style);
    p.zone.SetR1(r1);
    p.zone.SetA1(a1);
    p.zone.SetR2(r2);
    p.zone.SetA2(a2);
    p.zone.SetLineOnly(line);
    return p;
}

// Null when no line edit bears that name. Callers use the result unchecked, so the id must be that
// of a line edit, not of the list (2010) or the check box (2011).
QLineEdit* Field(QWidget& editor, int id) {
    return editor.findChild<QLineEdit*>(QStringLiteral("control%1").arg(id));
}

TEST(ObsZoneEditTest, OpensOnTheZoneAndDisablesWhatALineLeavesOut) {
    sTaskPoint cylinder = Point(ZONE_SYMMETRICAL, 500, 1800);
    CObsZoneEdit turn(nullptr, cylinder);
    EXPECT_EQ(turn.findChild<QComboBox*>("control2010")->currentText(), "Symetrical");
    EXPECT_EQ(Field(turn, 2019)->text(), "500");
    EXPECT_EQ(Field(turn, 2020)->text(), "180");
    // No placeholders in the fields, and each tells its unit beside it.
    for (const auto& [id, unit] : {std::pair{2019, "m"},
                                   {2020, "\u00B0"},
                                   {2021, "m"},
                                   {2022, "\u00B0"},
                                   {2018, "\u00B0"}}) {
        QLineEdit* field = Field(turn, id);
        EXPECT_FALSE(field->displayText().contains(QLatin1Char('_'))) << id;
        EXPECT_TRUE(field->inputMask().isEmpty()) << id;
        // The search covers everything under the field's parent, so a count of one means the field
        // shares its container with its own unit and nothing else. The assertion also keeps
        // front() off an empty list.
        const QList<QLabel*> beside = field->parentWidget()->findChildren<QLabel*>();
        ASSERT_EQ(beside.size(), 1) << id;
        EXPECT_EQ(beside.front()->text(), QString::fromUtf8(unit)) << id;
    }
    // Digits only, five for a distance.
    Field(turn, 2019)->setText(QString());
    // Typed key by key because setText passes by the validator. The letter is refused, 1 to 5 fill
    // the field, and 6 and 7 find no room.
    QTest::keyClicks(Field(turn, 2019), QStringLiteral("12a34567"));
    EXPECT_EQ(Field(turn, 2019)->text(), "12345");
    EXPECT_FALSE(turn.findChild<QCheckBox*>("control2011")->isChecked());
    EXPECT_TRUE(Field(turn, 2021)->isEnabled());

    sTaskPoint start = Point(ZONE_SYMMETRICAL, 3000, 1800, 0, 0, true);
    CObsZoneEdit line(nullptr, start);
    EXPECT_TRUE(line.findChild<QCheckBox*>("control2011")->isChecked());
    // A line keeps only its R1 (2019) and the maximum altitude (2017) open to editing.
    for (int id : {2020, 2021, 2022, 2018}) EXPECT_FALSE(Field(line, id)->isEnabled()) << id;
    for (int id : {2019, 2017}) EXPECT_TRUE(Field(line, id)->isEnabled()) << id;

    // click() acts as the user would. The slot's flag changes at once, with no OK, and the fields
    // come back.
    line.findChild<QCheckBox*>("control2011")->click();
    EXPECT_FALSE(start.zone.LineOnly());
    EXPECT_TRUE(Field(line, 2021)->isEnabled());
}

TEST(ObsZoneEditTest, WritesThroughSoCancelKeepsWhatWasApplied) {
    // Opening stores once: half degrees are cut, Style 6 (not in the list) becomes 0.
    sTaskPoint p = Point(6, 500, 455);
    // Point() has no parameter for A12. The 900 is a marker: opening, storing and cancelling must
    // all leave it as it is.
    p.zone.SetA12(900);
    {
        CObsZoneEdit editor(nullptr, p);
        EXPECT_EQ(editor.findChild<QComboBox*>("control2010")->currentIndex(), -1);
        // 455 is 45.5 degrees; the field holds 45, which goes back as 450.
        EXPECT_EQ(p.zone.A1(), 450u);
        EXPECT_EQ(p.zone.Style(), 0u);

        Field(editor, 2019)->setText("800");
        // setText never emits editingFinished, as Enter or leaving the field would, so the test
        // sends it by hand.
        emit Field(editor, 2019)->editingFinished();
        EXPECT_EQ(p.zone.R1(), 800u);
        // Max. alt and the direction wait for the next ApplyZone or OK.
        Field(editor, 2017)->setText("20000");
        editor.findChild<QComboBox*>("control2010")->setCurrentIndex(3);
        EXPECT_EQ(p.zone.MaxAlt(), 0u);
        editor.reject();
    }
    // Checked after the editor is destroyed, so a late store from its closing would show too. R1
    // keeps 800 because it was in the slot before the cancel.
    EXPECT_EQ(p.zone.R1(), 800u);
    EXPECT_EQ(p.zone.MaxAlt(), 0u);
    EXPECT_EQ(p.zone.A12(), 900u);

    CObsZoneEdit editor(nullptr, p);
    Field(editor, 2017)->setText("20000");
    // 999 degrees would be 9990 tenths; the store caps it at 1800, half a turn, just as it caps
    // the altitude of 20000 at 16383.
    Field(editor, 2022)->setText("999");
    editor.accept();
    EXPECT_EQ(p.zone.MaxAlt(), 16383u);
    EXPECT_EQ(p.zone.A2(), 1800u);
}

QImage Render(const sTaskPoint& point) {
    CObsZoneViewer viewer;
    // The viewer is given the address of the caller's point, which stays valid for the whole
    // render because the viewer is gone when this function returns.
    viewer.SetPoint(&point);
    viewer.resize(400, 300);  // centre (200, 150), outer radius 100
    QImage image(viewer.size(), QImage::Format_RGB32);
    viewer.render(&image);
    return image;
}

TEST(ObsZoneEditTest, ViewerPaintsTheZone) {
    const QRgb sky = ZONE_BACKGROUND;
    const QRgb zone = ZONE_FILL;
    const QRgb black = qRgb(0, 0, 0);
    struct Probe {
        int x, y;
        QRgb colour = ZONE_BACKGROUND;
    };
    struct Case {
        const char* what;
        sTaskPoint point;
        std::vector<Probe> probes;
    };
    // Probes are chosen by their distance from (200, 150). In the cylinder (260, 190) is 72 pixels
    // out and filled, while (305, 150) is 105 out and sky. In the sector (220, 180) lies 34
    // degrees off straight down, within the 45 of A1, but (250, 170) lies 68 degrees off. Its disc
    // has a radius of 5 pixels, 500 / 10000 of 100, so (197, 148), under 4 away, is filled.
    const Case cases[] = {
        {"cylinder",
         Point(ZONE_SYMMETRICAL, 500, 1800),
         {{0, 0, sky}, {260, 190, zone}, {140, 120, zone}, {200, 20, black}, {305, 150, sky}}},
        {"start line",
         Point(ZONE_SYMMETRICAL, 3000, 1800, 0, 0, true),
         {{0, 0, sky}, {150, 150, black}, {299, 150, black}, {150, 170, sky}, {200, 80, black}}},
        // A 90-degree sector of R1 opening downwards, a disc of a twentieth of it inside.
        {"sector over a small disc",
         Point(ZONE_SYMMETRICAL, 10000, 450, 500, 1800),
         {{0, 0, sky},
          {200, 230, zone},
          {220, 180, zone},
          {250, 170, sky},
          {197, 148, zone},
          {200, 140, black},
          {120, 150, sky}}},
    };
    for (const Case& c : cases) {
        const QImage image = Render(c.point);
        for (const Probe& p : c.probes) {
            // The mask drops the alpha byte, so only red, green and blue are compared.
            EXPECT_EQ(image.pixel(p.x, p.y) & 0xFFFFFF, p.colour & 0xFFFFFF)
                << c.what << " at " << p.x << "," << p.y;
        }
    }

    CObsZoneViewer empty;  // before the editor gives it a slot
    empty.resize(100, 100);
    QImage image(empty.size(), QImage::Format_RGB32);
    empty.render(&image);
    // The middle pixel is where a zone or its lines would show first; with no point set it must
    // stay background.
    EXPECT_EQ(image.pixel(50, 50) & 0xFFFFFF, sky & 0xFFFFFF);
}

}  // namespace

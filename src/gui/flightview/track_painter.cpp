/*
 * Draws a flight's track into a rectangle of a painter, with its course, scored route, labels,
 * legend and scale bar. PaintTrack runs it all: LayOutTrack places the boxes and picks the
 * rectangle the flight must fit, TrackMapping makes the step from metres to pixels out of it, and
 * the painting functions draw through that mapping. The layout must come first because the scale
 * depends on the room the boxes leave. The order of the painting calls decides what lies on top.
 * Nothing is remembered between calls, so the caller holds the zoom, the pan and the cursor.
 */
#include "gui/flightview/track_painter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <algorithm>
#include <array>

namespace {

constexpr double FIT_MARGIN_PX = 24;
// A point closer than this to the last one drawn adds nothing a pane can show.
constexpr double MIN_STEP_PX = 0.75;
constexpr double TRACK_WIDTH_PX = 1.6;
constexpr double MARK_SIZE_PX = 7;
constexpr double COURSE_POINT_PX = 5;
constexpr double LEGEND_MARGIN_PX = 8;
constexpr double LEGEND_PADDING_PX = 4;
// Used for the room LayOutTrack keeps and again for the bar PaintScaleBar draws; with two
// different shares the bar could outgrow its room.
constexpr double SCALE_BAR_SHARE = 0.25;
constexpr double SCALE_BAR_MIN_PX = 20;
constexpr double SCALE_BAR_TICK_PX = 5;
const QColor COURSE_COLOUR(120, 40, 160);
const QColor TAKE_OFF_COLOUR(20, 140, 40);
const QColor LANDING_COLOUR(200, 20, 20);
const QColor CURSOR_COLOUR(0, 0, 0);
const QColor ROUTE_COLOUR(0, 150, 150);
constexpr double ROUTE_WIDTH_PX = 2.2;
constexpr double ROUTE_POINT_PX = 4;
const QColor LABEL_BACKGROUND(250, 250, 246, 190);
const QString LABEL_SEPARATOR = QStringLiteral(" / ");
// The scale bar's longest label, for the room kept for it.
const QString SCALE_BAR_WIDEST = QStringLiteral("500 km");

// A closed route's gap ends are drawn without a mark or a name.
bool RoutePointMarked(const TrackRoute& route, std::size_t i) {
    // Of five points on a closed route, 0 and 4 are the gap's ends and 1 to 3 are marked.
    // PaintRoute and TrackLabels both ask here, so a name appears only beside a mark.
    return !route.closed || (i != 0 && i + 1 != route.points.size());
}

void PaintMark(QPainter& painter, QPointF at, const QColor& colour) {
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(colour);
    painter.drawRect(
        QRectF(at.x() - MARK_SIZE_PX / 2, at.y() - MARK_SIZE_PX / 2, MARK_SIZE_PX, MARK_SIZE_PX));
}

// Top to bottom as the legend shows them. The figures are only words here: the classes come with
// the track, so a change to their limits must be made in these texts too.
const std::array<std::pair<ClimbClass, const char*>, 5> LEGEND_ROWS = {{
    {ClimbClass::StrongClimb, "climb 2.5 m/s or more"},
    {ClimbClass::Climb, "climb"},
    {ClimbClass::Level, "level within 0.5 m/s"},
    {ClimbClass::Sink, "sink"},
    {ClimbClass::StrongSink, "sink 2.5 m/s or more"},
}};

// The layout sizes the legend's box by this and PaintLegend its text, so both must measure with
// the same font.
double LegendTextWidth(const QFontMetricsF& metrics) {
    double width = 0;
    for (const auto& [climb, text] : LEGEND_ROWS)
        width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(text)));
    return width;
}

void PaintLegend(QPainter& painter, const QRectF& box) {
    const QFontMetricsF metrics(painter.font());
    const double row = metrics.height();
    const double width = LegendTextWidth(metrics);
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);
    double y = box.top() + LEGEND_PADDING_PX;
    for (const auto& [climb, text] : LEGEND_ROWS) {
        const double x = box.left() + LEGEND_PADDING_PX;
        painter.setPen(QPen(ClimbColour(climb), 3, Qt::SolidLine, Qt::FlatCap));
        // The colour sample is as long as a row is high, which LayOutTrack counts in the box's
        // width.
        painter.drawLine(QPointF(x, y + row / 2), QPointF(x + row, y + row / 2));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(x + row + LEGEND_PADDING_PX, y, width, row), Qt::AlignVCenter,
                         QString::fromLatin1(text));
        y += row;
    }
}

// A bar in the bottom right corner of a 1, 2 or 5 length no longer than a quarter of the width.
void PaintScaleBar(QPainter& painter, const QRectF& area, const TrackMapping& mapping) {
    // In a pane 800 px wide at 0.008 px per metre a quarter is 200 px, or 25 km, so the bar stands
    // for 20 km and is 160 px long.
    const double metres = ScaleBarMetres(area.width() * SCALE_BAR_SHARE / mapping.PixelsPerMetre());
    const double length = metres * mapping.PixelsPerMetre();
    // Too short a bar cannot be read against the track, so none is drawn.
    if (metres <= 0 || length < SCALE_BAR_MIN_PX) return;
    const QString label = QString::fromStdString(DistanceText(metres));
    const QFontMetricsF metrics(painter.font());
    const double right = area.right() - LEGEND_MARGIN_PX;
    const double y = area.bottom() - LEGEND_MARGIN_PX;
    // The box hangs from the bottom right corner and is as wide as the bar or its label, whichever
    // is wider. The label lies above and the bar along the foot.
    const QRectF box(
        right - std::max(length, metrics.horizontalAdvance(label)) - 2 * LEGEND_PADDING_PX,
        y - metrics.height() - SCALE_BAR_TICK_PX - 2 * LEGEND_PADDING_PX,
        std::max(length, metrics.horizontalAdvance(label)) + 2 * LEGEND_PADDING_PX,
        metrics.height() + SCALE_BAR_TICK_PX + 2 * LEGEND_PADDING_PX);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);
    const double left = box.right() - LEGEND_PADDING_PX - length;
    const double barY = box.bottom() - LEGEND_PADDING_PX;
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(QPointF(left, barY), QPointF(left + length, barY));
    for (const double x : {left, left + length})
        painter.drawLine(QPointF(x, barY), QPointF(x, barY - SCALE_BAR_TICK_PX));
    // The rectangle is only as wide as the bar; TextDontClip lets a longer label be drawn whole.
    painter.drawText(QRectF(left, box.top() + LEGEND_PADDING_PX, length, metrics.height()),
                     Qt::AlignCenter | Qt::TextDontClip, label);
}

void PaintCourse(QPainter& painter, const TrackMapping& mapping, const FlightTrack& track) {
    if (track.course.empty()) return;
    QPolygonF legs;
    for (const CoursePoint& point : track.course) legs << mapping.ToPixels(point.x, point.y);
    painter.setPen(QPen(COURSE_COLOUR, 1.5, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(legs);
    // Back to a solid pen, or the rings round the points would be dashed like the legs. With no
    // brush set the rings stay open.
    painter.setPen(QPen(COURSE_COLOUR, 1.5));
    for (const QPointF& at : legs) painter.drawEllipse(at, COURSE_POINT_PX, COURSE_POINT_PX);
}

// Runs of points of one climb class as one polyline each: a pen change per segment would cost
// more than the drawing on a long flight.
void PaintLine(QPainter& painter, const TrackMapping& mapping, const FlightTrack& track) {
    QPolygonF run;
    ClimbClass runClass = ClimbClass::Level;
    // Draws the run but does not empty it; the caller clears it before starting the next. A run of
    // one point has no line to draw.
    const auto flush = [&] {
        if (run.size() >= 2) {
            painter.setPen(QPen(ClimbColour(runClass), TRACK_WIDTH_PX, Qt::SolidLine, Qt::RoundCap,
                                Qt::RoundJoin));
            painter.drawPolyline(run);
        }
    };
    QPointF last;
    for (std::size_t i = 0; i < track.Size(); ++i) {
        const QPointF at = mapping.ToPixels(track.x[i], track.y[i]);
        // A stretch takes the class of the point it ends at. With classes climb, climb, sink, sink
        // the first run holds points 0 and 1, and the second starts again at 1 and goes on to 3.
        // The class is tested before the distance, so a change of colour is not thinned away.
        if (i > 0 && track.climb[i] != runClass) {
            flush();
            // The new run starts where the old one ended, so the line stays whole.
            run.clear();
            run << last;
            runClass = track.climb[i];
        } else if (i == 0) {
            runClass = track.climb[0];
        } else if (i + 1 < track.Size() && std::abs(at.x() - last.x()) < MIN_STEP_PX &&
                   std::abs(at.y() - last.y()) < MIN_STEP_PX) {
            // The distance is from the last point kept, not the last one seen, so many tiny steps
            // add up until one is drawn. The final point is exempt, so the line reaches the
            // track's end.
            continue;
        }
        run << at;
        last = at;
    }
    // The last run has no change of class after it to draw it.
    flush();
}

// Over the track: the legs solid, a closed route's closing gap dashed, the turn points marked.
void PaintRoute(QPainter& painter, const TrackMapping& mapping, const TrackRoute& route) {
    QPolygonF points;
    for (const TrackMark& p : route.points) points << mapping.ToPixels(p.x, p.y);
    if (points.size() < 2) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ROUTE_COLOUR, ROUTE_WIDTH_PX, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const qsizetype last = points.size() - 1;
    if (route.closed) {
        // With five points `last` is 4 and mid(1, 3) takes points 1 to 3, which the polygon joins
        // into a triangle. The dashed gap runs between points 0 and 4, where the flight entered
        // and left the route.
        painter.drawPolygon(points.mid(1, last - 1));
        painter.setPen(QPen(ROUTE_COLOUR, ROUTE_WIDTH_PX, Qt::DashLine));
        painter.drawLine(points[0], points[last]);
    } else {
        painter.drawPolyline(points);
    }
    painter.setPen(QPen(ROUTE_COLOUR.darker(150), 1));
    painter.setBrush(ROUTE_COLOUR);
    for (qsizetype i = 0; i <= last; ++i) {
        if (!RoutePointMarked(route, std::size_t(i))) continue;
        painter.drawRect(QRectF(points[i].x() - ROUTE_POINT_PX, points[i].y() - ROUTE_POINT_PX,
                                2 * ROUTE_POINT_PX, 2 * ROUTE_POINT_PX));
    }
}

void PaintCaption(QPainter& painter, const QRectF& box, const QString& caption) {
    painter.setPen(QPen(ROUTE_COLOUR, 1));
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, caption);
}

void PaintLabels(QPainter& painter, const std::vector<TrackLabel>& labels) {
    const QFontMetricsF metrics(painter.font());
    for (const TrackLabel& label : labels) {
        // Over the lines a label stays legible.
        painter.fillRect(label.box, LABEL_BACKGROUND);
        // Text drawn at a point sits on its baseline, which lies one ascent below the box's top.
        QPointF at(label.box.left(), label.box.top() + metrics.ascent());
        // Part by part, as each keeps the colour of its own mark. The separators are those of
        // Text(), by which a joined label's box was measured.
        for (std::size_t i = 0; i < label.parts.size(); ++i) {
            if (i > 0) {
                painter.setPen(Qt::darkGray);
                painter.drawText(at, LABEL_SEPARATOR);
                at.rx() += metrics.horizontalAdvance(LABEL_SEPARATOR);
            }
            painter.setPen(label.parts[i].second);
            painter.drawText(at, label.parts[i].first);
            at.rx() += metrics.horizontalAdvance(label.parts[i].first);
        }
    }
}

// How far the whole flight can be drawn in `area` at zoom 1, pixels per metre.
double FitScale(const TrackBounds& b, const QRectF& area) {
    // A flight that stayed in one spot counts as a metre wide and high, which avoids a division by
    // zero, and the area left inside the margins as at least a pixel, which keeps the scale above
    // zero. 50 km by 20 km in 848 by 448 px allows 0.016 and 0.02 px per metre; the smaller is
    // taken, so both directions fit.
    const double width = std::max(1.0, double(b.maxX) - b.minX);
    const double height = std::max(1.0, double(b.maxY) - b.minY);
    return std::min(std::max(1.0, area.width() - 2 * FIT_MARGIN_PX) / width,
                    std::max(1.0, area.height() - 2 * FIT_MARGIN_PX) / height);
}

}  // namespace

QColor ClimbColour(ClimbClass climb) {
    // Indexed by the enum's own value, so the colours must stay in the order of ClimbClass.
    static const std::array<QColor, 5> COLOURS = {
        QColor(20, 70, 200),    // strong sink
        QColor(90, 160, 235),   // sink
        QColor(120, 120, 120),  // level
        QColor(245, 150, 30),   // climb
        QColor(215, 25, 25),    // strong climb
    };
    return COLOURS[std::size_t(climb)];
}

TrackMapping::TrackMapping(const FlightTrack& track, const QRectF& area,
                           const TrackViewState& view) {
    const TrackBounds& b = track.bounds;
    // Widened before the sum, so that adding two floats loses nothing.
    centreX_ = (double(b.minX) + b.maxX) / 2;
    centreY_ = (double(b.minY) + b.maxY) / 2;
    scale_ = FitScale(b, area) * view.zoom;
    // The middle of the flight's bounds lands here. The pan is in pixels and is not scaled by the
    // zoom.
    origin_ = area.center() + view.pan;
}

QPointF TrackMapping::ToPixels(float x, float y) const {
    // Metres grow to the north and pixels downwards, so y is turned over. With the centre at (0,
    // 0), 0.01 px per metre and the origin at (400, 300), the point (1000, 2000) lands at (410,
    // 280).
    return origin_ + QPointF((x - centreX_) * scale_, (centreY_ - y) * scale_);
}

TrackViewState TrackMapping::ZoomedAt(const TrackViewState& view, const QRectF& area, QPointF pixel,
                                      double factor) {
    // Keeps what lies under `pixel` in its place. With no pan, a pixel 100 right of the centre and
    // a factor of 2, the new pan is -100: the point, now 200 from the flight's middle, is again
    // 100 from the centre. `area` must be the rectangle the mapping was made with, which in
    // PaintTrack is the layout's fit. The zoom is not limited here.
    const QPointF fromCentre = pixel - area.center();
    return {view.zoom * factor, fromCentre - (fromCentre - view.pan) * factor};
}

TrackLayout LayOutTrack(const QFontMetricsF& metrics, const QRectF& area, const FlightTrack& track,
                        const TrackRoute* route) {
    TrackLayout layout;
    const double row = metrics.height();
    // The widest text, a sample one row long, and padding before, between and after them.
    const double legendWidth = LegendTextWidth(metrics) + row + 3 * LEGEND_PADDING_PX;
    const double legendHeight = LEGEND_ROWS.size() * row + 2 * LEGEND_PADDING_PX;
    // A pane too small to spare the room shows the track alone.
    if (legendWidth * 3 <= area.width() && legendHeight * 3 <= area.height())
        layout.legend =
            QRectF(area.left() + LEGEND_MARGIN_PX, area.bottom() - LEGEND_MARGIN_PX - legendHeight,
                   legendWidth, legendHeight);
    if (route) {
        const double width = metrics.horizontalAdvance(route->caption) + 2 * LEGEND_PADDING_PX;
        layout.caption = QRectF(area.right() - LEGEND_MARGIN_PX - width,
                                area.top() + LEGEND_MARGIN_PX, width, row + 2 * LEGEND_PADDING_PX);
    }
    // The bar's true length follows from the scale, and the scale from this layout, so room is
    // kept for the longest bar and the widest label. PaintScaleBar draws its own box inside it.
    const double barWidth =
        std::max(area.width() * SCALE_BAR_SHARE, metrics.horizontalAdvance(SCALE_BAR_WIDEST)) +
        2 * LEGEND_PADDING_PX;
    const double barHeight = row + SCALE_BAR_TICK_PX + 2 * LEGEND_PADDING_PX;
    layout.scaleBar = QRectF(area.right() - LEGEND_MARGIN_PX - barWidth,
                             area.bottom() - LEGEND_MARGIN_PX - barHeight, barWidth, barHeight);

    // Each box is cleared by a band along the side it sits at, or one along its end; of all the
    // choices the one that draws the flight largest wins.
    std::vector<QRectF> boxes = {layout.scaleBar};
    if (layout.legend) boxes.push_back(*layout.legend);
    if (layout.caption) boxes.push_back(*layout.caption);
    double bestScale = -1;
    // Bit i of `choice` clears box i by a band across the area when set, or by one down its side
    // when not. Three boxes make eight choices; choice 5 is binary 101 and clears the first and
    // third by rows and the second by a column.
    for (unsigned choice = 0; choice < (1u << boxes.size()); ++choice) {
        QRectF fit = area;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const QRectF& box = boxes[i];
            const bool byRow = (choice >> i) & 1u;
            // The box's centre tells which edge the band is cut from. Taking the larger or smaller
            // edge lets two boxes on one side share a band instead of adding up.
            if (byRow && box.center().y() < area.center().y()) {
                fit.setTop(std::max(fit.top(), box.bottom()));
            } else if (byRow) {
                fit.setBottom(std::min(fit.bottom(), box.top()));
            } else if (box.center().x() < area.center().x()) {
                fit.setLeft(std::max(fit.left(), box.right()));
            } else {
                fit.setRight(std::min(fit.right(), box.left()));
            }
        }
        // Measured at zoom 1 and without the pan, so the layout holds still while the view is
        // zoomed or moved.
        const double scale = FitScale(track.bounds, fit);
        // Scales are above zero, so the first choice sets the fit, and on a tie the earlier choice
        // stays.
        if (scale > bestScale) {
            bestScale = scale;
            layout.fit = fit;
        }
    }
    return layout;
}

QString TrackLabel::Text() const {
    QString text;
    for (const auto& [part, colour] : parts) text += (text.isEmpty() ? "" : LABEL_SEPARATOR) + part;
    return text;
}

std::vector<TrackLabel> TrackLabels(const QFontMetricsF& metrics, const TrackMapping& mapping,
                                    const FlightTrack& track, const TrackRoute* route,
                                    const QRectF& area) {
    // The order of the calls below matters: a label placed earlier keeps its spot and a later one
    // that meets it joins its text. The course's names go below their points and the others above,
    // so fewer of them meet.
    std::vector<TrackLabel> labels;
    // Whether each label's first mark is in the area: a mark zoomed out of sight keeps its label
    // beside it, out of sight too.
    std::vector<bool> anchored;
    // The upper limit is held at or above the lower one, as std::clamp requires. A label larger
    // than the area then starts at its left or top edge.
    const auto keepInArea = [&](QRectF& box) {
        box.moveLeft(
            std::clamp(box.left(), area.left(), std::max(area.left(), area.right() - box.width())));
        box.moveTop(
            std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() - box.height())));
    };
    // `offset` is from the mark to the start of the text's baseline, or to its end growing left.
    const auto add = [&](QPointF mark, QPointF offset, bool growsLeft, const QString& text,
                         const QColor& colour) {
        // A nameless point must not leave an empty box, or a separator with nothing after it.
        if (text.isEmpty()) return;
        const double width = metrics.horizontalAdvance(text);
        // From the baseline to the box's corner. For a mark at (200, 100), an offset of (-7,
        // -3.5), a width of 50 and an ascent of 10, a label growing left gets its corner at (143,
        // 86.5).
        const QPointF at = mark + offset - QPointF(growsLeft ? width : 0, metrics.ascent());
        QRectF box(at, QSizeF(width, metrics.height()));
        // Moved in before it meets the others, so that a label moved onto another joins it.
        if (area.contains(mark)) keepInArea(box);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            TrackLabel& label = labels[i];
            if (!label.box.intersects(box)) continue;
            // Added before measuring, so that Text() holds the new part and its separator. The box
            // then grows on the side away from its first mark.
            label.parts.emplace_back(text, colour);
            const double grown = metrics.horizontalAdvance(label.Text()) - label.box.width();
            if (label.growsLeft) {
                label.box.setLeft(label.box.left() - grown);
            } else {
                label.box.setRight(label.box.right() + grown);
            }
            if (anchored[i]) keepInArea(label.box);
            return;
        }
        labels.push_back({box, {{text, colour}}, growsLeft});
        // Kept in step with `labels`, as the loop above reads both by one index.
        anchored.push_back(area.contains(mark));
    };
    // The take-off's label goes left of its mark and the landing's right, as both are often at
    // the home field.
    if (track.takeOff)
        add(mapping.ToPixels(track.takeOff->x, track.takeOff->y),
            {-MARK_SIZE_PX, -MARK_SIZE_PX / 2}, true, QStringLiteral("Take-off"),
            TAKE_OFF_COLOUR.darker(130));
    if (track.landing)
        add(mapping.ToPixels(track.landing->x, track.landing->y), {MARK_SIZE_PX, -MARK_SIZE_PX / 2},
            false, QStringLiteral("Landing"), LANDING_COLOUR.darker(130));
    if (route) {
        for (std::size_t i = 0; i < route->points.size(); ++i) {
            if (!RoutePointMarked(*route, i)) continue;
            add(mapping.ToPixels(route->points[i].x, route->points[i].y),
                {ROUTE_POINT_PX + 2, -ROUTE_POINT_PX - 2}, false, route->names[i],
                ROUTE_COLOUR.darker(150));
        }
    }
    // Names are the file's bytes; recorders write Latin-1.
    for (const CoursePoint& point : track.course)
        add(mapping.ToPixels(point.x, point.y), {COURSE_POINT_PX + 2, COURSE_POINT_PX + 12}, false,
            QString::fromStdString(IgcTextUtf8(point.name)), COURSE_COLOUR);
    return labels;
}

void PaintTrack(QPainter& painter, const QRectF& area, const FlightTrack& track,
                const TrackViewState& view, std::optional<std::size_t> cursor,
                const TrackRoute* route, const TrackUnderlay& underlay) {
    painter.save();
    painter.fillRect(area, TRACK_BACKGROUND);
    // A zoomed track runs far outside the area and must not paint over what lies beside it.
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painting functions measure with the painter's font again, so the font must stay the same
    // until the end or the text no longer fits its boxes.
    const QFontMetricsF metrics(painter.font());
    const TrackLayout layout = LayOutTrack(metrics, area, track, route);
    const TrackMapping mapping(track, layout.fit, view);
    // Above the background and below the flight. It gets the same mapping, so what it draws in the
    // track's metres falls in place.
    if (underlay) underlay(painter, mapping);
    PaintCourse(painter, mapping, track);
    PaintLine(painter, mapping, track);
    if (track.takeOff)
        PaintMark(painter, mapping.ToPixels(track.takeOff->x, track.takeOff->y), TAKE_OFF_COLOUR);
    if (track.landing)
        PaintMark(painter, mapping.ToPixels(track.landing->x, track.landing->y), LANDING_COLOUR);
    if (route) PaintRoute(painter, mapping, *route);
    PaintLabels(painter, TrackLabels(metrics, mapping, track, route, area));
    if (layout.legend) PaintLegend(painter, *layout.legend);
    // With neither a track nor a course there is nothing to measure.
    if (track.Size() > 0 || !track.course.empty()) PaintScaleBar(painter, area, mapping);
    if (route && layout.caption) PaintCaption(painter, *layout.caption, route->caption);
    // An index past the track's end draws no cursor. Drawn last, it stays in sight over labels and
    // boxes.
    if (cursor && *cursor < track.Size()) {
        const QPointF at = mapping.ToPixels(track.x[*cursor], track.y[*cursor]);
        painter.setPen(QPen(CURSOR_COLOUR, 2));
        painter.setBrush(Qt::white);
        painter.drawEllipse(at, MARK_SIZE_PX, MARK_SIZE_PX);
    }
    painter.restore();
}

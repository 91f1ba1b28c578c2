/*
 * Prepares the airspaces of a finished check for drawing in two stages. The first projects the
 * outlines into the track's metres, drops the distant ones and puts the infringed ones last. The
 * second only maps metres to pixels and draws in the given order, so it can be repeated at another
 * scale without the check.
 */
#include "gui/flightview/airspace_layer.h"

#include <QPainter>
#include <algorithm>
#include <string_view>

#include "core/flights/flight_figures.h"

namespace {

constexpr int FILL_ALPHA = 40;
constexpr int INFRINGED_FILL_ALPHA = 70;
constexpr double LINE_PX = 1.2;
constexpr double INFRINGED_LINE_PX = 2.5;

}  // namespace

// The class must match exactly, including case; one not in the table gets grey.
QColor AirspaceClassColour(const std::string& airspaceClass) {
    // The colours of the usual charts: controlled blue, restricted and danger red-brown,
    // prohibited red, radio and transponder zones green, gliding areas yellow.
    struct Entry {
        std::string_view airspaceClass;
        QColor colour;
    };
    static const Entry COLOURS[] = {
        {"A", QColor(0, 60, 160)},    {"B", QColor(0, 60, 160)},     {"C", QColor(20, 90, 200)},
        {"D", QColor(40, 110, 220)},  {"CTR", QColor(40, 110, 220)}, {"E", QColor(90, 140, 200)},
        {"F", QColor(110, 150, 190)}, {"G", QColor(130, 160, 180)},  {"R", QColor(170, 70, 40)},
        {"Q", QColor(170, 70, 40)},   {"P", QColor(200, 30, 30)},    {"TMZ", QColor(40, 140, 70)},
        {"RMZ", QColor(40, 140, 70)}, {"GP", QColor(200, 160, 0)},   {"W", QColor(200, 160, 0)},
    };
    for (const Entry& entry : COLOURS)
        if (entry.airspaceClass == airspaceClass) return entry.colour;
    return QColor(120, 120, 120);
}

TrackAirspaces MakeTrackAirspaces(const FlightTrack& track, const FlightAirspaceCheck& check) {
    TrackAirspaces shapes;
    if (!check.checker) return shapes;
    const std::vector<Airspace>& airspaces = check.checker->Airspaces();
    // One flag per airspace, indexed like the checker's list, so several infringements of one
    // airspace still give one shape. Entries whose height was not checked leave the flag unset,
    // and the shape keeps its class colour.
    std::vector<bool> infringed(airspaces.size(), false);
    for (const Infringement& entry : check.report.infringements)
        if (entry.heightChecked) infringed[entry.airspace] = true;
    const TrackBounds& near = track.bounds;
    for (std::size_t index = 0; index < airspaces.size(); ++index) {
        const Airspace& airspace = airspaces[index];
        TrackAirspace shape;
        // Starts inside out, so the first point sets all four sides. An airspace without points
        // stays that way and is dropped by the test below.
        TrackBounds box{1e30f, 1e30f, -1e30f, -1e30f};
        for (const AirspacePoint& point : airspace.boundary) {
            const TrackMark mark = track.Project(point.latitude, point.longitude);
            box = {std::min(box.minX, mark.x), std::min(box.minY, mark.y),
                   std::max(box.maxX, mark.x), std::max(box.maxY, mark.y)};
            shape.boundary.push_back(mark);
        }
        // Compares boxes, not outlines. With the track's minX at 0, a box ending at -19000 stays
        // and one ending at -21000 goes.
        if (box.maxX < near.minX - AIRSPACE_NEAR_TRACK_M ||
            box.minX > near.maxX + AIRSPACE_NEAR_TRACK_M ||
            box.maxY < near.minY - AIRSPACE_NEAR_TRACK_M ||
            box.minY > near.maxY + AIRSPACE_NEAR_TRACK_M)
            continue;
        shape.name = QString::fromStdString(IgcTextUtf8(airspace.name));
        shape.colour = AirspaceClassColour(airspace.airspaceClass);
        shape.infringed = infringed[index];
        shapes.push_back(std::move(shape));
    }
    // Stable, so within each of the two groups the shapes keep the checker's order.
    std::stable_partition(shapes.begin(), shapes.end(),
                          [](const TrackAirspace& shape) { return !shape.infringed; });
    return shapes;
}

void PaintAirspaces(QPainter& painter, const TrackMapping& mapping, const TrackAirspaces& shapes) {
    // Keeps the pen and brush set here from leaking into what is painted next.
    painter.save();
    for (const TrackAirspace& shape : shapes) {
        QPolygonF polygon;
        polygon.reserve(qsizetype(shape.boundary.size()));
        for (const TrackMark& mark : shape.boundary) polygon << mapping.ToPixels(mark.x, mark.y);
        QColor line = shape.infringed ? INFRINGED_AIRSPACE_COLOUR : shape.colour;
        QColor fill = line;
        // Only the fill is made translucent; the line keeps the full colour, and overlapping areas
        // stay visible through each other.
        fill.setAlpha(shape.infringed ? INFRINGED_FILL_ALPHA : FILL_ALPHA);
        painter.setPen(QPen(line, shape.infringed ? INFRINGED_LINE_PX : LINE_PX));
        painter.setBrush(fill);
        painter.drawPolygon(polygon);
        if (!shape.infringed) continue;
        // The name at the top of the outline, where the track seldom runs along.
        const QRectF bounds = polygon.boundingRect();
        // The box sits one text height above the outline and is as wide as the outline.
        // TextDontClip lets a name longer than a narrow airspace run out on both sides.
        painter.drawText(QRectF(bounds.left(), bounds.top() - painter.fontMetrics().height(),
                                bounds.width(), painter.fontMetrics().height()),
                         Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, shape.name);
    }
    painter.restore();
}

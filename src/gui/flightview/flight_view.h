#pragma once
// The flight view, the front door of its room. It offers:
//  - OpenFlightView: the window's view of an IGC file (the track with the declared course and
//    the best contest route, the barogram under a cursor, the figures, the seal, the upload);
//  - RenderFlightPicture (flight_picture.h): the same flight as one picture, what `vtm
//    igc-plot` writes through vtm-igc-plot;
//  - TrackRoute, MakeTrackRoute and ScoreCaption (track_route.h): a contest route over a track
//    and the caption of its score.
// The painter, the barogram and the panes behind them are the room's own.

#include <QString>

#include "gui/flightview/flight_picture.h"
#include "gui/flightview/track_route.h"

class CFlightViewDlg;
class DialogInterface;
class FlightUploads;
class QWidget;
struct SealKeys;

// Reads the file and shows its view, modeless; a file that cannot be read is a warning instead.
// `uploads` (null: none) offers Upload to contest.
CFlightViewDlg* OpenFlightView(QWidget* parent, const QString& path, const SealKeys& keys,
                               DialogInterface& dialogs, FlightUploads* uploads = nullptr);

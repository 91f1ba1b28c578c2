#pragma once
// The waypoint editor: one waypoint record edited in place. OK writes the fields into the
// record, Cancel writes nothing; "Show in Google Maps" opens the typed position on a web map.

#include <QDialog>

#include "core/records/coordinates.h"
#include "core/records/store.h"

class DialogInterface;
class QLineEdit;
class QPlainTextEdit;

// The profile entry (section "Config") naming the web map service, "https://host[:port]".
inline constexpr char PROFILE_MAP_HOST[] = "MapHost";

class CWptEditor : public QDialog {
    Q_OBJECT
public:
    // `dialogs` opens the map address.
    CWptEditor(QWidget* parent, CUPWaypoint& record, DialogInterface& dialogs);

    // The map address of the position in the fields, with the profile's map host.
    QString MapAddressOfFields() const;

    // Writes the fields into the record and closes; a field that holds no possible value (no
    // name, degrees beyond 90 or 180, minutes of 60 or more) is marked and named in a warning,
    // and the dialog stays open.
    void accept() override;

    // The name of the warning mark a field that holds no possible value shows.
    static constexpr char INVALID_MARK[] = "invalidMark";

private:
    ParsedCoordinate FieldLatitude() const;
    ParsedCoordinate FieldLongitude() const;
    // Shows the warning mark with `problem` as its tip, or hides it when `problem` is empty.
    void MarkField(QLineEdit& field, const QString& problem);

    CUPWaypoint& record_;
    DialogInterface& dialogs_;
    QLineEdit* name_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* code_;
    QLineEdit* country_;
    QLineEdit* elevation_;
    QPlainTextEdit* description_;
};

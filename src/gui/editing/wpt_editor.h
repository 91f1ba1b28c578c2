#pragma once
// The waypoint editor: one waypoint record edited in place. OK writes the fields into the
// record, Cancel writes nothing; "Show in Google Maps" opens the typed position on a web map.

#include <QDialog>

#include "records/store.h"

class DialogInterface;
class QLineEdit;
class QPlainTextEdit;

// The profile entry (section "Config") naming the web map service, "https://host[:port]".
inline constexpr char PROFILE_MAP_HOST[] = "MapHost";

class CWptEditor : public QDialog {
    Q_OBJECT
public:
    // `dialogs` opens the map address.
    CWptEditor(QWidget* parent, __CUPWaypoint& record, DialogInterface& dialogs);

    // The map address of the position in the fields, with the profile's map host.
    QString MapAddressOfFields() const;

    void accept() override;

private:
    float FieldLatitude() const;
    float FieldLongitude() const;

    __CUPWaypoint& record_;
    DialogInterface& dialogs_;
    QLineEdit* name_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* code_;
    QLineEdit* country_;
    QLineEdit* elevation_;
    QPlainTextEdit* description_;
};

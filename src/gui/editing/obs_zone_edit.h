#pragma once
// The observation zone editor: the zone of one task point, written into the slot whenever a
// field is left or "Line only" is used, and again on OK. Cancel does not undo what was written.

#include <QDialog>
#include <array>

#include "core/records/declaration.h"

class CObsZoneViewer;
class QCheckBox;
class QComboBox;
class QLineEdit;
struct ZoneEntries;

class CObsZoneEdit : public QDialog {
    Q_OBJECT
public:
    // Opening already stores the fields once (whole degrees, a direction for a zone without).
    CObsZoneEdit(QWidget* parent, sTaskPoint& point);

    CObsZoneViewer* Viewer() const { return viewer_; }

    void accept() override;

private:
    ZoneEntries Entries() const;
    // Fields to slot, repaint, and the fields "Line only" leaves without meaning disabled.
    void ApplyZone();

    sTaskPoint& point_;
    CObsZoneViewer* viewer_;
    QCheckBox* lineOnly_;
    QComboBox* direction_;
    QLineEdit* maxAlt_;
    QLineEdit* angle_;
    QLineEdit* radius1_;
    QLineEdit* angle1_;
    QLineEdit* radius2_;
    QLineEdit* angle2_;
};

// The zone editor as the point actions run it: true after OK.
bool EditZoneInDialog(QWidget* parent, sTaskPoint& point);

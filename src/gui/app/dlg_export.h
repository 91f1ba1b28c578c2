#pragma once
// The export dialog: which files go to the recorder's drive or a pen drive.

#include <QDialog>
#include <memory>

#include "core/records/export.h"

class QCheckBox;

namespace Ui {
class DlgExport;
}

class CDlgExport : public QDialog {
    Q_OBJECT
public:
    enum ControlId : int {
        ID_SETTINGS = 2011,
        ID_TASK_A = 2012,
        ID_TASK_B = 2013,
        ID_DEBUG = 2014,
    };

    // "Debug settings" is offered only in debug mode.
    CDlgExport(QWidget* parent, bool debugMode);
    ~CDlgExport() override;

    QCheckBox* Box(int id) const;
    // What OK took from the boxes; all clear before.
    const ExportFlags& Flags() const { return flags_; }

    void accept() override;

private:
    std::unique_ptr<Ui::DlgExport> ui_;
    bool debugMode_;
    ExportFlags flags_;
};

/*
 * Shows the export check boxes and copies their state into the flags when OK is pressed. Callers
 * read Flags after exec reports acceptance.
 */
#include "gui/app/dlg_export.h"

#include <QCheckBox>

#include "gui/base/window_fit.h"
#include "ui_dlg_export.h"

CDlgExport::CDlgExport(QWidget* parent, bool debugMode)
    : QDialog(parent), ui_(std::make_unique<Ui::DlgExport>()), debugMode_(debugMode) {
    ui_->setupUi(this);
    ui_->control2014->setVisible(debugMode_);
    // The boxes alone make it narrower than its title bar needs.
    setFixedSize(sizeHint().expandedTo(QSize(CaptionWidth(*this), 0)));
}

CDlgExport::~CDlgExport() = default;

// Looks the box up by object name, so 2012 finds "control2012"; an id without a box gives null.
QCheckBox* CDlgExport::Box(int id) const {
    return findChild<QCheckBox*>(QStringLiteral("control%1").arg(id));
}

void CDlgExport::accept() {
    flags_.settings = ui_->control2011->isChecked();
    flags_.taskA = ui_->control2012->isChecked();
    flags_.taskB = ui_->control2013->isChecked();
    // The hidden box cannot turn this on outside debug mode, whatever its checked state.
    flags_.debug = debugMode_ && ui_->control2014->isChecked();
    QDialog::accept();
}

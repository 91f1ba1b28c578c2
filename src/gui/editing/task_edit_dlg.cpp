/*
 * Edits a working copy of one stored task, or a new task, with a name edit and the shared point
 * list. The constructor fills working_ and binds the list to it, so the point actions change only
 * this copy. The stored tasks are handed over in accept alone, where AcceptTask receives the list,
 * the index, the copy and the typed name; cancelling therefore leaves them as they were.
 */
#include "gui/editing/task_edit_dlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/common/field_text.h"
#include "core/editing/task_list.h"
#include "core/records/store.h"
#include "gui/base/dialog_interface.h"
#include "gui/base/icon_button.h"
#include "gui/editing/point_list_widget.h"

namespace {

constexpr int NAME_LIMIT = 30;

// Outlives each dialog, as the list's model requires of its columns.
const PointColumnSpecs EDITOR_COLUMNS = {{
    {"Point", Qt::AlignRight, 80},
    {"Name", Qt::AlignLeft, 150},
    {"Latitude", Qt::AlignHCenter, 120},
    {"Longitude", Qt::AlignHCenter, 120},
    {"Distance (km)", Qt::AlignHCenter, 100},
    {"Course", Qt::AlignHCenter, 60},
    {"OZ", Qt::AlignLeft, 120},
}};

}  // namespace

CTaskEditDlg::CTaskEditDlg(QWidget* parent, WaypointStore& store, int taskIndex,
                           DialogInterface& dialogs)
    : QDialog(parent), store_(store), dialogs_(dialogs), taskIndex_(taskIndex) {
    setWindowTitle(QStringLiteral("Task editor"));
    // With three tasks, 0 to 2 open a copy of that task. An index of -1 or 3 starts a new one:
    // taskIndex_ becomes -1, which is what AcceptTask later receives, and the empty points get
    // their default zones.
    if (taskIndex_ >= 0 && std::size_t(taskIndex_) < store_.tasks.size())
        working_ = *store_.tasks[std::size_t(taskIndex_)];
    else {
        taskIndex_ = -1;
        ApplyDefaultZones(working_);
    }

    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("control%1").arg(ID_NAME));
    name_->setMaxLength(NAME_LIMIT);
    const std::string name = FieldText(working_.taskName);
    name_->setText(QString::fromLatin1(name.data(), qsizetype(name.size())));
    auto* label = new QLabel(QStringLiteral("Task name:"), this);
    label->setBuddy(name_);

    auto* editPoint = MakeIconButton(this, ID_EDIT_POINT, ICON_POINT_EDIT,
                                     QStringLiteral("Edit selected waypoint"));
    auto* addPoint =
        MakeIconButton(this, ID_ADD_POINT, ICON_POINT_ADD, QStringLiteral("Add new waypoint"));
    auto* deletePoint = MakeIconButton(this, ID_DELETE_POINT, ICON_POINT_DELETE,
                                       QStringLiteral("Delete selected waypoint"));
    auto* editZone = MakeIconButton(this, ID_EDIT_ZONE, ICON_ZONE_EDIT,
                                    QStringLiteral("Edit observation zone"));

    list_ = new CPointList(EDITOR_COLUMNS, this);
    list_->setObjectName(QStringLiteral("control%1").arg(ID_LIST));
    // The list keeps this pointer, so working_ must stay a member of the dialog and not become a
    // local. Record and services are set before the list is filled and the buttons are connected.
    list_->SetRecord(&working_);
    list_->SetServices(&dialogs_, &store_);
    list_->FillPointList();

    connect(addPoint, &QToolButton::clicked, list_, &CPointList::AddPointWaypoint);
    connect(deletePoint, &QToolButton::clicked, list_, &CPointList::DeletePoint);
    connect(editPoint, &QToolButton::clicked, list_, &CPointList::EditSelectedWaypoint);
    // Unlike on the declaration page, the row is selected again after OK.
    connect(editZone, &QToolButton::clicked, this,
            [this] { list_->EditPointZone(list_->SelectedRow(), true); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // OK goes to the overriding accept, so it can be refused and the dialog stays open.
    connect(buttons, &QDialogButtonBox::accepted, this, &CTaskEditDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTaskEditDlg::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(name_, 1);
    top->addSpacing(12);
    for (QToolButton* button : {editPoint, addPoint, deletePoint, editZone})
        top->addWidget(button);
    top->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(760, 420);
}

QToolButton* CTaskEditDlg::Button(int id) const {
    return findChild<QToolButton*>(QStringLiteral("control%1").arg(id));
}

void CTaskEditDlg::accept() {
    // Held in a named variable because the string view passed to AcceptTask points into its bytes.
    const QByteArray name = name_->text().toLatin1();
    // A refusal shows the message about the empty name and returns before QDialog::accept, so the
    // user can correct the name with all point changes still in place. The caller sees Accepted
    // only after AcceptTask has succeeded.
    if (!AcceptTask(store_.tasks, taskIndex_, working_,
                    std::string_view(name.constData(), std::size_t(name.size())))) {
        dialogs_.ShowMessage(this, QString::fromLatin1(EMPTY_TASK_NAME_MESSAGE));
        return;
    }
    QDialog::accept();
}

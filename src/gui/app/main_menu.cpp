/*
 * Builds the menu bar from one table and turns each chosen item into a CommandTriggered signal
 * with the item's command id, which the window receives in the same slot as the toolbar's. The
 * actions are also kept by id, so that the window can enable and disable them as the connection
 * changes.
 */
#include "gui/app/main_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>
#include <cstring>

#include "gui/app/my_toolbar.h"

MainMenu::MainMenu(QMenuBar& bar, QObject* parent) : QObject(parent) {
    struct Item {
        const char* menu;
        int id;
        const char* text;
        QKeySequence shortcut;
    };
    // The toolbar's Download and Upload act on the page shown, as the buttons do.
    const Item ITEMS[] = {
        {"&File", ID_CONNECT, "&Connect FR ...", {}},
        {"&File", ID_DISCONNECT, "&Disconnect", {}},
        {"&File", ID_DOWNLOAD, "Do&wnload from FR", QKeySequence(Qt::Key_F5)},
        {"&File", ID_UPLOAD, "&Upload to FR", QKeySequence(Qt::CTRL | Qt::Key_U)},
        {"&File", ID_VALIDATE_IGC, "&Validate IGC file ...", {}},
        {"&File", ID_OPEN_IGC, "&Open IGC file ...", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"&File", ID_UPLOAD_CONTEST, "Upload to con&test ...",
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
        {"&File", ID_LOGBOOK, "&Logbook ...", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"&File", ID_EXIT, "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"&Edit", ID_WAYPOINTS, "&Waypoints", {}},
        {"&Edit", ID_TASKS, "&Tasks", {}},
        {"&Edit", ID_SHOW_CONFIG_DIR, "Show &config directory ...", {}},
        {"&Program", ID_ABOUT, "&About...", {}},
    };
    QMenu* menu = nullptr;
    const char* menuName = nullptr;
    for (const Item& item : ITEMS) {
        // A menu begins where the name differs from the row before, so rows of one menu must stand
        // together: an &Edit row between two &File rows would make a second File menu.
        if (!menuName || std::strcmp(menuName, item.menu) != 0) {
            menuName = item.menu;
            menu = bar.addMenu(QString::fromLatin1(item.menu));
        }
        QAction* action = menu->addAction(QString::fromLatin1(item.text));
        // Shown beside the item, and working wherever the focus is in the window.
        action->setShortcut(item.shortcut);
        // Copied for the lambda, as the table is gone once the constructor returns.
        const int id = item.id;
        connect(action, &QAction::triggered, this, [this, id] { emit CommandTriggered(id); });
        actions_.emplace_back(id, action);
    }
}

// Null for an id without a row, such as ID_EXPORT. The window uses the answers for connect,
// disconnect, download and upload unchecked, so those rows must stay.
QAction* MainMenu::Action(int commandId) const {
    for (const auto& [id, action] : actions_)
        if (id == commandId) return action;
    return nullptr;
}

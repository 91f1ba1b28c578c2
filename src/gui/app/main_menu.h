#pragma once
// The main window's menu bar: File, Edit and Program, each item a command of the window.

#include <QObject>
#include <utility>
#include <vector>

class QAction;
class QMenuBar;

// Menu commands beside those the toolbar shares.
enum MenuCommandId : int {
    ID_VALIDATE_IGC = 32797,
    ID_OPEN_IGC = 32800,
    ID_UPLOAD_CONTEST = 32801,
    ID_EXIT = 32771,
    ID_WAYPOINTS = 32794,
    ID_TASKS = 32795,
    ID_SHOW_CONFIG_DIR = 32799,
    ID_ABOUT = 32773,
};

class MainMenu : public QObject {
    Q_OBJECT
public:
    MainMenu(QMenuBar& bar, QObject* parent);

    // The item of a command, toolbar commands included; null for a command the menu lacks.
    QAction* Action(int commandId) const;

signals:
    void CommandTriggered(int commandId);

private:
    std::vector<std::pair<int, QAction*>> actions_;
};

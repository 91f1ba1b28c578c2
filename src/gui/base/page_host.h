#pragma once
// What a page or dialog may ask of the main window. Pages hold this interface, never the window
// itself, so that each can be built and tested alone.

#include <QString>
#include <cstdint>
#include <vector>

#include "core/common/progress.h"

// The lists whose column widths are kept, in the order of the saved values.
enum ColumnList : int {
    LIST_TASK_A,
    LIST_TASK_B,
    LIST_FLIGHTS,
    LIST_WAYPOINTS,
    LIST_TASKS,
    LIST_TASK_EDITOR,
    COLUMN_LIST_COUNT,
};
inline constexpr int MAX_LIST_COLUMNS = 10;

class CVtmConnectApp;
class ConnectionController;
class DialogInterface;
class QWidget;

class PageHost {
public:
    virtual ~PageHost() = default;

    // The recorder is connected and identified.
    virtual bool IsConnected() const = 0;
    // A toolbar button by its position (ToolbarPosition).
    virtual void EnableToolbarButton(int position, bool enable) = 0;
    // The status bar's pane for the topic.
    virtual void SetPaneText(StatusTopic topic, const QString& text) = 0;
    // A warning: `text` followed by the system's description of `error` (an errno value).
    virtual void ShowWarning(const QString& text, int error) = 0;
    // The whole page sheet, disabled while a list or a file comes in; `stillUsable` (null: none)
    // and what it holds stay usable meanwhile.
    virtual void EnableSheet(bool enabled, QWidget* stillUsable) = 0;
    // The saved widths of one list's columns (ColumnList), zero where none was saved.
    virtual std::vector<int> SavedColumnWidths(int list) const = 0;

    virtual ConnectionController& Controller() = 0;
    virtual CVtmConnectApp& App() = 0;
    virtual DialogInterface& Dialogs() = 0;
};

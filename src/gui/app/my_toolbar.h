#pragma once
// The main toolbar: transfer and connection buttons and the port and baud-rate boxes, addressed by
// position.

#include <QToolBar>
#include <array>

class QAction;
class QComboBox;

enum ToolbarPosition : int {
    TB_DOWNLOAD = 0,
    TB_UPLOAD = 1,
    TB_COM_BOX = 3,
    TB_BAUD_BOX = 4,
    TB_CONNECT = 6,
    TB_DISCONNECT = 7,
    TB_EXPORT = 10,
    TB_LOGBOOK = 12,
    TB_POSITION_COUNT = 13,
};

// Command ids shared by the toolbar and the menu.
enum CommandId : int {
    ID_DOWNLOAD = 3101,
    ID_UPLOAD = 3102,
    ID_CONNECT = 3201,
    ID_DISCONNECT = 3202,
    ID_COM_BOX = 3302,
    ID_BAUD_BOX = 3303,
    ID_EXPORT = 4000,
    ID_LOGBOOK = 4100,
};

inline constexpr int TOOLBAR_IMAGE_SIZE = 32;
inline constexpr int TOOLBAR_BOX_WIDTH = 150;

class CMyToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit CMyToolbar(QWidget* parent);

    // The only way button states change; separators ignore it.
    void EnableToolbarButton(int position, bool enable);
    bool IsButtonEnabled(int position) const;
    // The command id at a position, 0 for a separator.
    int CommandAt(int position) const;
    QAction* ButtonAt(int position) const { return actions_[position]; }

    QComboBox* ComBox() const { return comBox_; }
    QComboBox* BaudBox() const { return baudBox_; }

signals:
    void CommandTriggered(int commandId);

private:
    QComboBox* AddBox(int position, const QString& toolTip);

    std::array<QAction*, TB_POSITION_COUNT> actions_{};
    QComboBox* comBox_ = nullptr;
    QComboBox* baudBox_ = nullptr;
};

#pragma once
// The small icon buttons of the editing pages and dialogs: a 16 by 16 picture, its tooltip, and
// the tooltip again as the accessible name so that screen readers can tell them apart.

#include <QString>

class QToolButton;
class QWidget;

// The pictures, by file name under the icon resources.
inline constexpr char ICON_POINT_EDIT[] = "point_edit.svg";
inline constexpr char ICON_POINT_ADD[] = "point_add.svg";
inline constexpr char ICON_POINT_DELETE[] = "point_delete.svg";
inline constexpr char ICON_ZONE_EDIT[] = "zone_edit.svg";
inline constexpr char ICON_TASK_SELECT[] = "task_select.svg";
inline constexpr char ICON_HEADER_COPY[] = "header_copy.svg";
inline constexpr char ICON_CLEAR[] = "clear.svg";
inline constexpr char ICON_REFRESH[] = "refresh.svg";

// A button named "control<id>", as the other controls of the window.
QToolButton* MakeIconButton(QWidget* parent, int id, const char* icon, const QString& toolTip);

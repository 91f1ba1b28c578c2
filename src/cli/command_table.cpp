// The registration table of `vtm`. A command lives in its own file, which defines
// `extern const CliCommand NAME_COMMAND = {...};`, and gets one line here.
#include "command.h"

#define VTM_COMMANDS(X) \
    X(PORTS_COMMAND)    \
    X(INFO_COMMAND)     \
    X(VALIDATE_COMMAND) \
    X(IGC_INFO_COMMAND) \
    X(IGC_PLOT_COMMAND) \
    X(SCORE_COMMAND) \
    X(TASK_CHECK_COMMAND) X(BADGES_COMMAND) \
    X(AIRSPACE_COMMAND) \
    X(FLIGHTS_COMMAND) \
    X(DOWNLOAD_COMMAND) \
    X(SETTINGS_COMMAND) \
    X(DECLARATION_COMMAND) \
    X(EXPORT_COMMAND) \
    X(IMPORT_CUP_COMMAND) X(WAYPOINTS_COMMAND) \
    X(TASKS_COMMAND) \
    X(LOGBOOK_COMMAND) \
    X(LOGIN_COMMAND) X(LOGOUT_COMMAND) X(UPLOAD_COMMAND)

#define VTM_DECLARE_COMMAND(command) extern const CliCommand command;
#define VTM_LIST_COMMAND(command) &command,

VTM_COMMANDS(VTM_DECLARE_COMMAND)

const std::vector<const CliCommand*>& CommandTable() {
    static const std::vector<const CliCommand*> table = {VTM_COMMANDS(VTM_LIST_COMMAND)};
    return table;
}

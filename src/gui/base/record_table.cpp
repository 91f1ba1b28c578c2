#include "gui/base/record_table.h"

#include <QHeaderView>
#include <QTableView>

void SetUpRecordTable(QTableView& table, int rowPadding) {
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab moves on to the next control, as everywhere else; the arrows move within the table.
    table.setTabKeyNavigation(false);
    table.setShowGrid(true);
    table.setWordWrap(false);
    table.verticalHeader()->hide();
    // Rows of one height let the view place 100k rows without asking each for its size.
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + rowPadding);
    table.horizontalHeader()->setHighlightSections(false);
}

#pragma once
// The read-only text lists of the window: a list states its columns and the text of a cell, and
// this base answers the view's questions (counts, texts, alignments, headers) for all of them.

#include <QAbstractTableModel>
#include <QString>
#include <span>
#include <string_view>

// How a list shows one column: header, alignment of its texts and its width before any fit.
struct TextColumn {
    const char* title;
    Qt::Alignment alignment;
    int width;
    const char* tip = nullptr;  // the header's tool tip, when the title needs one
};

class TextTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Where a header's title stands: as the column's texts, or centred as Qt puts it.
    enum class HeaderAlignment { LikeColumn, Centred };

    // `columns` outlives the model.
    TextTableModel(std::span<const TextColumn> columns, HeaderAlignment headers, QObject* parent);

    const TextColumn& Column(int column) const { return columns_[std::size_t(column)]; }
    // A cell's text, empty outside the rows and columns.
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const final;
    int columnCount(const QModelIndex& parent = {}) const final;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const final;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const final;

protected:
    virtual int RowCount() const = 0;
    // Called only inside the rows and columns.
    virtual QString CellText(int row, int column) const = 0;
    // Any role besides the text and the alignment (an icon, a tip); none by default.
    virtual QVariant CellData(int row, int column, int role) const;

    // Record texts are the recorder's single-byte texts (the degree sign is 0xB0).
    static QString Latin1(std::string_view text) {
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }

private:
    std::span<const TextColumn> columns_;
    HeaderAlignment headers_;
};

#pragma once

#include "data/Receipts.h"
#include "data/RowId.h"

#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <vector>

class QMimeData;

// The receipts of the row an editor shows: the ones stored, and the files
// added since ("添加凭证…" or dropped on the editor), which the editor's OK
// hands to the service with the row. A file refused (over 20 MB, empty,
// unreadable) is told and not added. "查看…" opens the one selected.
class TReceiptPanel : public QWidget {
    Q_OBJECT
public:
    explicit TReceiptPanel(QWidget* parent = nullptr);

    // Lists the stored receipts of a row of the table (none for kNoRow, a new
    // row) and forgets the files added before.
    void ShowRow(const QString& table, RowId rowId);
    // Reads the files and adds those that may be attached.
    void AddFiles(const QStringList& paths);
    const std::vector<Receipts::File>& Added() const { return m_added; }

    // The local files a drag brings, if any.
    static QStringList DroppedFiles(const QMimeData* data);

    void btn_addClick();
    void btn_viewClick();

    QListWidget* lst_receipts;
    QPushButton* btn_add;
    QPushButton* btn_view;

private:
    std::vector<Receipts::Receipt> m_stored;
    std::vector<Receipts::File> m_added;
};

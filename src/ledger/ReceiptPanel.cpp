/*
 * Shows a row's receipts in one list: first the stored receipts, which ShowRow reads from the
 * database, then the files added since, which AddFiles reads from the file dialog or a drop. The
 * list rows stay in step with m_stored followed by m_added, so a list row maps to a stored receipt
 * or, past those, to an added file. ShowRow clears the added files, so it must be called for each
 * row before files are added. Viewing opens a modal viewer: a stored receipt's bytes are fetched
 * from the database only then, while an added file's bytes are already held in memory.
 */
#include "ledger/ReceiptPanel.h"

#include "data/dbmodule.h"
#include "ledger/uReceiptView.h"
#include "platform/Application.h"
#include "platform/Desktop.h"
#include "ui/uPublic.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// The size is formatted for the system locale; it appears in brackets after each receipt's name.
QString SizeText(qint64 bytes) { return QLocale::system().formattedDataSize(bytes); }
} // namespace

TReceiptPanel::TReceiptPanel(QWidget* parent)
    : QWidget(parent), lst_receipts(new QListWidget(this)),
      btn_add(new QPushButton(QStringLiteral("添加凭证…"), this)),
      btn_view(new QPushButton(QStringLiteral("查看…"), this))
{
    // Sets the list's height to three text lines plus 8 pixels for its frame.
    lst_receipts->setFixedHeight(lst_receipts->fontMetrics().lineSpacing() * 3 + 8);
    lst_receipts->setToolTip(QStringLiteral("可将扫描件、照片或 PDF 文件拖放到编辑窗口上添加凭证"));
    btn_add->setAutoDefault(false);
    btn_view->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btn_add);
    buttons->addWidget(btn_view);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lst_receipts, 1);
    layout->addLayout(buttons);

    platform::Application::On(btn_add, &QPushButton::clicked, this, [this] { btn_addClick(); });
    platform::Application::On(btn_view, &QPushButton::clicked, this, [this] { btn_viewClick(); });
    // A double-click on a receipt views it, just as "查看…" does.
    platform::Application::On(lst_receipts, &QListWidget::itemDoubleClicked, this, [this] { btn_viewClick(); });
}

void TReceiptPanel::ShowRow(const QString& table, RowId rowId)
{
    // kNoRow (a row not yet saved) lists no stored receipts and skips the database.
    m_stored = rowId == kNoRow ? std::vector<Receipts::Receipt>() : Receipts::Of(*DM->DB, table, rowId);
    m_added.clear();
    lst_receipts->clear();
    for (const Receipts::Receipt& receipt : m_stored)
        lst_receipts->addItem(QStringLiteral("%1（%2）").arg(receipt.name, SizeText(receipt.size)));
}

void TReceiptPanel::AddFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        Receipts::File file = Receipts::Read(path);
        // A refused file shows its notice and is neither listed nor kept, so the list rows and
        // m_added stay in step.
        if (file.problem != Receipts::Problem::None) {
            ShowNotice(Receipts::ProblemText(file));
            continue;
        }
        lst_receipts->addItem(QStringLiteral("%1（%2，确定后保存）").arg(file.name, SizeText(file.bytes.size())));
        m_added.push_back(std::move(file));
    }
}

QStringList TReceiptPanel::DroppedFiles(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            // URLs that are not local files are skipped. Null data or data without URLs gives an
            // empty list.
            if (url.isLocalFile())
                paths << url.toLocalFile();
        }
    }
    return paths;
}

void TReceiptPanel::btn_addClick()
{
    AddFiles(platform::Desktop::Current().OpenFileNames(
        QStringLiteral("添加凭证"), QStringLiteral("凭证 (*.jpg *.jpeg *.png *.bmp *.gif *.tif *.tiff *.pdf);;所有文件 (*)")));
}

void TReceiptPanel::btn_viewClick()
{
    const int row = lst_receipts->currentRow();
    if (row < 0) {
        ShowNotice(QStringLiteral("请先选择要查看的凭证！"), lst_receipts);
        return;
    }
    TfrmReceiptView view(this);
    // Rows below the stored count are stored receipts; the rest are added files. With 2 stored and
    // 1 added, row 2 maps to m_added[0].
    if (row < int(m_stored.size())) {
        const Receipts::Receipt& receipt = m_stored[size_t(row)];
        view.ShowReceipt(receipt.name, receipt.type, Receipts::Bytes(*DM->DB, receipt.id));
    } else {
        const Receipts::File& file = m_added[size_t(row) - m_stored.size()];
        view.ShowReceipt(file.name, file.type, file.bytes);
    }
    view.ShowModal();
}

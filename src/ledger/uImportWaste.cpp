/*
 * A four-page import wizard whose pages sit in a stacked widget in the order of the Page enum. The
 * raw file is kept in m_bytes. ReadFile parses it into m_sheet, and ShowSheet fills the column
 * choices from Import::AutoMap and shows the first rows. Next turns the chosen mapping and subject
 * choices into an Import::Preview held by TImportPreviewModel. Each unknown subject gets a choice
 * that previews again when changed. Import commits the preview and shows the summary page.
 * m_filling keeps programmatic combo changes from reading the file again.
 */
#include "ledger/uImportWaste.h"

#include "data/Scope.h"
#include "data/dbmodule.h"
#include "platform/Application.h"
#include "platform/Background.h"
#include "platform/Controls.h"
#include "ui/uPublic.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

TfrmImportWaste* frmImportWaste = nullptr;

namespace {

// The column order of the preview table. ColCount is the number of columns, and the captions in
// headerData follow this order.
enum PreviewColumn { ColTick, ColLine, ColDate, ColAmount, ColKind, ColSubject, ColDept, ColMemo, ColProblem, ColCount };

// The IDs of a subject choice's items besides the existing subjects'.
constexpr int kSkipSubject = -1;
constexpr int kCreateSubject = -2;
// The association item that leaves it to a column.
constexpr int kDeptByColumn = -1;

// How many of the file's rows the mapping page shows.
constexpr int kSheetRowsShown = 20;

// The mapping fields in grid order. FieldCombo, ShowSheet and ChosenMapping look fields up by
// these exact strings.
const char* const kFields[] = {"日期", "金额", "收入", "支出", "收支", "科目", "摘要", "备注", "社团"};

} // namespace

void TImportPreviewModel::SetPreview(Import::Preview preview)
{
    // A full reset tells attached views that every row may have changed.
    beginResetModel();
    m_preview = std::move(preview);
    endResetModel();
}

int TImportPreviewModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : int(m_preview.rows.size());
}

int TImportPreviewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColCount; }

QVariant TImportPreviewModel::data(const QModelIndex& index, int role) const
{
    // at() requires the row to be in range. Views only ask for rows below rowCount.
    const Import::Row& row = m_preview.rows.at(index.row());
    if (role == Qt::CheckStateRole && index.column() == ColTick)
        return row.ticked ? Qt::Checked : Qt::Unchecked;
    // The problem text gets one colour when the row can still be ticked and another when it
    // cannot.
    if (role == Qt::ForegroundRole && index.column() == ColProblem)
        return row.MayTick() ? QColor(0x9a, 0x6b, 0x00) : QColor(0xb0, 0x3a, 0x2e);
    if (role == Qt::TextAlignmentRole && (index.column() == ColAmount || index.column() == ColLine))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case ColLine: return row.line;
    // A row whose date did not read shows an empty date.
    case ColDate: return row.entry.date.isValid() ? row.entry.date.toString(Qt::ISODate) : QString();
    // A row with BadAmount shows no amount, so no value appears that was not read from the file.
    case ColAmount: return row.problem == Import::Problem::BadAmount ? QString() : row.entry.amount.ToReportText();
    case ColKind: return row.kind;
    case ColSubject: return row.subject;
    case ColDept: return row.association;
    case ColMemo: return row.entry.memo;
    case ColProblem: return row.problemText;
    default: return QVariant();
    }
}

QVariant TImportPreviewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // These captions follow the order of the PreviewColumn enum.
    static const char* const captions[] = {"导入", "行", "日期", "金额", "收支", "科目", "社团", "备注", "问题"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColCount)
        return QVariant();
    return QString::fromUtf8(captions[section]);
}

Qt::ItemFlags TImportPreviewModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only rows that MayTick get a checkbox the user can toggle.
    if (index.column() == ColTick && m_preview.rows.at(index.row()).MayTick())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TImportPreviewModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Import::Row& row = m_preview.rows[index.row()];
    // Only tick changes on tickable rows are taken. Anything else leaves the row unchanged and
    // returns false.
    if (role != Qt::CheckStateRole || index.column() != ColTick || !row.MayTick())
        return false;
    row.ticked = value.toInt() == Qt::Checked;
    // This signal drives UpdateCounts through the connection made in the constructor.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

TfrmImportWaste::TfrmImportWaste(QWidget* parent) : platform::Form(parent)
{
    setWindowTitle(QStringLiteral("导入流水帐"));
    // The pages are added in Page order, because GoTo and CurrentPage use the stack index as the
    // Page. The page builders also create btn_Browse, the mapping combos and m_model, which the
    // connections below need.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(CreateFilePage());
    m_pages->addWidget(CreateMappingPage());
    m_pages->addWidget(CreatePreviewPage());
    m_pages->addWidget(CreateSummaryPage());

    btn_Back = new QPushButton(QStringLiteral("< 上一步"), this);
    btn_Next = new QPushButton(QStringLiteral("下一步 >"), this);
    btn_Import = new QPushButton(QStringLiteral("导入"), this);
    btn_Close = new QPushButton(QStringLiteral("取消"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btn_Back, btn_Next, btn_Import, btn_Close}) {
        // Without auto-default, Enter in a field does not press a wizard button.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages, 1);
    layout->addLayout(buttons);
    resize(980, 620);

    const auto on = [this](QPushButton* button, void (TfrmImportWaste::*handler)()) {
        platform::Application::On(button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(btn_Browse, &TfrmImportWaste::btn_BrowseClick);
    on(btn_Next, &TfrmImportWaste::btn_NextClick);
    on(btn_Back, &TfrmImportWaste::btn_BackClick);
    on(btn_Import, &TfrmImportWaste::btn_ImportClick);
    // Closing reports mrOk only when Import actually added rows.
    connect(btn_Close, &QPushButton::clicked, this, [this] { SetModalResult(m_imported ? platform::mrOk : platform::mrCancel); });
    // Another encoding or separator reads the file again and maps anew.
    const auto reread = [this] {
        // Changing the encoding or separator reads the whole file again with the new choice.
        // ShowSheet then maps the columns anew, so the user's earlier column choices are replaced.
        if (!m_filling && ReadFile())
            ShowSheet();
    };
    platform::Application::On(cbo_Encoding, &QComboBox::currentIndexChanged, this, reread);
    platform::Application::On(cbo_Separator, &QComboBox::currentIndexChanged, this, reread);
    // Each tick the user changes updates the counts line.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] { UpdateCounts(); });
}

QWidget* TfrmImportWaste::CreateFilePage()
{
    auto* page = new QWidget(this);
    Edt_File = new QLineEdit(page);
    Edt_File->setAccessibleName(QStringLiteral("文件"));
    btn_Browse = new QPushButton(QStringLiteral("浏览…"), page);
    btn_Browse->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(Edt_File, 1);
    row->addWidget(btn_Browse);
    auto* layout = new QVBoxLayout(page);
    auto* intro = new QLabel(QStringLiteral("选择表格程序另存的CSV文件（UTF-8或GB18030编码，逗号、分号或制表符分隔）。"
                                            "第一行应是列名，如：日期、金额、科目、摘要、备注，或收入、支出。"),
                             page);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(row);
    layout->addStretch();
    return page;
}

QWidget* TfrmImportWaste::CreateMappingPage()
{
    auto* page = new QWidget(this);
    cbo_Encoding = new QComboBox(page);
    cbo_Encoding->addItem(QStringLiteral("UTF-8"), int(Import::Encoding::Utf8));
    cbo_Encoding->addItem(QStringLiteral("GB18030（GBK）"), int(Import::Encoding::Gb18030));
    cbo_Separator = new QComboBox(page);
    cbo_Separator->addItem(QStringLiteral("逗号"), QChar(QLatin1Char(',')));
    cbo_Separator->addItem(QStringLiteral("分号"), QChar(QLatin1Char(';')));
    cbo_Separator->addItem(QStringLiteral("制表符"), QChar(QLatin1Char('\t')));
    cbo_Dept = new platform::IdComboBox(page);

    auto* reading = new QFormLayout;
    reading->addRow(QStringLiteral("编码"), cbo_Encoding);
    reading->addRow(QStringLiteral("分隔符"), cbo_Separator);
    reading->addRow(QStringLiteral("社团"), cbo_Dept);
    auto* columns = new QGridLayout;
    int i = 0;
    // Three field pairs per grid row: field 4 goes to row 1, with its label in column 2 and its
    // combo in column 3.
    for (const char* field : kFields) {
        auto* combo = new QComboBox(page);
        const QString name = QString::fromUtf8(field);
        combo->setAccessibleName(name);
        // m_fields keeps the order of kFields.
        m_fields.append({name, combo});
        columns->addWidget(new QLabel(name, page), i / 3, (i % 3) * 2);
        columns->addWidget(combo, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    auto* columnsBox = new QGroupBox(QStringLiteral("各项在文件中的列（收入、支出两列，或金额列：负数为支出）"), page);
    columnsBox->setLayout(columns);
    auto* top = new QHBoxLayout;
    top->addLayout(reading);
    top->addWidget(columnsBox, 1);

    grid_Sheet = new QTableWidget(page);
    grid_Sheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("文件的前 %1 行：").arg(kSheetRowsShown), page));
    layout->addWidget(grid_Sheet, 1);
    return page;
}

QWidget* TfrmImportWaste::CreatePreviewPage()
{
    auto* page = new QWidget(this);
    GP_Subjects = new QGroupBox(QStringLiteral("帐中没有的科目：对应到已有科目，或新建"), page);
    m_subjectLayout = new QGridLayout(GP_Subjects);
    auto* scroll = new QScrollArea(page);
    scroll->setWidget(GP_Subjects);
    scroll->setWidgetResizable(true);
    // Keeps a long list of unknown subjects from pushing the preview table off the page.
    scroll->setMaximumHeight(130);
    m_model = new TImportPreviewModel(this);
    grid_Preview = new QTableView(page);
    grid_Preview->setModel(m_model);
    grid_Preview->verticalHeader()->hide();
    grid_Preview->horizontalHeader()->setStretchLastSection(true);
    grid_Preview->setSelectionBehavior(QAbstractItemView::SelectRows);
    lab_Counts = new QLabel(page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(scroll);
    layout->addWidget(grid_Preview, 1);
    layout->addWidget(lab_Counts);
    return page;
}

QWidget* TfrmImportWaste::CreateSummaryPage()
{
    auto* page = new QWidget(this);
    lab_Summary = new QLabel(page);
    lab_Summary->setWordWrap(true);
    lab_Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lab_Summary->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lab_Summary, 1);
    return page;
}

void TfrmImportWaste::Start(RowId deptId)
{
    // Clears everything from a previous run so that Imported() and the pages start fresh.
    m_imported = false;
    m_bytes.clear();
    m_sheet = Import::Sheet();
    m_model->SetPreview(Import::Preview());
    // Filling the association list is done under m_filling.
    m_filling = true;
    // cbo_Dept is created as an IdComboBox in CreateMappingPage, which makes this cast valid.
    auto* depts = static_cast<platform::IdComboBox*>(cbo_Dept);
    depts->ClearItems();
    // Item 0 lets the 社团 column decide each row's association.
    depts->AddItem(QStringLiteral("（由“社团”列决定）"), kDeptByColumn);
    platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0")
                                                        + Scope::Condition(QStringLiteral("ID"))
                                                        + QStringLiteral(" ORDER BY NAME"));
    while (reader.Next())
        depts->AddItem(reader.AsString(1).trimmed(), reader.AsInteger(0));
    // When deptId is not in the list, the first real association is chosen, or the column item if
    // the list has no associations.
    if (!depts->SelectId(deptId))
        depts->setCurrentIndex(depts->count() > 1 ? 1 : 0);
    m_filling = false;
    GoTo(FilePage);
}

TfrmImportWaste::Page TfrmImportWaste::CurrentPage() const { return Page(m_pages->currentIndex()); }

void TfrmImportWaste::GoTo(Page page)
{
    m_pages->setCurrentIndex(page);
    // Back exists only on the mapping and preview pages. Once the summary is reached, the import
    // is done.
    btn_Back->setEnabled(page == MappingPage || page == PreviewPage);
    btn_Next->setEnabled(page == FilePage || page == MappingPage);
    btn_Import->setEnabled(page == PreviewPage);
    btn_Close->setText(page == SummaryPage ? QStringLiteral("关闭") : QStringLiteral("取消"));
    static const char* const titles[] = {"导入流水帐 - 选择文件", "导入流水帐 - 对应列", "导入流水帐 - 预览", "导入流水帐 - 完成"};
    // The titles are indexed by Page and follow its order.
    setWindowTitle(QString::fromUtf8(titles[page]));
}

QComboBox* TfrmImportWaste::FieldCombo(const QString& field) const
{
    for (const auto& [name, combo] : m_fields) {
        if (name == field)
            return combo;
    }
    // Returns nullptr for a name not in kFields. ChosenMapping dereferences the result, so it must
    // pass names from kFields.
    return nullptr;
}

QComboBox* TfrmImportWaste::SubjectCombo(const QString& subject) const
{
    for (const auto& [name, combo] : m_subjects) {
        if (name == subject)
            return combo;
    }
    return nullptr;
}

void TfrmImportWaste::btn_BrowseClick()
{
    const QString path = platform::Desktop::Current().OpenFileName(QStringLiteral("导入流水帐"), Edt_File->text(),
                                                                   QStringLiteral("CSV文件 (*.csv *.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        Edt_File->setText(path);
}

bool TfrmImportWaste::ReadFile()
{
    // On the file page (the first read) no encoding or separator is given, so Import::Read settles
    // them. On the mapping page the user's choices are used.
    const std::optional<Import::Encoding> encoding =
        m_pages->currentIndex() == MappingPage ? std::optional(Import::Encoding(cbo_Encoding->currentData().toInt()))
                                               : std::nullopt;
    const std::optional<QChar> separator =
        m_pages->currentIndex() == MappingPage ? std::optional(cbo_Separator->currentData().toChar()) : std::nullopt;
    const Import::Reading reading = Import::Read(m_bytes, encoding, separator);
    // A refused reading leaves m_sheet as it was and tells the reason.
    if (!reading.refusal.isEmpty()) {
        ShowNotice(reading.refusal);
        return false;
    }
    m_sheet = reading.sheet;
    return true;
}

void TfrmImportWaste::ShowSheet()
{
    m_filling = true;
    // The combos are set to the encoding and separator the reading used. m_filling stops these
    // changes from triggering another read.
    cbo_Encoding->setCurrentIndex(cbo_Encoding->findData(int(m_sheet.encoding)));
    cbo_Separator->setCurrentIndex(cbo_Separator->findData(m_sheet.separator));
    const Import::Mapping mapping = Import::AutoMap(m_sheet.header);
    const auto column = [&](const QString& field) {
        if (field == QStringLiteral("日期")) return mapping.date;
        if (field == QStringLiteral("金额")) return mapping.amount;
        if (field == QStringLiteral("收入")) return mapping.income;
        if (field == QStringLiteral("支出")) return mapping.expense;
        if (field == QStringLiteral("收支")) return mapping.kind;
        if (field == QStringLiteral("科目")) return mapping.subject;
        // The first two remark columns become 摘要 and 备注. A missing one is -1.
        if (field == QStringLiteral("摘要")) return mapping.remarks.value(0, -1);
        if (field == QStringLiteral("备注")) return mapping.remarks.value(1, -1);
        // The only field left is 社团.
        return mapping.association;
    };
    for (const auto& [field, combo] : m_fields) {
        combo->clear();
        // The item that maps no column. A field that AutoMap gives as -1 selects it through
        // findData.
        combo->addItem(QStringLiteral("（无）"), -1);
        for (int i = 0; i < m_sheet.header.size(); ++i)
            combo->addItem(m_sheet.header[i].isEmpty() ? QStringLiteral("第%1列").arg(i + 1) : m_sheet.header[i], i);
        combo->setCurrentIndex(combo->findData(column(field)));
    }
    grid_Sheet->clear();
    grid_Sheet->setColumnCount(int(m_sheet.header.size()));
    grid_Sheet->setHorizontalHeaderLabels(m_sheet.header);
    // At most kSheetRowsShown rows are shown, and fewer if the file is shorter.
    const int rows = int(std::min<qsizetype>(m_sheet.rows.size(), kSheetRowsShown));
    grid_Sheet->setRowCount(rows);
    for (int r = 0; r < rows; ++r) {
        // Cells beyond the header's width are not shown. Short rows leave blank cells.
        for (int c = 0; c < m_sheet.rows[r].size() && c < m_sheet.header.size(); ++c)
            grid_Sheet->setItem(r, c, new QTableWidgetItem(m_sheet.rows[r][c]));
    }
    grid_Sheet->resizeColumnsToContents();
    m_filling = false;
}

Import::Mapping TfrmImportWaste::ChosenMapping() const
{
    Import::Mapping mapping;
    // Gives the column index stored in the field's current item, or -1 for none.
    const auto chosen = [this](const char* field) { return FieldCombo(QString::fromUtf8(field))->currentData().toInt(); };
    mapping.date = chosen("日期");
    mapping.amount = chosen("金额");
    mapping.income = chosen("收入");
    mapping.expense = chosen("支出");
    mapping.kind = chosen("收支");
    mapping.subject = chosen("科目");
    for (const char* remark : {"摘要", "备注"}) {
        // A column chosen for both remark fields is used once: 摘要 and 备注 both on column 3 give
        // remarks [3].
        if (const int column = chosen(remark); column >= 0 && !mapping.remarks.contains(column))
            mapping.remarks.append(column);
    }
    const int dept = cbo_Dept->currentData().toInt();
    // The 社团 column counts only when the column item is chosen. Otherwise every row gets the
    // chosen association's ID.
    if (dept == kDeptByColumn)
        mapping.association = chosen("社团");
    else
        mapping.dept = dept;
    return mapping;
}

Import::SubjectChoices TfrmImportWaste::ChosenSubjects() const
{
    Import::SubjectChoices choices;
    for (const auto& [name, combo] : m_subjects) {
        const int id = combo->currentData().toInt();
        // kSkipSubject adds no choice for that subject.
        if (id == kCreateSubject)
            choices[name].create = true;
        else if (id > 0)
            choices[name].existing = id;
    }
    return choices;
}

void TfrmImportWaste::btn_NextClick()
{
    if (CurrentPage() == FilePage) {
        QFile file(Edt_File->text());
        // An empty path or a file that will not open keeps the user on the file page.
        if (Edt_File->text().isEmpty() || !file.open(QIODevice::ReadOnly)) {
            ShowNotice(QStringLiteral("无法读取文件“%1”。请选择一个CSV文件。").arg(Edt_File->text()), Edt_File);
            return;
        }
        // The whole file is kept so that rereads with another encoding or separator need no disk
        // access.
        m_bytes = file.readAll();
        if (!ReadFile())
            return;
        ShowSheet();
        GoTo(MappingPage);
        return;
    }
    // Next is enabled only on the file and mapping pages, so this part runs on the mapping page.
    const QString unusable = ChosenMapping().Unusable();
    if (!unusable.isEmpty()) {
        ShowNotice(unusable);
        return;
    }
    // The previous subject choices are removed, so the first preview sees no choices and lists
    // every unknown subject.
    qDeleteAll(GP_Subjects->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    m_subjects.clear();
    // The preview comes first because FillSubjectChoices builds its combos from the preview's
    // unknownSubjects.
    MakePreview();
    FillSubjectChoices();
    GoTo(PreviewPage);
}

// Back is enabled only on the mapping and preview pages, so this goes to the file or mapping page.
// Choices on the mapping page are kept.
void TfrmImportWaste::btn_BackClick() { GoTo(Page(m_pages->currentIndex() - 1)); }

void TfrmImportWaste::MakePreview()
{
    platform::BusyCursor busy;
    // Previews with the current mapping and subject choices. This also runs whenever a subject
    // choice changes.
    m_model->SetPreview(Import::MakePreview(*DM->DB, m_sheet, ChosenMapping(), ChosenSubjects()));
    grid_Preview->resizeColumnsToContents();
    UpdateCounts();
}

// A choice for every subject the books do not know; a change previews again.
void TfrmImportWaste::FillSubjectChoices()
{
    // The list of subjects is built only from Next. A later change of choice previews again
    // without rebuilding these combos.
    const QStringList unknown = m_model->Preview().unknownSubjects;
    GP_Subjects->setVisible(!unknown.isEmpty());
    QList<std::pair<int, QString>> existing;
    platform::db::RowReader reader(DM->DB, QStringLiteral("SELECT ID,NAME,IN_OUT FROM T_WASTE_BOOK_TYPE ORDER BY NAME"));
    while (reader.Next())
        existing.append({reader.AsInteger(0), QStringLiteral("%1（%2）").arg(reader.AsString(1).trimmed(), reader.AsString(2).trimmed())});
    for (int i = 0; i < unknown.size(); ++i) {
        auto* combo = new QComboBox(GP_Subjects);
        combo->setAccessibleName(unknown[i]);
        // Skipping comes first, so it is the default for each unknown subject.
        combo->addItem(QStringLiteral("不导入这些行"), kSkipSubject);
        combo->addItem(QStringLiteral("新建科目“%1”").arg(unknown[i]), kCreateSubject);
        for (const auto& [id, name] : existing)
            combo->addItem(QStringLiteral("对应到 %1").arg(name), id);
        m_subjects.append({unknown[i], combo});
        // Two subjects per grid row, each a label followed by its combo.
        m_subjectLayout->addWidget(new QLabel(QStringLiteral("“%1”").arg(unknown[i]), GP_Subjects), i / 2, (i % 2) * 2);
        m_subjectLayout->addWidget(combo, i / 2, (i % 2) * 2 + 1);
        // Connected after the items are added, so filling the combo does not preview again.
        platform::Application::On(combo, &QComboBox::currentIndexChanged, this, [this] { MakePreview(); });
    }
}

void TfrmImportWaste::UpdateCounts()
{
    int ticked = 0;
    int problems = 0;
    for (const Import::Row& row : m_model->Preview().rows) {
        ticked += row.ticked ? 1 : 0;
        // Any problem, even on a row still tickable, counts toward the problems total.
        problems += row.problem == Import::Problem::None ? 0 : 1;
    }
    lab_Counts->setText(QStringLiteral("共 %1 行，勾选 %2 行，有问题 %3 行。重复的行默认不勾选，可自行决定。")
                            .arg(m_model->Preview().rows.size())
                            .arg(ticked)
                            .arg(problems));
}

void TfrmImportWaste::btn_ImportClick()
{
    platform::BusyCursor busy;
    // The summary's outcome tells whether the commit was done.
    const Import::Summary summary = Import::Commit(*DM->DB, m_model->Preview());
    // A refused commit is told and the wizard stays on the preview page.
    if (!summary.outcome.Done()) {
        TellRefusal(summary.outcome);
        return;
    }
    // Only an import that added rows makes Close report mrOk.
    m_imported = summary.imported > 0;
    QStringList lines = Import::SkippedLines(summary);
    constexpr int kLinesShown = 200;
    // At most 200 skipped lines are listed: 250 lines give 200 and then 另有 50 行.
    if (lines.size() > kLinesShown) {
        const qsizetype more = lines.size() - kLinesShown;
        lines = lines.mid(0, kLinesShown);
        lines.append(QStringLiteral("……另有 %1 行").arg(more));
    }
    lab_Summary->setText(Import::SummaryText(summary) + (lines.isEmpty() ? QString() : QStringLiteral("\n\n") + lines.join(QLatin1Char('\n'))));
    GoTo(SummaryPage);
}

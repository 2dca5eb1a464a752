/*
 * Lists the audit log, filtered by date range, user, association and table, and exports the list
 * as CSV or Excel. A query turns the form's criteria into a statement, and AuditRecords reads
 * every matching row at once, along with the present names of associations and subjects. The
 * change column is put into words only when a row is first drawn. Each showing of the form resets
 * the dates, refills the user and association lists and runs the query again.
 */
#include "shell/uAuditLog.h"

#include "data/Scope.h"
#include "ui/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "reports/Output.h"
#include "reports/uReport.h"
#include "data/dbmodule.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <vector>

// The single instance: CreateInstances creates it with the main window as parent, and
// DestroyInstances only resets the pointer, since the main window owns the form.
TfrmAuditLog* frmAuditLog = nullptr;

// The records listed, with the change of each in words. The columns after the
// change (the user's and the association's IDs, the table's stored name, the
// values before and after as stored) are not shown but go into the CSV export.
class AuditRecords : public QAbstractTableModel {
public:
    // The order here must match the titles in headerData and the widths in the constructor.
    // ColumnCount sizes each record's texts, and every column after Change is hidden.
    enum Column { Time, User, Action, Table, RowId, Dept, Change, UserId, TableName, DeptId, Before, After, ColumnCount };
    // Time to Change are columns 0 to 6, so this is 7, and the constructor hides columns 7 to 11.
    static constexpr int kShownColumns = Change + 1;

    using QAbstractTableModel::QAbstractTableModel;

    // Reads the records first, so that a failed statement leaves the list as it was.
    void Read(const QString& statement)
    {
        std::vector<Record> records;
        platform::db::RowReader rows(DM->DB, statement);
        // Each column's position is looked up once by name, so the order of the columns in the
        // statement does not matter to the loop below.
        const int time = rows.ColumnOf(QStringLiteral("AUDIT_TIME"));
        const int user = rows.ColumnOf(QStringLiteral("USER_NAME"));
        const int userId = rows.ColumnOf(QStringLiteral("USER_ID"));
        const int deptId = rows.ColumnOf(QStringLiteral("DEPTID"));
        const int action = rows.ColumnOf(QStringLiteral("ACTION"));
        const int table = rows.ColumnOf(QStringLiteral("TABLE_NAME"));
        const int rowId = rows.ColumnOf(QStringLiteral("ROW_ID"));
        const int dept = rows.ColumnOf(QStringLiteral("DEPTNAME"));
        const int before = rows.ColumnOf(QStringLiteral("BEFORE_VALUES"));
        const int after = rows.ColumnOf(QStringLiteral("AFTER_VALUES"));
        while (rows.Next()) {
            Record record;
            record.texts[Time] = rows.AsString(time);
            record.texts[User] = rows.AsString(user);
            record.texts[UserId] = rows.AsString(userId);
            record.texts[DeptId] = rows.AsString(deptId);
            record.texts[Action] = rows.AsString(action);
            record.texts[TableName] = rows.AsString(table);
            // The caption is shown, while the stored name stays in TableName for the export and
            // for DescribeChange.
            record.texts[Table] = Audit::TableCaption(record.texts[TableName]);
            record.texts[RowId] = rows.AsString(rowId);
            record.texts[Dept] = rows.AsString(dept);
            record.texts[Before] = rows.AsString(before);
            record.texts[After] = rows.AsString(after);
            records.push_back(record);
        }
        // The names are read again with every query, so a change names its IDs as they are called
        // now.
        beginResetModel();
        m_records = std::move(records);
        ReadNames();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // A flat table: no row has children.
        return parent.isValid() ? 0 : int(m_records.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Only text is answered, and a tooltip only for the change column, where it repeats the
        // change's full text, which a row without word wrap may cut off.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return QVariant();
        if (role == Qt::ToolTipRole && index.column() != Change)
            return QVariant();
        // m_records is mutable, so this const method can store the description it builds. The row
        // comes from a valid index and is within rowCount.
        Record& record = m_records[size_t(index.row())];
        // Put in words when first shown: a long log is read at once but seen a
        // screen at a time.
        if (index.column() == Change && !record.described) {
            // m_names lets the description show names instead of the association and subject IDs
            // that the stored values hold.
            record.texts[Change] = Audit::DescribeChange(record.texts[Action], record.texts[TableName],
                                                         record.texts[Before], record.texts[After], m_names);
            record.described = true;
        }
        return record.texts[size_t(index.column())];
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // The twelve titles follow the Column order, one for each of the ColumnCount columns.
        static const char* const titles[] = {"时间", "用户", "操作", "数据表", "记录号", "社团",
                                             "变更内容", "用户号", "表名", "社团号", "修改前", "修改后"};
        // The range check keeps section inside the titles array.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
            return QVariant();
        return QString::fromUtf8(titles[section]);
    }

private:
    // texts is indexed by Column. described tells whether texts[Change] has been filled yet.
    struct Record {
        std::array<QString, ColumnCount> texts;
        bool described = false;
    };

    // The present names of associations, types and subjects, for the IDs a
    // change holds.
    void ReadNames()
    {
        // ID>0 gives the statement a WHERE clause for Scope::Condition to append to, as FillUsers
        // does.
        m_depts = Names(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE ID>0") + Scope::Condition(QStringLiteral("ID")));
        m_subjects = Names(QStringLiteral("SELECT ID,NAME FROM T_WASTE_BOOK_TYPE"));
    }

    // Maps the first column to the second, both as text; for a repeated ID, the last row read
    // wins.
    static QHash<QString, QString> Names(const QString& statement)
    {
        QHash<QString, QString> names;
        platform::db::RowReader rows(DM->DB, statement);
        while (rows.Next())
            names.insert(rows.AsString(0), rows.AsString(1));
        return names;
    }

    // Mutable only so that data() can fill in the Change text and mark it described.
    mutable std::vector<Record> m_records;
    QHash<QString, QString> m_depts;
    QHash<QString, QString> m_subjects;
    // A TYPEID is looked up among the subjects and any other field among the associations; an ID
    // that is not found gives an empty string.
    const Audit::NameLookup m_names = [this](const QString& field, const QString& id) {
        return (field == QLatin1String("TYPEID") ? m_subjects : m_depts).value(id);
    };
};

namespace {

// One name for the grid's context-menu CSV export and for both export buttons.
const QString kCsvName = QStringLiteral("操作日志.csv");

// The tables the program writes.
const char* const kTables[] = {"T_WASTE_BOOK", "T_FIXED_ASSETS", "T_DEPT", "T_WASTE_BOOK_TYPE", "T_user"};

} // namespace

// Every widget is parented to the form, and the records model is owned by it as well.
TfrmAuditLog::TfrmAuditLog(QWidget* parent)
    : Form(parent), cb_date(new QCheckBox(QStringLiteral("日期范围"), this)),
      DTP_begin(new platform::DatePicker(this)), DTP_End(new platform::DatePicker(this)),
      cbo_user(new QComboBox(this)), cbo_dept(new platform::IdComboBox(this)), cbo_table(new QComboBox(this)),
      btn_query(new QPushButton(QStringLiteral("查  询"), this)),
      btn_csv(new QPushButton(QString::fromUtf8(reports::kExportCsvCaption), this)),
      btn_excel(new QPushButton(QString::fromUtf8(reports::kExportExcelCaption), this)),
      btn_close(new QPushButton(QStringLiteral("离开"), this)), DBGrid1(new QTableView(this)),
      Records(new AuditRecords(this))
{
    setWindowTitle(QStringLiteral("操作日志"));
    DBGrid1->setModel(Records);
    // Read-only, with one whole row selected at a time.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setWordWrap(false);
    DBGrid1->verticalHeader()->hide();
    // The row height is the font's line height plus 8 pixels.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 8);
    // Hides columns 7 to 11; they stay in the model.
    for (int column = AuditRecords::kShownColumns; column < AuditRecords::ColumnCount; ++column)
        DBGrid1->setColumnHidden(column, true);
    // Widths for the first six columns. Change is the last visible column, so the stretch below
    // gives it the remaining width.
    const int widths[] = {145, 70, 90, 80, 60, 100};
    for (int column = 0; column < int(std::size(widths)); ++column)
        DBGrid1->setColumnWidth(column, widths[column]);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    reports::AddCsvExport(DBGrid1, kCsvName);

    // Each item's data is the stored table name, and the first item's data is empty. Criteria
    // passes the data on as it stands.
    cbo_table->addItem(QStringLiteral("全部"), QString());
    for (const char* table : kTables)
        cbo_table->addItem(Audit::TableCaption(QString::fromLatin1(table)), QString::fromLatin1(table));
    // Keeps a focused button from becoming the dialog's default button.
    for (QPushButton* button : {btn_query, btn_csv, btn_excel, btn_close})
        button->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {btn_query, btn_csv, btn_excel, btn_close})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(CreateCriteria());
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(1200, 600);
    platform::SetTabOrder({cb_date, DTP_begin, DTP_End, cbo_user, cbo_dept, cbo_table, btn_query, DBGrid1, btn_csv,
                           btn_excel, btn_close});

    platform::Application::On(btn_query, &QPushButton::clicked, this, [this] { btn_queryClick(); });
    platform::Application::On(btn_csv, &QPushButton::clicked, this, [this] { btn_csvClick(); });
    platform::Application::On(btn_excel, &QPushButton::clicked, this, [this] { btn_excelClick(); });
    platform::Application::On(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
}

QLayout* TfrmAuditLog::CreateCriteria()
{
    auto* criteria = new QHBoxLayout;
    criteria->addWidget(cb_date);
    criteria->addWidget(platform::CaptionFor(DTP_begin, QStringLiteral("从："), this));
    criteria->addWidget(DTP_begin);
    criteria->addWidget(platform::CaptionFor(DTP_End, QStringLiteral("到："), this));
    criteria->addWidget(DTP_End);
    criteria->addSpacing(12);
    criteria->addWidget(platform::CaptionFor(cbo_user, QStringLiteral("用户"), this));
    criteria->addWidget(cbo_user);
    criteria->addWidget(platform::CaptionFor(cbo_dept, QStringLiteral("社团"), this));
    criteria->addWidget(cbo_dept);
    criteria->addWidget(platform::CaptionFor(cbo_table, QStringLiteral("数据表"), this));
    criteria->addWidget(cbo_table);
    criteria->addStretch();
    cbo_user->setMinimumWidth(100);
    cbo_dept->setMinimumWidth(130);
    return criteria;
}

// Every showing offers the last month as the date range and lists afresh.
void TfrmAuditLog::FormShow()
{
    // One calendar month back from now: on 31 March the range begins on the last day of February.
    // The range applies only while cb_date is checked.
    DTP_begin->setDateTime(platform::Clock::Now().addMonths(-1));
    DTP_End->setDateTime(platform::Clock::Now());
    FillUsers();
    FillDeptListWithAll(cbo_dept);
    btn_queryClick();
}

// Everyone who ever wrote, the tool's operating-system accounts and deleted
// users included.
void TfrmAuditLog::FillUsers()
{
    // Index 0 is "all users", so a choice is only remembered when a real name is chosen, and it is
    // remembered by its text because the list is rebuilt.
    const QString chosen = cbo_user->currentIndex() > 0 ? cbo_user->currentText() : QString();
    cbo_user->clear();
    cbo_user->addItem(QStringLiteral("全部用户"));
    OpenQuery(DM->temQry, QStringLiteral("SELECT DISTINCT USER_NAME FROM T_AUDIT WHERE ID>0") + Scope::Condition(QStringLiteral("DEPTID"))
                              + QStringLiteral(" ORDER BY USER_NAME"));
    for (DM->temQry->First(); !DM->temQry->Eof(); DM->temQry->Next())
        cbo_user->addItem(DM->temQry->Fields(0).AsString());
    // If the name is gone or none was chosen, findText returns -1, and qMax turns that into 0,
    // which selects all users.
    cbo_user->setCurrentIndex(qMax(0, cbo_user->findText(chosen)));
}

Audit::Filter TfrmAuditLog::Criteria() const
{
    Audit::Filter filter;
    // Without the check box, from and to keep the Filter's defaults.
    if (cb_date->isChecked()) {
        filter.from = DTP_begin->date();
        filter.to = DTP_End->date();
    }
    // Index 0 is "all users" and sets no name.
    if (cbo_user->currentIndex() > 0)
        filter.userName = cbo_user->currentText();
    // With nothing selected (index -1), deptId is 0.
    filter.deptId = cbo_dept->currentIndex() >= 0 ? cbo_dept->SelectedId() : 0;
    filter.table = cbo_table->currentData().toString();
    return filter;
}

// A statement that fails leaves the list as it was, because Read replaces the records only after
// reading them all.
void TfrmAuditLog::btn_queryClick() { Records->Read(Audit::ListStatement(Criteria())); }

void TfrmAuditLog::btn_csvClick() { reports::ExportToCsv(*DBGrid1->model(), kCsvName); }
void TfrmAuditLog::btn_excelClick() { reports::ExportToExcel(*DBGrid1->model(), kCsvName); }

// Closes the form with the cancel result.
void TfrmAuditLog::btn_closeClick() { SetModalResult(platform::mrCancel); }

#pragma once

#include "data/Import.h"
#include "platform/Form.h"

#include <QAbstractTableModel>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QGridLayout;

// The rows of an import's preview, each with its tick and its problem; a row
// that does not read cannot be ticked.
class TImportPreviewModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void SetPreview(Import::Preview preview);
    const Import::Preview& Preview() const { return m_preview; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

private:
    Import::Preview m_preview;
};

// "导入流水帐": a wizard over a spreadsheet's CSV file. The user picks the file;
// maps its columns (encoding and separator can be changed while its first rows
// are shown as read); chooses the association, or a column naming it; sees
// every row with its problem, settles unknown subjects (mapped to an existing
// one or created) and ticks what to import; the ticked rows are added all or
// nothing and a summary tells what was imported and what skipped, and why.
class TfrmImportWaste : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmImportWaste(QWidget* parent = nullptr);

    // Starts over on the first page, the association given chosen.
    void Start(RowId deptId);
    // Whether anything was imported since Start.
    bool Imported() const { return m_imported; }

    // The pages, in order.
    enum Page { FilePage, MappingPage, PreviewPage, SummaryPage };
    Page CurrentPage() const;

    QLineEdit* Edt_File;
    QPushButton* btn_Browse;
    QComboBox* cbo_Encoding;
    QComboBox* cbo_Separator;
    QComboBox* cbo_Dept;
    QTableWidget* grid_Sheet;      // the file's first rows as read
    QWidget* GP_Subjects;          // a choice per unknown subject
    QTableView* grid_Preview;
    QLabel* lab_Counts;
    QLabel* lab_Summary;
    QPushButton* btn_Back;
    QPushButton* btn_Next;
    QPushButton* btn_Import;
    QPushButton* btn_Close;

    // The column chosen for a field ("日期", "金额", ...): a combo of the header.
    QComboBox* FieldCombo(const QString& field) const;
    // The choice for an unknown subject: "不导入", "新建", or an existing subject's name.
    QComboBox* SubjectCombo(const QString& subject) const;
    TImportPreviewModel* PreviewModel() const { return m_model; }

    void btn_BrowseClick();
    void btn_NextClick();
    void btn_BackClick();
    void btn_ImportClick();

private:
    QWidget* CreateFilePage();
    QWidget* CreateMappingPage();
    QWidget* CreatePreviewPage();
    QWidget* CreateSummaryPage();
    void GoTo(Page page);
    // The file read again with the encoding and separator chosen; false (and the
    // reason told) when it is refused.
    bool ReadFile();
    void ShowSheet();
    Import::Mapping ChosenMapping() const;
    Import::SubjectChoices ChosenSubjects() const;
    void MakePreview();
    void FillSubjectChoices();
    void UpdateCounts();

    QStackedWidget* m_pages;
    QByteArray m_bytes;
    Import::Sheet m_sheet;
    QList<std::pair<QString, QComboBox*>> m_fields;
    QList<std::pair<QString, QComboBox*>> m_subjects;
    QGridLayout* m_subjectLayout;
    TImportPreviewModel* m_model;
    bool m_imported = false;
    bool m_filling = false;
};

extern TfrmImportWaste* frmImportWaste;

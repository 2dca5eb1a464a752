/*
 * A panel of search conditions over the two books, fixed assets and cash flow, built either as a
 * compact form pane or as a dialog grid. Only the dialog kind has the subject and remarks fields,
 * and it uses a department picker in place of a plain list. Fill loads the lists, and Check should
 * pass before Filter, Statement or ConditionLines read the fields. Statement gives the search of
 * one book, or nothing when the chosen range leaves that book out. ConditionLines describes the
 * conditions that are set, for showing with the results.
 */
#include "reports/BookFilterPanel.h"

#include "data/Scope.h"
#include "data/dbmodule.h"
#include "ui/uPublic.h"
#include "platform/Conversions.h"
#include "reports/DeptPicker.h"
#include "reports/uReport.h"

#include <QFormLayout>
#include <QGridLayout>

namespace {

// The entries of the list of books searched, after "全部".
enum BooksSearched { FixedAssetsOnly = 1, CashFlowOnly = 2 };

// The list item the association text stands for: the item the user picked
// from the list while the text still shows its name, otherwise the one item
// with that name. -1 when the text names no item, or several, so that a typed
// name never silently picks one of two associations that share it.
int ChosenAssociation(const platform::IdComboBox& list)
{
    if (list.PickedIndex() >= 0)
        return list.PickedIndex();
    const QString text = platform::Trim(list.currentText());
    int found = -1;
    for (int index = 0; index < list.count(); ++index) {
        if (list.itemText(index) != text)
            continue;
        // A second item with the same text makes the name ambiguous. For two items both named "A",
        // typing "A" gives -1, not the first one.
        if (found >= 0)
            return -1;
        found = index;
    }
    return found;
}

platform::IdComboBox* AssociationList(TBookFilterPanel::Kind kind, QWidget* parent)
{
    // Fill and CheckAssociation cast cbo_dept back to TDeptPicker on the dialog kind, so this
    // choice and those casts must follow the same kind.
    if (kind == TBookFilterPanel::Kind::Dialog)
        return new TDeptPicker(TDeptPicker::Types::Headings, parent);
    auto* list = new platform::IdComboBox(parent);
    // Completion matches any part of a name, but the text may still name no item; CheckAssociation
    // reports that case.
    list->CompleteAnyPart();
    return list;
}

} // namespace

TBookFilterPanel::TBookFilterPanel(Kind kind, QWidget* parent)
    : QWidget(parent), cbo_range(new QComboBox(this)), cbo_dept(AssociationList(kind, this)),
      cb_Money(new QCheckBox(this)), Edt_low(new platform::UpperCaseEdit(this)),
      Edt_Hight(new platform::UpperCaseEdit(this)), cb_date(new QCheckBox(this)),
      DTP_begin(new platform::DatePicker(this)), DTP_End(new platform::DatePicker(this)), m_kind(kind)
{
    // The order must match BooksSearched: index 0 is all books, 1 fixed assets, 2 cash flow.
    cbo_range->addItems({QStringLiteral("全部"), QStringLiteral("固定资产"), QStringLiteral("流水帐")});
    // The pane makes no subject or remarks field, so the code below tests cbo_subject and Edt_memo
    // before using them.
    if (kind == Kind::Pane) {
        LayOutPane();
        return;
    }
    cbo_subject = new platform::IdComboBox(this);
    cbo_subject->setToolTip(QStringLiteral("选定科目时只查询流水帐"));
    Edt_memo = new QLineEdit(this);
    Edt_memo->setToolTip(QStringLiteral("说明中含有此文字的固定资产和流水帐目"));
    LayOutDialog();
}

void TBookFilterPanel::LayOutPane()
{
    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->setLabelAlignment(Qt::AlignRight);
    const auto addRow = [&](const QString& caption, QWidget* field) {
        form->addRow(platform::CaptionFor(field, caption, this), field);
    };
    addRow(QStringLiteral("检索范围"), cbo_range);
    addRow(QStringLiteral("社团限定"), cbo_dept);
    addRow(QStringLiteral("金额范围"), cb_Money);
    addRow(QStringLiteral("从："), Edt_low);
    addRow(QStringLiteral("到："), Edt_Hight);
    addRow(QStringLiteral("日期范围"), cb_date);
    addRow(QStringLiteral("从："), DTP_begin);
    addRow(QStringLiteral("到："), DTP_End);
}

void TBookFilterPanel::LayOutDialog()
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    int row = 0;
    const auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(platform::CaptionFor(field, caption, this), row, 0);
        grid->addWidget(field, row++, 1, 1, 4);
    };
    // A range takes two grid rows. The check box and its "from" field share the first, and the
    // "to" field sits under "from", so row advances by two.
    const auto addRange = [&](const QString& caption, QCheckBox* check, QWidget* from, QWidget* to) {
        grid->addWidget(platform::CaptionFor(check, caption, this), row, 0);
        grid->addWidget(check, row, 1);
        grid->addWidget(platform::CaptionFor(from, QStringLiteral("从："), this), row, 2);
        grid->addWidget(from, row, 3);
        ++row;
        grid->addWidget(platform::CaptionFor(to, QStringLiteral("到："), this), row, 2);
        grid->addWidget(to, row++, 3);
    };
    addRow(QStringLiteral("检索范围"), cbo_range);
    addRow(QStringLiteral("社团限定"), cbo_dept);
    addRow(QStringLiteral("科目"), cbo_subject);
    addRow(QStringLiteral("说明包含"), Edt_memo);
    addRange(QStringLiteral("金额范围"), cb_Money, Edt_low, Edt_Hight);
    addRange(QStringLiteral("日期范围"), cb_date, DTP_begin, DTP_End);
    // Only the fields' column stretches, so the range fields take the spare width.
    grid->setColumnStretch(3, 1);
    // The subject and the remarks are made after the other fields.
    platform::SetTabOrder({cbo_range, cbo_dept, cbo_subject, Edt_memo, cb_Money, Edt_low, Edt_Hight, cb_date, DTP_begin,
                           DTP_End});
}

void TBookFilterPanel::Fill()
{
    if (m_kind == Kind::Dialog) {
        static_cast<TDeptPicker*>(cbo_dept)->Fill();
        // The leading "全部科目" entry sits at index 0, which SubjectId reads as no subject.
        FillIdNameListWithAll(cbo_subject, SubjectsStatement(), QStringLiteral("全部科目"));
        return;
    }
    // The list holds the T_DEPT rows whose UPID is above zero, narrowed by the scope's condition
    // on ID.
    FillIdNameList(QStringLiteral("SELECT ID,NAME FROM T_DEPT WHERE UPID>0") + Scope::Condition(QStringLiteral("ID")), *cbo_dept);
    // The list starts with nothing chosen and empty text, so no association applies until the user
    // picks or types one.
    cbo_dept->setCurrentIndex(-1);
    cbo_dept->clearEditText();
}

bool TBookFilterPanel::Check()
{
    // The checks stop at the first failure, so the user sees one notice at a time.
    return CheckAssociation() && CheckAmounts() && CheckMemoLength();
}

bool TBookFilterPanel::CheckAssociation()
{
    if (m_kind == Kind::Dialog)
        return static_cast<TDeptPicker*>(cbo_dept)->Resolve();
    // Empty text means no association and passes; text naming no item, or several, fails.
    if (platform::Trim(cbo_dept->currentText()).isEmpty() || DeptIndex() >= 0)
        return true;
    ShowNotice(QStringLiteral("请从列表中选择社团！"), cbo_dept);
    return false;
}

// The pane puts the focus back at the range's start, the dialog on the bound
// that is wrong.
bool TBookFilterPanel::CheckAmounts()
{
    if (!cb_Money->isChecked())
        return true;
    // The low bound is tested first. With a wrong low bound, both kinds focus Edt_low.
    for (QLineEdit* edit : {static_cast<QLineEdit*>(Edt_low), static_cast<QLineEdit*>(Edt_Hight)}) {
        if (!platform::IsNumber(edit->text())) {
            ShowNotice(QStringLiteral("数量填写不正确！"), m_kind == Kind::Pane ? Edt_low : edit);
            return false;
        }
    }
    return true;
}

// The engine refuses a LIKE pattern longer than its limit with an error of its
// own; the user is told before.
bool TBookFilterPanel::CheckMemoLength()
{
    // The pane has no remarks field and always passes. The limit is compared with the UTF-8 bytes
    // of the pattern made from the text, so each Chinese character counts three.
    if (!Edt_memo || ContainsPattern(Edt_memo->text()).toUtf8().size() <= DM->DB->LikePatternLimit())
        return true;
    ShowNotice(QStringLiteral("“说明包含”的文字太长，无法按它查询。请输入较短的文字。"), Edt_memo);
    return false;
}

int TBookFilterPanel::DeptIndex() const
{
    // Index 0 counts as no association, as does -1.
    if (m_kind == Kind::Dialog)
        return cbo_dept->currentIndex() > 0 ? cbo_dept->currentIndex() : -1;
    // Empty text means no association, even if an item was picked earlier.
    return platform::Trim(cbo_dept->currentText()).isEmpty() ? -1 : ChosenAssociation(*cbo_dept);
}

RowId TBookFilterPanel::SubjectId() const
{
    // Index 0 is the "全部科目" entry, so it gives kNoRow like a pane without a subject list.
    return cbo_subject && cbo_subject->currentIndex() > 0 ? cbo_subject->SelectedId() : kNoRow;
}

QString TBookFilterPanel::Memo() const
{
    // Text of spaces only means no remarks condition; other text is passed on untrimmed.
    return Edt_memo && !platform::Trim(Edt_memo->text()).isEmpty() ? Edt_memo->text() : QString();
}

BookFilter TBookFilterPanel::Filter() const
{
    BookFilter filter;
    filter.deptId = DeptIndex() >= 0 ? cbo_dept->IdAt(DeptIndex()) : kNoRow;
    filter.subjectId = SubjectId();
    filter.memo = Memo();
    filter.amountRange = cb_Money->isChecked();
    // The bounds are passed even when the range is off; amountRange tells whether they apply.
    filter.low = Edt_low->text();
    filter.high = Edt_Hight->text();
    filter.dateRange = cb_date->isChecked();
    filter.begin = DTP_begin->date();
    filter.end = DTP_End->date();
    return filter;
}

QString TBookFilterPanel::Statement(Book book) const
{
    const int searched = cbo_range->currentIndex();
    // With the range set to cash flow (index 2), the fixed-assets book gets an empty string, and
    // the other way round.
    if ((book == Book::FixedAssets && searched == CashFlowOnly) || (book == Book::CashFlow && searched == FixedAssetsOnly))
        return QString();
    return BookSearchStatement(book, Filter());
}

QStringList TBookFilterPanel::ConditionLines() const
{
    // The range line always comes first; the others appear only for conditions that are set.
    QStringList lines{QStringLiteral("检索范围：") + cbo_range->currentText()};
    if (DeptIndex() >= 0)
        lines << QStringLiteral("社团限定：") + cbo_dept->itemText(DeptIndex());
    if (SubjectId() != kNoRow)
        lines << QStringLiteral("科目：") + cbo_subject->currentText();
    if (!Memo().isEmpty())
        lines << QStringLiteral("说明包含：") + Memo();
    if (cb_Money->isChecked())
        lines << QStringLiteral("金额范围：%1 至 %2").arg(platform::Trim(Edt_low->text()), platform::Trim(Edt_Hight->text()));
    if (cb_date->isChecked())
        lines << QStringLiteral("日期范围：%1 至 %2")
                     .arg(platform::DateToStr(DTP_begin->date()), platform::DateToStr(DTP_End->date()));
    return lines;
}

/*
 * A dialog that gathers search conditions over the fixed-asset book and the cash-flow book: range,
 * association, subject, memo text, amount range and date range. The search button checks the
 * association choice, the amount texts and the memo length and then closes with mrOk. The caller
 * then reads FixedStatement and WasteStatement, which build statements from the widgets' current
 * state, and ConditionLines for a printable description. An empty statement means that book is not
 * searched; choosing a subject leaves the fixed-asset statement empty.
 */
#include "reports/uCustomQuery.h"

#include "data/BookStatements.h"
#include "data/dbmodule.h"
#include "data/uPublic.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Conversions.h"
#include "reports/uReport.h"

#include <QGridLayout>
#include <QHBoxLayout>

QPointer<TfrmCustomQuery> frmCustomQuery;

using platform::Application;

namespace {

// Indexes into cbo_range, in the order the constructor adds its items: 0 for both books, 1 for
// fixed assets and 2 for the cash-flow book.
const int kRangeFixed = 1;
const int kRangeWaste = 2;

// Shows a warning and moves focus to the offending field, so the user lands where the number must
// be corrected.
bool CheckNumber(QLineEdit* edit)
{
    if (platform::IsNumber(edit->text()))
        return true;
    platform::Desktop::Current().MessageBox(QStringLiteral("数量填写不正确！"), QStringLiteral("提示"),
                                            platform::Icon::Warning, platform::Buttons::Ok);
    edit->setFocus();
    return false;
}

// The engine refuses a LIKE pattern longer than its limit with an error of its
// own; the user is told before.
bool CheckMemoLength(QLineEdit* edit)
{
    // The size compared is the UTF-8 byte count of the pattern ContainsPattern builds, not the
    // count of typed characters, so a short text in Chinese can still exceed the limit the
    // connection reports.
    if (ContainsPattern(edit->text()).toUtf8().size() <= DM->DB->LikePatternLimit())
        return true;
    ShowNotice(QStringLiteral("“说明包含”的文字太长，无法按它查询。请输入较短的文字。"), edit);
    return false;
}

} // namespace

TfrmCustomQuery::TfrmCustomQuery(QWidget* parent)
    : Form(parent), cbo_range(new QComboBox(this)), cbo_dept(new TDeptPicker(TDeptPicker::Types::Headings, this)),
      cbo_subject(new platform::IdComboBox(this)), Edt_memo(new QLineEdit(this)),
      cb_Money(new QCheckBox(this)), Edt_low(new platform::UpperCaseEdit(this)),
      Edt_Hight(new platform::UpperCaseEdit(this)), cb_date(new QCheckBox(this)),
      DTP_begin(new platform::DatePicker(this)), DTP_End(new platform::DatePicker(this)),
      btn_search(new QPushButton(QStringLiteral("查  询"), this)),
      btn_cancel(new QPushButton(QStringLiteral("取  消"), this))
{
    setWindowTitle(QStringLiteral("自定条件查询"));
    cbo_range->addItems({QStringLiteral("全部"), QStringLiteral("固定资产"), QStringLiteral("流水帐")});
    const QDateTime now = platform::Clock::Now();
    // The date range starts on the first of the current month, at the current time of day, and
    // ends now.
    DTP_begin->setDateTime(QDateTime(QDate(now.date().year(), now.date().month(), 1), now.time()));
    DTP_End->setDateTime(now);
    cbo_subject->setToolTip(QStringLiteral("选定科目时只查询流水帐"));
    Edt_memo->setToolTip(QStringLiteral("说明中含有此文字的固定资产和流水帐目"));

    auto* grid = new QGridLayout;
    int row = 0;
    // A caption in column 0 and the field spanning columns 1 to 4, then the next row.
    auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(platform::CaptionFor(field, caption, this), row, 0);
        grid->addWidget(field, row++, 1, 1, 4);
    };
    // The check box and "从：" share one row and "到：" takes the next, so both bounds line up in
    // column 3.
    auto addRange = [&](const QString& caption, QCheckBox* check, QWidget* from, QWidget* to) {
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
    grid->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_search);
    buttons->addWidget(btn_cancel);
    btn_search->setAutoDefault(false);
    btn_cancel->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    // Search closes the dialog with mrOk only after its checks pass; cancel closes it with
    // mrCancel without any checks.
    Application::On(btn_search, &QPushButton::clicked, this, [this] { btn_searchClick(); });
    Application::On(btn_cancel, &QPushButton::clicked, this,
                    [this] { SetModalResult(platform::mrCancel); });
}

void TfrmCustomQuery::FormShow()
{
    // The lists are filled on each show, so they follow associations and subjects added since the
    // last one.
    cbo_dept->Fill();
    FillIdNameListWithAll(cbo_subject, SubjectsStatement(), QStringLiteral("全部科目"));
}

QString TfrmCustomQuery::Conditions(Book book) const
{
    QString conditions;
    // Index 0 of the association picker means no restriction, as index 0 of the subject list,
    // added by FillIdNameListWithAll as "全部科目", does in the statements below.
    if (cbo_dept->currentIndex() > 0)
        conditions += DeptCondition(cbo_dept->SelectedId());
    // The blank test trims, but the untrimmed text goes to MemoContainsCondition, as it does to
    // CheckMemoLength.
    if (!platform::Trim(Edt_memo->text()).isEmpty())
        conditions += MemoContainsCondition(Edt_memo->text());
    // The amount and date conditions take the book, so the same inputs yield the condition that
    // fits that book's table.
    if (cb_Money->isChecked())
        conditions += AmountRangeCondition(book, Edt_low->text(), Edt_Hight->text());
    if (cb_date->isChecked())
        conditions += DateRangeCondition(book, DTP_begin->date(), DTP_End->date());
    return conditions;
}

QStringList TfrmCustomQuery::ConditionLines() const
{
    QStringList lines{QStringLiteral("检索范围：") + cbo_range->currentText()};
    if (cbo_dept->currentIndex() > 0)
        lines << QStringLiteral("社团限定：") + cbo_dept->currentText();
    if (cbo_subject->currentIndex() > 0)
        lines << QStringLiteral("科目：") + cbo_subject->currentText();
    if (!platform::Trim(Edt_memo->text()).isEmpty())
        lines << QStringLiteral("说明包含：") + Edt_memo->text();
    if (cb_Money->isChecked())
        lines << QStringLiteral("金额范围：%1 至 %2").arg(platform::Trim(Edt_low->text()), platform::Trim(Edt_Hight->text()));
    if (cb_date->isChecked())
        lines << QStringLiteral("日期范围：%1 至 %2")
                     .arg(platform::DateToStr(DTP_begin->date()), platform::DateToStr(DTP_End->date()));
    return lines;
}

QString TfrmCustomQuery::FixedStatement() const
{
    // A chosen subject also empties this statement, since subjects belong only to the cash-flow
    // book.
    if (cbo_range->currentIndex() == kRangeWaste || cbo_subject->currentIndex() > 0)
        return QString();
    return BookSearchStatement(Book::FixedAssets, Conditions(Book::FixedAssets));
}

QString TfrmCustomQuery::WasteStatement() const
{
    if (cbo_range->currentIndex() == kRangeFixed)
        return QString();
    QString conditions;
    // The subject condition goes before the shared conditions and is used only for the cash-flow
    // book.
    if (cbo_subject->currentIndex() > 0)
        conditions += SubjectCondition(cbo_subject->SelectedId());
    return BookSearchStatement(Book::CashFlow, conditions + Conditions(Book::CashFlow));
}

// Checks the bounds first, so that a refused input leaves the grids as they
// were; the caller shows the results.
void TfrmCustomQuery::btn_searchClick()
{
    // The checks run in order and the first failure stops the search with the dialog left open.
    if (!cbo_dept->Resolve())
        return;
    // The low bound is checked first and the high one only if it passes, so at most one message
    // shows; the bounds are checked only when the amount range is ticked.
    if (cb_Money->isChecked() && !(CheckNumber(Edt_low) && CheckNumber(Edt_Hight)))
        return;
    if (!CheckMemoLength(Edt_memo))
        return;
    SetModalResult(platform::mrOk);
}

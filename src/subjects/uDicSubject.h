#pragma once

#include "platform/Controls.h"
#include "platform/Form.h"

#include <QPushButton>

// The subject dictionary: lists the subjects, adds and changes them.
class TfrmDicSubject : public platform::Form {
    Q_OBJECT
public:
    explicit TfrmDicSubject(QWidget* parent = nullptr);

    void btn_newClick();
    void btn_modiClick();
    void btn_closeClick();

    platform::IdListBox* lb_subject;
    QPushButton* btn_new;
    QPushButton* btn_modi;
    QPushButton* btn_close;

protected:
    void FormShow() override;

private:
    void BuildLayout();
    void ListSubjects();
    // The stored kind of a subject, "收入" or "支出".
    static QString StoredKind(const QString& id);
    // Shows the editor, as prepared, until its input is confirmed or it is
    // cancelled (false). The subject being changed has the ID (empty for a new
    // one) and the stored kind. A No to a question goes back to the editor.
    bool EditSubject(const QString& id, const QString& storedKind);
    // The name is another subject's: true when the user wants it all the same.
    bool ConfirmedName(const QString& name, const QString& id) const;
    // The new kind moves the subject's entries to the other side of the books:
    // true when the user wants that, or when no entry uses the subject.
    static bool ConfirmedKind(const QString& id, const QString& storedKind, const QString& kind);

    QString m_sql;
};

extern TfrmDicSubject* frmDicSubject;

#pragma once

#include "DatabaseFixture.h"

#include <QWidget>

// The whole program created as at start-up over the fresh database; the record
// writers exist as after the login.
class ProgramTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Types a text into a field key by key, as an input method hands over
    // characters QTest's keys cannot name (Chinese among them).
    static void TypeText(QWidget* field, const QString& text);
};

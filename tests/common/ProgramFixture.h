#pragma once

#include "DatabaseFixture.h"

// The whole program created as at start-up over the fresh database; the record
// writers exist as after the login.
class ProgramTest : public DatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

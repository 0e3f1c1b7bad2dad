#pragma once
#include "support/DbTest.h"

// A fresh demonstration database as `kanvatra-admin prepara --demo` makes
// it, logged in as an administrator (the run command's "amministratore"),
// with the program's windows registered; the management forms left open are
// destroyed before the database goes.
class DbDimostrativo : public DbTest {
protected:
    void SetUp() override;
    void TearDown() override;
};

#pragma once
#include "DistintaFixture.h"
#include "production/RegistrazioniProduzione.h"
#include "production/TFrameDistintaBase.h"
#include "core/Dialoghi.h"
#include "core/RegistroFinestre.h"
#include <memory>

// The BOM editor frame as the registry makes it, on the shared BOM data,
// with the questions it asks queued for the test.
class FrameDistintaDbTest : public DistintaDbTest {
protected:
    void SetUp() override {
        DistintaDbTest::SetUp();
        registraFinestreProduzione();
        w.reset(registroFinestre().creaFrame("TFrameDistintaBase", nullptr));
        f = qobject_cast<TFrameDistintaBase*>(w.get());
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    void TearDown() override {
        w.reset();
        registroFinestre().azzera();
        risposte().azzera();
        DistintaDbTest::TearDown();
    }
    std::unique_ptr<QWidget> w;
    TFrameDistintaBase* f = nullptr;
};

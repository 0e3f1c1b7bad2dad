/*
 * Registers the scheduling windows and checks the registry by class name, then follows the path a
 * user takes: the action on the internal-order window must be visible and must open the resource
 * assignment window. Registration comes first, and the registry is reset at the end.
 */
#include "core/RegistroFinestre.h"
#include "planning/schedulazione/RegistrazioniSchedulazione.h"
#include "production/ordiniinterni/TFormOrdiniInterni.h"
#include "support/DbTest.h"
#include <QAction>
#include <gtest/gtest.h>

namespace {

class RegistrazioniSchedulazioneTest : public DbTest {};

TEST_F(RegistrazioniSchedulazioneTest, LeFinestreSonoRegistrateEIlPulsanteDegliOrdiniInterniCompare) {
    registraFinestreSchedulazione();
    RegistroFinestre& r = registroFinestre();
    for (const char* nome : {"TFormSchedulatoreRisorseTecnologiche", "TFormGanttCommesse", "TFormAssegnaRisorseABolle",
                             "TFormGestioneDisponibilitaRisorse"})
        EXPECT_TRUE(r.haFinestra(nome)) << nome;
    {
        // The internal-order window's "Assegna Risorse Umane" shows and opens
        // the window with itself as owner.
        TFormOrdiniInterni ordini;
        QAction* pulsante = ordini.btnAssegnaRisorseUmane;
        EXPECT_TRUE(pulsante->isVisible());
        pulsante->trigger();
        QWidget* aperta = nullptr;
        // The opened window is searched among the children of `ordini`, so one opened without that
        // owner would not be found.
        for (QWidget* w : ordini.findChildren<QWidget*>())
            if (w->inherits("TFormAssegnaRisorseABolle")) aperta = w;
        EXPECT_NE(aperta, nullptr);
    }
    // The inner block has already destroyed `ordini` and its children here.
    r.azzera();
}

}  // namespace

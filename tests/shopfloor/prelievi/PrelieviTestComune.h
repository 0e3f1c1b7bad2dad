#pragma once
#include "../AvanzamentoTestComune.h"
#include "support/SessioneInAttesa.h"
#include <exception>
#include <functional>
#include <thread>

// A pick of the picking window: C1 needs 10 LAM on M1 (area A1, whose store
// is WP03); to pick 6 of lot 7 from MAG1 (which holds 8) and 7 without lot
// from MAG2 (which holds 9). Executed, it moves 6 and 4 for C1 and 3
// without job order.
class PrelievoDellaFinestraDbTest : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "UPDATE aree SET magazzino_di_riferimento = 'WP03' WHERE codice_area = 'A1';"
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('MAG1', 'Uno', true), ('MAG2', 'Due', true);"
            "INSERT INTO prelievi_x_produzione (id_prelievo, codice_commessa) VALUES (700, 'C1');"
            "INSERT INTO prelievi_x_produzione_componenti (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, fase, quantita_necessaria) VALUES (700, 'LAM', 'M1', 20, 10);"
            "INSERT INTO prelievi_x_produzione_componenti_dett_mag_lot (id_prelievo, codice_articolo,"
            "  codice_risorsa_tecnologica_associata, id_lotto_materiale, quantita_lotto, quantita_lotto_da_usare,"
            "  codice_magazzino) VALUES (700, 'LAM', 'M1', 7, 8, 6, 'MAG1'), (700, 'LAM', 'M1', 0, 9, 7, 'MAG2');");
    }
    bool movimentato() {
        return db().scalar<bool>("SELECT prelievo_movimentato FROM prelievi_x_produzione WHERE id_prelievo = 700");
    }
};


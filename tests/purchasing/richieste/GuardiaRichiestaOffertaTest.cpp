#include "db/Errors.h"
#include "purchasing/richieste/RichiesteOfferta.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <gtest/gtest.h>

namespace rdo = richieste_offerta;

namespace {

// Request 100 to supplier F1, lines 1 (VITE-01 × 10) and 2 (DADO-02 × 3), as
// the window of this station holds it; another station works on it too.
class GuardiaRichiestaOffertaTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('VITE-01', 'Vite', 'MP', 'PZ'), ('DADO-02', 'Dado', 'MP', 'PZ');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO richiesta_offerta_fornitori (id_richiesta_offerta_fornitore, data_richiesta_offerta,"
            "  codice_soggetto) VALUES (100, '2025-04-01', 'F1');"
            "INSERT INTO richiesta_offerta_fornitori_righe (id_richiesta_offerta_fornitore, numero_riga,"
            "  codice_articolo, codice_marca, quantita, prezzo_unitario) VALUES"
            "  (100, 1, 'VITE-01', 'ND', 10, 5), (100, 2, 'DADO-02', 'ND', 3, 8);");
        rdo::carica(db(), finestra, 100);
    }
    // "line:quantity" of the stored lines, and the header's note.
    QString righe() {
        return db().scalar<QString>("SELECT string_agg(numero_riga || ':' || trim_scale(quantita), ' '"
                                    " ORDER BY numero_riga) FROM richiesta_offerta_fornitori_righe"
                                    " WHERE id_richiesta_offerta_fornitore = 100");
    }
    QVariant note() {
        return db().scalarValue("SELECT note FROM richiesta_offerta_fornitori WHERE id_richiesta_offerta_fornitore = 100");
    }
    // The line of `articolo` in a copy (the lines are sorted by article).
    static int riga(const DatiRichiestaOfferta& d, const QString& articolo) {
        for (int i = 0; i < d.righe.rowCount(); ++i)
            if (d.righe.at(i, "codice_articolo").asString() == articolo) return i;
        return -1;
    }

    DatiRichiestaOfferta finestra;
};

// Another station's save of one line leaves the header as it was; a copy
// read before it is refused on save, whatever it changed, and on delete.
TEST_F(GuardiaRichiestaOffertaTest, CopiaSuperataRifiutata) {
    auto stazione = altraConnessione();
    DatiRichiestaOfferta sua;
    rdo::carica(*stazione, sua, 100);
    sua.righe.setValue(riga(sua, "DADO-02"), "quantita", 4);
    rdo::salva(*stazione, sua);
    ASSERT_EQ(righe(), "1:10 2:4");

    struct Caso {
        const char* nome;
        std::function<void()> cambia;
    };
    const QList<Caso> casi = {
        {"testata", [&] { finestra.testata.setValue(0, "note", "questa stazione"); }},
        {"un'altra riga", [&] { finestra.righe.setValue(riga(finestra, "VITE-01"), "quantita", 12); }},
        {"la stessa riga", [&] { finestra.righe.setValue(riga(finestra, "DADO-02"), "quantita", 5); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        DatiRichiestaOfferta copia = finestra;
        c.cambia();
        EXPECT_THROW(rdo::salva(db(), finestra), ERecordModificato);
        finestra = copia;
        EXPECT_EQ(righe(), "1:10 2:4");
        EXPECT_TRUE(note().isNull());
    }
    EXPECT_THROW(rdo::TipoRichiestaOfferta.elimina(db(), 100, finestra.versione, rdo::elimina), ERecordModificato);
    EXPECT_EQ(righe(), "1:10 2:4");

    // Read again, the request saves, and so does its next change.
    rdo::carica(db(), finestra, 100);
    finestra.righe.setValue(riga(finestra, "VITE-01"), "quantita", 12);
    rdo::salva(db(), finestra);
    finestra.testata.setValue(0, "note", "questa stazione");
    rdo::salva(db(), finestra);
    EXPECT_EQ(righe(), "1:12 2:4");
    EXPECT_EQ(note().toString(), "questa stazione");
}

// A save that arrives while the other station's save holds the request
// waits for it, then finds the request changed and writes nothing.
TEST_F(GuardiaRichiestaOffertaTest, SalvataggioInAttesaDellAltraStazioneRifiutato) {
    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    stazione->exec("SELECT 1 FROM richiesta_offerta_fornitori WHERE id_richiesta_offerta_fornitore = 100 FOR UPDATE");
    stazione->exec("UPDATE richiesta_offerta_fornitori_righe SET quantita = 4"
                   " WHERE id_richiesta_offerta_fornitore = 100 AND numero_riga = 2");
    finestra.testata.setValue(0, "note", "questa stazione");
    auto osservatore = altraConnessione();
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { rdo::salva(db(), finestra); });
    EXPECT_TRUE(esito.inAttesa) << "il salvataggio non ha atteso il blocco della richiesta";
    ASSERT_TRUE(esito.errore) << "salvato sopra l'altra stazione";
    EXPECT_THROW(std::rethrow_exception(esito.errore), ERecordModificato);
    EXPECT_EQ(righe(), "1:10 2:4");
    EXPECT_TRUE(note().isNull());
}

}  // namespace

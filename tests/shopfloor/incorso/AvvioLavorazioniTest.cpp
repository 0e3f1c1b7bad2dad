// Starting and changing work in progress: one unit of work for all listed
// operators, the change mode's closes and scheduled starts.
#include "../AvanzamentoTestComune.h"
#include "shopfloor/incorso/avvioLavorazioni.h"

namespace {

// Fixture for starting work. It provides a causale linked to area A1 and a request with every
// field filled, which a test then alters in one place to reach the case it wants. The request goes
// to avvia together with the current time, passed in as an argument, so whether a start lies in
// the past or in the future does not depend on the clock. Results are read back from the tables
// and views.
class AvvioLavorazioni : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        // The id is assigned by the database, so the tests compare with this member and not with a
        // fixed number.
        causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                   " VALUES ('Produzione') RETURNING id_causale_lavorazione");
        db().exec("INSERT INTO causali_lavorazione_per_area (codice_area, id_causale_lavorazione) VALUES ('A1', :c)",
                  {{"c", causale}});
    }
    // Terminal and causale are passed as text, though the tables hold them as numbers; avvia has
    // to convert them.
    avvioLavorazioni::Avvio avvio(const QDateTime& inizio, QList<int> operatori = {1, 2}) {
        avvioLavorazioni::Avvio a;
        a.operatori = operatori;
        a.bolla = bolla("C1", 20);
        a.risorsa = "M1";
        a.inizio = inizio;
        a.terminale = "3";
        a.causale = QString::number(causale);
        return a;
    }
    // Counts works without an end time. A change of work closes as many as it opens, so this count
    // alone cannot prove the change.
    int aperte() { return conta("SELECT count(*) FROM lavorazioni WHERE data_ora_fine IS NULL"); }
    int causale = 0;
};

}  // namespace

TEST_F(AvvioLavorazioni, DueOperatoriDueLavorazioniConGliStessiDati) {
    const QList<int> ids = avvioLavorazioni::avvia(db(), avvio(ora("08:00")), ora("09:00"));
    ASSERT_EQ(ids.size(), 2);
    // DISTINCT folds the two works into one row only if they agree in every selected column; a
    // difference in start, causale, machine or terminal would give a second row. The join keeps
    // just the rows that carry a machine.
    RowSet r = db().query("SELECT DISTINCT c.codice_bolla_lavoro, c.data_ora_inizio, c.id_causale_lavorazione,"
                          " m.codice_risorsa_tecnologica, m.numero_terminale"
                          "  FROM lavorazioni_in_corso c"
                          "  JOIN risorse_x_lavorazioni_in_corso m ON m.id_lavorazione = c.id_lavorazione"
                          "   AND m.codice_risorsa_tecnologica IS NOT NULL");
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.at(0, "codice_bolla_lavoro").asString(), bolla("C1", 20));
    EXPECT_EQ(r.at(0, "data_ora_inizio").asDateTime(), ora("08:00"));
    EXPECT_EQ(r.at(0, "id_causale_lavorazione").asInteger(), causale);
    EXPECT_EQ(r.at(0, "numero_terminale").asInteger(), 3);
    // Two distinct work ids for operators 1 and 2 show that they do not share one work.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_lavorazione) FROM risorse_x_lavorazioni_in_corso"
                    " WHERE id_operatore IN (1, 2)"), 2);
    EXPECT_EQ(aperte(), 2);
}

TEST_F(AvvioLavorazioni, CambioChiudeLeLavorazioniCorrentiAllAvvio) {
    avvioLavorazioni::avvia(db(), avvio(ora("08:00")), ora("08:00"));
    // The change starts at 09:30 while the current time is 10:00. It is already due, so the two
    // running works end at 09:30, the new start, and not at 10:00.
    auto cambio = avvio(ora("09:30"));
    cambio.bolla = bolla("C1", 30);
    cambio.modalitaCambio = true;
    avvioLavorazioni::avvia(db(), cambio, ora("10:00"));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE data_ora_fine = '2026-03-03 09:30'"), 2);
    EXPECT_EQ(aperte(), 2);
    // The open works are now those of phase 30, which shows that the count of 2 above is not the
    // old pair.
    EXPECT_EQ(conta("SELECT count(*) FROM vista_lavorazioni_in_corso WHERE fase = 30"), 2);
}

TEST_F(AvvioLavorazioni, AvvioProgrammatoApreEChiudeSubito) {
    avvioLavorazioni::avvia(db(), avvio(ora("08:00")), ora("08:00"));
    // Ten minutes after the current time of 10:00, so this change counts as scheduled and leaves
    // the running works alone.
    auto cambio = avvio(ora("10:10"));
    cambio.modalitaCambio = true;
    avvioLavorazioni::avvia(db(), cambio, ora("10:00"));
    // The current works stay open; the new ones end at their own start.
    EXPECT_EQ(aperte(), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni WHERE data_ora_inizio = '2026-03-03 10:10'"
                    " AND data_ora_fine = '2026-03-03 10:10'"), 2);
}

TEST_F(AvvioLavorazioni, UnCampoMancanteNonAvviaNulla) {
    // Each case clears one field of a complete request. The lambdas capture nothing, which lets
    // them convert to the plain function pointer in the struct.
    const struct { const char* nome; void (*togli)(avvioLavorazioni::Avvio&); } casi[] = {
        {"operatori", [](avvioLavorazioni::Avvio& a) { a.operatori.clear(); }},
        {"bolla", [](avvioLavorazioni::Avvio& a) { a.bolla.clear(); }},
        {"risorsa", [](avvioLavorazioni::Avvio& a) { a.risorsa = " "; }},
        {"inizio", [](avvioLavorazioni::Avvio& a) { a.inizio = {}; }},
        {"terminale", [](avvioLavorazioni::Avvio& a) { a.terminale.clear(); }},
        {"causale", [](avvioLavorazioni::Avvio& a) { a.causale.clear(); }},
    };
    for (const auto& c : casi) {
        auto a = avvio(ora("08:00"));
        c.togli(a);
        EXPECT_EQ(avvioLavorazioni::controllaAvvio(a), "Non tutti i campi sono stati compilati") << c.nome;
        // avvia makes the check itself and does not rely on the caller having done it; the count
        // after the loop confirms that none of the six attempts wrote a work.
        EXPECT_THROW(avvioLavorazioni::avvia(db(), a, ora("09:00")), EKvaError) << c.nome;
    }
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(AvvioLavorazioni, UnErroreAlSecondoOperatoreNonLasciaNulla) {
    // Operator 1 exists and 99 does not, so the failure comes after the first operator's work.
    // Everything must be rolled back, and the connection must not be left inside a transaction.
    EXPECT_THROW(avvioLavorazioni::avvia(db(), avvio(ora("08:00"), {1, 99}), ora("09:00")), EDatabaseError);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_in_corso"), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(AvvioLavorazioni, TerminaleNonNumericoRifiutato) {
    auto a = avvio(ora("08:00"));
    // The field is filled, so it is not missing, but it cannot become a terminal number; the start
    // is refused without writing a work.
    a.terminale = "T3";
    EXPECT_THROW(avvioLavorazioni::avvia(db(), a, ora("09:00")), EKvaError);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni"), 0);
}

TEST_F(AvvioLavorazioni, LettureDelDialogo) {
    EXPECT_EQ(avvioLavorazioni::leggiOperatore(db(), 1).at(0, "cognome_operatore").asString(), "Rossi");
    // An unknown operator or ticket gives an empty row set, not an exception.
    EXPECT_EQ(avvioLavorazioni::leggiOperatore(db(), 99).rowCount(), 0);
    EXPECT_EQ(avvioLavorazioni::leggiBolla(db(), bolla("C1", 20)).rowCount(), 1);
    EXPECT_EQ(avvioLavorazioni::leggiBolla(db(), "NESSUNA").rowCount(), 0);
    RowSet c = avvioLavorazioni::leggiCausali(db(), "A1");
    ASSERT_EQ(c.rowCount(), 1);
    EXPECT_EQ(c.at(0, "nome_causale_lavorazione").asString(), "Produzione");
    RowSet a = avvioLavorazioni::leggiAree(db());
    // The entry for all areas comes ahead of the real ones.
    EXPECT_EQ(a.at(0, "nome_area").asString(), "TUTTE");
    EXPECT_EQ(a.at(1, "codice_area").asString(), "A1");
}

TEST_F(AvvioLavorazioni, CondizioniDelRegistroBolle) {
    // Both codes for all areas give a condition that is always true, so the text can still be
    // joined to others with AND.
    EXPECT_EQ(avvioLavorazioni::condizioneArea("TUTTE").testo(), "0=0");
    EXPECT_EQ(avvioLavorazioni::condizioneArea("000").testo(), "0=0");
    // The area is a placeholder, not part of the text. Activities without an area pass as well.
    EXPECT_EQ(avvioLavorazioni::condizioneArea("A1").testo(),
              "(attivita.codice_area = ? OR attivita.codice_area IS NULL)");
    EXPECT_EQ(avvioLavorazioni::condizioneIniziale(db(), "A1").testo(), "commesse.chiusa = false");
    // Up to here the area filter was off, so the initial condition had only the open orders.
    // Uppercase TRUE turns it on.
    db().exec("UPDATE sys_config_kanvatra SET value = 'TRUE'"
              " WHERE categoria = 'PRODUZIONE' AND key = 'FILTRO_AREA_REPARTO'");
    // With the filter on, the area is translated into its activity code, and the condition is on
    // that code instead of the area.
    db().exec("UPDATE aree SET codice_attivita = 'MONT' WHERE codice_area = 'A1'");
    EXPECT_EQ(avvioLavorazioni::condizioneIniziale(db(), "A1").testo(),
              "commesse.chiusa = false AND (attivita.codice_attivita = ? OR attivita.codice_attivita IS NULL)");
    EXPECT_EQ(avvioLavorazioni::condizioneIniziale(db(), "").testo(), "commesse.chiusa = false AND 0=0");
    EXPECT_EQ(avvioLavorazioni::condizioneOperatori(db(), "A1").testo(), "in_servizio = true AND (codice_area = ?)");
    // Besides TRUE, tried above, "1" switches the filter on; "0" and an unexpected word leave it
    // off.
    const struct { const char* valore; bool atteso; } casi[] = {{"1", true}, {"0", false}, {"sì", false}};
    for (const auto& c : casi) {
        db().exec("UPDATE sys_config_kanvatra SET value = :v"
                  " WHERE categoria = 'PRODUZIONE' AND key = 'FILTRO_AREA_REPARTO'", {{"v", c.valore}});
        EXPECT_EQ(avvioLavorazioni::filtroAreaReparto(db()), c.atteso) << c.valore;
    }
    // The loop ended on a value that means off, so the operators are no longer limited to the
    // area.
    EXPECT_EQ(avvioLavorazioni::condizioneOperatori(db(), "A1").testo(), "in_servizio = true AND 0=0");
}

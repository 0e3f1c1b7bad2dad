/*
 * Follows a disposition of a detected non-conformity from proposal to deletion, on a database the
 * fixture fills for each test. Values proposed for row 70 go into a new numbered disposition;
 * executing one checks its fields, writes a load and an unload in one group and marks it done;
 * deleting it removes that group. Commands take a key holding the report's version, so the key has
 * to be read after the last change to the report. After a refusal the tests look at the stored
 * rows again, since nothing may have been written.
 */
#include "core/Gestione.h"
#include "db/Errors.h"
#include "quality/gestione/DisposizioniNC.h"
#include "quality/gestione/GestioneNC.h"
#include "support/DbTest.h"
#include <functional>
#include <gtest/gtest.h>

namespace gnc = gestioneNC;

namespace {

// Report 7 with row 70: 10 of A1 (scrap article SF1, factor 0.5) of job order
// C1 (last phase 20), segregated into MNC, its destination phase 20, work
// record 500, customer order 55, outgoing note 66. Operators 1 and 2.
class DisposizioniNCTest : public DbTest {
protected:
    // Rows go in after those they refer to: SF1 stands before A1, which names it as scrap article,
    // and report 7 before its row 70. The script inserts no movements, so the tests can count them
    // from zero.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('MAG1', 'Magazzino uno');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  codice_articolo_sfrido, fattore_conversione_sfrido) VALUES"
            "  ('SF1', 'Sfrido', 'MP', NULL, NULL), ('A1', 'Staffa', 'MP', 'SF1', 0.5),"
            "  ('A2', 'Piastra', 'MP', NULL, NULL);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
            "  (1, 'Rossi', 'Mario'), (2, 'Bianchi', 'Anna');"
            "INSERT INTO commesse (codice_commessa, codice_articolo) VALUES ('C1', 'A1');"
            "INSERT INTO attivita_x_commessa (codice_commessa, fase) VALUES ('C1', 10), ('C1', 20);"
            "INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B10', 'C1', 10);"
            "INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, data_ora_inizio) VALUES"
            "  (500, 'B10', '2025-03-01 08:00');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente) VALUES ('CL', 'Cliente', true);"
            "INSERT INTO ordini_clienti (id_ordine_cliente, codice_soggetto) VALUES (55, 'CL');"
            "INSERT INTO ddt_uscita (id_ddt_uscita, codice_soggetto) VALUES (66, 'CL');"
            "INSERT INTO rapporti_nc (id_rnc, responsabile_rilevazione) VALUES (7, 1);"
            "INSERT INTO non_conformita_rilevate (id_nc_rilevata, id_rnc, id_nc, codice_articolo, revisione_articolo,"
            "  quantita, codice_magazzino, magazzino_destinazione, codice_commessa, fase, fase_destinazione,"
            "  id_lavorazione, id_ordine_cliente, id_ddt_uscita) VALUES"
            "  (70, 7, 1, 'A1', 3, 10, 'MAG1', 'MNC', 'C1', 20, 20, 500, 55, 66);");
    }

    QVariantMap nc() { return gnc::LeggiNonConformitaRilevata(db(), 70); }

    // A stored disposition of row 70 moving 5 of SF1 from MNC to MAG1.
    void disposizione(int id, bool conMovimenti = true) {
        // Without movements both warehouses and the quantity are NULL together, since the checks
        // refuse a disposition with only some of them. Article SF1, revision 0 and phase 10 stay
        // filled either way and do not by themselves call for a movement.
        db().exec("INSERT INTO rapporti_nc_disposizioni (id_nc_rilevata, id_disposizione, id_rnc, id_nc, incaricato,"
                  "  responsabile_disposizione, codice_magazzino_provenienza, codice_magazzino_destinazione,"
                  "  quantita, codice_articolo_destinazione, revisione_articolo_destinazione, fase_destinazione)"
                  " VALUES (70, :id, 7, 1, 2, 1, :da, :a, :q, 'SF1', 0, 10)",
                  {{"id", id},
                   {"da", conMovimenti ? QVariant("MNC") : QVariant()},
                   {"a", conMovimenti ? QVariant("MAG1") : QVariant()},
                   {"q", conMovimenti ? QVariant(5) : QVariant()}});
    }
    // The version is read at the moment of the call. Inside a command's argument list this yields
    // a current key; kept in a variable while the report changes, the key goes stale, which is how
    // an outdated reading is provoked.
    gnc::ChiaveDisposizione chiave(int id) {
        return {7, gnc::LeggiTestata(db(), 7).value(0, "versione"), 70, id};
    }
    // Gives one line per movement, in the order of their ids, with the columns joined by a bar. A
    // NULL becomes an empty field, so "MAG1|5||10" means quantity 5, no job order, phase 10. The
    // expected strings depend on this column order.
    QStringList movimenti() {
        const RowSet rs = db().query(
            "SELECT codice_articolo, revisione_articolo, codice_magazzino, quantita_movimento, codice_commessa, fase,"
            " id_operatore, id_nc_rilevata, id_ordine_cliente, id_ddt_uscita, id_lavorazione, codice_causale,"
            " id_movimento_interno, scarto FROM movimenti_magazzino ORDER BY id_movimento_magazzino");
        QStringList l;
        for (int i = 0; i < rs.rowCount(); ++i) {
            QStringList campi;
            // The group number is left blank because it is assigned during execution; the tests
            // compare it with queries of its own.
            for (int c = 0; c < rs.columnCount(); ++c)
                campi << (rs.columnName(c) == "id_movimento_interno" ? QString() : Campo(rs.value(i, c)).asString());
            l << campi.join(u'|');
        }
        return l;
    }
};

// The scrap article replaces the detected one: 10 x 0.5 = 5 of SF1, with revision 0 and not the 3
// of A1.
TEST_F(DisposizioniNCTest, PropostaConArticoloDiSfrido) {
    const gnc::PropostaDisposizione p = gnc::ProponiDisposizione(db(), nc());
    EXPECT_EQ(Campo(p.codiceArticolo).asString(), "SF1");
    EXPECT_EQ(Campo(p.revisioneArticolo).asString(), "0");
    EXPECT_EQ(Campo(p.quantita).asDecimal(), Decimal(5));

    // Only the map changes, so the proposal must work from what it is given and not from stored
    // row 70. A2 has no scrap article: it proposes itself, with revision 3 and factor 1. A missing
    // quantity stays null instead of becoming 0.
    QVariantMap altro = nc();
    altro["codice_articolo"] = "A2";
    altro["quantita"] = QVariant();
    const gnc::PropostaDisposizione q = gnc::ProponiDisposizione(db(), altro);
    EXPECT_EQ(Campo(q.codiceArticolo).asString(), "A2");
    EXPECT_EQ(Campo(q.revisioneArticolo).asString(), "3");
    EXPECT_EQ(q.fattore, Decimal(1));
    EXPECT_TRUE(q.quantita.isNull());
}

TEST_F(DisposizioniNCTest, NuovaDisposizioneNumerataECompilata) {
    disposizione(1);
    disposizione(4);
    RowSet d = gnc::LeggiDisposizioni(db(), 70);
    ASSERT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.at(1, "nome_incaricato").asString(), "Anna Bianchi");
    // Row 4 leaves the table but remains in d, loaded earlier. The stored maximum is now 1 and the
    // loaded one 4, so 5 can result only if the loaded rows count as well; the table alone would
    // give 2.
    db().exec("DELETE FROM rapporti_nc_disposizioni WHERE id_disposizione = 4");
    const int r = d.appendRow();
    // Highest + 1 over what is loaded and what is stored: never a number in use.
    const int id = gnc::ProssimaDisposizione(db(), d, 70);
    EXPECT_EQ(id, 5);
    gnc::ValoriNuovaDisposizione(d, r, nc(), id);
    // The last argument is disposition 1, with assignee 2 and responsible 1; the new row is
    // expected to carry the same two people. The date has no time, so it is compared below with
    // midnight.
    gnc::CompilaNuovaDisposizione(d, r, nc(), gnc::ProponiDisposizione(db(), nc()), QDate(2025, 4, 2),
                                  gnc::valoriRiga(d, 0));
    EXPECT_EQ(d.at(r, "id_rnc").asInteger(), 7);
    EXPECT_EQ(d.at(r, "id_nc").asInteger(), 1);
    EXPECT_FALSE(d.at(r, "effettuata").asBoolean());
    EXPECT_EQ(d.at(r, "codice_magazzino_provenienza").asString(), "MNC");
    EXPECT_EQ(d.at(r, "quantita").asDecimal(), Decimal(5));
    EXPECT_EQ(d.at(r, "codice_articolo_destinazione").asString(), "SF1");
    EXPECT_EQ(d.at(r, "incaricato").asInteger(), 2);
    EXPECT_EQ(d.at(r, "responsabile_disposizione").asInteger(), 1);
    EXPECT_EQ(d.at(r, "data_disposizione").asDateTime(), QDateTime(QDate(2025, 4, 2), QTime(0, 0)));
    d.applyUpdates(db(), gnc::SqlDisposizioni());
    // In SQL the condition NOT effettuata skips NULL as well as true, so the count is 1 only if
    // the flag was saved as an explicit false.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM rapporti_nc_disposizioni WHERE id_disposizione = 5"
                               " AND NOT effettuata"),
              1);
}

TEST_F(DisposizioniNCTest, ControlliPrimaDellEsecuzione) {
    struct Caso {
        QVariantMap disposizione;
        QString messaggio;
    };
    const QVariantMap pronta{{"id_disposizione", 3}, {"responsabile_disposizione", 1}, {"incaricato", 2}};
    auto con = [&pronta](const QVariantMap& altri) {
        QVariantMap v = pronta;
        for (auto it = altri.cbegin(); it != altri.cend(); ++it) v.insert(it.key(), it.value());
        return v;
    };
    // The expected texts show the order of the checks: responsible, assignee, source warehouse,
    // destination warehouse, quantity. A destination or a quantity alone is enough to make the
    // source required. With both warehouses given the quantity must be above zero: 0 and -0.5 are
    // refused, 0.001 passes. With none of the three, the disposition is accepted.
    const Caso casi[] = {
        {con({{"responsabile_disposizione", QVariant()}}), "Indicare il responsabile disposizione "},
        {con({{"incaricato", QVariant()}}), "Indicare l'incaricato per disposizione3"},
        {con({{"codice_magazzino_destinazione", "MAG1"}}), "Indicare il Magazzino Provenienza per disposizione3"},
        {con({{"quantita", 2}}), "Indicare il Magazzino Provenienza per disposizione3"},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"quantita", 2}}),
         "Indicare il Magazzino Destinazione per disposizione3"},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"codice_magazzino_destinazione", "MAG1"}}),
         QString::fromUtf8("Indicare la quantità per disposizione3")},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"codice_magazzino_destinazione", "MAG1"}, {"quantita", 2}}),
         QString()},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"codice_magazzino_destinazione", "MAG1"}, {"quantita", 0}}),
         QString::fromUtf8("Indicare una quantità maggiore di zero per disposizione3")},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"codice_magazzino_destinazione", "MAG1"},
              {"quantita", -0.5}}),
         QString::fromUtf8("Indicare una quantità maggiore di zero per disposizione3")},
        {con({{"codice_magazzino_provenienza", "MNC"}, {"codice_magazzino_destinazione", "MAG1"},
              {"quantita", 0.001}}),
         QString()},
        {pronta, QString()},
    };
    for (const Caso& c : casi) {
        // Both ways out are checked: without an exception the expected message must be empty, and
        // an exception in a case meant to pass fails because its text is compared with the empty
        // string.
        try {
            gnc::ControllaEsecuzione(c.disposizione);
            EXPECT_TRUE(c.messaggio.isEmpty()) << c.messaggio.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
    }
}

// The unload carries the row's destination phase unless it is the job
// order's last phase; the load carries the disposition's phase.
TEST_F(DisposizioniNCTest, MovimentiDellEsecuzioneEUltimaFase) {
    disposizione(1);
    const QVariantMap d = gnc::valoriRiga(gnc::LeggiDisposizioni(db(), 70), 0);
    struct Caso {
        QVariant faseDestinazione;
        const char* faseScarico;
    };
    // C1 has phases 10 and 20. Destination phase 20 is the last one, so the unload has none; 10 is
    // kept; a null phase stays null.
    for (const auto& [fase, attesa] : {Caso{20, ""}, Caso{10, "10"}, Caso{QVariant(), ""}}) {
        QVariantMap riga = nc();
        riga["fase_destinazione"] = fase;
        const QDateTime ora(QDate(2025, 4, 2), QTime(9, 0));
        // The pair comes back load first: +5 of SF1 into MAG1 without a job order, then -5 of A1
        // out of MNC under C1.
        const auto [carico, scarico] = gnc::MovimentiEsecuzione(db(), riga, d, 44, ora);
        EXPECT_EQ(Campo(scarico.fase).asString(), attesa) << Campo(fase).asString().toStdString();
        EXPECT_EQ(carico.codiceArticolo, "SF1");
        EXPECT_EQ(Campo(carico.revisioneArticolo).asString(), "0");
        EXPECT_EQ(carico.codiceMagazzino, "MAG1");
        EXPECT_EQ(carico.quantita, Decimal(5));
        EXPECT_TRUE(carico.codiceCommessa.isNull());
        EXPECT_EQ(Campo(carico.fase).asString(), "10");
        EXPECT_EQ(scarico.codiceArticolo, "A1");
        EXPECT_EQ(Campo(scarico.revisioneArticolo).asString(), "3");
        EXPECT_EQ(scarico.codiceMagazzino, "MNC");
        EXPECT_EQ(scarico.quantita, Decimal(-5));
        EXPECT_EQ(Campo(scarico.codiceCommessa).asString(), "C1");
        // Both movements share what ties them to each other and to their origin: group 44, the
        // time, the assignee as operator, row 70 and its references. Row 70 has no incoming note,
        // so that one must stay null.
        for (const movimenti::RigaMovimento* m : {&carico, &scarico}) {
            EXPECT_EQ(m->codiceCausale, "702");
            EXPECT_EQ(m->idMovimentoInterno, 44);
            EXPECT_EQ(m->dataEOra, ora);
            EXPECT_EQ(Campo(m->idOperatore).asInteger(), 2);
            EXPECT_EQ(Campo(m->idNcRilevata).asInteger(), 70);
            EXPECT_EQ(Campo(m->idOrdineCliente).asInteger(), 55);
            EXPECT_EQ(Campo(m->idDDTUscita).asInteger(), 66);
            EXPECT_EQ(Campo(m->idLavorazione).asInteger(), 500);
            EXPECT_TRUE(m->idDDTIngresso.isNull());
        }
    }
}

TEST_F(DisposizioniNCTest, EsecuzioneUnaVoltaSolaInUnGruppo) {
    disposizione(1);
    const QDateTime ora(QDate(2025, 4, 2), QTime(9, 0));
    EXPECT_EQ(gnc::EseguiDisposizione(db(), chiave(1), ora), gnc::EsitoEsecuzione::ConMovimenti);
    // Load first, then unload; the last phase leaves the unload without one.
    EXPECT_EQ(movimenti(), (QStringList{"SF1|0|MAG1|5||10|2|70|55|66|500|702||false",
                                        "A1|3|MNC|-5|C1||2|70|55|66|500|702||false"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT id_movimento_interno) FROM movimenti_magazzino"), 1);
    const RowSet d = gnc::LeggiDisposizioni(db(), 70);
    EXPECT_TRUE(d.at(0, "effettuata").asBoolean());
    EXPECT_EQ(d.at(0, "data_ora_esecuzione").asDateTime(), ora);
    EXPECT_EQ(d.at(0, "id_movimento_interno").asInteger(),
              db().scalar<int>("SELECT max(id_movimento_interno) FROM movimenti_magazzino"));
    try {
        // The key is read again after the first execution, so its version is current and the
        // refusal is due to the disposition being already done, not to a modified report.
        gnc::EseguiDisposizione(db(), chiave(1), ora);
        FAIL() << "eseguita due volte";
    } catch (const EKvaValidation& e) {
        EXPECT_EQ(e.messaggio(), gnc::MessaggioGiaEffettuata);
    }
    EXPECT_EQ(movimenti().size(), 2);
}

TEST_F(DisposizioniNCTest, EsecuzioneSenzaMovimenti) {
    disposizione(1, false);
    EXPECT_EQ(gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime()),
              gnc::EsitoEsecuzione::SenzaMovimenti);
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_TRUE(gnc::LeggiDisposizioni(db(), 70).at(0, "effettuata").asBoolean());
    // A row without article moves nothing either, and its warehouses are cleared.
    db().exec("UPDATE non_conformita_rilevate SET codice_articolo = NULL");
    // This disposition does name MNC, MAG1 and a quantity of 5, but row 70 no longer has an
    // article to move. Execution succeeds all the same, and with its warehouses emptied the record
    // shows no transfer.
    disposizione(2);
    EXPECT_EQ(gnc::EseguiDisposizione(db(), chiave(2), QDateTime::currentDateTime()),
              gnc::EsitoEsecuzione::SenzaMovimenti);
    const RowSet d = gnc::LeggiDisposizioni(db(), 70);
    EXPECT_TRUE(d.at(1, "codice_magazzino_provenienza").isNull());
    EXPECT_TRUE(d.at(1, "codice_magazzino_destinazione").isNull());
    EXPECT_TRUE(movimenti().isEmpty());
}

// A refused check inside the unit of work leaves nothing written.
TEST_F(DisposizioniNCTest, EsecuzioneRifiutataNonScriveNulla) {
    disposizione(1);
    db().exec("UPDATE rapporti_nc_disposizioni SET incaricato = NULL");
    EXPECT_THROW(gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime()), EKvaValidation);
    EXPECT_TRUE(movimenti().isEmpty());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 0);
    EXPECT_FALSE(gnc::LeggiDisposizioni(db(), 70).at(0, "effettuata").asBoolean());
    // Nor does a report changed since it was read.
    db().exec("UPDATE rapporti_nc_disposizioni SET incaricato = 2");
    // The key is taken before the header changes. The disposition is complete again by now, so the
    // version alone stops it, reported as ERecordModificato and not as a validation error.
    const gnc::ChiaveDisposizione vecchia = chiave(1);
    db().exec("UPDATE rapporti_nc SET responsabile_rilevazione = 2");
    EXPECT_THROW(gnc::EseguiDisposizione(db(), vecchia, QDateTime::currentDateTime()), ERecordModificato);
    EXPECT_TRUE(movimenti().isEmpty());
}

// A quantity of none or below would load the destination with nothing or
// with less, and give the goods back to the non-conformity warehouse.
TEST_F(DisposizioniNCTest, QuantitaNonPositivaNonSiEsegue) {
    // With -5 the signs would turn round: the load would book -5 into MAG1 and the unload +5 into
    // MNC.
    for (const double q : {-5.0, 0.0}) {
        SCOPED_TRACE(q);
        db().exec("DELETE FROM rapporti_nc_disposizioni");
        disposizione(1);
        db().exec("UPDATE rapporti_nc_disposizioni SET quantita = :q", {{"q", q}});
        try {
            gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime());
            ADD_FAILURE() << "eseguita";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8("Indicare una quantità maggiore di zero per disposizione1"));
        }
        // An open transaction here would mean that the exception had left the unit of work without
        // a rollback, and the counts below would read uncommitted rows.
        EXPECT_FALSE(db().inTransaction());
        EXPECT_TRUE(movimenti().isEmpty());
        EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 0);
        EXPECT_FALSE(gnc::LeggiDisposizioni(db(), 70).at(0, "effettuata").asBoolean());
    }
}

TEST_F(DisposizioniNCTest, EliminareUnaDisposizioneTogliSoloIlSuoGruppo) {
    disposizione(1);
    disposizione(2);
    gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime());
    gnc::EseguiDisposizione(db(), chiave(2), QDateTime::currentDateTime());
    const int gruppo2 = gnc::LeggiDisposizioni(db(), 70).at(1, "id_movimento_interno").asInteger();
    ASSERT_EQ(movimenti().size(), 4);
    gnc::EliminaDisposizione(db(), chiave(1));
    const RowSet rimasti = db().query("SELECT DISTINCT id_movimento_interno FROM movimenti_magazzino");
    ASSERT_EQ(rimasti.rowCount(), 1);
    EXPECT_EQ(rimasti.at(0, "id_movimento_interno").asInteger(), gruppo2);
    // Deleting disposition 1 removes the disposition, its two movements and their group together.
    // Left are 2 movements, 1 group and 1 disposition.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 1);
    EXPECT_EQ(gnc::LeggiDisposizioni(db(), 70).rowCount(), 1);
}

// An executed disposition's "702" rows carry its detected row: neither the
// report nor that row goes while they stand. Once the disposition is deleted,
// its movements with it, both may go.
TEST_F(DisposizioniNCTest, RapportoERigaConDisposizioneEseguitaNonSiEliminano) {
    disposizione(1);
    gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime());
    // The version is read at each call, so a refusal comes from the executed disposition and not
    // from an outdated reading, and the lambda can run again at the end, after other commands.
    auto eliminaRapporto = [&] { gnc::EliminaRapporto(db(), 7, gnc::LeggiTestata(db(), 7).value(0, "versione")); };
    // The row is deleted only in the loaded copy; salva carries the deletion to the database. The
    // key function reads copia by reference, so copia has to live until salva returns.
    auto eliminaRiga = [&] {
        gnc::Rapporto copia{gnc::LeggiTestata(db(), 7), gnc::LeggiNonConformita(db(), 7), RowSet()};
        copia.nonConformita.deleteRow(0);
        gestione::SalvataggioGestione salvataggio;
        salvataggio.aggiungi(gnc::ParteRapporto(&copia));
        salvataggio.impostaChiave("id_rnc", [&] { return copia.testata.value(0, "id_rnc"); }, {});
        salvataggio.salva(db());
    };
    // Four counts separated by slashes: report 7, row 70, executed dispositions, and movements
    // whose detected row exists. "1/1/1/2" means that all is in place, with the load and the
    // unload. Because of the join, the last figure leaves out movements without a detected row.
    auto stato = [&] {
        return db().scalar<QString>(
            "SELECT (SELECT count(*) FROM rapporti_nc WHERE id_rnc = 7) || '/'"
            " || (SELECT count(*) FROM non_conformita_rilevate WHERE id_nc_rilevata = 70) || '/'"
            " || (SELECT count(*) FROM rapporti_nc_disposizioni WHERE effettuata) || '/'"
            " || (SELECT count(*) FROM movimenti_magazzino m JOIN non_conformita_rilevate n USING (id_nc_rilevata))");
    };
    ASSERT_EQ(stato(), "1/1/1/2");
    struct Caso {
        const char* nome;
        std::function<void()> comando;
    };
    for (const Caso& c : {Caso{"riga", eliminaRiga}, Caso{"rapporto", eliminaRapporto}}) {
        try {
            c.comando();
            ADD_FAILURE() << c.nome << ": eliminato";
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), QString::fromUtf8("Impossibile eliminare la non conformità n° 70: ha una"
                                                       " disposizione eseguita, eliminare prima la disposizione"))
                << c.nome;
        }
        EXPECT_FALSE(db().inTransaction()) << c.nome;
        EXPECT_EQ(stato(), "1/1/1/2") << c.nome;
    }
    // The work records and the incoming notes delete their detected rows by
    // statement: the server refuses this one for them.
    try {
        // A plain statement does not pass through the C++ checks, so the refusal has to come from
        // the database and arrives as EDatabaseError. Only part of its text is compared.
        db().exec("DELETE FROM non_conformita_rilevate WHERE id_nc_rilevata = 70");
        ADD_FAILURE() << "eliminata dal server";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.messaggio().contains("ha una disposizione eseguita")) << e.messaggio().toStdString();
    }
    EXPECT_EQ(stato(), "1/1/1/2");

    // The order matters: the disposition goes first and takes its movements along, then the row
    // can go, and last the report.
    gnc::EliminaDisposizione(db(), chiave(1));
    eliminaRiga();
    EXPECT_EQ(stato(), "1/0/0/0");
    eliminaRapporto();
    EXPECT_EQ(stato(), "0/0/0/0");
}

TEST_F(DisposizioniNCTest, ChiusuraEGiacenza) {
    struct Caso {
        QVariantMap nc;
        QString messaggio;
    };
    const QDateTime oggi = QDateTime::currentDateTime();
    // The checks run in the order responsible, date, result. An empty result counts as missing,
    // while "Non Soddisfacente" is a valid result and allows the closing.
    const Caso casi[] = {
        {{{"data_valutazione", oggi}, {"valutazione", "Soddisfacente"}}, "Indicare il responsabile valutazione"},
        {{{"responsabile_valutazione", 1}, {"valutazione", "Soddisfacente"}}, "Indicare il data valutazione"},
        {{{"responsabile_valutazione", 1}, {"data_valutazione", oggi}, {"valutazione", ""}},
         "Indicare il risultato valutazione"},
        {{{"responsabile_valutazione", 1}, {"data_valutazione", oggi}, {"valutazione", "Non Soddisfacente"}}, QString()},
    };
    for (const Caso& c : casi) {
        try {
            gnc::ControllaChiusura(c.nc);
            EXPECT_TRUE(c.messaggio.isEmpty()) << c.messaggio.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
    }
    // Row 70 states 10 of A1, yet the list is empty: it follows the movements, not the quantities
    // of the rows.
    EXPECT_EQ(gnc::GiacenzaRapporto(db(), 7).rowCount(), 0);
    disposizione(1);
    gnc::EseguiDisposizione(db(), chiave(1), QDateTime::currentDateTime());
    // The movements are now +5 of SF1 in MAG1 and -5 of A1 in MNC. One line is expected, so the
    // unload's negative amount does not appear.
    const RowSet g = gnc::GiacenzaRapporto(db(), 7);
    ASSERT_EQ(g.rowCount(), 1);
    EXPECT_EQ(g.at(0, "codice_articolo").asString(), "SF1");
    EXPECT_EQ(g.at(0, "codice_magazzino").asString(), "MAG1");
    EXPECT_EQ(g.at(0, "giacenza").asDecimal(), Decimal(5));
}

}  // namespace

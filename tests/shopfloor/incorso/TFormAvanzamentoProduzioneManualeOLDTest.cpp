// The older recording window driven headless on a closed work record.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TendinaLookup.h"
#include "shopfloor/RegistrazioniReparto.h"
#include "shopfloor/incorso/TFormAvanzamentoProduzioneManualeOLD.h"
#include "shopfloor/incorso/TFormRiepilogoLavorazioniInCorso.h"
#include "support/CellaGriglia.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>

namespace Dlg = KvaMessageDialog;
namespace amo = avanzamentoManualeOld;

namespace {

// Fixture that drives the older recording window against the test database. A test seeds a closed
// work with chiusa, opens it with apri, acts on the widgets or drops payloads on the grids,
// triggers the save and then compares both the widgets and the tables. Dialogs are answered from
// the shared queue behind risposte(): an answer has to be pushed before the action that asks for
// it, and the requests recorded there are what messaggi() reads back. The seeding has to come
// before apri wherever the window reads the data on opening.
class FinestraAvanzamentoOld : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        registraFinestreReparto();
        // Queued answers and recorded requests are shared state, so they are emptied here;
        // otherwise requests of an earlier test would be counted by messaggi().
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down. If a test never opened one, or
        // deleted it itself, the pointer is null and the delete does nothing.
        delete f.data();
        // A test may have installed a generator that captures one of its locals by reference; an
        // empty one replaces it so that nothing calls into a finished test.
        amo::impostaGeneratoreLettere({});
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // A work closed by the monitor: 08:00-12:00 on M1 by operator 1, no movements.
    int chiusa(const QString& commessa, int fase, int buoni) {
        // Ids are chosen here rather than by the database, so the caller gets them without a
        // second query: the first work of a test is 501, the second 502.
        const int id = 500 + ++progressivo_;
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, quantita_buoni, data_ora_inizio,"
                  " data_ora_fine) VALUES (:id, :bolla, :buoni, :inizio, :fine)",
                  {{"id", id}, {"bolla", bolla(commessa, fase)}, {"buoni", buoni}, {"inizio", ora("08:00")},
                   {"fine", ora("12:00")}});
        // Machine and operator take one row each in the same table, each row leaving the other
        // column null. This is why righeRisorse counts by column.
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, 'M1')",
                  {{"id", id}});
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, 1)", {{"id", id}});
        return id;
    }
    // Opened as the monitor opens it: through the registry with [ticket, id].
    void apri(const QString& commessa, int fase, int id) {
        // No parent is passed, so the window belongs to the fixture and TearDown deletes it.
        QWidget* w = registroFinestre().crea("TFormAvanzamentoProduzioneManualeOLD", nullptr);
        f = qobject_cast<TFormAvanzamentoProduzioneManualeOLD*>(w);
        ASSERT_TRUE(f);
        // A successful save closes the window. Without this the close would also delete it, and
        // the isVisible() checks after the save would go through a null pointer.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        // The slot is found by name at run time, so the argument must be declared exactly as
        // QVariantList; a wrong name or type makes invokeMethod return false. The list order
        // counts: ticket first, then work id.
        ASSERT_TRUE(QMetaObject::invokeMethod(f, "ApriPerModificaLavorazione",
                                              Q_ARG(QVariantList, QVariantList({bolla(commessa, fase), id}))));
    }
    // Builds what a drag from the serial registry carries: the source name, the key column and one
    // row with its key and values. The target grids look at the source name, so a serial built
    // here is accepted by gridSn but refused by gridSnNc.
    static PayloadRegistro serial(int sn, int fase) {
        return PayloadRegistro{"FrameRegistroSN", {"sn"},
                               {RigaRegistro{{sn}, {{"sn", sn}, {"fase", fase},
                                                    {"quantita_per_etichetta", QVariant::fromValue(Decimal(1))}}}}};
    }
    // Keeps the texts of plain messages in the order shown. Questions and input boxes have another
    // kind and are left out, so an empty list does not mean that no dialog appeared.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    // A column name cannot be a bound parameter, so it is put into the text of the statement;
    // callers pass literals. The id stays bound.
    int righeRisorse(int id, const char* colonna) {
        return db().scalar<int>(SqlDinamico(QString("SELECT count(*) FROM risorse_x_lavorazioni WHERE id_lavorazione = :id"
                                                    " AND %1 IS NOT NULL")
                                                .arg(colonna)),
                                {{"id", id}});
    }
    int movimenti(int id) {
        return db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id", {{"id", id}});
    }
    // Becomes null by itself when the window is destroyed, so a test may delete the window early
    // and TearDown will not delete it twice.
    QPointer<TFormAvanzamentoProduzioneManualeOLD> f;
    int progressivo_ = 0;
};

}  // namespace

// One window goes through a refused save and then a good one, which also shows that the refusal
// leaves it usable. The phase has no serials, so the production panel is shown and the serial
// panel hidden.
TEST_F(FinestraAvanzamentoOld, SempliceSalvaBuoniScartiEMovimenti) {
    const int id = chiusa("C1", 10, 4);
    apri("C1", 10, id);
    EXPECT_EQ(f->windowTitle(), "Avanzamento Produzione Manuale");
    EXPECT_TRUE(f->pnlProduzione->isVisibleTo(f));
    EXPECT_FALSE(f->pnlGestioneSn->isVisibleTo(f));
    EXPECT_EQ(f->editQtaBuoni->text(), "4");
    EXPECT_FALSE(f->editQtaBuoni->isReadOnly());
    EXPECT_EQ(f->Operatori().rowCount(), 1);
    EXPECT_EQ(f->cbRisorsa->currentText(), "M1");
    EXPECT_EQ(f->actCreaMovimenti->text(), "Crea Movimenti");

    // a good quantity that is not a number stops the save before anything is written
    f->editQtaBuoni->clear();
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Inserire Quantità Buoni"});
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(4));
    // The refusal must not leave a transaction open, or the next save on the same connection would
    // start inside it.
    EXPECT_FALSE(db().inTransaction());

    // every non-conformity counts as scrap; choosing the code copies its description
    QTest::keyClicks(f->editQtaBuoni, "6");
    for (const char* codice : {"SCR", "NC1"}) {
        f->findChild<QAction*>("actAggiungiNC")->trigger();
        // The action appends, so the new row is the last: 0 for SCR, 1 for NC1.
        const int r = f->NonConformita().rowCount() - 1;
        ASSERT_TRUE(tendinaLookup::scegli(f->gridNonConformita, r, "codice_nc", codice));
        // The quantity is typed with a decimal comma, as a user of the Italian window does. Two
        // rows of 1,5 give the scrap of 3 checked below.
        ASSERT_TRUE(cellaGriglia::digita(f->gridNonConformita, r, "quantita", "1,5"));
    }
    // Nobody typed this text: it came with the choice of NC1 in the lookup.
    EXPECT_EQ(f->NonConformita().at(1, "descrizione_nc").asString(), "Graffio");
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    const RowSet l = db().query("SELECT quantita_buoni, quantita_scarti FROM lavorazioni WHERE id_lavorazione = :id",
                                {{"id", id}});
    EXPECT_EQ(l.at(0, "quantita_buoni").asDecimal(), Decimal(6));
    EXPECT_EQ(l.at(0, "quantita_scarti").asDecimal(), Decimal(3));
    // Saving rewrites the resource rows, and the count must still be one of each: neither lost nor
    // doubled beside those chiusa inserted.
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 1);
    EXPECT_EQ(righeRisorse(id, "id_operatore"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate"), 2);
    EXPECT_EQ(giacenza("PRD", 10, "WP03"), Decimal(6));
    // Scrap leaves the starting stock as good pieces do: of 10 pieces, 6 good and 3 scrapped leave
    // 1 at phase 0.
    EXPECT_EQ(giacenza("PRD", 0), Decimal(10 - 6 - 3));
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE codice_sospensione = 'STOP_PROD'"), 1);
}

// For a single piece the good quantity is fixed at 1 and cannot be edited, even though the stored
// record says 0. The save keeps the operator but writes neither a machine nor stock movements.
TEST_F(FinestraAvanzamentoOld, PezzoUnicoSenzaRisorsaNeMovimenti) {
    // The article class decides whether the work is a single piece, so its type is changed before
    // the window opens.
    db().exec("UPDATE classi_articolo SET id_tipo_classe_articolo = 1 WHERE codice_classe_articolo = 'SL'");
    const int id = chiusa("C1", 10, 0);
    apri("C1", 10, id);
    EXPECT_TRUE(f->PezzoUnico());
    EXPECT_EQ(f->editQtaBuoni->text(), "1");
    EXPECT_TRUE(f->editQtaBuoni->isReadOnly());
    f->actCalcolaMateriePrime->trigger();   // nothing for a single piece, not even the question
    EXPECT_TRUE(risposte().richieste().isEmpty());
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(1));
    // chiusa had inserted an M1 row, so zero here means that the save removed it.
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 0);
    EXPECT_EQ(righeRisorse(id, "id_operatore"), 1);
    EXPECT_EQ(movimenti(id), 0);
}

// Follows the order of the checks in the save: operators first, then the code asked for when raw
// materials are missing, then the suspensions. Each attempt stops one step further on, until the
// last goes through.
TEST_F(FinestraAvanzamentoOld, MateriePrimeMancantiChiedonoIlCodice) {
    const int id = chiusa("C1", 20, 3);
    apri("C1", 20, id);
    ASSERT_EQ(f->MateriePrime().rowCount(), 0);
    int i = 0;
    // Replaces the random letters with the indexes 0 to 4 over and over, which gives ABCDEABCDE.
    // Ten letters are two whole rounds, so the counter is back at A for the next prompt and the
    // same code is valid at each attempt.
    amo::impostaGeneratoreLettere([&i] { return i++ % 5; });
    // Lists the kinds of the requests in order, input boxes included, so a test can tell which
    // check came first and not just what was said.
    auto generi = [] {
        QStringList g;
        for (const RichiestaDialogo& r : risposte().richieste()) g << r.genere;
        return g;
    };
    // no operator: stopped before the code is asked
    f->gridOperatori->modello()->eliminaRiga(0);
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi(), QStringList{"Non è Stato Inserito Nessun Operatore"});
    EXPECT_EQ(generi(), QStringList{"messaggio"});
    // Puts the operator back by a drop from the registry, since the later attempts must get past
    // the operator check.
    ASSERT_TRUE(f->gridOperatori->rilascia(PayloadRegistro{
        "FrameRegistroOperatori", {"id_operatore"},
        {RigaRegistro{{1}, {{"id_operatore", 1}, {"cognome_operatore", "Rossi"}, {"nome_operatore", "Mario"},
                            {"codice_operatore", "R01"}, {"id_carta_chip", QVariant()}}}}}));

    risposte().azzera();
    // The last letter is A where E is expected. The only request recorded is the input box itself,
    // so the user gets no message.
    risposte().push(QString("ABCDEABCDA"));   // mistyped: a silent stop
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(generi(), QStringList{"input_box"});
    EXPECT_EQ(movimenti(id), 0);
    const RichiestaDialogo chiesta = risposte().richieste().last();
    EXPECT_EQ(chiesta.titolo, "Metria prima non Dichiarata!");
    EXPECT_EQ(chiesta.testo, "Materia Prima necessaria, Annullare o digitare ABCDEABCDE per proseguire");

    // a suspension without a code is found after the code
    f->findChild<QAction*>("actAggiungiSospensione")->trigger();
    risposte().azzera();
    risposte().push(QString("ABCDEABCDE"));
    f->actCreaMovimenti->trigger();
    // The right code was accepted before the suspension error appeared, and the user is asked for
    // it again at the next attempt.
    EXPECT_EQ(generi(), (QStringList{"input_box", "messaggio"}));
    EXPECT_EQ(messaggi(), QStringList{"Errore nell'elenco delle Sospensioni"});
    // The row without a code is taken away, or it would stop the last attempt as well.
    f->gridSospensioni->modello()->eliminaRiga(0);

    risposte().azzera();
    risposte().push(QString("ABCDEABCDE"));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    // the server built the consumption from the phase's BOM
    EXPECT_EQ(giacenza("PRD", 20), Decimal(3));
    // Consumption is stored as a negative quantity, hence the minus sign. 3 good pieces used 6
    // screws, two for each.
    EXPECT_EQ(db().scalar<Decimal>("SELECT -sum(quantita_movimento) FROM movimenti_magazzino"
                                   " WHERE id_lavorazione = :id AND codice_articolo = 'VITE'",
                                   {{"id", id}}),
              Decimal(6));
}

// For a serialised order the worked serials take the place of the typed quantity: the registry
// offers those standing at the previous phase, and the save moves each one forward and books its
// stock under its own number.
TEST_F(FinestraAvanzamentoOld, SerializzataRegistroAllaFasePrecedenteEMovimentiPerSerial) {
    creaCommessaSerializzata();
    // Ascending order makes sn[0] and sn[1] the lowest serials, so the test does not depend on the
    // numbers the helper created.
    const QList<int> sn = [&] {
        QList<int> v;
        const RowSet r = db().query("SELECT sn FROM sn WHERE codice_commessa = 'CS' ORDER BY sn");
        for (int k = 0; k < r.rowCount(); ++k) v << r.at(k, "sn").asInteger();
        return v;
    }();
    // Done before the window opens, because the registry for phase 20 lists the serials that are
    // at phase 10.
    db().exec("UPDATE sn SET fase = 10 WHERE sn IN (:a, :b)", {{"a", sn[0]}, {"b", sn[1]}});
    const int id = chiusa("CS", 20, 0);
    apri("CS", 20, id);
    EXPECT_TRUE(f->Serializzata());
    EXPECT_FALSE(f->pnlProduzione->isVisibleTo(f));
    EXPECT_TRUE(f->pnlGestioneSn->isVisibleTo(f));
    EXPECT_TRUE(f->pnlMateriePrime->isVisibleTo(f));
    const RowSet& registro = f->FrameRegistroSN->GetQueryRegistro();
    ASSERT_EQ(registro.rowCount(), 2);   // the two at phase 10, not those still at 0
    for (int k = 0; k < registro.rowCount(); ++k) EXPECT_EQ(registro.at(k, "fase").asInteger(), 10);

    ASSERT_TRUE(f->gridSn->rilascia(serial(sn[0], 10)));
    ASSERT_TRUE(f->gridSn->rilascia(serial(sn[1], 10)));
    EXPECT_EQ(f->SnLavorati().rowCount(), 2);
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    // The record was created with 0; the 2 comes from the number of serials dropped.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(2));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE fase = 20"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 20"), 2);
    // Serials are counted distinct because one serial may have several movement rows; the test
    // asks that both took part.
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT sn) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                               " AND codice_articolo = 'PRS' AND fase = 20",
                               {{"id", id}}),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso"), 0);
}

// The save shows this window's own progress texts (as they are written),
// the bar never going back.
TEST_F(FinestraAvanzamentoOld, AvanzamentoConISuoiTesti) {
    // Calls the save function directly with the window's data instead of triggering the action, so
    // that the callback can note each text with its position, as in "Completato 100". The kind of
    // movement is passed by hand here.
    const auto passi = [&](amo::Movimento movimento) {
        QStringList t;
        amo::salva(db(), f->DatiLavorazione(), false, movimento,
                   [&](const QString& testo, int posizione) { t << QString("%1 %2").arg(testo).arg(posizione); });
        return t.join(", ");
    };
    const int semplice = chiusa("C1", 10, 4);
    apri("C1", 10, semplice);
    // Several steps share position 60: the bar may stand still but not go back. The texts are
    // compared letter by letter, so a change of spelling in the window has to be made here too.
    EXPECT_EQ(passi(amo::Movimento::Semplice),
              QString::fromUtf8("Avvio Movimentazione Articoli... 0, Inseirmento Lavorazione... 10, "
                                "Inseirmento Risorse... 20, Sospensioni... 60, Salvataggio Non conformità 60, "
                                "Esecuzione Movimenti Magazzino... 60, Completato 100"));
    // apri will point f at a second window; the first has no parent, so nothing else would delete
    // it.
    delete f.data();

    creaCommessaSerializzata();
    const int sn = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    db().exec("UPDATE sn SET fase = 10 WHERE sn = :sn", {{"sn", sn}});
    const int serializzata = chiusa("CS", 20, 0);
    apri("CS", 20, serializzata);
    ASSERT_TRUE(f->gridSn->rilascia(serial(sn, 10)));
    // With serials the steps after the suspensions are different ones, at 70, 80 and 90, and the
    // stock step stays at 90 rather than 60.
    EXPECT_EQ(passi(amo::Movimento::PerSerial),
              QString::fromUtf8("Avvio Movimentazione Articoli... 0, Inseirmento Lavorazione... 10, "
                                "Inseirmento Risorse... 20, Sospensioni... 60, Salvataggio Serial Numbers 70, "
                                "Movimetazione SN Aggiuntivi 80, Gestione non conformità SN 90, "
                                "Esecuzione Movimenti Magazzino... 90, Completato 100"));
}

// When the phase of a serialised order includes a set-up, the typed quantity drives the stock, not
// the serials. One serial is dropped while the record says 2 good pieces, so the two sources can
// be told apart in the movements.
TEST_F(FinestraAvanzamentoOld, FaseConAllestimentoDiSerializzatoMuoveComeSemplice) {
    creaCommessaSerializzata();
    const int snLavorato = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    db().exec("UPDATE sn SET fase = 10 WHERE sn = :s", {{"s", snLavorato}});
    // The flag belongs to the phase of the order and is set before the window opens.
    db().exec("UPDATE attivita_x_commessa SET flag_prevede_allestimento = true WHERE codice_commessa = 'CS' AND fase = 20");
    const int id = chiusa("CS", 20, 2);
    apri("CS", 20, id);
    ASSERT_TRUE(f->gridSn->rilascia(serial(snLavorato, 10)));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    // The serial is still recorded as worked, although no movement carries its number.
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn"), 1);
    // the good quantity without a serial: out of phase 10, through the last phase into finished stock
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                                   " AND codice_articolo = 'PRS' AND fase IS NULL AND sn IS NULL",
                                   {{"id", id}}),
              Decimal(2));
    // The same 2 pieces leave phase 10, which balances the 2 that entered finished stock.
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                                   " AND codice_articolo = 'PRS' AND fase = 10",
                                   {{"id", id}}),
              Decimal(-2));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id AND sn IS NOT NULL",
                               {{"id", id}}),
              0);
}

// The save is one unit with the stock movements: when these fail, the rows already rewritten go
// back to what they were and the window stays open with the user's data.
TEST_F(FinestraAvanzamentoOld, MovimentoFallitoLasciaLaLavorazioneComEra) {
    const int id = chiusa("C1", 10, 4);
    apri("C1", 10, id);
    f->editQtaBuoni->setText("5");
    // the stock call finds no phase warehouse, after the record's rows were rewritten
    db().exec("UPDATE attivita_x_commessa SET codice_magazzino = NULL WHERE codice_commessa = 'C1' AND fase = 10");
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(messaggi().size(), 1);
    // Still 4, not the 5 typed in the window: the update was undone.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(4));
    // The rewrite of the resources was undone too, so the original M1 row is there.
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni"), 0);
    EXPECT_EQ(movimenti(id), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(FinestraAvanzamentoOld, ConcomitanteApreUnAltraFinestraVecchia) {
    const int id = chiusa("C1", 10, 0);
    avanzamento::Lavorazione altra = lavorazione("C1", 30, "0");
    // 11:00-13:00 overlaps the 08:00-12:00 of the opened work by one hour, which makes the two
    // concurrent for the same operator.
    altra.inizio = ora("11:00");
    altra.fine = ora("13:00");
    const int idAltra = avanzamento::salvaLavorazione(db(), altra);
    apri("C1", 10, id);
    // The operator is chosen by the id stored in the entry, so the test does not depend on the
    // text or position in the list.
    f->cbOperatoreConcomitanti->setCurrentIndex(f->cbOperatoreConcomitanti->findData(1));
    ASSERT_EQ(f->gridConcomitanti->rowSet()->rowCount(), 1);
    TFormAvanzamentoProduzioneManualeOLD* aperta = f->ApriConcomitante(0);
    // Being a child of f, the second window is destroyed with it, and TearDown needs no pointer to
    // it.
    EXPECT_EQ(aperta->parentWidget(), f.data());
    EXPECT_EQ(aperta->IdLavorazione(), idAltra);
    EXPECT_EQ(aperta->editFase->text(), "30");
}

// Operators are compared by their code, not by id or name, and the rule holds for both ways of
// adding one: the drop from the registry and the lookup in a new row.
TEST_F(FinestraAvanzamentoOld, OperatoreDoppioRiconosciutoDallaMatricola) {
    // Operator 3 has the code of Rossi, who is already on the work, while operator 4 has a new
    // one. Both are out of service, so the different outcomes come from the code alone.
    db().exec("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, codice_operatore, in_servizio)"
              " VALUES (3, 'Verdi', 'Ugo', 'R01', false), (4, 'Neri', 'Ada', 'N01', false)");
    const int id = chiusa("C1", 10, 0);
    apri("C1", 10, id);
    // The names are dummies, the same for both operators, so that they cannot be what the window
    // compares.
    auto payload = [](int idOperatore, const char* matricola) {
        return PayloadRegistro{"FrameRegistroOperatori", {"id_operatore"},
                               {RigaRegistro{{idOperatore},
                                             {{"id_operatore", idOperatore}, {"cognome_operatore", "X"},
                                              {"nome_operatore", "Y"}, {"codice_operatore", matricola},
                                              {"id_carta_chip", QVariant()}}}}};
    };
    // another id with Rossi's code is the same operator; one out of service is listed and taken
    EXPECT_FALSE(f->gridOperatori->rilascia(payload(3, "R01")));
    EXPECT_EQ(messaggi(), QStringList{"L'operatore è gia stato inserito"});
    EXPECT_TRUE(f->gridOperatori->rilascia(payload(4, "N01")));
    EXPECT_EQ(f->Operatori().rowCount(), 2);
    f->findChild<QAction*>("actAggiungiOperatore")->trigger();
    // The action has appended row 2 after the two operators present; choosing a double there must
    // give the message again.
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 2, "id_operatore", "3"));
    EXPECT_EQ(messaggi().size(), 2);
    // The refused row was removed, not left empty, so the next one added is again row 2.
    EXPECT_EQ(f->Operatori().rowCount(), 2);
    f->findChild<QAction*>("actAggiungiOperatore")->trigger();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 2, "id_operatore", "2"));
    EXPECT_EQ(f->Operatori().at(2, "codice_operatore").asString(), "B01");
}

TEST_F(FinestraAvanzamentoOld, IlMonitorSenzaAllestimentiApreLaFinestraVecchia) {
    // With set-ups switched off in the settings, closing a work from the monitor leads to the
    // older window; the setting is written before the monitor is created.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('Produzione', '*', 'GestioneAllestimenti', 'false')");
    const int causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                         " VALUES ('Produzione') RETURNING id_causale_lavorazione");
    // Starts a real work on M1 with operator 1, begun 30 minutes ago, through the server's own
    // function, because the monitor lists works in progress and chiusa only makes closed ones.
    const int id = db().scalar<int>(
        "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(7, 'M1', :b,"
        " CAST(localtimestamp - make_interval(mins => 30) AS timestamp), ARRAY[1], :c)",
        {{"b", bolla("C1", 20)}, {"c", causale}});
    QPointer<TFormRiepilogoLavorazioniInCorso> monitor = new TFormRiepilogoLavorazioniInCorso(nullptr);
    ASSERT_TRUE(monitor->ImpostaArea("A1"));
    // The row is searched by machine, since its position in the list is not fixed; -1 means not
    // found and stops the test.
    int riga = -1;
    for (int i = 0; i < monitor->Lavorazioni().rowCount(); ++i)
        if (monitor->Lavorazioni().at(i, "codice_risorsa_tecnologica").asString() == "M1") riga = i;
    ASSERT_GE(riga, 0);
    monitor->gridLavorazioni->impostaRigaCorrente(riga);
    // The confirmation is queued first because the action asks for it while it is running.
    risposte().push(Dlg::Si);
    monitor->actChiudiLavorazione->trigger();
    // The window is found among the monitor's children, so f stays null in this test and deleting
    // the monitor at the end destroys both.
    const auto aperte = monitor->findChildren<TFormAvanzamentoProduzioneManualeOLD*>();
    ASSERT_EQ(aperte.size(), 1);
    EXPECT_TRUE(aperte.first()->isVisible());
    EXPECT_EQ(aperte.first()->IdLavorazione(), id);
    EXPECT_EQ(aperte.first()->editBolla->text(), bolla("C1", 20));
    EXPECT_EQ(aperte.first()->Operatori().rowCount(), 1);
    delete monitor.data();
}

namespace {

// Ascending order is what lets the tests speak of the first and last serials by index and match
// them with the rows of the registry.
QList<int> tamoSerialiCommessa(Connection& db) {
    QList<int> v;
    const RowSet r = db.query("SELECT sn FROM sn WHERE codice_commessa = 'CS' ORDER BY sn");
    for (int k = 0; k < r.rowCount(); ++k) v << r.at(k, "sn").asInteger();
    return v;
}

// The serials selected in the registry, in the order shown.
QList<int> tamoSelezionati(TFrameRegistroSpalla* registro) {
    QList<int> v;
    // The row numbers of the grid are used directly as rows of the query behind it.
    for (int r : registro->GetVistaGriglia()->righeSelezionate())
        v << registro->GetQueryRegistro().at(r, "sn").asInteger();
    return v;
}

}  // namespace

TEST_F(FinestraAvanzamentoOld, ComandiDelRegistroSnESaltoFasi) {
    creaCommessaSerializzata();
    const QList<int> sn = tamoSerialiCommessa(db());
    // Three of the order's four serials are put at phase 10; the fourth stays behind and appears
    // only when phases may be skipped.
    db().exec("UPDATE sn SET fase = 10 WHERE sn IN (:a, :b, :c)", {{"a", sn[0]}, {"b", sn[1]}, {"c", sn[2]}});
    apri("CS", 20, chiusa("CS", 20, 0));
    pannelliAvanzamento::SezioneSn& s = f->SezioneSerial();
    TFrameRegistroSpalla* registro = f->FrameRegistroSN;
    // The rows have to be loaded completely before they are counted or selected; the same call
    // follows each change of the filter below.
    registro->CompletaCaricamento();
    ASSERT_EQ(registro->GetQueryRegistro().rowCount(), 3);

    // the count edits wait for their button
    EXPECT_FALSE(s.editPrimi->isEnabled());
    EXPECT_FALSE(s.editUltimi->isEnabled());
    s.rbSelezionaPrimi->click();
    EXPECT_TRUE(s.editPrimi->isEnabled());
    EXPECT_FALSE(s.editUltimi->isEnabled());
    QTest::keyClicks(s.editPrimi, "2");
    EXPECT_EQ(tamoSelezionati(registro), (QList<int>{sn[0], sn[1]}));
    QTest::keyClick(s.editPrimi, Qt::Key_Backspace);   // empty: the first row
    EXPECT_EQ(tamoSelezionati(registro), QList<int>{sn[0]});
    s.rbSelezionaUltimi->click();
    EXPECT_FALSE(s.editPrimi->isEnabled());
    QTest::keyClicks(s.editUltimi, "2");
    // The last two of three rows, still listed from top to bottom: asking for the last ones does
    // not reverse the order.
    EXPECT_EQ(tamoSelezionati(registro), (QList<int>{sn[1], sn[2]}));
    EXPECT_TRUE(messaggi().isEmpty());
    s.editUltimi->clear();
    QTest::keyClicks(s.editUltimi, "9");
    // 9 is more than the 3 rows present: the user is told, and the selection becomes the whole
    // list.
    EXPECT_EQ(messaggi(), QStringList{"Il numero delle righe da selezionare è superiore alle righe totali"});
    EXPECT_EQ(tamoSelezionati(registro).size(), 3);
    s.editUltimi->clear();
    QTest::keyClicks(s.editUltimi, "x");   // not a number: the selection stays
    EXPECT_EQ(messaggi().last(), "Inserire Il numero delle righe da selezionare");
    EXPECT_EQ(tamoSelezionati(registro).size(), 3);

    // the registry's pop-up
    f->findChild<QAction*>("actDeselezionaTuttiSn")->trigger();
    EXPECT_TRUE(registro->GetVistaGriglia()->vista()->selectionModel()->selectedRows().isEmpty());
    // Clearing the selection also releases the radio button's edit, as when the window was opened.
    EXPECT_FALSE(s.editUltimi->isEnabled());
    f->findChild<QAction*>("actSelezionaTuttiSn")->trigger();
    EXPECT_EQ(tamoSelezionati(registro).size(), 3);

    // skipping phases: refused without the setting, else the serials not beyond the mandatory phase
    s.ckVisualizzaSnFasiPrecedenti->setChecked(true);
    // Without the setting the check box goes back to unchecked by itself, and the message names
    // the setting to change.
    EXPECT_FALSE(s.ckVisualizzaSnFasiPrecedenti->isChecked());
    EXPECT_EQ(messaggi().last(), "Non è possibile avanzare SN se non presenti alla fase precedente\r\n"
                                 "Impostazioni: AVANZAMENTO_MANUALE -> SALTA_FASI");
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('AVANZAMENTO_MANUALE', '*', 'SALTA_FASI', 'true')");
    // The window is still the same one: the setting is read when the box is checked, not when the
    // window opens.
    s.ckVisualizzaSnFasiPrecedenti->setChecked(true);
    registro->CompletaCaricamento();
    EXPECT_EQ(registro->GetQueryRegistro().rowCount(), 4);
    s.ckVisualizzaSnFasiPrecedenti->setChecked(false);
    registro->CompletaCaricamento();
    EXPECT_EQ(registro->GetQueryRegistro().rowCount(), 3);
}

// Each worked serial brings its own requests: the serial of an extra part and a process value. The
// test fills them in, makes the save fail on the second extra part, and checks that nothing was
// kept before repeating it.
TEST_F(FinestraAvanzamentoOld, RichiesteCopiatePerTuttiESalvateInUnaSolaUnita) {
    creaCommessaSerializzata();
    const QList<int> sn = tamoSerialiCommessa(db());
    // Extra part 500 is finished and belongs to order CE, which has lot 70; 501 is unfinished and
    // has no order, so no lot can be found for it.
    db().execScript("INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura');"
                    "INSERT INTO info_richieste_x_commessa (codice_commessa, fase, codice_info) VALUES ('CS', 10, 'TEMP');"
                    "INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('CE', 'EXT', 1);"
                    "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, codice_commessa) VALUES (70, 'EXT', 'CE');"
                    "INSERT INTO sn (codice_articolo, sn, codice_commessa, finito) VALUES"
                    "  ('EXT', 500, 'CE', true), ('EXT', 501, NULL, false);");
    const int id = chiusa("CS", 10, 0);
    apri("CS", 10, id);
    pannelliAvanzamento::SezioneSn& s = f->SezioneSerial();
    EXPECT_FALSE(f->findChild<QAction*>("actRimuoviSn"));   // worked serials stay
    EXPECT_FALSE(f->findChild<QLabel*>("labelSnLavorati"));
    f->FrameRegistroSN->CompletaCaricamento();
    s.rbSelezionaPrimi->click();
    QTest::keyClicks(s.editPrimi, "2");
    // This payload is the grid's real selection, not one built by serial(), so the drag is tested
    // together with the selection by count.
    ASSERT_TRUE(f->gridSn->rilascia(f->FrameRegistroSN->GetVistaGriglia()->payloadSelezione()));
    ASSERT_EQ(f->SnLavorati().rowCount(), 2);
    EXPECT_EQ(f->MateriePrime().rowCount(), 1);   // computed at once: only VITE, the extra part has serials
    // per serial: the extra part, then the information
    RowSet& q = s.richieste;
    // Two serials with two requests each: rows 0 and 1 belong to sn[0], rows 2 and 3 to sn[1].
    ASSERT_EQ(q.rowCount(), 4);
    EXPECT_EQ(q.at(0, "codice_richiesta").asString(), "EXT");
    EXPECT_EQ(q.at(1, "codice_richiesta").asString(), "TEMP");
    EXPECT_EQ(q.at(1, "descrizione_richiesta").asString(), "Temperatura");
    EXPECT_EQ(q.at(3, "sn_lavorato").asInteger(), sn[1]);

    ASSERT_TRUE(cellaGriglia::digita(s.gridRichieste, 1, "dato_richiesta", "21"));
    s.gridRichieste->impostaRigaCorrente(1);
    f->findChild<QAction*>("actCopiaPerTutti")->trigger();
    // The value typed in row 1 reached the same request of the other serial, and the current row
    // did not move.
    EXPECT_EQ(q.at(3, "dato_richiesta").asString(), "21");
    EXPECT_EQ(s.gridRichieste->rigaCorrente(), 1);
    ASSERT_TRUE(cellaGriglia::digita(s.gridRichieste, 0, "dato_richiesta", "500"));
    // The second serial's requests show under it once it is focused.
    f->gridSn->impostaRigaCorrente(1);
    ASSERT_TRUE(cellaGriglia::digita(s.gridRichieste, 2, "dato_richiesta", "501"));
    EXPECT_EQ(q.at(0, "Note").asString(), "");
    // The note only warns: 501 is still unfinished at the second save below, and that one
    // succeeds.
    EXPECT_EQ(q.at(2, "Note").asString(), "Articolo Aggiuntivo non finito");

    // the second extra part has no lot: nothing of the save stays
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    // The save was already under way when the lot was missing, so the checks that follow look for
    // leftovers in each table it writes.
    EXPECT_EQ(messaggi().last(), "Non corrisponde nessun lotto materiale per l'articolo :EXT ed il Sn :501");
    EXPECT_EQ(conta("SELECT count(*) FROM info_rilevate_x_lavorazione"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE sn_base IS NOT NULL"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 0);
    EXPECT_EQ(movimenti(id), 0);
    EXPECT_FALSE(db().inTransaction());

    // Order CE ties the part to lot 70, which is all the second attempt needs; the values typed
    // earlier are still in the window.
    db().exec("UPDATE sn SET codice_commessa = 'CE' WHERE codice_articolo = 'EXT' AND sn = 501");
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(conta("SELECT count(*) FROM info_rilevate_x_lavorazione WHERE codice_info = 'TEMP' AND dati_info = '21'"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_articolo = 'EXT' AND codice_articolo_base = 'PRS'"), 2);
    // Each extra part is tied to the serial it was entered for: 501 was typed under the second
    // one.
    EXPECT_EQ(db().scalar<int>("SELECT sn_base FROM sn WHERE codice_articolo = 'EXT' AND sn = 501"), sn[1]);
    // Each extra part leaves stock as one piece, with the serial it was mounted on as its parent.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_articolo = 'EXT' AND sn_padre IS NOT NULL"
                    " AND quantita_movimento = -1"),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE fase = 10"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 10"), 2);
}

// Takes a serial non-conformity through its whole life: dropped from the worked serials, stopped
// without a code, completed with the information its code asks for, saved and read back in a new
// window.
TEST_F(FinestraAvanzamentoOld, SerialeNonConformeConInformazioniSalvatoERiletto) {
    creaCommessaSerializzata();
    const int primo = tamoSerialiCommessa(db()).first();
    // NC1 is set to require TEMP, so that choosing the code creates a row of information to fill
    // in.
    db().execScript("UPDATE sn SET fase = 10 WHERE codice_commessa = 'CS';"
                    "INSERT INTO info_dati_processo (codice_info, descrizione_info) VALUES ('TEMP', 'Temperatura');"
                    "INSERT INTO info_richieste_x_nc (codice_nc, codice_info) VALUES ('NC1', 'TEMP');");
    const int id = chiusa("CS", 20, 0);
    apri("CS", 20, id);
    pannelliAvanzamento::SezioneSn& s = f->SezioneSerial();
    ASSERT_TRUE(f->gridSn->rilascia(serial(primo, 10)));
    f->gridSn->impostaRigaCorrente(0);
    EXPECT_FALSE(s.gridSnNc->rilascia(serial(primo, 10)));   // only from the worked serials
    // The same serial is accepted when the source is gridSn. The payload has a key but no values,
    // so the phase 10 checked next is found by the window itself.
    ASSERT_TRUE(s.gridSnNc->rilascia(PayloadRegistro{"gridSn", {"sn_lavorato"}, {RigaRegistro{{primo}, {}}}}));
    ASSERT_EQ(s.snNc.rowCount(), 1);
    EXPECT_EQ(s.snNc.at(0, "fase").asInteger(), 10);

    // a serial non-conformity without its code stops the save
    f->actCreaMovimenti->trigger();
    EXPECT_EQ(messaggi().last(), "Bisogna inserire l'id della non conformità");
    EXPECT_TRUE(f->isVisible());

    ASSERT_TRUE(tendinaLookup::scegli(s.gridSnNc, 0, "codice_nc", "NC1"));
    EXPECT_EQ(s.snNc.at(0, "descrizione_nc").asString(), "Graffio");
    // The information row came from choosing NC1 and arrives empty; the 99 is typed into it.
    ASSERT_EQ(s.infoNc.rowCount(), 1);
    EXPECT_EQ(s.infoNc.at(0, "codice_info").asString(), "TEMP");
    ASSERT_TRUE(cellaGriglia::digita(s.gridInfoNc, 0, "dato_info", "99"));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(db().scalar<QString>("SELECT codice_nc FROM non_conformita_rilevate WHERE id_lavorazione = :id AND sn = :sn",
                                   {{"id", id}, {"sn", primo}}),
              "NC1");
    EXPECT_EQ(db().scalar<QString>("SELECT dato_info FROM info_rilevate_x_nc WHERE codice_info = 'TEMP'"), "99");

    // reopened: the serial, its non-conformity and its information come back
    delete f.data();
    apri("CS", 20, id);
    pannelliAvanzamento::SezioneSn& r = f->SezioneSerial();
    ASSERT_EQ(f->SnLavorati().rowCount(), 1);
    EXPECT_EQ(f->SnLavorati().at(0, "sn_lavorato").asInteger(), primo);
    ASSERT_EQ(r.snNc.rowCount(), 1);
    EXPECT_EQ(r.snNc.at(0, "codice_nc").asString(), "NC1");
    EXPECT_EQ(r.snNc.at(0, "descrizione_nc").asString(), "Graffio");
    ASSERT_EQ(r.infoNc.rowCount(), 1);
    EXPECT_EQ(r.infoNc.at(0, "dato_info").asString(), "99");
    // Loading saved data must not count as a change, so the title has no asterisk.
    EXPECT_FALSE(f->windowTitle().endsWith(" *"));
}

// A lot row is a copy of the focused traceable material, inserted above it with a lot but no
// quantity, so that the quantity can be divided among lots.
TEST_F(FinestraAvanzamentoOld, AggiungiLottoPrimaDellaRigaTracciabile) {
    apri("C1", 20, chiusa("C1", 20, 3));
    // The yes is for the question asked before the raw materials are computed.
    risposte().push(Dlg::Si);
    f->actCalcolaMateriePrime->trigger();
    RowSet& m = f->MateriePrime();
    ASSERT_EQ(m.rowCount(), 2);
    // The order of the two materials is not fixed, so the traceable one is looked up; 1 - lam is
    // then the other row.
    const int lam = m.at(0, "codice_articolo").asString() == "LAM" ? 0 : 1;
    // Computing the materials marked the window as changed. The mark is cleared so that the title
    // shows whether the next action changed anything.
    f->SetDatiModificati(false);
    // a row that is not traceable gets no lot row
    f->gridMateriePrime->impostaRigaCorrente(1 - lam);
    f->findChild<QAction*>("actAggiungiLotto")->trigger();
    EXPECT_EQ(m.rowCount(), 2);
    EXPECT_FALSE(f->windowTitle().endsWith(" *"));

    f->gridMateriePrime->impostaRigaCorrente(lam);
    f->findChild<QAction*>("actAggiungiLotto")->trigger();
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.at(lam, "codice_articolo").asString(), "LAM");
    EXPECT_EQ(m.at(lam, "descrizione_articolo").asString(), "Lamiera");
    EXPECT_TRUE(m.at(lam, "tracciabile").asBoolean());
    EXPECT_EQ(m.at(lam, "id_lotto_materiale").asInteger(), 7);
    // The quantity is left empty because the original row keeps the full 3; copying it would count
    // the material twice.
    EXPECT_TRUE(m.value(lam, "qta_assoluta").isNull());
    EXPECT_EQ(m.at(lam + 1, "codice_articolo").asString(), "LAM");   // the focused row moved down, unchanged
    EXPECT_EQ(m.at(lam + 1, "qta_assoluta").asDecimal(), Decimal(3));
    EXPECT_TRUE(m.value(lam + 1, "id_lotto_materiale").isNull());
    EXPECT_TRUE(f->windowTitle().endsWith(" *"));
}

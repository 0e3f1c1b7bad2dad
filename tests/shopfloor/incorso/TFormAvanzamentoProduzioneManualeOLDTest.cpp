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
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace Dlg = KvaMessageDialog;
namespace amo = avanzamentoManualeOld;

namespace {

class FinestraAvanzamentoOld : public AvanzamentoDbTest {
protected:
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        registraFinestreReparto();
        risposte().azzera();
    }
    void TearDown() override {
        delete f.data();
        amo::impostaGeneratoreLettere({});
        registroFinestre().azzera();
        AvanzamentoDbTest::TearDown();
    }
    // A work closed by the monitor: 08:00-12:00 on M1 by operator 1, no movements.
    int chiusa(const QString& commessa, int fase, int buoni) {
        const int id = 500 + ++progressivo_;
        db().exec("INSERT INTO lavorazioni (id_lavorazione, codice_bolla_lavoro, quantita_buoni, data_ora_inizio,"
                  " data_ora_fine) VALUES (:id, :bolla, :buoni, :inizio, :fine)",
                  {{"id", id}, {"bolla", bolla(commessa, fase)}, {"buoni", buoni}, {"inizio", ora("08:00")},
                   {"fine", ora("12:00")}});
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, codice_risorsa_tecnologica) VALUES (:id, 'M1')",
                  {{"id", id}});
        db().exec("INSERT INTO risorse_x_lavorazioni (id_lavorazione, id_operatore) VALUES (:id, 1)", {{"id", id}});
        return id;
    }
    // Opened as the monitor opens it: through the registry with [ticket, id].
    void apri(const QString& commessa, int fase, int id) {
        QWidget* w = registroFinestre().crea("TFormAvanzamentoProduzioneManualeOLD", nullptr);
        f = qobject_cast<TFormAvanzamentoProduzioneManualeOLD*>(w);
        ASSERT_TRUE(f);
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->show();
        ASSERT_TRUE(QMetaObject::invokeMethod(f, "ApriPerModificaLavorazione",
                                              Q_ARG(QVariantList, QVariantList({bolla(commessa, fase), id}))));
    }
    static PayloadRegistro serial(int sn, int fase) {
        return PayloadRegistro{"FrameRegistroSN", {"sn"},
                               {RigaRegistro{{sn}, {{"sn", sn}, {"fase", fase},
                                                    {"quantita_per_etichetta", QVariant::fromValue(Decimal(1))}}}}};
    }
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    int righeRisorse(int id, const char* colonna) {
        return db().scalar<int>(SqlDinamico(QString("SELECT count(*) FROM risorse_x_lavorazioni WHERE id_lavorazione = :id"
                                                    " AND %1 IS NOT NULL")
                                                .arg(colonna)),
                                {{"id", id}});
    }
    int movimenti(int id) {
        return db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id", {{"id", id}});
    }
    QPointer<TFormAvanzamentoProduzioneManualeOLD> f;
    int progressivo_ = 0;
};

}  // namespace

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
    EXPECT_FALSE(db().inTransaction());

    // every non-conformity counts as scrap; choosing the code copies its description
    QTest::keyClicks(f->editQtaBuoni, "6");
    for (const char* codice : {"SCR", "NC1"}) {
        f->findChild<QAction*>("actAggiungiNC")->trigger();
        const int r = f->NonConformita().rowCount() - 1;
        ASSERT_TRUE(tendinaLookup::scegli(f->gridNonConformita, r, "codice_nc", codice));
        ASSERT_TRUE(cellaGriglia::digita(f->gridNonConformita, r, "quantita", "1,5"));
    }
    EXPECT_EQ(f->NonConformita().at(1, "descrizione_nc").asString(), "Graffio");
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    const RowSet l = db().query("SELECT quantita_buoni, quantita_scarti FROM lavorazioni WHERE id_lavorazione = :id",
                                {{"id", id}});
    EXPECT_EQ(l.at(0, "quantita_buoni").asDecimal(), Decimal(6));
    EXPECT_EQ(l.at(0, "quantita_scarti").asDecimal(), Decimal(3));
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 1);
    EXPECT_EQ(righeRisorse(id, "id_operatore"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM non_conformita_rilevate"), 2);
    EXPECT_EQ(giacenza("PRD", 10, "WP03"), Decimal(6));
    EXPECT_EQ(giacenza("PRD", 0), Decimal(10 - 6 - 3));
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni WHERE codice_sospensione = 'STOP_PROD'"), 1);
}

TEST_F(FinestraAvanzamentoOld, PezzoUnicoSenzaRisorsaNeMovimenti) {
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
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 0);
    EXPECT_EQ(righeRisorse(id, "id_operatore"), 1);
    EXPECT_EQ(movimenti(id), 0);
}

TEST_F(FinestraAvanzamentoOld, MateriePrimeMancantiChiedonoIlCodice) {
    const int id = chiusa("C1", 20, 3);
    apri("C1", 20, id);
    ASSERT_EQ(f->MateriePrime().rowCount(), 0);
    int i = 0;
    amo::impostaGeneratoreLettere([&i] { return i++ % 5; });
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
    ASSERT_TRUE(f->gridOperatori->rilascia(PayloadRegistro{
        "FrameRegistroOperatori", {"id_operatore"},
        {RigaRegistro{{1}, {{"id_operatore", 1}, {"cognome_operatore", "Rossi"}, {"nome_operatore", "Mario"},
                            {"codice_operatore", "R01"}, {"id_carta_chip", QVariant()}}}}}));

    risposte().azzera();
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
    EXPECT_EQ(generi(), (QStringList{"input_box", "messaggio"}));
    EXPECT_EQ(messaggi(), QStringList{"Errore nell'elenco delle Sospensioni"});
    f->gridSospensioni->modello()->eliminaRiga(0);

    risposte().azzera();
    risposte().push(QString("ABCDEABCDE"));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    // the server built the consumption from the phase's BOM
    EXPECT_EQ(giacenza("PRD", 20), Decimal(3));
    EXPECT_EQ(db().scalar<Decimal>("SELECT -sum(quantita_movimento) FROM movimenti_magazzino"
                                   " WHERE id_lavorazione = :id AND codice_articolo = 'VITE'",
                                   {{"id", id}}),
              Decimal(6));
}

TEST_F(FinestraAvanzamentoOld, SerializzataRegistroAllaFasePrecedenteEMovimentiPerSerial) {
    creaCommessaSerializzata();
    const QList<int> sn = [&] {
        QList<int> v;
        const RowSet r = db().query("SELECT sn FROM sn WHERE codice_commessa = 'CS' ORDER BY sn");
        for (int k = 0; k < r.rowCount(); ++k) v << r.at(k, "sn").asInteger();
        return v;
    }();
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
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(2));
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn WHERE fase = 20"), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM sn WHERE codice_commessa = 'CS' AND fase = 20"), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(DISTINCT sn) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                               " AND codice_articolo = 'PRS' AND fase = 20",
                               {{"id", id}}),
              2);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino_in_corso"), 0);
}

TEST_F(FinestraAvanzamentoOld, FaseConAllestimentoDiSerializzatoMuoveComeSemplice) {
    creaCommessaSerializzata();
    const int snLavorato = db().scalar<int>("SELECT min(sn) FROM sn WHERE codice_commessa = 'CS'");
    db().exec("UPDATE sn SET fase = 10 WHERE sn = :s", {{"s", snLavorato}});
    db().exec("UPDATE attivita_x_commessa SET flag_prevede_allestimento = true WHERE codice_commessa = 'CS' AND fase = 20");
    const int id = chiusa("CS", 20, 2);
    apri("CS", 20, id);
    ASSERT_TRUE(f->gridSn->rilascia(serial(snLavorato, 10)));
    f->actCreaMovimenti->trigger();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(conta("SELECT count(*) FROM lavorazioni_x_sn"), 1);
    // the good quantity without a serial: out of phase 10, through the last phase into finished stock
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                                   " AND codice_articolo = 'PRS' AND fase IS NULL AND sn IS NULL",
                                   {{"id", id}}),
              Decimal(2));
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM movimenti_magazzino WHERE id_lavorazione = :id"
                                   " AND codice_articolo = 'PRS' AND fase = 10",
                                   {{"id", id}}),
              Decimal(-2));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lavorazione = :id AND sn IS NOT NULL",
                               {{"id", id}}),
              0);
}

TEST_F(FinestraAvanzamentoOld, MovimentoFallitoLasciaLaLavorazioneComEra) {
    const int id = chiusa("C1", 10, 4);
    apri("C1", 10, id);
    f->editQtaBuoni->setText("5");
    // the stock call finds no phase warehouse, after the record's rows were rewritten
    db().exec("UPDATE attivita_x_commessa SET codice_magazzino = NULL WHERE codice_commessa = 'C1' AND fase = 10");
    f->actCreaMovimenti->trigger();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(messaggi().size(), 1);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_buoni FROM lavorazioni WHERE id_lavorazione = :id", {{"id", id}}),
              Decimal(4));
    EXPECT_EQ(righeRisorse(id, "codice_risorsa_tecnologica"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM log_lavorazioni"), 0);
    EXPECT_EQ(movimenti(id), 0);
    EXPECT_FALSE(db().inTransaction());
}

TEST_F(FinestraAvanzamentoOld, ConcomitanteApreUnAltraFinestraVecchia) {
    const int id = chiusa("C1", 10, 0);
    avanzamento::Lavorazione altra = lavorazione("C1", 30, "0");
    altra.inizio = ora("11:00");
    altra.fine = ora("13:00");
    const int idAltra = avanzamento::salvaLavorazione(db(), altra);
    apri("C1", 10, id);
    f->cbOperatoreConcomitanti->setCurrentIndex(f->cbOperatoreConcomitanti->findData(1));
    ASSERT_EQ(f->gridConcomitanti->rowSet()->rowCount(), 1);
    TFormAvanzamentoProduzioneManualeOLD* aperta = f->ApriConcomitante(0);
    EXPECT_EQ(aperta->parentWidget(), f.data());
    EXPECT_EQ(aperta->IdLavorazione(), idAltra);
    EXPECT_EQ(aperta->editFase->text(), "30");
}

TEST_F(FinestraAvanzamentoOld, OperatoreDoppioRiconosciutoDallaMatricola) {
    db().exec("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, codice_operatore, in_servizio)"
              " VALUES (3, 'Verdi', 'Ugo', 'R01', false), (4, 'Neri', 'Ada', 'N01', false)");
    const int id = chiusa("C1", 10, 0);
    apri("C1", 10, id);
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
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 2, "id_operatore", "3"));
    EXPECT_EQ(messaggi().size(), 2);
    EXPECT_EQ(f->Operatori().rowCount(), 2);
    f->findChild<QAction*>("actAggiungiOperatore")->trigger();
    ASSERT_TRUE(tendinaLookup::scegli(f->gridOperatori, 2, "id_operatore", "2"));
    EXPECT_EQ(f->Operatori().at(2, "codice_operatore").asString(), "B01");
}

TEST_F(FinestraAvanzamentoOld, IlMonitorSenzaAllestimentiApreLaFinestraVecchia) {
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('Produzione', '*', 'GestioneAllestimenti', 'false')");
    const int causale = db().scalar<int>("INSERT INTO causali_lavorazione (nome_causale_lavorazione)"
                                         " VALUES ('Produzione') RETURNING id_causale_lavorazione");
    const int id = db().scalar<int>(
        "SELECT acq.avvia_nuova_lavorazione_in_corso_con_causale(7, 'M1', :b,"
        " CAST(localtimestamp - make_interval(mins => 30) AS timestamp), ARRAY[1], :c)",
        {{"b", bolla("C1", 20)}, {"c", causale}});
    QPointer<TFormRiepilogoLavorazioniInCorso> monitor = new TFormRiepilogoLavorazioniInCorso(nullptr);
    ASSERT_TRUE(monitor->ImpostaArea("A1"));
    int riga = -1;
    for (int i = 0; i < monitor->Lavorazioni().rowCount(); ++i)
        if (monitor->Lavorazioni().at(i, "codice_risorsa_tecnologica").asString() == "M1") riga = i;
    ASSERT_GE(riga, 0);
    monitor->gridLavorazioni->impostaRigaCorrente(riga);
    risposte().push(Dlg::Si);
    monitor->actChiudiLavorazione->trigger();
    const auto aperte = monitor->findChildren<TFormAvanzamentoProduzioneManualeOLD*>();
    ASSERT_EQ(aperte.size(), 1);
    EXPECT_TRUE(aperte.first()->isVisible());
    EXPECT_EQ(aperte.first()->IdLavorazione(), id);
    EXPECT_EQ(aperte.first()->editBolla->text(), bolla("C1", 20));
    EXPECT_EQ(aperte.first()->Operatori().rowCount(), 1);
    delete monitor.data();
}

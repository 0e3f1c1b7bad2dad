#include "core/Dialoghi.h"
#include "core/Gestione.h"
#include "core/KvaMessageDialog.h"
#include "db/Errors.h"
#include "core/grid/KvaGriglia.h"
#include "FormProva.h"
#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace gestione;
namespace Dlg = KvaMessageDialog;

// ---- rules without widgets ------------------------------------------------------

TEST(RegoleGestione, PulsantiPerStato) {
    struct Caso {
        TFormGestioneStato stato;
        std::optional<int> righe;
        std::optional<bool> nuovo, salva, annulla, elimina, esci;
    };
    const std::optional<bool> invariato;
    const Caso casi[] = {
        {fgInactive, 3, invariato, invariato, invariato, invariato, invariato},
        {fgIniziale, 3, true, false, false, true, true},
        {fgIniziale, 0, true, false, false, false, true},
        {fgIniziale, std::nullopt, true, false, false, invariato, true},
        {fgAfterInsert, 3, false, false, true, false, true},
        {fgInEdit, 3, true, true, true, false, true},
    };
    for (const Caso& c : casi) {
        const PulsantiGestione p = pulsantiPerStato(c.stato, c.righe);
        EXPECT_EQ(p.nuovo, c.nuovo) << c.stato;
        EXPECT_EQ(p.salva, c.salva) << c.stato;
        EXPECT_EQ(p.annulla, c.annulla) << c.stato;
        EXPECT_EQ(p.elimina, c.elimina) << c.stato << " righe " << c.righe.value_or(-1);
        EXPECT_EQ(p.esci, c.esci) << c.stato;
    }
}

TEST(RegoleGestione, MarcatoreUnaSolaVolta) {
    EXPECT_EQ(didascaliaConMarcatore("Agente: Mario Rossi", true), "Agente: Mario Rossi *");
    EXPECT_EQ(didascaliaConMarcatore("Agente: Mario Rossi *", true), "Agente: Mario Rossi *");
    EXPECT_EQ(didascaliaConMarcatore("Agente: Mario Rossi *", false), "Agente: Mario Rossi");
    EXPECT_EQ(didascaliaConMarcatore("Agente: Mario Rossi", false), "Agente: Mario Rossi");
}

TEST(RegoleGestione, MarcatoreSoloIlProprioSuffisso) {
    // A "*" of the caption itself is text: never chopped, never a reason to skip the marker.
    struct Caso { const char* didascalia; bool modificati; const char* attesa; };
    const Caso casi[] = {
        {"Articolo: VITE M6*20", true, "Articolo: VITE M6*20 *"},
        {"Articolo: VITE M6*20", false, "Articolo: VITE M6*20"},
        {"Articolo: VITE M6*20 *", false, "Articolo: VITE M6*20"},
        {"Articolo: VITE M6*20 *", true, "Articolo: VITE M6*20 *"},
        {"*", true, "* *"},
        {"", false, ""},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(didascaliaConMarcatore(c.didascalia, c.modificati), c.attesa) << c.didascalia << " " << c.modificati;
    // A caption of its own ending in " *": only what the form says it added goes.
    EXPECT_EQ(didascaliaConMarcatore("Articolo: STELLA *", true, false), "Articolo: STELLA * *");
    EXPECT_EQ(didascaliaConMarcatore("Articolo: STELLA *", false, false), "Articolo: STELLA *");
    EXPECT_EQ(testoConferma(ConfermaSalvataggio, "Articolo: STELLA *", false), "Salvare i dati Modificati per \rArticolo: STELLA *?");
    EXPECT_EQ(testoConferma(ConfermaSalvataggio, "Articolo: VITE M6*20"), "Salvare i dati Modificati per \rArticolo: VITE M6*20?");
    EXPECT_EQ(testoConferma(ConfermaEliminazione, "Articolo: VITE M6*20 *"), "Eliminare \rArticolo: VITE M6*20?");
}

TEST(RegoleGestione, DifferenzaDeiLegami) {
    const DifferenzaLegami d = differenzaLegami({"C1", "C2", "C3"}, {"C3", "C4", QVariant(5)});
    EXPECT_EQ(d.aggiunti, (QVariantList{"C4", QVariant(5)}));
    EXPECT_EQ(d.tolti, (QVariantList{"C1", "C2"}));
    EXPECT_TRUE(differenzaLegami({"5"}, {QVariant(5)}).aggiunti.isEmpty()) << "confronto tipizzato come testo";
}

TEST(RegoleGestione, TestiDellaDomanda) {
    EXPECT_EQ(testoConferma(ConfermaEliminazione, "Agente: Mario Rossi"), "Eliminare \rAgente: Mario Rossi?");
    EXPECT_EQ(testoConferma(ConfermaEliminazione, "Agente: Mario Rossi *"), "Eliminare \rAgente: Mario Rossi?");
    EXPECT_EQ(testoConferma(ConfermaSalvataggio, "Agente: Mario Rossi *"),
              "Salvare i dati Modificati per \rAgente: Mario Rossi?");
}

// ---- the save in one unit of work -------------------------------------------------

TEST_F(GestioneDbTest, SalvataggioValidaTuttoPrimaDiScrivere) {
    RowSet testata = db().query("SELECT * FROM prova_gestione WHERE false");
    testata.setValue(testata.appendRow(), "codice", "A1");
    SalvataggioGestione s;
    QStringList ordine;
    s.aggiungi(parteRowSet("testata", &testata, TFormProva::sqlTestata()));
    ParteSalvataggio pagina;
    pagina.nome = "pagina";
    pagina.valida = [&] { throw EKvaValidation("Errore: pagina non valida"); };
    pagina.scrivi = [&](UnitOfWork&, const QVariantMap&) { ordine << "pagina"; };
    s.aggiungi(pagina);
    EXPECT_THROW(s.salva(db()), EKvaValidation);
    EXPECT_TRUE(ordine.isEmpty());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 0);
    EXPECT_TRUE(testata.hasPendingUpdates());
}

TEST_F(GestioneDbTest, SalvataggioNellOrdineDichiaratoConLaChiaveNuova) {
    RowSet testata = db().query("SELECT * FROM prova_gestione WHERE false");
    RowSet righe = db().query("SELECT * FROM prova_righe WHERE false");
    testata.setValue(testata.appendRow(), "codice", ChiaveProvvisoria);
    for (int n : {1, 2}) {
        const int r = righe.appendRow();
        righe.setValue(r, "codice", ChiaveProvvisoria);
        righe.setValue(r, "riga", n);
    }
    QStringList ordine;
    SalvataggioGestione s;
    auto registra = [&](ParteSalvataggio p) {
        auto scrivi = p.scrivi;
        p.scrivi = [&ordine, scrivi, nome = p.nome](UnitOfWork& u, ChiaviRecord& k) {
            ordine << nome;
            scrivi(u, k);
        };
        return p;
    };
    s.aggiungi(registra(parteRowSet("testata", &testata, TFormProva::sqlTestata())));
    s.aggiungi(registra(parteRowSet("righe", &righe, TFormProva::sqlRighe())));
    s.impostaChiave("codice", [&] { return testata.value(0, "codice"); },
                    [](UnitOfWork&) { return QVariant("41"); });
    EXPECT_EQ(s.salva(db()).toString(), "41");
    EXPECT_EQ(ordine, (QStringList{"testata", "righe"}));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_righe WHERE codice = '41'"), 2);
    // The caches follow the commit: the placeholder is gone from memory too.
    EXPECT_FALSE(testata.hasPendingUpdates());
    EXPECT_FALSE(righe.hasPendingUpdates());
    EXPECT_EQ(testata.at(0, "codice").asString(), "41");
    EXPECT_EQ(righe.at(1, "codice").asString(), "41");
}

TEST_F(GestioneDbTest, SalvataggioFallitoNonScriveNienteETieneLeModifiche) {
    RowSet testata = db().query("SELECT * FROM prova_gestione WHERE false");
    RowSet righe = db().query("SELECT * FROM prova_righe WHERE false");
    testata.setValue(testata.appendRow(), "codice", ChiaveProvvisoria);
    const int r = righe.appendRow();
    righe.setValue(r, "codice", ChiaveProvvisoria);
    righe.setValue(r, "riga", 1);
    righe.setValue(r, "testo", "rifiutata");   // the CHECK refuses it
    SalvataggioGestione s;
    s.aggiungi(parteRowSet("testata", &testata, TFormProva::sqlTestata()));
    s.aggiungi(parteRowSet("righe", &righe, TFormProva::sqlRighe()));
    s.impostaChiave("codice", [&] { return testata.value(0, "codice"); },
                    [](UnitOfWork& u) { return QVariant(u.db().scalar<QString>("SELECT get_next_id('prova_gestione', 0)::text")); });
    EXPECT_THROW(s.salva(db()), EDatabaseError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 0);
    EXPECT_TRUE(testata.hasPendingUpdates());
    EXPECT_EQ(testata.at(0, "codice").asString(), ChiaveProvvisoria);
    EXPECT_EQ(righe.at(0, "codice").asString(), ChiaveProvvisoria);
}

TEST_F(GestioneDbTest, SalvataggioSaltaLeParteSenzaModifiche) {
    inserisci("A1", "Primo");
    RowSet testata = db().query("SELECT * FROM prova_gestione WHERE codice = 'A1'");
    RowSet righe = db().query("SELECT * FROM prova_righe WHERE false");
    QStringList scritte, confermate;
    auto segui = [&](ParteSalvataggio p) {
        auto scrivi = p.scrivi;
        auto conferma = p.conferma;
        p.scrivi = [&scritte, scrivi, nome = p.nome](UnitOfWork& u, ChiaviRecord& k) { scritte << nome; scrivi(u, k); };
        p.conferma = [&confermate, conferma, nome = p.nome] { confermate << nome; conferma(); };
        return p;
    };
    SalvataggioGestione s;
    s.aggiungi(segui(parteRowSet("testata", &testata, TFormProva::sqlTestata())));
    s.aggiungi(segui(parteRowSet("righe", &righe, TFormProva::sqlRighe())));
    ParteSalvataggio sempre;
    sempre.nome = "sempre";   // no `modificata`: always written
    sempre.scrivi = [&](UnitOfWork&, ChiaviRecord&) { scritte << "sempre"; };
    s.aggiungi(sempre);
    s.impostaChiave("codice", [&] { return testata.value(0, "codice"); }, {});

    testata.setValue(0, "descrizione", "Cambiato");
    s.salva(db());
    EXPECT_EQ(scritte, (QStringList{"testata", "sempre"}));
    EXPECT_EQ(confermate, (QStringList{"testata"}));
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione"), "Cambiato");
}

// ---- the delete protocol ----------------------------------------------------------------

class EliminazioneTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Primo");
        db().exec("INSERT INTO prova_righe VALUES ('A1', 1, 'uno'), ('A1', 2, 'due')");
        testata.nome = "testata";
        testata.elimina = [this](UnitOfWork& u, const ChiaviRecord& k) {
            ordine << "testata";
            eliminazioneSql("DELETE FROM prova_gestione WHERE codice = :codice")(u, k);
        };
        righe.nome = "righe";
        righe.elimina = [this](UnitOfWork& u, const ChiaviRecord& k) {
            ordine << "righe";
            eliminazioneSql("DELETE FROM prova_righe WHERE codice = :codice")(u, k);
        };
        s.impostaChiave("codice", [] { return QVariant("A1"); }, {});
    }
    int conta(TestoSql sql) { return db().scalar<int>(sql); }

    ParteSalvataggio testata, righe;
    SalvataggioGestione s;
    QStringList ordine;
};

TEST_F(EliminazioneTest, PaginePrimaTestataPerUltimaInUnaSolaUnita) {
    s.aggiungi(testata);
    s.aggiungi(righe);
    EXPECT_EQ(s.elimina(db()), EsitoEliminazione::Eliminato);
    EXPECT_EQ(ordine, (QStringList{"righe", "testata"}));
    EXPECT_EQ(conta("SELECT count(*) FROM prova_gestione"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM prova_righe"), 0);
}

TEST_F(EliminazioneTest, AncoraRiferitoRestaSenzaErrore) {
    s.aggiungi(testata);   // the rows still point at it
    EXPECT_EQ(s.elimina(db()), EsitoEliminazione::Trattenuto);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(conta("SELECT count(*) FROM prova_gestione"), 1);
}

TEST_F(EliminazioneTest, OgniAltroErroreArrivaAlChiamanteENienteEliminato) {
    s.aggiungi(testata);
    s.aggiungi(righe);
    db().execScript(
        "CREATE FUNCTION prova_blocca() RETURNS trigger LANGUAGE plpgsql AS"
        " $$ BEGIN RAISE EXCEPTION 'testata bloccata'; END $$;"
        "CREATE TRIGGER prova_blocca BEFORE DELETE ON prova_gestione FOR EACH ROW EXECUTE FUNCTION prova_blocca();");
    try {
        s.elimina(db());
        FAIL() << "errore nascosto";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.sqlState(), "P0001");
        EXPECT_FALSE(erroreEliminazioneSilenzioso(e));
    }
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(conta("SELECT count(*) FROM prova_righe"), 2) << "le righe tornano con la testata";
}

// ---- the form ------------------------------------------------------------------------

class FormGestioneTest : public GestioneDbTest {
protected:
    void SetUp() override {
        GestioneDbTest::SetUp();
        inserisci("A1", "Primo");
        inserisci("A2", "Secondo");
        f = new TFormProva;
        f->ApriDaRegistro();
    }
    void TearDown() override {
        delete f.data();
        GestioneDbTest::TearDown();
    }
    void digita(const QString& testo) { QTest::keyClicks(f->editDescrizione, testo); }
    QAction* azione(const char* nome) { return f->findChild<QAction*>(nome); }

    QPointer<TFormProva> f;
};

TEST_F(FormGestioneTest, DigitareMarcaLaDidascaliaUnaVoltaEAbilitaSalva) {
    EXPECT_EQ(f->windowTitle(), "Prova: A1");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(azione("actSalva")->isEnabled());
    EXPECT_EQ(azione("actSalva")->text(), "&Salva");
    digita("xy");
    EXPECT_EQ(f->windowTitle(), "Prova: A1 *");
    EXPECT_TRUE(azione("actSalva")->isEnabled());
    EXPECT_TRUE(f->findChild<QToolButton*>("btnSalva")->isEnabled());
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(azione("actNuovo")->isEnabled()) << "Nuovo chiede se salvare";

    azione("actAnnulla")->trigger();
    EXPECT_EQ(f->windowTitle(), "Prova: A1");
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->editDescrizione->text(), "Primo");
    EXPECT_FALSE(azione("actSalva")->isEnabled());
    EXPECT_TRUE(azione("actNuovo")->isEnabled());
}

TEST_F(FormGestioneTest, NuovoConModificheAnnullaLasciaTuttoComEra) {
    digita("zz");
    risposte().push(Dlg::Annulla);
    EXPECT_FALSE(f->actNuovoExecute());
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Salvare i dati Modificati per \rProva: A1?");
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoConferma);
    EXPECT_EQ(risposte().richieste().last().pulsanti, Dlg::Si | Dlg::No | Dlg::Annulla);
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->windowTitle(), "Prova: A1 *");
    EXPECT_EQ(f->editDescrizione->text(), "Primozz");
    EXPECT_FALSE(f->Inserimento());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
}

TEST_F(FormGestioneTest, NuovoConModificheNoAnnullaEIniziaIlNuovo) {
    digita("zz");
    risposte().push(Dlg::No);
    EXPECT_TRUE(f->actNuovoExecute());
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    EXPECT_TRUE(f->Inserimento());
    EXPECT_EQ(f->windowTitle(), "Prova");
    EXPECT_EQ(f->codiceMostrato(), ChiaveProvvisoria);
    EXPECT_FALSE(f->registro->gridRegistro->isEnabled());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
    // A second "Nuovo" while inserting is a silent abort.
    EXPECT_FALSE(f->actNuovoExecute());
}

TEST_F(FormGestioneTest, NuovoRecordSalvatoConLaChiaveDelContatoreERighe) {
    azione("actNuovo")->trigger();
    ASSERT_EQ(f->Stato(), fgAfterInsert);
    digita("Terzo");
    f->aggiungiRiga(1, "uno");
    f->aggiungiRiga(2, "due");
    EXPECT_EQ(f->Stato(), fgInEdit);
    azione("actSalva")->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();

    const QString codice = db().scalar<QString>("SELECT codice FROM prova_gestione WHERE descrizione = 'Terzo'");
    EXPECT_EQ(codice, "1");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_righe WHERE codice = :c", {{"c", codice}}), 2);
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_FALSE(f->Inserimento());
    EXPECT_EQ(f->windowTitle(), "Prova: 1");
    EXPECT_TRUE(f->registro->gridRegistro->isEnabled());
    // The registry shows the saved record selected.
    const int riga = f->registro->RigaCorrente();
    EXPECT_EQ(f->registro->GetQueryRegistro().at(riga, "codice").asString(), "1");
}

// A new record that the registry's search or fixed condition leaves out is
// listed and focused all the same after its save, and the form keeps it.
TEST_F(FormGestioneTest, NuovoRecordFuoriDalFiltroRestaNelRegistro) {
    struct Caso {
        const char* ricerca;
        SqlLetterale condizioneFissa;
    };
    int n = 0;
    for (const Caso& c : {Caso{"Primo", "0=0"}, Caso{"", "descrizione LIKE 'S%'"}}) {
        f->registro->ImpostaCondizioneFissa(c.condizioneFissa);
        f->registro->edFiltro->setEditText(c.ricerca);
        f->registro->RefreshFiltro();
        ASSERT_EQ(f->registro->GetQueryRegistro().rowCount(), 1) << c.ricerca;
        azione("actNuovo")->trigger();
        digita("Terzo");
        azione("actSalva")->trigger();
        ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
        const QString codice = QString::number(++n);
        EXPECT_EQ(f->windowTitle(), "Prova: " + codice) << c.ricerca;
        EXPECT_EQ(f->codiceMostrato(), codice);
        const RowSet& q = f->registro->GetQueryRegistro();
        ASSERT_EQ(q.rowCount(), 2);
        EXPECT_EQ(q.at(f->registro->RigaCorrente(), "codice").asString(), codice);
        EXPECT_EQ(q.at(f->registro->RigaCorrente(), "descrizione").asString(), "Terzo");
        EXPECT_EQ(f->registro->findChild<QLabel*>("sbRegistroPanel1")->text(), "2");
    }
    // A record that is gone is not brought back: the first row is loaded.
    db().exec("DELETE FROM prova_gestione WHERE codice = '2'");
    f->registro->RicaricaEPosiziona("codice", "2");
    EXPECT_EQ(f->codiceMostrato(), "A2");
}

TEST_F(FormGestioneTest, SalvareUnRecordEsistenteAggiornaSoloLaSuaRiga) {
    const int prima = f->caricamenti;
    digita("!");
    azione("actSalva")->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_EQ(f->caricamenti, prima) << "il record non si rilegge";
    const RowSet& q = f->registro->GetQueryRegistro();
    EXPECT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.at(registroSpalla::trova(q, "codice", "A1"), "descrizione").asString(), "Primo!");
    EXPECT_EQ(f->registro->GetQueryRegistro().at(f->registro->RigaCorrente(), "codice").asString(), "A1");
    EXPECT_EQ(f->windowTitle(), "Prova: A1");
}

TEST_F(FormGestioneTest, SalvataggioFallitoTieneStatoEModifiche) {
    digita("!");
    f->aggiungiRiga(1, "rifiutata");
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);   // the error, shown by the application's handler
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->windowTitle(), "Prova: A1 *");
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
    EXPECT_TRUE(f->testata.hasPendingUpdates());
}

TEST_F(FormGestioneTest, InInserimentoIgnoraIlCaricamentoDalRegistro) {
    f->actNuovoExecute();
    const int prima = f->caricamenti;
    f->ApriPerModifica({"A2"});
    EXPECT_EQ(f->caricamenti, prima);
    EXPECT_EQ(f->codiceMostrato(), ChiaveProvvisoria);
}

TEST_F(FormGestioneTest, ChiusuraConModificheAnnullaTieneApertaLaFinestra) {
    f->show();
    digita("q");
    risposte().push(Dlg::Annulla);
    EXPECT_FALSE(f->close());
    EXPECT_FALSE(f.isNull());
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->DatiModificati());

    // No: the changes are dropped and the window frees itself.
    risposte().push(Dlg::No);
    EXPECT_TRUE(f->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
}

TEST_F(FormGestioneTest, EliminaSoloConRigheNelRegistro) {
    EXPECT_TRUE(azione("actElimina")->isEnabled());
    db().exec("DELETE FROM prova_gestione");
    f->registro->RefreshFiltro();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_FALSE(azione("actElimina")->isEnabled());
    EXPECT_EQ(f->findChild<QLabel*>("sbRegistroPanel1")->text(), "0");
}

TEST_F(FormGestioneTest, EliminaChiedeConTestoSenzaMarcatore) {
    digita("k");
    risposte().push(Dlg::No);
    EXPECT_FALSE(f->actEliminaExecute());
    EXPECT_EQ(risposte().richieste().last().testo, "Eliminare \rProva: A1?");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f->actEliminaExecute());
}

TEST_F(FormGestioneTest, StampaConModificheAnnullaStampaSenzaSalvare) {
    digita("p");
    risposte().push(Dlg::Annulla);
    EXPECT_TRUE(f->actStampaExecute());
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
}

TEST_F(FormGestioneTest, F5AggiornaIDati) {
    f->show();
    f->activateWindow();
    f->editDescrizione->setFocus();
    QTest::keyClick(f->editDescrizione, Qt::Key_F5);
    EXPECT_EQ(f->aggiornamenti, 1);
}

TEST_F(FormGestioneTest, PosizionaSuRecord) {
    f->PosizionaSuRecord("codice", "A2");
    EXPECT_EQ(f->codiceMostrato(), "A2");
    f->PosizionaSuRecord("codice", "nessuno");
    EXPECT_EQ(f->codiceMostrato(), "A2");
    EXPECT_EQ(f->registro->GetQueryRegistro().at(f->registro->RigaCorrente(), "codice").asString(), "A2");
}

// A form that writes with statements of its own, without the framework's parts.
class TFormSalvaProprio : public TFormProva {
public:
    void salvaDati() override {
        MDPrincipale->DB2.exec("INSERT INTO prova_gestione (codice, descrizione) VALUES ('N1', :d)",
                               {{"d", editDescrizione->text()}});
        SetStato(fgIniziale);
    }
};

TEST_F(GestioneDbTest, SalvaTogliLaRigaDiInserimentoDelRegistro) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormSalvaProprio f;
    f.ApriDaRegistro();
    f.actNuovo->trigger();
    ASSERT_EQ(f.registro->GetQueryRegistro().rowCount(), 3) << "la riga vuota del nuovo record";
    QTest::keyClicks(f.editDescrizione, "Terzo");
    f.actSalva->trigger();
    ASSERT_TRUE(risposte().richieste().isEmpty()) << risposte().richieste().value(0).testo.toStdString();
    EXPECT_FALSE(f.Inserimento());
    EXPECT_TRUE(f.actNuovo->isEnabled());
    const RowSet& q = f.registro->GetQueryRegistro();
    ASSERT_EQ(q.rowCount(), 2);
    for (int i = 0; i < q.rowCount(); ++i) EXPECT_EQ(q.stato(i), RowSet::Stato::Invariata) << i;
}

TEST_F(FormGestioneTest, MarcatoreNonTagliaUnaDidascaliaConAsterisco) {
    f->setWindowTitle("Articolo: VITE M6*20");
    digita("x");
    EXPECT_EQ(f->windowTitle(), "Articolo: VITE M6*20 *");
    risposte().push(Dlg::Annulla);
    EXPECT_FALSE(f->actNuovoExecute());
    EXPECT_EQ(risposte().richieste().last().testo, "Salvare i dati Modificati per \rArticolo: VITE M6*20?");
    f->SetDatiModificati(false);
    EXPECT_EQ(f->windowTitle(), "Articolo: VITE M6*20");

    f->setWindowTitle("Articolo: STELLA *");
    digita("y");
    EXPECT_EQ(f->windowTitle(), "Articolo: STELLA * *");
    risposte().push(Dlg::Annulla);
    EXPECT_FALSE(f->actNuovoExecute());
    EXPECT_EQ(risposte().richieste().last().testo, "Salvare i dati Modificati per \rArticolo: STELLA *?");
    f->SetDatiModificati(false);
    EXPECT_EQ(f->windowTitle(), "Articolo: STELLA *");
    f->SetDatiModificati(false);
    EXPECT_EQ(f->windowTitle(), "Articolo: STELLA *");
}

TEST_F(FormGestioneTest, RecordCambiatoDaAltriNonSalvaENonConferma) {
    digita("!");
    altraConnessione()->exec("DELETE FROM prova_gestione WHERE codice = 'A1'");
    azione("actSalva")->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_EQ(f->windowTitle(), "Prova: A1 *");
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgInEdit);
    EXPECT_TRUE(f->testata.hasPendingUpdates()) << "nulla confermato";
    EXPECT_FALSE(db().inTransaction());
}

class TFormAnnullaSilenzioso : public TFormProva {
public:
    void salvaDati() override { throw EAnnullaSilenzioso(); }
};

TEST_F(GestioneDbTest, AnnullamentoSilenziosoNonMostraNienteETieneLeModifiche) {
    inserisci("A1", "Primo");
    TFormAnnullaSilenzioso f;
    f.ApriDaRegistro();
    QTest::keyClicks(f.editDescrizione, "x");
    f.actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_TRUE(f.DatiModificati());
    EXPECT_EQ(f.windowTitle(), "Prova: A1 *");
    EXPECT_EQ(f.Stato(), fgInEdit);

    // "Nuovo" answered Si stops with the save: nothing new starts.
    risposte().push(Dlg::Si);
    f.actNuovo->trigger();
    EXPECT_EQ(risposte().richieste().size(), 1);   // the question only
    EXPECT_FALSE(f.Inserimento());
    EXPECT_EQ(f.Stato(), fgInEdit);
}

TEST_F(FormGestioneTest, ForzaConfermaEditNonNascondeGliErrori) {
    f->show();
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->editDescrizione->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), f->editDescrizione);
    QObject::connect(f->editDescrizione, &QLineEdit::editingFinished, f, [] { throw EKvaValidation("Errore: valore rifiutato"); });
    EXPECT_THROW(f->ForzaConfermaEdit(), EKvaValidation);
}

class TFormAnnullaRotto : public TFormProva {
public:
    void AnnullaModifiche() override { MDPrincipale->DB2.exec("SELECT * FROM tabella_che_non_esiste"); }
};

TEST_F(GestioneDbTest, ChiusuraConAnnullamentoFallitoMostraLErroreDelDatabase) {
    inserisci("A1", "Primo");
    QPointer<TFormAnnullaRotto> f = new TFormAnnullaRotto;
    f->show();
    f->ApriDaRegistro();
    QTest::keyClicks(f->editDescrizione, "x");
    risposte().push(Dlg::No);
    EXPECT_TRUE(f->close());
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_EQ(risposte().richieste().last().titolo, "Errore di Database");
    EXPECT_TRUE(risposte().richieste().last().mostraDettaglio || !risposte().richieste().last().dettaglio.isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(f.isNull()) << "la finestra si chiude comunque";
}

TEST_F(FormGestioneTest, SenzaNumerazioneIlSalvataggioDelNuovoFallisce) {
    struct SenzaParti : TFormGestione {
        using TFormGestione::TFormGestione;
    } vuota;
    EXPECT_THROW(vuota.salvaDati(), EKvaError);
}

TEST_F(GestioneDbTest, MemoDiDebugSoloConDebugMemo) {
    {
        TFormProva f;
        EXPECT_TRUE(f.memoDebug->isHidden());
    }
    ModuloPrincipale::DebugMemo = true;
    TFormProva f;
    ModuloPrincipale::DebugMemo = false;
    EXPECT_FALSE(f.memoDebug->isHidden());
    EXPECT_EQ(f.memoDebug->height(), 60);
    f.ScriviDebug("caricato");
    const QStringList righe = f.memoDebug->toPlainText().split('\n');
    EXPECT_TRUE(righe.value(0).endsWith(" - caricato")) << righe.value(0).toStdString();
    EXPECT_EQ(righe.value(1), "< DEBUG >");
}

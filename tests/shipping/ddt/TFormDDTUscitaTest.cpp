/*
 * Drives the outgoing note window TFormDDTUscita as a user or a calling window would, then checks
 * its row sets, its messages and the database tables behind it. The fixture registers the window
 * classes, opens the window through the registry and keeps it in f; answers to dialogs are queued
 * in risposte() before the step that asks. Rows reach the working table ddt_uscita_righe_in_corso
 * by typing, by drops or by direct insert, and after a direct insert the window must reload them.
 * Save and delete go through services looked up in the registry, which some tests replace or
 * remove.
 */
#include "core/DDTUscitaInterfacce.h"
#include "core/Dialoghi.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/KvaEditData.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/ddt/DDTUscitaTestComune.h"
#include "shipping/ddt/TFormDDTUscita.h"
#include "shipping/ddt/TFormOpzioniAvanzateDragDropArticolo.h"
#include "support/CellaGriglia.h"
#include "support/FinestraModale.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

namespace Dlg = KvaMessageDialog;
namespace du = ddt_uscita;

namespace {

// The window that opened a note and hears about its saves.
class ProprietarioDDT : public QWidget, public IProprietarioDDT {
public:
    QList<int> salvati;
    void AggiornaDopoDDT(int idDDT) override { salvati << idDDT; }
};

// The direct sale's window: the notes it made and their deletes.
class VenditaProprietaria : public ProprietarioDDT {
public:
    std::optional<int> vendita;
    // Filled at each question, even when the delete then fails, while eliminati grows after a
    // successful delete; comparing the two tells a failed attempt from a completed one.
    QList<int> chiesti;
    QList<int> eliminati;
    std::optional<int> VenditaDirettaDelDDT(int idDDT) override {
        chiesti << idDDT;
        return vendita;
    }
    void DopoEliminazioneDDT(int idDDT) override { eliminati << idDDT; }
};

// Fixture for one window at a time. The base class supplies the connection, the sample subjects
// and articles and the queue of answers; this class adds the registrations and short ways to open,
// fill and read the window.
class FinestraDDTTest : public DDTTest {
protected:
    // The base set-up must run first, because db() is used right after it. The registrations must
    // precede apri(), which finds the window by its class name.
    void SetUp() override {
        DDTTest::SetUp();
        db().execScript("INSERT INTO termini_pagamento (codice_termine_pagamento) VALUES ('30GG'), ('60GG');");
        registraFinestreCore();
        registraFinestreSpedizioni();
    }
    // The window goes first, while the registry and the connection still exist. If it is already
    // gone, f reads null and the delete does nothing. The registry is reset because services added
    // by a test may refer to that test's local variables.
    void TearDown() override {
        delete f.data();
        registroFinestre().azzera();
        DDTTest::TearDown();
    }

    // A refused opening gives null, which the cast passes on and the assertion reports. As a fatal
    // assertion in a helper, it ends the helper and not the calling test.
    void apri(QWidget* owner = nullptr) {
        f = qobject_cast<TFormDDTUscita*>(registroFinestre().apri(ClasseDDTUscita, owner));
        ASSERT_TRUE(f);
    }
    // The causal comes before the addressee because it decides where the addressee is looked up:
    // under VEN the code C1 is a customer, under CLV the same code is not found. An open window is
    // kept, so a test may call apri() with an owner first.
    void nuovo(const QString& causale, const QString& cliente) {
        if (!f) apri();
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->ApplicaCausale(causale);
        f->ImpostaIntestatario(cliente);
    }
    int colonna(const char* campo) const { return f->gridRighe->modello()->colonnaDi(campo); }
    // Writes through the grid's model without opening an editor, so the model's checks and
    // recalculations still run; false means that the value was refused, as under
    // BloccaCampiPrecompilati.
    bool digita(int riga, const char* campo, const QVariant& valore) {
        return f->gridRighe->modello()->impostaValore(riga, colonna(campo), valore);
    }
    // Gives -1 when the article has no row. Row numbers can shift when the rows are reloaded,
    // since order lines are added and packing rows joined, so look a row up again after a reload
    // or a delete.
    int rigaDi(const QString& articolo, int daRiga = 0) {
        for (int r = daRiga; r < f->Righe().rowCount(); ++r)
            if (f->Righe().at(r, "codice_articolo").asString() == articolo) return r;
        return -1;
    }
    // Inserts into the working table, past the grid, so a test that then reads Righe() must call
    // CaricaRigheInCorso first. Without an order the two link fields stay null, and
    // NuovaPosizioneRiga gives the row a position of its own.
    void rigaInCorso(const QString& articolo, int quantita, QVariant ordine = {}, QVariant numeroRiga = {}) {
        f->InserisciRigaInCorso({{"codice_articolo", articolo},
                                 {"quantita", quantita},
                                 {"id_ordine_cliente", ordine},
                                 {"ordine_cliente_numero_riga", numeroRiga},
                                 {"posizione_riga_aggiuntiva", f->NuovaPosizioneRiga()}});
    }
    // The empty check is needed because last() must not be called on an empty list. The text may
    // come from an earlier step, so some tests call risposte().azzera() before the step they
    // check.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // Writes a stored note straight to the tables, without the window or its save: customer C1,
    // causal VEN, one row with 2 pieces of A.
    void ddtSalvata(int id, const QString& numero) {
        db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, data_bolla, codice_soggetto,"
                  " nome_intestatario, codice_causale, da_evadere) VALUES (:id, :n, '2031', '2031-02-01', 'C1',"
                  " 'Alfa Srl', 'VEN', false)",
                  {{"id", id}, {"n", numero}});
        db().exec("INSERT INTO ddt_uscita_righe (id_ddt_uscita, riga, codice_articolo, quantita, prezzo_listino,"
                  " posizione_riga_aggiuntiva) VALUES (:id, 1, 'A', 2, 10, 1)",
                  {{"id", id}});
    }

    QPointer<TFormDDTUscita> f;
};

}  // namespace

TEST_F(FinestraDDTTest, AperturaCreaLaTabellaDiLavoroUnaSolaFinestra) {
    apri();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->Lavoro().esiste());
    // The table belongs to the session that made it: a second connection does not see it.
    EXPECT_FALSE(RigheDDTInCorso(*altraConnessione()).esiste());
    risposte().azzera();
    EXPECT_EQ(registroFinestre().apri(ClasseDDTUscita, nullptr), nullptr);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione!\rForm già aperta");
    // A window made by the factory alone stays hidden until a caller shows it.
    delete f.data();
    QWidget* nascosta = registroFinestre().crea(ClasseDDTUscita, nullptr);
    ASSERT_TRUE(nascosta);
    EXPECT_FALSE(nascosta->isVisible());
    delete nascosta;
}

TEST_F(FinestraDDTTest, SenzaTabellaDiLavoroLaFinestraNonSiApre) {
    // The event trigger makes CREATE TABLE raise an error, temporary tables included, so the
    // working table cannot be made. The opening must then give null, show the message and leave no
    // window listed as open.
    db().execScript("CREATE FUNCTION blocca_tabelle() RETURNS event_trigger LANGUAGE plpgsql AS $$"
                    " BEGIN RAISE EXCEPTION 'bloccata'; END $$;"
                    "CREATE EVENT TRIGGER blocca_tabelle ON ddl_command_start WHEN TAG IN ('CREATE TABLE')"
                    " EXECUTE FUNCTION blocca_tabelle();");
    EXPECT_EQ(registroFinestre().apri(ClasseDDTUscita, nullptr), nullptr);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione: Ci sono altre form aperte per DDT Uscita,\r\n"
                                 "è possibile creare una sola DDT Uscita alla Volta");
    EXPECT_TRUE(registroFinestre().aperte(ClasseDDTUscita).isEmpty());
    // The trigger belongs to the database and would outlive this connection, blocking table
    // creation elsewhere. The checks above are non-fatal, so a failed one still lets the test get
    // here.
    db().exec("DROP EVENT TRIGGER blocca_tabelle");
}

TEST_F(FinestraDDTTest, ArticoloDigitatoPrezzatoDalListinoDelCliente) {
    nuovo("VEN", "C1");
    const int r = f->AggiungiRiga();
    ASSERT_TRUE(digita(r, "codice_articolo", "A"));
    EXPECT_EQ(f->Righe().at(r, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(f->Righe().at(r, "prezzo_listino").asDecimal(), Decimal(10));
    EXPECT_EQ(f->Righe().at(r, "sconto_1").asDecimal(), Decimal(10));
    EXPECT_EQ(f->Righe().at(r, "sconto_2").asDecimal(), Decimal(5));
    // The discounts apply one after the other: 10 less 10 percent is 9, and 9 less 5 percent is
    // 8.55. Adding them into 15 percent would give 8.50.
    EXPECT_EQ(f->Righe().at(r, "totale").asDecimal(), Decimal("8.55"));
    const int posizione = f->Righe().at(r, "posizione_riga_aggiuntiva").asInteger();
    EXPECT_EQ(posizione, 1);
    // Reads the row back from the working table by its position, to show that typed values are
    // written there at once, with no save. The decimals in the text come from the scale of the
    // columns.
    auto lavoro = [&] {
        return db().scalar<QString>("SELECT codice_articolo || ' ' || quantita || ' ' || prezzo_listino || ' '"
                                    " || sconto_1 || ' ' || sconto_2 FROM ddt_uscita_righe_in_corso"
                                    " WHERE posizione_riga_aggiuntiva = :p",
                                    {{"p", posizione}});
    };
    EXPECT_EQ(lavoro(), "A 1.0000 10.0000 10.0 5.0");
    ASSERT_TRUE(digita(r, "quantita", "10"));
    // Changing the quantity looks the price up again: 10 pieces bring it from 10 down to 8, while
    // the two discounts stay as they were.
    EXPECT_EQ(f->Righe().at(r, "prezzo_listino").asDecimal(), Decimal(8));
    // No break at or below 0.5: the price stays.
    ASSERT_TRUE(digita(r, "quantita", "0,5"));
    EXPECT_EQ(f->Righe().at(r, "prezzo_listino").asDecimal(), Decimal(8));
    EXPECT_EQ(lavoro(), "A 0.5000 8.0000 10.0 5.0");
    // A second typed row takes the next position.
    EXPECT_EQ(f->Righe().at(f->AggiungiRiga(), "posizione_riga_aggiuntiva").asInteger(), 2);
    EXPECT_TRUE(f->DatiModificati());
}

// The same through the grid's editor, as a user types: code, Tab, quantity.
TEST_F(FinestraDDTTest, ArticoloDigitatoNellEditorDellaGriglia) {
    nuovo("VEN", "C1");
    f->navBarRighe->nbiAggiungi->trigger();
    const int r = f->gridRighe->rigaCorrente();
    ASSERT_GE(r, 0);
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, r, "codice_articolo", "A"));
    EXPECT_EQ(f->Righe().at(r, "descrizione_riga").asString(), "Vite");
    EXPECT_EQ(f->Righe().at(r, "codice_unita_misura").asString(), "PZ");
    EXPECT_EQ(f->Righe().at(r, "quantita").asDecimal(), Decimal(1));
    EXPECT_EQ(f->Righe().at(r, "prezzo_listino").asDecimal(), Decimal(10));
    EXPECT_EQ(f->Righe().at(r, "sconto_1").asDecimal(), Decimal(10));
    // Letters are refused by the quantity's cell; the break of 5 prices it.
    ASSERT_TRUE(cellaGriglia::digita(f->gridRighe, r, "quantita", "1x0"));
    EXPECT_EQ(f->Righe().at(r, "quantita").asDecimal(), Decimal(10));
    EXPECT_EQ(f->Righe().at(r, "prezzo_listino").asDecimal(), Decimal(8));
}

TEST_F(FinestraDDTTest, StatiDelleRigheSottoCausaleAttiva) {
    // Order 100 asks for 5 pieces of A on its row 1. A row with 6 pieces linked to it exceeds the
    // order, a row of B linked to it has the wrong article, an unlinked A finds an open order and
    // an unlinked B finds none.
    ordine(100, QString(), QDate(2031, 1, 10), {{"A", 5}}, "VEN", "30GG");
    ordine(99, QString(), QDate(2031, 1, 9), {{"A", 2}}, "VEN", "60GG");
    nuovo("VEN", "C1");
    rigaInCorso("A", 6, 100, 1);
    rigaInCorso("B", 1, 100, 1);
    rigaInCorso("A", 1);
    rigaInCorso("B", 2);
    f->CaricaRigheInCorso();
    const RowSet& righe = f->Righe();
    // The article alone is not enough as a key, since A and B each appear twice with different
    // quantities. A missing row gives a dash, which matches none of the expected texts.
    auto stato = [&](const QString& articolo, int quantita) {
        for (int r = 0; r < righe.rowCount(); ++r)
            if (righe.at(r, "codice_articolo").asString() == articolo &&
                righe.at(r, "quantita").asDecimal() == Decimal(quantita))
                return du::descrizioneStato(righe.at(r, "stato_errore").asInteger());
        return QString("-");
    };
    EXPECT_EQ(stato("A", 6), "Quantita in DDT Superiore");
    EXPECT_EQ(stato("B", 1), "Articolo non Corrispondente");
    EXPECT_EQ(stato("A", 1), "Esiste Ordine Per Articolo");
    EXPECT_EQ(stato("B", 2), "Articolo non in Ordine");

    // The first open row of A belongs to order 99, whose terms differ from order 100's.
    int libera = -1;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "stato_errore").asInteger() == du::EsisteOrdinePerArticolo) libera = r;
    // The answer is queued before the call because the dialog is opened and answered inside
    // RisolviStatoRiga. Order 100 is already in the note with terms 30GG, so linking this row to
    // order 99 with 60GG would mix payment terms and is refused.
    risposte().push(0);
    f->RisolviStatoRiga(libera);
    EXPECT_EQ(ultimoMessaggio(), "Impossibile Associare l'ordine:\r\nModalità o Termini di Pagamento non "
                                 "Compatibili\r\nCon uno degli ordini in DDT");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_ordine_cliente = 99"), 0);

    // "Aggiorna l'Ordine con la quantità in DDT" writes the order at once.
    int superiore = -1;
    for (int r = 0; r < righe.rowCount(); ++r)
        if (righe.at(r, "stato_errore").asInteger() == du::QuantitaSuperiore) superiore = r;
    risposte().push(0);
    f->RisolviStatoRiga(superiore);
    // With the order raised from 5 to 6, the row's 6 pieces no longer exceed it, so its state
    // turns to ok without the test reloading the rows.
    EXPECT_EQ(righe.at(superiore, "stato_errore").asInteger(), du::StatoOk);
    EXPECT_EQ(db().scalar<QString>("SELECT quantita::text FROM ordini_clienti_righe WHERE id_ordine_cliente = 100"),
              "6.0000");

    // A passive causal shows no state.
    f->ApplicaCausale("CLV");
    f->CaricaRigheInCorso();
    for (int r = 0; r < f->Righe().rowCount(); ++r) EXPECT_TRUE(f->Righe().value(r, "stato_errore").isNull()) << r;
}

TEST_F(FinestraDDTTest, CausalePassivaFornitoriEMagazzinoDestinazione) {
    // Before a causal says who the addressee is, and for a causal neither active nor passive.
    apri();
    EXPECT_EQ(f->labelIntestatario->text(), "Codice Intestatario");
    EXPECT_EQ(du::impostazioniSoggetti(QString()).etichetta, "Codice Intestatario");
    nuovo("VEN", "C1");
    EXPECT_EQ(f->labelIntestatario->text(), "Cliente");
    EXPECT_TRUE(f->labelMagazzinoDestinazione->isHidden());
    EXPECT_EQ(f->Testata().at(0, "codice_agente").asString(), "AG1");
    EXPECT_EQ(f->editAgente->text(), "Rossi Mario");
    // A new addressee without agent leaves none of the previous one's.
    f->ImpostaIntestatario("C2");
    EXPECT_TRUE(f->Testata().value(0, "codice_agente").isNull());
    EXPECT_EQ(f->Testata().at(0, "partita_iva").asString(), "BTABTA80A01H501Z");

    f->ApplicaCausale("CLV");
    EXPECT_EQ(f->labelIntestatario->text(), "Fornitore");
    EXPECT_EQ(f->findChild<QDockWidget*>("dockRegistroSoggetti")->windowTitle(), "Fornitori");
    EXPECT_FALSE(f->labelMagazzinoDestinazione->isHidden());
    EXPECT_EQ(f->labelMagazzinoDestinazione->text(), "Mag. Destinazione");
    f->ImpostaIntestatario("F1");
    EXPECT_EQ(f->Testata().at(0, "nome_intestatario").asString(), "Fornitore Uno");
    EXPECT_EQ(f->Testata().at(0, "partita_iva").asString(), "FRNFRN80A01H501Z");
    EXPECT_EQ(f->Testata().at(0, "indirizzo_intestatario").asString(), "Via Terzi 3");
    // Customers are no addressees of a passive note.
    f->ImpostaIntestatario("C1");
    // A code that is not found under the causal clears the name, so the name of F1 does not stay
    // beside the code C1.
    EXPECT_TRUE(f->Testata().value(0, "nome_intestatario").isNull());
}

TEST_F(FinestraDDTTest, RigheDiOrdineDopoIlRiferimentoEPackingNonEliminabili) {
    ordine(500, "ABC", QDate(2025, 3, 5), {{"A", 5}, {"B", 3}});
    nuovo("VEN", "C1");
    rigaInCorso("B", 1);
    rigaInCorso("A", 2, 500, 1);
    rigaInCorso("B", 3, 500, 2);
    // Two packing rows of the same article with position 0: the window shows them as one line of 4
    // + 1 = 5 pieces, while the working table keeps both.
    f->InserisciRigaInCorso({{"codice_articolo", "A"}, {"quantita", 4}, {"id_packing", 7},
                             {"posizione_riga_aggiuntiva", 0}});
    f->InserisciRigaInCorso({{"codice_articolo", "A"}, {"quantita", 1}, {"id_packing", 8},
                             {"posizione_riga_aggiuntiva", 0}});
    // The expected list below has no line for this article: a row whose article is unknown is left
    // out when the rows are loaded.
    f->InserisciRigaInCorso({{"codice_articolo", "NONESISTE"}, {"posizione_riga_aggiuntiva", 9}});
    f->CaricaRigheInCorso();
    const RowSet& righe = f->Righe();
    // Each line becomes number, article, description and quantity. The cut at 33 characters is
    // just long enough for the reference text up to the year of the order; empty fields leave the
    // double spaces seen in the expected string.
    QStringList viste;
    for (int r = 0; r < righe.rowCount(); ++r)
        viste << righe.at(r, "riga").asString() + " " + righe.at(r, "codice_articolo").asString() + " " +
                     righe.at(r, "descrizione_riga").asString().left(33) + " " + righe.at(r, "quantita").asString();
    // Rows without order first (the two packing rows of A make one line), then the order's line and rows.
    EXPECT_EQ(viste.join(" | ").toStdString(),
              "1 A  5.0000 | 2 B  1.0000 | 3  Rif. Vs Ordine ABC del 05/03/2025  | 4 A  2.0000 | 5 B  3.0000");
    // The first A is the packing line, because rows without an order come before the order's own
    // A; with another display order this lookup would pick another row.
    const int packing = rigaDi("A");
    ASSERT_EQ(righe.at(packing, "immagine_riga").asInteger(), 1);
    // "Origine": the row's icon and its name.
    auto* origine = dynamic_cast<DelegatoCalcolato*>(
        f->gridRighe->vista()->itemDelegateForColumn(f->gridRighe->modello()->colonnaDi("immagine_riga")));
    ASSERT_TRUE(origine);
    EXPECT_EQ(origine->Testo(packing), "Da Packing");
    EXPECT_EQ(origine->Testo(rigaDi("B")), "Da Tastiera");
    EXPECT_FALSE(origine->Icona(packing).isNull());
    // Icons have no comparison of their own, so both are drawn at 16 pixels and the images
    // compared.
    EXPECT_NE(origine->Icona(packing).pixmap(16).toImage(), origine->Icona(rigaDi("B")).pixmap(16).toImage());
    EXPECT_EQ(du::nomeOrigineRiga(du::DaEvasioneOrdine), "Da Evasione Ordine");
    f->EliminaRiga(packing);
    EXPECT_EQ(ultimoMessaggio(), "Impossibile eliminare articoli Provenienti da una Packing");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_packing IS NOT NULL"), 2);
    risposte().push(Dlg::Ok);
    // The first B is the typed one, which was inserted first and so got position 1; the order's B
    // stands on a later line.
    f->EliminaRiga(rigaDi("B"));
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE posizione_riga_aggiuntiva = 1"),
              0);
}

TEST_F(FinestraDDTTest, ConsegnaParteDiScriveIlLegameAncheNellaTabellaDiLavoro) {
    ordine(700, QString(), QDate(2031, 1, 1), {{"A", 5}}, "PAR");
    apri();
    f->actNuovo->trigger();
    f->ApplicaCausale("PAR");   // before an addressee: the open rows of every subject
    EXPECT_EQ(f->gridOrdiniParteDi->rowSet()->rowCount(), 1);
    f->ImpostaIntestatario("C1");
    const int r = f->AggiungiRiga();
    ASSERT_TRUE(digita(r, "codice_articolo", "A"));
    ASSERT_EQ(f->gridOrdiniParteDi->rowSet()->rowCount(), 1);
    f->AssociaOrdineParteDi(0, r);
    EXPECT_EQ(db().scalar<int>("SELECT id_ordine_cliente FROM ddt_uscita_righe_in_corso"), 700);
    // Reloading takes the rows from the working table, so a link held only in the window would be
    // lost here. The row is looked up again because the order's reference line may now stand
    // before it.
    f->CaricaRigheInCorso();
    EXPECT_EQ(f->Righe().at(rigaDi("A"), "id_ordine_cliente").asInteger(), 700);
    f->EliminaLink(rigaDi("A"));
    EXPECT_TRUE(db().scalarValue("SELECT id_ordine_cliente FROM ddt_uscita_righe_in_corso").isNull());
}

TEST_F(FinestraDDTTest, DDTSalvatoSolaLetturaSbloccoEChiusura) {
    // Note 40 is invoiced and note 41 is not, so the same unlock action must fail on the first and
    // succeed on the second.
    ddtSalvata(40, "203100001");
    ddtSalvata(41, "203100002");
    db().execScript("INSERT INTO fatture_vendita (id_fattura_vendita, numero_fattura, anno, codice_soggetto)"
                    "  VALUES (900, 77, 2031, 'C1');"
                    "INSERT INTO fatture_vendita_righe (id_fattura_vendita, numero_riga, id_ddt_uscita)"
                    "  VALUES (900, 1, 40);");
    f = qobject_cast<TFormDDTUscita*>(registroFinestre().crea(ClasseDDTUscita, nullptr));
    ASSERT_TRUE(f);
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->windowTitle(), "DDT Uscita n°:203100001 Sola Lettura");
    EXPECT_TRUE(f->Bloccata());
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_FALSE(f->gridRighe->modello()->cellaModificabile(0, colonna("quantita")));
    EXPECT_TRUE(f->actSbloccaDDT->isVisible());

    f->actSbloccaDDT->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N°77");
    EXPECT_TRUE(f->Bloccata());

    f->PosizionaSuRecord("id_ddt_uscita", 41);
    f->actSbloccaDDT->trigger();
    ASSERT_FALSE(f->Bloccata());
    EXPECT_TRUE(f->gridRighe->modello()->cellaModificabile(0, colonna("quantita")));
    ASSERT_TRUE(digita(0, "quantita", "3"));
    EXPECT_EQ(f->Stato(), fgInEdit);
    // Cleared so that the text read below belongs to this attempt. close() returns false when the
    // window refuses the close event, as it must while an edit is pending.
    risposte().azzera();
    EXPECT_FALSE(f->close());
    EXPECT_EQ(ultimoMessaggio(), "Impossibile chiudere una DDT In Fase di Modifica\r\nSalva o Elimina la DDT");
    // "Annulla" locks it again; then it closes.
    f->actAnnulla->trigger();
    EXPECT_TRUE(f->Bloccata());
    EXPECT_TRUE(f->close());
}

TEST_F(FinestraDDTTest, AnnullaUnaNuovaDDTMaiSalvata) {
    nuovo("VEN", "C1");
    f->actAnnulla->trigger();
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_TRUE(f->editIntestatario->text().isEmpty());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 0);
}

TEST_F(FinestraDDTTest, NumerazioneDiscordanteAlSalvataggio) {
    QList<int> scritti;
    // This service takes the place of the registered save: it numbers the note, records the id and
    // writes a minimal row. The lambda refers to scritti, so that list must live as long as the
    // service can be called.
    registroFinestre().registraServizio<TFormDDTUscita::FirmaSalvaDDT>(
        TFormDDTUscita::ServizioSalvaDDT,
        [&](const DocumentoBloccato& ddt, RowSet& t, bool, const std::function<bool()>& continua) {
            // The save numbers a new note itself, after its locks.
            ddt_uscita::AssegnaNumeroDDT(ddt.db(), t, continua);
            scritti << t.at(0, "id_ddt_uscita").asInteger();
            ddt.db().exec("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, da_evadere)"
                          " VALUES (:id, :n, :a, :s, false)",
                          {{"id", t.value(0, "id_ddt_uscita")}, {"n", t.value(0, "codice_bolla")},
                           {"a", t.value(0, "anno")}, {"s", t.value(0, "codice_soggetto")}});
        });
    // The counter for 2031 stands at 1, yet a stored note already has number 203100005. The next
    // number from the counter is 203100002, the year followed by 2 in five digits; it lies below
    // the stored one, and this disagreement raises the question.
    db().execScript("INSERT INTO ddt_uscita (id_ddt_uscita, codice_bolla, anno, codice_soggetto, da_evadere)"
                    "  VALUES (1, '203100005', '2031', 'C1', false);"
                    "INSERT INTO parametri_contatori (anno, id_ddt_uscita) VALUES (2031, 1);");
    ProprietarioDDT proprietario;
    apri(&proprietario);
    nuovo("VEN", "C1");
    // The year must be that of the counter row and of the stored note, or the two would not
    // disagree.
    f->ImpostaCampoTestata("anno", "2031");
    EXPECT_TRUE(f->actSalva->isVisible());
    EXPECT_EQ(f->actSalva->text(), "&Conferma");
    // Answering no must stop the save before the insert: the list of written ids stays empty, no
    // transaction stays open and the header still shows 999999999 in both fields, so the save can
    // be tried again.
    risposte().push(Dlg::No);
    f->actSalva->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Errore Assegnazione numero DDT:\r il valore da incrementare risulta:203100005");
    EXPECT_EQ(f->Testata().at(0, "id_ddt_uscita").asString(), "999999999");
    EXPECT_EQ(f->Testata().at(0, "codice_bolla").asString(), "999999999");
    EXPECT_TRUE(scritti.isEmpty());
    EXPECT_FALSE(db().inTransaction());

    risposte().push(Dlg::Si);
    f->actSalva->trigger();
    ASSERT_EQ(scritti.size(), 1);
    EXPECT_EQ(f->Testata().at(0, "codice_bolla").asString(), "203100002");
    EXPECT_TRUE(f->Bloccata());
    // The owner hears once, with the id that the save wrote; the refused attempt told it nothing.
    EXPECT_EQ(proprietario.salvati, QList<int>{scritti.first()});
}

TEST_F(FinestraDDTTest, SenzaSalvataggioEAnnullamentoIPulsantiRestanoNascosti) {
    // Removed before the window opens, because the window shows its save and delete buttons
    // according to the services it finds.
    for (const QString& s : {TFormDDTUscita::ServizioSalvaDDT, TFormDDTUscita::ServizioControllaDDT,
                             TFormDDTUscita::ServizioAnnullaEffetti})
        registroFinestre().rimuovi(s);
    ddtSalvata(40, "203100001");
    apri();
    EXPECT_FALSE(f->actSalva->isVisible());
    EXPECT_FALSE(f->actElimina->isVisible());
    EXPECT_TRUE(f->actStampa->isVisible());   // the print needs no service of its own
    QList<int> annullati;
    // Registered with the window already open: the delete button appears once a note is loaded and
    // unlocked, so the registry is consulted again by then.
    registroFinestre().registraServizio<TFormDDTUscita::FirmaAnnullaEffetti>(
        TFormDDTUscita::ServizioAnnullaEffetti, [&](Connection&, int id) { annullati << id; });
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    f->actSbloccaDDT->trigger();
    ASSERT_TRUE(f->actElimina->isVisible());
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(annullati, QList<int>{40});
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 0);
}

TEST_F(FinestraDDTTest, OpzioniAvanzateInserisconoLEsplosoDelPrimoLivello) {
    // One piece of K takes 2 of A and 0.5 of B, so the 3 pieces entered in the dialog give 6 of A
    // and 1.5 of B.
    db().execScript("INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (80, 'K', 0);"
                    "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita)"
                    "  VALUES (80, 10, 'A', 2), (80, 10, 'B', 0.5);");
    nuovo("VEN", "C1");
    // With this box ticked a dropped article opens the options dialog; without it the drop adds
    // the row directly, as a later test relies on.
    f->ckRichiediOpzioniAvanzate->setChecked(true);
    // The article list combines its searches in stacked filter rows.
    EXPECT_NE(dynamic_cast<TFrameRegistroSpallaConFiltro*>(f->frameRegistroArticoli), nullptr);
    PayloadRegistro p;
    p.registro = f->frameRegistroArticoli->objectName();
    p.campiChiave = {"codice_articolo"};
    p.righe << RigaRegistro{{"K"}, {{"codice_articolo", "K"}}};
    // The drop opens a modal dialog and does not return until it closes. The second function is
    // therefore run on the open dialog, and its click on OK lets the first one finish.
    conFinestraModale<TFormOpzioniAvanzateDragDropArticolo>(
        [&] { EXPECT_TRUE(f->gridRighe->rilascia(p)); },
        [](TFormOpzioniAvanzateDragDropArticolo* d) {
            EXPECT_TRUE(d->rbEsplosoPrimoLivello->isEnabled());
            EXPECT_EQ(d->cbRevisione->currentText(), "0");
            d->editQuantita->setText("3");
            d->rbEsplosoPrimoLivello->setChecked(true);
            d->btnOK->click();
        });
    ASSERT_GE(rigaDi("A"), 0);
    ASSERT_GE(rigaDi("B"), 0);
    EXPECT_EQ(f->Righe().at(rigaDi("A"), "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(f->Righe().at(rigaDi("B"), "quantita").asDecimal(), Decimal("1.5"));
    // Two positions and no third: each part gets a row of its own, and the parent K gets none.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(posizione_riga_aggiuntiva::text, ',' ORDER BY 1)"
                                   " FROM ddt_uscita_righe_in_corso"),
              "1,2");
}

TEST_F(FinestraDDTTest, ClasseSenzaDistintaOffreSoloLArticoloPadre) {
    apri();
    // Made on the stack with f as parent: it is destroyed at the end of the test, before TearDown
    // deletes f, so it is not deleted twice.
    TFormOpzioniAvanzateDragDropArticolo d(f);
    d.CaricaArticolo("A");
    EXPECT_FALSE(d.rbEsplosoPrimoLivello->isEnabled());
    EXPECT_FALSE(d.cbRevisione->isEnabled());
    EXPECT_TRUE(d.rbArticoloPadre->isChecked());
    d.editQuantita->setText("2,5");
    // Called directly because the dialog is not shown; the results are then read from its methods.
    // The comma in 2,5 is the decimal sign.
    d.btnOKClick();
    EXPECT_FALSE(d.Esploso());
    EXPECT_EQ(d.Quantita(), Decimal("2.5"));
    EXPECT_TRUE(d.PrimoLivello().isEmpty());
    // The internal stock movements find it through the registry.
    EXPECT_TRUE(registroFinestre().haServizio("TFormOpzioniAvanzateDragDropArticolo.ApriPerArticolo"));
}

namespace {

// A window of another subsystem, recording where it was asked to stand.
class FinestraRegistrata : public TFormGestione {
public:
    // Static because the registry creates the windows and the test does not hold them. The list
    // lasts beyond a single test, so it must be cleared before use.
    static inline QStringList posizionamenti;
    using TFormGestione::TFormGestione;
    void PosizionaSuRecord(const QString& Campo, const QVariant& Valore, int) override {
        posizionamenti << objectName() + " " + Campo + "=" + Valore.toString();
    }
};

void registraFinestraRegistrata(const QString& classe) {
    // The factory runs later, when a shortcut opens the window, so it keeps its own copy of the
    // name. The same name becomes the object name, which tells the recorded windows apart.
    registroFinestre().registraFinestra(classe, [classe](QWidget* owner) {
        auto* w = new FinestraRegistrata(owner);
        w->setObjectName(classe);
        return w;
    });
}

}  // namespace

TEST_F(FinestraDDTTest, ScorciatoieVersoLeFinestreRegistrate) {
    ordine(500, "ABC", QDate(2025, 3, 5), {{"A", 5}});
    nuovo("VEN", "C1");
    EXPECT_TRUE(f->btnApriIntestatario->isHidden());
    EXPECT_FALSE(f->nbiApriRiferimento->isVisible());
    registraFinestraRegistrata("TFormClienti");
    registraFinestraRegistrata("TFormArticoli");
    registraFinestraRegistrata("TFormOrdiniCliente");
    FinestraRegistrata::posizionamenti.clear();
    // Applying the same causal again makes the window look up the registered classes anew, which
    // is when the addressee's button appears.
    f->ApplicaCausale("VEN");
    EXPECT_FALSE(f->btnApriIntestatario->isHidden());
    f->btnApriIntestatario->click();
    rigaInCorso("A", 2, 500, 1);
    f->CaricaRigheInCorso();
    EXPECT_TRUE(f->nbiApriRiferimento->isVisible());
    // Loading put the reference line of order 500 at row 0 and article A at row 1, so the same
    // call opens an order or an article depending on the line.
    f->ApriRiferimentoRiga(0);   // the order's line
    f->ApriRiferimentoRiga(1);
    EXPECT_EQ(FinestraRegistrata::posizionamenti,
              (QStringList{"TFormClienti codice_soggetto=C1", "TFormOrdiniCliente id_ordine_cliente=500",
                           "TFormArticoli codice_articolo=A"}));
}

TEST_F(FinestraDDTTest, ListeDellePackingPronteDellIntestatario) {
    ddtSalvata(40, "203100001");
    // For C1 and VEN packings 1 and 5 qualify: 2 is already in note 40, 3 belongs to C2 and 4 has
    // causal PAR.
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale, id_ddt_uscita) VALUES"
                    "  (1, 'C1', 'VEN', NULL), (2, 'C1', 'VEN', 40), (3, 'C2', 'VEN', NULL), (4, 'C1', 'PAR', NULL),"
                    "  (5, 'C1', 'VEN', NULL);");
    const auto idPacking = [](const RowSet& rs) {
        QList<int> id;
        for (int r = 0; r < rs.rowCount(); ++r) id << rs.at(r, "id_packing").asInteger();
        return id;
    };
    // A stored note of an invoiceable causal: the addressee's unshipped packings of that causal.
    apri();
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    EXPECT_EQ(idPacking(f->ListaPacking()), (QList<int>{1, 5}));
    EXPECT_EQ(f->SoggettiPacking().rowCount(), 2);
    // The causal is changed directly in the table, so the note has to be loaded again; under the
    // passive CLV both lists must come out empty.
    db().exec("UPDATE ddt_uscita SET codice_causale = 'CLV' WHERE id_ddt_uscita = 40");
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    EXPECT_TRUE(f->SoggettiPacking().isEmpty());
    EXPECT_TRUE(f->ListaPacking().isEmpty());

    // Choosing the addressee: its subject lines (by causal), the packings of the first line.
    nuovo("VEN", "C1");
    f->editIntestatario->setText("C2");
    // setText does not emit editingFinished, so the signal is sent by hand to run what leaving the
    // field would run.
    emit f->editIntestatario->editingFinished();
    ASSERT_EQ(f->SoggettiPacking().rowCount(), 1) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->SoggettiPacking().at(0, "nome_soggetto").asString(), "Beta");
    EXPECT_EQ(idPacking(f->ListaPacking()), QList<int>{3});
    f->editIntestatario->setText("C1");
    f->RicaricaIntestatario();
    ASSERT_EQ(f->SoggettiPacking().rowCount(), 2);
    EXPECT_EQ(f->SoggettiPacking().at(0, "precarico_causale").asString(), "PAR");
    EXPECT_FALSE(f->SoggettiPacking().at(0, "inserito").asBoolean());
    // C1 has two subject lines, PAR before VEN, and the list follows the first: packing 4, not 1
    // and 5.
    EXPECT_EQ(idPacking(f->ListaPacking()), QList<int>{4});
}

TEST_F(FinestraDDTTest, TabSullUltimaRigaAggiungeUnaRiga) {
    ddtSalvata(40, "203100001");
    apri();
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    ASSERT_TRUE(f->Bloccata());
    // On the last row Tab would add a row, but the note is locked, so the count must stay at 1.
    f->gridRighe->impostaRigaCorrente(f->Righe().rowCount() - 1);
    QTest::keyClick(f->gridRighe->vista(), Qt::Key_Tab);
    EXPECT_EQ(f->Righe().rowCount(), 1);

    nuovo("VEN", "C1");
    f->AggiungiRiga();
    f->gridRighe->impostaRigaCorrente(0);
    QTest::keyClick(f->gridRighe->vista(), Qt::Key_Tab);
    ASSERT_EQ(f->Righe().rowCount(), 2);
    EXPECT_EQ(f->gridRighe->rigaCorrente(), 1);
    EXPECT_GT(f->Righe().at(1, "posizione_riga_aggiuntiva").asInteger(),
              f->Righe().at(0, "posizione_riga_aggiuntiva").asInteger());
    // Row 0 is no longer the last, so Tab must not add a third row.
    f->gridRighe->impostaRigaCorrente(0);
    QTest::keyClick(f->gridRighe->vista(), Qt::Key_Tab);
    EXPECT_EQ(f->Righe().rowCount(), 2);
}

TEST_F(FinestraDDTTest, ScontoSulTotaleDellaVenditaDiretta) {
    // A stored note shows the adjustment of the sale it was made from.
    ddtSalvata(40, "203100001");
    ddtSalvata(41, "203100002");
    db().exec("INSERT INTO vendita_diretta (id_ddt_uscita, sc_maggior_percentuale_su_totale,"
              " sc_maggior_valuta_su_totale) VALUES (40, 5, -7.25)");
    apri();
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    EXPECT_EQ(f->ScontoTotale().percentuale, Decimal(5));
    EXPECT_EQ(f->editScontoValuta->text(), "-7,25");
    f->PosizionaSuRecord("id_ddt_uscita", 41);
    EXPECT_EQ(f->ScontoTotale().valuta, Decimal(0));
    // Loads nonzero values again, so that the zero expected in the new note shows a real reset.
    f->PosizionaSuRecord("id_ddt_uscita", 40);

    // A direct sale passes them into a new note, which starts from zero.
    nuovo("VEN", "C1");
    EXPECT_EQ(f->ScontoTotale().valuta, Decimal(0));
    f->ImpostaCampoTestata(du::CampoScontoPercentuale, -2.5);
    // A null value counts as zero. Numbers and text with a decimal point are both accepted, and
    // the edits show them with a comma and two decimals: -2.5 as -2,50 and -12.3 as -12,30.
    f->ImpostaCampoTestata(du::CampoScontoValuta, QVariant());
    EXPECT_EQ(f->ScontoTotale().percentuale, Decimal("-2.5"));
    EXPECT_EQ(f->ScontoTotale().valuta, Decimal(0));
    EXPECT_EQ(f->editScontoPercentuale->text(), "-2,50");
    EXPECT_TRUE(f->editScontoPercentuale->isReadOnly());
    f->ImpostaCampoTestata(du::CampoScontoValuta, "-12.3");
    EXPECT_EQ(f->editScontoValuta->text(), "-12,30");
}

TEST_F(FinestraDDTTest, PannelloDellaTabellaDiLavoro) {
    nuovo("VEN", "C1");
    auto* dock = f->findChild<QDockWidget*>("dockTabellaLavoro");
    ASSERT_TRUE(dock);
    EXPECT_FALSE(dock->isVisibleTo(f));
    rigaInCorso("A", 2);
    f->MostraTabellaLavoro();
    EXPECT_TRUE(dock->isVisibleTo(f));
    ASSERT_EQ(f->gridTabellaLavoro->rowSet()->rowCount(), 1);
    EXPECT_EQ(f->gridTabellaLavoro->modello()->columnCount(), 20);
    // Inserted after the panel was filled, so the refresh button has to read the table again to
    // bring the count from 1 to 2.
    rigaInCorso("B", 1);
    f->findChild<QPushButton*>("btnRefreshTabellaLavoro")->click();
    EXPECT_EQ(f->gridTabellaLavoro->rowSet()->rowCount(), 2);
}

TEST_F(FinestraDDTTest, PannelloPackingPronteTrascinatoSulleRighe) {
    ordine(15, QString(), QDate(2026, 3, 1), {{"A", 10}});
    // Packing 3 has two rows for the same article and order row, with 3 and 1 pieces. Packing 4
    // shares its causal VEN, while packing 5 has PAR and so falls under a separate subject line.
    db().execScript("INSERT INTO packing (id_packing, codice_soggetto, precarico_causale) VALUES"
                    "  (3, 'C1', 'VEN'), (4, 'C1', 'VEN'), (5, 'C1', 'PAR');"
                    "INSERT INTO packing_righe (id_packing, codice_articolo, quantita_prelevata, id_ordine_cliente,"
                    "  riga_ordine_cliente) VALUES (3, 'A', 3, 15, 1), (3, 'A', 1, 15, 1), (4, 'A', 2, 15, 1),"
                    "  (5, 'A', 1, 15, 1);");
    nuovo("VEN", "C1");
    f->CaricaPackingSoggetto("C1");
    KvaGriglia* soggetti = f->gridSoggettiPacking;
    KvaGriglia* lista = f->gridListaPacking;
    const auto didascalie = [](KvaGriglia* g) {
        QStringList d;
        for (int c = 0; c < g->modello()->columnCount(); ++c)
            d << g->modello()->headerData(c, Qt::Horizontal).toString();
        return d;
    };
    EXPECT_EQ(didascalie(soggetti), (QStringList{"Codice", "Ragione Sociale", "Causale"}));
    EXPECT_EQ(didascalie(lista), (QStringList{"ID Packing", "Data Creazione", "ID Gruppo", "Ordine Cliente"}));
    // Subject lines PAR then VEN; the list follows the focused one.
    ASSERT_EQ(soggetti->modello()->rowCount(), 2);
    ASSERT_EQ(lista->modello()->rowCount(), 1);
    soggetti->impostaRigaCorrente(1);
    ASSERT_EQ(lista->modello()->rowCount(), 2);
    EXPECT_EQ(f->ListaPacking().at(0, "id_packing").asInteger(), 3);
    // The detail joins equal articles, so the two rows of packing 3 become one with 3 + 1 = 4
    // pieces.
    const RowSet* articoli = lista->rowSetDettaglio(0);
    ASSERT_TRUE(articoli && articoli->rowCount() == 1);
    EXPECT_EQ(articoli->at(0, "qta").asString(), "4");

    // A packing line dragged onto the rows: its rows arrive, its line is drawn as inserted.
    lista->impostaRigaCorrente(0);
    const PayloadRegistro packing = lista->payloadSelezione();
    ASSERT_EQ(packing.righe.size(), 1);
    EXPECT_TRUE(f->gridRighe->rilascia(packing));
    const auto righeDellaPacking = [this](int id) {
        return db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso WHERE id_packing = :p", {{"p", id}});
    };
    EXPECT_EQ(righeDellaPacking(3), 1) << ultimoMessaggio().toStdString();
    EXPECT_TRUE(f->ListaPacking().at(0, "inserito").asBoolean());
    EXPECT_NE(lista->modello()->data(lista->modello()->index(0, 0), Qt::ForegroundRole),
              lista->modello()->data(lista->modello()->index(1, 0), Qt::ForegroundRole));
    risposte().azzera();
    f->gridRighe->rilascia(packing);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione packing già inserita");

    // The subject line (lists reopened, marks gone): its other packing once; the locked note takes no drop.
    f->CaricaPackingSoggetto("C1");
    // The lists were rebuilt without marks, so packing 3 has to be recognised from the working
    // table: dropping the whole VEN line adds packing 4 and must not add 3 again.
    soggetti->impostaRigaCorrente(1);
    EXPECT_TRUE(f->gridRighe->rilascia(soggetti->payloadSelezione()));
    EXPECT_EQ(righeDellaPacking(3), 1);
    EXPECT_EQ(righeDellaPacking(4), 1);
    EXPECT_EQ(lista->modello()->rowCount(), 2);
    EXPECT_TRUE(f->ListaPacking().at(1, "inserito").asBoolean());
    // On a locked note the drop still returns true, which says that the grid took the payload, not
    // that rows were written; the count for packing 5 is the real check.
    f->ImpostaBloccata(true);
    f->CaricaPackingSoggetto("C1");
    soggetti->impostaRigaCorrente(0);
    EXPECT_TRUE(f->gridRighe->rilascia(soggetti->payloadSelezione()));
    EXPECT_EQ(righeDellaPacking(5), 0);
}

// A note made by the direct sale goes with the sale's movements, in the same
// delete; a delete that fails leaves both and tells the sale nothing.
TEST_F(FinestraDDTTest, EliminataDallaVenditaDirettaPortaViaISuoiMovimenti) {
    ddtSalvata(40, "203100001");
    // Sale 7 has two movements and sale 8 has one. The one of sale 8 must survive, although its
    // article and warehouse also occur in sale 7.
    db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
              " id_vendita_diretta) VALUES ('A', 'MA', -2, 7), ('B', 'MA', -1, 7), ('A', 'MA', -5, 8)");
    const auto movimenti = [this] {
        return db().scalar<QString>("SELECT string_agg(id_vendita_diretta::text, ',' ORDER BY id_vendita_diretta)"
                                    " FROM movimenti_magazzino");
    };
    // The service reads this flag by reference, so the same registration first fails and later
    // succeeds.
    bool falliscaAnnulla = true;
    registroFinestre().registraServizio<TFormDDTUscita::FirmaAnnullaEffetti>(
        TFormDDTUscita::ServizioAnnullaEffetti, [&](Connection&, int) {
            if (falliscaAnnulla) throw EKvaError("annullamento rifiutato");
        });
    VenditaProprietaria vendita;
    vendita.vendita = 7;
    apri(&vendita);
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    f->actSbloccaDDT->trigger();
    ASSERT_TRUE(f->actElimina->isVisible());

    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), du::ErroreEliminazione + "annullamento rifiutato");
    // The error undoes the whole delete: both movements of sale 7 are still there, beside the one
    // of sale 8.
    EXPECT_EQ(movimenti(), "7,7,8");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 1);
    EXPECT_TRUE(vendita.eliminati.isEmpty());

    falliscaAnnulla = false;
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    f->actSbloccaDDT->trigger();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 0);
    EXPECT_EQ(movimenti(), "8");
    // One question for each attempt, the failed one included, but a single notice of deletion.
    EXPECT_EQ(vendita.chiesti, (QList<int>{40, 40}));
    EXPECT_EQ(vendita.eliminati, QList<int>{40});
}

// The direct sale's note keeps what the sale gave it until another note is
// started or loaded.
TEST_F(FinestraDDTTest, CampiPrecompilatiBloccatiFinoAllaNotaSuccessiva) {
    ddtSalvata(40, "203100001");
    nuovo("VEN", "C1");
    f->ImpostaCampoTestata("data_bolla", QDate(2031, 3, 4));
    f->ImpostaCampoTestata("anno", "2031");
    rigaInCorso("A", 2);
    f->CaricaRigheInCorso();
    // The lock is set last, as it refuses changes to the header and the rows: what the sale
    // supplies must be in place by now.
    f->BloccaCampiPrecompilati();
    f->show();

    const auto stile = [](QWidget* w) { return w->property(Stili::ProprietaStile).toString(); };
    EXPECT_TRUE(f->editDataDDT->solaLettura());
    risposte().azzera();
    QTest::keyClicks(f->editAnno, "9");
    EXPECT_EQ(f->Testata().at(0, "anno").asString(), "2031");
    EXPECT_EQ(ultimoMessaggio(), "Dato non modificabile");
    EXPECT_FALSE(f->editCausale->isEnabled());
    EXPECT_FALSE(f->editIndirizzoIntestatario->isEnabled());
    EXPECT_TRUE(f->editIntestatario->isReadOnly());
    for (QWidget* w : std::initializer_list<QWidget*>{f->editCausale, f->editIntestatario,
                                                       f->editNomeIntestatario, f->editIndirizzoIntestatario})
        EXPECT_EQ(stile(w), "StileControlliReadOnly") << w->objectName().toStdString();
    // Re-reading the addressee does not free its address.
    f->RicaricaIntestatario();
    EXPECT_FALSE(f->editIndirizzoIntestatario->isEnabled());

    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->gridRighe->property("stile").toString(), "StileControlliReadOnly");
    EXPECT_FALSE(f->gridRighe->modello()->cellaModificabile(0, colonna("quantita")));
    EXPECT_FALSE(digita(0, "quantita", "3"));
    EXPECT_FALSE(f->navBarRighe->nbiAggiungi->isEnabled());
    EXPECT_FALSE(f->navBarRighe->nbiElimina->isEnabled());
    PayloadRegistro articolo;
    articolo.registro = f->frameRegistroArticoli->objectName();
    articolo.campiChiave = {"codice_articolo"};
    articolo.righe << RigaRegistro{{"B"}, {{"codice_articolo", "B"}}};
    EXPECT_FALSE(f->gridRighe->rilascia(articolo));
    f->gridRighe->impostaRigaCorrente(0);
    // Tab on the last row would add a row and EliminaRiga would remove one; under the lock neither
    // may change the window's rows or the working table.
    QTest::keyClick(f->gridRighe->vista(), Qt::Key_Tab);
    f->EliminaRiga(0);
    EXPECT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe_in_corso"), 1);

    // A new note is free again.
    f->actAnnulla->trigger();
    nuovo("VEN", "C1");
    EXPECT_FALSE(f->CampiPrecompilatiBloccati());
    EXPECT_FALSE(f->editDataDDT->solaLettura());
    EXPECT_FALSE(f->editAnno->isReadOnly());
    EXPECT_TRUE(f->editCausale->isEnabled());
    EXPECT_TRUE(f->editIndirizzoIntestatario->isEnabled());
    EXPECT_FALSE(f->editIntestatario->isReadOnly());
    EXPECT_EQ(stile(f->editIntestatario), "StileControlli");
    // The payload refused above is accepted now, so the lock and not the payload was the reason.
    EXPECT_TRUE(f->gridRighe->rilascia(articolo));
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_TRUE(f->gridRighe->modello()->cellaModificabile(0, colonna("quantita")));

    // So is a stored note loaded after a locked one.
    f->BloccaCampiPrecompilati();
    f->actAnnulla->trigger();
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    f->actSbloccaDDT->trigger();
    ASSERT_FALSE(f->Bloccata());
    EXPECT_FALSE(f->editAnno->isReadOnly());
    EXPECT_TRUE(f->editCausale->isEnabled());
    EXPECT_TRUE(f->gridRighe->modello()->cellaModificabile(0, colonna("quantita")));
    EXPECT_TRUE(f->navBarRighe->nbiAggiungi->isEnabled());
}

// The window's copy carries the note's version: saved twice in a row from the
// window it goes through (each save keeps the version it wrote), and once
// another station changed the note the window's delete is refused.
TEST_F(FinestraDDTTest, LaCopiaDellaFinestraTieneLaVersioneDelDDT) {
    ddtSalvata(40, "203100001");
    // This test saves through the service registered in SetUp. The row gets a source warehouse
    // here because ddtSalvata does not set one.
    db().exec("UPDATE ddt_uscita_righe SET magazzino_provenienza = 'MA'");
    apri();
    f->PosizionaSuRecord("id_ddt_uscita", 40);
    // The stored quantity is 2, so typing 3 and then 2 is a real change both times. Each save
    // locks the note again, hence the unlock at the start of every round.
    for (const char* quantita : {"3", "2"}) {
        f->actSbloccaDDT->trigger();
        ASSERT_FALSE(f->Bloccata());
        const int r = rigaDi("A");
        ASSERT_GE(r, 0);
        ASSERT_TRUE(digita(r, "quantita", quantita));
        f->actSalva->trigger();
        EXPECT_TRUE(f->Bloccata()) << ultimoMessaggio().toStdString();
        EXPECT_EQ(db().scalar<QString>("SELECT quantita::integer::text FROM ddt_uscita_righe WHERE id_ddt_uscita = 40"),
                  quantita);
    }
    f->actSbloccaDDT->trigger();
    auto altra = altraConnessione();
    // The change comes from another session after the window read the note. It touches no quantity
    // or row, yet it is enough to make the window's copy stale.
    altra->exec("UPDATE ddt_uscita SET note = 'altra stazione' WHERE id_ddt_uscita = 40");
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), du::ErroreEliminazione + ERecordModificato().messaggio());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita"), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_uscita_righe"), 1);
}

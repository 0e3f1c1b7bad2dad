/*
 * Exercises the list of entries and the confirmation of the direct receipt window against a test
 * database. The fixture books one receipt on each of two notes, then every test drives a real
 * window through its actions and reads the outcome in the tables and in the logged dialog texts.
 * Answers are queued before the action that asks for them, because the dialogs take them from a
 * shared queue instead of a user. That queue and the window registry are global, so the fixture
 * empties both before each test.
 */
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/ingresso_materiali/ElencoIngressi.h"
#include "stock/Movimenti.h"
#include "support/DbTest.h"
#include <QAction>
#include <QPushButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace im = ingresso_materiali;

namespace {

// Supplier F1, causal CDT; A1 untraced, default warehouse AS00. Note 20 has
// no rows and 3 A1 received directly into AS00; note 21 has a row already.
class FormElencoIngressiTest : public DbTest {
protected:
    // The order matters: the base class comes first, then the shared queue and registry are
    // emptied, then the master data go in before the notes that name them. The receipts come last
    // because their movements refer to the notes just inserted.
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        registroFinestre().azzera();
        db().execScript(
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, cliente, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, false, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione, tracciabile) VALUES ('A1', 'Vite', 'MP', 'PZ', 'AS00', false);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CDT', 'Carico DDT', 'C', 'P');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, responsabile_carico, tipo_ingresso_materiali, bolla_chiusa) VALUES"
            "  (20, 'B20', '2024-05-02', '2024-05-03 08:00', '2024', 'F1', 'CDT', 1, 3, false),"
            "  (21, 'B21', '2024-05-02', '2024-05-03 08:00', '2024', 'F1', 'CDT', 1, 3, false);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, quantita)"
            "  VALUES (21, 1, 'A1', 3);");
        // Both notes get an identical receipt, so they differ only in the row seeded for note 21.
        // The returned movement ids are kept by note, to recognise later which entry the window
        // lists.
        for (int ddt : {20, 21}) gruppoRicevuto[ddt] = ricevi(ddt);
    }
    // Empties the registry before the base class tears down, so that services and windows
    // registered by one test do not reach the next.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // A direct receipt step: 3 A1 into AS00.
    int ricevi(int ddt) {
        // Books the receipt through the movement functions without a window: a new header first,
        // then one movement that carries its id and the note's. The time is five seconds after the
        // note's own 08:00. The header id is returned, and it is what the list shows as
        // id_movimento_interno.
        movimenti::RigaMovimento m;
        m.codiceArticolo = "A1";
        m.dataEOra = QDateTime(QDate(2024, 5, 3), QTime(8, 0, 5));
        m.codiceCausale = "997";
        m.codiceMagazzino = "AS00";
        m.quantita = Decimal(3);
        m.idMovimentoInterno = movimenti::nuovaTestata(db());
        m.idDDTIngresso = ddt;
        movimenti::inserisciMovimento(db(), m);
        return m.idMovimentoInterno;
    }
    // Opens the window in direct mode and focuses the first line, then the first entry. The line
    // comes first because the list of entries depends on it, and the list actions work on the
    // focused entry.
    std::unique_ptr<TFormIngressoMaterialiDiretto> apri(int id) {
        auto f = std::make_unique<TFormIngressoMaterialiDiretto>();
        // The unique_ptr owns the window; with delete-on-close left on, closing it would free it a
        // second time.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->setProperty("DaAreaIngresso", false);
        f->ApriPerModifica({id});
        f->gridRighe->impostaRigaCorrente(0);
        f->gridElencoIngressi->impostaRigaCorrente(0);
        return f;
    }
    // Texts of the dialogs requested since the last reset, oldest first, so last() is the most
    // recent. last() needs a non-empty list, hence the isEmpty assertions ahead of its first use
    // in a test.
    QStringList messaggi() const {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste()) testi << r.testo;
        return testi;
    }
    int conta(const char* sql) { return db().scalar<int>(SqlDinamico(sql)); }

    // Note id to the internal movement id of its receipt.
    QHash<int, int> gruppoRicevuto;
};

// Confirmed from the incoming-note window: rows written, the window locked,
// the note reloaded there.
TEST_F(FormElencoIngressiTest, ConfermaBloccaERicaricaLaNota) {
    // The registry was emptied in SetUp, so the windows must be registered again before the note's
    // action can open one by name.
    registraFinestreAcquisti();
    TFormIngressoDDT ddt;
    ddt.setAttribute(Qt::WA_DeleteOnClose, false);
    ddt.PosizionaSuRecord("id_ddt_ingresso", 20, 0);
    // Starting from zero rows is what gives meaning to the single row expected after the
    // confirmation.
    ASSERT_EQ(ddt.Righe().rowCount(), 0);
    ddt.actIngressoMaterialiDiretto->trigger();
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormIngressoMaterialiDiretto");
    // Stops here if nothing opened, since first() below needs an element; the logged dialogs are
    // printed to tell why.
    ASSERT_EQ(aperte.size(), 1) << messaggi().join(" | ").toStdString();
    auto* f = qobject_cast<TFormIngressoMaterialiDiretto*>(aperte.first());
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->actConfermaIngresso->isVisible());
    // The exit action reads "Sospendi" while the receipt is unconfirmed and changes to "&Esci"
    // once it is confirmed.
    EXPECT_EQ(f->actEsci->text(), "Sospendi");

    f->actConfermaIngresso->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 20"), 1);
    // The receipt itself only touched AS00, so both AI00 movements come from the confirmation.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 20"
                    " AND codice_magazzino = 'AI00'"), 2);
    EXPECT_TRUE(f->InserimentoBloccato());
    EXPECT_FALSE(f->btnInserisci->isEnabled());
    EXPECT_FALSE(f->actConfermaIngresso->isEnabled());
    EXPECT_FALSE(f->nbiEliminaIngresso->isEnabled());
    EXPECT_EQ(f->actEsci->text(), "&Esci");
    // The note's window was never told to refresh by the test: going from 0 to 1 row shows that
    // the confirmation reloaded it.
    EXPECT_EQ(ddt.Righe().rowCount(), 1);
    // This window was created by the action and has no unique_ptr here, so the test deletes it
    // itself.
    delete f;
}

// A note that has rows is not confirmed again: the error is shown and the
// window stays open for entries.
TEST_F(FormElencoIngressiTest, ConfermaRifiutataNonBlocca) {
    // Note 21 has its seeded row and a receipt as well, so the existing row is what sets it apart
    // from note 20.
    auto f = apri(21);
    f->actConfermaIngresso->trigger();
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_EQ(messaggi().last(), im::ErroreConfermaRipetuta);
    EXPECT_FALSE(f->InserimentoBloccato());
    EXPECT_TRUE(f->actConfermaIngresso->isEnabled());
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 21"), 1);
    // Counted over all notes: the fixture writes to AS00 only, so a single AI00 movement would
    // betray a half-done confirmation.
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE codice_magazzino = 'AI00'"), 0);
}

// An untraced line lists its movements: "Clona" is refused, "Elimina" on Si
// removes the entry.
TEST_F(FormElencoIngressiTest, ElencoPerArticoloClonaEdElimina) {
    auto f = apri(20);
    EXPECT_FALSE(f->ElencoPerLottoAperto());
    ASSERT_EQ(f->ElencoIngressi().rowCount(), 1);
    // Compared with the id stored for note 20; note 21 holds an equal receipt, so a count alone
    // would not reveal an entry taken from the wrong note.
    EXPECT_EQ(f->ElencoIngressi().at(0, "id_movimento_interno").asInteger(), gruppoRicevuto[20]);

    f->nbiClonaIngresso->trigger();
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_EQ(messaggi().last(), im::FunzioneNonAbilitata);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 20"), 1);

    // With No the question is asked and logged but the movement stays; the same action is then
    // repeated with Si on the same entry.
    risposte().push(Dlg::No);
    f->nbiEliminaIngresso->trigger();
    EXPECT_EQ(messaggi().last(), im::DomandaEliminaIngresso);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 20"), 1);
    risposte().push(Dlg::Si);
    f->nbiEliminaIngresso->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 20"), 0);
    // The list held in the window must empty too, not just the table.
    EXPECT_EQ(f->ElencoIngressi().rowCount(), 0);
}

// The reprint of a kind-3 entry creates its lot and prints it in one unit of
// work: a label that fails leaves no lot behind.
TEST_F(FormElencoIngressiTest, RistampaLottoNonTracciatoTuttoONiente) {
    // Turns on lots for untraced articles; A1 is untraced, and the reprint here has to create a
    // lot for it.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('DDT INGRESSO', '', 'Lotti_non_tracciabili', 'true')");
    QList<int> stampati;
    bool fallisci = true;
    // Stands in for the label printer. It captures the flag by reference, so one registration can
    // fail on the first call and succeed on the second.
    registroFinestre().registraServizio<im::FirmaEtichettaLotto>(im::ServizioEtichettaLotto, [&](int lotto, bool) {
        if (fallisci) throw EKvaValidation("Etichetta mancante");
        stampati << lotto;
    });
    auto f = apri(20);
    ASSERT_EQ(f->ElencoIngressi().rowCount(), 1);
    f->nbiEtichettaIngresso->trigger();
    // The exception is thrown after the reprint has begun, so zero lots means that the creation
    // was undone with the print. The error reaches the user as a dialog and does not leave
    // trigger().
    EXPECT_EQ(conta("SELECT count(*) FROM lotti_materiale"), 0);
    EXPECT_EQ(messaggi().last(), "Etichetta mancante");

    fallisci = false;
    f->nbiEtichettaIngresso->trigger();
    ASSERT_EQ(stampati.size(), 1);
    // The new lot takes its quantity from the movement being reprinted, 3 pieces.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE id_lotto_materiale = :id",
                                   {{"id", stampati.first()}}),
              Decimal(3));
}

}  // namespace

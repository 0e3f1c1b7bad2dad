// The job order's pick and return dialog driven as the warehouse does.
#include "../AvanzamentoTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "shopfloor/prelievi/TFormPrelieviRiversamentiProduzione.h"
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// MAG1 (a stock store) holds LAM lot 5 (4 pieces) and lot 7 (8 pieces).
class DialogoPrelievi : public AvanzamentoDbTest {
protected:
    // The base fixture runs first because db() is used straight after it. The dialog comes last:
    // building it creates the session table, and it has to meet the finished stock with no answers
    // left queued. Only lot 5 is inserted here; lot 7 is named by the second movement alone.
    void SetUp() override {
        AvanzamentoDbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES ('MAG1', 'Uno', true);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES (5, 'LAM', 4);"
            "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale) VALUES ('LAM', 'MAG1', 4, 5), ('LAM', 'MAG1', 8, 7);");
        risposte().azzera();
        d = std::make_unique<TFormPrelieviRiversamentiProduzione>();
    }
    void TearDown() override {
        // Destroying the dialog drops its session table, so it has to go while the base fixture
        // still holds the database.
        d.reset();
        AvanzamentoDbTest::TearDown();
    }
    // Selection goes by the item's data, not its text. A value that is not in the list gives index
    // -1, which leaves the combo with nothing selected instead of failing here.
    static void scegli(QComboBox* c, const QVariant& valore) { c->setCurrentIndex(c->findData(valore)); }
    // Opens a pick (or a return) of phase 20 by operator 1 with LAM read.
    void apriConLam(bool prelievo) {
        // Position 1 is the job order and position 2 the letter for pick or return. The tail is
        // left as invalid variants; other tests open the dialog with the first three values only.
        const QVariantList parametri{0, "C1", prelievo ? "P" : "R", {}, {}, {}, {}, {}, {}, {}};
        // Inside a helper a failed ASSERT returns from the helper alone, so the calling test would
        // still run its next lines.
        ASSERT_TRUE(prelievo ? d->ApriPerPrelievo(parametri) : d->ApriPerRiversamento(parametri));
        scegli(d->lkAttivita, 20);
        d->btnConfermaAttivita->click();
        scegli(d->lkOperatore, 1);
        // Typed in lower case on purpose: the article is stored as LAM and must be found all the
        // same.
        d->edCodice->setText("lam");
        // Setting the text does not submit the field, so the reading is called directly.
        d->leggiCodice();
    }
    // Opens a pick of phase 20 and asks for 10 LAM from MAG1.
    void preleva10() {
        apriConLam(true);
        scegli(d->lkMagazzinoDal, QString("MAG1"));
        // 10 is more than lot 5 holds, so the request spans both lots: 4 from lot 5 and 6 from lot
        // 7.
        d->edQuantita->setValue(10);
        d->btnInserisci->click();
    }
    // Keeps the texts of the recorded requests of the "messaggio" kind, in the order they were
    // shown. Confirmation questions are among them, and the list grows until risposte() is
    // cleared.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }
    Decimal prelevata() {
        return db().scalar<Decimal>("SELECT quantita_prelevata FROM articoli_x_commessa"
                                    " WHERE codice_commessa = 'C1' AND codice_articolo = 'LAM'");
    }
    // Counts the movements held but not yet confirmed. Each lot touched gives one row out of a
    // store and one into another, so 10 LAM over two lots make 4. The table exists only while a
    // dialog is alive.
    int trattenuti() { return conta("SELECT count(*) FROM pg_temp.movimenti_interni_temp"); }
    std::unique_ptr<TFormPrelieviRiversamentiProduzione> d;
};

}  // namespace

TEST_F(DialogoPrelievi, PrelievoConfermatoSottoUnNumeroDiMovimento) {
    // The starting value is read rather than assumed, so the last check measures only what this
    // pick adds.
    const Decimal prima = prelevata();
    preleva10();
    EXPECT_EQ(d->Causale(), "801");
    EXPECT_EQ(d->windowTitle(), "Prelievo Materiali per la Commessa n°: C1");
    // Lista() is const while locate moves the cursor, hence the cast. The next check reads the row
    // the cursor stopped on.
    ASSERT_TRUE(const_cast<RowSet&>(d->Lista()).locate("codice_articolo", QString("LAM")));
    EXPECT_EQ(d->Lista().at(d->Lista().cursore(), "quantita_prelevata").asDecimal(), Decimal(10));
    EXPECT_EQ(trattenuti(), 4);
    // The answer is queued before the click because the question is asked, and answered, inside
    // it.
    risposte().push(Dlg::Si);
    d->btnConferma->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Both lots must share a single internal movement number. ONLY keeps PostgreSQL from adding
    // rows of tables that inherit from this one.
    EXPECT_EQ(conta("SELECT count(DISTINCT id_movimento_interno) FROM ONLY movimenti_magazzino"
                    " WHERE codice_causale = '801' AND codice_commessa = 'C1'"),
              1);
    // Lot 5 gives its 4 pieces first, so lot 7 supplies 10 - 4 = 6, loaded into WP03.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"
                    " AND codice_magazzino = 'WP03' AND id_lotto_materiale = 7 AND quantita_movimento = 6"),
              1);
    EXPECT_EQ(prelevata(), prima + Decimal(10));
}

TEST_F(DialogoPrelievi, ConfermaFallitaTieneApertoIlDialogoELeRighe) {
    // The trigger makes any update of the job order's components fail. Holding the rows still
    // works, so the error strikes at the confirmation.
    db().execScript(
        "CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS $$"
        " BEGIN RAISE EXCEPTION 'rifiutato'; END $$;"
        "CREATE TRIGGER rifiuta BEFORE UPDATE ON articoli_x_commessa FOR EACH ROW EXECUTE FUNCTION rifiuta();");
    preleva10();
    risposte().push(Dlg::Si);
    d->btnConferma->click();
    EXPECT_NE(d->result(), QDialog::Accepted);
    // After a failure the held rows must still be there, so the operator can confirm again without
    // re-entering them, and the permanent table must have none of them.
    EXPECT_EQ(trattenuti(), 4);
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"), 0);
}

TEST_F(DialogoPrelievi, ConfermaRifiutataChiudeSenzaScrivere) {
    preleva10();
    risposte().push(Dlg::No);
    d->btnConferma->click();
    // Answering No still ends with Accepted, so the result alone does not tell whether movements
    // were written.
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_causale = '801'"), 0);
}

// Walks the checks in the order the dialog makes them: activity, operator, code, quantity, store,
// stock. Each step fills in just what the previous message asked for, so the next check is the one
// that stops the request. Messages are never cleared here, which is why contains is used.
TEST_F(DialogoPrelievi, ControlliDellaRichiesta) {
    ASSERT_TRUE(d->ApriPerPrelievo({0, "C1", "P"}));
    d->btnConfermaAttivita->click();
    EXPECT_TRUE(messaggi().contains("Inserire l'Attività"));
    scegli(d->lkAttivita, 20);
    d->btnConfermaAttivita->click();
    // Entry 0 is the blank one; choosing it removes any operator already set.
    d->lkOperatore->setCurrentIndex(0);
    d->btnInserisci->click();
    EXPECT_TRUE(messaggi().contains("Inserire l'Operatore"));
    scegli(d->lkOperatore, 1);
    d->btnInserisci->click();
    EXPECT_TRUE(messaggi().contains("Leggere il Codice a Barre o Inserire il Codice Articolo"));
    d->edCodice->setText("LAM");
    d->leggiCodice();
    d->edQuantita->setValue(0);
    d->btnInserisci->click();
    EXPECT_TRUE(messaggi().contains("La quantità dell'articolo da movimentare non può essere nulla"));
    d->lkMagazzinoDal->setCurrentIndex(0);
    d->edQuantita->setValue(1);
    d->btnInserisci->click();
    EXPECT_TRUE(messaggi().contains("Inserire il magazzino di Prelievo"));
    // Above the stock: asked, No holds nothing.
    scegli(d->lkMagazzinoDal, QString("MAG1"));
    // 20 is above the 12 pieces in MAG1, 4 of lot 5 plus 8 of lot 7.
    d->edQuantita->setValue(20);
    risposte().push(Dlg::No);
    d->btnInserisci->click();
    EXPECT_EQ(trattenuti(), 0);
}

// 10 LAM picked into WP03 for C1: the return of 12 is refused at once,
// nothing held; 10 are held.
TEST_F(DialogoPrelievi, RiversamentoOltreIlPrelevatoRifiutatoAllInserimento) {
    preleva10();
    risposte().push(Dlg::Si);
    d->btnConferma->click();
    // The old dialog is destroyed before the new one is built. Assigning directly would construct
    // the second while the first still lived, with both on the same session table.
    d.reset();
    d = std::make_unique<TFormPrelieviRiversamentiProduzione>();
    apriConLam(false);
    scegli(d->lkMagazzinoAl, QString("MAG1"));
    // Drops the messages of the pick, so that the first one found below belongs to the return.
    risposte().azzera();
    d->edQuantita->setValue(12);
    d->btnInserisci->click();
    EXPECT_EQ(trattenuti(), 0);
    // first() must not be called on an empty list, so this check has to stop the test.
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_TRUE(messaggi().first().startsWith("Impossibile riversare più di quanto prelevato"))
        << messaggi().first().toStdString();
    risposte().azzera();
    d->edQuantita->setValue(10);
    d->btnInserisci->click();
    // The 10 pieces come back from the same two lots, again one row out and one in for each.
    EXPECT_EQ(trattenuti(), 4);
    EXPECT_TRUE(messaggi().isEmpty());
}

TEST_F(DialogoPrelievi, ClasseSenzaCausaleRifiutataAllApertura) {
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('CV', 'VITE', 1)");
    // The refusal comes when opening, with exactly one message, before any activity or article can
    // be chosen.
    EXPECT_FALSE(d->ApriPerRiversamento({0, "CV", "R"}));
    EXPECT_EQ(messaggi().size(), 1);
}

TEST_F(DialogoPrelievi, TabellaDiSessioneEliminataAllaChiusura) {
    EXPECT_EQ(conta("SELECT count(*) FROM pg_temp.movimenti_interni_temp"), 0);
    d.reset();
    // The catalogue is asked by name because selecting from a dropped table would raise an error.
    EXPECT_EQ(conta("SELECT count(*) FROM pg_class WHERE relname = 'movimenti_interni_temp'"), 0);
}

TEST_F(DialogoPrelievi, ArticoliTrascinatiDalRegistroELoroPasso) {
    ASSERT_TRUE(d->ApriPerPrelievo({0, "C1", "P"}));
    scegli(d->lkAttivita, 20);
    d->btnConfermaAttivita->click();
    TFrameRegistroSpalla* r = d->FrameRegistroSpallaArticoli;
    // The register must have finished loading before its rows are counted.
    r->CompletaCaricamento();
    QStringList codici;
    for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
        codici << r->GetQueryRegistro().at(i, "codice_articolo").asString();
    EXPECT_EQ(codici, (QStringList{"LAM", "VITE"}));   // only the job order's components
    KvaGriglia* g = r->GetVistaGriglia();
    // The position in codici serves as the grid row, which holds as long as grid and query keep
    // the same order.
    g->impostaRigaCorrente(codici.indexOf("LAM"));
    ASSERT_TRUE(d->grigliaMovimenti->rilascia(g->payloadSelezione()));
    EXPECT_EQ(d->lblDescrizione->text(), "Lamiera");
    EXPECT_EQ(d->edQuantita->singleStep(), 1);
    // A divisible unit steps by halves.
    db().exec("UPDATE unita_misura SET divisibile = true WHERE codice_unita_misura = 'PZ'");
    g->impostaRigaCorrente(codici.indexOf("VITE"));
    // The unit is read again at each drop, so the change made after LAM was dropped already
    // applies to VITE.
    ASSERT_TRUE(d->grigliaMovimenti->rilascia(g->payloadSelezione()));
    EXPECT_EQ(d->lblDescrizione->text(), "Vite");
    EXPECT_EQ(d->edQuantita->singleStep(), 0.5);
    EXPECT_EQ(d->edQuantita->minimum(), 0);
    // Rows of another list are refused.
    PayloadRegistro altro{"gridAltro", {"codice_articolo"}, {RigaRegistro{{"LAM"}, {{"codice_articolo", "LAM"}}}}};
    EXPECT_FALSE(d->grigliaMovimenti->rilascia(altro));
    EXPECT_EQ(d->lblDescrizione->text(), "Vite");
}

TEST_F(DialogoPrelievi, LaBarraDellaGrigliaEliminaITrattenuti) {
    preleva10();
    // The dialog is never shown, so visibility is asked relative to it.
    EXPECT_FALSE(d->btnElimina->isVisibleTo(d.get()));
    EXPECT_FALSE(d->navBarMovimenti->nbiAggiungi->isVisible());
    ASSERT_TRUE(const_cast<RowSet&>(d->Lista()).locate("codice_articolo", QString("LAM")));
    // The grid's current row is aligned with the located one, because deletion works on the
    // selected row.
    d->grigliaMovimenti->impostaRigaCorrente(d->Lista().cursore());
    risposte().push(Dlg::No);
    d->navBarMovimenti->nbiElimina->trigger();
    EXPECT_EQ(trattenuti(), 4);
    risposte().push(Dlg::Si);
    d->navBarMovimenti->nbiElimina->trigger();
    // One list row stands for the article, so deleting it removes all 4 held movements.
    EXPECT_EQ(trattenuti(), 0);
    // The question was asked both times, for the No and for the Yes.
    EXPECT_EQ(messaggi().count("Si è Sicuri di voler eliminare il movimento selezionato?"), 2);
}

// ---- the maintenance twin ----

#include "shopfloor/prelievi/TFormPrelieviRiversamenti.h"

namespace {

// Job order CM of the maintenance article MNT (class MAN, type 1), whose
// bill of materials needs 2 LAM.
class DialogoManutenzione : public DialogoPrelievi {
protected:
    void SetUp() override {
        DialogoPrelievi::SetUp();
        db().execScript(
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
            "  VALUES ('MNT', 'Manutenzione pressa', 'MAN', 'PZ');"
            "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (70, 'MNT', 0);"
            "INSERT INTO articoli_x_distinta_base (id_distinta, fase, codice_articolo, quantita) VALUES (70, 10, 'LAM', 2);"
            "INSERT INTO commesse (codice_commessa, codice_articolo, revisione_articolo, quantita_totale)"
            "  VALUES ('CM', 'MNT', 0, 3);");
        d.reset();   // the two dialogs share the session's scratch table: one at a time
        // Built only after the production dialog made by the base SetUp is gone.
        m = std::make_unique<TFormPrelieviRiversamenti>();
    }
    void TearDown() override {
        m.reset();
        DialogoPrelievi::TearDown();
    }
    std::unique_ptr<TFormPrelieviRiversamenti> m;
};

}  // namespace

TEST_F(DialogoManutenzione, PrelievoVersoWP01SenzaAttivita) {
    ASSERT_TRUE(m->ApriPerPrelievo({0, "CM", "P"}));
    EXPECT_EQ(m->Causale(), "803");
    // No operator is proposed, so one has to be chosen before inserting.
    EXPECT_FALSE(m->lkOperatore->currentData().isValid());
    EXPECT_FALSE(m->lkAttivita->isVisibleTo(m.get()));
    ASSERT_EQ(m->Lista().rowCount(), 1);
    // The quantity is per piece: 2, not the 6 that 3 pieces would need.
    EXPECT_EQ(m->Lista().at(0, "quantita_distinta").asDecimal(), Decimal(2));
    scegli(m->lkOperatore, 2);
    m->edCodice->setText("ATLAM");
    m->leggiCodice();
    scegli(m->lkMagazzinoDal, QString("MAG1"));
    m->edQuantita->setValue(5);
    m->btnInserisci->click();
    EXPECT_EQ(m->Lista().at(0, "quantita_movimento").asDecimal(), Decimal(5));
    risposte().push(Dlg::Si);
    m->btnConferma->click();
    EXPECT_EQ(m->result(), QDialog::Accepted);
    // 5 pieces take the 4 of lot 5 and 1 of lot 7, hence two rows loaded into WP01.
    EXPECT_EQ(conta("SELECT count(*) FROM ONLY movimenti_magazzino WHERE codice_commessa = 'CM'"
                    " AND codice_causale = '803' AND codice_magazzino = 'WP01' AND id_operatore = 2"),
              2);
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_movimento) FROM ONLY movimenti_magazzino"
                                   " WHERE codice_commessa = 'CM' AND codice_magazzino = 'WP01'"),
              Decimal(5));
}

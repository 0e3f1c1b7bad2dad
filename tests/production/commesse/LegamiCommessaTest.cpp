/*
 * Exercises the links that tie job orders to customer order rows through a shared planning id. The
 * first tests call the rules directly on the database: which id a job order shows, how linked and
 * open rows are read, and how the id sequence is realigned. The others drive the job-order window,
 * dropping order rows on its grid and saving, then compare its label and row sets with the tables.
 * Links dropped in the window stay in memory until the save, which writes them in the same
 * transaction as the job order. A small fake dialog replaces the one that creates the order, to
 * observe how the window opens it and reloads afterwards.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "db/Errors.h"
#include "production/RegistrazioniProduzione.h"
#include "production/commesse/LegamiTestComune.h"
#include "production/commesse/TFormCommesse.h"
#include "production/commesse/TFrameRigheOrdineAssociate.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

// The dialog that creates the customer order, as the window opens it.
class CreaOrdineRegistrato : public QDialog {
    Q_OBJECT
    Q_PROPERTY(qint64 IdPPP MEMBER idPPP)
public:
    explicit CreaOrdineRegistrato(QWidget* owner) : QDialog(owner) {}
    // Invokable, like the `IdPPP` property, so that a caller holding just a `QDialog` can pass the
    // id and the parameters through the meta-object system.
    Q_INVOKABLE void ApriPerInserimento(const QVariantList& p) { parametri = p; }
    // Shows nothing: it records the id and job order received, such as "7 C1", and plays the
    // creation by inserting a link. The link has id 9, unlike the id received, so a label showing
    // 9 can only come from a new read of the database.
    int exec() override {
        aperture << QString("%1 %2").arg(idPPP).arg(parametri.value(0).toString());
        if (!esito) return Rejected;
        ConnessionePrincipale().exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, id_ordine_cliente,"
                                     " numero_riga, livello_legame) VALUES (9, 'C1', 101, 3, 0)");
        return Accepted;
    }
    qint64 idPPP = 0;
    QVariantList parametri;
    // Static because the dialog object belongs to the window's call; the test reads the list
    // afterwards. It outlives the test too, so it must be cleared before use.
    static inline QStringList aperture;
    static inline bool esito = true;
};

namespace {

// ---- rules without the window ----

TEST_F(LegamiDbTest, IdProvvisorioDellaCommessa) {
    creaCommessa("C1");
    creaCommessa("C2");
    auto id = legamiCommessa::LeggiIDPPP(db(), "C1", false);
    // With no links at all the proposed id is 1, but the label says that it is not assigned yet.
    EXPECT_EQ(id.id, 1);
    EXPECT_EQ(id.etichetta, "ID PPP = <Non Assegnato>");
    legame(5, "C2", 0);
    id = legamiCommessa::LeggiIDPPP(db(), "C1", false);
    // C1 has no link of its own, so it is offered the highest id in use plus one: 5 + 1 = 6.
    EXPECT_EQ(id.id, 6);
    EXPECT_EQ(id.etichetta, "ID PPP = 6");
    legame(3, "C1", 1);
    id = legamiCommessa::LeggiIDPPP(db(), "C1", false);
    // A link of its own settles the id, even when a higher one, 5, is in use elsewhere.
    EXPECT_EQ(id.id, 3);
    EXPECT_EQ(id.etichetta, "ID PPP = 3");
    // A job order still under the provisional key gets a label of its own, in capitals and with a
    // trailing space, whatever links exist.
    EXPECT_EQ(legamiCommessa::LeggiIDPPP(db(), gestione::ChiaveProvvisoria, true).etichetta,
              "ID PPP = <NON ASSEGNATO> ");
}

// A row split by a partial delivery keeps its rif_riga: the link shows the
// whole ordered quantity and, as delivered, only the rows of stato_riga 1.
TEST_F(LegamiDbTest, RigheAssociateSommanoPerRifRigaEContanoLeEvase) {
    creaCommessa("C1", "ASS", 40);
    db().execScript("UPDATE ordini_clienti_righe SET stato_riga = 1, quantita = 4 WHERE numero_riga = 1;"
                    "INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
                    "  revisione_articolo, quantita, stato_riga, data_consegna_prevista) VALUES"
                    "  (101, 4, 1, 'ASS', 0, 6, 0, '2026-05-01'), (101, 5, 1, 'ASS', 0, 1, 2, '2026-01-01');");
    // The two links meet only through id 2: one names the order row without a job order, the other
    // the job order without a row. The reader has to join them on the id.
    legame(2, QVariant(), 0, 101, 1);
    legame(2, "C1", 0);
    const RowSet r = legamiCommessa::leggiRigheAssociate(db(), "C1");
    ASSERT_EQ(r.rowCount(), 1);
    // Rows 1, 4 and 5 share `rif_riga` 1: 4 + 6 + 1 = 11 ordered. Row 1 alone has state 1, so 4
    // are delivered. Row 5, in state 2, counts in the total, but its earlier date of 1 January is
    // ignored.
    EXPECT_EQ(r.at(0, "quantita").asDecimal(), Decimal(11));
    EXPECT_EQ(r.at(0, "quantita_evasa").asDecimal(), Decimal(4));
    EXPECT_EQ(r.at(0, "data_consegna_prevista").asDate(), QDate(2026, 5, 1));   // open rows only
    EXPECT_EQ(r.at(0, "nome_soggetto").asString(), "Cliente Uno");
    EXPECT_EQ(r.at(0, "codice_unita_misura_diretto").asString(), "PZ");
    EXPECT_EQ(r.at(0, "livello_legame_diretto").asInteger(), 0);
    // the open rows of the article know which are planned
    legame(3, QVariant(), 0, 101, 2);
    // Rows 1 and 5 are left out because their state is not 0. Row 4 shares `rif_riga` with the
    // linked row 1 and still shows as not planned: the flag follows the row's own number.
    const RowSet aperte = legamiCommessa::leggiRigheOrdiniAperti(db(), "ASS");
    ASSERT_EQ(aperte.rowCount(), 3);   // rows 2, 3, 4
    for (int i = 0; i < aperte.rowCount(); ++i)
        EXPECT_EQ(aperte.at(i, "pianificato").asBoolean(), aperte.at(i, "numero_riga").asInteger() == 2) << i;
}

TEST_F(LegamiDbTest, SequenzaSoloInAvanti) {
    struct Caso {
        int massimo;      // highest id in use (0: no links)
        int sequenza;     // where nextval stood (0: never used)
        int prossimo;     // nextval after
    };
    // The next value is the higher of the two numbers plus one. With 3 in use and the sequence at
    // 50 it stays ahead and gives 51; with 60 in use it is moved and gives 61.
    for (const Caso c : {Caso{0, 0, 1}, {3, 0, 4}, {3, 50, 51}, {60, 50, 61}, {50, 50, 51}}) {
        db().exec("DELETE FROM legami_pianificazione");
        // With `false` the next `nextval` returns 1 itself, as on a sequence never used. Each case
        // needs this reset because the check at its end consumes a value.
        db().exec("SELECT setval('id_ppp_seq', 1, false)");
        // The two-argument form marks the number as used, so `nextval` would give the one after.
        // Zero is skipped because it is below the sequence's minimum.
        if (c.sequenza > 0) db().exec("SELECT setval('id_ppp_seq', :n)", {{"n", c.sequenza}});
        if (c.massimo > 0) legame(c.massimo, QVariant(), 0);
        legamiCommessa::ReimpostaSequenzaIDPPP(db());
        EXPECT_EQ(db().scalar<int>("SELECT nextval('id_ppp_seq')"), c.prossimo) << c.massimo << " " << c.sequenza;
    }
}

// ---- the window ----

class FinestraLegamiTest : public LegamiDbTest {
protected:
    void SetUp() override {
        LegamiDbTest::SetUp();
        registraFinestreProduzione();
    }
    void TearDown() override {
        // The window goes first, while the registry and the database it works with still exist. If
        // it has already been destroyed the pointer is null and the delete does nothing.
        delete f.data();
        registroFinestre().azzera();
        LegamiDbTest::TearDown();
    }
    void apri(const QString& codice) {
        f = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
        ASSERT_TRUE(f);
        f->cbFiltroStatoCommesse->setCurrentIndex(0);
        // The list must be complete before the window can be positioned on a record in it.
        f->frameRegistroCommesse->CompletaCaricamento();
        f->PosizionaSuRecord("codice_commessa", codice);
        // A failure here returns from this helper only, not from the test that called it.
        ASSERT_EQ(f->edCodiceCommessa->text(), codice);
    }
    TFrameRigheOrdineAssociate* legami() const { return f->frameRigheOrdineAssociate; }
    int linkDi(const QString& commessa) {
        return conta("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = :c", commessa);
    }
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    QPointer<TFormCommesse> f;
};

TEST_F(FinestraLegamiTest, TreRigheTrascinateESalvateConUnSoloIdDallaSequenza) {
    creaCommessa("C1", "ASS", 40);
    apri("C1");
    EXPECT_EQ(f->lblIDPPP->text(), "ID PPP = <Non Assegnato>");
    EXPECT_TRUE(f->btnAggiungiOrdine->isVisible());
    // A reference to the frame's own set, not a copy: after the later reload the same name gives
    // the refreshed rows.
    RowSet& aperte = legami()->RigheOrdiniAperti();
    ASSERT_EQ(aperte.rowCount(), 3);
    // another source is refused
    PayloadRegistro estranea = righeAperte(aperte, {0});
    // The rows are the same ones accepted below; the source name alone causes the refusal.
    estranea.registro = "Registro Articoli";
    EXPECT_FALSE(legami()->gridRigheAssociate->rilascia(estranea));

    ASSERT_TRUE(legami()->gridRigheAssociate->rilascia(righeAperte(aperte, {0, 1, 2})));
    EXPECT_EQ(legami()->RigheAssociate().rowCount(), 3);
    EXPECT_TRUE(f->DatiModificati());
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    // All three links carry the same id and the quantity of the job order, 40, not the quantities
    // of the single order rows.
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = :c AND id_ppp = 1"
                    " AND livello_legame = 0 AND quantita_legame = 40 AND id_ordine_cliente = 101",
                    "C1"),
              3);
    // The save must leave the sequence beyond the id it used, or the next planning would receive
    // the same one.
    EXPECT_GT(db().scalar<int>("SELECT nextval('id_ppp_seq')"),
              db().scalar<int>("SELECT max(id_ppp) FROM legami_pianificazione"));
    EXPECT_EQ(f->lblIDPPP->text(), "ID PPP = 1");
    EXPECT_EQ(legami()->RigheAssociate().rowCount(), 3);
    EXPECT_EQ(legami()->RigheAssociate().at(0, "nome_soggetto").asString(), "Cliente Uno");

    // Dropped again (with a row not linked yet): the linked ones are skipped with the warning.
    db().exec("INSERT INTO ordini_clienti_righe (id_ordine_cliente, numero_riga, rif_riga, codice_articolo,"
              " quantita, stato_riga) VALUES (101, 4, 4, 'ASS', 1, 0)");
    legami()->CaricaOrdiniAperti("ASS");
    risposte().azzera();
    // A mixed drop succeeds in part: row 0 is already linked and skipped with the warning, row 3
    // is added, so the set goes from 3 to 4.
    EXPECT_TRUE(legami()->gridRigheAssociate->rilascia(righeAperte(aperte, {0, 3})));
    EXPECT_EQ(ultimo(), legamiCommessa::TestoRigaGiaPresente);
    EXPECT_EQ(legami()->RigheAssociate().rowCount(), 4);
    // Goes back to the three saved links, so the next drop starts from unmodified data. That drop
    // holds nothing new: it is refused as a whole and must not mark the window as changed.
    f->actAnnulla->trigger();
    risposte().azzera();
    EXPECT_FALSE(legami()->gridRigheAssociate->rilascia(righeAperte(aperte, {0})));
    EXPECT_EQ(ultimo(), legamiCommessa::TestoRigaGiaPresente);
    EXPECT_EQ(legami()->RigheAssociate().rowCount(), 3);
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(linkDi("C1"), 3);

    // A closed job order ignores drops.
    db().exec("UPDATE commesse SET chiusa = true WHERE codice_commessa = 'C1'");
    // The flag was changed behind the window's back, so the record is read again before it is
    // opened for editing. Index 3 below is the row not linked yet, which an open job order would
    // accept.
    f->PosizionaSuRecord("codice_commessa", "C1");
    f->ApriPerModifica({QString("C1")});
    risposte().azzera();
    EXPECT_FALSE(legami()->gridRigheAssociate->rilascia(righeAperte(aperte, {3})));
    EXPECT_TRUE(risposte().richieste().isEmpty());
    EXPECT_EQ(legami()->RigheAssociate().rowCount(), 3);
}

TEST_F(FinestraLegamiTest, NuovaCommessaLegamiRinominatiEFallimentoAtomico) {
    creaCommessa("C9", "ASS", 5);
    legame(4, "C9", 0);   // another planning: the new job order must not take its id
    apri("C9");
    f->actNuovo->trigger();
    EXPECT_EQ(f->lblIDPPP->text(), "ID PPP = <NON ASSEGNATO> ");
    PayloadRegistro articolo;
    articolo.registro = f->frameRegistroArticoli->objectName();
    // The payload that a drop from the article registry would carry: article and revision as keys,
    // and by name the values the window fills in.
    articolo.righe << RigaRegistro{{"ASS", 0}, {{"codice_articolo", "ASS"}, {"revisione_articolo", 0},
                                                {"magazzino_destinazione", "WP03"}, {"genera_sn", false}}};
    ASSERT_TRUE(f->rilascioArticolo(articolo));
    RowSet& c = f->Commessa();
    c.setValue(0, "quantita_totale", QVariant::fromValue(Decimal(40)));
    c.setValue(0, "data_avvio_previsto", QDateTime(QDate(2026, 3, 2), QTime()));
    c.setValue(0, "data_chiusura_prevista", QDateTime(QDate(2026, 3, 20), QTime()));
    // Index 1 is the second open row, which is why the saved link is expected on `numero_riga` 2.
    ASSERT_TRUE(legami()->rilascioRigheOrdine(righeAperte(legami()->RigheOrdiniAperti(), {1})));

    // The link insert fails: nothing of the save stays, the cache is kept.
    db().execScript("CREATE FUNCTION rifiuta_legame() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " RAISE EXCEPTION 'legame rifiutato'; END $$;"
                    "CREATE TRIGGER rifiuta_legame BEFORE INSERT ON legami_pianificazione"
                    " FOR EACH ROW EXECUTE FUNCTION rifiuta_legame();");
    risposte().azzera();
    f->actSalva->trigger();
    // The window must still hold the unsaved data, because the second save repeats the attempt
    // without entering anything again.
    EXPECT_TRUE(f->DatiModificati());
    // Read after the failed save and used again after the good one: the retry must store the job
    // order under this same number.
    const QString numero = f->Commessa().at(0, "codice_commessa").asString();
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", numero), 0);
    // The link left is the one of C9, created at the start.
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione", ""), 1);

    db().exec("DROP TRIGGER rifiuta_legame ON legami_pianificazione");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    const RowSet l = db().query("SELECT * FROM legami_pianificazione WHERE codice_commessa = :c", {{"c", numero}});
    ASSERT_EQ(l.rowCount(), 1);
    // Above 4, so the new job order did not join the planning of C9.
    EXPECT_GT(l.at(0, "id_ppp").asInteger(), 4);
    EXPECT_EQ(l.at(0, "numero_riga").asInteger(), 2);
    EXPECT_EQ(l.at(0, "quantita_legame").asDecimal(), Decimal(40));
    // Links dropped before the job order had a number are held under the provisional key; the save
    // must rename them all.
    EXPECT_EQ(
        conta("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = :c", gestione::ChiaveProvvisoria), 0);
}

TEST_F(FinestraLegamiTest, EscludiDalConsuntivoRaggiungeLaPianificazione) {
    for (const char* c : {"M", "S1", "S2", "X"}) creaCommessa(c);
    // M, S1 and S2 share planning 7, X is alone in 8. Ticking the box on M has to reach the first
    // three and leave X out.
    legame(7, QVariant(), 0, 101, 1);
    legame(7, "M", 0);
    legame(7, "S1", 1);
    legame(7, "S2", 1);
    legame(8, "X", 0);
    apri("M");
    f->ckEscludiConsuntivo->click();
    ASSERT_TRUE(f->DatiModificati());
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(codice_commessa, ',' ORDER BY codice_commessa) FROM commesse"
                                   " WHERE rilevazione_tempi_non_significativa"),
              "M,S1,S2");
    // Saving again without touching the box changes nothing else.
    db().exec("UPDATE commesse SET rilevazione_tempi_non_significativa = false WHERE codice_commessa = 'S1'");
    // Changes another field so that there is something to save. S1 was just cleared directly in
    // the table and must stay so: the flag spreads to the planning only when the box itself has
    // changed.
    f->edDescrizioneCommessa->setText("altra");
    f->actSalva->trigger();
    EXPECT_FALSE(db().scalar<bool>("SELECT rilevazione_tempi_non_significativa FROM commesse"
                                   " WHERE codice_commessa = 'S1'"));
}

TEST_F(FinestraLegamiTest, AggiungiOrdineChiedeIlSalvataggioERicaricaILegami) {
    CreaOrdineRegistrato::aperture.clear();
    // Registered after the production windows of `SetUp`, under the name the window asks for, so
    // the fake dialog is the one opened.
    registroFinestre().registraFinestra("TFormCreaOrdiniDaCommessa",
                                        [](QWidget* o) { return new CreaOrdineRegistrato(o); });
    creaCommessa("C1");
    legame(6, QVariant(), 0);   // highest id in use: the provisional one is 7
    apri("C1");
    f->edDescrizioneCommessa->setText("modificata");
    ASSERT_TRUE(f->DatiModificati());
    risposte().azzera();
    // The answer is queued before the trigger, because the question is asked and answered inside
    // that call. Answering No must stop there, with the dialog never opened.
    risposte().push(Dlg::No);
    f->btnAggiungiOrdine->trigger();
    EXPECT_EQ(ultimo(), "Salvare le Modifiche effettuate?");
    EXPECT_TRUE(CreaOrdineRegistrato::aperture.isEmpty());

    risposte().azzera();
    risposte().push(Dlg::Si);
    // After Si the order is fixed: save the job order, open the dialog, then reload the links.
    f->btnAggiungiOrdine->trigger();
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione_commessa FROM commesse WHERE codice_commessa = 'C1'"),
              "modificata");
    // Exactly one opening, with the provisional id 6 + 1 = 7.
    EXPECT_EQ(CreaOrdineRegistrato::aperture, QStringList{"7 C1"});
    ASSERT_EQ(legami()->RigheAssociate().rowCount(), 1);
    EXPECT_EQ(legami()->RigheAssociate().at(0, "numero_riga").asInteger(), 3);
    // The id comes from the link written by the dialog, no longer the provisional 7.
    EXPECT_EQ(f->lblIDPPP->text(), "ID PPP = 9");
}

}  // namespace

#include "LegamiCommessaTest.moc"

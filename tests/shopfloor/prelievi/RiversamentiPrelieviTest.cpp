// Returning what a pick moved, whichever window made the pick, and two
// stations on one pick.
#include "PrelieviTestComune.h"
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "db/Errors.h"
#include "production/commesse/Commesse.h"
#include "shopfloor/prelievi/PrelieviProduzione.h"
#include "shopfloor/prelievi/PrelievoMateriali.h"
#include "shopfloor/prelievi/TFormRiversamentoPrelievi.h"
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace Dlg = KvaMessageDialog;
namespace pm = prelievoMateriali;
namespace pp = prelieviProduzione;

namespace {

// The picking window's pick 700, executed by the tests.
class RiversamentiPrelievi : public PrelievoDellaFinestraDbTest {
protected:
    void SetUp() override {
        PrelievoDellaFinestraDbTest::SetUp();
        risposte().azzera();
    }
    int riga(const char* magazzino) {
        return db().scalar<int>("SELECT id_dettaglio_prelievo FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                " WHERE id_prelievo = 700 AND codice_magazzino = :m",
                                {{"m", QString(magazzino)}});
    }
    Decimal giacenzaIn(const char* magazzino, const char* commessa = nullptr) {
        return db().scalar<Decimal>("SELECT coalesce(sum(quantita_movimento), 0) FROM ONLY movimenti_magazzino"
                                    " WHERE codice_articolo = 'LAM' AND codice_magazzino = :m AND id_prelievo = 700"
                                    "   AND (CAST(:c AS text) IS NULL OR coalesce(codice_commessa, '') = :c)",
                                    {{"m", QString(magazzino)}, {"c", commessa ? QVariant(QString(commessa)) : QVariant()}});
    }
    Decimal prelevata() {
        return db().scalar<Decimal>("SELECT quantita_prelevata FROM articoli_x_commessa"
                                    " WHERE codice_commessa = 'C1' AND codice_articolo = 'LAM'");
    }
    bool riversato() {
        return db().scalar<bool>("SELECT prelievo_riversato FROM prelievi_x_produzione WHERE id_prelievo = 700");
    }
};

}  // namespace

// The returns window offers what each line moved, from the store the pick
// took it from; it comes back out of WP03, first the 3 moved without job
// order, then 4 of C1, which the job order's BOM row gives up again.
TEST_F(RiversamentiPrelievi, PrelievoDellaFinestraRiversatoDaDoveLoHaPortato) {
    pp::eseguiMovimentazione(db(), 700);
    EXPECT_EQ(prelevata(), Decimal(10));
    QPointer<TFormRiversamentoPrelievi> r = new TFormRiversamentoPrelievi;
    r->ApriRiversamento(700);
    ASSERT_EQ(r->Righe().rowCount(), 2);
    struct Atteso { const char* codice; const char* quantita; const char* magazzino; };
    for (const Atteso& a : {Atteso{"LT7", "6", "MAG1"}, Atteso{"ARLAM", "7", "MAG2"}}) {
        r->edLotto->setText(a.codice);
        r->cercaRiga();
        EXPECT_EQ(r->edDaRiversare->text(), a.quantita) << a.codice;
        EXPECT_EQ(r->lkMagazzino->currentData().toString(), a.magazzino) << a.codice;
    }
    r->btnInserisciClick();
    risposte().push(Dlg::Si);
    r->btnConfermaRiversamentoClick();
    EXPECT_EQ(risposte().richieste().size(), 1);   // the confirmation, no error
    EXPECT_FALSE(r->isVisible());
    delete r.data();
    EXPECT_TRUE(riversato());
    EXPECT_EQ(giacenzaIn("WP03"), Decimal(6));
    EXPECT_EQ(giacenzaIn("WP03", "C1"), Decimal(6));
    EXPECT_EQ(giacenzaIn("WP03", ""), Decimal(0));
    EXPECT_EQ(giacenzaIn("MAG2"), Decimal(0));
    EXPECT_EQ(giacenzaIn("MAG1"), Decimal(-6));
    EXPECT_EQ(prelevata(), Decimal(6));
}

// Of the 7 moved from MAG2 only 7 can come back.
TEST_F(RiversamentiPrelievi, PrelievoDellaFinestraNonRiversaPiuDelMovimentato) {
    pp::eseguiMovimentazione(db(), 700);
    EXPECT_THROW(pm::scriviRiversato(db(), riga("MAG2"), Decimal(9), "MAG2"), EKvaValidation);
    EXPECT_TRUE(db().scalar<bool>("SELECT quantita_riversata IS NULL FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                  " WHERE id_dettaglio_prelievo = :d",
                                  {{"d", riga("MAG2")}}));
}

// A line written while another station returns the pick waits for it and is
// then refused: the pick is returned, what the line would say is not moved.
TEST_F(RiversamentiPrelievi, RigaScrittaDuranteIlRiversamentoDiUnAltraStazioneRifiutata) {
    pp::eseguiMovimentazione(db(), 700);
    pm::scriviRiversato(db(), riga("MAG1"), Decimal(1), "MAG1");
    auto stazione = altraConnessione();
    UnitOfWork altra(*stazione);
    stazione->exec("SELECT 1 FROM prelievi_x_produzione WHERE id_prelievo = 700 FOR UPDATE");
    stazione->exec("UPDATE prelievi_x_produzione_componenti_dett_mag_lot SET quantita_riversata = 0"
                   " WHERE id_prelievo = 700 AND quantita_riversata IS NULL");
    stazione->exec("SELECT esegui_riversamento_materiali(700)");

    auto osservatore = altraConnessione();
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra,
                                          [&] { pm::scriviRiversato(db(), riga("MAG2"), Decimal(2), "MAG2"); });
    ASSERT_TRUE(esito.inAttesa);
    ASSERT_TRUE(esito.errore) << "scritto su un prelievo già riversato";
    EXPECT_THROW(std::rethrow_exception(esito.errore), EKvaValidation);
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_riversata FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                   " WHERE id_dettaglio_prelievo = :d",
                                   {{"d", riga("MAG2")}}),
              Decimal(0));
    EXPECT_EQ(giacenzaIn("MAG1"), Decimal(-5));
}

// The lines of an executed pick no longer change: neither by hand in the
// picking window nor by its "Annulla Riga Prelievo".
TEST_F(RiversamentiPrelievi, RigheDiUnPrelievoMovimentatoNonCambiano) {
    pp::eseguiMovimentazione(db(), 700);
    EXPECT_THROW(pp::impostaDaPrelevare(db(), riga("MAG1"), Decimal(2)), EKvaValidation);
    EXPECT_THROW(pp::annullaRighe(db(), 700, "LAM", QString("M1")), EKvaValidation);
    EXPECT_EQ(db().scalar<Decimal>("SELECT sum(quantita_lotto_da_usare) FROM prelievi_x_produzione_componenti_dett_mag_lot"
                                   " WHERE id_prelievo = 700"),
              Decimal(13));
}

// The window's execution books the pick on the job order's component rows:
// it waits for the job order's header another station holds, as every
// writer of those rows does, then goes through.
TEST_F(RiversamentiPrelievi, EsecuzioneDellaFinestraAttendeLaCommessa) {
    auto stazione = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork altra(*stazione);
    commesse::TipoCommessa.bloccaSenzaCopia(*stazione, QVariant(QString("C1")));
    const auto esito = dopoLAltraStazione(db(), *osservatore, altra, [&] { pp::eseguiMovimentazione(db(), 700); });
    EXPECT_TRUE(esito.inAttesa) << "l'esecuzione non ha atteso la commessa";
    EXPECT_EQ(esito.messaggio().toStdString(), "");
    EXPECT_EQ(prelevata(), Decimal(10));
}

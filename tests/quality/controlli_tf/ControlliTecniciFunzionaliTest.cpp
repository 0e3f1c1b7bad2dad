/*
 * Exercises the technical checks window and the ctf functions behind it against a test database.
 * The fixture seeds stock, opens the window through the window registry and builds the payload
 * that a test drops on the lots grid. From there data passes into the window's row sets, through
 * validation, into the check and its lot rows, and the tests read both the window and the tables.
 * Messages are collected by risposte(), which is cleared where only later ones matter. One more
 * test repeats the operator list case in a child process.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "quality/RegistrazioniQualita.h"
#include "quality/controlli_tf/ControlliTecniciFunzionali.h"
#include "quality/controlli_tf/TformGestioneControlliTecnFunz.h"
#include "support/DbTest.h"
#include "support/ProcessoFiglio.h"
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QTextEdit>
#include <QPointer>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace ctf = controlliTF;

namespace {

class FinestraControlliTFTest : public DbTest {
protected:
    // The stock is laid out so that one rule at a time excludes a lot: 13 sums to 2 - 2 = 0 in the
    // control warehouse, and 14 has 9 pieces but in a warehouse without the control flag. Lots 11
    // and 12, with 5 and 3 pieces of the same article, remain.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_controllo_tecnico) VALUES"
            "  ('CT', 'Controllo', true), ('W', 'Centrale', false), ('OK', 'Accettati', false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo) VALUES ('A1', 'Staffa'), ('A2', 'Vite');"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES"
            "  (11, 'A1'), (12, 'A1'), (13, 'A2'), (14, 'A2');"
            "INSERT INTO movimenti_magazzino (codice_articolo, revisione_articolo, codice_magazzino,"
            "  quantita_movimento, id_lotto_materiale) VALUES"
            "  ('A1', 0, 'CT', 5, 11), ('A1', 0, 'CT', 3, 12), ('A2', 0, 'CT', 2, 13), ('A2', 0, 'CT', -2, 13),"
            "  ('A2', 0, 'W', 9, 14);");
        registraFinestreQualita();
        f = qobject_cast<TformGestioneControlliTecnFunz*>(
            registroFinestre().apri("TformGestioneControlliTecnFunz", nullptr));
        ASSERT_TRUE(f);
        risposte().azzera();
    }
    // Runs even when SetUp stopped at its assertion, hence the null test. The modified flag is
    // cleared so that the window goes away without unsaved edits, before the registry and the
    // database are reset.
    void TearDown() override {
        if (f) {
            f->SetDatiModificati(false);
            delete f.data();
        }
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    // The stock panel's rows of these lots, as a drag carries them.
    PayloadRegistro giacenze(const QVariantList& lotti) {
        TFrameRegistroSpalla* g = f->frameRegistroGiacenze;
        g->CompletaCaricamento();
        PayloadRegistro p{ctf::RegistroGiacenze, {"codice_articolo"}, {}};
        const RowSet& rs = g->GetQueryRegistro();
        for (const QVariant& lotto : lotti) {
            const int r = registroSpalla::trova(rs, "id_lotto_materiale", lotto);
            // A lot the panel does not list is skipped without failing, so the payload can have
            // fewer rows than asked: giacenze({11, 13}) would carry only lot 11.
            if (r < 0) continue;
            RigaRegistro riga{{rs.value(r, "codice_articolo")}, {}};
            for (int c = 0; c < rs.columnCount(); ++c) riga.valori.insert(rs.columnName(c), rs.value(r, c));
            p.righe << riga;
        }
        return p;
    }

    QPointer<TformGestioneControlliTecnFunz> f;
};

}  // namespace

TEST_F(FinestraControlliTFTest, SoloGiacenzePositiveDeiMagazziniDiControllo) {
    f->frameRegistroGiacenze->CompletaCaricamento();
    const RowSet& rs = f->frameRegistroGiacenze->GetQueryRegistro();
    EXPECT_EQ(gestione::valoriColonna(rs, "id_lotto_materiale"), (QVariantList{11, 12}));
}

TEST_F(FinestraControlliTFTest, DueLottiDiUnArticoloSottoUnNumero) {
    f->actNuovo->trigger();
    EXPECT_EQ(f->Stato(), fgAfterInsert);
    ASSERT_TRUE(f->gridLotti->rilascia(giacenze({11, 12})));
    ASSERT_EQ(f->Lotti().rowCount(), 2);
    EXPECT_EQ(f->Lotti().at(0, "quantita").asDecimal(), Decimal("5"));
    EXPECT_EQ(f->Lotti().at(1, "magazzino_provenienza").asString(), "CT");
    // Any lot without destination refuses the save, the focused one or not.
    f->gridLotti->modello()->scrivi(1, "magazzino_destinazione", "OK");
    // Row 1 is complete and focused while row 0 still lacks its destination, so a validation that
    // looked only at the current row would let this save through.
    f->gridLotti->impostaRigaCorrente(1);
    f->actSalva->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste()[0].testo, "Indicare il magazzino di destinazione");
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM controlli_tecnici"), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_controllati"), 0);

    f->gridLotti->modello()->scrivi(0, "magazzino_destinazione", "OK");
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati());
    const int id = db().scalar<int>("SELECT id_controllo_tecnico FROM controlli_tecnici");
    EXPECT_GT(id, 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM articoli_controllati WHERE id_controllo_tecnico = :id",
                               {{"id", id}}),
              2);
    EXPECT_EQ(f->Controllo().at(0, "id_controllo_tecnico").asInteger(), id);
    // One registry line per lot.
    f->frameRegistroPrincipale->CompletaCaricamento();
    EXPECT_EQ(f->frameRegistroPrincipale->GetQueryRegistro().rowCount(), 2);

    // A lot edited later is found by check, article and lot.
    f->gridLotti->modello()->scrivi(1, "esito_controllo", "Conforme");
    risposte().azzera();
    f->actSalva->trigger();

    for (const RichiestaDialogo& r : risposte().richieste()) ADD_FAILURE() << r.testo.toStdString() << r.dettaglio.toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT esito_controllo FROM articoli_controllati WHERE id_lotto_materiale = 12"),
              "Conforme");
    // Lots 11 and 12 share check and article, so an update that left the lot out of its condition
    // would mark both rows; lot 11 must stay without an outcome.
    EXPECT_TRUE(db().scalar<QString>("SELECT COALESCE(esito_controllo, '') FROM articoli_controllati"
                                     " WHERE id_lotto_materiale = 11")
                    .isEmpty());
}

TEST_F(FinestraControlliTFTest, ValidazioneInOrdine) {
    struct Caso {
        QVariant articolo, lotto, destinazione;
        QString messaggio;
    };
    // The second case lacks both lot and destination and expects the lot message, which fixes the
    // order of those two checks.
    for (const Caso& c : {Caso{QVariant(), 1, "OK", ctf::MsgArticolo}, Caso{"A1", QVariant(), QVariant(), ctf::MsgLotto},
                          Caso{"A1", 1, "", ctf::MsgDestinazione}}) {
        RowSet lotti = ctf::leggiLotti(db(), QVariant());
        const int r = lotti.appendRow();
        lotti.setValue(r, "codice_articolo", c.articolo);
        lotti.setValue(r, "id_lotto_materiale", c.lotto);
        lotti.setValue(r, "magazzino_destinazione", c.destinazione);
        try {
            ctf::validaLotti(lotti);
            ADD_FAILURE() << c.messaggio.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.messaggio);
        }
    }
    // A check without lots saves without any lot validation.
    RowSet controllo = ctf::leggiControllo(db(), QVariant());
    ctf::nuovoControllo(controllo);
    RowSet nessuno = ctf::leggiLotti(db(), QVariant());
    EXPECT_GT(ctf::salva(db(), controllo, nessuno), 0);
}

// The operator list of a new check drops down on the logged-in user's
// operator, and again after it was closed without a choice; a chosen
// operator is where it drops down from then on.
TEST_F(FinestraControlliTFTest, ListaOperatoriApertaSullOperatoreDellUtente) {
    db().execScript("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
                    "  (1, 'Bianchi', 'Anna'), (2, 'Rossi', 'Mario'), (3, 'Verdi', 'Luca');");
    db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, id_operatore) VALUES (:u, 'Collaudo', 2)",
              {{"u", md().UtenteConnesso}});
    f->resize(1366, 768);
    f->show();
    // The operators and the user's link to operator 2 were inserted after SetUp had opened the
    // window, so its data is reloaded before the new check starts.
    f->AggiornaDati();
    f->actNuovo->trigger();
    QComboBox* lista = f->cbOperatore;
    for (int volta = 0; volta < 2; ++volta) {
        lista->showPopup();
        ASSERT_TRUE(lista->view()->isVisible());
        // The highlighted row is only where the list opens: closing it leaves both the combo and
        // the field of the check null. The second pass proves that the highlight is not used up by
        // the first opening.
        EXPECT_EQ(lista->view()->currentIndex().row(), lista->findData(2)) << volta;
        lista->hidePopup();
        EXPECT_TRUE(lista->currentData().isNull());
        EXPECT_TRUE(f->Controllo().value(0, "id_operatore").isNull());
    }
    lista->setCurrentIndex(lista->findData(3));
    lista->showPopup();
    EXPECT_EQ(lista->view()->currentIndex().row(), lista->findData(3));
    lista->hidePopup();
}

TEST(FinestraControlliTFSchermo, ListaOperatoriSu1366x768) {
    // The popup test runs again in a child process on a 1366x768 screen, the size it gives the
    // window; the child's output is shown only if it fails.
    const EsitoProcessoFiglio esito =
        eseguiTestSuSchermo("FinestraControlliTFTest.ListaOperatoriApertaSullOperatoreDellUtente", 1366, 768);
    EXPECT_TRUE(esito.riuscito()) << esito.uscita.toStdString();
}

// A new check opens the operator list on the logged-in user's operator
// without choosing him; "Note" is formatted text, stored as HTML and shown
// again with its format.
TEST_F(FinestraControlliTFTest, NuovoControlloOperatoreDellUtenteENoteFormattate) {
    db().execScript("INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore) VALUES"
                    "  (1, 'Bianchi', 'Anna'), (2, 'Rossi', 'Mario');");
    db().exec("INSERT INTO utenti_software (nome_utente, nome_completo, id_operatore) VALUES (:u, 'Collaudo', 2)",
              {{"u", md().UtenteConnesso}});
    f->AggiornaDati();
    f->actNuovo->trigger();
    EXPECT_EQ(f->cbOperatore->view()->currentIndex().data(Qt::UserRole).toInt(), 2);
    EXPECT_EQ(f->cbOperatore->view()->currentIndex().row(), f->cbOperatore->findData(2));
    EXPECT_TRUE(f->Controllo().value(0, "id_operatore").isNull());

    f->memoNote->setHtml("<p>Controllo <b>superato</b></p>");
    const QString note = f->Controllo().at(0, "note").asString();
    // Qt writes bold text back as a font weight rather than the tag it was given, so either
    // spelling is accepted.
    EXPECT_TRUE(note.contains("font-weight:700") || note.contains("<b>")) << note.toStdString();
    EXPECT_TRUE(f->DatiModificati());
    f->memoNote->clear();
    // An emptied QTextEdit still yields a full HTML skeleton from toHtml(), so storing that text
    // as it is would leave the note not null.
    EXPECT_TRUE(f->Controllo().value(0, "note").isNull());
}

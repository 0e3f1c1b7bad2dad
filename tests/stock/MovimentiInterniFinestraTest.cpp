/*
 * Drives the internal movements window through its own actions and fields, then reads the database
 * to see what was written. The usual path is to open the form from the window registry, start a
 * document with a causal, enter rows one at a time and save them together. Answers to dialogs are
 * queued before the step that asks for them, and the messages shown are read back afterwards from
 * the same place. At the end the form, the registry and the database are taken down in that order.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "stock/RegistrazioniStock.h"
#include "stock/TFormMovimentiInterni.h"
#include "support/DbTest.h"
#include "stock/MovimentiInterniTestComune.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

namespace {

// Warehouses A, B, C (C not counted as stock); causals TR (transfer), CA
// (load), SC (unload); articles ART (untraced, default warehouse A), KIT,
// COMP; operator 7, linked to the test's login; an open packing with lot 40
// of COMP.
class FinestraMovimentiInterniTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, determina_giacenza) VALUES"
            "  ('A', 'Mag A', true), ('B', 'Mag B', true), ('C', 'Mag C', false);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, contropartita) VALUES"
            "  ('TR', 'Trasferimento', NULL, true), ('CA', 'Carico', 'C', false), ('SC', 'Scarico', 'S', false),"
            "  ('XX', 'Nessuna', NULL, false);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  magazzino_destinazione) VALUES ('ART', 'Vite', 'MP', 'PZ', 'A'), ('KIT', 'Kit', 'MP', 'PZ', 'A'),"
            "  ('COMP', 'Componente', 'MP', 'PZ', 'A');"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (7, 'Rossi', 'Anna', true), (8, 'Verdi', 'Carlo', true);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo, quantita_lotto) VALUES (40, 'COMP', "
            "6);");
        // The test login may already have its row; the insert then turns into an update, so
        // operator 7 is linked in either case. The form proposes that operator for a new document.
        db().exec("INSERT INTO utenti_software (nome_utente, id_operatore) VALUES (current_user, 7)"
                  " ON CONFLICT (nome_utente) DO UPDATE SET id_operatore = 7");
    }
    void TearDown() override {
        // The form goes before the registry and the database it works with. The QPointer is null
        // if the form was never opened or is already gone, and deleting null does nothing.
        delete f.data();
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // The factories have to be in the registry before the form can be opened by name.
    void apri() {
        registraFinestreStock();
        f = qobject_cast<TFormMovimentiInterni*>(registroFinestre().apri("TFormMovimentiInterni", nullptr));
        ASSERT_TRUE(f);
    }

    // Picks the causal through the combo box, so the form reacts as it does to a choice made by
    // hand. An unknown code gives index -1, which means no selection.
    void nuovo(const QString& causale) {
        f->actNuovo->trigger();
        ASSERT_EQ(f->Stato(), fgAfterInsert);
        f->editCausale->setCurrentIndex(f->editCausale->findData(causale));
    }

    // The order matters: CaricaArticolo proposes the article's default warehouse, so the
    // warehouses are set after it or the choice would be overwritten. It is called directly
    // because setText on a line edit does not emit editingFinished. Without a destination the
    // second box is cleared with index -1, as loads and unloads need.
    void entra(const QString& articolo, const QString& quantita, const QString& da, const QString& a = {}) {
        f->editCodArticolo->setText(articolo);
        f->CaricaArticolo();
        f->editDalMagazzino->setCurrentIndex(f->editDalMagazzino->findData(da));
        f->editAlMagazzino->setCurrentIndex(a.isEmpty() ? -1 : f->editAlMagazzino->findData(a));
        f->editQuantita->setText(quantita);
        f->btnInserisciMovimento->click();
    }

    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // Gives the written movements as text such as A:-5@1 B:5@1: warehouse, signed quantity and,
    // after the @, a number shared by the two halves of a transfer.
    std::string movimenti() { return movimentiScritti(db()); }

    QPointer<TFormMovimentiInterni> f;
};

TEST_F(FinestraMovimentiInterniTest, RegistrataEOpzioniNascosteSenzaSpedizioni) {
    apri();
    EXPECT_TRUE(registroFinestre().haFinestra("TFormMovimentiInterni"));
    EXPECT_EQ(f->windowTitle(), "Movimenti Interni");
    EXPECT_EQ(f->actSalva->text(), "&Conferma Movimenti");
    EXPECT_TRUE(f->ckOpzioniAvanzate->isHidden());
    // Only transfers, loads and unloads are offered.
    for (const char* offerta : {"CA", "SC", "TR"}) EXPECT_GE(f->editCausale->findData(offerta), 0) << offerta;
    // XX has neither a direction nor a counterpart warehouse, so it is not in the box and findData
    // gives -1.
    EXPECT_LT(f->editCausale->findData("XX"), 0);
}

TEST_F(FinestraMovimentiInterniTest, TrasferimentoInseritoSalvatoERicaricato) {
    apri();
    nuovo("TR");
    EXPECT_EQ(f->editOperatore->currentData().toInt(), 7);   // the login's operator
    EXPECT_EQ(f->editCognomeOperatore->text(), "Rossi Anna");
    EXPECT_TRUE(f->editAlMagazzino->isEnabled());
    entra("ART", "5", "A", "B");
    entra("ART", "2", "A", "C");
    ASSERT_EQ(f->Righe().rowCount(), 2) << ultimoMessaggio().toStdString();
    EXPECT_EQ(f->gridMovimentiInterni->testoPiede("codice_articolo"), QString::fromUtf8("N° righe 2"));
    EXPECT_TRUE(f->DatiModificati());
    EXPECT_TRUE(f->editCodArticolo->text().isEmpty());   // entry cleared
    f->actSalva->trigger();
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_EQ(f->Stato(), fgIniziale);
    // Each transfer row becomes two movements, minus in the source and plus in the destination: 5
    // from A to B, then 2 from A to C. C can receive goods although it is not counted as stock.
    EXPECT_EQ(movimenti(), "A:-5@1 B:5@1 A:-2@2 C:2@2");
    const int id = f->Testata().idMovimento;
    EXPECT_EQ(f->edIDMovimento->text(), QString::number(id));
    EXPECT_TRUE(db().scalar<bool>("SELECT movimento_manuale FROM movimenti_interni WHERE id_movimento_interno = :id",
                                  {{"id", id}}));

    // Reloaded from the registry: two rows, both warehouses.
    f->ApriPerModifica({id});
    ASSERT_EQ(f->Righe().rowCount(), 2);
    EXPECT_EQ(f->Righe().at(1, "magazzino_destinazione").asString(), "C");
    EXPECT_EQ(f->editCausale->currentData().toString(), "TR");
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(FinestraMovimentiInterniTest, CambioCausaleRifiutatoRimetteLaPrecedente) {
    apri();
    nuovo("TR");
    entra("ART", "5", "A", "B");
    ASSERT_EQ(f->Righe().rowCount(), 1);

    // The answer is queued first because the question opens, and is answered, inside
    // setCurrentIndex.
    risposte().push(Dlg::No);
    f->editCausale->setCurrentIndex(f->editCausale->findData("SC"));
    EXPECT_EQ(ultimoMessaggio(), "Attenzione la nuova causale sara' applicata anche alle righe di movimenti gia' "
                                 "inserite, comfermi l'operazione?");
    // After No the combo box, the document and the row must still agree on TR; a box left on SC
    // would contradict the rows to be saved.
    EXPECT_EQ(f->editCausale->currentData().toString(), "TR");
    EXPECT_EQ(f->Testata().causale.codice, "TR");
    EXPECT_EQ(f->Righe().at(0, "magazzino_destinazione").asString(), "B");

    risposte().push(Dlg::Si);
    f->editCausale->setCurrentIndex(f->editCausale->findData("SC"));
    EXPECT_EQ(f->Testata().causale.codice, "SC");
    // An unload has no counterpart warehouse, so B is wiped from the row already entered. Saving
    // then writes the single movement of -5 in A, where TR would have added 5 in B.
    EXPECT_TRUE(f->Righe().value(0, "magazzino_destinazione").isNull());
    EXPECT_EQ(f->Righe().at(0, "codice_causale").asString(), "SC");
    EXPECT_FALSE(f->editAlMagazzino->isEnabled());
    f->actSalva->trigger();
    EXPECT_EQ(movimenti(), "A:-5@1");
}

TEST_F(FinestraMovimentiInterniTest, ControlliMostratiENienteAggiunto) {
    apri();
    nuovo("TR");
    // Each refusal has one cause: here the quantity is valid and the warehouses are equal, next
    // the warehouses are valid and the quantity is zero.
    entra("ART", "5", "A", "A");
    EXPECT_EQ(ultimoMessaggio(), "Il magazzino di provenienza non può essere uguale a quello di destinazione");
    entra("ART", "0", "A", "B");
    EXPECT_EQ(ultimoMessaggio(), "La quantità dell'articolo da movimentare non può essere nulla");
    EXPECT_EQ(f->Righe().rowCount(), 0);
}

TEST_F(FinestraMovimentiInterniTest, EliminaPortaSullUltimoManualeRimasto) {
    apri();
    QList<int> id;
    for (int i = 0; i < 2; ++i) {
        nuovo("CA");
        entra("ART", "1", "A");
        f->actSalva->trigger();
        id << f->Testata().idMovimento;
    }
    ASSERT_EQ(f->Testata().idMovimento, id[1]);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), "Eliminare movimenti selezionati?");
    // With the second document gone the form moves to the first one and loads its row.
    EXPECT_EQ(f->Testata().idMovimento, id[0]);
    EXPECT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 1);
    EXPECT_EQ(movimenti(), "A:1@1");
}

// The movement on screen was saved again by another station: "&Elimina" tells
// why it deletes nothing.
TEST_F(FinestraMovimentiInterniTest, EliminaDiUnMovimentoRisalvatoAltroveNonCancella) {
    apri();
    nuovo("CA");
    entra("ART", "1", "A");
    f->actSalva->trigger();
    const int id = f->Testata().idMovimento;
    // Only the note changes, from a second connection, while the form still holds the record as it
    // saved it. That is enough to refuse the deletion, even with the movements untouched.
    altraConnessione()->exec("UPDATE movimenti_interni SET note = 'altra' WHERE id_movimento_interno = :id",
                             {{"id", id}});
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimoMessaggio(), QString::fromUtf8("Impossibile Eliminare i movimenti a causa dell'errore:\r\n"
                                                   "Il record è stato modificato o eliminato da un altro utente"));
    EXPECT_EQ(f->Testata().idMovimento, id);
    EXPECT_EQ(movimenti(), "A:1@1");
}

TEST_F(FinestraMovimentiInterniTest, OpzioniAvanzateEsplodonoIlPrimoLivello) {
    QStringList chiesti;
    // Registered before the form opens: with the service present the check box is offered, without
    // it the box stays hidden.
    registroFinestre().registraServizio<TFormMovimentiInterni::FirmaOpzioniArticolo>(
        TFormMovimentiInterni::ServizioOpzioniArticolo, [&](QWidget*, const QString& codice) {
            chiesti << codice;
            TFormMovimentiInterni::OpzioniArticolo o;
            o.ok = true;
            o.esploso = true;
            o.quantita = Decimal(2);
            // NULL::integer gives the empty revision column an integer type; a bare NULL would
            // come out as text in PostgreSQL.
            o.primoLivello = db().query("SELECT 'COMP' AS codice_articolo, NULL::integer AS revisione_articolo,"
                                        " 'Componente' AS descrizione_articolo, 'PZ' AS codice_unita_misura,"
                                        " 6 AS quantita");
            return o;
        });
    apri();
    EXPECT_FALSE(f->ckOpzioniAvanzate->isHidden());
    nuovo("SC");
    f->ckOpzioniAvanzate->setChecked(true);
    entra("KIT", "2", "A");
    EXPECT_EQ(chiesti, QStringList{"KIT"});
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "codice_articolo").asString(), "COMP");
    // The 6 is taken as the service returns it: neither the 2 typed in nor o.quantita multiplies
    // it. The kit itself gets no row.
    EXPECT_EQ(f->Righe().at(0, "quantita_movimento").asDecimal(), Decimal(6));
}

TEST_F(FinestraMovimentiInterniTest, LottoDelPackingGiaInseritoNonRipetuto) {
    apri();
    nuovo("SC");
    // The drop takes its source warehouse from this field: COMP's default is A, yet the row ends
    // up with B.
    f->editDalMagazzino->setCurrentIndex(f->editDalMagazzino->findData("B"));
    PayloadRegistro p;
    p.registro = "FrameLottiInPacking";
    p.campiChiave = QStringList{"id_packing", "id_lotto_materiale"};
    RigaRegistro r;
    r.chiave = QVariantList{1, "40"};
    r.valori = QVariantMap{{"id_packing", 1}, {"id_lotto_materiale", "40"}};
    p.righe << r;
    EXPECT_TRUE(f->gridMovimentiInterni->rilascia(p));
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "codice_articolo").asString(), "COMP");
    // The payload carries no quantity; the 6 is lot 40's quantita_lotto.
    EXPECT_EQ(f->Righe().at(0, "quantita_movimento").asDecimal(), Decimal(6));
    EXPECT_EQ(f->Righe().at(0, "codice_magazzino").asString(), "B");
    // Clears the messages so far, so the one checked next can only come from the second drop.
    risposte().azzera();
    f->gridMovimentiInterni->rilascia(p);
    EXPECT_EQ(ultimoMessaggio(), "Attenzione lotto:40  gia' inserito!");
    EXPECT_EQ(f->Righe().rowCount(), 1);
}

TEST_F(FinestraMovimentiInterniTest, CalcolatoreGiacenze) {
    // One row must be left, A with 4: the 9 belongs to phase 10, B nets to zero and C is not
    // counted as stock.
    db().execScript("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase)"
                    " VALUES ('ART', 'A', 4, NULL), ('ART', 'A', 9, 10), ('ART', 'B', 2, NULL), ('ART', 'B', -2, NULL),"
                    " ('ART', 'C', 3, NULL)");
    apri();
    f->editCodArticolo->setText("ART");
    f->CaricaArticolo();
    EXPECT_EQ(f->editCalcoloArticolo->text(), "ART");
    EXPECT_EQ(f->editDalMagazzino->currentData().toString(), "A");   // the article's default warehouse
    f->btnCalcoloGiacenze->click();
    ASSERT_EQ(f->Giacenze().rowCount(), 1);
    EXPECT_EQ(f->Giacenze().at(0, "codice_magazzino").asString(), "A");
    EXPECT_EQ(f->Giacenze().at(0, "giacenza").asDecimal(), Decimal(4));
}

TEST_F(FinestraMovimentiInterniTest, ArticoloTracciatoLottiEAvvisoSottoscorta) {
    // Lots 50 and 51 hold 4 + 3 in the default warehouse A, against a minimum of 6. Lot 52 has its
    // 9 in B and a movement of zero in A, which covers a lot with movements there but no stock.
    db().execScript(
        "INSERT INTO classi_articolo (codice_classe_articolo, nome_classe_articolo, id_tipo_classe_articolo,"
        "  tracciabile) VALUES ('TRC', 'Tracciati', 0, true);"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
        "  magazzino_destinazione, quantita_minima) VALUES ('LOT', 'Lamiera', 'TRC', 'PZ', 'A', 6);"
        "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo)"
        "  VALUES (50, 'LOT'), (51, 'LOT'), (52, 'LOT');"
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_lotto_materiale)"
        "  VALUES ('LOT', 'A', 4, 50), ('LOT', 'A', 3, 51), ('LOT', 'B', 9, 52), ('LOT', 'A', 0, 52);");
    apri();
    nuovo("SC");
    f->editCodArticolo->setText("LOT");
    f->CaricaArticolo();
    EXPECT_EQ(f->cbLottoArticolo->count(), 2);   // lot 52 has nothing in the default warehouse
    EXPECT_EQ(f->GiacenzaLotti(), Decimal(7));
    EXPECT_TRUE(f->ImageWarning->isHidden());
    EXPECT_TRUE(f->cbLottoArticolo->isEnabled());
    EXPECT_TRUE(f->editSN->isReadOnly());

    f->editQuantita->setText("2");
    // No lot has been chosen for a traced article, so the row is refused. The article and the
    // quantity stay in the form, and filling in the lot is enough for the second attempt.
    f->btnInserisciMovimento->click();
    EXPECT_EQ(ultimoMessaggio(), "Errore: inserire SN o lotto per il codice articolo selezionato");
    EXPECT_EQ(f->Righe().rowCount(), 0);
    f->cbLottoArticolo->setEditText("50");
    f->btnInserisciMovimento->click();
    ASSERT_EQ(f->Righe().rowCount(), 1);
    EXPECT_EQ(f->Righe().at(0, "id_lotto_materiale").asInteger(), 50);
    // The row just entered is deducted before it is saved: 7 - 2 = 5, which is below 6 and brings
    // up the warning.
    EXPECT_EQ(f->GiacenzaLotti(), Decimal(5));
    EXPECT_FALSE(f->ImageWarning->isHidden());   // minimum 6 above what is left
}

}  // namespace

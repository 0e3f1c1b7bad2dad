/*
 * Drives the picking list window through its own widgets and actions, then checks the outcome in
 * the window's row sets and in the database. Dialogs are answered from the queue behind
 * risposte(), which also records every request, so an answer has to be pushed before the action
 * that asks for it. Picks, packings and files a test needs are mostly prepared first; apri() then
 * opens the window into f, and nothing may use f before that. The picking list under test has id
 * 1.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "shipping/RegistrazioniSpedizioni.h"
#include "shipping/picking/LetturePicking.h"
#include "shipping/picking/PickingListTestComune.h"
#include "shipping/picking/TFormGestionePickingList.h"
#include "shipping/picking/TFramePrelieviFile.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace Dlg = KvaMessageDialog;

namespace {

// The windows are registered by name in SetUp, because apri() asks the registry for the form by
// its class name. The database, its goods and helpers such as conta() and preleva() come from the
// base fixture.
class FinestraPickingListTest : public PickingListTest {
protected:
    void SetUp() override {
        PickingListTest::SetUp();
        registraFinestreCore();
        registraFinestreSpedizioni();
        // Answers and recorded requests start empty, so messaggi() holds only what the running
        // test caused.
        risposte().azzera();
    }
    void TearDown() override {
        // The window goes first, while the registry and the base fixture it was opened under still
        // exist. If it has already been destroyed the pointer is null and the delete does nothing.
        delete f.data();
        registroFinestre().azzera();
        PickingListTest::TearDown();
    }
    void apri() {
        // The cast gives null when the registry returns nothing or a form of another type, which
        // the next check reports.
        f = qobject_cast<TFormGestionePickingList*>(registroFinestre().apri("TFormGestionePickingList", nullptr));
        ASSERT_TRUE(f);
        // The register's loading is brought to its end here, so that the id checked next and the
        // rows read by the tests are there.
        f->frameRegistroPicking->CompletaCaricamento();
        ASSERT_EQ(f->IdPicking(), 1);
    }
    // The entry filled as a user types it, then "Inserisci".
    void inserisci(const QString& articolo, const QString& quantita, const QString& sn = {}) {
        // Setting text by program does not raise a line edit's editingFinished signal, so the two
        // article loads are called by hand, before quantity and serial number are filled in.
        f->editCodiceArticolo->setEditText(articolo);
        f->CaricaRevisioniArticolo();
        f->CaricaDatiArticolo();
        f->editQuantita->setText(quantita);
        f->editSN->setText(sn);
        // Qt ignores click() on a disabled button, so the insert does nothing unless "Inizio
        // Prelievo" was triggered before.
        f->btnInserisciRighe->click();
    }
    // Gives the first row with this article, or -1 when there is none. Tests look the row up by
    // article instead of relying on the grid's order.
    int rigaRighe(const QString& articolo) {
        for (int r = 0; r < f->Righe().rowCount(); ++r)
            if (f->Righe().at(r, "codice_articolo").asString() == articolo) return r;
        return -1;
    }
    // Texts of the requests recorded since the last azzera(), oldest first. Calling first() or
    // last() on the result needs at least one entry.
    QStringList messaggi() const {
        QStringList out;
        for (const auto& r : risposte().richieste()) out << r.testo;
        return out;
    }
    QPointer<TFormGestionePickingList> f;
};

}  // namespace

TEST_F(FinestraPickingListTest, DueClientiDueVociStessaLista) {
    apri();
    const RowSet& registro = f->frameRegistroPicking->GetQueryRegistro();
    ASSERT_EQ(registro.rowCount(), 2);
    EXPECT_EQ(registro.at(0, "id_picking_list").asInteger(), 1);
    EXPECT_EQ(registro.at(1, "id_picking_list").asInteger(), 1);
    // Sorted before comparing, since the order of the two customers' entries is not what is being
    // checked.
    QStringList clienti{registro.at(0, "codice_soggetto").asString(), registro.at(1, "codice_soggetto").asString()};
    clienti.sort();
    EXPECT_EQ(clienti, QStringList({"C1", "C2"}));
    f->frameRegistroPicking->FocalizzaRiga(1);
    EXPECT_EQ(f->IdPicking(), 1);
    EXPECT_EQ(f->editCodiceSoggetto->text(), "C1");   // the list's first row, whichever entry
    EXPECT_EQ(f->editIndirizzoDestinazione->text(), "Via Roma 1");
    EXPECT_EQ(f->Ordini().rowCount(), 2);

    // "Tipologia": executed lists leave the default view.
    f->btnTerminaPrelievo->trigger();
    EXPECT_FALSE(f->btnInizioPrelievo->isEnabled());
    EXPECT_TRUE(f->btnModificaPrelievo->isEnabled());
    f->btnRefreshPicking->trigger();
    // Index 1 still shows both entries of the finished list, index 0 shows neither. Each change of
    // filter needs CompletaCaricamento() before the rows are counted.
    f->editFiltroAvanzato->setCurrentIndex(1);
    f->frameRegistroPicking->CompletaCaricamento();
    EXPECT_EQ(f->frameRegistroPicking->GetQueryRegistro().rowCount(), 2);
    f->editFiltroAvanzato->setCurrentIndex(0);
    f->frameRegistroPicking->CompletaCaricamento();
    EXPECT_EQ(f->frameRegistroPicking->GetQueryRegistro().rowCount(), 0);
}

// Picking more than requested only warns: the 12 pieces are written anyway and show up as the
// row's picked quantity.
TEST_F(FinestraPickingListTest, InserimentoOltreLaRichiestaAvvisaESalva) {
    apri();
    EXPECT_FALSE(f->btnInserisciRighe->isEnabled());   // locked until "Inizio Prelievo"
    f->btnInizioPrelievo->trigger();
    ASSERT_TRUE(f->InserimentoAbilitato());
    f->gridRighePickingList->impostaRigaCorrente(rigaRighe("A"));
    inserisci("A", "12");
    EXPECT_EQ(f->editMagazzino->currentText(), "");   // the entry is emptied after the insert
    EXPECT_EQ(messaggi(), QStringList({picking::AvvisoQuantitaEccessiva}));
    // inserisci() sets no warehouse, so 'MA' in the written row was proposed by the window.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE codice_articolo = 'A'"
                    " AND quantita_da_prelevare = 12 AND codice_magazzino = 'MA'"),
              1);
    EXPECT_EQ(f->Righe().at(rigaRighe("A"), "quantita_prelevata").asDecimal(), Decimal(12));
    EXPECT_EQ(f->Prelievi().rowCount(), 1);

    // A double click proposes what is left of a row, whole numbers.
    f->RigaRigheDoppioClick(rigaRighe("B"));
    EXPECT_EQ(f->editCodiceArticolo->currentText(), "B");
    EXPECT_EQ(f->editQuantita->text(), "5");
    EXPECT_EQ(f->editDescrizione->text(), "Dado");
}

TEST_F(FinestraPickingListTest, SerialeConsegnatoRifiutato) {
    apri();
    f->btnInizioPrelievo->trigger();
    inserisci("S", "1", "2");
    // Checked with ASSERT because last() on an empty list is not allowed.
    ASSERT_FALSE(messaggi().isEmpty());
    EXPECT_EQ(messaggi().last(), "Errore: SN già consegnato");
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 0);
}

TEST_F(FinestraPickingListTest, EliminaPickingSpeditaPoiNonSpedita) {
    preleva("A", "3");
    const int packing = picking::CreaPacking(db(), 1, 12, "C1");
    spedisci(packing);
    apri();
    // The confirmation is answered with yes, so it is the shipment that stops the deletion and not
    // the user.
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(messaggi().last(), picking::ErroreConsegnaPicking);
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list"), 1);

    // Without its delivery note the packing no longer counts as shipped, and the same list can be
    // deleted.
    db().exec("UPDATE packing SET id_ddt_uscita = NULL");
    risposte().azzera();
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list"), 1);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM picking_list"), 0);
    // Deleting the list takes its packing along and brings the stock of A back to 100; the window
    // is left with no list selected, hence id 0 and an empty customer.
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 0);
    EXPECT_EQ(giacenza("A", "MA"), Decimal(100));
    EXPECT_EQ(f->editFiltroAvanzato->currentText(), "Tutti");
    EXPECT_EQ(f->IdPicking(), 0);
    EXPECT_TRUE(f->editCodiceSoggetto->text().isEmpty());
}

TEST_F(FinestraPickingListTest, EliminaPrelieviEPrelievoDallaFinestra) {
    preleva("A", "3");
    preleva("B", "2");
    picking::CreaPacking(db(), 1, 12, "C1");
    apri();
    // "Elimina Prelievo" asks; "No" and "Annulla" change nothing.
    f->gridElencoLotti->impostaRigaCorrente(0);
    // Either article may be in row 0, so its code is read from there and the messages and queries
    // below are built on it.
    const QString articolo = f->Prelievi().at(0, "codice_articolo").asString();
    for (int risposta : {Dlg::No, Dlg::Annulla}) {
        risposte().push(risposta);
        f->FrameNavBarGrigliaElencoLotti->nbiElimina->trigger();
        EXPECT_EQ(messaggi().last(), "Il prelievo selezionato per l'articolo " + articolo + "?");
        EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 2);
    }
    risposte().push(Dlg::Si);
    f->FrameNavBarGrigliaElencoLotti->nbiElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE codice_articolo = :a", {{"a", articolo}}), 0);
    EXPECT_EQ(f->Prelievi().rowCount(), 1);

    // "Elimina Prelievi" asks nothing.
    risposte().azzera();
    const QString altro = articolo == "A" ? "B" : "A";
    // The remaining pick belongs to the other article: if B was deleted above, this selects the
    // row of A.
    f->gridRighePickingList->impostaRigaCorrente(rigaRighe(altro));
    f->FrameNavBarGriglia1->nbiElimina->trigger();
    EXPECT_TRUE(messaggi().isEmpty()) << messaggi().join("|").toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 0);
    // Once its last pick is gone the packing goes too, and both stocks return to their starting
    // values.
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 0);
    EXPECT_EQ(giacenza("A", "MA"), Decimal(100));
    EXPECT_EQ(giacenza("B", "MA"), Decimal(50));
}

TEST_F(FinestraPickingListTest, CreaEliminaPackingDallaBarra) {
    preleva("A", "3");
    apri();
    f->gridRighePickingList->impostaRigaCorrente(rigaRighe("A"));
    f->nbiCreaPacking->trigger();
    const int packing = db().scalar<int>("SELECT id_packing FROM packing");
    EXPECT_FALSE(f->Prelievi().at(0, "id_packing").isNull());

    spedisci(packing);
    // A pick of the packing is made current, since the command works on the packing of the
    // selected pick.
    f->gridElencoLotti->impostaRigaCorrente(0);
    risposte().push(Dlg::Ok);
    f->nbiEliminaPacking->trigger();
    EXPECT_EQ(messaggi().last(), "La Packing " + QString::number(packing) + " è stata spedita");
    // The refusal must be shown once, not repeated.
    EXPECT_EQ(messaggi().count("La Packing " + QString::number(packing) + " è stata spedita"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 1);

    db().exec("UPDATE packing SET id_ddt_uscita = NULL");
    risposte().azzera();
    risposte().push(Dlg::Ok);
    f->nbiEliminaPacking->trigger();
    EXPECT_EQ(messaggi().first(), "Eliminare la Packing " + QString::number(packing));
    EXPECT_EQ(conta("SELECT count(*) FROM packing"), 0);
    // Deleting the packing keeps the pick and only clears its packing number.
    EXPECT_TRUE(f->Prelievi().at(0, "id_packing").isNull());
    risposte().azzera();
    f->nbiEliminaPacking->trigger();   // the unpacked group
    EXPECT_EQ(messaggi(), QStringList({"Attenzione: Packing non presente"}));
}

TEST_F(FinestraPickingListTest, FileTrascinatoSulleRighe) {
    const QString cartella = cartellaTemporanea() + "/files";
    QDir().mkpath(cartella);
    QFile file(cartella + "/lettore1.pl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line picks 1.5 of article A from MA, the second names a lot that does not exist,
    // the third packs what was picked. The bad line is reported without stopping the others, so
    // one packed pick results.
    file.write("ARA;1.5;MA\nLT77;3;MA\nPACKING\n");
    file.close();
    apri();
    f->framePrelievi->ImpostaCartella(cartella);
    f->gridRighePickingList->impostaRigaCorrente(rigaRighe("A"));
    f->ElaboraFilePrelievi("lettore1.pl");
    EXPECT_EQ(messaggi(), QStringList({"Il lotto 77 non esiste"}));
    EXPECT_EQ(f->Righe().at(rigaRighe("A"), "quantita_prelevata").asDecimal(), Decimal("1.5"));
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list WHERE id_packing IS NOT NULL"), 1);
    EXPECT_FALSE(f->Prelievi().at(0, "id_packing").isNull());
    f->ElaboraFilePrelievi("../lettore1.pl");   // not a plain name of the folder: nothing
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 1);

    // A single reading: recorded, or its reason shown and nothing written.
    risposte().azzera();
    EXPECT_TRUE(f->RegistraLettura("ARB", "MA", Decimal(2)));
    EXPECT_FALSE(f->RegistraLettura("LT77", "MA", Decimal(1)));
    ASSERT_EQ(messaggi().size(), 1);
    EXPECT_TRUE(messaggi().first().startsWith("Errore : ")) << messaggi().first().toStdString();
    // One pick from the file plus the reading of B make two; the refused lot added none.
    EXPECT_EQ(conta("SELECT count(*) FROM prelievi_x_picking_list"), 2);
}

TEST_F(FinestraPickingListTest, StampaPicking) {
    // The report template is stored in the database as the body of 'picking_list', where the print
    // is to find it.
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/picking_list.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('picking_list', :corpo)",
              {{"corpo", modello.readAll()}});
    // The company logo the data module keeps in its images folder heads the list.
    ASSERT_TRUE(QDir().mkpath(md().CartellaImmagini()));
    // The name is appended without a separator, so the folder path has to end with one.
    QFile logo(md().CartellaImmagini() + "logo.bmp");
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    // The odd size works as a mark: the PDF must hold exactly one image, and it must be 37x23.
    QImage(37, 23, QImage::Format_RGB32).save(&logo, "BMP");
    logo.close();
    preleva("K", "2");
    apri();
    const QString pdf = cartellaTemporanea() + "/picking.pdf";
    // The queued answer is a file path here, not a button: the preview writes its PDF there and
    // the text and images are read back from it.
    risposte().push(pdf);
    f->actStampa->trigger();
    ASSERT_FALSE(risposte().richieste().isEmpty());
    EXPECT_EQ(risposte().richieste().last().genere, "anteprima") << messaggi().join("|").toStdString();
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Picking List n° 1", "Alfa Srl", "RIF12", "RIF20", "Dado", "Kit (Esterno)"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    EXPECT_EQ(immaginiPdf(pdf), QStringList{"37x23"});
}

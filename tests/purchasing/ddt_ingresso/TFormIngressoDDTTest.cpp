#include "core/Dialoghi.h"
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/Immagini.h"
#include "core/grid/DelegatoCalcolato.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/MimeRegistro.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "masterdata/RegistrazioniAnagrafiche.h"
#include "masterdata/articoli/TFormArticoli.h"
#include "masterdata/articoli/TFrameMagazzinoArticolo.h"
#include "purchasing/RegistrazioniAcquisti.h"
#include "purchasing/ddt_ingresso/FrameNonConformitaDDT.h"
#include "purchasing/ddt_ingresso/IngressoDDT.h"
#include "purchasing/ddt_ingresso/RigheIngressoDDT.h"
#include "purchasing/ddt_ingresso/TFormIngressoDDT.h"
#include "purchasing/evasione/TFormEvadiRiga.h"
#include "purchasing/ingresso_materiali/TFormIngressoMaterialiDiretto.h"
#include "support/CellaGriglia.h"
#include "support/DbTest.h"
#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;
namespace idd = ingresso_ddt;

namespace {

// The fulfilment dialog as the note window drives it: what it was shown, and
// the quantity the user types.
class EvadiRigaIngressoRegistrato : public TFormEvadiRiga {
public:
    using TFormEvadiRiga::TFormEvadiRiga;
    int exec() override {
        titolo = windowTitle();
        proposta = editQtaEvadere->text();
        editQtaEvadere->setText(daEvadere);
        return EsitoOk;
    }
    static inline QString titolo, proposta, daEvadere;
};

// The non-conformity panel as the note window reaches it.
class NonConformitaDDTRegistrata : public QWidget, public FrameGestione, public FrameNonConformitaDDT {
public:
    using QWidget::QWidget;
    void caricaPer(const gestione::ChiaviRecord&) override {}
    bool modificato() const override { return false; }
    gestione::ParteSalvataggio parteSalvataggio() override {
        gestione::ParteSalvataggio p;
        p.nome = "non_conformita";
        p.scrivi = [](UnitOfWork&, gestione::ChiaviRecord& chiavi) {
            chiamate << "scrivi " + chiavi.value("id_ddt_ingresso").toString();
        };
        return p;
    }
    void CaricaNonConformita(int id) override { chiamate << "carica " + QString::number(id); }
    bool HaNonConformita() const override { return false; }
    void ProponiNonConformita(int) override {}
    bool HaRighe() const override { return false; }
    QVariant IdNcRilevataCorrente() const override { return {}; }
    QVariant IdRncCorrente() const override { return {}; }
    void ScartaModifiche() override {}
    void DimenticaRapporto() override {}
    void RicaricaListe() override {}
    static inline QStringList chiamate;
};

// Notes of F1 under causal CAR by operator 1: 500 "B1" with a row of 10 A1,
// 501 "B2" empty, 502 "B3" with rows A1, A2, A1. Order 101 of F1: lines A1 6,
// a service, A2 4.
class FormIngressoDDTTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        risposte().azzera();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino, magazzino_stoccaggio) VALUES"
            "  ('M1', 'Magazzino uno', true);"
            "INSERT INTO causali (codice_causale, descrizione_causale, carico_scarico, attivo_passivo)"
            "  VALUES ('CAR', 'Carico da fornitore', 'C', 'P');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, fornitore, soggetto_attivo)"
            "  VALUES ('F1', 'Fornitore Uno', true, true);"
            "INSERT INTO operatori (id_operatore, cognome_operatore, nome_operatore, in_servizio)"
            "  VALUES (1, 'Rossi', 'Mario', true);"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura,"
            "  bene_materiale, magazzino_destinazione) VALUES"
            "  ('A1', 'Vite M6', 'MP', 'PZ', true, 'M1'), ('A2', 'Dado M6', 'MP', 'PZ', true, 'M1'),"
            "  ('S1', 'Consulenza', 'MP', 'PZ', false, NULL);"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (101, 'F1');"
            "INSERT INTO ordini_fornitori_righe (id_ordine_fornitore, numero_riga, codice_articolo,"
            "  descrizione_aggiuntiva, codice_unita_misura, quantita, prezzo_unitario, stato_riga) VALUES"
            "  (101, 1, 'A1', 'Vite M6 zincata', 'PZ', 6, 2.5, 0),"
            "  (101, 2, 'S1', 'Consulenza annuale', 'PZ', 1, 100, 0),"
            "  (101, 3, 'A2', 'Dado M6', 'PZ', 4, 0.5, 0);"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_bolla, data_bolla, data_ricevimento, anno,"
            "  codice_soggetto, codice_causale, responsabile_carico, tipo_ingresso_materiali) VALUES"
            "  (500, 'B1', '2025-03-10', '2025-03-10 09:00', '2025', 'F1', 'CAR', 1, 0),"
            "  (501, 'B2', '2025-03-11', '2025-03-11 09:00', '2025', 'F1', 'CAR', 1, 0),"
            "  (502, 'B3', '2025-03-12', '2025-03-12 09:00', '2025', 'F1', 'CAR', 1, 0);"
            "INSERT INTO ddt_ingresso_righe (id_ddt_ingresso, numero_riga, codice_articolo, descrizione_articolo,"
            "  quantita, prezzo_unitario) VALUES"
            "  (500, 1, 'A1', 'Vite', 10, 2.5),"
            "  (502, 1, 'A1', 'Prima', 1, 1), (502, 2, 'A2', 'Seconda', 2, 1), (502, 3, 'A1', 'Terza', 3, 1);");
    }
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }
    static void apri(TFormIngressoDDT& f, int id) {
        f.setAttribute(Qt::WA_DeleteOnClose, false);
        f.PosizionaSuRecord("id_ddt_ingresso", id, 0);
        ASSERT_EQ(f.IdDDT(), id);
    }
    static PayloadRegistro trascinato(const QString& sorgente) {
        PayloadRegistro p;
        p.registro = sorgente;
        p.campiChiave = {"id_ordine_fornitore"};
        p.righe << RigaRegistro{{101}, {{"id_ordine_fornitore", 101}}};
        return p;
    }
    QStringList messaggi() const {
        QStringList testi;
        for (const RichiestaDialogo& r : risposte().richieste()) testi << r.testo;
        return testi;
    }
    int conta(const TestoSql& sql) { return db().scalar<int>(sql); }
};

// An order dragged onto a note that has none of it adds its material lines
// and reports the service; dragged again, or one of its lines, nothing is added.
TEST_F(FormIngressoDDTTest, OrdineTrascinatoUnaVolta) {
    TFormIngressoDDT f;
    apri(f, 501);
    ASSERT_EQ(f.OrdiniFornitore().rowCount(), 1);
    f.gridOrdini->impostaRigaCorrente(0);
    ASSERT_TRUE(f.rilascioRighe(trascinato("gridOrdini"), -1));
    ASSERT_EQ(f.Righe().rowCount(), 2);
    EXPECT_EQ(f.Righe().at(1, "codice_articolo").asString(), "A2");
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "S1 Consulenza annuale\n" + idd::MessaggioNonBeneMateriale);
    EXPECT_EQ(risposte().richieste().last().tipo, Dlg::TipoErrore);
    EXPECT_EQ(f.Stato(), fgInEdit);

    f.rilascioRighe(trascinato("gridOrdini"), -1);
    f.gridRigheOrdine->impostaRigaCorrente(0);
    f.rilascioRighe(trascinato("gridRigheOrdine"), -1);
    EXPECT_EQ(messaggi().mid(1), (QStringList{idd::MessaggioOrdineGiaPresente, idd::MessaggioOrdineGiaPresente}));
    EXPECT_EQ(f.Righe().rowCount(), 2);
}

// A line of 6 dropped on the row of 10 of its article: the dialog proposes
// 6; 12 is refused, 6 gives a linked row of 6 and an unlinked row of 4.
TEST_F(FormIngressoDDTTest, RigaOrdineEvadeLaRigaCorrente) {
    registroFinestre().registraFinestra("TFormEvadiRiga",
                                        [](QWidget* owner) { return new EvadiRigaIngressoRegistrato(owner); });
    TFormIngressoDDT f;
    apri(f, 500);
    f.gridRighe->impostaRigaCorrente(0);
    f.gridOrdini->impostaRigaCorrente(0);
    ASSERT_EQ(f.RigheOrdine().at(0, "numero_riga").asInteger(), 1);
    f.gridRigheOrdine->impostaRigaCorrente(0);

    EvadiRigaIngressoRegistrato::daEvadere = "12";
    risposte().push(Dlg::Si);
    EXPECT_THROW(f.EvadiRigaOrdine(), EKvaValidation);
    EXPECT_EQ(EvadiRigaIngressoRegistrato::titolo, "Evadi Riga Ordine Fornitore");
    EXPECT_EQ(EvadiRigaIngressoRegistrato::proposta, "6");
    EXPECT_EQ(risposte().richieste().last().testo, idd::DomandaAggiornaRiga);
    EXPECT_EQ(f.Righe().rowCount(), 1);
    EXPECT_EQ(f.Righe().at(0, "quantita").asDecimal(), Decimal(10));

    EvadiRigaIngressoRegistrato::daEvadere = "6";
    risposte().push(Dlg::Si);
    f.EvadiRigaOrdine();
    ASSERT_EQ(f.Righe().rowCount(), 2);
    EXPECT_EQ(f.Righe().at(0, "quantita").asDecimal(), Decimal(6));
    EXPECT_EQ(f.Righe().at(0, "id_ordine_fornitore").asInteger(), 101);
    EXPECT_EQ(f.Righe().at(1, "quantita").asDecimal(), Decimal(4));
    EXPECT_TRUE(f.Righe().value(1, "id_ordine_fornitore").isNull());
    EXPECT_EQ(f.Righe().at(1, "numero_riga").asInteger(), 2);
}

// A row typed in the grid: the article fills it, the quantity takes the
// supplier's break for it.
TEST_F(FormIngressoDDTTest, RigaDigitataNellaGriglia) {
    db().execScript(
        "INSERT INTO articoli_x_fornitore (codice_articolo, codice_soggetto, codice_marca, codice_articolo_fornitore)"
        "  VALUES ('A2', 'F1', 'ND', 'FD6');"
        "INSERT INTO listini_x_articoli_fornitore (codice_articolo, codice_soggetto, codice_marca, quantita_da,"
        "  prezzo_fornitore, sconto_fornitore) VALUES ('A2', 'F1', 'ND', 1, 0.5, 0), ('A2', 'F1', 'ND', 10, 0.4, 5);");
    TFormIngressoDDT f;
    apri(f, 501);
    f.show();
    f.FrameNavBarGrigliaRighe->nbiAggiungi->trigger();
    ASSERT_EQ(f.Righe().rowCount(), 1);
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "codice_articolo", "A2"));
    EXPECT_EQ(f.Righe().at(0, "descrizione_articolo").asString(), "Dado M6");
    EXPECT_EQ(f.Righe().at(0, "codice_unita_misura").asString(), "PZ");
    EXPECT_EQ(f.Righe().at(0, "magazzino_destinazione").asString(), "M1");
    EXPECT_EQ(f.Righe().at(0, "codice_articolo_fornitore").asString(), "FD6");
    EXPECT_EQ(f.Righe().at(0, "prezzo_unitario").asDecimal(), Decimal("0.5"));
    EXPECT_EQ(f.Righe().at(0, "numero_riga").asInteger(), 1);
    ASSERT_TRUE(cellaGriglia::digita(f.gridRighe, 0, "quantita", "10"));
    EXPECT_EQ(f.Righe().at(0, "quantita").asDecimal(), Decimal(10));
    EXPECT_EQ(f.Righe().at(0, "prezzo_unitario").asDecimal(), Decimal("0.4"));
    EXPECT_EQ(f.Righe().at(0, "sconto1").asDecimal(), Decimal(5));
    EXPECT_EQ(f.Stato(), fgInEdit);

    // Tab in "Q.tà" of the last row appends one; an article dragged from the
    // registry fills it.
    f.gridRighe->vista()->setCurrentIndex(f.gridRighe->indiceVista(0, f.gridRighe->modello()->colonnaDi("quantita")));
    QTest::keyClick(f.gridRighe->vista(), Qt::Key_Tab);
    ASSERT_EQ(f.Righe().rowCount(), 2);
    f.FrameRegistroSpallaArticoli->CompletaCaricamento();
    EXPECT_EQ(f.FrameRegistroSpallaArticoli->GetQueryRegistro().rowCount(), 3);
    PayloadRegistro p;
    p.registro = f.FrameRegistroSpallaArticoli->objectName();
    p.campiChiave = {"codice_articolo"};
    p.righe << RigaRegistro{{"A1"}, {{"codice_articolo", "A1"}}};
    ASSERT_TRUE(f.rilascioRighe(p, -1));
    ASSERT_EQ(f.Righe().rowCount(), 2);
    EXPECT_EQ(f.Righe().at(1, "codice_articolo").asString(), "A1");
    EXPECT_EQ(f.Righe().at(1, "numero_riga").asInteger(), 2);
}

// Deleting the second of three rows through the bar renumbers the third,
// and the save stores 1 and 2.
TEST_F(FormIngressoDDTTest, EliminaRigaRinumera) {
    TFormIngressoDDT f;
    apri(f, 502);
    f.gridRighe->impostaRigaCorrente(1);
    risposte().push(Dlg::Si);
    f.FrameNavBarGrigliaRighe->nbiElimina->trigger();
    ASSERT_EQ(f.Righe().rowCount(), 2);
    EXPECT_EQ(f.Righe().at(1, "numero_riga").asInteger(), 2);
    EXPECT_EQ(f.Righe().at(1, "descrizione_articolo").asString(), "Terza");
    EXPECT_EQ(f.UltimoNumeroRiga(), 2);
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 502"
                    " AND ((numero_riga = 1 AND descrizione_articolo = 'Prima')"
                    "   OR (numero_riga = 2 AND descrizione_articolo = 'Terza'))"),
              2);
}

// "Ingressa e Chiudi DdT" closes the note: the caption says it is read only
// and "Apri DdT" is offered.
TEST_F(FormIngressoDDTTest, ChiusaInSolaLettura) {
    TFormIngressoDDT f;
    apri(f, 500);
    EXPECT_FALSE(f.windowTitle().endsWith(" Sola Lettura"));
    EXPECT_TRUE(f.actIngressaEChiudi->isEnabled());
    risposte().push(Dlg::Si);
    f.actIngressaEChiudi->trigger();
    EXPECT_TRUE(f.BollaChiusa()) << messaggi().join(" | ").toStdString();
    EXPECT_TRUE(f.windowTitle().endsWith(" Sola Lettura")) << f.windowTitle().toStdString();
    EXPECT_TRUE(f.actApriDDT->isEnabled());
    EXPECT_FALSE(f.actIngressaEChiudi->isEnabled());
    EXPECT_FALSE(f.actChiudiDDT->isEnabled());
    EXPECT_TRUE(messaggi().contains(idd::AvvisoChiuso("B1")));
}

// A note with receipts is deleted only after the second question, with its
// movements.
TEST_F(FormIngressoDDTTest, EliminaNotaConIngressi) {
    db().execScript(
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_ingresso)"
        "  VALUES ('A1', 'AI00', 10, 500), ('A1', 'AI00', -4, 500), ('A1', 'M1', 4, 500);");
    TFormIngressoDDT f;
    apri(f, 500);
    risposte().push(Dlg::Si);
    risposte().push(Dlg::Annulla);
    f.actElimina->trigger();
    EXPECT_EQ(risposte().richieste().last().testo,
              "Sono stati effettuati ingressi per il DDT, confermare Eliminazione DDT N°B1?");
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = 500"), 1);

    risposte().push(Dlg::Si);
    risposte().push(Dlg::Si);
    f.actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = 500"), 0);
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 500"), 0);
    EXPECT_EQ(risposte().richieste().last().testo, idd::AvvisoEliminazioneEffettuata);
}

// Another station closed the note the window shows: "Chiudi Ddt" is refused
// as closed, writes nothing, and the window shows the note as it is now.
TEST_F(FormIngressoDDTTest, ChiusuraDiUnAltraStazioneRifiutata) {
    TFormIngressoDDT f;
    apri(f, 500);
    idd::ChiudiDDT(*altraConnessione(), 500, nullptr, idd::TipoDDTIngresso.leggiVersione(db(), QVariant(500)));
    risposte().push(Dlg::Si);
    f.actChiudiDDTExecute();
    EXPECT_TRUE(messaggi().contains(idd::ErroreDDTChiuso)) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM movimenti_magazzino WHERE id_ddt_ingresso = 500 AND codice_causale = '998'"),
              1);
    EXPECT_TRUE(f.BollaChiusa());
    EXPECT_TRUE(f.windowTitle().endsWith(" Sola Lettura")) << f.windowTitle().toStdString();
}

// A save over a note another station changed since the window read it is
// refused; the window reads the note again, and saves from that copy. A
// receipt window that changed the note calls RicaricaDDT, which takes the
// new version too.
TEST_F(FormIngressoDDTTest, SalvataggioSuUnaCopiaSuperata) {
    TFormIngressoDDT f;
    apri(f, 500);
    altraConnessione()->exec("UPDATE ddt_ingresso SET note = 'altra stazione' WHERE id_ddt_ingresso = 500");
    f.Righe().setValue(0, "quantita", 12);
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 500 AND quantita = 10"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso WHERE id_ddt_ingresso = 500 AND note = 'altra stazione'"), 1);
    EXPECT_EQ(f.Righe().at(0, "quantita").asDecimal(), Decimal(10));
    EXPECT_EQ(f.Testata().at(0, "note").asString(), "altra stazione");

    altraConnessione()->exec("UPDATE ddt_ingresso SET tipo_ingresso_materiali = 1 WHERE id_ddt_ingresso = 500");
    f.RicaricaDDT(500);
    f.Righe().setValue(0, "quantita", 12);
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(f.Stato(), fgIniziale) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(conta("SELECT count(*) FROM ddt_ingresso_righe WHERE id_ddt_ingresso = 500 AND quantita = 12"), 1);
}

// A note another station deleted meanwhile: the delete is refused with the
// framework's message and the window leaves the note (the registry shows
// another).
TEST_F(FormIngressoDDTTest, EliminaNotaGiaEliminata) {
    TFormIngressoDDT f;
    apri(f, 500);
    altraConnessione()->exec("DELETE FROM ddt_ingresso WHERE id_ddt_ingresso = 500");
    risposte().push(Dlg::Si);
    f.actElimina->trigger();
    EXPECT_NE(f.IdDDT(), 500);
    EXPECT_FALSE(messaggi().contains(idd::AvvisoEliminazioneEffettuata)) << messaggi().join(" | ").toStdString();
    EXPECT_EQ(messaggi().filter("eliminato da un altro utente").size(), 1) << messaggi().join(" | ").toStdString();
}

// A receipt from the receipt window on the focused line names the note's
// row it receives, so the closing values it and the row cannot be deleted.
TEST_F(FormIngressoDDTTest, RicevimentoDallaFinestraNominaLaRiga) {
    TFormIngressoMaterialiDiretto r;
    r.setAttribute(Qt::WA_DeleteOnClose, false);
    r.setProperty("DaAreaIngresso", true);
    r.ApriPerModifica({502});
    ASSERT_EQ(r.Righe().rowCount(), 2);
    ASSERT_EQ(r.Righe().at(1, "codice_articolo").asString(), "A2");
    r.gridRighe->impostaRigaCorrente(1);
    r.editQuantita->setValue(2);
    r.editMagazzini->setCurrentIndex(r.editMagazzini->findData("M1"));
    r.btnInserisciRigheClick();
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(DISTINCT coalesce(riga_documento::text, 'nessuna'), ' ')"
                                   " FROM movimenti_magazzino WHERE id_ddt_ingresso = 502"),
              "2")
        << messaggi().join(" | ").toStdString();
    EXPECT_TRUE(idd::RigaConIngressi(db(), 502, 2, "A2"));
}

// With non-conformity management the panel is the registered frame, loaded
// with the note and saved after it.
// With no note in the registry the initial state closes header and rows and
// disables "Ingresso Materiali" and "Apri DdT"; a listed note stays shown.
TEST_F(FormIngressoDDTTest, StatoInizialeARegistroVuotoChiudeLaNota) {
    TFormIngressoDDT f;
    apri(f, 500);
    ASSERT_FALSE(f.Righe().isEmpty());
    f.SetStato(fgIniziale);
    EXPECT_FALSE(f.Testata().isEmpty());
    EXPECT_TRUE(f.editTipologia->isEnabled());

    // "DdT Chiusi" lists nothing: every note of the fixture is open.
    ASSERT_EQ(db().scalar<int>("SELECT count(*) FROM ddt_ingresso WHERE bolla_chiusa"), 0);
    f.editTipologia->setCurrentIndex(f.editTipologia->findText("DdT Chiusi"));
    f.FrameRegistroSpallaDDT->CompletaCaricamento();
    ASSERT_TRUE(f.FrameRegistroSpallaDDT->GetQueryRegistro().isEmpty());
    f.actIngressoMateriali->setEnabled(true);
    f.actApriDDT->setEnabled(true);
    f.SetStato(fgIniziale);
    EXPECT_TRUE(f.Testata().isEmpty());
    EXPECT_TRUE(f.Righe().isEmpty());
    EXPECT_EQ(f.IdDDT(), 0);
    EXPECT_FALSE(f.actIngressoMateriali->isEnabled());
    EXPECT_FALSE(f.actApriDDT->isEnabled());
}

TEST_F(FormIngressoDDTTest, PannelloNonConformitaDopoLaNota) {
    md().GestioneNC = true;
    NonConformitaDDTRegistrata::chiamate.clear();
    registroFinestre().registraFrame("TFrameNonConformitaDDT",
                                     [](QWidget* parent) { return new NonConformitaDDTRegistrata(parent); });
    TFormIngressoDDT f;
    ASSERT_TRUE(f.NonConformita());
    QStringList parti;
    for (const auto& p : f.Salvataggio().parti()) parti << p.nome;
    EXPECT_EQ(parti, (QStringList{"ddt_ingresso", "non_conformita"}));
    apri(f, 500);
    f.Righe().setValue(0, "quantita", 12);
    f.ImpostaDatiModificati();
    f.actSalva->trigger();
    EXPECT_EQ(NonConformitaDDTRegistrata::chiamate.mid(NonConformitaDDTRegistrata::chiamate.indexOf("carica 500")),
              (QStringList{"carica 500", "scrivi 500", "carica 500"}));
}

// With the window registered, the DDT button of an article's stock tab shows
// and opens the note of the focused movement.
TEST_F(FormIngressoDDTTest, PulsanteDDTDelMagazzinoArticolo) {
    db().execScript(
        "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, id_ddt_ingresso,"
        "  data_e_ora, codice_causale) VALUES ('A1', 'M1', 10, 502, '2025-03-12 09:00', 'CAR');");
    registraFinestreAnagrafiche();
    registraFinestreAcquisti();
    QPointer<TFormArticoli> a = qobject_cast<TFormArticoli*>(registroFinestre().apri("TFormArticoli", nullptr));
    ASSERT_TRUE(a);
    a->FrameRegistroArticoli->RicaricaEPosiziona("codice_articolo", "A1");
    a->tcArticoli->setCurrentWidget(a->pagina("Magazzino"));
    TFrameMagazzinoArticolo* p = a->frameMagazzino;
    ASSERT_TRUE(p->Caricato());
    p->btnMovimenti->click();
    ASSERT_FALSE(p->btnApriDDTIngresso->isHidden());
    p->btnApriDDTIngresso->click();
    const QList<QWidget*> aperte = registroFinestre().aperte("TFormIngressoDDT");
    ASSERT_EQ(aperte.size(), 1) << messaggi().join(" | ").toStdString();
    auto* ddt = qobject_cast<TFormIngressoDDT*>(aperte.first());
    EXPECT_EQ(ddt->IdDDT(), 502);
    EXPECT_EQ(ddt->Righe().rowCount(), 3);
    delete ddt;
    delete a.data();
}

// "Raggruppa Per Articolo": "Stato" is an icon beside its name, one per
// state, and none where the receipt is neither right nor a discordance.
TEST_F(FormIngressoDDTTest, StatoPerArticoloComeIcona) {
    QStyle* s = QApplication::style();
    struct Caso {
        const char* ricevuta;
        bool chiusa;
        const char* stato;
        QIcon icona;
    };
    for (const Caso& c : {Caso{"10", false, "Ingresso Corretto", immagini::Condivisa(immagini::Completato)},
                          Caso{"8", true, "Discordanza Negativa", s->standardIcon(QStyle::SP_MessageBoxCritical)},
                          Caso{"12", false, "Discordanza Positiva", immagini::Condivisa(immagini::Attenzione)},
                          Caso{"8", false, "", QIcon()}}) {
        db().exec("DELETE FROM movimenti_magazzino");
        db().exec("UPDATE ddt_ingresso SET bolla_chiusa = :chiusa WHERE id_ddt_ingresso = 500", {{"chiusa", c.chiusa}});
        db().exec("INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento,"
                  "  id_ddt_ingresso) VALUES ('A1', 'M1', :ricevuta, 500)",
                  {{"ricevuta", QVariant::fromValue(Decimal(c.ricevuta))}});
        TFormIngressoDDT f;
        apri(f, 500);
        ASSERT_TRUE(f.rbRaggruppaPerArticolo->isEnabled()) << "a stored note opens with its views";
        f.rbRaggruppaPerArticolo->click();
        ASSERT_EQ(f.RaggruppamentoArticolo().rowCount(), 1);
        auto* vista = f.gridPerArticolo->vista();
        auto* d = dynamic_cast<DelegatoCalcolato*>(
            vista->itemDelegateForColumn(f.gridPerArticolo->modello()->colonnaDi("stato")));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->Testo(0), c.stato) << c.ricevuta;
        EXPECT_EQ(d->Icona(0).isNull(), c.icona.isNull()) << c.stato;
        if (!c.icona.isNull()) {
            EXPECT_EQ(d->Icona(0).pixmap(16).toImage(), c.icona.pixmap(16).toImage()) << c.stato;
        }
    }
}

}  // namespace

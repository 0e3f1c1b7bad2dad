/*
 * Drives the job order window through its own actions and fields, then checks the messages shown,
 * the window's row sets and the database. The fixture registers the production windows and puts
 * recording frames in place of the bill of materials and the shop-floor work. A test seeds its
 * rows, opens the window with apri(), moves to a record with vaiA() and triggers actions. Message
 * boxes are answered from a queue, so the answers must be pushed before the trigger that asks for
 * them. A second connection plays another workstation where concurrent saves matter.
 */
#include "core/Dialoghi.h"
#include "core/FrameGestione.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/Stili.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/allegati/RegistrazioniAllegati.h"
#include "core/allegati/TFrameAllegati.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/KvaRowSetModel.h"
#include "core/grid/MimeRegistro.h"
#include "db/Errors.h"
#include "production/RegistrazioniProduzione.h"
#include "production/commesse/Commesse.h"
#include "production/commesse/CommesseTestComune.h"
#include "production/commesse/FrameLavorazioni.h"
#include "production/commesse/Staccati.h"
#include "production/commesse/TFormCommesse.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace Dlg = KvaMessageDialog;

// The BOM frame as the window sees it, recording what it is asked.
class DistintaRegistrata : public QWidget, public FrameGestione {
    Q_OBJECT
    Q_PROPERTY(bool DistintaModificata READ modificato)
public:
    explicit DistintaRegistrata(QWidget* parent) : QWidget(parent) {}
    // Q_INVOKABLE puts the method in the meta-object, where it can be called by name. Name and
    // parameter types must then stay as they are, since a mismatch in such a call shows up at run
    // time and not when compiling.
    Q_INVOKABLE void ImpostaDistinta(int tipo, const QString& codice, int revisione) {
        chiamate << QString("Imposta %1 %2 %3").arg(tipo).arg(codice).arg(revisione);
    }
    Q_INVOKABLE void CaricaDistinta(const QString& codice, int revisione, bool solaLettura) {
        chiamate << QString("Carica %1 %2 %3").arg(codice).arg(revisione).arg(solaLettura);
    }
    void caricaPer(const gestione::ChiaviRecord&) override {}
    // Reports no changes of its own, so when a test sees DatiModificati() true, the cause lies in
    // the window's own data.
    bool modificato() const override { return false; }
    gestione::ParteSalvataggio parteSalvataggio() override { return {}; }
    // Static because a factory creates the frame inside the window, and a test can read or clear
    // the calls without looking for the instance. SetUp empties it, so calls do not carry over
    // between tests.
    static inline QStringList chiamate;
signals:
    // Tests emit this themselves to play a phase being deleted in the bill of materials.
    void faseEliminata(int fase);
};

// The shop-floor work frame; SalvaBolle fails when asked to.
class LavorazioniRegistrate : public QWidget, public FrameLavorazioni {
    Q_OBJECT
public:
    explicit LavorazioniRegistrate(QWidget* parent) : QWidget(parent) {}
    void Inizializza() override {}
    void CaricaLavorazioni(bool perBolla, const QString& codice) override {
        chiamate << QString("Carica %1 %2").arg(perBolla).arg(codice);
    }
    void AggiornaBolle() override { chiamate << "AggiornaBolle"; }
    // The call is noted before the throw, so a failing save still leaves its trace. The exception
    // rises into the window's save, which must then undo what it has already written.
    void SalvaBolle() override {
        chiamate << "SalvaBolle";
        if (guasto) throw EKvaValidation("Lavorazione non valida");
    }
    void AggiornaDopoAvanzamento() override { proponiChiusura(); }
    QString AreaScelta() const override { return {}; }
    bool TutteLeAttivita() const override { return true; }
    void ImpostaAltezzaPannelloLavorazioni(int) override {}
    static inline QStringList chiamate;
    // Switched on in the middle of a test, once the frame exists. SetUp clears it again, so a test
    // that ends early does not make the saves of the next one fail.
    static inline bool guasto = false;
};

namespace {

// Opens no window in SetUp: tests seed their rows first and then call apri(), so the window loads
// them. Tests about changes made elsewhere write to the database after that call on purpose.
class FinestraCommesseTest : public CommesseDbTest {
protected:
    void SetUp() override {
        CommesseDbTest::SetUp();
        DistintaRegistrata::chiamate.clear();
        LavorazioniRegistrate::chiamate.clear();
        LavorazioniRegistrate::guasto = false;
        registraFinestreProduzione();
        // These names are the keys under which the window gets its frames, so the registration has
        // to come before apri().
        registroFinestre().registraFrame("TFrameDistintaBase", [](QWidget* p) { return new DistintaRegistrata(p); });
        registroFinestre().registraFrame("TFrameLavorazioni", [](QWidget* p) { return new LavorazioniRegistrate(p); });
    }
    void TearDown() override {
        // The pointer is null if no window was opened or the test deleted it, and deleting null
        // does nothing. The window must go before the registry is emptied and the database is
        // taken down.
        delete f.data();
        registroFinestre().azzera();
        CommesseDbTest::TearDown();
    }
    // Opens the window through the registry, as the program does, and finishes loading the list so
    // that tests see all its rows. The ASSERT leaves just this helper: a test goes on after a
    // failure here.
    void apri() {
        f = qobject_cast<TFormCommesse*>(registroFinestre().apri("TFormCommesse", nullptr));
        ASSERT_TRUE(f);
        f->frameRegistroCommesse->CompletaCaricamento();
    }
    // The status filter is changed first, because under the default one an order without tickets
    // is not listed and could not be reached. The list is then loaded to the end before the move,
    // and the code field confirms that the record arrived.
    void vaiA(const QString& codice) {
        f->cbFiltroStatoCommesse->setCurrentIndex(0);
        f->frameRegistroCommesse->CompletaCaricamento();
        f->PosizionaSuRecord("codice_commessa", codice);
        ASSERT_EQ(f->edCodiceCommessa->text(), codice);
    }
    // Text of the latest message, or an empty text if there was none. Requests pile up until
    // azzera(), so a test clears them before the step whose message it wants to check.
    QString ultimo() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }
    // -9 says that no message was shown, so a check against an expected type fails instead of
    // reading an empty list.
    int ultimoTipo() const { return risposte().richieste().isEmpty() ? -9 : risposte().richieste().last().tipo; }
    // Builds what a drag from the article registry delivers. The revision is a QVariant so that a
    // test can pass none at all; description, warehouse and note are those of ASS whatever the
    // code.
    PayloadRegistro articolo(const QString& codice, const QVariant& revisione) const {
        PayloadRegistro p;
        p.registro = f->frameRegistroArticoli->objectName();
        p.campiChiave = {"codice_articolo", "revisione_articolo"};
        RigaRegistro r;
        r.chiave = {codice, revisione};
        r.valori = {{"codice_articolo", codice}, {"revisione_articolo", revisione}, {"descrizione_articolo", "Assieme"},
                    {"magazzino_destinazione", "WP03"}, {"note", "Note ASS"}, {"genera_sn", false}};
        p.righe << r;
        return p;
    }
    // The new job order gets its total and dates.
    void completa(const char* quantita = "10") {
        // A reference to the window's own row set: the values go in directly, without passing
        // through the fields and their checks.
        RowSet& c = f->Commessa();
        c.setValue(0, "quantita_totale", QVariant::fromValue(Decimal(quantita)));
        c.setValue(0, "data_avvio_previsto", QDateTime(QDate(2026, 3, 2), QTime()));
        c.setValue(0, "data_chiusura_prevista", QDateTime(QDate(2026, 3, 20), QTime()));
    }

    // Becomes null by itself when the window is deleted, which lets a test delete it halfway, open
    // another and still leave TearDown correct.
    QPointer<TFormCommesse> f;
};

TEST_F(FinestraCommesseTest, NuovaCommessaNumeroCategorieDistintaERitentativo) {
    apri();
    f->actNuovo->trigger();
    EXPECT_EQ(f->labelFiltro->text(), "Commessa n°");
    // An article without revision is refused.
    risposte().azzera();
    f->rilascioArticolo(articolo("ASS", QVariant()));
    EXPECT_EQ(ultimo(), "Impossibile assegnare un Articolo\rsenza Distinta Base");
    // Revision 0 is a valid revision; what is refused above is the null one.
    ASSERT_TRUE(f->rilascioArticolo(articolo("ASS", 0)));
    EXPECT_TRUE(f->DatiModificati());
    risposte().azzera();
    // Without a quantity the save must stop before it writes anything, so the categories table is
    // still empty afterwards.
    f->actSalva->trigger();
    EXPECT_EQ(ultimo(), "Inserire quantità commessa");
    EXPECT_EQ(conta("SELECT count(*) FROM categorie_lavorazioni_x_commessa", ""), 0);

    completa();
    EXPECT_EQ(f->Commessa().at(0, "note_commessa").asString(), "Note ASS");
    // The first save fails inside its unit of work (a refused row): number and categories stay.
    db().execScript("CREATE FUNCTION rifiuta() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
                    " RAISE EXCEPTION 'rifiutata'; END $$;"
                    "CREATE TRIGGER rifiuta BEFORE INSERT ON commesse FOR EACH ROW EXECUTE FUNCTION rifiuta();");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(f->DatiModificati());
    const QString numero = f->Commessa().at(0, "codice_commessa").asString();
    // The number is the year followed by a five-digit counter: the first order of 2026 would be
    // 2026 * 100000 + 1 = 202600001.
    EXPECT_EQ(numero, QString::number(QDate::currentDate().year() * 100000 + 1));
    // Number and categories are written outside the unit of work that fails: the two category rows
    // are there while the order itself is not.
    EXPECT_EQ(conta("SELECT count(*) FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = :c", numero), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", numero), 0);

    db().exec("DROP TRIGGER rifiuta ON commesse");
    risposte().azzera();
    // The second attempt has to reuse the number already given, not draw another.
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    EXPECT_EQ(f->edCodiceCommessa->text(), numero);
    // The registry's default filter lists open job orders with tickets; the new one stays listed and focused.
    auto* registro = f->frameRegistroCommesse;
    EXPECT_EQ(registro->GetQueryRegistro().at(registro->RigaCorrente(), "codice_commessa").asString(), numero);
    // Still two rows, not four: the retry must accept the categories that the failed attempt left
    // behind.
    EXPECT_EQ(conta("SELECT count(*) FROM categorie_lavorazioni_x_commessa WHERE codice_commessa = :c"
                    " AND tempo_standard = 0 AND NOT chiusa", numero),
              2);
    // The revision's BOM was copied though the BOM page was never shown.
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c", numero), 2);
    EXPECT_EQ(conta("SELECT count(*) FROM articoli_x_commessa WHERE codice_commessa = :c", numero), 2);
    // Calling get_next_id draws a number itself, and the remainder drops the year. Getting 2
    // proves that the two save attempts used up just number 1.
    EXPECT_EQ(db().scalar<int>("SELECT get_next_id('id_commessa', :a)", {{"a", QDate::currentDate().year()}}) % 100000,
              2);
    EXPECT_EQ(f->Stato(), fgIniziale);
    EXPECT_TRUE(f->edQuantitaTotale->isReadOnly());
}

// A code typed in "Codice Articolo" and confirmed with Tab or Enter runs the
// checks and fills of a drop from "Registro Articoli", on the code's newest
// revision with a bill of materials; once launched the field takes nothing.
TEST_F(FinestraCommesseTest, CodiceArticoloDigitatoComeIlTrascinamento) {
    // ASS gets a second bill of materials at revision 1, so the newest one can be told from
    // revision 0. NOCL has a phase without resource class, which makes the article unusable
    // although it has a bill.
    db().execScript(
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (60, 'ASS', 1);"
        "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita,"
        "  codice_classe_risorsa) VALUES (60, 10, 'MONT', 'WP03', 5, 'CL1');"
        "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo, codice_unita_misura)"
        "  VALUES ('NOCL', 'Fasi senza classe', 'SL', 'PZ');"
        "INSERT INTO distinta_base (id_distinta, codice_articolo, revisione_articolo) VALUES (61, 'NOCL', 0);"
        "INSERT INTO attivita_x_distinta_base (id_distinta, fase, codice_attivita, codice_magazzino, quantita)"
        "  VALUES (61, 10, 'IMB', 'WP03', 1);");
    apri();
    f->activateWindow();
    // The fields react to real keyboard focus, which an inactive window does not give; without
    // this wait the typed code might not be checked at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f));
    f->actNuovo->trigger();
    // Selecting the whole text first makes the typed code replace the old one instead of being
    // added to it. The closing key is what confirms the entry.
    auto digita = [this](const QString& codice, Qt::Key conferma) {
        f->edCodiceArticolo->setFocus();
        f->edCodiceArticolo->selectAll();
        QTest::keyClicks(f->edCodiceArticolo, codice);
        QTest::keyClick(f->edCodiceArticolo, conferma);
    };

    struct Rifiuto { const char* codice; QString messaggio; };
    // One case per reason for refusal: an unknown code, an article without a bill of materials,
    // and a bill with a phase that has no resource class.
    const Rifiuto rifiuti[] = {
        {"XYZ", "Errore: Articolo XYZ inesistente"},
        {"VITE", "Impossibile assegnare un Articolo\rsenza Distinta Base"},   // a raw material
        {"NOCL", "Impossibile assegnare un Articolo\rEsistono attività in distinta senza Classe Risorsa Tecnologica"},
    };
    // A refusal must leave nothing behind: the code stays null, the field is emptied and the order
    // does not count as changed. The next case therefore starts from the same state.
    for (const Rifiuto& r : rifiuti) {
        SCOPED_TRACE(r.codice);
        risposte().azzera();
        digita(r.codice, Qt::Key_Tab);
        EXPECT_EQ(ultimo(), r.messaggio);
        EXPECT_TRUE(f->Commessa().at(0, "codice_articolo").isNull());
        EXPECT_EQ(f->edCodiceArticolo->text(), "");
        EXPECT_FALSE(f->DatiModificati());
    }

    risposte().azzera();
    digita("SER", Qt::Key_Tab);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    // A reference, so the reads after the next typed code see the new article without fetching the
    // row set again.
    const RowSet& c = f->Commessa();
    EXPECT_EQ(c.at(0, "codice_articolo").asString(), "SER");
    EXPECT_EQ(c.at(0, "revisione_articolo").asInteger(), 0);
    EXPECT_EQ(c.at(0, "descrizione_articolo").asString(), "Serializzato");
    EXPECT_EQ(c.at(0, "codice_etichetta").asString(), "PN77");
    EXPECT_EQ(c.at(0, "codice_magazzino").asString(), "AI00");
    EXPECT_EQ(f->edDescrizioneArticolo->text(), "Serializzato");
    EXPECT_TRUE(f->DatiModificati());

    // Another code, confirmed with Enter, replaces it; the save stores it.
    digita("ASS", Qt::Key_Return);
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    EXPECT_EQ(c.at(0, "codice_articolo").asString(), "ASS");
    // Revision 1 is the bill added at the start; 0 here would mean that the oldest revision was
    // taken, or that the one from SER was left in place.
    EXPECT_EQ(c.at(0, "revisione_articolo").asInteger(), 1);
    EXPECT_EQ(c.at(0, "descrizione_articolo").asString(), "Assieme");
    EXPECT_EQ(c.at(0, "codice_etichetta").asString(), "PN01");
    EXPECT_EQ(c.at(0, "codice_magazzino").asString(), "WP03");
    EXPECT_EQ(c.at(0, "note_commessa").asString(), "Note ASS");
    EXPECT_EQ(f->edRevisione->text(), "1");
    // The save refuses an order without a quantity, so total and dates are filled in before it.
    completa();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    RowSet salvata = db().query("SELECT codice_articolo, revisione_articolo, codice_magazzino FROM commesse"
                                " WHERE codice_commessa = :c",
                                {{"c", f->CodiceCommessa()}});
    ASSERT_EQ(salvata.rowCount(), 1);
    EXPECT_EQ(salvata.at(0, "codice_articolo").asString(), "ASS");
    EXPECT_EQ(salvata.at(0, "revisione_articolo").asInteger(), 1);
    EXPECT_EQ(salvata.at(0, "codice_magazzino").asString(), "WP03");
    // Saving alone does not lock the article; that comes with the launch further down.
    EXPECT_FALSE(f->edCodiceArticolo->isReadOnly());

    // The number and what comes with the article are shown, never typed.
    for (QLineEdit* campo : {f->edCodiceCommessa, f->edRevisione, f->edPartNumber, f->edDescrizioneArticolo,
                             f->edQuantitaProdotta}) {
        SCOPED_TRACE(campo->objectName().toStdString());
        risposte().azzera();
        campo->setFocus();
        QTest::keyClicks(campo, "9");
        QTest::keyClick(campo, Qt::Key_Tab);
        EXPECT_EQ(ultimo(), "Dato non modificabile");
        EXPECT_FALSE(f->DatiModificati());
    }
    EXPECT_EQ(f->Commessa().at(0, "revisione_articolo").asInteger(), 1);
    EXPECT_EQ(f->Commessa().at(0, "descrizione_articolo").asString(), "Assieme");

    risposte().push(Dlg::Si);
    // The launch asks for confirmation, answered by the queued yes. The caption is asserted
    // because the checks below mean nothing unless the tickets were created.
    f->btnCreaStaccati->trigger();
    ASSERT_EQ(f->btnCreaStaccati->text(), "Annulla Staccati");
    EXPECT_TRUE(f->edCodiceArticolo->isReadOnly());
    // After the launch the field is read-only, so the keys have no effect and the order keeps ASS
    // and stays unmodified.
    digita("SER", Qt::Key_Tab);
    EXPECT_EQ(f->Commessa().at(0, "codice_articolo").asString(), "ASS");
    EXPECT_FALSE(f->DatiModificati());
}

TEST_F(FinestraCommesseTest, LancioAnnullamentoEModificaQuantita) {
    creaCommessa("C1");
    apri();
    vaiA("C1");
    EXPECT_EQ(f->btnCreaStaccati->text(), "Crea Staccati");
    // The answer is queued first because trigger() returns only after the whole launch, question
    // included.
    risposte().push(Dlg::Si);
    f->btnCreaStaccati->trigger();
    EXPECT_EQ(risposte().richieste().first().testo, "Creare gli Staccati per la Commessa n° C1?");
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 3);
    EXPECT_TRUE(db().scalar<bool>("SELECT commessa_confermata FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_EQ(f->btnCreaStaccati->text(), "Annulla Staccati");
    // The launch changes the order on the server, yet the window must not show it as an unsaved
    // edit.
    EXPECT_FALSE(f->DatiModificati());
    EXPECT_FALSE(f->edLottoMateriale->text().isEmpty());
    // The ticket grid joins by phase: three tickets, the phase-0 one without activity.
    EXPECT_EQ(f->Bolle().rowCount(), 3);

    // "Modifica Quantità": a text that is no number, then 12.
    risposte().azzera();
    // The same action is tried twice: a text that is no number is refused with a message, then 12
    // is accepted.
    risposte().push(QString("dodici"));
    f->btnModificaQuantita->trigger();
    EXPECT_EQ(ultimo(), "'dodici' non è un valore numerico valido");
    risposte().push(QString("12"));
    f->btnModificaQuantita->trigger();
    // A new total has to reach three places together: the stock movement of phase 0, the order and
    // the material lot. If one kept 10, they would disagree.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = 'C1'"
                                   " AND fase = 0"),
              Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_totale FROM commesse WHERE codice_commessa = 'C1'"), Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE codice_commessa = 'C1'"),
              Decimal(12));

    // A save that fails after the server call leaves every quantity as it was.
    for (int i = 0; i < f->pcCommessa->count(); ++i)
        if (f->pcCommessa->tabText(i) == "Lavorazioni di Produzione") f->pcCommessa->setCurrentIndex(i);
    // The work frame must exist at this point, otherwise its SalvaBolle would not be called, the
    // fault would not occur and the test would prove nothing.
    ASSERT_TRUE(f->findChild<QWidget*>("frameLavorazioniProduzioneESetup"));
    LavorazioniRegistrate::guasto = true;
    risposte().azzera();
    risposte().push(QString("15"));
    f->btnModificaQuantita->trigger();
    EXPECT_EQ(ultimo(), "Lavorazione non valida");
    // The total stays 12, not 15: what was written before the fault has to be rolled back on the
    // server.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_totale FROM commesse WHERE codice_commessa = 'C1'"), Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE codice_commessa = 'C1'"),
              Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = 'C1'"),
              Decimal(12));
    // The window's own row must go back as well, or a later save would send the 15 that was
    // refused.
    EXPECT_EQ(f->Commessa().at(0, "quantita_totale").asDecimal(), Decimal(12));
    LavorazioniRegistrate::guasto = false;

    // Undo refused while work is in progress.
    registraLavorazione("C1", 10, true);
    risposte().azzera();
    f->btnCreaStaccati->trigger();
    EXPECT_EQ(ultimo(), "Impossibile Eliminare Staccati: Chiudere prima le lavorazioni in Corso");
    EXPECT_EQ(ultimoTipo(), Dlg::TipoErrore);
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 3);
    // With the open work gone, the recorded work remains, so the undo now asks for a confirmation
    // instead of refusing.
    db().exec("DELETE FROM lavorazioni_in_corso");
    risposte().azzera();
    // This question is confirmed with Ok, whereas the launch took Si; the queued answer has to
    // match the buttons of the message.
    risposte().push(Dlg::Ok);
    f->btnCreaStaccati->trigger();
    EXPECT_EQ(ultimo(), "Attenzione! Esistono Lavorazioni Per la Commessa\rEliminare comunque gli Staccati?");
    EXPECT_EQ(conta("SELECT count(*) FROM bolle_di_lavoro WHERE codice_commessa = :c", "C1"), 0);
    EXPECT_EQ(f->btnCreaStaccati->text(), "Crea Staccati");
}

// Two stations hold C1 (total 10). A, on its own connection, launches it and
// raises the total to 12; B, the window loaded before, then saves a note.
TEST_F(FinestraCommesseTest, FinestraFermaNonDisfaLancioEQuantitaDiUnAltraPostazione) {
    creaCommessa("C1");
    apri();
    vaiA("C1");
    // A second session with the same database, so that A's work reaches B only through the tables.
    auto a = altraConnessione();
    staccati::lancia(*a, "C1");
    // Read after the launch, so A's own save starts from the current record and is not refused as
    // out of date.
    RowSet commessaA = commesse::leggiCommessa(*a, "C1");
    RowSet bolleA = commesse::leggiBolle(*a, "C1");
    commessaA.setValue(0, "quantita_totale", QVariant::fromValue(Decimal(12)));
    commesse::PassiSalvataggio passi;
    passi.nuovaQuantita = Decimal(12);
    commesse::salva(*a, commessaA, bolleA, passi);

    // B still holds the record as it was before A's launch: not confirmed, total 10. Saving that
    // whole row would undo A's work.
    QTest::keyClicks(f->edNoteCommessa, "nota di B");
    ASSERT_TRUE(f->DatiModificati());
    risposte().azzera();
    f->actSalva->trigger();
    // The conflict must be noticed before anything is stored. The note stays in the window as an
    // unsaved change, and the queries below find A's 12, the confirmation and no note.
    EXPECT_EQ(ultimo(), "Il record è stato modificato o eliminato da un altro utente");
    EXPECT_TRUE(f->DatiModificati());
    RowSet c = db().query("SELECT quantita_totale, commessa_confermata, note_commessa FROM commesse"
                          " WHERE codice_commessa = 'C1'");
    EXPECT_EQ(c.at(0, "quantita_totale").asDecimal(), Decimal(12));
    EXPECT_TRUE(c.at(0, "commessa_confermata").asBoolean());
    EXPECT_TRUE(c.at(0, "note_commessa").isNull());
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = 'C1'"
                                   " AND fase = 0 AND codice_causale = '800'"),
              Decimal(12));
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_lotto FROM lotti_materiale WHERE codice_commessa = 'C1'"),
              Decimal(12));

    // Loaded again, B sees A's work and its note saves.
    f->actAnnulla->trigger();
    vaiA("C1");
    QTest::keyClicks(f->edNoteCommessa, "nota di B");
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT note_commessa FROM commesse WHERE codice_commessa = 'C1'"), "nota di B");
    // The note's save must not carry the old quantity with it: the movement still holds 12.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_commessa = 'C1'"),
              Decimal(12));
}

// The window's own launch and undo change the job order on the server: a note
// typed before the undo still saves.
TEST_F(FinestraCommesseTest, AnnullamentoDelLancioTieneLaNotaDaSalvare) {
    creaCommessa("C1");
    apri();
    vaiA("C1");
    risposte().push(Dlg::Si);
    f->btnCreaStaccati->trigger();
    ASSERT_EQ(f->btnCreaStaccati->text(), "Annulla Staccati");
    // Typed between launch and undo, so the undo runs while the window has an unsaved change.
    QTest::keyClicks(f->edNoteCommessa, "dopo il lancio");
    risposte().azzera();
    risposte().push(Dlg::Ok);
    f->btnCreaStaccati->trigger();
    ASSERT_EQ(f->btnCreaStaccati->text(), "Crea Staccati");
    // The undo may refresh the window's copy of the order, but it must not throw the note away or
    // forget that it is unsaved.
    EXPECT_TRUE(f->DatiModificati());
    risposte().azzera();
    // If the window kept the record as it was before its own undo, this save would be refused as a
    // change by another user, as in the test above.
    f->actSalva->trigger();
    EXPECT_TRUE(risposte().richieste().isEmpty()) << ultimo().toStdString();
    EXPECT_EQ(db().scalar<QString>("SELECT note_commessa FROM commesse WHERE codice_commessa = 'C1'"),
              "dopo il lancio");
}

// "Ripristina Distinta" on a launched job order whose phase 20 has recorded
// work and was changed: refused with the server's message, nothing reloaded.
TEST_F(FinestraCommesseTest, RipristinoDistintaRifiutatoSullaFaseLavorata) {
    creaCommessa("C1");
    staccati::lancia(db(), "C1");
    registraLavorazione("C1", 20);
    // Makes phase 20 differ from the article's bill, so that restoring the bill would have to
    // alter a phase with recorded work.
    db().exec("UPDATE attivita_x_commessa SET quantita = 3 WHERE codice_commessa = 'C1' AND fase = 20");
    apri();
    vaiA("C1");
    for (int i = 0; i < f->pcCommessa->count(); ++i)
        if (f->pcCommessa->tabText(i) == "Distinta Base") f->pcCommessa->setCurrentIndex(i);
    // The frame has to be there already; without it, an empty list of calls would not show that
    // the reload was skipped.
    ASSERT_TRUE(f->findChild<DistintaRegistrata*>());
    // Drops the calls made while the page was being opened, so whatever is recorded from here on
    // comes from the restore.
    DistintaRegistrata::chiamate.clear();
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->btnCreaDistinta->trigger();
    // Exactly two messages: the question answered with yes, then the refusal from the server.
    ASSERT_EQ(risposte().richieste().size(), 2);
    EXPECT_TRUE(risposte().richieste().first().testo.startsWith("Attenzione! Le eventuali modifiche"));
    EXPECT_EQ(ultimo(), "Risultano lavorazioni alla fase 20: la fase non è modificabile");
    // The changed quantity of 3 survives, so the refused restore left the phase alone.
    EXPECT_EQ(db().scalar<Decimal>("SELECT quantita FROM attivita_x_commessa WHERE codice_commessa = 'C1'"
                                   " AND fase = 20"),
              Decimal(3));
    EXPECT_TRUE(DistintaRegistrata::chiamate.isEmpty()) << DistintaRegistrata::chiamate.join(";").toStdString();
    EXPECT_TRUE(f->btnCreaDistinta->isEnabled());
}

TEST_F(FinestraCommesseTest, FaseEliminataInDistintaTogliLoStaccatoDallaLista) {
    creaCommessa("C1");
    apri();
    vaiA("C1");
    risposte().push(Dlg::Si);
    f->btnCreaStaccati->trigger();
    // The launch made three tickets, for phases 0, 10 and 20.
    ASSERT_EQ(f->Bolle().rowCount(), 3);
    for (int i = 0; i < f->pcCommessa->count(); ++i)
        if (f->pcCommessa->tabText(i) == "Distinta Base") f->pcCommessa->setCurrentIndex(i);
    auto* distinta = f->findChild<DistintaRegistrata*>();
    ASSERT_TRUE(distinta);
    // Emitting the signal must take the ticket of phase 20 out of the window's list at once,
    // without a reload; phases 0 and 10 stay.
    emit distinta->faseEliminata(20);
    ASSERT_EQ(f->Bolle().rowCount(), 2);
    for (int r = 0; r < f->Bolle().rowCount(); ++r) EXPECT_NE(f->Bolle().at(r, "fase").asInteger(), 20);
}

TEST_F(FinestraCommesseTest, ChiusuraRiaperturaContabilizzataECosti) {
    creaCommessa("C1", "ASS", 10, 8);
    apri();
    vaiA("C1");
    risposte().azzera();
    // The click ticks the box before the window can object, so the window also has to take the
    // tick back after its message.
    f->ckContabilizzata->click();
    EXPECT_EQ(ultimo(), "Impossibile dichiarare contabilizzata una Commessa non chiusa");
    EXPECT_FALSE(f->ckContabilizzata->isChecked());
    risposte().azzera();
    f->btnPrevisionale->trigger();
    EXPECT_EQ(ultimo(), "Impossibile valorizzare commessa non chiusa");

    risposte().azzera();
    // Closing below the total is allowed, but only after a warning; with No the order must stay
    // open.
    risposte().push(Dlg::No);
    f->btnChiudi->trigger();
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_TRUE(ultimo().startsWith("Attenzione! La commessa non ha raggiunto la quantità totale"));
    EXPECT_EQ(ultimoTipo(), Dlg::TipoAttenzione);
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    risposte().push(Dlg::Si);
    f->btnChiudi->trigger();
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_TRUE(f->ckChiusa->isChecked());

    // Nothing recorded: the tree stays empty and the run is rolled back.
    risposte().azzera();
    f->btnPrevisionale->trigger();
    EXPECT_EQ(ultimo(), "Valorizzazione non riuscita, controllare lavorazioni commessa");
    EXPECT_EQ(conta("SELECT count(*) FROM valorizzazione_attivita_x_commessa WHERE codice_commessa = :c", "C1"), 0);

    // Reopening clears the close.
    risposte().azzera();
    // Opening the order again reads its closed state, and the same button now offers to reopen it.
    f->ApriPerModifica({"C1"});
    EXPECT_EQ(f->btnChiudi->text(), "Apri Commessa");
    risposte().push(Dlg::Si);
    f->btnChiudi->trigger();
    EXPECT_EQ(ultimo(), "Confermi l'apertura della Commessa C1 ?");
    EXPECT_FALSE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
    EXPECT_TRUE(db().scalarValue("SELECT data_chiusura FROM commesse WHERE codice_commessa = 'C1'").isNull());

    // Recording brings the produced quantity to the total: the window offers to close.
    db().exec("UPDATE commesse SET quantita_prodotta = 10 WHERE codice_commessa = 'C1'");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->ProponiChiusuraCommessa();
    EXPECT_EQ(ultimo(), "La Commessa ha Raggiunto la quantità Totale, Chiudere?");
    EXPECT_TRUE(db().scalar<bool>("SELECT chiusa FROM commesse WHERE codice_commessa = 'C1'"));
}

TEST_F(FinestraCommesseTest, EliminazioneSecondoConfigurazioneEPianificazione) {
    creaCommessa("C1");
    creaCommessa("FIGLIA", "SUB", 5);
    // In plan 5, C1 sits at level 0 and FIGLIA below it at level 1, which makes FIGLIA a child
    // order. The movement of -4 pieces at phase 10 is the production movement that will block the
    // deletion of C1.
    db().execScript("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES"
                    " (5, 'C1', 0), (5, 'FIGLIA', 1);"
                    "INSERT INTO movimenti_magazzino (codice_articolo, codice_magazzino, quantita_movimento, fase,"
                    " codice_commessa) VALUES ('VITE', 'WP03', -4, 10, 'C1');");
    apri();
    vaiA("C1");
    // Without the configuration row the deletion stops at the conversion.
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimo(), "'' non è un valore booleano valido");
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", "C1"), 1);

    // With 'false' the movements are not removed along with the order, so their presence refuses
    // the deletion.
    db().exec("INSERT INTO sys_config_kanvatra (categoria, sub_categoria, key, value)"
              " VALUES ('CONTROLLI', 'ELIMINA_COMMESSA', 'ELIMINA_MOVIMENTI_MAGAZZINO', 'false')");
    risposte().azzera();
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(ultimo(), "Impossiblie Eliminare la Commessa, sono stati effettuati movimenti di produzione");
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", "C1"), 1);

    vaiA("FIGLIA");
    risposte().azzera();
    // Two answers for two questions: the deletion is confirmed, then the second question about the
    // child order is answered with No, and both order and activities must remain.
    risposte().push(Dlg::Si);
    risposte().push(Dlg::No);
    f->actElimina->trigger();
    EXPECT_EQ(ultimo(), "Eliminare?\rCommessa Figlia di Pianificazione");
    EXPECT_EQ(ultimoTipo(), Dlg::TipoAttenzione);
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", "FIGLIA"), 1);
    EXPECT_EQ(conta("SELECT count(*) FROM attivita_x_commessa WHERE codice_commessa = :c", "FIGLIA"), 1);
    risposte().push(Dlg::Si);
    risposte().push(Dlg::Si);
    f->actElimina->trigger();
    EXPECT_EQ(conta("SELECT count(*) FROM commesse WHERE codice_commessa = :c", "FIGLIA"), 0);
    // Deleting the child must not take its parent's link with it.
    EXPECT_EQ(conta("SELECT count(*) FROM legami_pianificazione WHERE codice_commessa = 'C1'", ""), 1);
}

TEST_F(FinestraCommesseTest, FiltroStatoSoloCodiciSenzaChiocciola) {
    creaCommessa("C1");
    creaCommessa("C2");
    // An article code containing @ keeps its order C3 out of the filtered list, although C3 has no
    // ticket either.
    db().exec("INSERT INTO articoli (codice_articolo, codice_classe_articolo) VALUES ('X@1', 'SL')");
    db().exec("INSERT INTO commesse (codice_commessa, codice_articolo, quantita_totale) VALUES ('C3', 'X@1', 1)");
    apri();
    // Added after the window was opened, so C2 counts as launched only if the filter change
    // queries the database again.
    db().exec("INSERT INTO bolle_di_lavoro (codice_bolla_lavoro, codice_commessa, fase) VALUES ('B1', 'C2', 0)");
    f->cbFiltroStatoCommesse->setCurrentIndex(3);   // DA CONFERMARE
    f->frameRegistroCommesse->CompletaCaricamento();
    const RowSet& r = f->frameRegistroCommesse->GetQueryRegistro();
    QStringList codici;
    for (int i = 0; i < r.rowCount(); ++i) codici << r.at(i, "codice_commessa").asString();
    // C1 alone is left: C2 has a ticket and C3 has the @ in its article code.
    EXPECT_EQ(codici, QStringList{"C1"});
    // Another window opens it on "APERTE" (index 1): C2 has a ticket.
    f->PosizionaSuRecord("codice_commessa", "C2", 1);
    EXPECT_EQ(f->cbFiltroStatoCommesse->currentText(), "APERTE");
    EXPECT_EQ(f->edCodiceCommessa->text(), "C2");
}

TEST_F(FinestraCommesseTest, AllegatiDellaCommessaSoloConIlFrameRegistrato) {
    creaCommessa("C1");
    creaCommessa("C2");
    apri();
    EXPECT_EQ(f->frameAllegati, nullptr);
    EXPECT_EQ(f->findChild<QDockWidget*>("dpAllegati"), nullptr);
    // The frame is looked up while the window is being built, so registering it needs a new
    // window. Deleting this one turns f to null until apri() sets it again.
    delete f.data();

    registraFrameAllegati();
    db().execScript("INSERT INTO documentazione_file (id_file, nome_file) VALUES (1, 'disegno.pdf');"
                    "INSERT INTO allegati_x_commessa (codice_commessa, id_file) VALUES ('C1', 1);");
    apri();
    ASSERT_NE(f->frameAllegati, nullptr);
    EXPECT_EQ(f->dockAllegati->widget(), f->frameAllegati);
    vaiA("C1");
    ASSERT_EQ(f->frameAllegati->elenco().size(), 1);
    EXPECT_EQ(f->frameAllegati->elenco()[0].nomeFile, "disegno.pdf");
    EXPECT_TRUE(f->frameAllegati->isEnabled());
    vaiA("C2");
    // The attachment belongs to C1, so moving on to C2 must empty the list rather than keep the
    // last one shown.
    EXPECT_TRUE(f->frameAllegati->elenco().isEmpty());
    // A new job order has nothing to link documents to until it is saved.
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_FALSE(f->frameAllegati->isEnabled());
}

TEST_F(FinestraCommesseTest, RigheDiLivelloInferioreComeFiglieEConsuntivoEsclusoLampeggiante) {
    creaCommessa("C1");
    creaCommessa("C2");
    // Level 1 makes C2 a lower-level order, while C1 has no link at all and serves as the plain
    // row.
    db().exec("INSERT INTO legami_pianificazione (id_ppp, codice_commessa, livello_legame) VALUES (7, 'C2', 1)");
    db().exec("UPDATE commesse SET rilevazione_tempi_non_significativa = true WHERE codice_commessa = 'C2'");
    apri();
    vaiA("C1");
    const RowSet& righe = f->frameRegistroCommesse->GetQueryRegistro();
    KvaRowSetModel* modello = f->frameRegistroCommesse->GetVistaGriglia()->modello();
    QMap<QString, QStringList> stili;
    // Styles are collected by order code, so the checks do not depend on the order in which the
    // registry lists the rows.
    for (int i = 0; i < righe.rowCount(); ++i)
        stili[righe.at(i, "codice_commessa").asString()] = modello->stiliCella(i, 0);
    EXPECT_TRUE(stili.value("C1").contains("cxStyleRigaStandard")) << stili.value("C1").join(",").toStdString();
    EXPECT_TRUE(stili.value("C2").contains("cxStyleDistintaArticoliFigli"))
        << stili.value("C2").join(",").toStdString();

    // Reads the style name stored on the check box as a property, so the blinking state is checked
    // without waiting for it to blink.
    auto stile = [this] { return f->ckEscludiConsuntivo->property(Stili::ProprietaStile).toString(); };
    EXPECT_EQ(stile(), "StileCheckBox");
    f->ckEscludiConsuntivo->setChecked(true);
    EXPECT_EQ(stile(), "StileControlliBlinked");
    f->ckEscludiConsuntivo->setChecked(false);
    EXPECT_EQ(stile(), "StileCheckBox");
    // C2 has the flag set in the database: moving to the record must apply the blinking style
    // without a click.
    vaiA("C2");
    EXPECT_EQ(stile(), "StileControlliBlinked");
}

}  // namespace

#include "TFormCommesseTest.moc"

/*
 * Gives the tests a working form built wholly in code, and the fixture that prepares its database.
 * Opening for edit or insert fills two row sets, header and rows; the line edit and aggiungiRiga
 * change them, and the save parts registered in the constructor write them back. The constructor
 * already opens the registry on prova_gestione, so the fixture's SetUp must have created the
 * tables before a form is made. Members are public so that tests can read row sets and counters
 * directly.
 */
#pragma once
// A small management form over two tables of the test, used by the tests of
// the form protocol and of the side registry: a header (prova_gestione) with
// its rows (prova_righe), the key drawn from the counter "prova_gestione".
#include "core/Gestione.h"
#include "core/TFormGestione.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TFrameRegistroSpallaConFiltro.h"
#include "core/TMDPrincipale.h"
#include "db/Connection.h"
#include "support/DbTest.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <functional>

class TFormProva : public TFormGestione {
public:
    // With `registroConFiltro` the registry has stacked filter rows and sits
    // in a dock at the left.
    explicit TFormProva(QWidget* owner = nullptr, int pagina = 200, bool registroConFiltro = false)
        : TFormGestione(owner) {
        setObjectName("TFormProva");
        auto* layout = new QVBoxLayout(AreaGestione());
        if (registroConFiltro) {
            registro = aggiungiRegistro<TFrameRegistroSpallaConFiltro>("Registro Prova", "dockRegistroProva",
                                                                       "frameRegistroProva", Qt::LeftDockWidgetArea);
        } else {
            registro = new TFrameRegistroSpalla(AreaGestione(), "frameRegistroProva");
            layout->addWidget(registro);
        }
        editDescrizione = new QLineEdit(AreaGestione());
        editDescrizione->setObjectName("editDescrizione");
        layout->addWidget(editDescrizione);

        registro->Inizializza(true);
        registro->ParametriCaricamento().pagina = pagina;
        registro->ImpostaCampi("codice,descrizione,note");
        registro->ImpostaTabella("prova_gestione");
        registro->AggiungiColonna("codice", "Codice", true, true, 100);
        registro->AggiungiColonna("descrizione", "Descrizione", false, true, 200);
        registro->AggiungiColonna("note", "Note", false, true, 200);
        registro->AggiungiFiltro("descrizione,note", "Descrizione o Note");
        registro->AggiungiFiltroLookup("codice", "codice,descrizione", "Codice;Descrizione", "prova_gestione", "Codice");
        registro->ImpostaOrdinamento("codice");
        AssociatedRegistroPrincipale = registro;
        // Opened last, once fields, table, columns, filters and order are all set.
        registro->Apri();

        // textEdited comes from the user's typing and not from setText, so filling the field while
        // a record loads does not mark the form as modified.
        connect(editDescrizione, &QLineEdit::textEdited, this, [this](const QString& t) {
            if (testata.rowCount() > 0) testata.setValue(0, "descrizione", t);
            ImpostaDatiModificati();
        });
        // The header is registered ahead of its rows, which refer to it by foreign key. Both parts
        // hold the address of a member, so the row sets are refilled in place and never replaced
        // by other objects.
        Salvataggio().aggiungi(gestione::parteRowSet("testata", &testata, sqlTestata()));
        Salvataggio().aggiungi(gestione::parteRowSet("righe", &righe, sqlRighe()));
        // The first function reads the key now in the header, null without a row; the second draws
        // a new one through the unit of work's own connection, cast to text because codice is a
        // text column.
        Salvataggio().impostaChiave(
            "codice", [this] { return testata.rowCount() > 0 ? testata.value(0, "codice") : QVariant(); },
            [](UnitOfWork& u) { return QVariant(u.db().scalar<QString>("SELECT get_next_id('prova_gestione', 0)::text")); });
        SetStato(fgIniziale);
    }

    // The :OLD_ parameters carry the value the row had when loaded, so the statement finds the
    // stored row. The note column is in none of these statements: a header inserted here has a
    // NULL note.
    static UpdateSql sqlTestata() {
        return {"INSERT INTO prova_gestione (codice, descrizione) VALUES (:codice, :descrizione)",
                "UPDATE prova_gestione SET descrizione = :descrizione WHERE codice = :OLD_codice",
                "DELETE FROM prova_gestione WHERE codice = :OLD_codice"};
    }
    // A row is found by codice and riga together; the update writes only testo, so neither part of
    // the key moves.
    static UpdateSql sqlRighe() {
        return {"INSERT INTO prova_righe (codice, riga, testo) VALUES (:codice, :riga, :testo)",
                "UPDATE prova_righe SET testo = :testo WHERE codice = :OLD_codice AND riga = :OLD_riga",
                "DELETE FROM prova_righe WHERE codice = :OLD_codice AND riga = :OLD_riga"};
    }

    void ApriPerModifica(const ParametriGestione& p) override {
        // Checked before anything else, so a refused load changes neither the row sets nor the
        // counter.
        if (!gestione::caricamentoAmmesso(Stato())) return;
        TFormGestione::ApriPerModifica(p);
        ++caricamenti;
        Connection& db = MDPrincipale->DB2;
        testata = db.query("SELECT * FROM prova_gestione WHERE codice = :codice", {{"codice", p.value(0)}});
        righe = db.query("SELECT * FROM prova_righe WHERE codice = :codice ORDER BY riga", {{"codice", p.value(0)}});
        editDescrizione->setText(testata.rowCount() > 0 ? testata.at(0, "descrizione").asString() : QString());
        setWindowTitle("Prova: " + p.value(0).toString());
        // Cleared after the fields are filled, so the form starts unmodified whatever the loading
        // did.
        SetDatiModificati(false);
        SetStato(fgIniziale);
    }

    void ApriPerInserimento(const ParametriGestione& p) override {
        TFormGestione::ApriPerInserimento(p);
        Connection& db = MDPrincipale->DB2;
        // A query that finds nothing still brings the columns, which appendRow and setValue need.
        testata = db.query("SELECT * FROM prova_gestione WHERE false");
        // Only a placeholder: the real key comes from the counter, through the function given to
        // impostaChiave.
        testata.setValue(testata.appendRow(), "codice", gestione::ChiaveProvvisoria);
        righe = db.query("SELECT * FROM prova_righe WHERE false");
        editDescrizione->clear();
        setWindowTitle("Prova");
        SetDatiModificati(false);
        SetStato(fgAfterInsert);
    }

    bool actNuovoExecute() override {
        if (!TFormGestione::actNuovoExecute()) return false;
        // The empty parameter only goes to the base class; an insert here looks up no record.
        ApriPerInserimento({QString()});
        return true;
    }

    void AnnullaModifiche() override {
        // Read before the base class undoes the changes, so the registry can return to the record
        // that was open. Without a header row the key is null.
        const QVariant codice = testata.rowCount() > 0 ? testata.value(0, "codice") : QVariant();
        TFormGestione::AnnullaModifiche();
        SetDatiModificati(false);
        SetStato(fgIniziale);
        registro->RicaricaEPosiziona("codice", codice);
    }

    void AggiornaDati() override { ++aggiornamenti; }

    // A row of the detail, as a page of the form would add it.
    void aggiungiRiga(int n, const QString& testo) {
        // Needs a header row, whose key is copied as it stands: on a new record the detail row
        // gets the placeholder too.
        const int r = righe.appendRow();
        righe.setValue(r, "codice", testata.value(0, "codice"));
        righe.setValue(r, "riga", n);
        righe.setValue(r, "testo", testo);
        ImpostaDatiModificati();
    }

    QString codiceMostrato() const { return testata.rowCount() > 0 ? testata.at(0, "codice").asString() : QString(); }

    TFrameRegistroSpalla* registro;
    QLineEdit* editDescrizione;
    RowSet testata;
    RowSet righe;
    // Counts the loads let through by the state check, not the requests.
    int caricamenti = 0;
    int aggiornamenti = 0;
};

// A fresh database with the two tables, and the desktop settings (grid
// layouts) in a folder of the test.
class GestioneDbTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // The CHECK makes the server refuse a row whose testo is 'rifiutata', an easy way to a
        // save that fails halfway; a NULL testo passes. ON UPDATE CASCADE carries a changed header
        // key to its rows.
        db().execScript(
            "CREATE TABLE prova_gestione (codice text PRIMARY KEY, descrizione text, note text);"
            "CREATE TABLE prova_righe (codice text NOT NULL REFERENCES prova_gestione ON UPDATE CASCADE,"
            "  riga integer NOT NULL, testo text CHECK (testo IS DISTINCT FROM 'rifiutata'),"
            "  PRIMARY KEY (codice, riga));");
    }

    void TearDown() override {
        DbTest::TearDown();
    }

    // A null QString, the default, is stored as NULL, while an empty but not null one is stored as
    // empty text.
    void inserisci(const QString& codice, const QString& descrizione, const QString& note = {}) {
        db().exec("INSERT INTO prova_gestione VALUES (:c, :d, :n)",
                  {{"c", codice}, {"d", descrizione}, {"n", note.isNull() ? QVariant() : QVariant(note)}});
    }

    // Runs the event loop until the condition holds (at most `ms`).
    static bool attendi(const std::function<bool()>& condizione, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        // The condition is tried before the clock, so one that already holds succeeds even with no
        // time allowed. Events are handled in slices of about 20 ms, so the limit is looked at
        // often.
        while (!condizione()) {
            if (t.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

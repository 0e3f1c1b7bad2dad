#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroSpalla.h"
#include "db/Errors.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/LayoutGriglia.h"
#include "FormProva.h"
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace registroSpalla;
namespace Dlg = KvaMessageDialog;

// ---- rules without widgets ------------------------------------------------------

TEST(RegoleRegistro, TerminiDellaRicerca) {
    struct Caso {
        QString testo;
        QStringList termini;
    };
    for (const Caso& c : {Caso{"ros&&mar", {"ros", "mar"}}, Caso{"", {""}}, Caso{" ros && mar", {" ros ", " mar"}},
                          Caso{"a&b", {"a&b"}}, Caso{"&&", {"", ""}}})
        EXPECT_EQ(terminiRicerca(c.testo), c.termini) << c.testo.toStdString();
}

TEST(RegoleRegistro, CondizioneUnCampoConTuttiITermini) {
    TFiltroRegistro f;
    f.Campi = "nome_agente, cognome_agente";
    EXPECT_EQ(condizioneRicerca(f, "ros&&mar").testo(),
              "(CAST(nome_agente AS text) ILIKE ? AND CAST(nome_agente AS text) ILIKE ?) OR "
              "(CAST(cognome_agente AS text) ILIKE ? AND CAST(cognome_agente AS text) ILIKE ?)");
    f.Lookup = true;
    f.Campi = "codice";
    EXPECT_EQ(condizioneRicerca(f, "x").testo(), "(CAST(codice AS text) = ?)");
}

TEST(RegoleRegistro, ParametriDellaChiave) {
    RowSet rs({{"a", 0}, {"b", 0}, {"c", 0}});
    const int r = rs.appendRow();
    rs.setValue(r, "a", "x");
    rs.setValue(r, "b", 7);
    rs.setValue(r, "c", "z");
    const QList<TColumnRegistro> colonne{{"a", "A", true}, {"b", "B", false}, {"c", "C", true}};
    const ParametriGestione p = parametriChiave(rs, r, colonne);
    ASSERT_EQ(p.size(), 10);
    EXPECT_EQ(p[0].toString(), "x");
    EXPECT_EQ(p[1].toString(), "z");
    EXPECT_TRUE(p[2].isNull());

    QList<TColumnRegistro> troppe;
    for (int i = 0; i < 11; ++i) troppe.append({"a", "A", true});
    EXPECT_THROW(parametriChiave(rs, r, troppe), EKvaError);
}

TEST(RegoleRegistro, CaricamentoInDuePassi) {
    Caricamento c;
    c.pagina = 200;
    EXPECT_EQ(c.limitePrimaPagina().testo(), "LIMIT ?");
    EXPECT_EQ(c.limiteCompleto().testo(), " ");
    EXPECT_TRUE(c.restaDaLeggere(200));
    EXPECT_FALSE(c.restaDaLeggere(199));
    c.limiteFinestra = 50;   // the window's own limit fits in the first page
    EXPECT_FALSE(c.restaDaLeggere(50));
    c.limiteFinestra = 1000;
    EXPECT_TRUE(c.restaDaLeggere(200));
    EXPECT_EQ(c.limiteCompleto().testo(), "LIMIT ?");
}

// ---- the search, done by the database ----------------------------------------------

class RegistroSpallaTest : public GestioneDbTest {
protected:
    QStringList codici(TFrameRegistroSpalla* r) {
        QStringList out;
        RowSet& rs = r->GetQueryRegistro();
        for (int i = 0; i < rs.rowCount(); ++i) out << rs.at(i, "codice").asString();
        return out;
    }
    QStringList cerca(TFrameRegistroSpalla* r, const QString& testo) {
        r->edFiltro->setEditText(testo);
        r->RefreshFiltro();
        return codici(r);
    }
};

TEST_F(RegistroSpallaTest, RicercaUnCampoContieneTuttiITermini) {
    inserisci("1", "Rossi Mario");
    inserisci("2", "Rossi", "Mario");           // the terms in two different fields
    inserisci("3", "MARIA ROSSINI");
    inserisci("4", "Bianchi", "marco rossetti");
    inserisci("5", "Verdi");
    TFormProva f;
    EXPECT_EQ(cerca(f.registro, "ros&&mar"), (QStringList{"1", "3", "4"}));
    EXPECT_EQ(cerca(f.registro, "mar&&ros&&ini"), (QStringList{"3"}));
    // An empty text: every row with at least one of the fields not null.
    db().exec("INSERT INTO prova_gestione (codice) VALUES ('6')");
    EXPECT_EQ(cerca(f.registro, ""), (QStringList{"1", "2", "3", "4", "5"}));
}

TEST_F(RegistroSpallaTest, RicercaCaratteriSpecialiLetterali) {
    inserisci("1", "l'albero");
    inserisci("2", "a\\b");
    inserisci("3", "sconto 100%");
    inserisci("4", "a_b");
    inserisci("5", "100x axb aab l albero");
    inserisci("6", "50% d'acconto");
    TFormProva f;
    struct Caso {
        QString testo;
        QStringList attesi;
    };
    for (const Caso& c : {Caso{"'", {"1", "6"}}, Caso{"l'a", {"1"}}, Caso{"\\", {"2"}}, Caso{"a\\b", {"2"}},
                          Caso{"%", {"3", "6"}}, Caso{"0%", {"3", "6"}}, Caso{"_", {"4"}}, Caso{"a_b", {"4"}},
                          Caso{"'; DROP TABLE prova_gestione; --", {}}, Caso{"%&&'", {"6"}}}) {
        EXPECT_EQ(cerca(f.registro, c.testo), c.attesi) << c.testo.toStdString();
        EXPECT_TRUE(risposte().richieste().isEmpty());
    }
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM prova_gestione"), 6);
}

TEST_F(RegistroSpallaTest, RicercaLookupUgualeEsatto) {
    inserisci("10", "Dieci");
    inserisci("100", "Cento");
    TFormProva f;
    f.registro->SelezionaFiltro("Codice");
    EXPECT_EQ(f.registro->labelFiltro->text(), "Codice");
    EXPECT_EQ(f.registro->edFiltro->count(), 2);   // the look-up list
    EXPECT_EQ(cerca(f.registro, "10"), (QStringList{"10"}));
}

TEST_F(RegistroSpallaTest, RicercaRitardataDopoLaDigitazione) {
    inserisci("1", "Rossi");
    inserisci("2", "Verdi");
    TFormProva f;
    f.show();
    QTest::keyClicks(f.registro->edFiltro->lineEdit(), "verd");
    EXPECT_TRUE(f.registro->TimerFiltro->isActive());
    EXPECT_EQ(f.registro->TimerFiltro->interval(), 500);
    EXPECT_EQ(codici(f.registro).size(), 2);   // nothing runs while typing
    EXPECT_TRUE(attendi([&] { return codici(f.registro).size() == 1; }));
    EXPECT_EQ(codici(f.registro), (QStringList{"2"}));
}

TEST_F(RegistroSpallaTest, InvioDueVolteStessoTestoDueVolteNelloStorico) {
    inserisci("1", "Rossi");
    TFormProva f;
    f.show();
    for (int i = 0; i < 2; ++i) {
        f.registro->edFiltro->setEditText("ros");
        QTest::keyClick(f.registro->edFiltro->lineEdit(), Qt::Key_Return);
    }
    EXPECT_EQ(f.registro->ElementiFiltro(), (QStringList{"ros", "ros"}));
    EXPECT_FALSE(f.registro->TimerFiltro->isActive());
}

// ---- focus, relocation, loading ---------------------------------------------------

TEST_F(RegistroSpallaTest, SpostareIlFocusConModificheAnnullaTieneIlFocus) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormProva f;
    f.show();
    f.ApriDaRegistro();
    QTest::keyClicks(f.editDescrizione, "!");
    ASSERT_TRUE(f.DatiModificati());

    // The user moves down in the grid.
    risposte().push(Dlg::Annulla);
    QTreeView* vista = f.registro->gridRegistro->vista();
    vista->setFocus();
    QTest::keyClick(vista, Qt::Key_Down);
    EXPECT_TRUE(attendi([&] { return !risposte().richieste().isEmpty(); }));
    ASSERT_EQ(risposte().richieste().size(), 1);
    EXPECT_EQ(risposte().richieste().last().testo, "Salvare i dati Modificati per \rProva: A1?");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.registro->GetQueryRegistro().at(f.registro->RigaCorrente(), "codice").asString(), "A1");
    EXPECT_EQ(f.codiceMostrato(), "A1");
    EXPECT_EQ(f.editDescrizione->text(), "Primo!");
    EXPECT_TRUE(f.DatiModificati());

    // Answered No: the changes go and the row chosen is loaded.
    risposte().push(Dlg::No);
    EXPECT_TRUE(f.registro->FocalizzaRiga(1));
    EXPECT_EQ(f.codiceMostrato(), "A2");
    EXPECT_FALSE(f.DatiModificati());
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo");
}

TEST_F(RegistroSpallaTest, SpostareIlFocusConModificheSiSalvaPrima) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormProva f;
    f.ApriDaRegistro();
    QTest::keyClicks(f.editDescrizione, "+");
    risposte().push(Dlg::Si);
    EXPECT_TRUE(f.registro->FocalizzaRiga(1));
    EXPECT_EQ(db().scalar<QString>("SELECT descrizione FROM prova_gestione WHERE codice = 'A1'"), "Primo+");
    EXPECT_EQ(f.codiceMostrato(), "A2");
}

TEST_F(RegistroSpallaTest, RicaricaSuUnaChiaveSparitaCaricaLaPrimaRiga) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    inserisci("A3", "Terzo");
    TFormProva f;
    f.ApriDaRegistro();
    f.registro->FocalizzaRiga(2);
    ASSERT_EQ(f.codiceMostrato(), "A3");
    db().exec("DELETE FROM prova_gestione WHERE codice = 'A3'");
    f.registro->RicaricaEPosiziona("codice", "A3");
    EXPECT_EQ(f.registro->RigaCorrente(), 0);
    EXPECT_EQ(f.codiceMostrato(), "A1");
    f.registro->RicaricaEPosiziona("codice", "A2");
    EXPECT_EQ(f.codiceMostrato(), "A2");
}

TEST_F(RegistroSpallaTest, PrimaPaginaSubitoPoiIlResto) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    TFormProva f(nullptr, 5);
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 5);
    EXPECT_TRUE(f.registro->CaricamentoInCorso());
    f.ApriDaRegistro();
    f.registro->FocalizzaRiga(3);
    ASSERT_EQ(f.codiceMostrato(), "004");
    const int caricamenti = f.caricamenti;

    EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 23);
    EXPECT_EQ(f.findChild<QLabel*>("sbRegistroPanel1")->text(), "23");
    // The same record stays focused, and the form is not loaded again.
    EXPECT_EQ(f.registro->GetQueryRegistro().at(f.registro->RigaCorrente(), "codice").asString(), "004");
    EXPECT_EQ(f.caricamenti, caricamenti);

    // A key beyond the first page is found all the same.
    f.registro->RefreshFiltro();
    EXPECT_TRUE(f.registro->CaricamentoInCorso());
    f.PosizionaSuRecord("codice", "020");
    EXPECT_EQ(f.codiceMostrato(), "020");
}

// The rest of the list, when it begins with the rows shown, is added after
// them: the grid is not laid out anew and the row chosen stays chosen. When
// the rows shown changed meanwhile (another station's record now comes
// first), the whole list replaces them, with the same record focused.
TEST_F(RegistroSpallaTest, IlRestoDellaListaSiAggiungeDopoLaPrimaPagina) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    for (const bool cambiata : {false, true}) {
        SCOPED_TRACE(cambiata ? "prima pagina cambiata" : "prima pagina uguale");
        if (cambiata) db().exec("INSERT INTO prova_gestione VALUES ('000', 'riga nuova')");
        TFormProva f(nullptr, 5);
        ASSERT_TRUE(f.registro->CaricamentoInCorso());
        f.registro->FocalizzaRiga(3);
        ASSERT_EQ(f.codiceMostrato(), cambiata ? "003" : "004");
        const int caricamenti = f.caricamenti;
        if (cambiata) db().exec("DELETE FROM prova_gestione WHERE codice = '001'");
        KvaRowSetModel* m = f.registro->gridRegistro->modello();
        QSignalSpy azzerato(m, &QAbstractItemModel::modelReset);
        QSignalSpy aggiunte(m, &QAbstractItemModel::rowsInserted);

        EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 23);
        EXPECT_EQ(azzerato.count(), cambiata ? 1 : 0);
        ASSERT_EQ(aggiunte.count(), cambiata ? 0 : 1);
        if (!cambiata) {
            EXPECT_EQ(aggiunte.at(0).at(1).toInt(), 5);
            EXPECT_EQ(aggiunte.at(0).at(2).toInt(), 22);
        }
        EXPECT_EQ(f.registro->GetQueryRegistro().at(f.registro->RigaCorrente(), "codice").asString(),
                  f.codiceMostrato());
        EXPECT_EQ(f.registro->gridRegistro->righeSelezionate(), std::vector<int>{f.registro->RigaCorrente()});
        EXPECT_EQ(f.caricamenti, caricamenti);
    }
}

// The record the first page focuses is read into the form once, after the
// whole list: not in front of the rest of the read, and not at all when the
// user chose another row meanwhile.
TEST_F(RegistroSpallaTest, IlRecordDellaPrimaPaginaVaAllaFormDopoIlResto) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    for (const bool sceltaAltra : {false, true}) {
        SCOPED_TRACE(sceltaAltra ? "un'altra riga scelta" : "la prima riga");
        TFormProva f(nullptr, 5);
        ASSERT_TRUE(f.registro->CaricamentoInCorso());
        EXPECT_EQ(f.caricamenti, 0);
        if (sceltaAltra) {
            f.registro->gridRegistro->impostaRigaCorrente(2);
            EXPECT_EQ(f.caricamenti, 1);
            EXPECT_EQ(f.codiceMostrato(), "003");
        }
        EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
        EXPECT_EQ(f.caricamenti, 1);
        EXPECT_EQ(f.codiceMostrato(), sceltaAltra ? "003" : "001");
        EXPECT_EQ(f.registro->GetQueryRegistro().at(f.registro->RigaCorrente(), "codice").asString(),
                  f.codiceMostrato());
    }
}

// The count and the loading mark change at every load: the registry keeps
// its size, so the window around it is not laid out and drawn again.
TEST_F(RegistroSpallaTest, IlConteggioNonCambiaLaMisuraDelRegistro) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    TFormProva f(nullptr, 5);
    f.show();
    ASSERT_EQ(f.findChild<QLabel*>("sbRegistroPanel2")->text(), "...");
    const QSize misura = f.registro->sbRegistro->sizeHint();
    EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
    f.registro->edFiltro->setEditText("riga 1");
    f.registro->RefreshFiltro();
    ASSERT_EQ(f.findChild<QLabel*>("sbRegistroPanel1")->text(), "11");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.registro->sbRegistro->sizeHint(), misura);
}

// The first page is drawn at once only where the list can be seen, and then
// the list alone: a registry out of sight (a dock behind another tab) does not
// draw the whole window in the middle of the work that refreshed it.
TEST_F(RegistroSpallaTest, PrimaPaginaDisegnataSoloSeInVista) {
    struct ContaDisegni : QObject {
        int disegni = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++disegni;
            return false;
        }
    };
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    for (const bool inVista : {true, false}) {
        SCOPED_TRACE(inVista ? "in vista" : "nascosto");
        TFormProva f(nullptr, 5);
        f.resize(800, 600);
        f.show();
        // Shown, but with nothing left in sight, as in a dock behind another tab.
        auto* fuoriVista = new QWidget(f.registro->parentWidget());
        fuoriVista->setGeometry(0, 0, 0, 0);
        if (!inVista) f.registro->setParent(fuoriVista);
        fuoriVista->show();
        f.registro->show();
        QCoreApplication::processEvents();
        ASSERT_TRUE(f.registro->isVisible());
        QWidget* righe = f.registro->gridRegistro->vista()->viewport();
        ASSERT_EQ(righe->visibleRegion().isEmpty(), !inVista);
        ContaDisegni lista, altro;
        righe->installEventFilter(&lista);
        f.editDescrizione->installEventFilter(&altro);
        f.editDescrizione->update();
        f.registro->RefreshFiltro();
        ASSERT_TRUE(f.registro->CaricamentoInCorso());
        EXPECT_EQ(lista.disegni > 0, inVista);
        if (!inVista) {
            EXPECT_EQ(altro.disegni, 0);
        }
        righe->removeEventFilter(&lista);
        f.editDescrizione->removeEventFilter(&altro);
        EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 23);
    }
}

// A typed search is read in one statement, however many pages it fills; the
// list with the box emptied again comes back by pages (as a list slow to
// read whole does).
TEST_F(RegistroSpallaTest, UnaRicercaDigitataSiLeggeTuttaInUnaVolta) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    TFormProva f(nullptr, 5);
    f.registro->ParametriCaricamento().letturaRapidaMs = 0;
    struct Caso {
        QString testo;
        int righeSubito;
        bool restoDaLeggere;
    };
    for (const Caso& c : {Caso{"riga 1", 11, false}, Caso{"", 5, true}, Caso{"riga", 23, false}}) {
        f.registro->edFiltro->setEditText(c.testo);
        f.registro->RefreshFiltro();
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), c.righeSubito) << c.testo.toStdString();
        EXPECT_EQ(f.registro->CaricamentoInCorso(), c.restoDaLeggere) << c.testo.toStdString();
        EXPECT_EQ(f.findChild<QLabel*>("sbRegistroPanel2")->text(), c.restoDaLeggere ? "..." : "")
            << c.testo.toStdString();
    }
    // The search reached the server once, without a limit.
    db().setTrace(QDir(cartellaTemporanea()).filePath("sql.txt"), true);
    f.registro->edFiltro->setEditText("riga 2");
    f.registro->RefreshFiltro();
    QCoreApplication::processEvents();
    db().setTrace({}, false);
    QFile traccia(QDir(cartellaTemporanea()).filePath("sql.txt"));
    ASSERT_TRUE(traccia.open(QIODevice::ReadOnly));
    const QString testo = QString::fromUtf8(traccia.readAll());
    EXPECT_EQ(testo.count("SELECT codice,descrizione,note"), 1) << testo.toStdString();
    EXPECT_FALSE(testo.contains("LIMIT")) << testo.toStdString();
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 5);   // 2, 20, 21, 22, 23
}

// A list read whole quickly is read whole in one statement the next time,
// its first record in the form at once; a list slow to read whole comes
// back by pages.
TEST_F(RegistroSpallaTest, UnaListaRapidaSiRileggeInUnaVolta) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    TFormProva f(nullptr, 5);
    f.registro->RefreshFiltro();
    ASSERT_TRUE(f.registro->CaricamentoInCorso());
    EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
    struct Caso {
        qint64 letturaRapidaMs;
        int righeSubito;
        bool restoDaLeggere;
        int istruzioni;
    };
    for (const Caso& c : {Caso{60000, 23, false, 1}, Caso{0, 5, true, 2}}) {
        SCOPED_TRACE(c.letturaRapidaMs);
        f.registro->ParametriCaricamento().letturaRapidaMs = c.letturaRapidaMs;
        const QString file = QDir(cartellaTemporanea()).filePath(QString("sql%1.txt").arg(c.letturaRapidaMs));
        db().setTrace(file, true);
        f.registro->RefreshFiltro();
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), c.righeSubito);
        EXPECT_EQ(f.registro->CaricamentoInCorso(), c.restoDaLeggere);
        EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
        db().setTrace({}, false);
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 23);
        EXPECT_EQ(f.codiceMostrato(), "001");
        QFile traccia(file);
        ASSERT_TRUE(traccia.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(traccia.readAll()).count("SELECT codice,descrizione,note"), c.istruzioni);
    }
}

TEST_F(RegistroSpallaTest, InserimentoRigaVuotaSenzaCaricareLaForm) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormProva f;
    f.ApriDaRegistro();
    const int caricamenti = f.caricamenti;
    f.actNuovoExecute();
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 3);
    EXPECT_EQ(f.caricamenti, caricamenti);
    f.actAnnullaExecute();
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 2);
    EXPECT_EQ(f.codiceMostrato(), "A1");
}

TEST_F(RegistroSpallaTest, TrascinamentoPortaIlPayloadDelRegistro) {
    inserisci("A1", "Primo");
    TFormProva f;
    const PayloadRegistro p = f.registro->gridRegistro->payloadSelezione();
    EXPECT_EQ(p.registro, "frameRegistroProva");
    EXPECT_EQ(p.campiChiave, QStringList{"codice"});
    ASSERT_EQ(p.righe.size(), 1);
    EXPECT_EQ(p.chiave(0).toString(), "A1");
    EXPECT_EQ(p.valore(0, "descrizione").toString(), "Primo");
}

TEST_F(RegistroSpallaTest, LayoutDelleColonneTenutoPerRegistro) {
    inserisci("A1", "Primo");
    {
        TFormProva f;
        QHeaderView* h = f.registro->gridRegistro->vista()->header();
        h->moveSection(h->visualIndex(2), 0);   // "note" first
        EXPECT_EQ(f.registro->NomeLayout(), "TFormProva.frameRegistroProva");
    }
    TFormProva f;
    EXPECT_EQ(f.registro->gridRegistro->layoutColonne().ordine.value(0), "note");
}

TEST_F(RegistroSpallaTest, UnaRicercaNonRileggeIlRecordInModifica) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormProva f;
    f.ApriDaRegistro();
    QTest::keyClicks(f.editDescrizione, "!");
    f.registro->edFiltro->setEditText("Primo");
    f.registro->RefreshFiltro();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.editDescrizione->text(), "Primo!");
    EXPECT_TRUE(f.DatiModificati());
    EXPECT_TRUE(risposte().richieste().isEmpty());
}

// ---- units of work, one row refreshed, shared definitions ---------------------------

// A save that lets the event loop run (a progress window, a question) must not
// have the rest of the list read inside its transaction.
TEST_F(RegistroSpallaTest, IlRestoDellaListaAspettaLaFineDellUnitaDiLavoro) {
    db().exec("INSERT INTO prova_gestione SELECT lpad(n::text, 3, '0'), 'riga ' || n FROM generate_series(1, 23) n");
    TFormProva f(nullptr, 5);
    ASSERT_TRUE(f.registro->CaricamentoInCorso());
    {
        UnitOfWork uow(db());
        db().exec("INSERT INTO prova_gestione VALUES ('999', 'non ancora confermata', NULL)");
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3 * TFrameRegistroSpalla::AttesaTransazioneMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(f.registro->CaricamentoInCorso());
        EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 5);
        EXPECT_FALSE(db().transazioneFallita());
        uow.commit();
    }
    EXPECT_TRUE(attendi([&] { return !f.registro->CaricamentoInCorso(); }));
    EXPECT_EQ(f.registro->GetQueryRegistro().rowCount(), 24);
    EXPECT_EQ(f.registro->GetQueryRegistro().at(23, "codice").asString(), "999");
}

// The trace line of a record loaded into the form is not dropped in silence:
// a log that cannot be written is an error the user sees.
TEST_F(RegistroSpallaTest, UnLogNonScrivibileNonVieneTaciuto) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    TFormProva f;
    // A cache "folder" that is a file: the log cannot be opened.
    const QString file = QDir(cartellaTemporanea()).filePath("non_una_cartella");
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", file.toUtf8());
    EXPECT_THROW(f.registro->FocalizzaRiga(1), EKvaError);
    qputenv("XDG_CACHE_HOME", cache);
    EXPECT_TRUE(f.registro->FocalizzaRiga(1));
    EXPECT_EQ(f.codiceMostrato(), "A2");
}

TEST_F(RegistroSpallaTest, AggiornaRigaRileggeSoloQuellaRiga) {
    inserisci("A1", "Primo");
    inserisci("A2", "Secondo");
    inserisci("A3", "Terzo");
    TFormProva f;
    f.ApriDaRegistro();
    f.registro->FocalizzaRiga(1);
    const int caricamenti = f.caricamenti;
    RowSet& righe = f.registro->GetQueryRegistro();
    db().exec("UPDATE prova_gestione SET descrizione = descrizione || ' bis', note = 'n'");

    EXPECT_TRUE(f.registro->AggiornaRiga("codice", "A2"));
    EXPECT_EQ(righe.at(1, "descrizione").asString(), "Secondo bis");
    EXPECT_EQ(righe.at(1, "note").asString(), "n");
    EXPECT_EQ(righe.at(2, "descrizione").asString(), "Terzo") << "le altre righe non si rileggono";
    EXPECT_FALSE(righe.hasPendingUpdates());
    EXPECT_EQ(f.registro->RigaCorrente(), 1);
    EXPECT_EQ(f.caricamenti, caricamenti);
    const QModelIndex cella = f.registro->gridRegistro->modello()->index(1, 1);
    EXPECT_EQ(cella.data().toString(), "Secondo bis");

    // Read through the registry's own statement: with the search on, a
    // record that no longer matches leaves the list, and so does one deleted.
    f.registro->edFiltro->setEditText("bis");
    f.registro->RefreshFiltro();
    ASSERT_EQ(righe.rowCount(), 3);
    f.registro->FocalizzaRiga(1);
    const int prima = f.caricamenti;
    db().exec("UPDATE prova_gestione SET descrizione = 'Primo' WHERE codice = 'A1'");
    db().exec("DELETE FROM prova_gestione WHERE codice = 'A3'");
    EXPECT_TRUE(f.registro->AggiornaRiga("codice", "A1"));
    EXPECT_TRUE(f.registro->AggiornaRiga("codice", "A3"));
    EXPECT_EQ(codici(f.registro), QStringList{"A2"});
    EXPECT_EQ(f.findChild<QLabel*>("sbRegistroPanel1")->text(), "1");
    EXPECT_EQ(f.registro->GetQueryRegistro().at(f.registro->RigaCorrente(), "codice").asString(), "A2");
    EXPECT_EQ(f.caricamenti, prima);
    EXPECT_FALSE(f.registro->AggiornaRiga("codice", "A3")) << "riga non mostrata";
}

namespace {
// The articles' registry as several windows would share it, here over the
// test table: a key under an alias, a hidden column, a search over an
// expression that joins two fields and one over a number shown as text.
DefinizioneRegistro definizioneProva() {
    DefinizioneRegistro d;
    d.campi = FrammentoSql("codice AS cod, descrizione, note, length(descrizione) AS lunghezza");
    d.tabella = FrammentoSql("prova_gestione");
    d.condizioneFissa = FrammentoSql("codice <> 'NASCOSTO'");
    d.ordinamento = FrammentoSql("codice DESC");
    d.colonne = {{"cod", "Codice", true}, {"descrizione", "Descrizione"}, {"note", "Note", false, false, 80}};
    d.filtri = {DefinizioneRegistro::filtro("Descrizione e Note", "", {FrammentoSql("descrizione || ' ' || coalesce(note, '')")}),
                DefinizioneRegistro::filtro("Codice o Lunghezza", "codice", {FrammentoSql("CAST(length(descrizione) AS text)")}),
                DefinizioneRegistro::filtroLookup("Codice esatto", "codice", "codice,descrizione", "prova_gestione")};
    d.filtroIniziale = "Descrizione e Note";
    return d;
}
}  // namespace

TEST_F(RegistroSpallaTest, DefinizioneCondivisaDaPiuFinestre) {
    inserisci("1", "Rossi", "Mario");
    inserisci("2", "Mario Bianchi");
    inserisci("3", "Verdi", "Giuseppe");
    inserisci("NASCOSTO", "Rossi", "Mario");
    const DefinizioneRegistro d = definizioneProva();
    TFrameRegistroSpalla ordini(nullptr, "registroArticoliOrdini");
    TFrameRegistroSpalla offerte(nullptr, "registroArticoliOfferte");
    for (TFrameRegistroSpalla* r : {&ordini, &offerte}) {
        r->Inizializza(false);
        r->Applica(d);
        r->Applica(d);   // applied again, nothing is doubled
        r->Apri();
        ASSERT_EQ(r->Colonne().size(), 3);
        ASSERT_EQ(r->Filtri().size(), 3);
        EXPECT_EQ(r->labelFiltro->text(), "Descrizione e Note");
        EXPECT_EQ(r->FiltroCorrente(), 0);
        EXPECT_TRUE(r->gridRegistro->vista()->isColumnHidden(2));
        RowSet& rs = r->GetQueryRegistro();
        ASSERT_EQ(rs.rowCount(), 3);
        EXPECT_EQ(rs.at(0, "cod").asString(), "3");
    }
    auto cod = [](TFrameRegistroSpalla& r, const QString& testo) {
        r.edFiltro->setEditText(testo);
        r.RefreshFiltro();
        QStringList out;
        for (int i = 0; i < r.GetQueryRegistro().rowCount(); ++i) out << r.GetQueryRegistro().at(i, "cod").asString();
        return out;
    };
    // Over the joined fields: both terms in one row, even across the two fields.
    EXPECT_EQ(cod(ordini, "rossi mar"), QStringList{"1"});
    EXPECT_EQ(cod(ordini, "mario&&rossi"), QStringList{"1"});
    EXPECT_EQ(cod(ordini, "' || '"), QStringList{}) << "il testo resta un valore";
    EXPECT_EQ(cod(offerte, "mario"), (QStringList{"2", "1"}));
    offerte.SelezionaFiltro("Codice o Lunghezza");
    EXPECT_EQ(cod(offerte, "13"), QStringList{"2"});   // length("Mario Bianchi")
    EXPECT_EQ(cod(offerte, "3"), (QStringList{"3", "2"}));   // the code, or the length 13
    offerte.SelezionaFiltro("Codice esatto");
    EXPECT_EQ(cod(offerte, "2"), QStringList{"2"});

    // One row read again under its alias, with the search of this window on.
    ASSERT_EQ(cod(ordini, "rossi"), QStringList{"1"});
    db().exec("UPDATE prova_gestione SET descrizione = 'Rossi Mariano' WHERE codice = '1'");
    EXPECT_TRUE(ordini.AggiornaRiga("cod", "1"));
    EXPECT_EQ(ordini.GetQueryRegistro().at(0, "descrizione").asString(), "Rossi Mariano");
    EXPECT_EQ(ordini.GetQueryRegistro().at(0, "lunghezza").asInteger(), 13);
}

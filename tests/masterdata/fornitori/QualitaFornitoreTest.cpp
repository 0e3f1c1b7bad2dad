/*
 * Exercises a supplier's quality evaluation from the bare scoring rules up to the supplier window,
 * against rows seeded anew for each fixture test. The fixture fills the tables, finestra() opens
 * the window on a supplier, and the tests then drive its controls and compare both what the frame
 * shows and what the database holds. Dialogs do not wait for a user: answers are queued in
 * risposte() before the action that asks, and the requests are read back from it afterwards. That
 * queue, the window registry and the recorder's static lists outlive a single test, so they are
 * emptied around each one.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "core/TFrameRegistroSpalla.h"
#include "core/TMDPrincipale.h"
#include "core/grid/KvaGriglia.h"
#include "core/grid/TFrameNavBarGriglia.h"
#include "db/Errors.h"
#include "masterdata/fornitori/QualitaFornitore.h"
#include "masterdata/fornitori/TFormFornitori.h"
#include "masterdata/fornitori/TFrameQualitaFornitore.h"
#include "support/DbTest.h"
#include "support/TestoPdf.h"
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// The non-conformity window as the supplier window drives it: what it was asked.
class NonConformitaRegistrata : public TFormGestione {
    Q_OBJECT
public:
    using TFormGestione::TFormGestione;
    void ApriPerInserimento(const ParametriGestione& p) override {
        // The parameter count is logged beside the value, because an empty first parameter and no
        // parameter would otherwise read the same: one empty parameter gives
        // "ApriPerInserimento||1".
        chiamate << "ApriPerInserimento|" + p.value(0).toString() + "|" + QString::number(p.size());
    }
    void ApriPerModifica(const ParametriGestione& p) override {
        chiamate << "ApriPerModifica|" + p.value(0).toString();
    }
    // Q_INVOKABLE makes the method reachable by name through the meta-object, so a caller that
    // knows just the base class can still hand over values. It depends on Q_OBJECT and on the moc
    // file included at the end.
    Q_INVOKABLE void AccodaNonConformita(const QVariantMap& valori) {
        chiamate << "AccodaNonConformita|" + valori.value("codice_soggetto").toString();
        accodate << valori;
    }
    // Static, since the instances are created by the registry's factory and the tests hold no
    // pointer to them. SetUp has to clear both lists, or the calls of an earlier test would be
    // counted again.
    static inline QStringList chiamate;
    static inline QList<QVariantMap> accodate;
};

int annoCorrente() { return QDate::currentDate().year(); }

// In-memory evaluation rows: ininfluente, obbligatorio, rispettato, punteggio.
RowSet righeInMemoria(const std::vector<std::tuple<QVariant, bool, bool, QVariant>>& righe) {
    // One column set serves both groups of rule tests: the first four fields feed the scoring,
    // while id_documento and codice_soggetto are needed by the document numbering and stay null in
    // the rows built here.
    RowSet rs({{"parametro_ininfluente"}, {"parametro_obbligatorio"}, {"rispetto_parametro_obbligatorio"},
               {"punteggio"}, {"id_documento"}, {"codice_soggetto"}});
    for (const auto& [ininfluente, obbligatorio, rispettato, punteggio] : righe) {
        const int r = rs.appendRow();
        rs.setValue(r, "parametro_ininfluente", ininfluente);
        rs.setValue(r, "parametro_obbligatorio", obbligatorio);
        rs.setValue(r, "rispetto_parametro_obbligatorio", rispettato);
        rs.setValue(r, "punteggio", punteggio);
    }
    return rs;
}

// Fixture for the tests that need the database. Its helpers turn rows, dialogs and register
// contents into short strings or lists, so that an expectation shows a whole result at once.
class QualitaFornitoreTest : public DbTest {
protected:
    // Parameters: 1 "Puntualita" (max 10), 2 "Certificazione" (max 20,
    // mandatory); threshold 10. F1 evaluated in 2023 and 2024, with three
    // quality documents and non-conformities; F2 unmet on the mandatory one in
    // 2023; F3 never evaluated, with a document and a non-conformity of its own.
    void SetUp() override {
        // The base set-up comes first because the script below already works through db().
        DbTest::SetUp();
        risposte().azzera();
        NonConformitaRegistrata::chiamate.clear();
        NonConformitaRegistrata::accodate.clear();
        // The scores are chosen so that totals differ by year: F1 makes 4 + 20 = 24 in 2023 and 8
        // + 20 = 28 in 2024. The valutazione values are seeded independently of those sums (F1
        // starts at 30), so a test that finds another number there knows that a save has written
        // it.
        db().execScript(
            "INSERT INTO parametri_aziendali (codice_soggetto, soglia_qualificazione_fornitori) VALUES ('AZ', 10);"
            "INSERT INTO fornitori_parametri_valutazione (id_parametro_fornitore, descrizione_parametro,"
            "  punteggio_massimo, criterio_valutazione, parametro_obbligatorio, classe) VALUES"
            "  (1, 'Puntualita', 10, 'Consegne nei tempi', false, 'LOGISTICA'),"
            "  (2, 'Certificazione', 20, 'Certificato ISO valido', true, 'SISTEMA');"
            "INSERT INTO clienti_fornitori (codice_soggetto, nome_soggetto, cliente, fornitore, soggetto_attivo,"
            "  valutazione) VALUES ('F1', 'Alfa', false, true, true, 30), ('F2', 'Beta', false, true, true, 10),"
            "  ('F3', 'Gamma', false, true, true, NULL), ('F4', 'Delta', false, true, true, NULL);"
            "INSERT INTO qualita_valutazione_fornitori (codice_soggetto, id_parametro_fornitore, anno, punteggio,"
            "  rispetto_parametro_obbligatorio, parametro_ininfluente, responsabile_qualificazione,"
            "  iter_qualificazione) VALUES"
            "  ('F1', 1, 2023, 4, false, false, 'mario', 'Questionario al Fornitore'),"
            "  ('F1', 2, 2023, 20, true, false, 'mario', 'Questionario al Fornitore'),"
            "  ('F1', 1, 2024, 8, false, false, 'mario', 'Interviste a Clienti'),"
            "  ('F1', 2, 2024, 20, true, false, 'mario', 'Interviste a Clienti'),"
            "  ('F2', 1, 2023, 10, false, false, NULL, NULL), ('F2', 2, 2023, 20, false, false, NULL, NULL);"
            "INSERT INTO utenti_software (nome_utente, nome_completo) VALUES ('mario', 'Mario Rossi'),"
            "  ('anna', 'Anna Bianchi');"
            "INSERT INTO qualita_fornitori_documentazione_qualificazione (codice_soggetto, id_documento,"
            "  tipo_documento, descrizione_documento) VALUES ('F1', 1, 'CERT', 'ISO 9001'),"
            "  ('F1', 2, 'CERT', 'ISO 14001'), ('F1', 3, 'DURC', 'Regolarita'), ('F3', 1, 'CERT', 'Gamma ISO');"
            "INSERT INTO ordini_fornitori (id_ordine_fornitore, codice_soggetto) VALUES (7, 'F1'), (8, 'F3');"
            "INSERT INTO ddt_ingresso (id_ddt_ingresso, codice_soggetto) VALUES (5, 'F1'), (6, 'F3');"
            "INSERT INTO classi_codici_non_conformita (codice_classe_nc) VALUES ('MAT');"
            "INSERT INTO codifica_non_conformita (codice_nc, descrizione_nc, codice_classe_nc)"
            "  VALUES ('NC1', 'Graffiato', 'MAT');"
            "INSERT INTO rapporti_nc (id_rnc) VALUES (100), (101), (102), (103), (104);"
            // 100: the note's supplier; 101: no note, the order's; 102: recorded for
            // F1 itself; 103: F3's note wins over F1's order; 104: another year.
            "INSERT INTO non_conformita_rilevate (id_rnc, codice_nc, data_ora_rilevazione, id_ddt_ingresso,"
            "  id_ordine_fornitore, codice_soggetto, costo_manodopera, costo_materiali, codice_articolo) VALUES"
            "  (100, 'NC1', '2024-03-01 10:00', 5, NULL, NULL, 10, NULL, NULL),"
            "  (101, NULL, '2024-05-01 10:00', NULL, 7, NULL, NULL, 2.5, NULL),"
            "  (102, NULL, '2024-06-01 10:00', NULL, NULL, 'F1', NULL, NULL, NULL),"
            "  (103, NULL, '2024-07-01 10:00', 6, 7, NULL, NULL, NULL, NULL),"
            "  (104, NULL, '2023-02-01 10:00', 5, NULL, NULL, NULL, NULL, NULL);");
    }
    void TearDown() override {
        // The simulated Shift state is static and would carry over into the next test, so it is
        // withdrawn here even though a single test sets it.
        TFormKanvatra::SimulaShift(std::nullopt);
        // One test registers a factory that captures a local list by reference. Left in the
        // registry, it would refer to a list that no longer exists once that test has returned.
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Without a code the window stays as its constructor leaves it, which suits the tests that
    // start a new supplier or position themselves through the register.
    std::unique_ptr<TFormFornitori> finestra(const char* codice = nullptr) {
        auto f = std::make_unique<TFormFornitori>();
        // The unique_ptr owns the window. With delete-on-close active, closing it would destroy it
        // a first time and the pointer a second.
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        if (codice) f->ApriPerModifica({QString(codice)});
        return f;
    }

    // Gives the supplier codes of the register under one classification, in register order, so
    // expected lists must follow that order too.
    static QStringList codiciRegistro(TFormFornitori& f, const char* tipologia) {
        f.comboTipologia->setCurrentText(QString::fromUtf8(tipologia));
        f.frameRegistroFornitori->RefreshFiltro();
        TFrameRegistroSpalla* r = f.frameRegistroFornitori;
        // Loading is brought to its end before the rows are counted; otherwise the loop could run
        // over a result that is still incomplete.
        r->CompletaCaricamento();
        QStringList codici;
        for (int i = 0; i < r->GetQueryRegistro().rowCount(); ++i)
            codici << r->GetQueryRegistro().at(i, "codice_soggetto").asString();
        return codici;
    }

    // Gives the texts of message dialogs, questions included, in the order they were asked.
    // Requests of another kind, such as the print preview, are left out.
    QStringList messaggi() const {
        QStringList t;
        for (const RichiestaDialogo& r : risposte().richieste())
            if (r.genere == "messaggio") t << r.testo;
        return t;
    }

    // Sets a cell of the evaluation list as the user would.
    static void cella(TFormFornitori& f, int riga, const char* campo, const QVariant& valore) {
        // The change goes through the grid's model rather than straight into the row set, so the
        // window learns of it as it would from an edit.
        KvaRowSetModel* m = f.frameQualita->gridValutazione->modello();
        // A fatal assertion returns from this helper alone and the calling test goes on; the field
        // name in the output tells which cell was refused.
        ASSERT_TRUE(m->impostaValore(riga, m->colonnaDi(campo), valore)) << campo;
    }

    // "parametro=punteggio" of the stored rows of one supplier and year.
    QString righeSalvate(const QString& codice, int anno) {
        // Sorting by the parameter number keeps the text stable. Scores are normalized, so the
        // expected string does not depend on the column's decimals: F1 in 2024 reads "1=8;2=20",
        // and a year without rows reads "".
        const RowSet rs = db().query("SELECT id_parametro_fornitore, punteggio FROM qualita_valutazione_fornitori"
                                     " WHERE codice_soggetto=:c AND anno=:a ORDER BY 1",
                                     {{"c", codice}, {"a", anno}});
        QStringList t;
        for (int i = 0; i < rs.rowCount(); ++i)
            t << rs.at(i, "id_parametro_fornitore").asString() + "=" +
                     rs.at(i, "punteggio").asDecimal().normalized().toString();
        return t.join(";");
    }
    // Reads the total stored on the supplier's own record, which is a separate value from the
    // evaluation rows and has to be kept in step with them by the save.
    QString valutazione(const QString& codice) {
        return Campo(db().scalarValue("SELECT valutazione FROM clienti_fornitori WHERE codice_soggetto=:c",
                                      {{"c", codice}}))
            .asDecimal()
            .normalized()
            .toString();
    }
    // Joins one field over all rows. Nulls become empty pieces, so the separators still tell the
    // row count: "Graffiato;;;" is four rows with three empty values. No rows and one empty row
    // both give "".
    static QString colonna(const RowSet& rs, const char* campo) {
        QStringList t;
        for (int i = 0; i < rs.rowCount(); ++i) t << rs.at(i, campo).asString();
        return t.join(";");
    }
};

}  // namespace

// Works on rows in memory, without the database fixture. Each case checks the row's style, the
// question whether scoring would change it, and the scoring itself.
TEST(QualitaFornitoreRegole, PunteggioAllaRegistrazioneEStileDellaRiga) {
    const QVariant vero(true), falso(false), nullo;
    struct Caso {
        QVariant ininfluente;
        bool obbligatorio, rispettato;
        QVariant punteggio;
        // atteso is the score as text after scoring, with "" for null; stile is the style name
        // expected before it, "" meaning no special style.
        const char *atteso, *stile;
    };
    // Two conditions bring a score to 0: the parameter is irrelevant, or it is mandatory and not
    // met. So 20 on an unmet mandatory row becomes 0, while 20 on a met one stays. A null score
    // stays null when neither condition holds, and is not turned into 0.
    const Caso casi[] = {
        {falso, false, false, 7, "7", ""},
        {vero, false, false, 7, "0", "cxStyleRigaAnnullata"},
        {falso, true, false, 20, "0", "cxStyleRigaWarning"},
        {vero, true, false, 20, "0", "cxStyleRigaAnnullata"},   // the cancelled style wins
        {falso, true, true, 20, "20", ""},
        {nullo, false, false, nullo, "", ""},
    };
    for (const Caso& c : casi) {
        RowSet rs = righeInMemoria({{c.ininfluente, c.obbligatorio, c.rispettato, c.punteggio}});
        EXPECT_EQ(qualificazione::stileRiga(rs, 0), c.stile) << c.atteso;
        // Computed before punteggia() touches the row. With 7 expected as "7" nothing changes;
        // with 20 expected as "0" both functions must report a change.
        const bool cambia = Campo(rs.value(0, "punteggio")).asString() != c.atteso;
        // Asked before the scoring on purpose: if this query altered the row, the punteggia() call
        // that follows would find nothing left to change and return false.
        EXPECT_EQ(qualificazione::daPunteggiare(rs), cambia) << c.atteso;
        EXPECT_EQ(qualificazione::punteggia(rs), cambia) << c.atteso;
        EXPECT_EQ(Campo(rs.value(0, "punteggio")).asString(), c.atteso);
        EXPECT_FALSE(qualificazione::daPunteggiare(rs)) << "scoring twice changes nothing";
    }
}

// The number follows the highest id present, not the count of rows, and a set without rows starts
// at 1.
TEST(QualitaFornitoreRegole, NumeroDelNuovoDocumento) {
    RowSet rs = righeInMemoria({});
    EXPECT_EQ(qualificazione::prossimoDocumento(rs), 1);
    for (int id : {1, 2, 3}) rs.setValue(rs.appendRow(), "id_documento", id);
    // With document 1 gone, ids 2 and 3 remain. A count plus one would give 3 again and collide;
    // the highest plus one gives 4.
    rs.deleteRow(0);
    EXPECT_EQ(qualificazione::prossimoDocumento(rs), 4);
    // The appended row is already in the set with a null id when its number is worked out, so null
    // ids must not disturb the search for the highest one.
    const int r = rs.appendRow();
    qualificazione::valoriNuovoDocumento(rs, r, "F1");
    EXPECT_EQ(rs.at(r, "id_documento").asInteger(), 4);
}

// Follows one supplier through three states: a new evaluation not yet saved, the same saved with
// its mandatory parameter unmet, and finally met.
TEST_F(QualitaFornitoreTest, NuovaQualificazioneSalvataConLaRegolaDelleObbligatorie) {
    // F2's unmet mandatory row of 2023 keeps it out of the qualified ones.
    auto f = finestra("F2");
    ASSERT_EQ(codiciRegistro(*f, "Non Qualificati"), (QStringList{"F2"}));
    f->frameQualita->btnNuovaQualificazione->click();
    const RowSet& v = f->frameQualita->valutazioneMostrata();
    ASSERT_EQ(v.rowCount(), 2);
    // New rows start from the maximum score of each parameter, 10 and 20, and not from 0.
    EXPECT_EQ(colonna(v, "punteggio"), "10;20");
    EXPECT_EQ(colonna(v, "iter_qualificazione"), "Interviste a Clienti;Interviste a Clienti");
    EXPECT_EQ(colonna(v, "anno"), QString("%1;%1").arg(annoCorrente()));
    EXPECT_EQ(colonna(v, "parametro_ininfluente"), "false;false");
    // Compliance starts as false, so the 20 just proposed for the mandatory parameter will not
    // survive a save unless someone sets the flag.
    EXPECT_EQ(colonna(v, "rispetto_parametro_obbligatorio"), "false;false");
    EXPECT_EQ(f->frameQualita->comboIter->currentText(), "Interviste a Clienti");
    EXPECT_TRUE(f->DatiModificati());
    // The year list is not extended by an evaluation not saved yet.
    EXPECT_EQ(f->frameQualita->comboSelezionaAnno->count(), 1);
    // A second one, before and after the save.
    f->frameQualita->NuovaQualificazione();
    EXPECT_EQ(messaggi(), QStringList{qualificazione::MessaggioGiaInserita});

    // Emptied so that the next check sees the messages of the save alone, without the refusal just
    // tested.
    risposte().azzera();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // The save applies the scoring rule: parameter 1 keeps 10, while parameter 2 is mandatory and
    // unmet and drops from 20 to 0. The supplier's total becomes 10 + 0 = 10.
    EXPECT_EQ(righeSalvate("F2", annoCorrente()), "1=10;2=0");
    EXPECT_EQ(valutazione("F2"), "10");
    EXPECT_EQ(codiciRegistro(*f, "Non Qualificati"), (QStringList{"F2"}));
    f->frameQualita->NuovaQualificazione();
    EXPECT_EQ(messaggi(), QStringList{qualificazione::MessaggioGiaInserita});
    // The refused second request must leave no half-made rows behind, or the next save would write
    // a duplicate evaluation for the year.
    EXPECT_FALSE(f->frameQualita->valutazioneMostrata().hasPendingUpdates());

    // Met this year: 2023's unmet row no longer counts.
    risposte().azzera();
    // Row 1 is the mandatory parameter. The earlier save stored 0 for it, so the flag and the
    // score are both entered; the total then becomes 10 + 20 = 30.
    cella(*f, 1, "rispetto_parametro_obbligatorio", true);
    cella(*f, 1, "punteggio", 20);
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    EXPECT_EQ(valutazione("F2"), "30");
    EXPECT_EQ(codiciRegistro(*f, "Qualificati"), (QStringList{"F1", "F2"}));
    // F3 and F4 have no valuation at all and appear in neither list: unqualified is not the same
    // as never evaluated.
    EXPECT_EQ(codiciRegistro(*f, "Non Qualificati"), QStringList{});
}

// The header fields stand for the whole shown evaluation, so editing the year or the person
// responsible rewrites all of its rows, and saving moves them instead of leaving a copy under the
// old year.
TEST_F(QualitaFornitoreTest, IninfluenteEsclusoEAnnoDellaTestataSpostaLeRighe) {
    auto f = finestra("F1");
    TFrameQualitaFornitore* q = f->frameQualita;
    // The newest year is shown, with its header.
    EXPECT_EQ(q->comboSelezionaAnno->currentText(), "2024");
    EXPECT_EQ(q->comboSelezionaAnno->count(), 2);
    EXPECT_EQ(q->editAnno->text(), "2024");
    EXPECT_EQ(q->comboIter->currentText(), "Interviste a Clienti");
    EXPECT_EQ(q->comboResponsabile->currentData().toString(), "mario");
    // The criterion text belongs to the current row, so a row has to be made current before the
    // memo can be read.
    q->gridValutazione->impostaRigaCorrente(0);
    EXPECT_EQ(q->memoCriterio->toPlainText(), "Consegne nei tempi");

    cella(*f, 0, "parametro_ininfluente", true);
    // The cancelled style appears as soon as the flag is set, before any save.
    EXPECT_EQ(q->gridValutazione->modello()->stiliCella(0, 0).value(0), "cxStyleRigaAnnullata");
    q->editAnno->setText("2025");
    // setText() changes the text without emitting editingFinished, so the signal is sent by hand
    // to make the frame take the new year.
    emit q->editAnno->editingFinished();
    q->comboResponsabile->setCurrentIndex(q->comboResponsabile->findData("anna"));
    // activated is emitted for a user's choice and not by setCurrentIndex(), hence the explicit
    // signal.
    emit q->comboResponsabile->activated(q->comboResponsabile->currentIndex());
    EXPECT_EQ(colonna(q->valutazioneMostrata(), "anno"), "2025;2025");
    EXPECT_EQ(colonna(q->valutazioneMostrata(), "responsabile_qualificazione"), "anna;anna");
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // Nothing may remain under 2024. Rows left there would make one evaluation count as two, in
    // the year list and in the trend.
    EXPECT_EQ(righeSalvate("F1", 2024), "");
    EXPECT_EQ(righeSalvate("F1", 2025), "1=0;2=20");
    // The total follows the moved rows: the irrelevant parameter counts 0 and the other 20, so the
    // seeded 30 is replaced by 20.
    EXPECT_EQ(valutazione("F1"), "20");
    EXPECT_EQ(db().scalar<qint64>("SELECT count(*) FROM qualita_valutazione_fornitori WHERE codice_soggetto='F1'"
                                  " AND anno=2025 AND responsabile_qualificazione='anna'"),
              2);
    // The years and the trend follow the save.
    EXPECT_EQ(q->comboSelezionaAnno->currentText(), "2025");
    EXPECT_EQ(colonna(q->Dati().trend, "anno"), "2023;2025");
}

// Leaving a year with unsaved changes asks first. The test takes the answers No and Si, then a
// change of year without edits, and last a save that fails halfway through the move.
TEST_F(QualitaFornitoreTest, CambioAnnoChiedeSeSalvareLeVariazioni) {
    auto f = finestra("F1");
    TFrameQualitaFornitore* q = f->frameQualita;
    // No: the change is lost and the other year shown.
    cella(*f, 0, "punteggio", 5);
    // The answer is queued before the call, because the question is asked and answered inside
    // selezionaAnno().
    risposte().push(Dlg::No);
    q->selezionaAnno(2023);
    EXPECT_EQ(messaggi(), QStringList{qualificazione::DomandaCambioAnno});
    EXPECT_EQ(q->Dati().annoMostrato(), 2023);
    EXPECT_EQ(q->comboIter->currentText(), "Questionario al Fornitore");
    EXPECT_EQ(righeSalvate("F1", 2024), "1=8;2=20");

    // Si: stored at once and accepted; a focused trend row shows its year.
    risposte().azzera();
    // The window is on 2023 now, so row 0 is the score that was 4, and the save triggered by the
    // answer must write 6 to that year and not to 2024.
    cella(*f, 0, "punteggio", 6);
    risposte().push(Dlg::Si);
    // Trend rows run by ascending year, 2023 then 2024, so index 1 asks for 2024.
    q->mostraAnnoTrend(1);
    EXPECT_EQ(messaggi(), QStringList{qualificazione::DomandaCambioAnno});
    EXPECT_EQ(righeSalvate("F1", 2023), "1=6;2=20");
    EXPECT_EQ(q->Dati().annoMostrato(), 2024);
    EXPECT_EQ(q->comboSelezionaAnno->currentText(), "2024");
    EXPECT_FALSE(q->valutazioneMostrata().hasPendingUpdates());

    // Without changes there is no question.
    risposte().azzera();
    q->selezionaAnno(2023);
    EXPECT_EQ(messaggi(), QStringList{});

    // A write that fails leaves the changes pending and the year shown.
    cella(*f, 0, "punteggio", 7);
    // A second connection removes the very row that is being edited, so the pending update no
    // longer finds its target and the save has to fail.
    altraConnessione()->exec("DELETE FROM qualita_valutazione_fornitori WHERE codice_soggetto='F1'"
                             " AND anno=2023 AND id_parametro_fornitore=1");
    risposte().push(Dlg::Si);
    // The exception leaves selezionaAnno() before the year is switched. The combo must go back to
    // 2023 as well, otherwise it would name a year whose rows are not the ones on screen.
    EXPECT_THROW(q->selezionaAnno(2024), EKvaError);
    EXPECT_EQ(q->Dati().annoMostrato(), 2023);
    EXPECT_EQ(q->comboSelezionaAnno->currentText(), "2023");
    EXPECT_TRUE(q->valutazioneMostrata().hasPendingUpdates());
    // The row deleted elsewhere is not inserted again by the failed save; parameter 2 alone
    // remains.
    EXPECT_EQ(righeSalvate("F1", 2023), "2=20");
}

// Goes from one supplier to the next in the same window, so each step also shows that lists of the
// previous supplier do not linger.
TEST_F(QualitaFornitoreTest, DocumentiENonConformitaDelFornitoreMostrato) {
    auto f = finestra("F1");
    TFrameQualitaFornitore* q = f->frameQualita;
    EXPECT_EQ(colonna(q->Dati().documenti, "id_documento"), "1;2;3");
    EXPECT_EQ(colonna(q->Dati().nonConformita, "id_rnc"), "100;101;102;104");
    EXPECT_EQ(colonna(q->Dati().nonConformita, "descrizione_nc"), "Graffiato;;;");
    // A missing cost counts as 0 instead of making the whole sum null: 10 plus nothing is 10,
    // nothing plus 2.5 is 2.5, and a row with neither cost gives 0.
    EXPECT_EQ(colonna(q->Dati().nonConformita, "totale_costi"), "10;2.5;0;0");
    // Per year: the sum of the scores and the non-conformities detected.
    EXPECT_EQ(colonna(q->Dati().trend, "anno"), "2023;2024");
    EXPECT_EQ(colonna(q->Dati().trend, "punteggio"), "24;28");
    // Report 104 falls in 2023; 100, 101 and 102 fall in 2024.
    EXPECT_EQ(colonna(q->Dati().trend, "numero_rnc"), "1;3");

    // Never evaluated: its own documents and non-conformities, no evaluation.
    f->ApriPerModifica({QString("F3")});
    EXPECT_FALSE(q->Dati().valutazioneMostrata());
    EXPECT_EQ(q->comboSelezionaAnno->count(), 0);
    // With no evaluation shown there are no rows for the header to write its year to, so the field
    // is disabled.
    EXPECT_FALSE(q->editAnno->isEnabled());
    EXPECT_EQ(colonna(q->Dati().documenti, "descrizione_documento"), "Gamma ISO");
    EXPECT_EQ(colonna(q->Dati().nonConformita, "id_rnc"), "103");
    // F3 has a non-conformity in 2024 and still no trend row: the years come from the evaluations,
    // and the non-conformities are counted onto them.
    EXPECT_EQ(q->Dati().trend.rowCount(), 0);
    f->ApriPerModifica({QString("F4")});
    // Row counts cannot be negative, so a sum of 0 proves both lists empty.
    EXPECT_EQ(q->Dati().documenti.rowCount() + q->Dati().nonConformita.rowCount(), 0);

    // Deleting the first of three and adding one numbers the new one 4.
    f->ApriPerModifica({QString("F1")});
    q->gridDocumenti->modello()->eliminaRiga(0);
    q->navBarDocumenti->nbiAggiungi->trigger();
    EXPECT_TRUE(f->DatiModificati());
    // The deleted row leaves the list before the save, and the new one is added at the end. That
    // is why its description is then set at index 2.
    EXPECT_EQ(colonna(q->Dati().documenti, "id_documento"), "2;3;4");
    KvaRowSetModel* m = q->gridDocumenti->modello();
    ASSERT_TRUE(m->impostaValore(2, m->colonnaDi("descrizione_documento"), "SOA"));
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // Collecting id and description into one text checks the deletion, the untouched rows and the
    // new one together.
    EXPECT_EQ(db().scalar<QString>("SELECT string_agg(id_documento || ':' || coalesce(descrizione_documento, ''),"
                                   " ',' ORDER BY id_documento) FROM qualita_fornitori_documentazione_qualificazione"
                                   " WHERE codice_soggetto='F1'"),
              "2:ISO 14001,3:Regolarita,4:SOA");

    // A new supplier shows nothing of the previous one.
    ASSERT_TRUE(f->actNuovoExecute());
    EXPECT_EQ(q->Dati().documenti.rowCount() + q->Dati().nonConformita.rowCount() + q->Dati().trend.rowCount() +
                  q->valutazioneMostrata().rowCount(),
              0);
}

// The supplier has no code yet while its rows are created, so the save must copy the final code
// into the evaluation and document rows before writing them.
TEST_F(QualitaFornitoreTest, NuovoFornitoreConValutazioneEDocumento) {
    auto f = finestra();
    ASSERT_TRUE(f->actNuovoExecute());
    TFrameQualitaFornitore* q = f->frameQualita;
    // The code is typed after the rows are made: they take it at the save.
    q->NuovaQualificazione();
    q->navBarDocumenti->nbiAggiungi->trigger();
    f->editCodiceFornitore->setText("N1");
    emit f->editCodiceFornitore->editingFinished();
    f->editRagioneSociale->setText("Nuovo");
    emit f->editRagioneSociale->editingFinished();
    f->actSalva->trigger();
    EXPECT_EQ(messaggi(), QStringList{});
    // N1 has no earlier evaluation to copy from, yet parameter 1 is stored with 10: the starting
    // score is the parameter's maximum. The unmet mandatory one is again stored as 0.
    EXPECT_EQ(righeSalvate("N1", annoCorrente()), "1=10;2=0");
    EXPECT_EQ(valutazione("N1"), "10");
    EXPECT_EQ(db().scalar<qint64>("SELECT count(*) FROM qualita_fornitori_documentazione_qualificazione"
                                  " WHERE codice_soggetto='N1' AND id_documento=1"),
              1);
}

// Cancelling must bring back more than the rows: the shown year and the header fields return to
// the newest stored evaluation.
TEST_F(QualitaFornitoreTest, AnnullaTogliLaNuovaQualificazione) {
    auto f = finestra("F1");
    f->frameQualita->NuovaQualificazione();
    EXPECT_EQ(f->frameQualita->Dati().annoMostrato(), annoCorrente());
    f->actAnnulla->trigger();
    EXPECT_EQ(f->frameQualita->Dati().annoMostrato(), 2024);
    EXPECT_FALSE(f->frameQualita->valutazioneMostrata().hasPendingUpdates());
    EXPECT_EQ(f->frameQualita->editAnno->text(), "2024");
}

TEST_F(QualitaFornitoreTest, FinestraNonConformitaDalRegistro) {
    auto f = finestra("F1");
    TFrameQualitaFornitore* q = f->frameQualita;
    // isHidden() is used because the window itself is never shown here; isVisible() would be false
    // for the button in both situations and prove nothing.
    EXPECT_TRUE(q->btnNuovaNonConformita->isHidden());
    // While no class is registered under that name, the call has to return without effect.
    q->apriNonConformita(0);   // nothing to open

    QList<QWidget*> proprietari;
    // The factory notes the owner it receives. Being called once per opening, it also reveals how
    // many windows were requested.
    registroFinestre().registraFinestra(qualificazione::ClasseNonConformita, [&](QWidget* owner) {
        proprietari << owner;
        return new NonConformitaRegistrata(owner);
    });
    // The supplier is opened again so that the button's visibility is worked out with the class
    // now registered.
    f->ApriPerModifica({QString("F1")});
    EXPECT_FALSE(q->btnNuovaNonConformita->isHidden());
    // Taken before the click, so the recorded detection time can be bracketed between two readings
    // of the clock. The second of slack below allows for a value cut to whole seconds.
    const QDateTime prima = QDateTime::currentDateTime();
    q->btnNuovaNonConformita->click();
    q->apriNonConformita(1);
    // The order matters: the window is opened for insertion first, then receives the supplier's
    // values. The later call opens row 1 of the list, which is report 101.
    EXPECT_EQ(NonConformitaRegistrata::chiamate,
              (QStringList{"ApriPerInserimento||1", "AccodaNonConformita|F1", "ApriPerModifica|101"}));
    ASSERT_EQ(NonConformitaRegistrata::accodate.size(), 1);
    const QDateTime rilevata = NonConformitaRegistrata::accodate[0].value("data_ora_rilevazione").toDateTime();
    EXPECT_TRUE(rilevata >= prima.addSecs(-1) && rilevata <= QDateTime::currentDateTime());
    EXPECT_EQ(proprietari, (QList<QWidget*>{f.get(), f.get()}));
}

// Prints from a window positioned through the register, and looks for the expected values in the
// text extracted from the PDF.
TEST_F(QualitaFornitoreTest, StampaDelVerbaleDiQualificazione) {
    QFile modello(QStringLiteral(KVA_MIGRATIONS_DIR) + "/../../reports/valutazione_fornitore.fr3");
    ASSERT_TRUE(modello.open(QIODevice::ReadOnly));
    // The report body is stored in the database under the name the print asks for, so the
    // repository's real template is tested rather than a reduced copy.
    db().exec("INSERT INTO report_standard (report_name, report_body) VALUES ('valutazione_fornitore', :corpo)",
              {{"corpo", modello.readAll()}});
    auto f = finestra();
    f->frameRegistroFornitori->CompletaCaricamento();
    // The register has to be fully loaded first, or the record to position on might not be there
    // yet.
    f->PosizionaSuRecord("codice_soggetto", QString("F1"));
    ASSERT_EQ(f->frameQualita->Dati().codice, "F1");
    cella(*f, 0, "parametro_ininfluente", true);
    const QString pdf = cartellaTemporanea() + "/verbale.pdf";
    risposte().azzera();
    // The queued answer is a file path: it is where the simulated preview writes the PDF that is
    // read further down.
    risposte().push(pdf);
    // Fixes Shift as not pressed, so the outcome does not depend on the keyboard of the machine
    // that runs the test.
    TFormKanvatra::SimulaShift(false);
    EXPECT_TRUE(f->actVerbaleQualificazione->isVisible());
    f->actVerbaleQualificazione->trigger();
    // Exactly one request is expected, the preview. If an error dialog came up instead, its text
    // is printed with the failure.
    ASSERT_EQ(risposte().richieste().size(), 1) << messaggi().join("\n").toStdString();
    EXPECT_EQ(risposte().richieste()[0].genere, "anteprima");
    const QString testo = testoPdf(pdf);
    for (const char* atteso : {"Verbale di Qualificazione Fornitore", "F1 - Alfa", "Qualificazione: Qualif.",
                               "Puntualita", "Certificazione", "Interviste a Clienti", "mario", "Punteggio Totale 20",
                               "Criteri di Valutazione", "Certificato ISO valido"})
        EXPECT_TRUE(testo.contains(QString::fromUtf8(atteso))) << atteso << "\n" << testo.toStdString();
    // The flags of each row as "Si"/"No": Puntualita irrelevant, Certificazione mandatory and met.
    const QRegularExpression puntualita("Puntualita\\s+LOGISTICA\\s+No\\s+No\\s+Si\\s+10\\s+8\\s+0");
    // Whitespace is matched loosely because text extracted from a PDF does not keep column
    // spacing. The last figures of a row are the maximum, the given score and the one that counts:
    // 20, 20, 20 here and 10, 8, 0 for the irrelevant parameter, hence the printed total of 20.
    const QRegularExpression certificazione("Certificazione\\s+SISTEMA\\s+Si\\s+Si\\s+No\\s+20\\s+20\\s+20");
    EXPECT_TRUE(puntualita.match(testo).hasMatch()) << testo.toStdString();
    EXPECT_TRUE(certificazione.match(testo).hasMatch()) << testo.toStdString();
}

#include "QualitaFornitoreTest.moc"

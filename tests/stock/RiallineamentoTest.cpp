/*
 * Tests the correction of an article's stock, first through the riallineamento functions and then
 * through the dialog built on them. A correction carries the stock as shown, the exact stock and
 * the new one; conferma writes the difference as a movement with causal 999. The dialog tests
 * create the window through the registry, pass it parameters by invoking ImpostaArticolo, set
 * fields and click buttons, then read messages from risposte() and results from the database.
 * Answers to questions must be queued before the click that asks them.
 */
#include "core/Dialoghi.h"
#include "core/KvaMessageDialog.h"
#include "core/RegistroFinestre.h"
#include "db/Errors.h"
#include "stock/RegistrazioniStock.h"
#include "stock/Riallineamento.h"
#include "stock/TFormRiallineamentoGiacenzaArticolo.h"
#include "support/DbTest.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace Dlg = KvaMessageDialog;

namespace {

// Article N (not traceable, default warehouse M1) with 10 in M1; article T
// (traceable, default M2) with lot 5 holding 12.347 in M1 and lot 6 holding 4
// in M2; article S without a default warehouse.
class RiallineamentoTest : public DbTest {
protected:
    // The two movements of lot 5 are a month apart, so its stock depends on the date asked for: 10
    // in late January and 12.347 from 10 February. The third decimal makes the shown stock differ
    // from the exact one.
    void SetUp() override {
        DbTest::SetUp();
        db().execScript(
            "INSERT INTO magazzini (codice_magazzino, nome_magazzino) VALUES ('M1', 'Uno'), ('M2', 'Due');"
            "INSERT INTO articoli (codice_articolo, descrizione_articolo, codice_classe_articolo,"
            "  magazzino_destinazione, tracciabile) VALUES ('N', 'Vite', 'MP', 'M1', false),"
            "  ('T', 'Lamiera', 'MP', 'M2', true), ('S', 'Senza', 'MP', NULL, false);"
            "INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (5, 'T'), (6, 'T');"
            "INSERT INTO movimenti_magazzino (codice_articolo, data_e_ora, codice_magazzino, quantita_movimento,"
            "  id_lotto_materiale) VALUES ('N', '2026-01-10 10:00', 'M1', 10, NULL),"
            "  ('T', '2026-01-10 10:00', 'M1', 10, 5), ('T', '2026-02-10 10:00', 'M1', 2.347, 5),"
            "  ('T', '2026-01-10 10:00', 'M2', 4, 6);");
    }
    // The registry is shared between tests, and one of them registers a service that holds a
    // reference to a local variable. Emptying it here keeps that reference from being used later.
    void TearDown() override {
        registroFinestre().azzera();
        DbTest::TearDown();
    }

    // Counts only corrections, leaving out the stock movements inserted by SetUp, which have no
    // causal.
    int contaRiallineamenti() {
        return db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE codice_causale = '999'");
    }
    // Empty when no message has been shown yet, so a comparison fails cleanly instead of reading
    // from an empty list.
    QString ultimoMessaggio() const {
        return risposte().richieste().isEmpty() ? QString() : risposte().richieste().last().testo;
    }

    // The exact stock is read from the shown text, so here the two agree; the dialog tests cover
    // the case where rounding separates them. The fixed time lets the stored movement be compared
    // exactly.
    riallineamento::Correzione correzione(const char* magazzino, const char* mostrata, const char* nuova) {
        riallineamento::Correzione c;
        c.articolo = "N";
        c.magazzino = magazzino;
        c.giacenzaMostrata = mostrata;
        Decimal esatta;
        riallineamento::leggiQuantita(mostrata, esatta);
        c.giacenzaEsatta = esatta;
        c.nuova = nuova;
        c.momento = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        return c;
    }
};

// Parameters arrive as a list of values: article, revision, warehouse, stock. Revision -1 means no
// product and 2 means a product. Missing trailing values are tolerated, an empty stock becomes
// "0", and a revision that is not a number is refused.
TEST_F(RiallineamentoTest, ParametriEFormato) {
    auto p = riallineamento::leggiParametri({"N", "-1", "M1", ""});
    EXPECT_EQ(p.revisione, -1);
    EXPECT_FALSE(p.prodotto);
    EXPECT_EQ(p.giacenza, "0");
    p = riallineamento::leggiParametri({"N", "2"});
    EXPECT_EQ(p.revisione, 2);
    EXPECT_TRUE(p.prodotto);
    EXPECT_EQ(p.magazzino, "");
    EXPECT_THROW(riallineamento::leggiParametri({"N", "x", "", ""}), EKvaValidation);

    // Two decimals at most, with halves away from zero: 12.345 gives 12,35, where ties to even
    // would give 12,34. Trailing zeros are dropped, and -0.004 becomes "0" without a minus sign.
    struct Caso { const char* valore; const char* testo; };
    // The program's decimal separator: Italian.
    for (auto [valore, testo] : {Caso{"12.347", "12,35"}, {"12.345", "12,35"}, {"-3", "-3"}, {"10.000", "10"},
                                 {"0.001", "0"}, {"-0.004", "0"}}) {
        EXPECT_EQ(riallineamento::formatoGiacenza(QVariant::fromValue(Decimal(valore))), testo) << valore;
    }
    EXPECT_EQ(riallineamento::formatoGiacenza(QVariant()), "0");
    EXPECT_EQ(riallineamento::scadenzaComeTesto(QDate(2027, 3, 15)), "3/2027");
}

// The stored quantity is new minus old: 7 - 10 = -3. It goes under a header created for it, at the
// time given in the correction.
TEST_F(RiallineamentoTest, ConfermaScriveLaDifferenzaConTestataPropria) {
    EXPECT_TRUE(riallineamento::conferma(db(), correzione("M1", "10", "7")));
    // With a left join, a movement lacking a header would still be returned and fail at the
    // testata check, instead of vanishing from the result.
    const RowSet rs = db().query("SELECT m.quantita_movimento, m.codice_magazzino, m.data_e_ora, m.revisione_articolo,"
                                 " m.id_lotto_materiale, t.id_movimento_interno AS testata"
                                 " FROM movimenti_magazzino m"
                                 " LEFT JOIN movimenti_interni t USING (id_movimento_interno)"
                                 " WHERE m.codice_causale = '999'");
    ASSERT_EQ(rs.rowCount(), 1);
    EXPECT_EQ(rs.at(0, "quantita_movimento").asDecimal(), Decimal(-3));
    EXPECT_EQ(rs.at(0, "codice_magazzino").asString(), "M1");
    EXPECT_EQ(rs.at(0, "data_e_ora").asDateTime(), QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    EXPECT_TRUE(rs.value(0, "revisione_articolo").isNull());
    EXPECT_TRUE(rs.value(0, "id_lotto_materiale").isNull());
    EXPECT_FALSE(rs.value(0, "testata").isNull());

    // Equal to the shown stock: nothing is checked or written.
    EXPECT_FALSE(riallineamento::conferma(db(), correzione("", "10", "10")));
    EXPECT_EQ(contaRiallineamenti(), 1);
}

// Each of the first cases fills in one more field than the one before and expects the error for
// the next gap, which fixes the order article, warehouse, stock, new stock. The last has valid
// quantities but no lot for a traceable article.
TEST_F(RiallineamentoTest, ConfermaControlliInOrdineSenzaScrivere) {
    struct Caso { const char* articolo; const char* magazzino; const char* mostrata; const char* nuova;
                  bool tracciabile; const QString& atteso; };
    const Caso casi[] = {
        {"", "", "", "", false, riallineamento::ErroreArticolo},
        {"N", "", "", "", false, riallineamento::ErroreMagazzino},
        {"N", "M1", "", "", false, riallineamento::ErroreGiacenza},
        {"N", "M1", "10", "", false, riallineamento::ErroreNuova},
        {"N", "M1", "10", "abc", false, riallineamento::ErroreNuova},
        {"T", "M1", "10", "7", true, riallineamento::ErroreLotto},
    };
    for (const auto& c : casi) {
        auto corr = correzione(c.magazzino, c.mostrata, c.nuova);
        // Replaces the N that correzione puts in, so that the empty article of the first case
        // reaches conferma.
        corr.articolo = c.articolo;
        corr.tracciabile = c.tracciabile;
        try {
            riallineamento::conferma(db(), corr);
            ADD_FAILURE() << "accepted: " << c.atteso.toStdString();
        } catch (const EKvaValidation& e) {
            EXPECT_EQ(e.messaggio(), c.atteso);
        }
    }
    // No header is left behind either, so a refused correction does not use up an empty one.
    EXPECT_EQ(contaRiallineamenti(), 0);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_interni"), 0);
}

// Creates lots with and without an initial quantity. The warehouse is not given: it comes from the
// article, M1 for N.
TEST_F(RiallineamentoTest, CreaLotto) {
    riallineamento::NuovoLotto l;
    l.articolo = "N";
    l.quantita = Decimal(5);
    l.codiceLotto = "LF-1";
    l.scadenza = QDate(2027, 3, 15);
    const int id = riallineamento::creaLotto(db(), l);
    RowSet lotto = db().query("SELECT * FROM lotti_materiale WHERE id_lotto_materiale = :id", {{"id", id}});
    ASSERT_EQ(lotto.rowCount(), 1);
    EXPECT_EQ(lotto.at(0, "codice_lotto_fornitore").asString(), "LF-1");
    EXPECT_TRUE(lotto.value(0, "codice_lotto_azienda").isNull());
    EXPECT_TRUE(lotto.value(0, "data_scadenza_string").isNull());   // filled for products only
    EXPECT_EQ(lotto.at(0, "data_scadenza").asDate(), QDate(2027, 3, 15));
    EXPECT_EQ(lotto.at(0, "quantita_lotto").asDecimal(), Decimal(5));
    const RowSet mov = db().query("SELECT codice_magazzino, quantita_movimento, id_movimento_interno"
                                  " FROM movimenti_magazzino WHERE id_lotto_materiale = :id", {{"id", id}});
    // The initial 5 is stored as a movement with its own header, not just as a quantity on the
    // lot.
    ASSERT_EQ(mov.rowCount(), 1);
    EXPECT_EQ(mov.at(0, "codice_magazzino").asString(), "M1");
    EXPECT_EQ(mov.at(0, "quantita_movimento").asDecimal(), Decimal(5));
    EXPECT_FALSE(mov.value(0, "id_movimento_interno").isNull());

    // A product lot: the code in both product columns, the expiry as text; zero writes no movement.
    l.prodotto = true;
    // The same NuovoLotto is reused, so code, expiry and article carry over from the first lot;
    // only the fields changed here differ.
    l.revisione = 2;
    l.quantita = Decimal(0);
    const int id2 = riallineamento::creaLotto(db(), l);
    EXPECT_GT(id2, id);
    lotto = db().query("SELECT * FROM lotti_materiale WHERE id_lotto_materiale = :id", {{"id", id2}});
    EXPECT_EQ(lotto.at(0, "codice_lotto_cliente").asString(), "LF-1");
    EXPECT_EQ(lotto.at(0, "codice_lotto_azienda").asString(), "LF-1");
    EXPECT_TRUE(lotto.value(0, "codice_lotto_fornitore").isNull());
    EXPECT_EQ(lotto.at(0, "data_scadenza_string").asString(), "3/2027");
    EXPECT_EQ(lotto.at(0, "revisione_articolo").asInteger(), 2);
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lotto_materiale = :id",
                               {{"id", id2}}), 0);

    // Refused: a negative quantity, and a movement without a default warehouse (no lot left behind).
    l.quantita = Decimal(-1);
    EXPECT_THROW(riallineamento::creaLotto(db(), l), EKvaValidation);
    l.articolo = "S";
    l.quantita = Decimal(1);
    EXPECT_THROW(riallineamento::creaLotto(db(), l), EKvaValidation);
    // The lot of S and its movement stand or fall together: without a warehouse for the movement,
    // the lot is not kept either.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale WHERE codice_articolo = 'S'"), 0);
}

// ---- the dialog --------------------------------------------------------------------------------

class RiallineamentoFinestraTest : public RiallineamentoTest {
protected:
    // The window classes must be registered before apri can create one by name.
    void SetUp() override {
        RiallineamentoTest::SetUp();
        registraFinestreStock();
    }
    // Replaces any dialog opened earlier in the test. The direct connection runs ImpostaArticolo
    // before invokeMethod returns, so the fields are filled when apri ends.
    void apri(const QVariantList& parametri) {
        f.reset(qobject_cast<TFormRiallineamentoGiacenzaArticolo*>(
            registroFinestre().crea("TFormRiallineamentoGiacenzaArticolo", nullptr)));
        // Guards against a name that is not registered or a window of another class. A fatal
        // assertion here leaves apri but not the calling test.
        ASSERT_TRUE(f);
        QMetaObject::invokeMethod(f.get(), "ImpostaArticolo", Qt::DirectConnection, Q_ARG(QVariantList, parametri));
    }
    // The data of a combo item is a row index into Lotti(), not the lot id, so the id has to be
    // looked up through that row.
    void scegliLotto(int id) {
        for (int i = 0; i < f->cbLotto->count(); ++i) {
            if (f->Lotti().at(f->cbLotto->itemData(i).toInt(), "id_lotto_materiale").asInteger() == id) {
                f->cbLotto->setCurrentIndex(i);
                return;
            }
        }
        ADD_FAILURE() << "lot not listed: " << id;
    }
    // The highest movement id is the latest correction, which matters in tests that confirm more
    // than once.
    Decimal ultimaCorrezione() {
        return db().scalar<Decimal>("SELECT quantita_movimento FROM movimenti_magazzino WHERE codice_causale = '999'"
                                    " ORDER BY id_movimento_magazzino DESC LIMIT 1");
    }
    // The window is created without a parent, so nothing else deletes it.
    std::unique_ptr<TFormRiallineamentoGiacenzaArticolo> f;
};

// Follows the dialog through an error, a confirmation without changes and a real correction. The
// result is the sign of closure: 0 while it is still open, Accepted after success.
TEST_F(RiallineamentoFinestraTest, ConfermaChiudeConOkSoloDopoIlSuccesso) {
    apri({"N", "-1", "M1", "10"});
    EXPECT_EQ(f->edGiacenza->text(), "10");
    EXPECT_EQ(f->edNuova->text(), "10");
    EXPECT_FALSE(f->cbLotto->isVisibleTo(f.get()));
    EXPECT_EQ(f->lblCodiceLotto->text(), "Codice Lotto Fornitore");

    // An error shows its text and leaves the dialog open.
    f->edMagazzino->setCurrentIndex(-1);
    // A value different from the shown 10 is needed, since equal values would succeed without
    // looking at the warehouse.
    f->edNuova->setText("7");
    f->btnConferma->click();
    EXPECT_EQ(ultimoMessaggio(), riallineamento::ErroreMagazzino);
    EXPECT_EQ(f->result(), 0);
    EXPECT_EQ(contaRiallineamenti(), 0);

    // Choosing the warehouse reloads its stock and overwrites the 7 typed before, so the
    // confirmation that follows has nothing to write.
    f->edMagazzino->setCurrentIndex(f->edMagazzino->findData("M1"));
    EXPECT_EQ(f->edGiacenza->text(), "10");
    EXPECT_EQ(f->edNuova->text(), "10");   // the warehouse's stock, into both fields
    f->btnConferma->click();                // nothing changed: OK, nothing written
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(contaRiallineamenti(), 0);

    // No stock from the caller: "0" in both fields, and the new stock is measured against it.
    apri({"N", "-1", "M1", ""});
    EXPECT_EQ(f->edGiacenza->text(), "0");
    EXPECT_EQ(f->edNuova->text(), "0");
    f->edNuova->setText("7");
    f->btnConferma->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ultimaCorrezione(), Decimal(7));
}

// The lot is shown rounded as 12,35 but holds 12.347. Correcting it to 12 must write 12 - 12.347 =
// -0.347; the shown value would give -0.35 and leave a remainder of -0.003.
TEST_F(RiallineamentoFinestraTest, LottoTracciabileDifferenzaSullaGiacenzaEsatta) {
    apri({"T", "-1", "M1", ""});
    EXPECT_TRUE(f->cbLotto->isVisibleTo(f.get()));
    // Without a chosen lot, the confirmation of a traceable article is refused and the dialog
    // stays open.
    f->edNuova->setText("3");
    f->btnConferma->click();
    EXPECT_EQ(ultimoMessaggio(), riallineamento::ErroreLotto);
    EXPECT_EQ(f->result(), 0);

    scegliLotto(5);
    EXPECT_EQ(f->edGiacenza->text(), "12,35");
    EXPECT_EQ(f->edMagazzino->currentData().toString(), "M1");
    f->edNuova->setText("12");
    f->btnConferma->click();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    EXPECT_EQ(ultimaCorrezione(), Decimal("-0.347"));
    EXPECT_EQ(db().scalar<int>("SELECT id_lotto_materiale FROM movimenti_magazzino WHERE codice_causale = '999'"), 5);
}

// Changing the date recomputes the old stock but not the new one. On 20 January lot 5 holds 10, so
// typing 8 writes 8 - 10 = -2.
TEST_F(RiallineamentoFinestraTest, CambioDataPrendeLaGiacenzaDelLottoAQuelMomento) {
    apri({"T", "-1", "", ""});
    scegliLotto(5);
    f->editDataOra->setDateTime(QDateTime(QDate(2026, 1, 20), QTime(0, 0)));
    EXPECT_EQ(f->edGiacenza->text(), "10");      // lot 5 then, not the warehouse total
    EXPECT_EQ(f->edNuova->text(), "12,35");      // left alone
    f->edNuova->setText("8");
    f->btnConferma->click();
    EXPECT_EQ(ultimaCorrezione(), Decimal(-2));

    apri({"N", "-1", "M1", "10"});
    // Before the first movement of the article the stock is 0, whatever the caller passed in.
    f->editDataOra->setDateTime(QDateTime(QDate(2025, 1, 1), QTime(0, 0)));
    EXPECT_EQ(f->edGiacenza->text(), "0");
}

// Lot 7 has no movements and so no stock. It is listed only after the box is ticked, taking the
// count from 2 to 3.
TEST_F(RiallineamentoFinestraTest, LottiNulliMostratiASceltaEAperturaDalRegistro) {
    db().exec("INSERT INTO lotti_materiale (id_lotto_materiale, codice_articolo) VALUES (7, 'T')");
    apri({"T", "-1", "", ""});
    EXPECT_EQ(f->cbLotto->count(), 2);
    f->cbLottiNulli->setChecked(true);
    EXPECT_EQ(f->cbLotto->count(), 3);
}

// Goes through the outcomes of lot creation in one window: refused, declined, confirmed with zero,
// and created with stock. The service stands in for label printing and records the ids it is asked
// to print.
TEST_F(RiallineamentoFinestraTest, CreaLottoDomandeEStampaNuovoLotto) {
    QList<int> stampati;
    // Registered before apri, because the window shows its label buttons only when the service is
    // there.
    registroFinestre().registraServizio<TFormRiallineamentoGiacenzaArticolo::FirmaEtichettaNuovoLotto>(
        TFormRiallineamentoGiacenzaArticolo::ServizioEtichettaNuovoLotto, [&stampati](int id) { stampati << id; });
    apri({"T", "-1", "", ""});
    EXPECT_TRUE(f->btnStampaLotto->isVisibleTo(f.get()));
    EXPECT_FALSE(f->btnStampaNuovoLotto->isEnabled());

    // A negative quantity gets a message and no question, so no answer is queued for it.
    f->edQtaLotto->setText("-1");
    f->btnCreaLotto->click();
    EXPECT_EQ(ultimoMessaggio(), riallineamento::MessaggioQuantitaLotto);

    f->edQtaLotto->setText("0");
    // The answer is queued first because the click asks the question and takes the reply before it
    // returns.
    risposte().push(Dlg::No);
    f->btnCreaLotto->click();
    EXPECT_EQ(ultimoMessaggio(), riallineamento::DomandaLottoNullo);
    // Still the two lots from SetUp: declining creates nothing.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale"), 2);

    risposte().push(Dlg::Si);
    f->btnCreaLotto->click();
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale"), 3);
    // A confirmed zero creates the lot but no movement, in line with creaLotto.
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM movimenti_magazzino WHERE id_lotto_materiale = :id",
                               {{"id", f->IdNuovoLotto()}}), 0);
    // The button becomes enabled only once there is a new lot whose label it can print.
    ASSERT_TRUE(f->btnStampaNuovoLotto->isEnabled());
    f->btnStampaNuovoLotto->click();
    // Compares the whole list, so one click must print exactly one label, that of the lot just
    // created.
    EXPECT_EQ(stampati, QList<int>{Campo(f->IdNuovoLotto()).asInteger()});

    // A positive quantity needs no confirmation, and its movement goes to M2, the default
    // warehouse of T, though the dialog was opened without one.
    f->edQtaLotto->setText("5");
    f->btnCreaLotto->click();
    EXPECT_EQ(db().scalar<QString>("SELECT codice_magazzino FROM movimenti_magazzino WHERE id_lotto_materiale = :id",
                                   {{"id", f->IdNuovoLotto()}}), "M2");
}

// Article S has no default warehouse, so creating a lot with stock fails. The error is shown as a
// message, no lot is stored and its print button stays disabled.
TEST_F(RiallineamentoFinestraTest, CreaLottoMostraISuoiErrori) {
    apri({"S", "-1", "", ""});
    f->edQtaLotto->setText("1");
    f->btnCreaLotto->click();
    EXPECT_EQ(ultimoMessaggio(), riallineamento::ErroreMagazzino);
    EXPECT_FALSE(f->btnStampaNuovoLotto->isEnabled());
    EXPECT_EQ(db().scalar<int>("SELECT count(*) FROM lotti_materiale WHERE codice_articolo = 'S'"), 0);
}

// No label service is registered here, so both print buttons are hidden, not merely disabled.
// Revision 2 makes the article a product, which changes the lot label from supplier to product.
TEST_F(RiallineamentoFinestraTest, PulsantiEtichettaNascostiSenzaServizio) {
    apri({"N", "2", "M1", "10"});
    EXPECT_FALSE(f->btnStampaLotto->isVisibleTo(f.get()));
    EXPECT_FALSE(f->btnStampaNuovoLotto->isVisibleTo(f.get()));
    EXPECT_EQ(f->lblCodiceLotto->text(), "Codice Lotto Prodotto");
    EXPECT_EQ(f->edRevisione->text(), "2");
}

}  // namespace

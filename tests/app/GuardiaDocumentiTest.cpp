// The guard's conformance table: every kind of stored document the program
// declares (TipoDocumento) has a row, and every row shows the same thing
// from two stations: a copy loaded before another station changed or
// deleted the document is refused on save and on delete, and writes nothing.
#include "app/RegistrazioniProgramma.h"
#include "app/conformita/RigheConformita.h"
#include "db/Errors.h"
#include "db/Migrazioni.h"
#include "db/TipoDocumento.h"
#include "support/DbTest.h"
#include <QSet>
#include <gtest/gtest.h>

namespace {

QList<RigaConformita> tutteLeRighe() {
    QList<RigaConformita> righe;
    for (const auto& parte : {righeConformitaVendite, righeConformitaSpedizioni, righeConformitaFatturazione,
                              righeConformitaAcquisti, righeConformitaProduzione, righeConformitaMagazzino,
                              righeConformitaQualita, righeConformitaManutenzione, righeConformitaPianificazione})
        righe += parte();
    return righe;
}

std::vector<RigaConformita> righeInVettore() {
    const QList<RigaConformita> righe = tutteLeRighe();
    return {righe.begin(), righe.end()};
}

const TipoDocumento* tipoChiamato(const QString& nome) {
    for (const TipoDocumento* t : tipiDocumento())
        if (t->nome() == nome) return t;
    return nullptr;
}

// Every kind the program declares has its row, and every row names a kind.
TEST(GuardiaDocumenti, OgniTipoDiDocumentoHaLaSuaRiga) {
    // The program's registrations reach every window, and through them every
    // rule module that declares a kind.
    (void)&registraFinestreProgramma;
    QSet<QString> righe;
    for (const RigaConformita& r : tutteLeRighe()) {
        EXPECT_FALSE(righe.contains(r.tipo)) << "riga doppia: " << r.tipo.toStdString();
        righe.insert(r.tipo);
        EXPECT_NE(tipoChiamato(r.tipo), nullptr) << "riga di un tipo non dichiarato: " << r.tipo.toStdString();
    }
    ASSERT_FALSE(tipiDocumento().isEmpty());
    for (const TipoDocumento* t : tipiDocumento())
        EXPECT_TRUE(righe.contains(t->nome())) << "tipo di documento senza riga: " << t->nome().toStdString();
}

}  // namespace

// Rows are shown by their kind, not as bytes.
void PrintTo(const RigaConformita& r, std::ostream* os) { *os << r.tipo.toStdString(); }

namespace {

class ConformitaGuardia : public DbTest, public ::testing::WithParamInterface<RigaConformita> {
protected:
    void SetUp() override {
        DbTest::SetUp();
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
        tipo_ = tipoChiamato(GetParam().tipo);
        ASSERT_NE(tipo_, nullptr);
    }

    QString dove() const {
        QStringList parti;
        for (const QString& c : tipo_->colonneChiave()) parti << QStringLiteral("d.%1 = :%1").arg(c);
        return parti.join(" AND ");
    }
    // The stored header as text: what a refused command must leave as it was.
    QString impronta(Connection& c, const Params& chiave) const {
        const RowSet rs = c.query(
            SqlDinamico(QStringLiteral("SELECT CAST(d AS text) AS impronta FROM %1 d WHERE %2").arg(tipo_->tabella(), dove())),
            chiave);
        return rs.isEmpty() ? QString() : rs.at(0, "impronta").asString();
    }
    // Another station changes the document: its version moves on.
    void cambiaDaAltraStazione(Connection& c, const Params& chiave) const {
        const QString k = tipo_->colonneChiave().front();
        ASSERT_EQ(c.exec(SqlDinamico(QStringLiteral("UPDATE %1 d SET %2 = %2 WHERE %3")
                                         .arg(tipo_->tabella(), k, dove())),
                         chiave),
                  1);
    }
    // The command must be refused with a message for the user: the record
    // changed, or the kind's own rule; never a raw server error.
    static void rifiutato(const std::function<void()>& comando, const char* cosa) {
        try {
            comando();
            ADD_FAILURE() << cosa << ": accettato";
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << cosa << ": errore del server " << e.what();
        } catch (const ERecordModificato&) {
        } catch (const EKvaValidation&) {
        }
    }

    const TipoDocumento* tipo_ = nullptr;
};

TEST_P(ConformitaGuardia, CopiaSuperataRifiutata) {
    const RigaConformita& r = GetParam();
    const Params chiave = r.crea(db());
    ASSERT_FALSE(impronta(db(), chiave).isEmpty()) << "il documento creato non c'è";

    // The row is meaningful: a fresh copy saves.
    std::any fresca = r.carica(db(), chiave);
    ASSERT_NO_THROW(r.salva(db(), fresca));
    ASSERT_FALSE(db().inTransaction());

    std::any superata = r.carica(db(), chiave);
    auto altra = altraConnessione();
    cambiaDaAltraStazione(*altra, chiave);
    const QString prima = impronta(db(), chiave);

    rifiutato([&] { r.salva(db(), superata); }, "salvataggio di una copia superata");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(impronta(db(), chiave), prima);
    rifiutato([&] { r.elimina(db(), superata); }, "eliminazione di una copia superata");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(impronta(db(), chiave), prima);

    // Deleted meanwhile: the copy's save does not bring it back.
    std::any orfana = r.carica(db(), chiave);
    std::any sua = r.carica(*altra, chiave);
    ASSERT_NO_THROW(r.elimina(*altra, sua));
    ASSERT_TRUE(impronta(db(), chiave).isEmpty());
    rifiutato([&] { r.salva(db(), orfana); }, "salvataggio di un documento eliminato");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_TRUE(impronta(db(), chiave).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(OgniTipo, ConformitaGuardia, ::testing::ValuesIn(righeInVettore()),
                         [](const ::testing::TestParamInfo<RigaConformita>& info) {
                             QString n;
                             for (QChar ch : info.param.tipo.normalized(QString::NormalizationForm_D))
                                 if (ch.isLetterOrNumber() && ch.unicode() < 128) n += ch;
                             return n.toStdString();
                         });

}  // namespace

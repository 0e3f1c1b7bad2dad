// The guard's conformance table: every kind of stored document the program
// declares (TipoDocumento) has a row, and every row shows the same thing
// from two stations: a copy loaded before another station changed or
// deleted the document is refused on save and on delete, and writes nothing.
// Every command declared on a kind (ComandoDocumento) has a row of its own,
// refused on a stale copy; every state that forbids a save, a delete or a
// command has a row that stores a document in that state and sees it refused.
#include "app/RegistrazioniProgramma.h"
#include "app/conformita/RigheConformita.h"
#include "db/Errors.h"
#include "db/Migrazioni.h"
#include "db/TipoDocumento.h"
#include "support/DbTest.h"
#include "support/SessioneInAttesa.h"
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QList<RigaConformita> tutteLeRighe() { return righeConformitaTipi(); }

std::vector<RigaConformita> righeInVettore() {
    const QList<RigaConformita> righe = tutteLeRighe();
    return {righe.begin(), righe.end()};
}

const TipoDocumento* tipoChiamato(const QString& nome) {
    for (const TipoDocumento* t : tipiDocumento())
        if (t->nome() == nome) return t;
    return nullptr;
}

const ComandoDocumento* comandoChiamato(const QString& nome) {
    for (const ComandoDocumento* c : comandiDocumento())
        if (c->nome() == nome) return c;
    return nullptr;
}

bool haStato(const std::vector<StatoCheVieta>& stati, const QString& messaggio) {
    return std::any_of(stati.begin(), stati.end(), [&](const StatoCheVieta& s) { return s.messaggio == messaggio; });
}

// A test's name from a row's words: letters and digits only.
std::string nomeDiProva(const QString& testo) {
    QString n;
    for (QChar ch : testo.normalized(QString::NormalizationForm_D))
        if (ch.isLetterOrNumber() && ch.unicode() < 128) n += ch;
    return n.toStdString();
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

// Every command declared on a kind has its row, and every row names one.
TEST(GuardiaDocumenti, OgniComandoHaLaSuaRiga) {
    (void)&registraFinestreProgramma;
    QSet<QString> dichiarati;
    for (const ComandoDocumento* c : comandiDocumento()) {
        EXPECT_FALSE(dichiarati.contains(c->nome())) << "comando dichiarato due volte: " << c->nome().toStdString();
        dichiarati.insert(c->nome());
        EXPECT_TRUE(tipiDocumento().contains(&c->tipo())) << "comando di un tipo non dichiarato: " << c->nome().toStdString();
    }
    QSet<QString> righe;
    for (const RigaComando& r : righeComandi()) {
        EXPECT_FALSE(righe.contains(r.comando)) << "riga doppia: " << r.comando.toStdString();
        righe.insert(r.comando);
        EXPECT_TRUE(dichiarati.contains(r.comando)) << "riga di un comando non dichiarato: " << r.comando.toStdString();
    }
    for (const QString& c : dichiarati) EXPECT_TRUE(righe.contains(c)) << "comando senza riga: " << c.toStdString();
}

// Every state that forbids a save, a delete or a command has its row, and
// every row names a state as declared.
TEST(GuardiaDocumenti, OgniStatoCheVietaHaLaSuaRiga) {
    (void)&registraFinestreProgramma;
    QSet<QString> dichiarati;   // "kind | command | message"
    const auto chiave = [](const QString& tipo, const QString& comando, const QString& messaggio) {
        return tipo + " | " + comando + " | " + messaggio;
    };
    for (const TipoDocumento* t : tipiDocumento()) {
        for (const auto* stati : {&t->statiCheVietanoSalvataggio(), &t->statiCheVietanoEliminazione()})
            for (const StatoCheVieta& s : *stati) dichiarati.insert(chiave(t->nome(), {}, s.messaggio));
    }
    for (const ComandoDocumento* c : comandiDocumento())
        for (const StatoCheVieta& s : c->stati()) dichiarati.insert(chiave(c->tipo().nome(), c->nome(), s.messaggio));
    QSet<QString> righe;
    for (const RigaStato& r : righeStati()) {
        const QString k = chiave(r.tipo, r.comando, r.messaggio);
        EXPECT_FALSE(righe.contains(k)) << "riga doppia: " << k.toStdString();
        righe.insert(k);
        EXPECT_TRUE(dichiarati.contains(k)) << "riga di uno stato non dichiarato: " << k.toStdString();
    }
    for (const QString& k : dichiarati) EXPECT_TRUE(righe.contains(k)) << "stato che vieta senza riga: " << k.toStdString();
}

}  // namespace

// Rows are shown by their kind, not as bytes.
void PrintTo(const RigaConformita& r, std::ostream* os) { *os << r.tipo.toStdString(); }

namespace {

// What the three suites share: the demonstration data, the kind's header
// read as text, another station's change, a refusal for the user.
class BaseConformita : public DbTest {
protected:
    void preparaTipo(const QString& nome) {
        migrazioni::caricaCartella(db(), migrazioni::cartellaDemo());
        tipo_ = tipoChiamato(nome);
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
    // Refused with the state's own message (its text before "%1").
    static void rifiutatoCon(const std::function<void()>& comando, const QString& messaggio, const char* cosa) {
        const QString atteso = messaggio.section(QStringLiteral("%1"), 0, 0);
        try {
            comando();
            ADD_FAILURE() << cosa << ": accettato";
        } catch (const EDatabaseError& e) {
            ADD_FAILURE() << cosa << ": errore del server " << e.what();
        } catch (const EKvaValidation& e) {
            EXPECT_TRUE(e.messaggio().startsWith(atteso)) << cosa << ": " << e.what();
        } catch (const EKvaError& e) {
            ADD_FAILURE() << cosa << ": rifiutato con " << e.what() << " invece di " << atteso.toStdString();
        }
    }

    const TipoDocumento* tipo_ = nullptr;
};

class ConformitaGuardia : public BaseConformita, public ::testing::WithParamInterface<RigaConformita> {
protected:
    void SetUp() override {
        BaseConformita::SetUp();
        preparaTipo(GetParam().tipo);
    }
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

    // A version that covers the lines: another station's change of one line
    // alone makes the copy stale.
    if (tipo_->versioneCopreRighe()) {
        ASSERT_TRUE(r.cambiaRiga) << "la versione copre le righe: la riga dice come cambiarne una";
        std::any superataDaRiga = r.carica(db(), chiave);
        const QString testata = impronta(db(), chiave);
        r.cambiaRiga(*altra, chiave);
        ASSERT_EQ(impronta(db(), chiave), testata) << "la riga cambiata deve lasciare com'era la testata";
        rifiutato([&] { r.salva(db(), superataDaRiga); }, "salvataggio dopo una riga cambiata altrove");
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(impronta(db(), chiave), testata);
    }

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
                             return nomeDiProva(info.param.tipo);
                         });

class ConformitaComando : public BaseConformita, public ::testing::WithParamInterface<RigaComando> {
protected:
    void SetUp() override {
        BaseConformita::SetUp();
        comando_ = comandoChiamato(GetParam().comando);
        ASSERT_NE(comando_, nullptr);
        preparaTipo(comando_->tipo().nome());
    }
    QString tutto(Connection& c, const Params& chiave) const {
        const RigaComando& r = GetParam();
        return impronta(c, chiave) + "\n" + (r.impronta ? r.impronta(c, chiave) : QString());
    }
    const ComandoDocumento* comando_ = nullptr;
};

// The command's guard comes first: while another station holds the header,
// it waits; then it goes through on a fresh copy.
TEST_P(ConformitaComando, AttendeLaTestataPoiVaAvanti) {
    const RigaComando& r = GetParam();
    const Params chiave = r.crea(db());
    std::any fresca = r.carica(db(), chiave);
    auto altra = altraConnessione();
    auto osservatore = altraConnessione();
    UnitOfWork tiene(*altra);
    altra->query(SqlDinamico(QStringLiteral("SELECT 1 FROM %1 d WHERE %2 FOR UPDATE").arg(tipo_->tabella(), dove())),
                 chiave);
    const DopoLAltraStazione esito = dopoLAltraStazione(db(), *osservatore, tiene, [&] { r.esegui(db(), fresca); });
    EXPECT_TRUE(esito.inAttesa) << "il comando non ha atteso la testata tenuta da un'altra stazione";
    EXPECT_EQ(esito.messaggio().toStdString(), "") << "il comando su una copia fresca è stato rifiutato";
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(ConformitaComando, CopiaSuperataRifiutata) {
    const RigaComando& r = GetParam();
    if (r.senzaCopia && !r.cambia) GTEST_SKIP() << "comando senza copia";
    const Params chiave = r.crea(db());
    std::any superata = r.carica(db(), chiave);
    auto altra = altraConnessione();
    if (r.cambia) r.cambia(*altra, chiave);
    else cambiaDaAltraStazione(*altra, chiave);
    const QString prima = tutto(db(), chiave);
    rifiutato([&] { r.esegui(db(), superata); }, "comando su una copia superata");
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(tutto(db(), chiave), prima);
}

std::vector<RigaComando> comandiInVettore() {
    const QList<RigaComando> righe = righeComandi();
    return {righe.begin(), righe.end()};
}

}  // namespace

void PrintTo(const RigaComando& r, std::ostream* os) { *os << r.comando.toStdString(); }
void PrintTo(const RigaStato& r, std::ostream* os) {
    *os << (r.tipo + " " + r.comando + " " + r.messaggio).toStdString();
}

namespace {

INSTANTIATE_TEST_SUITE_P(OgniComando, ConformitaComando, ::testing::ValuesIn(comandiInVettore()),
                         [](const ::testing::TestParamInfo<RigaComando>& info) {
                             return nomeDiProva(info.param.comando);
                         });

class ConformitaStato : public BaseConformita, public ::testing::WithParamInterface<RigaStato> {
protected:
    void SetUp() override {
        BaseConformita::SetUp();
        preparaTipo(GetParam().tipo);
    }
};

TEST_P(ConformitaStato, StatoRifiutaIlComando) {
    const RigaStato& r = GetParam();
    const Params chiave = r.crea(db());
    const QString prima = impronta(db(), chiave);
    ASSERT_FALSE(prima.isEmpty()) << "il documento creato non c'è";
    const auto prova = [&](const std::function<void(Connection&, std::any&)>& comando, const char* cosa) {
        ASSERT_TRUE(comando) << cosa << ": la riga non dice come eseguirlo";
        std::any copia = r.carica(db(), chiave);
        rifiutatoCon([&] { comando(db(), copia); }, r.messaggio, cosa);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(impronta(db(), chiave), prima);
    };
    if (!r.comando.isEmpty()) {
        prova(r.esegui, "comando vietato dallo stato");
        return;
    }
    if (haStato(tipo_->statiCheVietanoSalvataggio(), r.messaggio)) prova(r.salva, "salvataggio vietato dallo stato");
    if (haStato(tipo_->statiCheVietanoEliminazione(), r.messaggio)) prova(r.elimina, "eliminazione vietata dallo stato");
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConformitaComando);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ConformitaStato);

std::vector<RigaStato> statiInVettore() {
    const QList<RigaStato> righe = righeStati();
    return {righe.begin(), righe.end()};
}

INSTANTIATE_TEST_SUITE_P(OgniStato, ConformitaStato, ::testing::ValuesIn(statiInVettore()),
                         [](const ::testing::TestParamInfo<RigaStato>& info) {
                             return nomeDiProva(info.param.tipo + info.param.comando + info.param.messaggio)
                                 .substr(0, 120);
                         });

}  // namespace

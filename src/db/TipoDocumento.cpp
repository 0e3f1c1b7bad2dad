#include "db/TipoDocumento.h"
#include "db/Connection.h"
#include "db/Errors.h"
#include "db/Valori.h"
#include <QMutex>
#include <stdexcept>

namespace {

struct Registro {
    QMutex mutex;
    QList<const TipoDocumento*> tipi;
    QList<const ComandoDocumento*> comandi;
};
Registro& registro() {
    static Registro r;
    return r;
}

QString testoDi(SqlLetterale s) { return QString::fromUtf8(s.testo()); }

QString colonnaStato(int i) { return QStringLiteral("vieta_%1").arg(i); }

}  // namespace

TipoDocumento::TipoDocumento(Definizione definizione) : d_(std::move(definizione)) {
    if (d_.chiave.empty()) throw std::logic_error("TipoDocumento senza chiave");
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.tipi.append(this);
}

TipoDocumento::~TipoDocumento() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.tipi.removeAll(this);
}

QList<const TipoDocumento*> tipiDocumento() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    return r.tipi;
}

QStringList TipoDocumento::colonneChiave() const {
    QStringList colonne;
    for (SqlLetterale c : d_.chiave) colonne << testoDi(c);
    return colonne;
}

Params TipoDocumento::chiaveDi(const QVariant& id) const {
    if (d_.chiave.size() != 1) throw std::logic_error("TipoDocumento::chiaveDi su una chiave di più colonne");
    Params p;
    p.set(testoDi(d_.chiave.front()), id);
    return p;
}

QString TipoDocumento::condizioneChiave() const {
    QStringList parti;
    for (SqlLetterale c : d_.chiave) parti << QStringLiteral("d.%1 = :%1").arg(testoDi(c));
    return parti.join(QStringLiteral(" AND "));
}

// The statements below are made of the declaration's own literals only;
// every value is bound.
QVariant TipoDocumento::leggiVersione(Connection& db, const Params& chiave) const {
    return versioneLetta(db.query(testoVersione(), chiave));
}

bool TipoDocumento::versioneCopreRighe() const {
    return testoDi(d_.versione) != QStringLiteral("CAST(d.xmin AS text)");
}

QString TipoDocumento::colonnaVersione(SqlLetterale alias) const {
    // The declaration's expression is over `d`: a read that calls the header
    // so takes it as it stands (a subquery's own `d` would hide the outer one).
    if (testoDi(alias) == QLatin1String("d")) return testoDi(d_.versione) + QStringLiteral(" AS versione");
    QStringList parti;
    for (SqlLetterale c : d_.chiave) parti << QStringLiteral("d.%1 = %2.%1").arg(testoDi(c), testoDi(alias));
    return QStringLiteral("(SELECT %1 FROM %2 d WHERE %3) AS versione")
        .arg(testoDi(d_.versione), tabella(), parti.join(QStringLiteral(" AND ")));
}

Istruzione TipoDocumento::istruzioneVersione(const QVariant& id) const { return {testoVersione(), chiaveDi(id)}; }

QVariant TipoDocumento::versioneLetta(const RowSet& letta) {
    return letta.isEmpty() ? QVariant() : letta.value(0, "versione");
}

RowSet TipoDocumento::leggiConVersione(Connection& db, const QVariant& id, const TestoSql& sql) const {
    const QVariant versione = leggiVersione(db, id);
    RowSet rs = db.query(sql, {{"id", id}});
    if (!rs.isEmpty()) {
        rs.setValue(0, "versione", versione);
        rs.commitUpdates();
    }
    return rs;
}

QVariant TipoDocumento::versioneDellaCopia(const RowSet& testata) {
    const QVariant v =
        testata.indexOf("versione") >= 0 && !testata.isEmpty() ? testata.value(0, "versione") : QVariant();
    return valori::nullo(v) ? QVariant(QStringLiteral("-")) : v;
}

SqlDinamico TipoDocumento::testoVersione() const {
    return SqlDinamico(
        QStringLiteral("SELECT %1 AS versione FROM %2 d WHERE %3").arg(testoDi(d_.versione), tabella(), condizioneChiave()));
}

GuardiaDocumento TipoDocumento::bloccaCon(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                                          const std::vector<StatoCheVieta>& stati, bool confronta) const {
    GuardiaDocumento::blocca(db, SqlDinamico(QStringLiteral("SELECT 1 FROM %1 d WHERE %2 FOR UPDATE")
                                                 .arg(tabella(), condizioneChiave())),
                             chiave);
    // Read again in a statement of its own: the one that waited on the lock
    // sees the other tables as they were when it started. The lock is ours
    // now, so this one does not wait.
    QString colonne = testoDi(d_.versione) + QStringLiteral(" AS versione");
    for (size_t i = 0; i < stati.size(); ++i)
        colonne += QStringLiteral(", (%1) AS %2").arg(testoDi(stati[i].valore), colonnaStato(int(i)));
    GuardiaDocumento guardia = GuardiaDocumento::blocca(
        db, SqlDinamico(QStringLiteral("SELECT %1 FROM %2 d WHERE %3 FOR UPDATE")
                            .arg(colonne, tabella(), condizioneChiave())),
        chiave);
    for (size_t i = 0; i < stati.size(); ++i) {
        const QVariant v = guardia.value(colonnaStato(int(i)));
        if (valori::nullo(v) || (v.typeId() == QMetaType::Bool && !v.toBool())) continue;
        QString messaggio = stati[i].messaggio;
        if (messaggio.contains(QLatin1String("%1"))) messaggio = messaggio.arg(Campo(v).asString());
        throw EKvaValidation(messaggio);
    }
    if (confronta) {
        // A copy always carries the version it was read with: a null one is
        // a caller that lost it, never "compare nothing".
        if (valori::nullo(versioneLetta))
            throw std::logic_error(("Versione letta mancante per " + d_.nome).toStdString());
        guardia.richiediUguale("versione", versioneLetta);
    }
    return guardia;
}

GuardiaDocumento TipoDocumento::bloccaPerSalvare(Connection& db, const Params& chiave,
                                                 const QVariant& versioneLetta) const {
    return bloccaCon(db, chiave, versioneLetta, d_.vietaSalvataggio, true);
}

GuardiaDocumento TipoDocumento::bloccaPerEliminare(Connection& db, const Params& chiave,
                                                   const QVariant& versioneLetta) const {
    return bloccaCon(db, chiave, versioneLetta, d_.vietaEliminazione, true);
}

GuardiaDocumento TipoDocumento::blocca(Connection& db, const Params& chiave, const QVariant& versioneLetta) const {
    return bloccaCon(db, chiave, versioneLetta, {}, true);
}

GuardiaDocumento TipoDocumento::bloccaSenzaCopia(Connection& db, const Params& chiave) const {
    return bloccaCon(db, chiave, QVariant(), {}, false);
}

QVariant TipoDocumento::sottoLaGuardia(
    Connection& db, const Params& chiave,
    const std::function<std::optional<GuardiaDocumento>(Connection&)>& guardia,
    const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
    UnitOfWork uow(db);
    std::optional<GuardiaDocumento> presa = guardia(db);
    const DocumentoBloccato documento(*this, uow, presa ? chiave : Params(), std::move(presa));
    const QVariant id = scrivi(documento);
    uow.commit();
    return id;
}

QVariant TipoDocumento::salva(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                              const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
    return sottoLaGuardia(
        db, chiave, [&](Connection& c) { return bloccaPerSalvare(c, chiave, versioneLetta); }, scrivi);
}

QVariant TipoDocumento::salvaCorredo(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                                     const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
    return sottoLaGuardia(db, chiave, [&](Connection& c) { return blocca(c, chiave, versioneLetta); }, scrivi);
}

QVariant TipoDocumento::salvaNuovo(Connection& db,
                                   const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
    return sottoLaGuardia(
        db, Params(), [](Connection&) { return std::optional<GuardiaDocumento>(); }, scrivi);
}

QVariant TipoDocumento::salvaCopia(Connection& db, bool memorizzata, const Params& chiave,
                                   const QVariant& versioneLetta,
                                   const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
    return memorizzata ? salva(db, chiave, versioneLetta, scrivi) : salvaNuovo(db, scrivi);
}

void TipoDocumento::elimina(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                            const std::function<void(const DocumentoBloccato&)>& scrivi) const {
    sottoLaGuardia(
        db, chiave, [&](Connection& c) { return bloccaPerEliminare(c, chiave, versioneLetta); },
        [&](const DocumentoBloccato& documento) {
            scrivi(documento);
            return QVariant();
        });
}

QVariant DocumentoBloccato::id() const {
    if (nuovo()) return {};
    const QStringList colonne = tipo_->colonneChiave();
    if (colonne.size() != 1) throw std::logic_error("DocumentoBloccato::id su una chiave di più colonne");
    return chiave_.valore(colonne.front());
}

Connection& DocumentoBloccato::db() const { return uow_->db(); }

const GuardiaDocumento& DocumentoBloccato::guardia() const {
    if (!guardia_) throw std::logic_error(("Nessuna guardia su un nuovo " + tipo_->nome()).toStdString());
    return *guardia_;
}

// ---- commands beside save and delete ----

ComandoDocumento::ComandoDocumento(const TipoDocumento& tipo, QString nome, std::vector<StatoCheVieta> vieta)
    : tipo_(tipo), nome_(std::move(nome)), vieta_(std::move(vieta)) {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.comandi.append(this);
}

ComandoDocumento::~ComandoDocumento() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    r.comandi.removeAll(this);
}

QList<const ComandoDocumento*> comandiDocumento() {
    Registro& r = registro();
    QMutexLocker lock(&r.mutex);
    return r.comandi;
}

GuardiaDocumento ComandoDocumento::blocca(Connection& db, const Params& chiave, const QVariant& versioneLetta) const {
    if (valori::nullo(versioneLetta))
        throw std::logic_error(("ComandoDocumento::blocca senza la versione letta: " + nome_).toStdString());
    return tipo_.bloccaCon(db, chiave, versioneLetta, vieta_, true);
}

GuardiaDocumento ComandoDocumento::bloccaSenzaCopia(Connection& db, const Params& chiave) const {
    return tipo_.bloccaCon(db, chiave, QVariant(), vieta_, false);
}

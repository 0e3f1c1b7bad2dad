#pragma once
#include "db/GuardiaDocumento.h"
#include "db/Params.h"
#include "db/Sql.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class Connection;
class TipoDocumento;
class UnitOfWork;

// A document held by its kind's guard for the command under way: made only
// by the kind (TipoDocumento::salva, salvaNuovo, elimina), inside the unit of
// work it opened, after the header's lock, the states and the copy's version.
// A module's write that takes one cannot run unguarded. A new document
// (salvaNuovo) has no stored header to lock yet: it is nuovo(), with no key
// and no guard.
class DocumentoBloccato {
public:
    const TipoDocumento& tipo() const { return *tipo_; }
    UnitOfWork& uow() const { return *uow_; }
    Connection& db() const;
    bool nuovo() const { return !guardia_.has_value(); }
    const Params& chiave() const { return chiave_; }
    // The value of a one-column key (null for a new document).
    QVariant id() const;
    // The header as the guard read it under its lock (a fault for a new one).
    const GuardiaDocumento& guardia() const;

private:
    friend class TipoDocumento;
    DocumentoBloccato(const TipoDocumento& tipo, UnitOfWork& uow, Params chiave,
                      std::optional<GuardiaDocumento> guardia)
        : tipo_(&tipo), uow_(&uow), chiave_(std::move(chiave)), guardia_(std::move(guardia)) {}
    const TipoDocumento* tipo_;
    UnitOfWork* uow_;
    Params chiave_;
    std::optional<GuardiaDocumento> guardia_;
};

// A state of the header that forbids a command: `valore` is an SQL expression
// over the header's row, which the statement calls `d`; the command is refused
// when it yields anything but NULL or false. "%1" in the message is replaced
// by the value as text (the number of the invoice that holds a DDT).
struct StatoCheVieta {
    SqlLetterale valore;
    QString messaggio;
};

// A kind of stored document, declared once beside its rules: which header row
// a command on it locks, the version a window's copy carries, and the states
// that forbid a save or a delete. Every save and delete of the kind starts its
// unit of work with bloccaPerSalvare / bloccaPerEliminare (built on
// GuardiaDocumento), so the lock, the fresh reading and the refusal of a stale
// copy are written once. A declaration registers itself (tipiDocumento()):
// the guard's conformance test has a row for every registered kind and fails
// on a kind without one.
//
//   const TipoDocumento TipoDDTUscita({
//       .nome = "DDT di uscita", .tabella = "ddt_uscita", .chiave = {"id_ddt_uscita"},
//       .vietaEliminazione = {{"(SELECT min(...) FROM fatture_vendita_righe ...)",
//                              "Impossibile annullare/modificare il DDT perchè già fatturato con la fattura N° %1"}}});
//   ...
//   UnitOfWork uow(db);
//   TipoDDTUscita.bloccaPerEliminare(db, {{"id_ddt_uscita", id}}, versioneLetta);
class TipoDocumento {
public:
    struct Definizione {
        QString nome;                        // what the conformance test's row names
        SqlLetterale tabella;                // the header's table
        std::vector<SqlLetterale> chiave;    // its key columns
        // An expression over the header row `d` that changes whenever the
        // header does (and, for a document whose lines other commands change
        // apart from the header, whenever one of them does).
        SqlLetterale versione = "CAST(d.xmin AS text)";
        std::vector<StatoCheVieta> vietaSalvataggio = {};
        std::vector<StatoCheVieta> vietaEliminazione = {};
    };

    explicit TipoDocumento(Definizione definizione);
    ~TipoDocumento();
    TipoDocumento(const TipoDocumento&) = delete;
    TipoDocumento& operator=(const TipoDocumento&) = delete;

    const QString& nome() const { return d_.nome; }
    QString tabella() const { return QString::fromUtf8(d_.tabella.testo()); }
    QStringList colonneChiave() const;
    // The key as Params from the values of a single-column key.
    Params chiaveDi(const QVariant& id) const;

    // The version of the stored document; NULL when there is none.
    QVariant leggiVersione(Connection& db, const Params& chiave) const;
    QVariant leggiVersione(Connection& db, const QVariant& id) const { return leggiVersione(db, chiaveDi(id)); }
    // The same read, to send with the document's other parts
    // (Connection::queryInsieme), and the version in its rows.
    Istruzione istruzioneVersione(const QVariant& id) const;
    static QVariant versioneLetta(const RowSet& letta);
    // A header row that carries its copy's version in a column "versione"
    // (`sql` selects it as CAST(NULL AS text) AS versione, keyed by :id): the
    // version read first, so a change committed between the two readings
    // makes the copy stale, never fresh; the row left unmodified.
    RowSet leggiConVersione(Connection& db, const QVariant& id, const TestoSql& sql) const;
    // The version such a copy was read at; one it lacks stands for none a
    // stored document can have, so the command is refused.
    static QVariant versioneDellaCopia(const RowSet& testata);
    // The version as a column "versione" of a module's own read of headers of
    // the kind, which names the header table `alias`: the declaration's
    // expression, read in the same statement (the same snapshot) as the rest.
    //   SqlDinamico(QStringLiteral("SELECT o.*, %1 FROM offerte_clienti o WHERE ...")
    //                   .arg(TipoOffertaCliente.colonnaVersione("o")))
    QString colonnaVersione(SqlLetterale alias) const;

    // Inside the command's unit of work: the header locked, then, in a
    // statement of its own (which sees what a station that held the lock
    // committed), the version and the states read again. A document gone, or
    // a version other than `versioneLetta`, raises ERecordModificato; a
    // forbidding state its message (EKvaValidation). A null `versioneLetta`
    // is a fault of the caller (std::logic_error): a command without a copy
    // takes bloccaSenzaCopia.
    // The states are asked first: their message says more than a stale copy.
    GuardiaDocumento bloccaPerSalvare(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    GuardiaDocumento bloccaPerEliminare(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    // The lock and the version alone, for the other commands on the document.
    GuardiaDocumento blocca(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    // The lock alone, for a command with no copy of the document.
    GuardiaDocumento bloccaSenzaCopia(Connection& db, const Params& chiave) const;
    GuardiaDocumento bloccaSenzaCopia(Connection& db, const QVariant& id) const {
        return bloccaSenzaCopia(db, chiaveDi(id));
    }

    GuardiaDocumento bloccaPerSalvare(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return bloccaPerSalvare(db, chiaveDi(id), versioneLetta);
    }
    GuardiaDocumento bloccaPerEliminare(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return bloccaPerEliminare(db, chiaveDi(id), versioneLetta);
    }
    GuardiaDocumento blocca(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return blocca(db, chiaveDi(id), versioneLetta);
    }

    // A save as the document windows run it: a unit of work opened, the
    // guard taken (bloccaPerSalvare with the copy's version), `scrivi` with
    // the document held, returning the key it saved under, the commit. A new
    // document has nothing stored to lock: salvaNuovo hands `scrivi` a
    // document that is nuovo(). The module's save takes the DocumentoBloccato,
    // so it runs under this guard or not at all.
    QVariant salva(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                   const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const;
    QVariant salva(Connection& db, const QVariant& id, const QVariant& versioneLetta,
                   const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
        return salva(db, chiaveDi(id), versioneLetta, scrivi);
    }
    QVariant salvaNuovo(Connection& db, const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const;
    // salva for a copy of a stored document, salvaNuovo for one never stored.
    QVariant salvaCopia(Connection& db, bool memorizzata, const Params& chiave, const QVariant& versioneLetta,
                        const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const;
    QVariant salvaCopia(Connection& db, bool memorizzata, const QVariant& id, const QVariant& versioneLetta,
                        const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const {
        return salvaCopia(db, memorizzata, memorizzata ? chiaveDi(id) : Params(), versioneLetta, scrivi);
    }
    // A save that writes only what the forbidding states leave open (the
    // non-conformities of a closed incoming note): the lock and the copy's
    // version alone (blocca).
    QVariant salvaCorredo(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                          const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const;

    // A delete as the document windows run it: a unit of work opened, the
    // guard taken (bloccaPerEliminare with the copy's version), `scrivi` with
    // the document held, the commit. The module's delete takes the
    // DocumentoBloccato, so it runs under this guard or not at all.
    void elimina(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                 const std::function<void(const DocumentoBloccato&)>& scrivi) const;
    void elimina(Connection& db, const QVariant& id, const QVariant& versioneLetta,
                 const std::function<void(const DocumentoBloccato&)>& scrivi) const {
        elimina(db, chiaveDi(id), versioneLetta, scrivi);
    }

    // Whether the version is more than the header's own (it covers the lines).
    bool versioneCopreRighe() const;
    // The forbidding states of save and delete, for the conformance test.
    const std::vector<StatoCheVieta>& statiCheVietanoSalvataggio() const { return d_.vietaSalvataggio; }
    const std::vector<StatoCheVieta>& statiCheVietanoEliminazione() const { return d_.vietaEliminazione; }

private:
    friend class ComandoDocumento;
    // The lock, `stati` refused, the version compared unless `confronta` is
    // false (a command with no copy): what every guard above is made of.
    GuardiaDocumento bloccaCon(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                               const std::vector<StatoCheVieta>& stati, bool confronta) const;
    // A unit of work opened, `guardia` taken in it (none for a new
    // document), `scrivi` on the document held, the commit.
    QVariant sottoLaGuardia(Connection& db, const Params& chiave,
                            const std::function<std::optional<GuardiaDocumento>(Connection&)>& guardia,
                            const std::function<QVariant(const DocumentoBloccato&)>& scrivi) const;
    QString condizioneChiave() const;
    SqlDinamico testoVersione() const;
    Definizione d_;
};

// Every kind declared in the program, in the order of declaration.
QList<const TipoDocumento*> tipiDocumento();

// A command on a stored document beside its save and delete (confirm, close,
// fulfil, a row remedy, a give-back, a run that writes the document's rows),
// declared once on its kind beside the command's rules:
//
//   const ComandoDocumento EvadiRigheServizio(ordini::TipoOrdineCliente, "Evadi righe di servizio");
//   ...
//   UnitOfWork uow(db);
//   EvadiRigheServizio.blocca(db, chiave, versioneLetta);     // a window's copy
//   EvadiRigheServizio.bloccaSenzaCopia(db, chiave);          // a run with no copy
//
// Its unit of work starts with one of its two guards: the kind's header
// locked, its own forbidding states read again and refused, then, when the
// command acts on a copy a window read, that copy's version compared. A
// declaration registers itself (comandiDocumento()): the guard's conformance
// test has a row for every registered command and fails on one without.
class ComandoDocumento {
public:
    ComandoDocumento(const TipoDocumento& tipo, QString nome, std::vector<StatoCheVieta> vieta = {});
    ~ComandoDocumento();
    ComandoDocumento(const ComandoDocumento&) = delete;
    ComandoDocumento& operator=(const ComandoDocumento&) = delete;

    const TipoDocumento& tipo() const { return tipo_; }
    const QString& nome() const { return nome_; }
    const std::vector<StatoCheVieta>& stati() const { return vieta_; }

    // On the copy a window read: `versioneLetta` must be the version read
    // with it (a null one is a fault of the caller, not "nothing compared").
    GuardiaDocumento blocca(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    GuardiaDocumento blocca(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return blocca(db, tipo_.chiaveDi(id), versioneLetta);
    }
    // With no copy (a run over stored documents, a terminal's request): the
    // lock and the states, no version to compare.
    GuardiaDocumento bloccaSenzaCopia(Connection& db, const Params& chiave) const;
    GuardiaDocumento bloccaSenzaCopia(Connection& db, const QVariant& id) const {
        return bloccaSenzaCopia(db, tipo_.chiaveDi(id));
    }

private:
    const TipoDocumento& tipo_;
    QString nome_;
    std::vector<StatoCheVieta> vieta_;
};

// Every command declared in the program, in the order of declaration.
QList<const ComandoDocumento*> comandiDocumento();

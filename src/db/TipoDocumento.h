#pragma once
#include "db/GuardiaDocumento.h"
#include "db/Params.h"
#include "db/Sql.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class Connection;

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

    // Inside the command's unit of work: the header locked, then, in a
    // statement of its own (which sees what a station that held the lock
    // committed), the version and the states read again. A document gone, or
    // a version other than `versioneLetta` (null: not compared), raises
    // ERecordModificato; a forbidding state its message (EKvaValidation).
    // The states are asked first: their message says more than a stale copy.
    GuardiaDocumento bloccaPerSalvare(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    GuardiaDocumento bloccaPerEliminare(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;
    // The lock and the version alone, for the other commands on the document.
    GuardiaDocumento blocca(Connection& db, const Params& chiave, const QVariant& versioneLetta) const;

    GuardiaDocumento bloccaPerSalvare(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return bloccaPerSalvare(db, chiaveDi(id), versioneLetta);
    }
    GuardiaDocumento bloccaPerEliminare(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return bloccaPerEliminare(db, chiaveDi(id), versioneLetta);
    }
    GuardiaDocumento blocca(Connection& db, const QVariant& id, const QVariant& versioneLetta) const {
        return blocca(db, chiaveDi(id), versioneLetta);
    }

private:
    GuardiaDocumento bloccaCon(Connection& db, const Params& chiave, const QVariant& versioneLetta,
                               const std::vector<StatoCheVieta>& stati) const;
    QString condizioneChiave() const;
    SqlDinamico testoVersione() const;
    Definizione d_;
};

// Every kind declared in the program, in the order of declaration.
QList<const TipoDocumento*> tipiDocumento();

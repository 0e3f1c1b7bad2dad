/*
 * Reads the components granted on a window into a set and answers lookups against it; names are
 * lowered both when stored and when looked up, and the two must stay alike or grants stop
 * matching.
 */
#include "core/Diritti.h"
#include "db/Connection.h"

namespace diritti {

QSet<QString> ComponentiConcessi(Connection& db, const QString& utente, const QString& nomeForm,
                                 bool amministratore) {
    const RowSet righe = amministratore
        ? db.query("SELECT nome_componente FROM componenti_managed WHERE lower(nome_form) = lower(:nome_form)",
                   {{"nome_form", nomeForm}})
        : db.query("SELECT c.nome_componente FROM componenti_x_gruppi_utenti c"
                   " JOIN gruppi_utenti g ON g.id_gruppo_utenti = c.id_gruppo_utenti"
                   " JOIN utenti_x_gruppi_utenti u ON u.id_gruppo_utenti = c.id_gruppo_utenti"
                   " WHERE u.nome_utente = :nome_utente AND lower(c.nome_form) = lower(:nome_form)"
                   " AND c.componente_abilitato = 'S'",
                   {{"nome_utente", utente}, {"nome_form", nomeForm}});
    QSet<QString> concessi;
    // A component granted through two groups arrives as two rows and is kept once; no rows give an
    // empty set, which grants nothing.
    for (int i = 0; i < righe.rowCount(); ++i) concessi.insert(righe.at(i, "nome_componente").asString().toLower());
    return concessi;
}

bool Concesso(const QSet<QString>& concessi, const QString& nomeComponente) {
    return concessi.contains(nomeComponente.toLower());
}

}  // namespace diritti

#pragma once
#include <QSet>
#include <QString>

class Connection;

// The rights of an account on the components of one window.
namespace diritti {

// The component names (lower case) of window `nomeForm` granted to `utente`:
// for an administrator every row of componenti_managed for the window; for
// anyone else the grants of the account's groups whose componente_abilitato
// is 'S'. Window names match without regard to case.
QSet<QString> ComponentiConcessi(Connection& db, const QString& utente, const QString& nomeForm,
                                 bool amministratore);

// Whether the set holds the component, ignoring letter case.
bool Concesso(const QSet<QString>& concessi, const QString& nomeComponente);

}  // namespace diritti
